/*
 * Holds the guide's pages, shortcut rows, mob tips and hints as Spanish source text and turns such
 * text into rich text for display. Text goes through two stages: translated() looks up each line
 * as its own key, then fill() swaps the tokens in braces for key badges, names, tuning numbers and
 * generated sections. The order matters, because the tokens are part of the translation keys and
 * would no longer match once filled. The generated sections read the shared DataRegistry and
 * translate their own words, since they enter the text after the first stage.
 */
#include "game/ui/guide_pages.h"

#include <cctype>
#include <cmath>
#include <map>
#include <regex>
#include <utility>
#include <vector>


#include "art/art_registry.h"
#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/set_def.h"
#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/defs/vendor_def.h"
#include "core/util/format.h"
#include "engine/input/input_map.h"
#include "game/services/data_registry.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/ui/catalog_lists.h"
#include "game/style/game_names.h"
#include "game/ui/admin_panel.h"
#include "game/ui/talent_window.h"
#include "game/style/ui_theme.h"

namespace virla {

namespace {

// Wraps the tags around text that is already marked, so the translation key itself stays free of
// them. translated() relies on this when it takes the tags off before the lookup.
std::string h(const char* text) { return std::string("[h]") + text + "[/h]"; }
// Opens a list on its first item. The items between are plain lines, and ul_end() closes the list
// on the last one, so the two must be used as a pair.
std::string ul(const char* text) { return std::string("[ul]") + text; }
std::string ul_end(const char* text) { return std::string(text) + "[/ul]"; }
// Joins the parts with one line break between neighbours. An empty part therefore gives a blank
// line: "a", "", "b" becomes "a\n\nb". The address check covers an empty first part, where `out`
// is still empty when the second part arrives but the break is needed all the same.
std::string lines(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty() || &p != parts.begin()) out += "\n";
        out += p;
    }
    return out;
}

}  // namespace

// Kept apart from the page that uses it because fill() adds it only when the test panel is
// enabled. It enters after the page was translated, so fill() looks it up as a key of its own.
const char* const GuidePages::ADMIN_LINE =
    I18n::mark("El panel de prueba se abre con {key:toggle_admin|F9} o con el botón del engranaje.");

