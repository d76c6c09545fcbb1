/*
 * Draws the round map by feeding world state into shader parameters. ready() loads one shader into
 * two materials: bake_ paints the region into an off-screen picture, and live_ receives that
 * picture as a texture along with the camera axes, the marks and the clock. collect_buildings()
 * runs deferred and asks for the picture once the boxes are known. After that process() sends
 * position and directions every frame, while marks, captions and places follow on slower timers.
 * The player has to be set before ready(), which passes it on to the world map.
 */
#include "game/hud/minimap.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/util/log.h"
#include "engine/input/input_event.h"
#include "engine/physics/collision_object.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/canvas_view.h"
#include "engine/ui/label.h"
#include "game/camera/game_camera.h"
#include "game/services/key_names.h"
#include "game/style/hud_kit.h"
#include "game/hud/world_map.h"
#include "game/mobs/mob.h"
#include "game/player/player.h"
#include "game/services/i18n.h"
#include "game/services/world_clock.h"
#include "game/style/hud_style.h"
#include "game/style/ui_theme.h"
#include "game/world/goose_event.h"
#include "game/world/interactables.h"
#include "game/services/ground_math.h"
#include "game/world/loot_drop.h"
#include "game/world/snow_land.h"

namespace virla {

namespace {

// The names are compared with the untranslated key from WorldClock::phase_name(), so they must
// match it letter for letter. A phase that isn't listed gets the normal HUD text colour.
const std::vector<std::pair<std::string, Color>> PHASE_COLORS = {
    {"De día", {1.0f, 0.92f, 0.62f, 1.0f}},
    {"Amanecer", {1.0f, 0.76f, 0.62f, 1.0f}},
    {"Atardecer", {1.0f, 0.68f, 0.5f, 1.0f}},
    {"De noche", {0.7f, 0.8f, 1.0f, 1.0f}},
};


// Projects a direction onto the ground as (x, z) with unit length. A vector pointing straight up
// or down has no ground direction, so it becomes (0, -1), world -z, instead of a division by zero.
glm::vec2 flat(const glm::vec3& v) {
    glm::vec2 f(v.x, v.z);
    const float l = glm::length(f);
    return l > 1e-5f ? f / l : glm::vec2(0.0f, -1.0f);
}

// The clock calls this every frame, so the label is written only when its text differs.
void set_text(Label* l, const std::string& t) {
    if (l->text() != t) l->set_text(t);
}

}  // namespace

// Both side anchors sit on the parent's right edge, which makes the offsets negative: the panel,
// 224 wide, runs from 232 to 8 units left of that edge and keeps its place there when the parent
// changes width.
Minimap::Minimap(std::string name) : Control(std::move(name)) {
    set_mouse_filter(MouseFilter::STOP);
    set_anchor(SIDE_LEFT, 1.0f);
    set_anchor(SIDE_RIGHT, 1.0f);
    set_offset(SIDE_LEFT, -8.0f - SIZE.x);
    set_offset(SIDE_RIGHT, -8.0f);
    set_offset(SIDE_TOP, 6.0f);
    set_offset(SIDE_BOTTOM, 6.0f + SIZE.y);
    set_process_unhandled_input(true);
}

Minimap::~Minimap() = default;

// World z is shown as Y, the second axis of the ground. Halves round away from zero: x = -2.5 and
// z = 7.4 give "X -3 · Y 7".
std::string Minimap::coords_text(const glm::vec3& at) {
    return "X " + std::to_string(static_cast<long long>(std::lround(at.x))) + " · Y " +
           std::to_string(static_cast<long long>(std::lround(at.z)));
}

// Projects the offset on the two camera axes, with the forward part negated. For a camera looking
// along +x, right is (0, 1) and forward (1, 0), so the offset (5, 0) becomes (0, -5), straight up
// on the disc.
glm::vec2 Minimap::to_disc(glm::vec2 offset, glm::vec2 right, glm::vec2 forward) {
    return glm::vec2(glm::dot(offset, right), -glm::dot(offset, forward));
}

glm::vec2 Minimap::north_spot(glm::vec2 right, glm::vec2 forward) {
    // Screen y grows down: world -z ahead of the camera is up.
    glm::vec2 dir = to_disc(glm::vec2(0.0f, -1.0f), right, forward);
    dir = glm::length(dir) > 1e-5f ? glm::normalize(dir) : glm::vec2(0.0f, -1.0f);
    // The distance is 86 + 3.5 = 89.5, the middle of the ring. A camera looking along -z puts the
    // letter at (112, 9.5), one looking along +z at (112, 188.5).
    return MAP_CENTER + dir * (MAP_RADIUS + RING * 0.5f);
}

void Minimap::ready() {
    // The text contains the key bound to "world_map", so it is built in a lambda that runs now and
    // can run again when the keys change.
    auto tip = [this] {
        tooltip_text = KeyNames::in_text(
            I18n::t("Minimapa (M abre el mapa grande). Arriba es hacia donde mira la cámara. Celeste: tu compañero.\nRojo: enemigos (el objetivo, con aro dorado). Moneda: vendedor. Cofre de madera: baúl.\nCofre menta: Cofre de Muestras. ?: guía. Rombos: loot mágico (azul) o raro (dorado).\nAbajo, el reloj: el sol y la luna giran con la hora (arriba al mediodía y a medianoche)\ny se esconden detrás de las lomas. Al lado, la hora, la zona y tus coordenadas (X, Y)."),
            {{"M", "world_map"}});
    };
    tip();
    hud::on_keys_changed(this, tip);
    live_ = CanvasMaterial::load(SHADER);
    bake_ = CanvasMaterial::load(SHADER);
    // Both materials get the same layout, so the baked picture and the live map agree on where
    // things lie. The fence and snow values come from the constants of Mob and SnowLand and follow
    // them when those change. box_count stays 0 until the buildings have been collected.
    for (const CanvasMaterialPtr& m : {live_, bake_}) {
        m->set_param("plaza_radius", 12.0);
        m->set_param("path_half_width", 1.6);
        m->set_param("path_end", 128.0);
        m->set_param("exit_half_angle", 0.1396);
        m->set_param("forest_radius", 58.0);
        m->set_param("gloom_radius", 86.0);
        m->set_param("dead_radius", 108.0);
        m->set_param("edge_radius", 127.0);
        m->set_param("pond_center", CanvasMaterial::Value(glm::vec2(-21.0f, 46.0f)));
        m->set_param("pond_radii", CanvasMaterial::Value(glm::vec2(13.0f, 8.5f)));
        m->set_param("fence_radius", static_cast<double>(Mob::SAFE_ZONE_RADIUS));
        m->set_param("snow_center", CanvasMaterial::Value(glm::vec2(SnowLand::CENTER.x, SnowLand::CENTER.z)));
        m->set_param("snow_area", static_cast<double>(SnowLand::AREA_RADIUS));
        m->set_param("snow_valley", static_cast<double>(SnowLand::VALLEY_RADIUS));
        m->set_param("snow_refuge", static_cast<double>(SnowLand::FENCE_RADIUS));
        m->set_param("meters", static_cast<double>(METERS));
        m->set_param("map_radius", static_cast<double>(MAP_RADIUS));
        m->set_param("bake_extent", static_cast<double>(BAKE_EXTENT));
        m->set_param("box_count", CanvasMaterial::Value(0));
    }
    bake_->set_param("bake", CanvasMaterial::Value(1));
    live_->set_param("bake", CanvasMaterial::Value(0));
    live_->set_param("size_px", CanvasMaterial::Value(SIZE));
    live_->set_param("map_center", CanvasMaterial::Value(MAP_CENTER));
    live_->set_param("dial_center", CanvasMaterial::Value(DIAL_CENTER));
    live_->set_param("dial_radius", static_cast<double>(DIAL_RADIUS));
    live_->set_param("plate_center", CanvasMaterial::Value(PLATE_CENTER));
    live_->set_param("plate_half", CanvasMaterial::Value(PLATE_HALF));
    // The lists are still empty here. Sending them gives the shader full-length arrays and counts
    // of 0 before the first refresh.
    send_("mobs", "mob_count", mobs_, MAX_MOBS);
    send_("loot", "loot_count", loot_, MAX_LOOT);
    send_("allies", "ally_count", allies_, MAX_ALLIES);
    send_("pois", "poi_count", pois_, MAX_POIS);
    // The region is painted once into the bake view; the disc and the world map show that picture.
    bake_view_ = add_child(std::make_unique<CanvasView>("Bake", glm::ivec2(BAKE_SIZE)));
    bake_view_->update = CanvasView::Update::DISABLED;  // drawn once the buildings are in
    auto* ground = bake_view_->add_child(std::make_unique<ShaderRect>("Ground", bake_));
    ground->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    live_->set_param("baked", CanvasMaterial::Value(bake_view_->texture()));
    live_->set_param("has_baked", CanvasMaterial::Value(1));
    auto* disc = make_child<ShaderRect>("Map", live_);
    disc->set_anchors_preset(LayoutPreset::FULL_RECT);
    disc->set_mouse_filter(MouseFilter::IGNORE);

    auto wm = std::make_unique<WorldMap>(bake_view_->texture(), BAKE_EXTENT);
    // The node tree takes ownership of the world map in the next step; world_map_ is a plain
    // pointer kept for toggling it.
    wm->player = player.get();
    world_map_ = add_child(std::move(wm));

    north_ = hud::add_label(this, "North", HudStyle::SMALL, Color(1.0f, 0.9f, 0.62f, 1.0f));
    north_->set_text("N");
    north_->set_size(glm::vec2(16.0f, 16.0f));
    north_->set_horizontal_alignment(HAlign::CENTER);
    north_->set_vertical_alignment(VAlign::CENTER);
    // Top edge of the plate, 239 - 40 = 199. The time therefore starts at y 204, the phase at 208,
    // the zone at 231 and the coordinates at 249.
    const float top = PLATE_CENTER.y - PLATE_HALF.y;
    time_ = hud::add_label(this, "Time", HudStyle::BIG, UiTheme::HUD_TEXT);
    time_->set_position(glm::vec2(TEXT_LEFT, top + 5.0f));
    phase_ = hud::add_label(this, "Phase", HudStyle::MEDIUM, UiTheme::HUD_TEXT);
    phase_->set_position(glm::vec2(TEXT_LEFT + 66.0f, top + 9.0f));
    zone_ = hud::add_label(this, "Zone", HudStyle::SMALL, UiTheme::TITLE_TEXT);
    zone_->set_position(glm::vec2(TEXT_LEFT, top + 32.0f));
    coords_ = hud::add_label(this, "Coords", HudStyle::MEDIUM, UiTheme::HUD_TEXT);
    coords_->set_position(glm::vec2(TEXT_LEFT, top + 50.0f));
    // Deferred so that buildings added to the world after this control can be in the tree when it
    // is searched.
    call_deferred([this] { collect_buildings(); });
}

// Pads a copy with zeros up to cap, so the array parameter keeps one length, and sends the real
// number of entries beside it. The list must not be longer than cap: the array would be cut while
// the count still gave the full size. The collectors keep to this by skipping entries once a list
// is full.
void Minimap::send_(const char* name, const char* count, std::vector<glm::vec4>& list, int cap) {
    std::vector<glm::vec4> padded = list;
    padded.resize(static_cast<size_t>(cap), glm::vec4(0.0f));
    live_->set_param(name, CanvasMaterial::Value(padded));
    live_->set_param(count, CanvasMaterial::Value(static_cast<int>(list.size())));
}

// Searches everything below the player's parent, so a building has to live under that node to
// appear. Without a player no boxes are found, but the picture is still requested and shows the
// region without buildings.
void Minimap::collect_buildings() {
    Player* p = player.get();
    Node* world = p ? p->parent() : nullptr;
    struct Box {
        glm::vec4 rect;
        glm::vec4 axis;
        float d;
    };
    std::vector<Box> boxes;
    std::vector<Node*> stack;
    if (world) stack.push_back(world);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (const auto& c : n->children()) stack.push_back(c.get());
        auto* body = dynamic_cast<StaticBody3D*>(n);
        // A static body counts when it is on the layer that blocks the camera and doesn't carry
        // the "no_minimap" tag. Its direct children with a box shape are used, so one body can add
        // several boxes.
        if (!body || !(body->collision_layer() & GameCamera::OCCLUDER_LAYER) || body->has_meta("no_minimap")) continue;
        for (const auto& c : body->children()) {
            auto* cs = dynamic_cast<CollisionShape3D*>(c.get());
            if (!cs || cs->shape().kind() != ShapeKind::BOX) continue;
            const glm::mat4& m = cs->global_transform();
            const glm::vec3 ax(m[0]), az(m[2]), at(m[3]);
            const glm::vec3 size = cs->shape().size();
            const glm::vec2 axis = flat(ax);
            // The matrix columns are the local axes including scale, so their lengths are the
            // scale factors: a box of 6 by 4 scaled by 1.5 gets half extents of 4.5 and 3. The
            // flattened x axis is enough to tell how the rectangle is turned.
            boxes.push_back({glm::vec4(at.x, at.z, size.x * glm::length(ax) * 0.5f, size.z * glm::length(az) * 0.5f),
                             glm::vec4(axis, 0.0f, 0.0f), glm::length(glm::vec2(at.x, at.z))});
        }
    }
    // Sorted by distance from the world origin, not from the player, so when there are more than
    // 32 boxes the outermost ones are dropped.
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.d < b.d; });
    if (boxes.size() > static_cast<size_t>(MAX_BOXES)) boxes.resize(MAX_BOXES);
    // Unused slots have no size but still a unit axis, so the shader never receives a zero
    // direction.
    std::vector<glm::vec4> rects(MAX_BOXES, glm::vec4(0.0f)), axes(MAX_BOXES, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    for (size_t i = 0; i < boxes.size(); ++i) {
        rects[i] = boxes[i].rect;
        axes[i] = boxes[i].axis;
    }
    box_count_ = static_cast<int>(boxes.size());
    for (const CanvasMaterialPtr& m : {live_, bake_}) {
        m->set_param("boxes", CanvasMaterial::Value(rects));
        m->set_param("box_axes", CanvasMaterial::Value(axes));
        m->set_param("box_count", CanvasMaterial::Value(box_count_));
    }
    // The bake view doesn't update by itself. This request has to come after the boxes are set, or
    // the picture would be drawn without them.
    if (bake_view_) bake_view_->request_draw();
    log::info("[ui] minimapa: " + std::to_string(box_count_) + " edificios");
}

