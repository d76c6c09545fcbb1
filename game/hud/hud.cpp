/*
 * Shows the player's state over the world: frames, minimap, quest tracker, floating texts, a
 * banner for good news and a panel for death. ready builds the controls, then connects the event
 * bus, whose signals drive the rest. Level, quest and skill events go through show_banner; loot
 * becomes text over the player. Death starts a countdown that process runs down and fill_detail_
 * words, until the respawn signal fades the panel out. The player has to be set before ready,
 * which passes it on to the panels, as add_hud does.
 */
#include "game/hud/hud.h"

#include <algorithm>
#include <cmath>

#include "core/defs/progression_config.h"
#include "core/defs/quest_def.h"
#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/rules/character_state.h"
#include "core/rules/talents.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/style/hud_kit.h"
#include "game/hud/minimap.h"
#include "game/hud/player_frame.h"
#include "game/hud/quest_tracker.h"
#include "game/hud/skill_bar.h"
#include "game/hud/target_frame.h"
#include "game/hud/world_text.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/ui/guide_pages.h"
#include "game/ui/touch_controls.h"
#include "game/style/ui_theme.h"
#include "game/world/loot_drop.h"
#include "game/world/loot_system.h"
#include "game/world/snow_land.h"

namespace virla {

namespace {

const Color BANNER_BODY{0.22f, 0.13f, 0.07f, 0.9f};
const Color BANNER_EDGE{0.95f, 0.78f, 0.38f, 1.0f};
const Color BANNER_TITLE{1.0f, 0.88f, 0.55f, 1.0f};
const Color FALLEN_BODY{0.32f, 0.04f, 0.06f, 0.9f};
const Color FALLEN_EDGE{0.85f, 0.3f, 0.26f, 1.0f};

}  // namespace

HUD::HUD(std::string name) : CanvasLayer(std::move(name), 2) {}
HUD::~HUD() = default;

void HUD::ready() {
    set_layer(2);
    root_ = hud::add_full(this, "Root");
    root_->set_theme(UiTheme::theme());
    world_text_ = root_->make_child<WorldText>();
    world_text_->player = player.get();
    auto pf = std::make_unique<PlayerFrame>();
    pf->player = player.get();
    player_frame_ = root_->add_child(std::move(pf));
    // Party frames are optional: they appear if a factory was set before ready and it returns
    // something.
    if (make_party_frames)
        if (auto party = make_party_frames()) party_frames_ = root_->add_child(std::move(party));
    target_frame_ = root_->make_child<TargetFrame>();
    auto mm = std::make_unique<Minimap>();
    mm->player = player.get();
    minimap_ = root_->add_child(std::move(mm));
    tracker_ = root_->make_child<QuestTracker>();
    // Areas the floating texts have to know about. The list is built after the four panels exist,
    // and holds weak references so that it does not keep them alive.
    world_text_->covers = {WeakRef<Control>(player_frame_), WeakRef<Control>(target_frame_),
                           WeakRef<Control>(minimap_), WeakRef<Control>(tracker_)};
    // Deferred because these nodes may join after the HUD: add_game_interface adds the debug
    // overlay later in the same call, so a lookup here and now would miss it. The HUD may have
    // left the tree by the time this runs, hence the check.
    call_deferred([this] {
        if (!tree()) return;
        // The loot system announces technique, jewel and companion drops over the mob.
        if (parent())
            if (auto* loot = dynamic_cast<LootSystem*>(parent()->find_child("Loot")))
                loot->announced.connect(this, [](Node3D* at, const std::string& text, Color color, double delay) {
                    WorldText::gain(at, text, color, delay);
                });
        if (Node* overlay = tree()->first_node_in_group("debug_overlay"))
            if (auto* chip = dynamic_cast<Control*>(overlay->find_child("Chip", true)))
                world_text_->covers.push_back(WeakRef<Control>(chip));
    });
    build_banner_();
    build_fallen_();
    // Connected after the banner and the fallen panel are built, since the handlers use their
    // controls without checking them.
    if (EventBus* bus = EventBus::instance) {
        bus->level_up.connect(this, [this](int64_t l) { on_level_up_(l); });
        bus->quest_completed.connect(this, [this](const std::string& q) { on_quest_completed_(q); });
        bus->skill_learned.connect(this, [this](const std::string& s) { on_skill_learned_(s); });
        bus->loot_picked.connect(this, [this](int64_t g, ItemPtr i) { on_loot_(g, i); });
        bus->player_died.connect(this, [this] { on_died_(); });
        bus->player_respawned.connect(this, [this] { on_respawned_(); });
    }
    if (TouchControls::wanted()) {
        // The touch controls become a sibling of the HUD, not a child, so they need the parent,
        // which is looked up when the deferred call runs.
        call_deferred([this] {
            if (!parent()) return;
            auto touch = std::make_unique<TouchControls>();
            touch->player = player.get();
            parent()->add_child(std::move(touch));
            if (Gui* g = Gui::for_tree(tree()); tracker_ && g) tracker_->make_room_for_touch(g->viewport_size().y);
        });
    }
}

void HUD::build_banner_() {
    banner_ = root_->make_child<Control>("Banner");
    banner_->set_mouse_filter(MouseFilter::IGNORE);
    // Left and right share one anchor, as do top and bottom, so the box hangs on a point at half
    // the width and 26 % of the height. The offsets of half the size on either side then give it a
    // fixed size around that point, whatever the screen: a width of 400 would mean -200 and 200.
    banner_->set_anchor(SIDE_LEFT, 0.5f);
    banner_->set_anchor(SIDE_RIGHT, 0.5f);
    banner_->set_anchor(SIDE_TOP, 0.26f);
    banner_->set_anchor(SIDE_BOTTOM, 0.26f);
    banner_->set_offset(SIDE_LEFT, -BANNER_SIZE.x * 0.5f);
    banner_->set_offset(SIDE_RIGHT, BANNER_SIZE.x * 0.5f);
    banner_->set_offset(SIDE_TOP, -BANNER_SIZE.y * 0.5f);
    banner_->set_offset(SIDE_BOTTOM, BANNER_SIZE.y * 0.5f);
    // With the pivot in the middle, the scaling in show_banner grows the ribbon from its centre
    // and not from a corner.
    banner_->set_pivot_offset(BANNER_SIZE * 0.5f);
    banner_->add_child(_ribbon(BANNER_BODY, BANNER_EDGE));
    auto* title_box = hud::add_full(banner_, "TitleBox");
    title_box->set_anchor(SIDE_BOTTOM, 0.68f);
    banner_title_ = title_box->make_child<Label>("Title");
    _title(*banner_title_, 46, BANNER_TITLE, Color(0.3f, 0.16f, 0.04f, 1.0f));
    auto* sub_box = hud::add_full(banner_, "SubtitleBox");
    sub_box->set_anchor(SIDE_TOP, 0.66f);
    sub_box->set_anchor(SIDE_BOTTOM, 0.94f);
    banner_sub_ = hud::add_label(sub_box, "Subtitle", 15, UiTheme::HUD_TEXT);
    banner_sub_->set_anchors_preset(LayoutPreset::FULL_RECT);
    banner_sub_->set_horizontal_alignment(HAlign::CENTER);
    banner_sub_->set_vertical_alignment(VAlign::CENTER);
    banner_->hide();
}

void HUD::build_fallen_() {
    fallen_ = hud::add_full(root_, "Fallen");
    // While visible, the panel takes the mouse input, so clicks do not reach what lies behind it.
    // The ribbon box ignores the mouse and leaves it to the panel.
    fallen_->set_mouse_filter(MouseFilter::STOP);
    fallen_->draw_callback = [](Control& self, Canvas& canvas) {
        const glm::vec2 s = self.size();
        canvas.draw_rect(Rect2(glm::vec2(0.0f), s), Color(0.08f, 0.01f, 0.04f, 0.35f));
        // Radial vignette: clear at the centre, 15 % at 55 % of the radius, 85 % at the edge.
        const glm::vec2 c = s * 0.5f;
        // Half the diagonal, so that the outer ring reaches out to the corners and not just the
        // sides: about 1101 on a 1920 x 1080 screen, with the middle ring at about 606.
        const float radius = glm::length(c);
        const Color tint(0.1f, 0.0f, 0.03f, 0.0f);
        const float rings[3] = {0.0f, 0.55f, 1.0f};
        const float alpha[3] = {0.0f, 0.15f, 0.85f};
        // Two bands of 48 quads, 7.5 degrees each. In the inner band both inner corners fall on
        // the centre, so those quads shrink to triangles.
        constexpr int SEG = 48;
        for (int r = 0; r < 2; ++r) {
            for (int i = 0; i < SEG; ++i) {
                const float a0 = 6.2831853f * static_cast<float>(i) / SEG, a1 = 6.2831853f * static_cast<float>(i + 1) / SEG;
                const glm::vec2 d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
                const float ri = rings[r] * radius, ro = rings[r + 1] * radius;
                Color ci = tint, co = tint;
                ci.a = alpha[r];
                co.a = alpha[r + 1];
                // The corners run inner, outer, outer, inner, and the colours must follow the same
                // order for the alpha to grade outwards.
                canvas.draw_polygon_colors({c + d0 * ri, c + d0 * ro, c + d1 * ro, c + d1 * ri}, {ci, co, co, ci});
            }
        }
    };
    auto* ribbon_box = fallen_->make_child<Control>("RibbonBox");
    ribbon_box->set_mouse_filter(MouseFilter::IGNORE);
    ribbon_box->set_anchor(SIDE_LEFT, 0.5f);
    ribbon_box->set_anchor(SIDE_RIGHT, 0.5f);
    ribbon_box->set_anchor(SIDE_TOP, 0.42f);
    ribbon_box->set_anchor(SIDE_BOTTOM, 0.42f);
    ribbon_box->set_offset(SIDE_LEFT, -FALLEN_SIZE.x * 0.5f);
    ribbon_box->set_offset(SIDE_RIGHT, FALLEN_SIZE.x * 0.5f);
    ribbon_box->set_offset(SIDE_TOP, -FALLEN_SIZE.y * 0.5f);
    ribbon_box->set_offset(SIDE_BOTTOM, FALLEN_SIZE.y * 0.5f);
    ribbon_box->add_child(_ribbon(FALLEN_BODY, FALLEN_EDGE));
    auto* title = ribbon_box->make_child<Label>("Title", I18n::t("Caíste"));
    _title(*title, 56, Color(1.0f, 0.84f, 0.8f, 1.0f), Color(0.25f, 0.02f, 0.04f, 1.0f));
    fallen_detail_ = hud::add_label(fallen_, "Detail", 18, UiTheme::HUD_TEXT);
    fallen_detail_->set_anchor(SIDE_LEFT, 0.0f);
    fallen_detail_->set_anchor(SIDE_RIGHT, 1.0f);
    fallen_detail_->set_anchor(SIDE_TOP, 0.42f);
    fallen_detail_->set_anchor(SIDE_BOTTOM, 0.42f);
    // Hangs on the same 42 % line as the ribbon, starting 12 below its lower edge and 60 high, so
    // both move together when the screen size changes.
    fallen_detail_->set_offset(SIDE_TOP, FALLEN_SIZE.y * 0.5f + 12.0f);
    fallen_detail_->set_offset(SIDE_BOTTOM, FALLEN_SIZE.y * 0.5f + 72.0f);
    fallen_detail_->set_horizontal_alignment(HAlign::CENTER);
    fallen_->hide();
}

// Restarts the banner from the beginning even if one is showing; there is no queue, so the newer
// text replaces the older.
void HUD::show_banner(const std::string& title, const std::string& subtitle) {
    banner_title_->set_text(title);
    banner_sub_->set_text(subtitle);
    banner_->show();
    banner_->set_opacity(0.0f);
    banner_->set_scale(glm::vec2(0.6f));
    // A tween left from the previous banner would go on to fade and hide the new one.
    if (banner_tween_) banner_tween_->kill();
    Control* b = banner_;
    banner_tween_ = b->create_tween();
    // Steps run side by side until chain(), which makes the next step wait for those before it.
    // The timeline is 0.45 s to grow (opaque after 0.15), 2.2 s of rest, 0.6 s to fade and then
    // hide: 3.25 s in all.
    banner_tween_->set_parallel(true);
    banner_tween_->tween_float([b] { return b->opacity(); }, [b](float a) { b->set_opacity(a); }, 1.0f, 0.15);
    banner_tween_->tween_float([b] { return b->scale().x; }, [b](float s) { b->set_scale(glm::vec2(s)); }, 1.0f, 0.45)
        .ease(Ease::OUT_BACK);
    banner_tween_->chain();
    banner_tween_->tween_interval(2.2);
    banner_tween_->chain();
    banner_tween_->tween_float([b] { return b->opacity(); }, [b](float a) { b->set_opacity(a); }, 0.0f, 0.6);
    banner_tween_->chain();
    banner_tween_->tween_callback([b] { b->hide(); });
}

void HUD::on_level_up_(int64_t level) {
    show_banner(strf(I18n::t("¡Nivel %d!"), {std::to_string(level)}), I18n::t("Vida y maná al máximo"));
}

void HUD::on_quest_completed_(const std::string& quest_id) {
    // The subtitle needs the registry, the quest and its giver; if one is missing it stays empty
    // and the banner still shows.
    std::string sub;
    if (DataRegistry::instance)
        if (auto q = DataRegistry::instance->quests.get(quest_id))
            if (auto g = DataRegistry::instance->quest_givers.get(q->giver))
                sub = strf(I18n::t("Volvé con %s (%s)"), {I18n::t(g->name), I18n::t(g->title)});
    show_banner(I18n::t("¡Misión cumplida!"), sub);
}

void HUD::on_skill_learned_(const std::string& skill_id) {
    DataRegistry* data = DataRegistry::instance;
    if (!data) return;
    auto skill = data->skills.get(skill_id);
    if (!skill) return;
    std::shared_ptr<TalentTreeDef> tree;
    if (data->talents) tree = data->talents->tree(skill->tree);
    // 0 means the technique is on no bar key. If it sits on several, the last one in BAR_KEYS is
    // named.
    int key = 0;
    if (GameState::instance && GameState::instance->character)
        for (int k : Techniques::BAR_KEYS)
            if (GameState::instance->character->bar_skill(skill->tree, k, data->skills) == skill_id) key = k;
    std::string sub;
    // The key is announced when both the tree and a key are known; otherwise the text tells the
    // player where to choose one.
    if (tree && key > 0)
        sub = strf(I18n::t("Técnica nueva de la %s · tecla %d"), {I18n::t(tree->title), std::to_string(key)});
    else
        sub = strf(I18n::t("Técnica nueva · elegí su tecla en %s → Técnicas"),
                        {GuidePages::key_name("talent_window", "T")});
    show_banner(strf(I18n::t("¡%s!"), {I18n::t(skill->name)}), sub);
}

void HUD::on_loot_(int64_t gold, const ItemPtr& item) {
    Player* p = player.get();
    if (!p) return;
    // A signal with gold shows the gold and ends there; the item is looked at just when the gold
    // is 0 or less.
    if (gold > 0) {
        WorldText::gain(p, strf(I18n::t("+%d de oro"), {std::to_string(gold)}),
                        UiTheme::lightened(UiTheme::GOLD, 0.25f));
        return;
    }
    if (!item) return;
    // White stays for a rarity that the colour table does not list.
    Color color(1.0f);
    for (const auto& [rarity, c] : world::LootDrop::RARITY_COLORS)
        if (rarity == item->rarity) color = c;
    std::string text = "+ " + item->display_name();
    if (item->count > 1) text += " ×" + std::to_string(item->count);
    WorldText::gain(p, text, color);
}

void HUD::fill_detail_() {
    std::vector<std::string> lines;
    Player* p = player.get();
    if (p && p->combat && p->combat->death_xp_lost > 0)
        lines.push_back(strf(I18n::t("Perdiste %d de experiencia"), {std::to_string(p->combat->death_xp_lost)}));
    // The place named follows where the player is now, so it is worked out again with each rewrite
    // of the text.
    const bool frost = p && SnowLand::contains(p->global_position());
    // Depends on respawn_left_ and shown_second_, so callers set both first. With no time left,
    // the text loses its number and ends in dots.
    if (respawn_left_ > 0.0) {
        const std::string n = std::to_string(std::max(1, shown_second_));
        lines.push_back(frost ? strf(I18n::t("Volvés al Refugio en %d…"), {n})
                              : strf(I18n::t("Volvés a la aldea en %d…"), {n}));
    } else {
        lines.push_back(frost ? I18n::t("Volvés al Refugio…") : I18n::t("Volvés a la aldea…"));
    }
    std::string text;
    for (const auto& l : lines) text += (text.empty() ? "" : "\n") + l;
    fallen_detail_->set_text(text);
}

void HUD::on_died_() {
    const ProgressionConfig* cfg = DataRegistry::instance ? DataRegistry::instance->progression.get() : nullptr;
    // Without a progression config the wait is 0: the text has no countdown and process does
    // nothing.
    respawn_left_ = cfg ? cfg->respawn_delay : 0.0;
    shown_second_ = static_cast<int>(std::ceil(respawn_left_));
    fill_detail_();
    // A panel still fading out from an earlier death continues from its present opacity; a hidden
    // one starts from 0 and not from a leftover value.
    fallen_->set_opacity(fallen_->is_visible() ? fallen_->opacity() : 0.0f);
    hud::fade(fallen_, 1.0f, 0.8, fallen_tween_);
    hud::fade(world_text_, 0.0f, 0.8, text_tween_);
}

void HUD::on_respawned_() {
    // Stops the countdown in process, in case the respawn comes before it has run out.
    respawn_left_ = 0.0;
    hud::fade(fallen_, 0.0f, 0.5, fallen_tween_);
    world_text_->set_opacity(world_text_->is_visible() ? world_text_->opacity() : 0.0f);
    hud::fade(world_text_, 1.0f, 0.3, text_tween_);
}

void HUD::process(double delta) {
    if (respawn_left_ <= 0.0) return;
    respawn_left_ = std::max(0.0, respawn_left_ - delta);
    const int sec = static_cast<int>(std::ceil(respawn_left_));
    // Rewrites the text when the rounded-up second changes, not on each frame. From 4.5 the panel
    // shows 5, at 3.9 it changes to 4, and nothing is rebuilt until 3.0. Reaching 0 gives the text
    // without a number; the panel itself stays until player_respawned.
    if (sec != shown_second_ || respawn_left_ <= 0.0) {
        shown_second_ = sec;
        fill_detail_();
    }
}

// Adds a new skill bar and HUD on each call with no search for existing ones; add_game_interface
// checks for a HUD before calling it.
HUD* add_hud(Node* world, Player* player) {
    if (!world) return nullptr;
    auto bar = std::make_unique<SkillBar>("SkillBar");
    bar->player = player;
    world->add_child(std::move(bar));
    auto hud = std::make_unique<HUD>("HUD");
    // Set before add_child because ready reads the player once and copies it to the panels.
    hud->player = player;
    HUD* h = world->add_child(std::move(hud));
    log::info("[ui] HUD listo");
    return h;
}

}  // namespace virla