// Each line of a body is a separate translation key, because translated() cuts the text at the
// line breaks. Marked strings must therefore hold no break of their own, and tags and bare section
// tokens such as {mobs} stand outside the marks. Tokens inside a sentence belong to its key, so
// changing one also changes the key. The ids in the first column are what page_index() and the
// hints refer to.
const std::vector<GuidePages::Page> GuidePages::PAGES = {
    {"inicio", I18n::mark("Primeros pasos"), "Book1_Open",
     lines({I18n::mark("¡Bienvenido a la aldea! Detrás de la empalizada empieza el Bosque Umbrío."), "",
            h(I18n::mark("Lo primero")), ul(I18n::mark("Caminá con un clic en el suelo.")),
            I18n::mark("Abrí los talentos con {key:talent_window|T} y elegí tu virla."),
            I18n::mark("Abrí el inventario con {key:inventory} y ponete el equipo del principio."),
            I18n::mark("Comprá pociones en la botica."),
            ul_end(I18n::mark("Salí por la empalizada y probá tu primera pelea.")), "", h(I18n::mark("Esta guía")),
            I18n::mark("La guía se abre con {key:toggle_guide}, con el libro de la aldea o desde el menú.")}),
     I18n::mark("Tu meta: llegar al nivel {max_level}.")},
    {"controles", I18n::mark("Controles"), "Glove",
     lines({h(I18n::mark("Moverse")), ul(I18n::mark("Clic en el suelo: caminar. Doble clic: correr hasta ahí.")),
            I18n::mark("Con el clic apretado, seguís al cursor."),
            ul_end(I18n::mark("{key:run} corre; {key:move_forward}{key:move_left}{key:move_back}{key:move_right} "
                              "también te mueven.")),
            "", h(I18n::mark("Cosas del mundo")), ul(I18n::mark("{key:interact} habla, comercia, abre y levanta.")),
            ul_end(I18n::mark("{key:show_loot} muestra los nombres del loot en el piso.")), "",
            h(I18n::mark("Ventanas")),
            ul(I18n::mark("{key:character_window|C} personaje · {key:talent_window|T} talentos · {key:inventory} "
                          "inventario")),
            I18n::mark("{key:quests|J} misiones · {key:toggle_guide} guía · {key:world_map|M} mapa"),
            ul_end(I18n::mark("{key:ui_cancel|Esc} cierra la ventana de arriba; los botones de atajo abren las "
                              "demás.{admin}")),
            "", I18n::mark("El reloj y las coordenadas están debajo del minimapa."), "", h(I18n::mark("Cámara")),
            ul(I18n::mark("La rueda acerca o aleja la cámara.")),
            I18n::mark("Con el botón del medio apretado, la girás."),
            I18n::mark("En un trackpad, dos dedos hacen lo mismo."),
            ul_end(I18n::mark("{key:toggle_showcase} abre la vitrina."))}),
     I18n::mark("Lo que sigue: la página de combate.")},
    {"combate", I18n::mark("Combate"), "Sword",
     lines({h(I18n::mark("Objetivos")),
            I18n::mark("Un clic en un enemigo lo ataca hasta que cae; {key:ui_cancel|Esc} lo suelta y el clic "
                       "derecho ataca hacia el cursor."),
            "", h(I18n::mark("Técnicas")),
            I18n::mark("{key:skill_1} y {key:skill_2} son las técnicas de tu juramento, que elegís en los "
                       "talentos ({key:talent_window|T}):"),
            ul(I18n::mark("[b]Espada:[/b] Estocada y Remolino.")), I18n::mark("[b]Arco:[/b] Flecha triple y Salto atrás."),
            I18n::mark("[b]Báculo:[/b] Rayo astral y Curar."),
            ul_end(I18n::mark("[b]Hacha:[/b] Salto brutal y Giro de hacha.")),
            I18n::mark("{key:skill_3} {key:skill_4} {key:skill_5} son tuyas: elegí qué va en cada una con "
                       "{key:toggle_skills|H}. Los atributos se reparten con {key:character_window|C}."),
            "", h(I18n::mark("Aprender técnicas")), ul(I18n::mark("Los maestros de la aldea las enseñan por oro.")),
            I18n::mark("Los enemigos a veces sueltan objetos de técnica."),
            ul_end(I18n::mark("Cada técnica pide nivel, atributos y a veces puntos en su camino.")), "{techniques}",
            "", h(I18n::mark("Seguir con vida")),
            I18n::mark("{key:dodge} esquiva; {key:potion_hp} y {key:potion_mp} toman pociones. La vida y el maná "
                       "vuelven solos, y en la aldea nadie te ataca."),
            "", h(I18n::mark("Caer")),
            I18n::mark("Si caés, volvés a la aldea y perdés el {death_xp} % de la experiencia del nivel.")}),
     I18n::mark("Los números amarillos son golpes críticos.")},
    {"personaje", I18n::mark("Personaje y talentos"), "Crown",
     lines({h(I18n::mark("Personaje")),
            I18n::mark("Con {key:character_window|C} ves tus atributos. Cada nivel trae {stat_points} puntos para "
                       "repartir:"),
            ul(I18n::mark("[b]Ataque[/b]: fuerza de las técnicas de espada y armadura.")),
            I18n::mark("[b]Agilidad[/b]: críticos y ataques más rápidos."), I18n::mark("[b]Vida[/b]: más vida máxima."),
            ul_end(I18n::mark("[b]Magia[/b]: maná y fuerza de los hechizos.")),
            I18n::mark("Con Shift, el + reparte {shift_points} de una."), "", h(I18n::mark("Talentos")),
            I18n::mark("Con {key:talent_window|T} jurás tu virla: {paths}. El juramento enseña las técnicas de "
                       "{key:skill_1} y {key:skill_2}."),
            ul(I18n::mark("Cada nivel trae un punto de talento.")),
            I18n::mark("La profundidad II pide {depth2} puntos en la virla."),
            I18n::mark("La profundidad III pide {depth3} puntos."),
            I18n::mark("Cada punto en una virla suma +{tree_bonus} % de daño a sus armas."),
            ul_end(I18n::mark("Después podés jurar otras virlas, pero la primera queda.")), "",
            I18n::mark("No hay una sola forma buena de armar tu personaje: probá.")}),
     I18n::mark("Una marca dorada en los botones de atajo avisa que tenés puntos sin repartir.")},
    {"equipo", I18n::mark("Equipo e inventario"), "Backpack",
     lines({h(I18n::mark("Inventario")),
            I18n::mark("{key:inventory} abre la bolsa y lo que llevás puesto. Arrastrá o hacé doble clic para "
                       "ponerte algo."),
            "", h(I18n::mark("Requisitos")), I18n::mark("Cada pieza pide un nivel y a veces puntos en su virla."), "",
            h(I18n::mark("Rarezas")),
            I18n::mark("{rarity:common}, {rarity:magic} (+{magic} %), {rarity:rare} (+{rare} %) y "
                       "{rarity:legendary} (+{legendary} %)."),
            "", h(I18n::mark("Sets")), I18n::mark("Varias piezas del mismo set suman bonos:"), "{sets}", "",
            h(I18n::mark("Escudos y compañeros")),
            I18n::mark("El escudo y el compañero se abren con un punto en su camino ({key:talent_window|T})."), "",
            h(I18n::mark("Joyas y mejoras")),
            I18n::mark("Las joyas suben las piezas de +1 a +9; cuanto más alto, más brillan."), "",
            I18n::mark("En el Cofre de Muestras, al lado del baúl, probás todo gratis.")}),
     I18n::mark("Lo que no usás se vende a cualquier vendedor.")},
    {"aldea", I18n::mark("La aldea"), "Chest_Closed",
     lines({I18n::mark("La aldea es segura: ningún enemigo entra."), "", h(I18n::mark("Quién es quién")),
            ul(I18n::mark("{vendor:boticario}: pociones.")), I18n::mark("{vendor:armera}: armas y armaduras."),
            I18n::mark("{vendor:maestro_espada}: técnicas de espada."),
            I18n::mark("{vendor:maestro_arco}: técnicas de arco."),
            I18n::mark("Un [b]![/b] sobre un maestro: tiene algo para enseñarte."),
            I18n::mark("El baúl guarda lo que no entra en la bolsa."),
            ul_end(I18n::mark("El Cofre de Muestras presta copias de todo para probar.")), "",
            I18n::mark("Acercate y apretá {key:interact}, o hacé clic sobre ellos."), "", h(I18n::mark("Misiones")),
            I18n::mark("Quien tiene algo para pedirte lleva una marca; {key:quests|J} abre tus misiones.")}),
     I18n::mark("Antes de salir: pociones, equipo puesto y puntos repartidos.")},
    {"bosque", I18n::mark("El Bosque Umbrío"), "Skull",
     lines({I18n::mark("El Bosque Umbrío rodea la aldea; cuanto más lejos, más duros los enemigos."), "{mobs}", "",
            h(I18n::mark("El Ganso Loco")),
            I18n::mark("Una vez por día, un ganso espera cerca de la aldea con una pregunta. Contestale y empieza "
                       "el lío."),
            "", h(I18n::mark("Consejos")), ul(I18n::mark("No pelees con varios a la vez.")),
            I18n::mark("Volvé a la aldea para curarte."), I18n::mark("{key:show_loot} muestra lo que cayó."),
            ul_end(I18n::mark("De noche salen enemigos más peligrosos."))}),
     I18n::mark("Los enemigos vuelven a aparecer al rato.")},
    {"dia_noche", I18n::mark("Día y noche"), "Star",
     lines({I18n::mark("Un día dura {day_minutes} minutos."), I18n::mark("El reloj está debajo del minimapa."),
            I18n::mark("De noche salen sombras y espectros; algunos bichos andan solo de día."),
            I18n::mark("{key:debug_time_skip} acelera el tiempo.")}),
     I18n::mark("Al atardecer, volvé a la aldea o preparate.")},
    {"atajos", I18n::mark("Atajos"), "Key1", "{shortcuts}", ""},
};