// Rebuilds the three lists from the tree's groups. Entries hold world x and z rather than disc
// positions, so marks stay in the right place while the player moves between two refreshes and
// only the centre changes.
void Minimap::collect_marks() {
    Player* p = player.get();
    if (!p || !tree()) return;
    const glm::vec3 me = p->global_position();
    mobs_.clear();
    loot_.clear();
    allies_.clear();
    for (Node* n : tree()->nodes_in_group("mobs")) {
        auto* m = dynamic_cast<Mob*>(n);
        if (!m || m->is_dead() || !m->is_visible_in_tree()) continue;
        const glm::vec3 at = m->global_position();
        // The margin of 4 beyond METERS keeps mobs just outside the map in the list, so that one
        // can come in over the rim between two refreshes.
        if (ground::distance(at, me) > METERS + 4.0f || static_cast<int>(mobs_.size()) >= MAX_MOBS) continue;
        // The third value is 1 for the mob the player has targeted and 0 for the others.
        mobs_.push_back(glm::vec4(at.x, at.z, p->target.get() == m ? 1.0f : 0.0f, 0.0f));
    }
    for (Node* n : tree()->nodes_in_group("loot")) {
        auto* d = dynamic_cast<world::LootDrop*>(n);
        if (!d || !d->item || static_cast<int>(loot_.size()) >= MAX_LOOT) continue;
        const std::string& r = d->item->rarity;
        // Rarity turns into the number of the mark. Any other rarity gives 0 and is left off the
        // map.
        const float kind = r == "magic" ? 1.0f : r == "rare" ? 2.0f : r == "legendary" ? 3.0f : 0.0f;
        const glm::vec3 at = d->global_position();
        if (kind == 0.0f || ground::distance(at, me) > METERS + 4.0f) continue;
        loot_.push_back(glm::vec4(at.x, at.z, kind, 0.0f));
    }
    for (Node* n : tree()->nodes_in_group("remote_players")) {
        auto* r = dynamic_cast<Node3D*>(n);
        if (!r || static_cast<int>(allies_.size()) >= MAX_ALLIES) continue;
        // Other players are sent at any distance, unlike mobs and loot; what happens to those
        // beyond the disc is up to the shader.
        allies_.push_back(glm::vec4(r->global_position().x, r->global_position().z, 0.0f, 0.0f));
    }
    send_("mobs", "mob_count", mobs_, MAX_MOBS);
    send_("loot", "loot_count", loot_, MAX_LOOT);
    send_("allies", "ally_count", allies_, MAX_ALLIES);
}

