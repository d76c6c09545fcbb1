/*
 * Shows the selected mob's level, name, difficulty and health, and hides itself when there is no
 * mob. A target change on the event bus reaches set_target, which fills in the fixed texts and
 * resets the cached values. process then compares the live mob with those caches every frame and
 * rewrites texts and colours when they differ. The mob is held through a weak reference, so it can
 * disappear between frames and process has to fetch it anew each time.
 */
#include "game/hud/target_frame.h"

#include <algorithm>

#include "core/defs/progression_config.h"
#include "core/rules/character_state.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/label.h"
#include "game/style/hud_kit.h"
#include "game/hud/skill_bar.h"
#include "game/mobs/mob.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/style/hud_style.h"
#include "game/style/ui_theme.h"

namespace virla {

// The words are only marked for translation here, since this table is built at static
// initialisation; process translates the chosen one when it sets the label.
const std::map<std::string, std::string> TargetFrame::DIFFICULTY_NAMES = {
    {"trivial", I18n::mark("Trivial")}, {"easy", I18n::mark("Fácil")},   {"even", I18n::mark("Parejo")},
    {"hard", I18n::mark("Difícil")},    {"deadly", I18n::mark("Mortal")},
};

namespace {
constexpr float WIDTH = 264.0f;
constexpr float HEIGHT = 66.0f;
}  // namespace

// Both side anchors sit at the middle of the parent, so the offsets of -132 and +132 give a
// centred frame 264 wide at any parent width.
TargetFrame::TargetFrame(std::string name) : Control(std::move(name)) {
    set_mouse_filter(MouseFilter::STOP);
    set_anchor(SIDE_LEFT, 0.5f);
    set_anchor(SIDE_RIGHT, 0.5f);
    set_offset(SIDE_LEFT, -WIDTH * 0.5f);
    set_offset(SIDE_RIGHT, WIDTH * 0.5f);
    set_offset(SIDE_TOP, 8.0f);
    set_offset(SIDE_BOTTOM, 8.0f + HEIGHT);
}

TargetFrame::~TargetFrame() = default;

void TargetFrame::ready() {
    auto box = UiTheme::panel(UiTheme::at_alpha(UiTheme::darkened(UiTheme::WOOD_DARK, 0.2f), 0.92f), UiTheme::GOLD, 8.0f, 2.0f);
    // The panel is a local of ready, so it is captured by value to outlast this call. The badge
    // colour is read through this at draw time, which lets process change it without replacing the
    // callback.
    draw_callback = [this, box](Control& c, Canvas& canvas) {
        box->draw(canvas, Rect2(glm::vec2(0.0f), c.size()));
        // This rectangle matches the position and size of the level label below; move both
        // together or the number leaves its badge.
        const Rect2 badge(glm::vec2(10.0f, 9.0f), glm::vec2(30.0f, 22.0f));
        canvas.draw_rounded_rect(badge.grown(1.0f), 5.0f, UiTheme::GOLD);
        canvas.draw_rounded_rect(badge, 4.0f, badge_color_);
    };
    level_ = hud::add_label(this, "Level", HudStyle::SMALL, UiTheme::HUD_TEXT);
    level_->set_position(glm::vec2(10.0f, 9.0f));
    level_->set_size(glm::vec2(30.0f, 22.0f));
    level_->set_horizontal_alignment(HAlign::CENTER);
    level_->set_vertical_alignment(VAlign::CENTER);
    name_ = hud::add_label(this, "Name", HudStyle::MEDIUM, UiTheme::TITLE_TEXT);
    name_->set_position(glm::vec2(48.0f, 9.0f));
    difficulty_ = hud::add_label(this, "Difficulty", HudStyle::SMALL, UiTheme::HUD_TEXT);
    difficulty_->set_anchor(SIDE_LEFT, 1.0f);
    difficulty_->set_anchor(SIDE_RIGHT, 1.0f);
    difficulty_->set_offset(SIDE_LEFT, -90.0f);
    difficulty_->set_offset(SIDE_RIGHT, -12.0f);
    difficulty_->set_offset(SIDE_TOP, 12.0f);
    difficulty_->set_horizontal_alignment(HAlign::RIGHT);
    auto mat = CanvasMaterial::load(SkillBar::BAR_SHADER);
    mat->set_param("fill_top", CanvasMaterial::Value(glm::vec4(UiTheme::lightened(UiTheme::HP, 0.25f))));
    mat->set_param("fill_bottom", CanvasMaterial::Value(glm::vec4(UiTheme::darkened(UiTheme::HP, 0.35f))));
    mat->set_param("sheen", 0.0);
    bar_ = make_child<ShaderRect>("Health", mat);
    bar_->set_mouse_filter(MouseFilter::IGNORE);
    bar_->set_position(glm::vec2((WIDTH - BAR_SIZE.x) * 0.5f, 38.0f));
    bar_->set_size(BAR_SIZE);
    numbers_ = hud::add_label(bar_, "Numbers", 11, UiTheme::HUD_TEXT);
    numbers_->set_anchors_preset(LayoutPreset::FULL_RECT);
    numbers_->set_horizontal_alignment(HAlign::CENTER);
    numbers_->set_vertical_alignment(VAlign::CENTER);
    // Starts hidden because no target is set yet. The subscription comes last, when the labels and
    // bar that set_target and process use already exist.
    hide();
    if (EventBus* bus = EventBus::instance) bus->target_changed.connect(this, [this](Node* n) { set_target(n); });
}

// Accepts any node: null or something that is not a Mob clears the target and hides the frame.
void TargetFrame::set_target(Node* target) {
    Mob* mob = dynamic_cast<Mob*>(target);
    target_ = mob;
    had_target_ = mob != nullptr;
    if (!mob) {
        hide();
        return;
    }
    name_->set_text(mob->display_name);
    level_->set_text(std::to_string(mob->level));
    // These impossible values make the next process call refresh the health numbers and the
    // difficulty even if the new mob has the same figures as the old one.
    shown_hp_ = -1;
    shown_levels_ = {-1, -1};
    fraction_ = static_cast<float>(mob->hp) / static_cast<float>(std::max<int64_t>(1, mob->max_hp));
    // The trail starts level with the bar, so damage taken before the selection is not played back
    // as a fresh hit.
    trail_ = fraction_;
    trail_wait_ = 0.0;
    set_opacity(0.0f);
    hud::fade(this, 1.0f, 0.15, fade_);
}

void TargetFrame::process(double delta) {
    Mob* mob = target_.get();
    if (!mob) {
        // A mob that vanished without a target change ends up here. The flag makes the hide happen
        // once instead of every frame.
        if (had_target_) hide();
        had_target_ = false;
        return;
    }
    if (mob->hp != shown_hp_) {
        shown_hp_ = mob->hp;
        numbers_->set_text(strf("%d / %d", {std::to_string(mob->hp), std::to_string(mob->max_hp)}));
        // The divisor is at least 1, so a max_hp of zero cannot divide by zero.
        const float now = static_cast<float>(mob->hp) / static_cast<float>(std::max<int64_t>(1, mob->max_hp));
        // A loss leaves the trail in place and restarts its delay, so quick successive hits keep
        // it waiting. A gain moves the trail straight to the new value.
        if (now < fraction_) trail_wait_ = TRAIL_DELAY;
        else trail_ = now;
        fraction_ = now;
    }
    int64_t mine = 1;
    if (GameState::instance && GameState::instance->character) mine = GameState::instance->character->level;
    const std::pair<int64_t, int64_t> levels{mine, mob->level};
    // The cached pair is updated only once the progression data is available, so until then each
    // frame tries again. Without a character the player's level counts as 1.
    if (levels != shown_levels_ && DataRegistry::instance && DataRegistry::instance->progression) {
        shown_levels_ = levels;
        const std::string band = Formulas::difficulty(*DataRegistry::instance->progression, mob->level, mine);
        auto c = HudStyle::DIFFICULTY_COLORS.find(band);
        const Color col = c == HudStyle::DIFFICULTY_COLORS.end() ? UiTheme::HUD_TEXT : c->second;
        badge_color_ = UiTheme::darkened(col, 0.45f);
        level_->set_font_color(UiTheme::lightened(col, 0.25f));
        difficulty_->set_font_color(col);
        auto w = DIFFICULTY_NAMES.find(band);
        difficulty_->set_text(w == DIFFICULTY_NAMES.end() ? "" : I18n::t(w->second));
    }
    trail_wait_ -= delta;
    // After the delay the trail falls at a constant rate and stops at the fill. A drop from 1.0 to
    // 0.6 waits 0.35 s, then takes 0.4 / 0.8 = 0.5 s.
    if (trail_wait_ <= 0.0) trail_ = std::max(fraction_, trail_ - TRAIL_SPEED * static_cast<float>(delta));
    // Fill and trail travel to the bar in the red and green channels of its modulate colour, so
    // this value is data and not a tint.
    const Color bar(fraction_, trail_, 0.0f, 1.0f);
    if (bar_->self_modulate() != bar) bar_->set_self_modulate(bar);
}

}  // namespace virla