// A row has either a label, for mouse gestures, or a list of actions, each with the key name to
// fall back on. A row with several actions gets one badge per action. shortcut_section()
// recognises the test panel's row by its first action, so "toggle_admin" must stay in front there.
const std::vector<GuidePages::Shortcut> GuidePages::SHORTCUTS = {
    {I18n::mark("Clic izquierdo"), {}, I18n::mark("Caminar · sobre un enemigo, atacarlo hasta que cae")},
    {I18n::mark("Doble clic"), {}, I18n::mark("Correr hasta ahí")},
    {"", {{"run", ""}}, I18n::mark("Correr")},
    {I18n::mark("Clic derecho"), {}, I18n::mark("Atacar hacia el cursor")},
    {"",
     {{"skill_1", ""}, {"skill_2", ""}, {"skill_3", ""}, {"skill_4", ""}, {"skill_5", ""}},
     I18n::mark("Técnicas: de la 1 a la 5, las que elijas con H")},
    {"", {{"toggle_skills", "H"}}, I18n::mark("Habilidades: qué técnica va en cada tecla")},
    {"", {{"dodge", ""}}, I18n::mark("Esquivar")},
    {"", {{"potion_hp", ""}, {"potion_mp", ""}}, I18n::mark("Poción de vida · de maná")},
    {"", {{"interact", ""}}, I18n::mark("Hablar, comerciar, abrir, levantar")},
    {"", {{"show_loot", ""}}, I18n::mark("Nombres del loot en el piso")},
    {"", {{"character_window", "C"}}, I18n::mark("Personaje: atributos para repartir")},
    {"", {{"talent_window", "T"}}, I18n::mark("Talentos: tu virla y sus árboles")},
    {"", {{"inventory", ""}}, I18n::mark("Inventario")},
    {"", {{"toggle_guide", ""}}, I18n::mark("Esta guía")},
    {"", {{"world_map", "M"}}, I18n::mark("Mapa grande (con tus compañeros)")},
    {"", {{"ui_cancel", "Esc"}}, I18n::mark("Cerrar la ventana de arriba · soltar el objetivo · menú")},
    {"", {{"toggle_admin", "F9"}}, I18n::mark("Panel de prueba: nivel, oro, hora y viajes")},
    {I18n::mark("Rueda"), {}, I18n::mark("Acercar o alejar la cámara")},
    {I18n::mark("Botón del medio"), {}, I18n::mark("Girar la cámara (arrastrando)")},
    {"", {{"toggle_showcase", ""}}, I18n::mark("Vitrina")},
    {"", {{"debug_switch_scene", ""}}, I18n::mark("Showroom")},
    {"", {{"toggle_debug_overlay", ""}}, I18n::mark("Card de rendimiento: oculta, plegada o abierta")},
    {"", {{"debug_time_skip", ""}}, I18n::mark("Acelerar el tiempo")},
};

