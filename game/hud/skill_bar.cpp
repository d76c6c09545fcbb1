/*
 * Builds the bottom bar once in ready() and then feeds it by two routes. Signals from the player's
 * combat and the event bus set the orb texts, toasts, skill assignments and potion counts, while
 * process() polls what changes continuously: cooldowns, orb levels, barrier and experience. Slots,
 * orbs and the experience bar pass their state to shaders through the self-modulate color, so
 * those colors are data and not tints. slots_ is the shared state: assign_slots() fills the skill
 * entries, count_potions_() the potion entries, and update_slots_() animates both. The player has
 * to be set before ready(), which is the only place its combat signals are connected.
 */
#include "game/hud/skill_bar.h"

#include <algorithm>
#include <cmath>

#include "core/util/format.h"
#include "engine/render/texture.h"
#include "art/icons/skill_icons.h"
#include "core/defs/progression_config.h"
#include "core/rules/character_state.h"
#include "core/rules/formulas.h"
#include "core/util/log.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "game/style/hud_kit.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/sfx.h"
#include "game/ui/guide_pages.h"
#include "game/style/hud_style.h"
#include "game/ui/talent_window.h"
#include "game/ui/touch_controls.h"
#include "game/style/ui_theme.h"

namespace virla {

// A potion slot's key is its index here, and orb_tips_() takes entry 0 as health and entry 1 as
// mana, so the order matters. Names are only marked for translation; count_potions_() translates
// them when it writes the tip.
const std::vector<SkillBar::Potion> SkillBar::POTIONS = {
    {"heal_hp", "Q", "potion_hp", 7, I18n::mark("Pociones de vida")},
    {"heal_mp", "E", "potion_mp", 8, I18n::mark("Pociones de maná")},
};

namespace {

constexpr float SKILL_GAP = 4.0f;
constexpr float POTION_GAP = 6.0f;
constexpr float GROUP_GAP = 8.0f;
constexpr float PAD_X = 36.0f;
constexpr float PAD_Y = 8.0f;
const Color MANA_TEXT{0.62f, 0.8f, 1.0f, 1.0f};

// Treats channels closer than 0.0001 as equal, so rounding noise does not count as a change.
bool near_color(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
           std::abs(a.a - b.a) < 1e-4f;
}

// Compares with the color actually set, so changes too small to write add up until they pass the
// tolerance. A null control is ignored.
void set_color(Control* c, const Color& col) {
    if (c && !near_color(c->self_modulate(), col)) c->set_self_modulate(col);
}

CharacterState* character() {
    return GameState::instance && GameState::instance->character ? GameState::instance->character.get() : nullptr;
}

const ProgressionConfig* progression() {
    return DataRegistry::instance ? DataRegistry::instance->progression.get() : nullptr;
}

}  // namespace

// Packs a slot's state into one color: red is the share of cooldown left, green the icon over 64,
// blue the flags. With 3 of 12 seconds left, icon 7, unusable and no flash, the result is (0.25,
// 0.109, 0.5, 1). The flash adds at most 0.25, so blue reaches 0.5 only for an unusable slot.
Color SkillBar::slot_color(double remaining, int icon, bool unusable, double flash) {
    return Color(static_cast<float>(std::clamp(remaining, 0.0, 1.0)), static_cast<float>(icon) / 64.0f,
                 static_cast<float>((unusable ? 0.5 : 0.0) + 0.25 * std::clamp(flash, 0.0, 1.0)), 1.0f);
}

CanvasMaterialPtr SkillBar::slot_material() {
    auto m = CanvasMaterial::load(SLOT_SHADER);
    m->set_param("icons", CanvasMaterial::Value(art::SkillIcons::texture()));
    return m;
}

SkillBar::SkillBar(std::string name) : CanvasLayer(std::move(name), 1) {}
SkillBar::~SkillBar() = default;

void SkillBar::ready() {
    // Has to come first: the handlers connected below write to labels that build_() creates.
    build_();
    Player* p = player.get();
    if (p && p->combat) {
        PlayerCombat* c = p->combat;
        c->health_changed.connect(this, [this](int64_t hp, int64_t max) {
            hp_text_->set_text(strf("%d / %d", {std::to_string(hp), std::to_string(max)}));
            // Kept so that orb_tips_() can write the tips again after a key change, without
            // waiting for a new health signal.
            hp_shown_ = {hp, max};
            orb_tips_();
        });
        c->mana_changed.connect(this, [this](int64_t mp, int64_t max) {
            mp_text_->set_text(strf("%d / %d", {std::to_string(mp), std::to_string(max)}));
            mp_shown_ = {mp, max};
            orb_tips_();
        });
        c->message.connect(this, [this](const std::string& text) { show_toast(text); });
        c->potions_changed.connect(this, [this] { count_potions_(); });
        // Called after the connections, so that any signal it sends already reaches the handlers
        // above.
        c->refresh_max();
    }
    if (EventBus* bus = EventBus::instance) {
        bus->character_changed.connect(this, [this] { assign_slots(); });
        bus->skill_learned.connect(this, [this](const std::string&) { assign_slots(); });
        // Only starts the flash; update_orbs_() fades it out in about a third of a second.
        bus->player_damaged.connect(this, [this](int64_t) { hit_flash_ = 1.0f; });
    }
    hud::on_keys_changed(this, [this] {
        orb_tips_();
        // No real count is -1, so count_potions_() sees a change in every potion slot and rewrites
        // its tip with the new key name.
        for (Slot& s : slots_) s.potions = -1;
        count_potions_();
    });
}

void SkillBar::orb_tips_() {
    // Both orbs are needed, because the two tips are always written together.
    if (!hp_orb_ || !mp_orb_) return;
    hp_orb_->tooltip_text = KeyNames::in_text(
        strf(I18n::t("Vida: %d de %d\nSe recupera sola de a poco, también peleando.\nQ: poción de vida."),
             {std::to_string(hp_shown_.first), std::to_string(hp_shown_.second)}),
        {{POTIONS[0].key, POTIONS[0].action}});
    mp_orb_->tooltip_text = KeyNames::in_text(
        strf(I18n::t("Maná: %d de %d\nLo gastan las habilidades (1 a 5).\nE: poción de maná."),
             {std::to_string(mp_shown_.first), std::to_string(mp_shown_.second)}),
        {{POTIONS[1].key, POTIONS[1].action}});
}

void SkillBar::build_() {
    // One material serves all slots. What differs between them travels in each control's
    // self-modulate color.
    slot_mat_ = slot_material();
    orb_mat_ = CanvasMaterial::load(ORB_SHADER);
    bar_mat_ = CanvasMaterial::load(BAR_SHADER);
    bar_mat_->set_param("fill_top", CanvasMaterial::Value(glm::vec4(UiTheme::lightened(UiTheme::XP, 0.2f))));
    bar_mat_->set_param("fill_bottom", CanvasMaterial::Value(glm::vec4(UiTheme::darkened(UiTheme::XP, 0.3f))));
    bar_mat_->set_param("ticks", 10.0);

    root_ctl_ = hud::add_full(this, "Root");
    root_ctl_->set_theme(UiTheme::theme());

    xp_ = root_ctl_->make_child<ShaderRect>("Experience", bar_mat_);
    xp_->set_mouse_filter(MouseFilter::STOP);
    xp_label_ = hud::add_label(xp_, "Text", HudStyle::SMALL, UiTheme::HUD_TEXT);
    xp_label_->set_anchors_preset(LayoutPreset::FULL_RECT);
    xp_label_->set_horizontal_alignment(HAlign::CENTER);
    xp_label_->set_vertical_alignment(VAlign::CENTER);

    plaque_ = root_ctl_->make_child<Control>("Plaque");
    plaque_->set_mouse_filter(MouseFilter::STOP);
    auto box = UiTheme::panel(UiTheme::darkened(UiTheme::WOOD_DARK, 0.15f), UiTheme::GOLD, 12.0f, 3.0f);
    plaque_->draw_callback = [box](Control& c, Canvas& canvas) { box->draw(canvas, Rect2(glm::vec2(0.0f), c.size())); };

    // key has two meanings: for a skill it is the number of the key, from 1 up; for a potion it is
    // the index into POTIONS.
    auto add_slot = [this](const std::string& kind, int key, const std::string& id, const std::string& key_text) {
        Slot s;
        s.kind = kind;
        s.key = key;
        s.id = id;
        s.icon = kind == "potion" ? POTIONS[key].icon : EMPTY;
        s.control = plaque_->make_child<ShaderRect>(kind == "skill" ? "Skill" + std::to_string(key) : "Potion" + key_text,
                                                   slot_mat_);
        s.control->set_size(glm::vec2(SLOT));
        s.control->set_mouse_filter(MouseFilter::STOP);
        s.control->set_self_modulate(slot_color(0, s.icon, false, 0));
        s.key_label = hud::add_label(s.control, "Key", HudStyle::SMALL, UiTheme::HUD_TEXT);
        s.key_label->set_text(key_text);
        s.key_label->set_position(glm::vec2(5.0f, 2.0f));
        s.corner = hud::add_label(s.control, "Corner", HudStyle::SMALL, kind == "skill" ? MANA_TEXT : UiTheme::HUD_TEXT);
        s.corner->set_anchors_preset(LayoutPreset::FULL_RECT);
        s.corner->set_offset(SIDE_RIGHT, -5.0f);
        s.corner->set_offset(SIDE_BOTTOM, -2.0f);
        s.corner->set_horizontal_alignment(HAlign::RIGHT);
        s.corner->set_vertical_alignment(VAlign::BOTTOM);
        s.seconds = hud::add_label(s.control, "Seconds", 22, UiTheme::HUD_TEXT);
        s.seconds->set_anchors_preset(LayoutPreset::FULL_RECT);
        s.seconds->set_horizontal_alignment(HAlign::CENTER);
        s.seconds->set_vertical_alignment(VAlign::CENTER);
        slots_.push_back(std::move(s));
    };
    for (int k = 1; k <= SKILL_KEYS; ++k) add_slot("skill", k, "", std::to_string(k));
    for (int i = 0; i < static_cast<int>(POTIONS.size()); ++i) add_slot("potion", i, POTIONS[i].effect, POTIONS[i].key);
    // Connected only after the last slot is added, and by index: a reference taken while slots_
    // was still growing could be left dangling when the vector moved its elements.
    for (size_t i = 0; i < slots_.size(); ++i) {
        ShaderRect* c = slots_[i].control;
        c->gui_event.connect(this, [this, i](InputEvent& ev) {
            const bool touch = TouchControls::wanted();
            // In touch play only a touch press counts, otherwise only the left button, so other
            // events on the slot are left alone.
            const bool hit = touch ? (ev.is_touch() && ev.pressed) : ev.is_button_pressed(MouseButton::LEFT);
            if (!hit) return;
            click_(slots_[i]);
            if (Control* ctl = slots_[i].control) ctl->accept_event();
        });
        // Only skill slots accept drops; the potion slots stay fixed.
        if (slots_[i].kind == "skill") {
            const int key = slots_[i].key;
            c->drop_test = [this](Control&, glm::vec2, const DragData& d) { return can_take_(d); };
            c->drop_handler = [this, key](Control&, glm::vec2, const DragData& d) { take_(key, d); };
        }
    }

    hp_orb_ = root_ctl_->make_child<ShaderRect>("HealthOrb", orb_mat_);
    mp_orb_ = root_ctl_->make_child<ShaderRect>("ManaOrb", orb_mat_);
    for (ShaderRect* orb : {hp_orb_, mp_orb_}) {
        orb->set_size(glm::vec2(ORB));
        orb->set_mouse_filter(MouseFilter::STOP);
    }
    // Red is the fill level and green tells the shared shader which orb it draws, 0 for health and
    // 1 for mana. update_orbs_() has to keep the same layout.
    hp_orb_->set_self_modulate(Color(1, 0, 0, 1));
    mp_orb_->set_self_modulate(Color(1, 1, 0, 1));
    hp_text_ = hud::add_label(hp_orb_, "Text", HudStyle::MEDIUM, UiTheme::HUD_TEXT);
    mp_text_ = hud::add_label(mp_orb_, "Text", HudStyle::MEDIUM, UiTheme::HUD_TEXT);
    for (Label* l : {hp_text_, mp_text_}) {
        l->set_anchors_preset(LayoutPreset::FULL_RECT);
        l->set_horizontal_alignment(HAlign::CENTER);
        l->set_vertical_alignment(VAlign::CENTER);
    }
    barrier_ = hud::add_label(root_ctl_, "Barrier", HudStyle::MEDIUM, PlayerCombat::BARRIER_COLOR);
    barrier_->set_horizontal_alignment(HAlign::CENTER);
    barrier_->hide();

    toast_ = root_ctl_->make_child<Control>("Toast");
    toast_->set_mouse_filter(MouseFilter::IGNORE);
    auto paper = UiTheme::panel(UiTheme::PARCHMENT, UiTheme::WOOD, 8.0f, 2.0f);
    toast_->draw_callback = [paper](Control& c, Canvas& canvas) { paper->draw(canvas, Rect2(glm::vec2(0.0f), c.size())); };
    toast_label_ = toast_->make_child<Label>("Text");
    toast_label_->set_font_size(HudStyle::MEDIUM);
    toast_label_->set_font_color(UiTheme::INK);
    toast_label_->set_mouse_filter(MouseFilter::IGNORE);
    toast_label_->set_horizontal_alignment(HAlign::CENTER);
    toast_label_->set_vertical_alignment(VAlign::CENTER);
    toast_label_->set_anchors_preset(LayoutPreset::FULL_RECT);
    toast_->hide();
    // Replaces the default key texts given above with the names of the keys currently bound.
    update_keys_();
}

void SkillBar::layout_() {
    const glm::vec2 view = root_ctl_->size();
    // Runs each frame but works only when the screen size changes. A width of zero is not
    // remembered, so the layout waits for a real size.
    if (view == laid_for_ || view.x <= 0.0f) return;
    laid_for_ = view;
    xp_->set_position(glm::vec2(4.0f, view.y - 2.0f - XP_HEIGHT));
    xp_->set_size(glm::vec2(view.x - 8.0f, XP_HEIGHT));
    // Counts the padding, the skill slots with one gap fewer than slots, the group gap and exactly
    // two potion slots. It has to agree with the placing loop below and with the length of
    // POTIONS.
    const float width = PAD_X * 2.0f + SKILL_KEYS * SLOT + (SKILL_KEYS - 1) * SKILL_GAP + GROUP_GAP + 2.0f * SLOT +
                        POTION_GAP;
    const float height = PAD_Y * 2.0f + SLOT;
    plaque_->set_size(glm::vec2(width, height));
    plaque_->set_position(glm::vec2(std::round((view.x - width) * 0.5f), view.y - 26.0f - height));
    float x = PAD_X;
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].control->set_position(glm::vec2(x, PAD_Y));
        x += SLOT;
        // The gap after a slot depends on its index. With five skill keys, slots 0 to 3 are
        // followed by 4 pixels, slot 4 by the group gap of 8, and slot 5 by the potion gap of 6.
        if (static_cast<int>(i) < SKILL_KEYS - 1) x += SKILL_GAP;
        else if (static_cast<int>(i) == SKILL_KEYS - 1) x += GROUP_GAP;
        else x += POTION_GAP;
    }
    const glm::vec2 pp = plaque_->position();
    const float orb_y = view.y - 20.0f - ORB;
    // Each orb reaches ORB_OVERLAP pixels over its end of the plaque, health on the left and mana
    // on the right.
    hp_orb_->set_position(glm::vec2(pp.x - ORB + ORB_OVERLAP, orb_y));
    mp_orb_->set_position(glm::vec2(pp.x + width - ORB_OVERLAP, orb_y));
    // The label is 20 high and ends 10 pixels above the health orb.
    barrier_->set_position(glm::vec2(hp_orb_->position().x, orb_y - 20.0f - 10.0f));
    barrier_->set_size(glm::vec2(ORB, 20.0f));
    toast_->set_size(glm::vec2(420.0f, 34.0f));
    toast_->set_position(glm::vec2(std::round((view.x - 420.0f) * 0.5f), view.y - 112.0f - 34.0f));
}