// Kinds are 0 for a vendor, 1 for the stash, 2 for the catalogue chest and 3 for a guide, a goose
// spot or a quest giver. A quest giver counts only while its mark isn't empty, so the list needs
// refreshing although the places stand still; a change can take up to POI_REFRESH, 2 seconds, to
// show.
void Minimap::collect_places() {
    if (!tree()) return;
    pois_.clear();
    for (Node* n : tree()->nodes_in_group(InteractArea::GROUP)) {
        auto* a = dynamic_cast<Node3D*>(n);
        if (!a || static_cast<int>(pois_.size()) >= MAX_POIS) continue;
        float kind = -1.0f;
        if (dynamic_cast<Vendor*>(n)) kind = 0.0f;
        else if (dynamic_cast<StashChest*>(n)) kind = 1.0f;
        else if (dynamic_cast<CatalogChest*>(n)) kind = 2.0f;
        else if (dynamic_cast<GuideSpot*>(n) || n->has_meta("goose_spot")) kind = 3.0f;
        else if (auto* g = dynamic_cast<QuestGiver*>(n); g && !g->mark().empty()) kind = 3.0f;
        if (kind < 0.0f) continue;
        pois_.push_back(glm::vec4(a->global_position().x, a->global_position().z, kind, 0.0f));
    }
    send_("pois", "poi_count", pois_, MAX_POIS);
}

