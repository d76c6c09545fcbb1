/*
 * Runs a timed monster hunt on a lake, with its floating sign, its score panel and the payout at
 * the end. Interacting with the sign calls start(); from then on process() drives the authority's
 * round: it spawns monsters, brings in the boss, resends the scores and ends the round through
 * finish_(). Kills arrive from the event bus and change the score table at once. Peers run no
 * spawns: on_net() copies the table and the clock from "hunt" events, and their process() just
 * counts down and redraws between them. Both sides end in finish_(), where each machine pays its
 * own character.
 */
#include "game/world/sea_hunt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "core/defs/progression_config.h"
#include "core/rules/item_instance.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/nav/navigation.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "game/mobs/combat_text.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_spawner.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/scenery/pond.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/key_names.h"
#include "game/services/online.h"
#include "game/style/ui_theme.h"
#include "game/vfx/fx_kit.h"
#include "game/world/loot_drop.h"

namespace virla {

SeaHunt* SeaHunt::instance = nullptr;

namespace {

constexpr float TAU = 6.28318530718f;

// Takes the first node of the "player" group that really is a Player. Null without a tree or
// before the player exists, so callers test the result.
Player* local_player(const SceneTree* tree) {
    if (!tree) return nullptr;
    for (Node* n : tree->nodes_in_group("player"))
        if (auto* p = dynamic_cast<Player*>(n)) return p;
    return nullptr;
}

CharacterState* played_character() {
    return GameState::instance && GameState::instance->character ? GameState::instance->character.get() : nullptr;
}

// Ignores height, so a player standing on a raised dock is as near as one at water level.
float flat_distance(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// Points of a peer's scores: whole numbers only, never below 0, bounded so sums stay sane.
SeaHuntRules::Scores scores_from(const Json& data) {
    SeaHuntRules::Scores out;
    if (!data.is_object()) return out;
    for (auto it = data.begin(); it != data.end(); ++it) {
        // The limit counts accepted entries, so values skipped below don't use up a place.
        if (out.size() >= 64) break;
        const Json& v = it.value();
        if (!v.is_number()) continue;
        const double d = v.get<double>();
        // This test has to come before the clamp: std::clamp lets NaN through, and casting NaN to
        // an integer is undefined. After it, -5 becomes 0, 12.7 becomes 12 and 5e12 becomes
        // 1000000000.
        if (!std::isfinite(d)) continue;
        out[it.key()] = static_cast<int64_t>(std::clamp(d, 0.0, 1.0e9));
    }
    return out;
}

Json scores_json(const SeaHuntRules::Scores& scores) {
    Json out = Json::object();
    for (const auto& [id, points] : scores) out[id] = points;
    return out;
}

}  // namespace

SeaHunt::SeaHunt(std::string name) : Node3D(std::move(name)) {
    // The generator is static, so it is seeded once, on the first draw, and shared by every hunt
    // that keeps this default source.
    roll = [] {
        static std::mt19937_64 gen{std::random_device{}()};
        return std::uniform_real_distribution<double>(0.0, 1.0)(gen);
    };
}

SeaHunt::~SeaHunt() {
    if (instance == this) instance = nullptr;
    // The event callback captures this, so it must be gone before the object is. A handle of 0
    // means that nothing was subscribed.
    if (net_handle_ && Online::instance) Online::instance->off_event(net_handle_);
}

const ProgressionConfig* SeaHunt::config_() const {
    return DataRegistry::instance && DataRegistry::instance->progression ? DataRegistry::instance->progression.get()
                                                                        : nullptr;
}

// With no Online service or outside a session the player decides alone; in a session the host
// does. Starting, spawning, counting kills and accepting events all branch on this one answer.
bool SeaHunt::authority() {
    const Online* online = Online::instance;
    return !online || !online->in_game() || online->hosting;
}

std::string SeaHunt::my_id_() const {
    const Online* online = Online::instance;
    return online && online->in_game() ? online->user_id : SOLO_ID;
}

// Can run again when the node is moved in the tree. The instance pointer is taken back each time,
// while built_ keeps the subscriptions and child nodes from being made twice. The sign text is
// filled last because it needs the label from build_sign_().
void SeaHunt::enter_tree() {
    instance = this;
    if (built_) return;
    built_ = true;
    if (EventBus::instance) EventBus::instance->mob_killed.connect(this, [this](Node* n) { on_mob_killed_(n); });
    if (Online::instance)
        net_handle_ = Online::instance->on_event("hunt", [this](const Json& data, const std::string&) { on_net(data); });
    build_navigation_();
    build_sign_();
    build_panel_();
    refresh_sign_();
}

// Leaving the tree gives up the global pointer, but the event subscription stays until the
// destructor, since enter_tree() won't subscribe a second time. The comparison protects a newer
// hunt that has already taken the pointer.
void SeaHunt::exit_tree() {
    if (instance == this) instance = nullptr;
}

// Builds one walkable polygon of 24 corners, 15 degrees apart, on an ellipse at 0.9 of the lake
// radii: a radius of 30 gives corners at 27. spawn_spot() reaches 0.82 at most, which stays inside
// even at the middle of the polygon's sides.
void SeaHunt::build_navigation_() {
    auto* nav = make_child<NavRegion3D>("NavegacionLago");
    std::vector<glm::vec3> points;
    std::vector<int> polygon;
    for (int i = 0; i < 24; ++i) {
        const float a = TAU * static_cast<float>(i) / 24.0f;
        // In the hunt's own frame: the region's sources are placed where the node stands.
        const glm::vec3 world = lake_center + glm::vec3(std::cos(a) * lake_radii.x, 0.0f, std::sin(a) * lake_radii.y) * 0.9f;
        // Uses the node's position at the moment it enters the tree, so the hunt must be placed
        // before that.
        points.push_back(world - global_position());
        polygon.push_back(i);
    }
    nav->build_from_polygons(points, {polygon});
}

void SeaHunt::build_sign_() {
    auto* sign = make_child<HuntSign>();
    sign->set_global_position(sign_at);
    auto label = UiTheme::world_label("", UiTheme::GOLD, 2.4f);
    sign_label_ = sign->add_child(std::move(label));
}

// The HUD is built once and kept hidden until a round starts. The nodes ignore the mouse so the
// panel doesn't swallow clicks meant for the game. An offset of -125 is half the minimum width of
// 250, which centres the panel on its top-centre anchor.
void SeaHunt::build_panel_() {
    layer_ = make_child<CanvasLayer>("CazaHud", 5);
    auto* root = layer_->make_child<Control>("Raiz");
    root->set_anchors_preset(LayoutPreset::FULL_RECT);
    root->set_mouse_filter(MouseFilter::IGNORE);
    root->set_theme(UiTheme::theme());
    auto* panel = root->make_child<PanelContainer>("Panel");
    panel->add_theme_stylebox_override("panel", UiTheme::panel());
    panel->set_anchors_preset(LayoutPreset::CENTER_TOP);
    panel->set_custom_minimum_size({250.0f, 0.0f});
    panel->set_position({-125.0f, 12.0f});
    panel->set_mouse_filter(MouseFilter::IGNORE);
    auto* column = panel->make_child<VBoxContainer>("Filas");
    column->set_mouse_filter(MouseFilter::IGNORE);
    title_ = column->make_child<Label>("Titulo");
    title_->add_theme_font_size_override("font_size", 17);
    title_->add_theme_color_override("font_color", UiTheme::INK);
    title_->set_horizontal_alignment(HAlign::CENTER);
    // A fixed set of labels is reused for the whole life of the panel; refresh_panel_() fills or
    // hides them instead of creating rows.
    for (int i = 0; i < HUD_ROWS; ++i) {
        auto* row = column->make_child<Label>(strf("Fila%d", {i + 1}));
        row->add_theme_font_size_override("font_size", 15);
        row->set_mouse_filter(MouseFilter::IGNORE);
        rows_.push_back(row);
    }
    panel_ = panel;
    layer_->hide();
}

bool SeaHunt::start() {
    const ProgressionConfig* cfg = config_();
    // Refusals leave the state untouched, so calling this at a wrong moment is harmless to a round
    // in progress.
    if (running || !authority() || !cfg) return false;
    running = true;
    scores.clear();
    time_left = cfg->sea_round_seconds;
    boss_done_ = false;
    // Zero makes the next process() call spawn the first monster without waiting a full interval.
    spawn_left_ = 0.0;
    score_left_ = SCORE_EVERY;
    if (Online::instance) Online::instance->send_event("hunt", Json{{"k", "start"}, {"t", time_left}});
    common_start_();
    log::info(strf("[caza] empieza (%d s)", {static_cast<int64_t>(std::lround(time_left))}));
    return true;
}

// The part of a start shared by the authority and its peers. Zeroing results_left_ matters when a
// round begins while old results are still on screen: otherwise the countdown in process() would
// hide the panel in the middle of the new round.
void SeaHunt::common_start_() {
    last_winner_.clear();
    results_left_ = 0.0;
    if (layer_) layer_->show();
    refresh_sign_();
    refresh_panel_();
    announce_(I18n::t("¡Empieza la caza marina! El que más puntos junte se lleva el premio"));
}

// Nobody is paid and no winner is kept. running is cleared before the monsters vanish, so
// on_mob_killed_() ignores any kill reported meanwhile.
void SeaHunt::cancel() {
    if (!running) return;
    running = false;
    vanish_all_();
    if (layer_) layer_->hide();
    last_winner_.clear();
    refresh_sign_();
    log::info("[caza] se corta");
}

void SeaHunt::on_net(const Json& data) {
    // The authority's own table is the source of these events, so it takes none from others.
    if (authority() || !data.is_object()) return;
    const ProgressionConfig* cfg = config_();
    const double round = cfg ? cfg->sea_round_seconds : 0.0;
    // A peer's clock never runs longer than twice a round.
    auto clamped_time = [&](const Json& v, double fallback) {
        // With a 300 s round, a time of 900 becomes 600 and -5 becomes 0; a text, a missing value
        // or infinity gives the fallback. Without a config the round counts as 0, so numeric times
        // become 0 too.
        if (!v.is_number()) return fallback;
        const double t = v.get<double>();
        return std::isfinite(t) ? std::clamp(t, 0.0, std::max(0.0, 2.0 * round)) : fallback;
    };
    const std::string kind = data.value("k", Json()).is_string() ? data["k"].get<std::string>() : "";
    if (kind == "start") {
        running = true;
        scores.clear();
        time_left = clamped_time(data.value("t", Json()), round);
        common_start_();
    } else if (kind == "score") {
        // A score event also turns the round on, so a peer that missed the start still gets the
        // clock and the panel. The table is replaced as a whole, not added to, which makes a lost
        // or repeated event harmless.
        running = true;
        scores = scores_from(data.value("s", Json()));
        time_left = clamped_time(data.value("t", Json()), time_left);
        if (layer_) layer_->show();
        refresh_panel_();
    } else if (kind == "end") {
        // Only a round under way ends: a stray or repeated end pays nobody.
        if (!running) return;
        const Json& w = data.value("w", Json());
        finish_(w.is_string() ? w.get<std::string>() : "", scores_from(data.value("s", Json())));
    }
}

void SeaHunt::process(double delta) {
    // Runs before the running test because the results stay on screen after the round is over.
    if (results_left_ > 0.0) {
        results_left_ -= delta;
        if (results_left_ <= 0.0 && layer_) layer_->hide();
    }
    if (!running) return;
    time_left = std::max(0.0, time_left - delta);
    refresh_panel_();
    if (!authority()) return;
    const ProgressionConfig* cfg = config_();
    if (!cfg) return;
    spawn_left_ -= delta;
    // Dead and freed monsters must leave the list before it is counted below, or they would hold
    // back their replacements.
    std::erase_if(monsters_, [](const WeakRef<Mob>& m) { return !m.valid() || m->is_dead(); });
    if (spawn_left_ <= 0.0) {
        // The timer restarts whether or not a monster is needed, so at most one ordinary monster
        // appears per interval and a lake short of several fills up gradually.
        spawn_left_ = cfg->sea_respawn_every;
        const int64_t wanted = SeaHuntRules::alive_target(*cfg, static_cast<int64_t>(players_at_lake().size()));
        if (static_cast<int64_t>(monsters_.size()) < wanted) spawn_(SeaHuntRules::pick(*cfg, roll()));
    }
    // sea_boss_at is the fraction of the round that has to pass. With 300 s and 0.6 the boss comes
    // once 120 s or less remain. boss_done_ keeps it to one per round, and the boss ignores the
    // limit on living monsters.
    if (!boss_done_ && time_left <= cfg->sea_round_seconds * (1.0 - cfg->sea_boss_at)) {
        boss_done_ = true;
        spawn_(cfg->sea_boss);
        announce_(strf(I18n::t("¡Salió la Ballena Abisal! Vale %d puntos"), {SeaHuntRules::points_for(*cfg, cfg->sea_boss)}));
    }
    score_left_ -= delta;
    if (score_left_ <= 0.0) send_scores_();
    if (time_left <= 0.0) {
        // The winner and the final table go out before finish_(), so peers settle the round with
        // the same data as the authority. finish_() clears running, so this branch is not entered
        // again for the same round.
        const std::string winner = SeaHuntRules::winner(scores);
        if (Online::instance)
            Online::instance->send_event("hunt", Json{{"k", "end"}, {"w", winner}, {"s", scores_json(scores)}});
        finish_(winner, scores);
    }
}

// Corrects positions after the monsters have moved by themselves. Peers have nothing to correct:
// spawn_() is reached only in the authority's part of process(), so their list stays empty.
void SeaHunt::physics_process(double) {
    for (const WeakRef<Mob>& m : monsters_) {
        Mob* mob = m.get();
        if (!mob || mob->is_dead()) continue;
        const glm::vec3 at = mob->global_position();
        const glm::vec3 kept = kept_in_water(at);
        if (kept != at) mob->set_global_position(kept);
    }
}

// Applies three corrections in order: shore, islets, dock. Each works on the result of the one
// before, so the dock has the last word. Height is left as it came.
glm::vec3 SeaHunt::kept_in_water(const glm::vec3& at) const {
    glm::vec3 p = at;
    glm::vec2 off(p.x - lake_center.x, p.z - lake_center.z);
    const float len = glm::length(off);
    float limit;
    // The lake's real outline, taken in the monster's direction, sets the limit. Without a pond
    // the shorter radius is used: radii of 30 and 20 give 20 - 4 = 16, so a monster 20 from the
    // centre is pulled in by a factor of 0.8.
    if (const Pond* lake = pond.get()) {
        limit = glm::length(lake->edge(std::atan2(off.y, off.x))) - SHORE_MARGIN;
    } else {
        limit = std::min(lake_radii.x, lake_radii.y) - SHORE_MARGIN;
    }
    limit = std::max(0.0f, limit);
    if (len > limit && len > 0.0f) off *= limit / len;
    p.x = lake_center.x + off.x;
    p.z = lake_center.z + off.y;
    for (const glm::vec3& islet : islets) {
        // An islet is stored flat: its y is a world z and its z is the radius. A radius of 5 keeps
        // monsters 5 * 1.1 + 1.2 = 6.7 away from its centre.
        const float keep = islet.z * 1.1f + ISLET_MARGIN;
        glm::vec2 from(p.x - islet.x, p.z - islet.y);
        const float d = glm::length(from);
        if (d >= keep) continue;
        // At the very centre there is no direction to push in and the division would blow up, so
        // +x is chosen.
        const glm::vec2 dir = d < 0.01f ? glm::vec2(1.0f, 0.0f) : from / d;
        p.x = islet.x + dir.x * keep;
        p.z = islet.y + dir.y * keep;
    }
    // Four zeros mean that there is no dock.
    const bool has_dock = dock[0] != 0.0f || dock[1] != 0.0f || dock[2] != 0.0f || dock[3] != 0.0f;
    if (has_dock) {
        // From 2 m past the lake end to 1 m past the shore end, whichever way the dock runs.
        const float into_lake = dock[1] <= dock[0] ? -1.0f : 1.0f;
        // With the shore end at x 10 and the lake end at x 0, into_lake is -1, a is -2 and b is
        // 11, so the strip from -2 to 11 is closed. Swapped ends only flip the signs, and lo and
        // hi put them back in order.
        const float a = dock[1] + 2.0f * into_lake, b = dock[0] - 1.0f * into_lake;
        const float lo = std::min(a, b), hi = std::max(a, b);
        const float side = p.z - dock[2];
        const float keep = dock[3] + 2.0f;
        // The monster is moved sideways, to the side it is already on, so it isn't carried across
        // the dock. One exactly on the axis goes to the positive side.
        if (p.x >= lo && p.x <= hi && std::abs(side) < keep) p.z = dock[2] + (side < 0.0f ? -keep : keep);
    }
    return p;
}

// Gives up after 16 tries, so a small or crowded lake can't hang the game. It then returns the
// last spot that was off the islets, even if a player is near, or the lake's centre if no try
// missed them.
glm::vec3 SeaHunt::spawn_spot(const std::function<double()>& unit) const {
    const ProgressionConfig* cfg = config_();
    const float spacing = cfg ? static_cast<float>(cfg->sea_spawn_distance) : 0.0f;
    const std::vector<Node3D*> players = players_at_lake();
    glm::vec3 best = lake_center;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const float a = static_cast<float>(unit()) * TAU;
        // The square root spreads spots evenly over the area; without it they would bunch up in
        // the middle. A draw of 0.25 gives 0.5 * 0.82 = 0.41 of the radius. Each try takes two
        // draws, angle first, which matters to a scripted source.
        const float reach = std::sqrt(static_cast<float>(unit())) * 0.82f;
        const glm::vec3 spot =
            lake_center + glm::vec3(std::cos(a) * lake_radii.x, 0.0f, std::sin(a) * lake_radii.y) * reach;
        bool on_islet = false;
        for (const glm::vec3& islet : islets)
            if (glm::length(glm::vec2(spot.x - islet.x, spot.z - islet.y)) < islet.z * 1.1f + ISLET_MARGIN + 2.0f)
                on_islet = true;
        if (on_islet) continue;
        best = spot;
        bool crowded = false;
        for (Node3D* p : players)
            if (flat_distance(p->global_position(), spot) < spacing) crowded = true;
        if (!crowded) return spot;
    }
    return best;
}

// The local player counts at any distance, so the list isn't empty while one exists. Remote
// players count within 1.6 times the longer radius: 48 for a radius of 30.
std::vector<Node3D*> SeaHunt::players_at_lake() const {
    std::vector<Node3D*> out;
    if (!tree()) return out;
    if (Player* p = local_player(tree())) out.push_back(p);
    const float reach = 1.6f * std::max(lake_radii.x, lake_radii.y);
    for (Node* n : tree()->nodes_in_group("remote_players"))
        if (n->is_3d() && glm::distance(static_cast<Node3D*>(n)->global_position(), lake_center) <= reach)
            out.push_back(static_cast<Node3D*>(n));
    return out;
}

int SeaHunt::monsters_alive() const {
    return static_cast<int>(std::count_if(monsters_.begin(), monsters_.end(),
                                          [](const WeakRef<Mob>& m) { return m.valid() && !m->is_dead(); }));
}

// An unknown id is logged and skipped, so a mistake in the config costs one monster and not the
// round. The level follows the character played here, with 1 as the minimum.
void SeaHunt::spawn_(const std::string& mob_id) {
    const auto def = DataRegistry::instance ? DataRegistry::instance->mobs.get(mob_id) : nullptr;
    if (!def) {
        log::error(strf("[caza] no existe el monstruo %s (progression.json → sea_hunt)", {mob_id}));
        return;
    }
    const glm::vec3 spot = spawn_spot(roll);
    const CharacterState* c = played_character();
    auto made = MobSpawner::create_mob(*def, c ? std::max<int64_t>(1, c->level) : 1);
    // The tree owns the monster from here on; the hunt keeps a weak reference, so a monster freed
    // elsewhere leaves no dangling pointer. The position is set after adding because it is in
    // world coordinates.
    Mob* mob = add_child(std::move(made));
    mob->set_global_position(spot);
    mob->home = spot;
    Node3D* nearest = nullptr;
    float best = 0.0f;
    for (Node3D* p : players_at_lake()) {
        const float d = glm::distance(p->global_position(), spot);
        if (!nearest || d < best) {
            nearest = p;
            best = d;
        }
    }
    mob->target = nearest;
    monsters_.emplace_back(mob);
    log::info(strf("[caza] nace %s Nv.%d", {mob->display_name, mob->level}));
}

void SeaHunt::on_mob_killed_(Node* node) {
    if (!running || !authority()) return;
    auto* mob = dynamic_cast<Mob*>(node);
    if (!mob) return;
    const auto it = std::find_if(monsters_.begin(), monsters_.end(), [&](const WeakRef<Mob>& m) { return m.get() == mob; });
    if (it == monsters_.end()) return;  // not one of this round's monsters
    // Erased before any points are worked out, so a second report of the same death finds nothing
    // and scores nothing.
    monsters_.erase(it);
    const ProgressionConfig* cfg = config_();
    if (!cfg) return;
    const Online* online = Online::instance;
    // Alone, every kill of a hunt monster is the player's own, whatever the record says.
    const std::string killer = online && online->in_game() ? mob->killer_id : std::string(SOLO_ID);
    const int64_t points = SeaHuntRules::points_for(*cfg, mob->mob_id);
    // A monster without a known killer is gone from the list but pays nobody.
    if (killer.empty() || points <= 0) return;
    int64_t& total = scores[killer];
    // Tests the room left before adding, so the total stops at INT64_MAX instead of overflowing.
    total = total > INT64_MAX - points ? INT64_MAX : total + points;
    CombatText::gain(mob, strf(I18n::t("+%d puntos"), {points}), UiTheme::GOLD, 0.6);
    send_scores_();
    log::info(strf("[caza] %s +%d (%d)", {name_of(killer), points, total}));
}

// Called after each scoring kill and when the timer runs out. Resetting the timer here means that
// a kill postpones the next periodic send. The time goes out in tenths of a second, 83.46 as 83.5,
// and corrects the peers' own countdown.
void SeaHunt::send_scores_() {
    score_left_ = SCORE_EVERY;
    if (Online::instance)
        Online::instance->send_event("hunt", Json{{"k", "score"}, {"s", scores_json(scores)}, {"t", std::round(time_left * 10.0) / 10.0}});
    refresh_panel_();
}

void SeaHunt::vanish_all_() {
    for (const WeakRef<Mob>& m : monsters_)
        if (Mob* mob = m.get(); mob && !mob->is_dead()) mob->vanish();
    monsters_.clear();
}

// Order matters: running goes off first, so kills reported while the monsters vanish don't score.
// Payment comes next, and last_winner_ is set before the panel and the sign are redrawn, because
// both read it.
void SeaHunt::finish_(const std::string& winner, const SeaHuntRules::Scores& final_scores) {
    running = false;
    // When the authority ends the round, final_scores is this same member passed by reference, so
    // scores must not be cleared before this line.
    scores = final_scores;
    vanish_all_();
    const std::string me = my_id_();
    const auto mine = scores.find(me);
    const int64_t points = mine == scores.end() ? 0 : mine->second;
    bool won = false;
    if (!winner.empty()) {
        const Team* team = Online::instance ? Online::instance->team() : nullptr;
        // A team mate of the winner wins too, but only if the same team holds both ids.
        won = winner == me || (team && team->has(winner) && team->has(me));
    }
    const ProgressionConfig* cfg = config_();
    const int64_t gold = cfg ? SeaHuntRules::gold(*cfg, points, won) : 0;
    CharacterState* c = played_character();
    std::string prize;
    if (c) {
        if (gold > 0) c->gold = c->gold > INT64_MAX - gold ? INT64_MAX : c->gold + gold;
        const auto jewel = cfg && won && DataRegistry::instance ? DataRegistry::instance->items.get(cfg->sea_prize_jewel) : nullptr;
        if (jewel) {
            ItemPtr item = ItemInstance::make(jewel);
            prize = item->display_name();
            // A result above zero means the bag did not take the item, which is then dropped
            // beside the player so the prize isn't lost.
            if (c->inventory.add(item) > 0) {
                if (Player* p = local_player(tree()); p && p->parent())
                    world::LootDrop::spawn_dropped(p->parent(), item, p->global_position() + glm::vec3(0.6f, 0.2f, 0.6f));
            }
        }
        if (EventBus::instance) EventBus::instance->inventory_changed.emit();
        // Saved after both gold and jewel are handed over, so the file doesn't hold half a
        // payment.
        if (GameState::instance) GameState::instance->save_game();
    }
    if (winner.empty()) {
        announce_(I18n::t("Terminó la caza: nadie sumó puntos"));
    } else if (won && !prize.empty()) {
        announce_(strf(I18n::t("¡Ganaste la caza marina! +%d de oro y %s"), {gold, prize}));
    } else if (won) {
        announce_(strf(I18n::t("¡Ganaste la caza marina! +%d de oro"), {gold}));
    } else {
        announce_(strf(I18n::t("Ganó %s. Te llevás %d de oro"), {name_of(winner), gold}));
    }
    last_winner_ = winner;
    results_left_ = RESULTS_SECONDS;
    if (layer_) layer_->show();
    refresh_panel_();
    refresh_sign_();
    log::info(strf("[caza] termina: gana %s · %s", {winner.empty() ? std::string("nadie") : name_of(winner), scores_json(scores).dump()}));
}

// The own id is tested first because a solo id has no entry in the session's names. An id nobody
// knows shows as a question mark.
std::string SeaHunt::name_of(const std::string& id) const {
    if (id == my_id_()) {
        const CharacterState* c = played_character();
        return c ? c->name : I18n::t("vos");
    }
    if (const Online* online = Online::instance) {
        const auto it = online->names.find(id);
        if (it != online->names.end()) return it->second;
    }
    return "?";
}

std::string SeaHunt::panel_title() const {
    if (running) {
        // Cuts off the fraction: 125.9 s gives 125, shown as 2:05.
        const auto secs = static_cast<int64_t>(time_left);
        char clock[32];
        std::snprintf(clock, sizeof clock, "%lld:%02lld", static_cast<long long>(secs / 60), static_cast<long long>(secs % 60));
        return strf(I18n::t("Caza marina · %s"), {std::string(clock)});
    }
    if (!last_winner_.empty()) return strf(I18n::t("Ganó %s"), {name_of(last_winner_)});
    return I18n::t("Caza marina");
}

std::vector<std::string> SeaHunt::panel_rows() const {
    std::vector<std::string> out;
    const auto ranking = SeaHuntRules::ranking(scores);
    for (std::size_t i = 0; i < ranking.size() && i < static_cast<std::size_t>(HUD_ROWS); ++i)
        out.push_back(strf("%d. %s · %d", {static_cast<int64_t>(i + 1), name_of(ranking[i].first), ranking[i].second}));
    return out;
}

// ranking and panel_rows() come from the same table, so index i is the same player in both; that
// is how the own row gets its gold colour. Labels beyond the last row are hidden, not emptied.
void SeaHunt::refresh_panel_() {
    if (!title_) return;
    title_->set_text(panel_title());
    const auto ranking = SeaHuntRules::ranking(scores);
    const auto rows = panel_rows();
    const std::string me = my_id_();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Label* row = rows_[i];
        if (i >= rows.size()) {
            row->hide();
            continue;
        }
        row->set_text(rows[i]);
        row->add_theme_color_override("font_color",
                                      ranking[i].first == me ? UiTheme::darkened(UiTheme::GOLD, 0.25f) : UiTheme::INK);
        row->show();
    }
}