void SkillBar::assign_slots() {
    Player* p = player.get();
    PlayerCombat* c = p ? p->combat : nullptr;
    for (Slot& s : slots_) {
        if (s.kind != "skill") continue;
        // Without a player or combat each skill slot becomes empty, the same as a key with nothing
        // assigned.
        s.skill = c ? c->skill_for_key(s.key) : nullptr;
        s.icon = s.skill ? icon_of(s.skill->id) : EMPTY;
        s.corner->set_text(s.skill && s.skill->mana_cost > 0 ? std::to_string(s.skill->mana_cost) : "");
        const std::string key = std::to_string(s.key);
        // Three cases: a usable skill lists its details, a locked one names what the key will
        // hold, and otherwise the tip says the key is free.
        if (s.skill) {
            std::string tip = strf(I18n::t("%s (tecla %d)"), {s.skill->name, key});
            for (const std::string& line : skill_lines(*s.skill)) tip += "\n" + line;
            s.control->tooltip_text = tip;
        } else if (const SkillDef* locked = c ? c->locked_skill_for_key(s.key) : nullptr) {
            s.control->tooltip_text = strf(
                I18n::t("Tecla %d: %s, sin aprender.\nSe aprende con el juramento de su virla: %s abre los talentos."),
                {key, locked->name, GuidePages::key_name("talent_window", "T")});
        } else {
            s.control->tooltip_text = strf(
                I18n::t("Tecla %d: libre.\nAcá van las técnicas que enseñan los maestros de la aldea y los objetos que caen: se eligen con %s."),
                {key, GuidePages::key_name("toggle_skills", "H")});
        }
        s.key_label->set_opacity(s.skill ? 1.0f : 0.45f);
        // update_slots_() skips slots without a skill, so their picture is reset here; otherwise
        // the last skill's cooldown and number would stay frozen on the empty slot.
        if (!s.skill) {
            set_color(s.control, slot_color(0, EMPTY, false, 0));
            s.seconds->set_text("");
            s.shown_seconds = 0;
            s.cooling = false;
            s.flash = 0.0;
        }
    }
    // Remembered so that process() can notice a change of weapon tree, and so that can_take_()
    // judges drops by the tree on display.
    tree_ = c ? c->weapon_tree() : "";
    // Marks that an assignment has been made, which tree_ alone cannot tell, as it is also empty
    // when there is no combat.
    tree_known_ = true;
}