// Looked up by mob id, so the order here does not decide the order on the page; mob_section()
// sorts by level. A tip may hold key tokens, as the one for "lanzador" does, because fill() runs
// over the finished mob section too.
const std::vector<std::pair<std::string, std::string>> GuidePages::MOB_TIPS = {
    {"rastrero", I18n::mark("Anda cerca de la empalizada. Lento y débil: ideal para empezar.")},
    {"zorro", I18n::mark("Cerca de la empalizada. Rápido: no le des la espalda.")},
    {"bruto", I18n::mark("Más adentro del bosque. Pega fuerte y despacio: esquivá su golpe y contraatacá.")},
    {"alfa", I18n::mark("Más adentro del bosque, con su manada. Separalo de los otros lobos.")},
    {"lanzador",
     I18n::mark("Más adentro del bosque. Tira piedras de lejos: acercate rápido o esquivá con {key:dodge}.")},
    {"ciervo", I18n::mark("Sale solo de día, más adentro del bosque. Huye si lo asustás: pegale primero.")},
    {"sombra", I18n::mark("Sale solo de noche, cerca de la empalizada. Pelea cerca de una luz.")},
    {"espectro", I18n::mark("Sale solo de noche, en el bosque hondo. Sus hechizos se ven venir: salí del círculo.")},
    {"bruja_luna", I18n::mark("Sale solo de noche, en el bosque hondo. Lleva pociones de maná y no te quedes quieto.")},
};