std::string SeaHunt::sign_text() const {
    const std::string key = KeyNames::of("interact", "F");
    if (running) return I18n::t("Caza marina\n(en marcha)");
    if (!last_winner_.empty()) return strf(I18n::t("Caza marina\nÚltima: ganó %s\n(%s: otra)"), {name_of(last_winner_), key});
    return strf(I18n::t("Caza marina\n(%s: empezar)"), {key});
}

void SeaHunt::refresh_sign_() {
    if (sign_label_) sign_label_->set_text(sign_text());
}

// Speaks through the local player's combat messages, so without a player or its combat part the
// text is dropped.
void SeaHunt::announce_(const std::string& text) const {
    if (Player* p = local_player(tree()); p && p->combat) p->combat->message.emit(text);
}

HuntSign::HuntSign(std::string name) : Area3D(std::move(name)) {}

void HuntSign::enter_tree() {
    Area3D::enter_tree();
    if (built_) return;
    built_ = true;
    add_to_group("interactables");
    set_collision_layer(world::LootDrop::LAYER);
    set_collision_mask(0);
    // With an empty mask and monitoring off, the sign can be found on the loot layer but looks for
    // nothing itself. The box is 2 high and centred at 1, so it stands on the node's origin.
    set_monitoring(false);
    make_child<CollisionShape3D>("Caja", Shape3D::box({1.6f, 2.0f, 1.6f}))->set_position({0.0f, 1.0f, 0.0f});
    add_child(Motes::make(UiTheme::GOLD));
}

void HuntSign::interact() {
    SeaHunt* hunt = SeaHunt::instance;
    Player* player = local_player(tree());
    // A running round makes the sign silent. A peer gets a message instead, since start() would
    // refuse without telling the player why.
    if (!hunt || !player || hunt->running) return;
    if (!SeaHunt::authority()) {
        if (player->combat) player->combat->message.emit(I18n::t("La caza la empieza el que creó la partida"));
        return;
    }
    hunt->start();
}

}  // namespace virla