void SkillBar::count_potions_() {
    Player* p = player.get();
    if (!p || !p->combat) return;
    for (Slot& s : slots_) {
        if (s.kind != "potion") continue;
        const int64_t n = p->combat->potion_count(s.id);
        // Text and tip are rewritten only when the count differs from the one shown.
        if (n == s.potions) continue;
        s.potions = n;
        s.corner->set_text(std::to_string(n));
        const Potion& def = POTIONS[s.key];
        s.control->tooltip_text = strf(I18n::t("%s (%s): te quedan %d.\nComparten el enfriamiento."),
                                            {I18n::t(def.name), GuidePages::key_name(def.action, def.key),
                                             std::to_string(n)});
    }
}

void SkillBar::update_keys_() {
    for (Slot& s : slots_) {
        const std::string text = s.kind == "skill" ? GuidePages::key_name("skill_" + std::to_string(s.key), std::to_string(s.key))
                                                   : GuidePages::key_name(POTIONS[s.key].action, POTIONS[s.key].key);
        // Called on a timer, so a label is touched only when its key name has really changed.
        if (s.key_label->text() != text) s.key_label->set_text(text);
    }
}

void SkillBar::process(double delta) {
    if (!root_ctl_) return;
    layout_();
    Player* p = player.get();
    PlayerCombat* c = p ? p->combat : nullptr;
    if (!c) return;
    // The number is cut to a whole one, so 12.9 shows +12. Below 1 it would read +0, and the label
    // is hidden instead.
    if (c->barrier >= 1.0) {
        barrier_->set_text("+" + std::to_string(static_cast<int64_t>(c->barrier)));
        barrier_->show();
    } else {
        barrier_->hide();
    }
    if (!tree_known_ || c->weapon_tree() != tree_) assign_slots();
    // A slow poll beside the potions_changed signal; it also picks up changed key names for the
    // slot labels.
    potion_wait_ -= delta;
    if (potion_wait_ <= 0.0) {
        potion_wait_ = POTION_EVERY;
        count_potions_();
        update_keys_();
    }
    update_slots_(delta);
    update_orbs_(delta);
    update_xp_();
}

