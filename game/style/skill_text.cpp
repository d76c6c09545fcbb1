/*
 * Turns a skill definition into what the player reads and sees: description lines and an icon
 * picture. lines() adds sentences in a fixed order, choosing the shape sentence by the skill's
 * type and the later ones by its numbers; num() and d() write the values and t() puts them into
 * the translated text. icon_texture() gets a cell number from icon_of(), cuts that cell out of the
 * atlas and keeps the picture for later calls. The tables are keyed by stat and skill ids, which
 * must be spelled as in the definitions.
 */
#include "game/style/skill_text.h"

#include <algorithm>
#include <cstdio>

#include "art/icons/skill_icons.h"
#include "core/util/format.h"
#include "engine/render/texture.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/style/game_names.h"

namespace virla {

// The texts stay in the source language here; lines() passes them through I18n::t when it builds
// the sentence.
const std::map<std::string, std::string> SkillText::BUFF_TEXT = {
    {"dmg", I18n::mark("+%s %% de daño")},
    {"armor_pct", I18n::mark("+%s %% de armadura")},
    {"move_speed", I18n::mark("+%s %% de velocidad")},
    {"attack_speed", I18n::mark("+%s %% de velocidad de ataque")},
    {"crit", I18n::mark("+%s %% de crítico")},
    {"hp_regen", I18n::mark("+%s de vida por segundo")},
    {"mp_regen", I18n::mark("+%s de maná por segundo")},
    {"barrier", I18n::mark("un escudo mágico del %s %% de la vida")},
};

// These stats are stored as fractions, so lines() multiplies them by 100: a crit of 0.15 reads 15.
// A stat left out, such as hp_regen, is printed as stored.
const std::vector<std::string> SkillText::BUFF_PERCENT = {"dmg", "armor_pct", "move_speed", "attack_speed", "crit",
                                                          "barrier"};

namespace {

// Without a Lang service the number is written by hand with at most two decimals and a decimal
// comma: 1.5 goes through "1.50" and "1.5" to "1,5", and 3 through "3.00" and "3." to "3".
std::string num(double v) {
    if (Lang::instance) return Lang::instance->num(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

std::string d(int64_t v) { return std::to_string(v); }

std::string t(const std::string& text, std::initializer_list<FmtArg> values) { return strf(text, values); }

}  // namespace

// Skills may share a cell, as twin_arrow and piercing_arrow do. No skill here uses 15, which is
// EMPTY, and an id missing from the table gets cell 0.
const std::map<std::string, int> SkillText::ICONS = {
    {"whirl_slash", 1},    {"dash_strike", 2},     {"multi_shot", 3},      {"piercing_arrow", 4},
    {"twin_arrow", 4},     {"astral_bolt", 5},     {"frost_nova", 6},      {"roof_drop", 9},
    {"split_strike", 9},   {"root_breaker", 9},    {"ember_cross", 10},    {"cat_leap", 11},
    {"ember_arrow", 12},   {"light_seeds", 13},    {"bramble_knot", 14},   {"rumble_roar", 16},
    {"wild_roar", 16},     {"mist_edge", 17},      {"kestrel_eye", 18},    {"seed_arrow", 19},
    {"moon_lance", 20},    {"hearth_heart", 21},   {"blood_frenzy", 21},   {"lunar_blessing", 22},
    {"arcane_focus", 22},  {"war_cry", 22},        {"tailwind", 22},       {"lumber_cry", 22},
    {"moon_mend", 23},     {"lick_wounds", 23},    {"serene_spring", 24},  {"light_veil", 25},
    {"shield_bash", 25},   {"anvil_voice", 25},    {"shield_charge", 25},  {"dawn_spear", 26},
    {"halo_burst", 27},    {"star_rain", 28},      {"firefly_swarm", 28},  {"steel_whirl", 29},
    {"timber_spin", 29},   {"wild_spin", 29},      {"thunder_thrust", 30}, {"bear_paw", 31},
    {"bear_rush", 31},     {"trunk_fall", 32},
};

int SkillText::icon_of(const std::string& skill_id) {
    auto it = ICONS.find(skill_id);
    return it == ICONS.end() ? 0 : it->second;
}

TexturePtr SkillText::icon_texture(const SkillDef* skill) {
    // Kept by cell and not by skill, so skills with the same cell get the same Texture object, and
    // a change to its pixels shows for both. The map is never freed, so its pictures are not
    // destroyed among the statics at exit.
    static auto* cells = new std::map<int, TexturePtr>();
    const int index = skill ? icon_of(skill->id) : EMPTY;
    if (auto it = cells->find(index); it != cells->end()) return it->second;
    TexturePtr atlas = art::SkillIcons::texture();
    if (!atlas || atlas->pixels().empty()) atlas = art::SkillIcons::paint();
    const int cell = art::SkillIcons::CELL;
    // Cells run row by row: the remainder gives the column and the quotient the row, so cell
    // number GRID is the first of the second row.
    const int x0 = (index % art::SkillIcons::GRID) * cell, y0 = (index / art::SkillIcons::GRID) * cell;
    auto picture = Texture::create(cell, cell);
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x) picture->set_pixel(x, y, atlas->pixel(x0 + x, y0 + y));
    cells->emplace(index, picture);
    return picture;
}

std::vector<std::string> SkillText::lines(const SkillDef& s) {
    std::vector<std::string> out;
    out.push_back(t(I18n::t("%d de maná · %s s de enfriamiento"), {d(s.mana_cost), num(s.cooldown)}));
    if (s.type == "area") {
        if (s.angle < 360.0)
            out.push_back(t(I18n::t("Pega a todos los que tenés adelante (%s m, %s°)."), {num(s.radius), num(s.angle)}));
        else
            out.push_back(t(I18n::t("Pega a todos a tu alrededor (%s m)."), {num(s.radius)}));
    } else if (s.type == "dash") {
        if (s.dash_back) {
            out.push_back(t(I18n::t("Saltás %s m hacia atrás sin dejar de mirar al enemigo."), {num(s.reach)}));
            // This line gives only the reach of the gust; how long and how strongly it slows comes
            // from the general slow lines further down.
            if (s.slow_seconds > 0.0) out.push_back(t(I18n::t("El ventarrón frena a los que tenés adelante (%s m)."), {num(s.radius)}));
            if (s.dash_shot) out.push_back(I18n::t("En el aire soltás un disparo."));
        } else if (s.dash_through) {
            out.push_back(t(I18n::t("Avanzás %s m atravesando a los enemigos: le pegás una vez a cada uno."), {num(s.reach)}));
        } else {
            out.push_back(t(I18n::t("Avanzás %s m y golpeás al primero que tocás."), {num(s.reach)}));
        }
        if (s.dash_push > 0.0) out.push_back(t(I18n::t("Los corrés %s m al costado."), {num(s.dash_push)}));
        if (s.dash_invulnerable)
            out.push_back(s.dash_back ? t(I18n::t("Invulnerable mientras saltás (%s s)."), {num(s.dash_seconds)})
                                      : t(I18n::t("Invulnerable mientras avanzás (%s s)."), {num(s.dash_seconds)}));
    } else if (s.type == "projectile") {
        // The first match wins: with a count of 3 and a pierce of 2 only the fan is described.
        if (s.count > 1)
            out.push_back(s.homing > 0.0 ? t(I18n::t("%d proyectiles en abanico que buscan al objetivo."), {d(s.count)})
                                         : t(I18n::t("%d proyectiles en abanico."), {d(s.count)}));
        else if (s.pierce > 0)
            out.push_back(t(I18n::t("Atraviesa a %d enemigos más, perdiendo fuerza."), {d(s.pierce)}));
        else
            out.push_back(I18n::t("Un proyectil que busca al objetivo."));
        if (s.burst > 0.0) out.push_back(t(I18n::t("Explota al pegar: le pega a todos a %s m."), {num(s.burst)}));
    } else if (s.type == "leap") {
        out.push_back(t(I18n::t("Saltás hasta %s m hacia el enemigo y caés clavando el arma: le pegás a todos a %s m."),
                        {num(s.reach), num(s.radius)}));
    } else if (s.type == "buff") {
        std::string stats;
        for (const auto& [stat, value] : s.buff_stats) {
            auto it = BUFF_TEXT.find(stat);
            // A stat without a text is skipped before the comma is added, so it leaves no gap in
            // the list.
            if (it == BUFF_TEXT.end()) continue;
            const bool pct = std::find(BUFF_PERCENT.begin(), BUFF_PERCENT.end(), stat) != BUFF_PERCENT.end();
            if (!stats.empty()) stats += ", ";
            // A dmg of 0.2 and an hp_regen of 3 become "+20 % de daño, +3 de vida por segundo" in
            // the source language.
            stats += strf(I18n::t(it->second), {num(pct ? value * 100.0 : value)});
        }
        out.push_back(t(I18n::t("Bendición de %s s: %s."), {num(s.buff_seconds), stats}));
    } else if (s.type == "heal") {
        out.push_back(t(I18n::t("Cura el %s %% de la vida máxima."), {num(s.heal_pct * 100.0)}));
    }
    if (s.is_support())
        out.push_back(s.party ? t(I18n::t("A vos y a tu grupo a %s m."), {num(s.radius)})
                              : t(I18n::t("Al compañero que tengas bajo el cursor (a %s m) o, si no hay, a vos. Va con cualquier arma."),
                                  {num(s.reach)}));
    if (s.slow_seconds > 0.0) {
        // slow_mult is the share of speed that remains. At 0.1 or less the target counts as held,
        // rooted by a projectile and stunned by other types; 0.5 is shown as a multiplier instead.
        if (s.slow_mult <= 0.1)
            out.push_back(s.type == "projectile" ? t(I18n::t("Los enraíza durante %s s."), {num(s.slow_seconds)})
                                                 : t(I18n::t("Los aturde durante %s s."), {num(s.slow_seconds)}));
        else
            out.push_back(t(I18n::t("Los deja a ×%s de velocidad durante %s s."), {num(s.slow_mult), num(s.slow_seconds)}));
    }
    if (s.burn_seconds > 0)
        out.push_back(t(I18n::t("Los quema %d s: cada segundo, el %s %% del golpe."), {d(s.burn_seconds), num(s.burn_mult * 100.0)}));
    if (!s.is_support()) out.push_back(t(I18n::t("Daño: ×%s del arma."), {num(s.skill_mult)}));
    out.push_back(t(I18n::t("Se potencia con: %s."), {GameNames::attr(s.scales)}));
    return out;
}

}  // namespace virla
