/*
 * Describes a skill as a list of translated sentences, computed from the numbers of its definition
 * so that the text follows the balance data. It opens with cost and cooldown, adds sentences
 * chosen by the skill's type, then those that any type may earn: who a support skill reaches,
 * slowing, burning, damage and the scaling attribute. It keeps no state and adds no colour, and
 * numbers are formatted through ItemTooltip::num.
 */
#include "game/ui/item_tooltip_skill_lines.h"

#include <algorithm>

#include "core/defs/skill_def.h"
#include "core/util/format.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/ui/item_tooltip.h"

namespace virla {

// These are fragments, not sentences: lines joins them with commas inside the blessing sentence,
// hence the lower case and the missing full stops.
const std::map<std::string, std::string> SkillLines::BUFF_TEXT = {
    {"dmg", I18n::mark("+%s %% de daño")},
    {"armor_pct", I18n::mark("+%s %% de armadura")},
    {"move_speed", I18n::mark("+%s %% de velocidad")},
    {"attack_speed", I18n::mark("+%s %% de velocidad de ataque")},
    {"crit", I18n::mark("+%s %% de crítico")},
    {"hp_regen", I18n::mark("+%s de vida por segundo")},
    {"mp_regen", I18n::mark("+%s de maná por segundo")},
    {"barrier", I18n::mark("un escudo mágico del %s %% de la vida")},
};

// Must list each key whose text above has a percent sign, as these values are stored as fractions
// and multiplied by 100. The two regeneration keys are plain amounts per second.
const std::vector<std::string> SkillLines::BUFF_PERCENT = {"dmg", "armor_pct", "move_speed", "attack_speed", "crit",
                                                           "barrier"};

// A type that matches no branch adds no sentence of its own, but still gets the cost line and the
// shared ones at the end.
std::vector<std::string> SkillLines::lines(const SkillDef& s) {
    auto n = [](double v) { return ItemTooltip::num(v); };
    std::vector<std::string> out;
    out.push_back(strf(I18n::t("%d de maná · %s s de enfriamiento"), {s.mana_cost, n(s.cooldown)}));
    if (s.type == "area") {
        // Below 360 degrees the area is a cone in front and the angle is shown; from 360 on it is
        // a full circle and only the radius matters.
        out.push_back(s.angle < 360.0 ? strf(I18n::t("Pega a todos los que tenés adelante (%s m, %s°)."),
                                             {n(s.radius), n(s.angle)})
                                      : strf(I18n::t("Pega a todos a tu alrededor (%s m)."), {n(s.radius)}));
    } else if (s.type == "dash") {
        // Backward wins over passing through, which wins over the plain dash that stops at the
        // first enemy. Push and invulnerability are added after any of the three.
        if (s.dash_back) {
            out.push_back(strf(I18n::t("Saltás %s m hacia atrás sin dejar de mirar al enemigo."), {n(s.reach)}));
            // Tells only whom the gust reaches; how strong the slow is and how long it lasts comes
            // from the shared slow sentence further down.
            if (s.slow_seconds > 0.0)
                out.push_back(strf(I18n::t("El ventarrón frena a los que tenés adelante (%s m)."), {n(s.radius)}));
            if (s.dash_shot) out.push_back(I18n::t("En el aire soltás un disparo."));
        } else if (s.dash_through) {
            out.push_back(strf(I18n::t("Avanzás %s m atravesando a los enemigos: le pegás una vez a cada uno."),
                               {n(s.reach)}));
        } else {
            out.push_back(strf(I18n::t("Avanzás %s m y golpeás al primero que tocás."), {n(s.reach)}));
        }
        if (s.dash_push > 0.0) out.push_back(strf(I18n::t("Los corrés %s m al costado."), {n(s.dash_push)}));
        if (s.dash_invulnerable)
            out.push_back(s.dash_back ? strf(I18n::t("Invulnerable mientras saltás (%s s)."), {n(s.dash_seconds)})
                                      : strf(I18n::t("Invulnerable mientras avanzás (%s s)."), {n(s.dash_seconds)}));
    } else if (s.type == "projectile") {
        // A fan hides the piercing text: with a count of 3 and pierce of 2, only the fan is
        // mentioned. The burst sentence is independent and can follow any of the variants.
        if (s.count > 1)
            out.push_back(s.homing > 0.0 ? strf(I18n::t("%d proyectiles en abanico que buscan al objetivo."), {s.count})
                                         : strf(I18n::t("%d proyectiles en abanico."), {s.count}));
        else if (s.pierce > 0)
            out.push_back(strf(I18n::t("Atraviesa a %d enemigos más, perdiendo fuerza."), {s.pierce}));
        else
            out.push_back(I18n::t("Un proyectil que busca al objetivo."));
        if (s.burst > 0.0) out.push_back(strf(I18n::t("Explota al pegar: le pega a todos a %s m."), {n(s.burst)}));
    } else if (s.type == "leap") {
        out.push_back(strf(I18n::t("Saltás hasta %s m hacia el enemigo y caés clavando el arma: le pegás a todos a %s m."),
                           {n(s.reach), n(s.radius)}));
    } else if (s.type == "buff") {
        std::vector<std::string> parts;
        // A dmg of 0.15 is written with 15 and an hp_regen of 2 with 2. A key without a text is
        // shown raw with its number, so a new stat still appears.
        for (const auto& [key, value] : s.buff_stats) {
            auto t = BUFF_TEXT.find(key);
            const bool pct = std::find(BUFF_PERCENT.begin(), BUFF_PERCENT.end(), key) != BUFF_PERCENT.end();
            const std::string v = n(pct ? value * 100.0 : value);
            parts.push_back(t == BUFF_TEXT.end() ? key + " " + v : strf(I18n::t(t->second), {v}));
        }
        out.push_back(strf(I18n::t("Bendición de %s s: %s."), {n(s.buff_seconds), join(parts, ", ")}));
    } else if (s.type == "heal") {
        out.push_back(strf(I18n::t("Cura el %s %% de la vida máxima."), {n(s.heal_pct * 100.0)}));
    }
    if (s.is_support()) {
        // A party skill uses the radius around the caster, a single-target one the reach to the
        // companion under the cursor.
        out.push_back(s.party ? strf(I18n::t("A vos y a tu grupo a %s m."), {n(s.radius)})
                              : strf(I18n::t("Al compañero que tengas bajo el cursor (a %s m) o, si no hay, a vos. Va con cualquier arma."),
                                     {n(s.reach)}));
    }
    if (s.slow_seconds > 0.0) {
        // A remaining speed of a tenth or less is told as a full stop, root for projectiles and
        // stun for the rest: 0.1 counts as one, while 0.5 is shown as a speed factor.
        if (s.slow_mult <= 0.1)
            out.push_back(s.type == "projectile" ? strf(I18n::t("Los enraíza durante %s s."), {n(s.slow_seconds)})
                                                 : strf(I18n::t("Los aturde durante %s s."), {n(s.slow_seconds)}));
        else
            out.push_back(strf(I18n::t("Los deja a ×%s de velocidad durante %s s."), {n(s.slow_mult), n(s.slow_seconds)}));
    }
    if (s.burn_seconds > 0)
        out.push_back(strf(I18n::t("Los quema %d s: cada segundo, el %s %% del golpe."),
                           {s.burn_seconds, n(s.burn_mult * 100.0)}));
    // Support skills get no damage sentence, even if the definition carries a multiplier.
    if (!s.is_support()) out.push_back(strf(I18n::t("Daño: ×%s del arma."), {n(s.skill_mult)}));
    auto attr = ItemTooltip::ATTRIBUTE_NAMES.find(s.scales);
    out.push_back(strf(I18n::t("Se potencia con: %s."),
                       {attr == ItemTooltip::ATTRIBUTE_NAMES.end() ? s.scales : I18n::t(attr->second)}));
    return out;
}

}  // namespace virla