void Minimap::write_captions() {
    Player* p = player.get();
    if (!p) return;
    if (WorldClock* clock = WorldClock::instance) {
        const std::string key = WorldClock::phase_name(clock->day_amount(), clock->time_of_day);
        // The untranslated key is remembered, so the text and the colour search are skipped until
        // the phase changes.
        if (key != phase_key_) {
            phase_key_ = key;
            phase_->set_text(I18n::t(key));
            Color c = UiTheme::HUD_TEXT;
            for (const auto& [name, col] : PHASE_COLORS)
                if (name == key) c = col;
            phase_->set_font_color(c);
        }
    }
    const glm::vec3 at = p->global_position();
    std::string zone;
    // The first match names the zone, so the order matters: a running goose event wins over the
    // player's position, the refuge is tested inside the snow land, and the forest is whatever
    // remains.
    if (GooseEvent::instance && GooseEvent::instance->is_running()) zone = I18n::t("Corral Revuelto");
    else if (SnowLand::contains(at))
        zone = SnowLand::in_refuge(at) ? I18n::t("Refugio de la Escarcha") : I18n::t("Valle de la Escarcha");
    else if (p->in_safe_zone()) zone = I18n::t("Aldea de Lunaria");
    else zone = I18n::t("Bosque Umbrío");
    set_text(zone_, zone);
    set_text(coords_, coords_text(at));
}