// The second string of each hint is the id of a page in PAGES and has to be changed along with it;
// page_index() gives -1 for an id it does not find. The texts hold key tokens, so they need fill()
// before they are shown.
const std::map<std::string, GuidePages::Hint> GuidePages::HINTS = {
    {"welcome", {I18n::mark("Hacé clic en el suelo para caminar. La guía se abre con {key:toggle_guide}."), "inicio"}},
    {"vendor", {I18n::mark("Hacé clic en un vendedor o apretá {key:interact} para ver su tienda."), "aldea"}},
    {"master",
     {I18n::mark("Los maestros enseñan técnicas para tus teclas: elegí dónde van con {key:toggle_skills|H}."),
      "combate"}},
    {"technique",
     {I18n::mark("¡Cayó una técnica! Levantala y aprendela con clic derecho en la bolsa."), "combate"}},
    {"stash", {I18n::mark("El baúl guarda lo que no entra en la bolsa: apretá {key:interact}."), "aldea"}},
    {"catalog", {I18n::mark("El Cofre de Muestras te deja probar todo el equipo y llevarte copias."), "equipo"}},
    {"loot",
     {I18n::mark("¡Algo cayó! Levantalo con {key:interact} o un clic; {key:show_loot} muestra los nombres."),
      "bosque"}},
    {"forest", {I18n::mark("Afuera hay enemigos: un clic en uno lo ataca, y {key:dodge} esquiva."), "combate"}},
    {"level",
     {I18n::mark("¡Subiste de nivel! Repartí tus puntos en {key:character_window|C} y {key:talent_window|T}."),
      "personaje"}},
    {"path",
     {I18n::mark("Elegí tu virla en los talentos ({key:talent_window|T}): el primer punto te enseña dos técnicas."),
      "personaje"}},
    {"death",
     {I18n::mark("De vuelta en la aldea. Tomá pociones a tiempo: {key:potion_hp} y {key:potion_mp}."), "combate"}},
};

