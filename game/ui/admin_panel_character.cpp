// The test panel's time and character pages.
#include <algorithm>
#include <cmath>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/talents_def.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/number_field.h"
#include "engine/ui/slider.h"
#include "game/character/character_model.h"
#include "game/character/equipment_view.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/services/world_clock.h"
#include "game/style/ui_theme.h"
#include "game/ui/admin_panel.h"
#include "game/ui/guide_pages.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/point_fx.h"
#include "game/vfx/pooled_fx.h"

namespace virla {

namespace {

// Null until the registry exists and has its progression loaded. The pointer is borrowed from the
// registry, so callers look it up on each action and return early on null instead of storing it.
const ProgressionConfig* tuning() {
    const DataRegistry* data = DataRegistry::instance;
    return data && data->progression ? data->progression.get() : nullptr;
}

// Sent after level, point, technique and build changes, once the state is final, since listeners
// may read it at once. Without a bus the change still stands and no one is told.
void emit_character_changed() {
    if (EventBus::instance) EventBus::instance->character_changed.emit();
}

// The counterpart for gold and forge changes; set_level also sends it when the level did not rise.
void emit_inventory_changed() {
    if (EventBus::instance) EventBus::instance->inventory_changed.emit();
}

}  // namespace

// ---- time page

void AdminPanel::build_time_page_(VBoxContainer* page) {
    clock_ = page->make_child<Label>("Clock", "00:00");
    clock_->set_font_size(30);
    clock_->set_font_color(UiTheme::INK);
    clock_->tooltip_text = I18n::t("Hora del mundo");
    clock_->set_mouse_filter(MouseFilter::PASS);
    phase_ = page->make_child<Label>("Phase");
    phase_->set_font_size(15);
    phase_->set_font_color(UiTheme::INK);
    speed_label_ = page->make_child<Label>("Speed");
    speed_label_->set_font_size(13);
    speed_label_->set_font_color(UiTheme::INK_SOFT);
    speed_label_->set_mouse_filter(MouseFilter::PASS);
    speed_label_->tooltip_text = strf(I18n::t("%s también acelera el tiempo (×1, ×20, ×120)"),
                                      {GuidePages::key_name(WorldClock::DEBUG_ACTION, "F4")});

    hour_ = page->make_child<HSlider>("Hour");
    hour_->set_min(0.0);
    hour_->set_max(24.0);
    hour_->set_step(0.25);
    hour_->tooltip_text = I18n::t("Arrastrá para ir a cualquier hora");
    // Turns the hour into the clock's day fraction: 18 gives 0.75, and 24 wraps to 0.0, the same
    // midnight as the left end. fmod keeps the sign of its input, so a negative hour would need
    // the added 1 to land in range; the slider's minimum of 0 already rules that out.
    hour_->value_changed.connect(this, [](double hour) {
        if (WorldClock* clock = WorldClock::instance) {
            double t = std::fmod(hour / 24.0, 1.0);
            if (t < 0.0) t += 1.0;
            clock->time_of_day = t;
        }
    });
    // True from grab to release. The flag itself moves nothing: the clock follows value_changed,
    // on every step of the drag.
    hour_->drag_started.connect(this, [this] { dragging_hour_ = true; });
    // Logs once on release, so a long drag does not write a line for each quarter hour it passes.
    hour_->drag_ended.connect(this, [this](bool) {
        dragging_hour_ = false;
        if (WorldClock* clock = WorldClock::instance)
            log::info(strf("[admin] hora %s", {WorldClock::clock_text(clock->hour())}));
    });

    auto* row = page->make_child<HBoxContainer>("Speeds");
    row->set_separation(6);
    // One group shared by all the speed buttons, so that at most one of them stays pressed.
    auto group = std::make_shared<ButtonGroup>();
    for (double speed : SPEEDS) {
        // The button text goes in untranslated, while the tooltip is translated here. Speed 0
        // needs its own case because speed_text would return the already translated "en pausa"; 60
        // simply becomes "×60".
        const std::string text = speed <= 0.0 ? I18n::mark("Pausa") : speed_text(speed);
        const std::string tip =
            speed <= 0.0 ? I18n::t("El tiempo del mundo se detiene") : strf(I18n::t("Un día dura %s"), {day_length_text(speed)});
        // No action is passed, because the pressed handler is connected below, once the button is
        // a toggle in the group.
        Button* b = add_button_(row, text, tip, nullptr);
        b->set_toggle_mode(true);
        b->set_button_group(group);
        // The speed is captured by value, since the loop variable is gone by the time the button
        // is pressed. A speed of 0 is what pauses the world.
        b->pressed.connect(this, [speed] {
            if (WorldClock* clock = WorldClock::instance) clock->speed = speed;
            UiTheme::play("click");
            log::info(strf("[admin] velocidad del tiempo: %s", {speed_text(speed)}));
        });
        // Kept in the order of SPEEDS, so index i here is the button of SPEEDS[i]; index 3 is ×60.
        speed_buttons_.push_back(b);
    }
}

// ---- character page

void AdminPanel::build_character_page_(VBoxContainer* page) {
    const ProgressionConfig* cfg = tuning();
    // At least 1, so the field's range stays valid (1 to 1) even without tuning. The value is
    // fixed when the page is built, and the tooltips and "Máx" use that same number.
    const int64_t top = cfg ? std::max<int64_t>(cfg->max_level, 1) : 1;

    Control* level_row = add_row_(page, I18n::t("Nivel"));
    level_ = level_row->make_child<NumberField>("Level");
    level_->set_min(1.0);
    level_->set_max(static_cast<double>(top));
    level_->set_step(1.0);
    level_->set_value(1.0);
    level_->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    level_->tooltip_text = strf(I18n::t("De 1 a %d: escribilo o usá las flechas, y Aplicar"), {top});
    level_->line_edit()->tooltip_text = level_->tooltip_text;
    // The field works in doubles, so the value is rounded, not cut: 11.9999 becomes level 12,
    // where a plain cast would give 11. "Aplicar" below rounds the same way.
    level_->submitted.connect(this, [this](double v) { set_level(static_cast<int64_t>(std::llround(v))); });
    add_button_(level_row, I18n::mark("Máx"), strf(I18n::t("Nivel %d de una"), {top}), [this, top] { set_level(top); });
    Button* apply = add_button_(
        level_row, I18n::mark("Aplicar"),
        I18n::t("Queda en ese nivel con XP 0 y la vida y el maná llenos. Si lo repartido en C o en T no entra en el "
                "nivel nuevo, se reinicia"),
        [this] { set_level(static_cast<int64_t>(std::llround(level_->apply_text()))); });
    apply->set_stretch_ratio(1.6f);

    Control* gold_row = add_row_(page, I18n::t("Oro"));
    // Read once while building, so the separators on the gold buttons stay those of this moment:
    // "+10.000" in Spanish, "+10,000" in English.
    const std::string language = Lang::instance ? Lang::instance->current() : "es";
    for (int64_t amount : GOLD_STEPS)
        add_button_(gold_row, "+" + thousands(amount, language), "", [this, amount] { give_gold(amount); });
    // The sound belongs to this button and not to heal(), because set_level also calls heal() and
    // has its own feedback.
    add_button_(gold_row, I18n::mark("Curar"), I18n::t("Vida y maná llenos"), [this] {
        heal();
        UiTheme::play("potion");
    });

    Control* points_row = add_row_(page, I18n::t("C y T"));
    add_button_(points_row, I18n::mark("Reiniciar puntos"),
                I18n::t("Devuelve los puntos de atributo y de talento (y la virla) para volver a repartirlos"),
                [this] { reset_points(); });
    add_button_(points_row, I18n::mark("Técnicas"),
                I18n::t("Aprende todas las técnicas de los maestros y de los objetos (sin pedir nivel ni atributos) y las "
                        "pone en las teclas 3 y 4; si ya las sabés todas, las olvida"),
                [this] { toggle_techniques(); });

    auto* builds = page->make_child<Label>("Builds", I18n::t("Builds (nivel de ahora: puntos, talentos, arma y técnicas)"));
    builds->set_font_size(13);
    builds->set_font_color(CAPTION_COLOR);
    builds->set_outline(4, UiTheme::at_alpha(UiTheme::INK, 0.85f));
    if (const DataRegistry* data = DataRegistry::instance; data && data->talents)
        for (const auto& [tree_id, tree] : data->talents->trees) {
            // A tree without paths would leave a caption with no buttons beside it.
            if (tree->paths.empty()) continue;
            Control* row = add_row_(page, I18n::t(tree->name), 64.0f);
            for (const auto& path : tree->paths) {
                // A copy of the id for the button to keep, so the press does not depend on the
                // path object.
                const std::string id = path->id;
                add_button_(row, path->name,
                            strf(I18n::t("%s · %s: reparte los puntos del nivel como esa build (atributos y talentos del "
                                         "camino), te da el arma de la virla y las técnicas que ya puede aprender"),
                                 {I18n::t(tree->name), I18n::t(path->name)}),
                            [this, id] { apply_build(id); });
            }
        }

    Control* forge_row = add_row_(page, I18n::t("Forja"));
    add_button_(forge_row, I18n::mark("+1 puesto"),
                I18n::t("Sube un +N todo lo equipado (sin joyas ni tiradas ni requisito de nivel), para ver el brillo: "
                        "+7, +8 y +9"),
                [this] { forge(1); });
    // The step only has to exceed any upgrade in use, because upgrade_equipped stops at 0: an item
    // at +9 ends at +0, not at -90.
    add_button_(forge_row, I18n::mark("A +0"), I18n::t("Deja todo lo equipado en +0"), [this] { forge(-99); });
}

// Fills life and mana of a living player and does nothing for a dead one, so it cannot serve as a
// revive. It plays no sound and emits no signal; callers add theirs.
void AdminPanel::heal() {
    Player* p = live_player_();
    if (!p || p->is_dead() || !p->combat) return;
    p->combat->hp = p->combat->hp_max();
    p->combat->mp = p->combat->mp_max();
    p->combat->refresh_max();
}

void AdminPanel::set_level(int64_t level) {
    CharacterState* c = character_();
    const ProgressionConfig* cfg = tuning();
    if (!c || !cfg) return;
    // Takes the keyboard away from the text before the field's value is rewritten below.
    if (level_) level_->line_edit()->release_focus();
    const int64_t change = c->set_level(*cfg, level);
    // Shows the level the character really has after the call, not the one asked for, and
    // level_shown_ records the same number.
    if (level_) level_->set_value(static_cast<double>(c->level));
    level_shown_ = c->level;
    // Must come after the level change, so that life and mana fill to the maxima of the new level.
    heal();
    Player* p = live_player_();
    // Only a rise gets the pillar, the shockwave and level_up. Setting the same level (change 0)
    // or a lower one takes the quiet branch, yet still heals, emits character_changed and logs.
    if (change > 0) {
        if (p && !p->is_dead()) {
            if (p->model) p->model->play_action("power_up");
            if (p->combat && p->combat->fx) {
                p->combat->fx->take<LevelPillar>()->play(p);
                p->combat->fx->take<Shockwave>()->play(p->global_position(), 3.5f, FxKit::GOLD, 0.8f);
            }
        }
        if (EventBus::instance) EventBus::instance->level_up.emit(c->level);
    } else {
        UiTheme::play("click");
        emit_inventory_changed();
    }
    emit_character_changed();
    // Only the plus has to be added by hand, as to_string writes the minus itself: a change of 5
    // reads "+5", one of -5 reads "-5".
    log::info(strf("[admin] nivel %d (%s), XP 0, %d puntos de atributo y %d de talento sin gastar",
                   {c->level, (change >= 0 ? "+" : "") + std::to_string(change), c->free_stat_points(*cfg),
                    c->free_talent_points(*cfg)}));
}

void AdminPanel::give_gold(int64_t amount) {
    CharacterState* c = character_();
    if (!c) return;
    c->gold += amount;
    UiTheme::play("coins");
    const std::string language = Lang::instance ? Lang::instance->current() : "es";
    // The floating text needs a live player and an installed gain_text, as calling an empty
    // std::function throws. The gold is already added by now and does not depend on either.
    if (Player* p = live_player_(); p && gain_text)
        gain_text(p, strf(I18n::t("+%s de oro"), {thousands(amount, language)}), UiTheme::lightened(UiTheme::GOLD, 0.25f));
    emit_inventory_changed();
    log::info(strf("[admin] +%d de oro (tiene %d)", {amount, c->gold}));
}

void AdminPanel::reset_points() {
    CharacterState* c = character_();
    const ProgressionConfig* cfg = tuning();
    if (!c || !cfg) return;
    c->reset_stats();
    c->reset_talents(cfg);
    UiTheme::play("click");
    emit_character_changed();
    log::info(strf("[admin] puntos reiniciados: %d de atributo y %d de talento para repartir, sin virla",
                   {c->free_stat_points(*cfg), c->free_talent_points(*cfg)}));
}

void AdminPanel::toggle_techniques() {
    CharacterState* c = character_();
    if (!c) return;
    // All or nothing: only a complete set is forgotten. With 5 of 6 known, a press learns the
    // missing one and a second press clears all six.
    if (techniques_known(*c)) {
        c->reset_techniques();
        UiTheme::play("click");
        log::info("[admin] técnicas olvidadas");
    } else {
        // The count is the number of techniques in the data, not of those newly learned, so that
        // same press logs 6.
        const int64_t count = learn_all_techniques(*c);
        UiTheme::play("level_up");
        log::info(strf("[admin] %d técnicas aprendidas", {count}));
    }
    emit_character_changed();
}

void AdminPanel::apply_build(const std::string& path_id) {
    CharacterState* c = character_();
    const ProgressionConfig* cfg = tuning();
    const DataRegistry* data = DataRegistry::instance;
    if (!c || !cfg || !data) return;
    c->apply_build(*cfg, path_id);
    // Read after the build is applied, because that is what decides the character's main tree. An
    // empty result means no weapon is given.
    const std::string tree = c->main_path();
    if (GameState* state = GameState::instance; state && !tree.empty()) {
        state->give_tree_weapon(tree, true);
        state->give_dual_sword();
    }
    int64_t learned = 0;
    // The counting loop also does the learning: learn() returns an empty text on success. It
    // stands last in the condition so that it runs only for techniques of this tree, and a refused
    // one is just not counted.
    for (const auto& [id, item] : data->items)
        if (item->is_technique() && item->tree == tree && c->learn(*cfg, item).empty()) ++learned;
    UiTheme::play("level_up");
    emit_character_changed();
    if (EventBus::instance) EventBus::instance->item_equipped.emit("weapon");
    std::vector<std::string> attrs;
    for (const auto& [attr, points] : c->stats) attrs.push_back(attr + " " + std::to_string(points));
    log::info(strf("[admin] build %s (%s) en nivel %d: %d técnicas", {path_id, tree, c->level, learned}));
    log::info(strf("[admin] build %s en nivel %d: atributos %s, %d puntos de talento en el camino",
                   {path_id, c->level, join(attrs, ", "), c->points_in_path(*cfg, path_id)}));
}

// Zero changed items, as with nothing equipped or everything already at the limit, ends in the
// error sound with no refresh or signal.
void AdminPanel::forge(int64_t step) {
    CharacterState* c = character_();
    const ProgressionConfig* cfg = tuning();
    if (!c || !cfg) return;
    if (upgrade_equipped(*c, *cfg, step) == 0) {
        UiTheme::play("error");
        return;
    }
    // The items are already upgraded here, so the worn models and the combat maxima are brought up
    // to date before inventory_changed goes out. A missing EquipmentView just skips its part.
    if (Player* p = live_player_()) {
        if (auto* view = dynamic_cast<EquipmentView*>(p->find_child("EquipmentView"))) view->refresh(*c);
        if (p->combat) p->combat->refresh_max();
    }
    emit_inventory_changed();
    UiTheme::play("forge_ok");
    std::vector<std::string> levels;
    // A slot can be present with no item in it, and such slots are left out of the log.
    for (const auto& [slot, item] : c->inventory.equipped)
        if (item) levels.push_back(slot + " +" + std::to_string(item->upgrade));
    log::info(strf("[admin] forja de lo equipado: %s", {join(levels, ", ")}));
}

}  // namespace virla
