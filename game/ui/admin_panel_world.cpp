// The test panel's world page (bosses, the world events, travel) and players page (the
// online allow-list).
#include <cmath>
#include <limits>
#include <type_traits>

#include "core/defs/mob_def.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/mobs/boss_director.h"
#include "game/mobs/mob.h"
#include "game/player/player.h"
#include "game/services/data_registry.h"
#include "game/services/i18n.h"
#include "game/style/ui_theme.h"
#include "game/ui/admin_panel.h"
#include "game/ui/guide_pages.h"
#include "game/world/birthday_party.h"
#include "game/world/goose_event.h"
#if __has_include("game/world/sea_hunt.h")
#include "game/world/sea_hunt.h"
// Set when the hunt's header exists in the build. The hunt branch of birthday() compiles its call
// under it; without the header that operation returns having done nothing.
#define VIRLA_HAS_SEA_HUNT 1
#endif

namespace virla {

namespace {

// Gives a ground position in the panel's own axes: the world's z is written as Y and the height is
// dropped. lround takes halves away from zero, so (12.5, 3, -40.2) reads X 13 · Y -40.
std::string coords_text(const glm::vec3& at) {
    return strf("X %d · Y %d", {static_cast<long long>(std::lround(at.x)), static_cast<long long>(std::lround(at.z))});
}

// Runs an event's operation: its answer when it gives one, else true (it acted).
template <class F>
bool acted(F&& run) {
    if constexpr (std::is_void_v<decltype(run())>) {
        run();
        return true;
    } else {
        return static_cast<bool>(run());
    }
}

// The goose event's operations, called by name; false when the event has no such one.
template <class Goose>
bool goose_call(Goose* goose, const std::string& operation) {
    // Each name is paired with a compile-time check that the event's type has that method. As
    // Goose is a template parameter, a missing method drops the call instead of breaking the
    // build, and control falls to the false at the end, as it does for an unknown name.
    if (operation == "summon_here") {
        if constexpr (requires { goose->summon_here(); }) return acted([&] { return goose->summon_here(); });
    } else if (operation == "start_now") {
        if constexpr (requires { goose->start_now(); }) return acted([&] { return goose->start_now(); });
    } else if (operation == "skip_to_boss") {
        if constexpr (requires { goose->skip_to_boss(); }) return acted([&] { return goose->skip_to_boss(); });
    }
    return false;
}

// The birthday party's way in (true: the party, false: the lagoon); false without one.
template <class Party>
bool party_enter(Party* party, bool to_party) {
    // enter(true) is a probe inside requires and is not run; the real call passes to_party. The
    // result says that the method exists, not what the party did with the request.
    if constexpr (requires { party->enter(true); }) {
        party->enter(to_party);
        return true;
    }
    return false;
}

// The party's entrance: its own constant when it names one.
template <class Party>
glm::vec3 party_entrance() {
    if constexpr (requires { glm::vec3(Party::ENTRANCE); }) return glm::vec3(Party::ENTRANCE);
    return AdminPanel::PARTY_ENTRANCE;
}

}  // namespace

// ---- world page

void AdminPanel::build_world_page_(VBoxContainer* page) {
    // The button callbacks call methods that look up the player or the event when pressed, so the
    // page can be built before either exists. species_ is kept because boss_species() and
    // summon_boss() read it later.
    Control* bosses = add_row_(page, I18n::t("Jefes"));
    add_button_(bosses, I18n::mark("+99 muertes"),
                I18n::t("Suma 99 muertes a la especie del objetivo (o del enemigo más cercano): la próxima trae a su jefe"),
                [this] { add_kills(); });
    add_button_(bosses, I18n::mark("Jefe"),
                I18n::t("Invoca ya al jefe de la especie del objetivo (o del enemigo más cercano)"),
                [this] { summon_boss(false); });
    add_button_(bosses, I18n::mark("Súper jefe"), I18n::t("Invoca ya al súper jefe de esa especie"),
                [this] { summon_boss(true); });

    Control* picker_row = add_row_(page, "");
    species_ = picker_row->make_child<OptionButton>("Species");
    species_->set_focus_mode(FocusMode::NONE);
    species_->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    species_->tooltip_text =
        I18n::t("De qué especie es el jefe de los botones de arriba; si elegís una, aparece delante tuyo");
    // Option 0 has no species behind it and means the automatic choice. It must stay first,
    // because the options after it match species_ids_ by position, shifted by one.
    species_->add_item(I18n::t("Del objetivo o el más cercano"));
    // Option and id are appended together, so that option n is species_ids_[n - 1]; adding one
    // without the other would make later options summon the wrong species. With no registry the
    // automatic option stands alone.
    if (const DataRegistry* data = DataRegistry::instance)
        for (const auto& [id, mob] : data->mobs)
            if (mob->has_boss()) {
                species_->add_item(I18n::t(mob->name));
                species_ids_.push_back(id);
            }
    species_->select(0);

    Control* goose_row = add_row_(page, I18n::t("Ganso"));
    add_button_(goose_row, I18n::mark("Ganso acá"),
                I18n::t("El Ganso Loco aparece delante tuyo con su pregunta, aunque hoy ya lo hayas jugado"),
                [this] { goose("summon_here"); });
    add_button_(goose_row, I18n::mark("¡Rampage!"), I18n::t("Directo al Corral Revuelto, sin la pregunta"),
                [this] { goose("start_now"); });
    add_button_(goose_row, I18n::mark("Jefe ya"), I18n::t("En el corral: termina las oleadas y saca al Ganso Loco"),
                [this] { goose("skip_to_boss"); });

    Control* party_row = add_row_(page, I18n::t("Cumple"));
    add_button_(party_row, I18n::mark("A la fiesta"),
                I18n::t("La fiesta del cumpleaños de Ysna: torta, invitados y farolitos (sola, el 19 y 20 de octubre)"),
                [this] { birthday("party"); });
    add_button_(party_row, I18n::mark("A la laguna"),
                I18n::t("La Laguna del Faro: el mapa de eventos, con el velero en el muelle"),
                [this] { birthday("lagoon"); });
    add_button_(party_row, I18n::mark("Caza"), I18n::t("En la laguna: empieza la caza marina sin ir al cartel"),
                [this] { birthday("hunt"); });
    add_button_(party_row, I18n::mark("A la entrada"), I18n::t("El anillo de hongos escondido al final del camino norte"),
                [this] { birthday("entrance"); });

    Control* go_row = add_row_(page, I18n::t("Ir a"));
    coords_ = go_row->make_child<Label>("Coords", "X 0 · Y 0");
    coords_->set_font_size(15);
    coords_->set_font_color(UiTheme::INK);
    coords_->set_horizontal_alignment(HAlign::RIGHT);
    coords_->set_vertical_alignment(VAlign::CENTER);
    coords_->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    coords_->set_mouse_filter(MouseFilter::PASS);
    coords_->tooltip_text = I18n::t("Tus coordenadas. X: este (+) y oeste (−). Y: sur (+) y norte (−)");

    auto* grid = page->make_child<GridContainer>("Places", 2);
    grid->set_separation(6, 6);
    for (const Place& place : PLACES) {
        const std::string name = place.name;
        const glm::vec3 point = place.point;
        add_button_(grid, name, coords_text(point), [this, point, name] { teleport(point, name); });
    }
}

// Tries the list first, then the player's living target, then the nearest living mob. Returns an
// empty string when none of them answers, which add_kills() and summon_boss() treat as failure. A
// choice in the list works even without a live player.
std::string AdminPanel::boss_species() const {
    // Option 0 fails the first test and falls through to the target. Option 3 gives
    // species_ids_[2]; the upper bound keeps the index inside the vector.
    if (species_ && species_->selected() > 0 && species_->selected() <= static_cast<int>(species_ids_.size()))
        return species_ids_[static_cast<std::size_t>(species_->selected() - 1)];
    Player* p = live_player_();
    if (p)
        if (Mob* target = p->target.get(); target && !target->is_dead()) return target->mob_id;
    if (!p || !tree()) return "";
    std::string nearest;
    // Starts at the largest float so that the first living mob is taken. The comparison below is
    // strict, so of two mobs at equal distance the one met first stays.
    float best = std::numeric_limits<float>::max();
    for (Node* n : tree()->group_members("mobs")) {
        auto* mob = dynamic_cast<Mob*>(n);
        if (!mob || mob->is_dead()) continue;
        const float d = glm::distance(mob->global_position(), p->global_position());
        if (d < best) {
            best = d;
            nearest = mob->mob_id;
        }
    }
    return nearest;
}

void AdminPanel::add_kills() {
    CharacterState* c = character_();
    const std::string species = boss_species();
    // Tested before the counter is touched, or an empty species would create an entry under an
    // empty key. A species with no kills yet goes to 99 on the first press and 198 on the second.
    if (species.empty() || !c) {
        UiTheme::play("error");
        return;
    }
    c->kills[species] += 99;
    log::info(strf("[admin] +99 muertes de %s (lleva %d)", {species, c->kills[species]}));
}

void AdminPanel::summon_boss(bool super) {
    const std::string species = boss_species();
    BossDirector* director = BossDirector::instance;
    std::optional<glm::vec3> at;
    Player* p = live_player_();
    // A position is given only when the species comes from the list: 8 units ahead of the player.
    // For the automatic choice it stays empty and the place is left to the director.
    if (species_ && species_->selected() > 0 && p) at = p->global_position() + 8.0f * p->forward();
    // A missing species, a missing director and a null answer from summon() all end in the same
    // error sound, with nothing logged.
    Mob* boss = species.empty() || !director ? nullptr : director->summon(species, super ? "super" : "boss", at);
    if (!boss) {
        UiTheme::play("error");
        return;
    }
    log::info(strf("[admin] invoca al %s de %s", {super ? "súper jefe" : "jefe", species}));
}

void AdminPanel::goose(const std::string& operation) {
    GooseEvent* event = GooseEvent::instance;
    // The pointer must be tested first, since goose_call() calls through it. An absent event, an
    // operation it lacks and a false from the event itself sound the same error.
    if (!event || !goose_call(event, operation)) {
        UiTheme::play("error");
        return;
    }
    UiTheme::play("click");
    log::info(strf("[admin] Ganso Loco: %s", {operation}));
}

// Routes the page's buttons by name. The entrance is a plain teleport that needs no party object,
// and the hunt goes to SeaHunt. Other names reach the party, where "party" means the party itself
// and the rest mean the lagoon.
void AdminPanel::birthday(const std::string& operation) {
    Player* p = live_player_();
    if (!p) return;
    if (operation == "entrance") {
        // Lands half a unit above the entrance and 3 units south of it, as z grows southward, so
        // the player is set down beside the point and not on it.
        p->teleport(party_entrance<BirthdayParty>() + glm::vec3(0.0f, 0.5f, 3.0f));
        return;
    }
    if (operation == "hunt") {
#ifdef VIRLA_HAS_SEA_HUNT
        if (SeaHunt::instance) SeaHunt::instance->start();
#endif
        return;
    }
    if (BirthdayParty* party = BirthdayParty::instance) party_enter(party, operation == "party");
}

void AdminPanel::teleport(const glm::vec3& point, const std::string& name) {
    Player* p = live_player_();
    if (!p || p->is_dead()) {
        UiTheme::play("error");
        return;
    }
    p->teleport(point);
    UiTheme::play("dodge");
    log::info(strf("[admin] teletransporte a %s (%s)", {name, coords_text(point)}));
}

// ---- players page

void AdminPanel::build_players_page_(VBoxContainer* page) {
    note_ = page->make_child<Label>("Note");
    note_->set_autowrap(true);
    note_->set_font_size(13);
    note_->set_font_color(UiTheme::INK_SOFT);
    note_->set_custom_minimum_size({static_cast<float>(WIDTH - 40), 0.0f});
    rows_ = page->make_child<VBoxContainer>("Rows");
    rows_->set_separation(4);

    auto* nav = page->make_child<HBoxContainer>("Paging");
    nav->set_separation(6);
    add_button_(nav, "<", "", [this] { turn_players_page(-1); })->set_size_flags_horizontal(SIZE_FILL);
    page_label_ = nav->make_child<Label>("PageLabel");
    page_label_->set_horizontal_alignment(HAlign::CENTER);
    page_label_->set_vertical_alignment(VAlign::CENTER);
    page_label_->set_font_color(UiTheme::INK);
    page_label_->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    page_label_->set_size_flags_vertical(SIZE_FILL);
    add_button_(nav, ">", "", [this] { turn_players_page(1); })->set_size_flags_horizontal(SIZE_FILL);

    auto* add = page->make_child<HBoxContainer>("Add");
    add->set_separation(6);
    mail_ = add->make_child<LineEdit>("Mail");
    mail_->placeholder = I18n::t("Email");
    mail_->set_keyboard(LineEdit::Keyboard::EMAIL);
    mail_->set_focus_mode(FocusMode::CLICK);
    mail_->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    mail_->set_stretch_ratio(2.0f);
    name_ = add->make_child<LineEdit>("Name");
    name_->placeholder = I18n::t("Nombre");
    name_->set_focus_mode(FocusMode::CLICK);
    name_->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    add_button_(add, I18n::mark("Sumar"), "", [this] { add_player(); })->set_size_flags_horizontal(SIZE_FILL);

    add_button_(page, I18n::mark("Actualizar lista"), "", [this] { load_players(); });
    // Comes last because show_players_() writes to page_label_ and rows_, which must exist by
    // then. Nothing is fetched here; it draws what players_ already holds.
    show_players_();
}

int AdminPanel::players_pages() const {
    const int n = static_cast<int>(players_.size());
    // Rounds the division up, and gives at least 1 so that an empty list reads as page 1 of 1. If
    // a page held 10, 21 entries would give (21 + 9) / 10 = 3 pages.
    return std::max(1, (n + PLAYERS_PER_PAGE - 1) / PLAYERS_PER_PAGE);
}

// Finds the controls by the node names "Text" and "Remove" that show_players_() gives them, so a
// rename there must be made here too.
std::vector<std::pair<Label*, Button*>> AdminPanel::player_rows() const {
    std::vector<std::pair<Label*, Button*>> out;
    if (!rows_) return out;
    for (const auto& child : rows_->children()) {
        // show_players_() removes rows with queue_free(), so old ones can still be children for a
        // while beside their replacements.
        if (child->is_queued_for_deletion()) continue;
        auto* text = dynamic_cast<Label*>(child->find_child("Text"));
        auto* remove = dynamic_cast<Button*>(child->find_child("Remove"));
        if (text && remove) out.emplace_back(text, remove);
    }
    return out;
}

void AdminPanel::show_players_() {
    if (!rows_) return;
    for (const auto& child : rows_->children()) child->queue_free();
    // The list may have shrunk since the last draw: at index 2 with two pages left, min(2, 1)
    // moves to index 1. This must come before the label and the first row index are worked out
    // from it.
    players_page_ = std::min(players_page_, players_pages() - 1);
    set_text_(page_label_, strf(I18n::t("Página %d de %d"), {players_page_ + 1, players_pages()}));
    const std::size_t from = static_cast<std::size_t>(players_page_) * PLAYERS_PER_PAGE;
    for (std::size_t i = from; i < players_.size() && i < from + PLAYERS_PER_PAGE; ++i) {
        const Online::Player& entry = players_[i];
        auto* row = rows_->make_child<HBoxContainer>("Row");
        row->set_separation(6);
        auto* text = row->make_child<Label>("Text", entry.nombre.empty() ? entry.email
                                                                        : strf("%s · %s", {entry.nombre, entry.email}));
        text->set_clip_text(true);
        text->set_font_color(UiTheme::INK);
        text->set_vertical_alignment(VAlign::CENTER);
        text->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        text->set_size_flags_vertical(SIZE_FILL);
        text->set_mouse_filter(MouseFilter::PASS);
        text->tooltip_text = entry.email;
        auto* remove = row->make_child<Button>("Remove", I18n::t("Sacar"));
        remove->set_focus_mode(FocusMode::NONE);
        // The callback keeps its own copy of the mail, because players_ is replaced on a reload
        // and a reference to entry would dangle.
        const std::string mail = entry.email;
        remove->pressed.connect(this, [this, mail] { remove_player(mail); });
    }
    fit_pages_();
}

void AdminPanel::turn_players_page(int by) {
    players_page_ = std::clamp(players_page_ + by, 0, players_pages() - 1);
    show_players_();
}

void AdminPanel::load_players() {
    players_loaded_ = true;
    Online* online = Online::instance;
    if (!online || !online->logged_in()) {
        set_text_(note_, strf(I18n::t("Iniciá sesión en Jugar juntos (%s) con una cuenta de admin."),
                              {GuidePages::key_name("online", "O")}));
        players_.clear();
        show_players_();
        return;
    }
    set_text_(note_, I18n::t("Cargando…"));
    // The answer can come after the panel is gone. The weak reference lets the callback notice and
    // stop, where a captured this would dangle; add_player() and remove_player() do the same.
    WeakRef<AdminPanel> self(this);
    online->allowed_players([self](const std::vector<Online::Player>& list) {
        AdminPanel* panel = self.get();
        if (!panel) return;
        panel->players_ = list;
        panel->set_text_(panel->note_,
                         strf(I18n::t("%d pueden entrar. Los nuevos entran apenas creen su cuenta con ese mail."),
                              {static_cast<long long>(list.size())}));
        panel->show_players_();
    });
}

void AdminPanel::add_player() {
    const std::string mail = mail_->text();
    Online* online = Online::instance;
    if (mail.find('@') == std::string::npos || !online) {
        UiTheme::play("error");
        return;
    }
    WeakRef<AdminPanel> self(this);
    online->allow_player(mail, name_->text(), [self, mail](const std::string& error) {
        AdminPanel* panel = self.get();
        if (!panel) return;
        // An empty string means success. On an error the fields keep what was typed, so it can be
        // corrected and sent again; on success the list is fetched anew instead of being patched
        // here.
        if (!error.empty()) {
            panel->set_text_(panel->note_, error);
            UiTheme::play("error");
            return;
        }
        log::info(strf("[admin] sumado %s", {mail}));
        panel->mail_->set_text("");
        panel->name_->set_text("");
        panel->load_players();
    });
}

void AdminPanel::remove_player(const std::string& mail) {
    Online* online = Online::instance;
    if (!online) {
        UiTheme::play("error");
        return;
    }
    WeakRef<AdminPanel> self(this);
    // The row stays until the removal is accepted and load_players() brings the new list. mail is
    // captured by value because the parameter refers to a string held by the row's button, and
    // that row may be gone before the answer comes.
    online->remove_player(mail, [self, mail](const std::string& error) {
        AdminPanel* panel = self.get();
        if (!panel) return;
        if (!error.empty()) {
            panel->set_text_(panel->note_, error);
            UiTheme::play("error");
            return;
        }
        log::info(strf("[admin] sacado %s", {mail}));
        panel->load_players();
    });
}

}  // namespace virla