namespace {

// Replaces every match of a pattern with what `fn` makes of it.
std::string replace_each(const std::string& text, const std::regex& re,
                         const std::function<std::string(const std::smatch&)>& fn) {
    // The result is built in a second string, so the match iterators into `text` stay valid
    // throughout. What `fn` returns is not searched again, which means a replacement that looks
    // like a token is left alone. The pattern must match at least one character, or `begin` would
    // stop moving; the patterns in fill() all start with a brace.
    std::string out;
    auto begin = text.cbegin();
    std::smatch m;
    while (std::regex_search(begin, text.cend(), m, re)) {
        out.append(begin, m[0].first);
        out += fn(m);
        begin = m[0].second;
    }
    // Adds what follows the last match, or the whole text when nothing matched.
    out.append(begin, text.cend());
    return out;
}

// The search goes on after the inserted text, so a replacement that contains `from` cannot be
// replaced again without end. `from` must not be empty, since an empty string is found at every
// position.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A copy of an icon at most `side` pixels square, for buttons that show icons at their size.
TexturePtr small_icon(const TexturePtr& big, int side) {
    // Null comes back as null, and an icon no wider than `side` comes back itself, so nothing is
    // scaled up here.
    if (!big || big->width() <= side) return big;
    static auto* cache = new std::map<const Texture*, TexturePtr>();
    if (auto it = cache->find(big.get()); it != cache->end()) return it->second;
    const int w = big->width(), h = big->height();
    auto out = Texture::create(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Each target pixel is the average of a block of source pixels. A 256 pixel icon at
            // side 32 uses blocks of 8 by 8. When the sizes do not divide evenly the integer
            // bounds still meet: at width 100, column 1 covers 3 to 5 and column 2 starts at 6, so
            // no source pixel is skipped or counted twice.
            glm::vec4 sum(0.0f);
            int n = 0;
            for (int sy = y * h / side; sy < (y + 1) * h / side; ++sy)
                for (int sx = x * w / side; sx < (x + 1) * w / side; ++sx) {
                    const Color c = big->pixel(sx, sy);
                    // Colours are weighted by alpha so that transparent pixels do not tint the
                    // edges. One opaque red pixel and one transparent pixel sum to red 1 and alpha
                    // 1 with n = 2, which gives pure red at alpha 0.5. A plain average would mix
                    // in the hidden colour of the transparent one.
                    sum += glm::vec4(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
                    ++n;
                }
            // A block with no alpha has no colour to recover, and dividing by sum.w would divide
            // by zero.
            if (n == 0 || sum.w <= 0.0f) continue;
            out->set_pixel(x, y, Color(sum.x / sum.w, sum.y / sum.w, sum.z / sum.w, sum.w / static_cast<float>(n)));
        }
    cache->emplace(big.get(), out);
    return out;
}

// Without a Lang instance the number is still formatted, with the Spanish rules and a limit of 2
// passed along.
std::string number(double v) { return Lang::instance ? Lang::instance->num(v) : Lang::format_number(v, 2, "es"); }

}  // namespace

// Works line by line: takes a leading and a trailing tag off, translates what is left and puts the
// tags back. "[h]Lo primero[/h]" is looked up as "Lo primero". Only tags at the very start or end
// of a line are removed; a [b] inside a sentence stays part of its key.
std::string GuidePages::translated(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string head, tail;
        for (const char* tag : {"[h]", "[ul]"})
            if (line.rfind(tag, 0) == 0) {
                head = tag;
                line.erase(0, head.size());
                break;
            }
        for (const char* tag : {"[/h]", "[/ul]"}) {
            const std::string t = tag;
            // The length is compared first because the subtraction is unsigned and would wrap
            // around on a line shorter than the tag.
            if (line.size() >= t.size() && line.compare(line.size() - t.size(), t.size(), t) == 0) {
                tail = t;
                line.erase(line.size() - t.size());
                break;
            }
        }
        // Blank lines are spacing and skip the lookup.
        if (!line.empty()) line = I18n::t(line);
        // `start` is 0 only for the first line, so this writes a break before each later one, even
        // when the first line was empty.
        if (start > 0) out += "\n";
        out += head + line + tail;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Runs its steps in a fixed order. The test panel's line goes in first because it holds a key
// token that the next step must turn into a badge. The mob section is passed through fill() again,
// since its tips hold tokens and it enters after the key step. Without a DataRegistry the text
// still comes out: vendor tokens show their id, and the tokens for tuning values stay as written.
std::string GuidePages::fill(const std::string& source) {
    std::string text = source;
    const DataRegistry* data = DataRegistry::instance;
    // 1. The test panel's line.
    replace_all(text, "{admin}", AdminPanel::ENABLED ? "\n" + I18n::t(ADMIN_LINE) : "");
    // 2. Key badges.
    static const std::regex key_re(R"(\{key:([a-z0-9_]+)(?:\|([^}]*))?\})");
    // The part after the bar is optional. "{key:talent_window|T}" passes "talent_window" with "T"
    // as the fallback, while "{key:dodge}" leaves the second group unmatched and passes an empty
    // fallback.
    text = replace_each(text, key_re, [](const std::smatch& m) {
        return UiTheme::key_badge(key_name(m[1].str(), m[2].matched ? m[2].str() : ""));
    });
    // 3. Vendor names.
    static const std::regex vendor_re(R"(\{vendor:([a-z0-9_]+)\})");
    // A vendor that is not in the data shows its id, so the sentence keeps a word in that place.
    text = replace_each(text, vendor_re, [data](const std::smatch& m) {
        if (data)
            if (auto v = data->vendors.get(m[1].str())) return v->name;
        return m[1].str();
    });
    // 4. Rarity names.
    static const std::regex rarity_re(R"(\{rarity:([a-z]+)\})");
    // Colour and name are looked up separately, and each has its own fallback: the normal ink
    // colour and the bare id.
    text = replace_each(text, rarity_re, [](const std::smatch& m) {
        const std::string id = m[1].str();
        auto c = UiTheme::RARITY.find(id);
        auto n = UiTheme::RARITY_NAMES.find(id);
        return strf("[color=#%s][b]%s[/b][/color]", {UiTheme::hex(c != UiTheme::RARITY.end() ? c->second : UiTheme::INK),
                                                    n != UiTheme::RARITY_NAMES.end() ? I18n::t(n->second) : id});
    });
    // 5. Headings.
    replace_all(text, "[h]", "[font_size=17][color=#" + UiTheme::hex(UiTheme::WOOD_DARK) + "][b]");
    // Closes the three tags opened for "[h]" in reverse order. The [ul] tags are not touched here
    // and stay in the result.
    replace_all(text, "[/h]", "[/b][/color][/font_size]");
    // 6. Named values of the tuning.
    std::vector<std::pair<std::string, std::string>> values;
    // The values are gathered now but put in as the last step, so a value token inside a generated
    // section is filled as well. The talent values sit inside this block, so they need both the
    // progression and the talents to be loaded.
    if (data && data->progression) {
        const ProgressionConfig& p = *data->progression;
        // Turns a multiplier into the extra percentage: 1.25 gives 25. A rarity without an entry
        // counts as 1.0 and shows 0.
        auto mult = [&p](const char* r) {
            auto it = p.rarity_mult.find(r);
            return std::to_string(std::lround(((it != p.rarity_mult.end() ? it->second : 1.0) - 1.0) * 100.0));
        };
        // Fractions and seconds are rounded to whole numbers for reading: a penalty of 0.05 shows
        // 5, and a cycle of 90 seconds, 1.5 minutes, shows 2. The bonus per talent point goes
        // through number() instead, so its decimals are kept. The Shift amount is a fixed text
        // here and does not follow the tuning.
        values = {{"death_xp", std::to_string(std::lround(p.death_penalty * 100.0))},
                  {"day_minutes", std::to_string(std::lround(p.day_cycle_seconds / 60.0))},
                  {"max_level", std::to_string(p.max_level)},
                  {"magic", mult("magic")},
                  {"rare", mult("rare")},
                  {"legendary", mult("legendary")},
                  {"stat_points", std::to_string(p.stat_points_per_level)},
                  {"shift_points", "5"},
                  {"tree_bonus", number(p.tree_bonus_per_point * 100.0)}};
        if (data->talents) {
            std::vector<std::string> names;
            for (const auto& [id, tree] : data->talents->trees) names.push_back(tree->name);
            std::string paths;
            // One tree gives its bare name. With more, the last is split off for the closing word:
            // A, B and C become "A, B o C" in Spanish. With no trees the text is empty.
            if (names.size() == 1) paths = names[0];
            if (names.size() >= 2) {
                std::vector<std::string> head(names.begin(), names.end() - 1);
                paths = strf(I18n::t("%s o %s"), {join(head, ", "), names.back()});
            }
            values.push_back({"paths", paths});
            values.push_back({"depth2", std::to_string(data->talents->depth_points(2))});
            values.push_back({"depth3", std::to_string(data->talents->depth_points(3))});
        }
    }
    // 7. The generated sections.
    if (text.find("{mobs}") != std::string::npos) replace_all(text, "{mobs}", fill(mob_section()));
    // A section is built only when its token is present. For {mobs} the check also ends the
    // recursion: the argument is worked out before replace_all() is called, so without the check
    // each fill() would call another one, even on text that has no such token.
    if (text.find("{sets}") != std::string::npos) replace_all(text, "{sets}", set_section());
    if (text.find("{shortcuts}") != std::string::npos) replace_all(text, "{shortcuts}", shortcut_section());
    if (text.find("{techniques}") != std::string::npos) replace_all(text, "{techniques}", technique_section());
    // 8. The values.
    for (const auto& [name, value] : values) replace_all(text, "{" + name + "}", value);
    return text;
}

TexturePtr GuidePages::icon(const Page& page) { return icon_image(page.icon); }

// An empty name gives null without asking the registry, and small_icon() passes null through. A
// `side` of 0 or less returns the icon at its full size.
TexturePtr GuidePages::icon_image(const std::string& name, int side) {
    TexturePtr t = name.empty() ? nullptr : art::ArtRegistry::texture(strf(ICONS, {name}));
    return side > 0 ? small_icon(t, side) : t;
}

// Returns -1 for an unknown id, so the caller has to check before using the result as an index.
int GuidePages::page_index(const std::string& id) {
    for (std::size_t i = 0; i < PAGES.size(); ++i)
        if (PAGES[i].id == id) return static_cast<int>(i);
    return -1;
}

// An empty string means there is no tip. mob_section() then still lists the mob with its name and
// levels.
std::string GuidePages::mob_tip(const std::string& mob_id) {
    for (const auto& [id, tip] : MOB_TIPS)
        if (id == mob_id) return tip;
    return "";
}

// Lists the mobs of the loaded data, so a new mob appears without any change here. The tips come
// back translated but with their tokens unfilled, which is why fill() processes the result once
// more.
std::string GuidePages::mob_section() {
    const DataRegistry* data = DataRegistry::instance;
    if (!data) return "";
    std::vector<std::shared_ptr<MobDef>> mobs;
    for (const auto& [id, mob] : data->mobs) mobs.push_back(mob);
    // Sorted by the lowest level a mob appears at. The sort is stable, so mobs that start at the
    // same level, such as 1–3 and 1–2, keep their order from the registry.
    std::stable_sort(mobs.begin(), mobs.end(),
                     [](const auto& a, const auto& b) { return a->level_range.first < b->level_range.first; });
    std::vector<std::string> parts;
    for (const auto& mob : mobs) {
        const std::string tip = mob_tip(mob->id);
        parts.push_back(strf("[b]%s[/b]  [color=#%s]%s[/color]\n%s",
                             {mob->name, UiTheme::hex(UiTheme::TEXT_MUTED),
                              strf(I18n::t("niveles %d–%d"), {mob->level_range.first, mob->level_range.second}),
                              tip.empty() ? std::string() : I18n::t(tip)}));
    }
    return join(parts, "\n\n");
}

// Goes through the skills once for each talent tree, so the lines follow the order of the trees. A
// technique whose tree is not among them is not listed, and a tree without techniques gets no
// line.
std::string GuidePages::technique_section() {
    const DataRegistry* data = DataRegistry::instance;
    if (!data || !data->talents) return "";
    std::vector<std::string> out;
    for (const auto& [tree_id, tree] : data->talents->trees) {
        std::vector<std::string> names;
        for (const auto& [id, skill] : data->skills) {
            if (!skill->is_technique() || skill->tree != tree_id) continue;
            names.push_back(strf("%s [color=#%s](%s)[/color]", {skill->name, UiTheme::hex(UiTheme::TEXT_MUTED),
                                                                TalentWindow::technique_source(*skill)}));
        }
        if (!names.empty()) out.push_back(strf("[b]%s:[/b] %s.", {tree->name, join(names, "; ")}));
    }
    // Returns nothing at all instead of a pair of list tags with no items between them.
    if (out.empty()) return "";
    return "[ul]" + join(out, "\n") + "[/ul]";
}

// Groups the sets by talent tree, with one line for each group. The groups are a vector searched
// in order, not a map, so they keep the order in which sorted_sets() first brings up each tree.
std::string GuidePages::set_section() {
    const DataRegistry* data = DataRegistry::instance;
    if (!data) return I18n::t("Hoy no hay sets: están en camino.");
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const auto& set : CatalogLists::sorted_sets(data->sets, data->items, data->talents.get())) {
        const std::string tree = CatalogLists::set_tree(*set, data->items);
        auto it = std::find_if(groups.begin(), groups.end(), [&tree](const auto& g) { return g.first == tree; });
        if (it == groups.end()) {
            groups.push_back({tree, {}});
            // push_back() may move the vector's storage, so the iterator is taken again before it
            // is used below.
            it = groups.end() - 1;
        }
        it->second.push_back(set->name);
    }
    if (groups.empty()) return I18n::t("Hoy no hay sets: están en camino.");
    std::vector<std::string> out;
    for (const auto& [tree, names] : groups) {
        std::string family;
        // A set without a tree goes under the general family. A tree with a known family shows
        // both names, and one that is not in the table is listed under "Otros".
        if (tree.empty()) {
            family = I18n::t(CatalogLists::ANY_PATH);
        } else if (auto f = CatalogLists::FAMILIES.find(tree); f != CatalogLists::FAMILIES.end()) {
            auto n = GameNames::TREES.find(tree);
            family = (n != GameNames::TREES.end() ? I18n::t(n->second) : I18n::t("Otros")) + " (" +
                     I18n::t(f->second) + ")";
        } else {
            family = I18n::t("Otros");
        }
        // front() is valid because a group is created only when a set name is about to be added to
        // it. Longer lists are joined like the paths in fill(): A, B and C become "A, B y C" in
        // Spanish.
        std::string list = names.front();
        if (names.size() > 1) {
            std::vector<std::string> head(names.begin(), names.end() - 1);
            list = strf(I18n::t("%s y %s"), {join(head, ", "), names.back()});
        }
        out.push_back(strf("[b]%s:[/b] %s.", {family, list}));
    }
    return join(out, "\n");
}

// Builds a table with two cells per row, badges on the left and the description on the right. Each
// row must add exactly two cells, or all the rows after it would shift by a column. The badges are
// made here directly, because fill() has already passed its key step when this text goes in.
std::string GuidePages::shortcut_section() {
    std::string out = "[table=2]";
    for (const Shortcut& s : SHORTCUTS) {
        // Leaves out the test panel's row when the panel is disabled, in line with {admin} in
        // fill(). The empty check comes first because mouse rows have no actions and front() needs
        // one.
        if (!AdminPanel::ENABLED && !s.actions.empty() && s.actions.front().first == "toggle_admin") continue;
        std::vector<std::string> badges;
        if (!s.label.empty()) badges.push_back(UiTheme::key_badge(I18n::t(s.label)));
        for (const auto& [action, fallback] : s.actions) badges.push_back(UiTheme::key_badge(key_name(action, fallback)));
        out += strf("[cell padding=4,3,14,3]%s[/cell][cell padding=0,3,0,3]%s[/cell]", {join(badges, " "), I18n::t(s.text)});
    }
    return out + "[/table]";
}

}  // namespace virla