void Minimap::process(double delta) {
    Player* p = player.get();
    // While the map is hidden, or has no player or camera, the timers below stand still too and go
    // on from the same value afterwards.
    if (!is_visible_in_tree() || !p) return;
    GameCamera* cam = p->camera.get();
    if (!cam) return;
    const glm::mat4& m = cam->global_transform();
    const glm::vec2 right = flat(glm::vec3(m[0]));
    // A camera looks along its local -z, so the third column is negated to get the forward
    // direction.
    const glm::vec2 forward = flat(-glm::vec3(m[2]));
    const glm::vec2 facing = flat(p->forward());
    const glm::vec3 at = p->global_position();
    live_->set_param("center", CanvasMaterial::Value(glm::vec2(at.x, at.z)));
    live_->set_param("cam_right", CanvasMaterial::Value(right));
    live_->set_param("cam_forward", CanvasMaterial::Value(forward));
    live_->set_param("facing", CanvasMaterial::Value(facing));
    // Without a clock the dial gets a fixed 0.5 and the time label is left alone.
    const double tod = WorldClock::instance ? WorldClock::instance->time_of_day : 0.5;
    live_->set_param("time_of_day", tod);
    // north_spot() gives the centre of the letter, but a control is placed by its top left corner,
    // so half the label's size is taken off.
    north_->set_position(north_spot(right, forward) - north_->size() * 0.5f);
    if (WorldClock::instance) set_text(time_, WorldClock::clock_text(WorldClock::instance->hour()));
    // Both waits start at 0, so everything is filled in on the first full pass. The wait is set
    // anew rather than added to: a frame of 0.35 seconds causes one refresh, not three in a row.
    mark_wait_ -= delta;
    if (mark_wait_ <= 0.0) {
        mark_wait_ = REFRESH;
        collect_marks();
        write_captions();
    }
    poi_wait_ -= delta;
    if (poi_wait_ <= 0.0) {
        poi_wait_ = POI_REFRESH;
        collect_places();
    }
}

void Minimap::unhandled_input(InputEvent& event) {
    if (!event.is_action_pressed("world_map") || !world_map_) return;
    world_map_->toggle();
    // Marks the key press as used once the map has been toggled. Before ready() has made the world
    // map, the event passes through untouched.
    event.consumed = true;
}

}  // namespace virla