void SkillBar::update_slots_(double delta) {
    // Relies on process() having returned already if the player or its combat is missing;
    // update_orbs_() does the same.
    PlayerCombat* c = player.get()->combat;
    const ProgressionConfig* cfg = progression();
    for (Slot& s : slots_) {
        double left = 0.0, total = 0.0;
        bool unusable = false;
        if (s.kind == "skill") {
            if (!s.skill) continue;
            auto it = c->cooldowns.find(s.skill->id);
            // A skill with no entry in the map is not cooling down, and a negative remainder
            // counts as zero.
            left = it == c->cooldowns.end() ? 0.0 : std::max(0.0, it->second);
            total = s.skill->cooldown;
            unusable = c->mp < s.skill->mana_cost;
        } else {
            // Both potion slots read the same cooldown, so drinking one makes both count down.
            left = std::max(0.0, c->potion_cooldown);
            total = cfg ? cfg->potion_cooldown : 0.0;
            // Tests for exactly zero, so the -1 that stands for a count to be refreshed does not
            // grey the slot.
            unusable = s.potions == 0;
        }
        // Catches the moment a cooldown ends. It must read s.cooling before the next line
        // overwrites it, or the flash would never start.
        if (s.cooling && left <= 0.0) s.flash = 1.0;
        s.cooling = left > 0.0;
        s.flash = std::max(0.0, s.flash - delta / FLASH_TIME);
        // A total of zero, as with a missing config, is shown as no cooldown left, which avoids
        // dividing by zero.
        set_color(s.control, slot_color(total > 0.0 ? left / total : 0.0, s.icon, unusable, s.flash));
        // Rounds up, so 2.1 seconds left reads 3. The last 0.05 seconds show nothing.
        const int secs = left > 0.05 ? static_cast<int>(std::ceil(left)) : 0;
        if (secs != s.shown_seconds) {
            s.shown_seconds = secs;
            s.seconds->set_text(secs > 0 ? std::to_string(secs) : "");
        }
    }
}

