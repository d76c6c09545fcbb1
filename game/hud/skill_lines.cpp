// The description lines of a skill, shared by the skill bar, the talent window and the
// item tooltip.
#include <algorithm>
#include <cstdio>

#include "game/hud/hud_kit.h"
#include "game/hud/skill_bar.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/ui/character_window.h"

namespace virla {

namespace {

// Uses the language service's number format when there is one. The fallback prints two decimals,
// drops trailing zeros and a bare point, and shows a decimal comma: 1.5 goes from 1.50 to 1,5.
std::string num(double v) {
    if (Lang::instance) return Lang::instance->num(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The zero loop stops at the point, so a whole number keeps its own zeros: 100.00 shrinks to
    // "100." and this step leaves 100.
    if (!s.empty() && s.back() == '.') s.pop_back();
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

std::string d(int64_t v) { return std::to_string(v); }

std::string t(const std::string& text, std::initializer_list<std::string> values) { return hud::fill(text, values); }

}  // namespace

// Lines are built top to bottom: cost and cooldown, a block chosen by type, effects that several
// types can share, and last the attribute the skill scales with. A type that matches no branch
// still gets the shared lines. Each template is translated before it is filled, and the values are
// passed by position, so a translation has to keep its placeholders in the same order.
std::vector<std::string> SkillBar::skill_lines(const SkillDef& s) {
    std::vector<std::string> out;
    out.push_back(t(I18n::t("%d de maná · %s s de enfriamiento"), {d(s.mana_cost), num(s.cooldown)}));
    if (s.type == "area") {
        if (s.angle < 360.0)
            out.push_back(t(I18n::t("Pega a todos los que tenés adelante (%s m, %s°)."), {num(s.radius), num(s.angle)}));
        else
            out.push_back(t(I18n::t("Pega a todos a tu alrededor (%s m)."), {num(s.radius)}));
    } else if (s.type == "dash") {
        // The three kinds of dash exclude one another, with the backward one tested first. The
        // push and invulnerability lines after them can follow any kind.
        if (s.dash_back) {
            out.push_back(t(I18n::t("Saltás %s m hacia atrás sin dejar de mirar al enemigo."), {num(s.reach)}));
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
        // Several projectiles take precedence over piercing: count 3 with pierce 2 prints just the
        // fan line. The burst line is tested separately and can follow any of the three.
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
            if (it == BUFF_TEXT.end()) continue;
            // Percent stats are held as fractions and scaled for display, so 0.15 reads 15. A stat
            // not listed in BUFF_PERCENT prints its value unchanged.
            const bool pct = std::find(BUFF_PERCENT.begin(), BUFF_PERCENT.end(), stat) != BUFF_PERCENT.end();
            // Tests the text rather than the loop position, because a skipped stat must not leave
            // a leading comma.
            if (!stats.empty()) stats += ", ";
            stats += hud::fill(I18n::t(it->second), {num(pct ? value * 100.0 : value)});
        }
        out.push_back(t(I18n::t("Bendición de %s s: %s."), {num(s.buff_seconds), stats}));
    } else if (s.type == "heal") {
        out.push_back(t(I18n::t("Cura el %s %% de la vida máxima."), {num(s.heal_pct * 100.0)}));
    }
    if (s.is_support())
        out.push_back(s.party ? t(I18n::t("A vos y a tu grupo a %s m."), {num(s.radius)})
                              : t(I18n::t("Al compañero que tengas bajo el cursor (a %s m) o, si no hay, a vos. Va con cualquier arma."),
                                  {num(s.reach)}));
    // slow_mult is the share of speed that remains, so a smaller value is a stronger effect. At
    // 0.1 or below the text speaks of a root for projectiles and a stun for other types; 0.5 is
    // shown as a speed multiplier.
    if (s.slow_seconds > 0.0) {
        if (s.slow_mult <= 0.1)
            out.push_back(s.type == "projectile" ? t(I18n::t("Los enraíza durante %s s."), {num(s.slow_seconds)})
                                                 : t(I18n::t("Los aturde durante %s s."), {num(s.slow_seconds)}));
        else
            out.push_back(t(I18n::t("Los deja a ×%s de velocidad durante %s s."), {num(s.slow_mult), num(s.slow_seconds)}));
    }
    // burn_mult is a fraction of the hit dealt each second: 0.2 reads as 20 percent.
    if (s.burn_seconds > 0)
        out.push_back(t(I18n::t("Los quema %d s: cada segundo, el %s %% del golpe."), {d(s.burn_seconds), num(s.burn_mult * 100.0)}));
    if (!s.is_support()) out.push_back(t(I18n::t("Daño: ×%s del arma."), {num(s.skill_mult)}));
    out.push_back(t(I18n::t("Se potencia con: %s."), {CharacterWindow::attr_name(s.scales)}));
    return out;
}

}  // namespace virla