void SkillBar::update_orbs_(double delta) {
    PlayerCombat* c = player.get()->combat;
    // Share of the remaining gap closed this frame. The exponential makes the speed independent of
    // frame rate: about 0.15 for a 60th of a second, about 0.63 for a tenth.
    const float w = 1.0f - std::exp(-10.0f * static_cast<float>(delta));
    // The maximum is raised to at least 1, so a maximum of 0 cannot cause a division by zero.
    const float hp = static_cast<float>(c->hp) / static_cast<float>(std::max<int64_t>(1, c->hp_max()));
    const float mp = static_cast<float>(c->mp) / static_cast<float>(std::max<int64_t>(1, c->mp_max()));
    hp_fill_ += (hp - hp_fill_) * w;
    mp_fill_ += (mp - mp_fill_) * w;
    hit_flash_ = std::max(0.0f, hit_flash_ - 3.0f * static_cast<float>(delta));
    set_color(hp_orb_, Color(hp_fill_, 0.0f, hit_flash_, 1.0f));
    set_color(mp_orb_, Color(mp_fill_, 1.0f, 0.0f, 1.0f));
}

void SkillBar::update_xp_() {
    CharacterState* ch = character();
    const ProgressionConfig* cfg = progression();
    if (!ch || !cfg) return;
    const std::pair<int64_t, int64_t> now{ch->level, ch->xp};
    // The text, width and tip are rebuilt only when level or experience has changed.
    if (now == xp_shown_) return;
    xp_shown_ = now;
    // At least 1, because it is the divisor for both the fill and the percentage.
    const int64_t next = std::max<int64_t>(1, Formulas::xp_next(*cfg, ch->level));
    float fill = 1.0f;
    std::string text;
    // At the top level the bar keeps its full fill of 1 and the text leaves out the counts.
    if (ch->level >= cfg->max_level) {
        text = strf(I18n::t("Nivel %d · nivel máximo"), {std::to_string(ch->level)});
    } else {
        // With 30 of 120 points the fill is 0.25; more points than needed still stop at 1.
        fill = std::clamp(static_cast<float>(ch->xp) / static_cast<float>(next), 0.0f, 1.0f);
        text = strf(I18n::t("Nivel %d · %d / %d de experiencia"),
                         {std::to_string(ch->level), std::to_string(ch->xp), std::to_string(next)});
    }
    xp_label_->set_text(text);
    set_color(xp_, Color(fill, 0.0f, 0.0f, 1.0f));
    // Measured after the new text is set, as the width depends on it.
    bar_mat_->set_param("label_width", static_cast<double>(xp_label_->text_width()));
    const int64_t pct = static_cast<int64_t>(std::llround(100.0 * static_cast<double>(ch->xp) / static_cast<double>(next)));
    xp_->tooltip_text = strf(I18n::t("Experiencia: %d de %d (%d%%).\nSe gana matando enemigos; los de tu nivel o más dan más."),
                                  {std::to_string(ch->xp), std::to_string(next), std::to_string(pct)});
}

void SkillBar::show_toast(const std::string& text) {
    toast_label_->set_text(text);
    // Twenty pixels of room on each side, but never narrower than 220: a text 150 wide gets 220,
    // one 300 wide gets 340.
    const float w = std::max(220.0f, toast_label_->text_width() + 40.0f);
    const glm::vec2 view = root_ctl_->size();
    toast_->set_size(glm::vec2(w, 34.0f));
    toast_->set_position(glm::vec2(std::round((view.x - w) * 0.5f), view.y - 112.0f - 34.0f));
    toast_->show();
    toast_->set_opacity(1.0f);
    // The previous message may still be fading; left running, its tween would dim and hide the new
    // one early.
    if (toast_tween_) toast_tween_->kill();
    toast_tween_ = toast_->create_tween();
    // The steps run in sequence: stay, fade to zero, then hide. Showing another message starts
    // them over.
    toast_tween_->tween_interval(TOAST_STAY);
    Control* t = toast_;
    toast_tween_->tween_float([t] { return t->opacity(); }, [t](float a) { t->set_opacity(a); }, 0.0f, TOAST_FADE);
    toast_tween_->tween_callback([t] { t->hide(); });
}

// Cooldown and mana are not tested here; the request goes to the combat object as it is. An empty
// skill slot does nothing.
void SkillBar::click_(Slot& s) {
    Player* p = player.get();
    if (!p || !p->combat) return;
    if (s.kind == "skill") {
        if (s.skill) p->combat->use_skill(s.skill);
    } else {
        p->combat->drink(s.id);
    }
}

bool SkillBar::can_take_(const DragData& data) const {
    // The kind of drag is tested first, so only skill drags reach the talent window's check.
    return data.is(TalentWindow::SKILL_DRAG) && TalentWindow::can_drop_skill(data, tree_);
}

void SkillBar::take_(int key, const DragData& data) {
    // Tested again at the drop itself, because the lines below read the skill id straight from the
    // drag data.
    if (!can_take_(data)) return;
    CharacterState* ch = character();
    if (!ch) return;
    auto skill = DataRegistry::instance->skills.get((*data.get<Json>())["skill"].get<std::string>());
    // An empty result is taken as success, and only then come the sound and the signal. The bar
    // redraws through character_changed, whose handler calls assign_slots().
    if (ch->assign_skill(key, skill.get(), tree_, DataRegistry::instance->skills).empty()) {
        UiTheme::play("equip");
        if (EventBus::instance) EventBus::instance->character_changed.emit();
    }
}

}  // namespace virla
