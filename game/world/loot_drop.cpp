/*
 * Builds a pickup lying in the world, gold or an item, and moves its content to the current
 * character. Entering the tree builds body, glow and label once from the payload the factory set;
 * gold is taken on touch, while items wait for a pick_up() call. A shared drop carries an id and
 * its owner's user id, and only the owner grants it: another client's pick_up() sends "pick", the
 * owner answers "picked", and the client named there turns its copy local and takes it while the
 * others remove theirs.
 */
#include "game/world/loot_drop.h"

#include <cmath>

#include "core/defs/item_def.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/input/input.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/online.h"
#include "game/mobs/mob_foe.h"
#include "game/services/data_registry.h"
#include "core/defs/progression_config.h"
#include "game/vfx/fx_kit.h"

namespace virla::world {

// A rarity without an entry gets no beam of its own, and build_() then looks at the upgrade level.
// The "legendary" entry has to stay: add_glow_() reads it with at(), which throws on a missing
// key.
const std::map<std::string, float, std::less<>> LootDrop::BEAM_HEIGHT = {
    {"magic", 3.0f}, {"rare", 4.5f}, {"legendary", 9.0f}};
const std::map<std::string, std::string, std::less<>> LootDrop::TECHNIQUE_OBJECTS = {
    {"blade", "una Hoja Mellada"}, {"bow", "una Pluma Atada"}, {"staff", "un Grimorio"}, {"axe", "una Astilla Tallada"}};

// May be empty, so each call tests it first; without a sender the sharing messages are simply not
// sent.
std::function<void(const std::string&, const Json&)> LootDrop::send_event;
std::string LootDrop::local_user_id = Online::LOCAL_ID;

namespace {
const Color WHITE{1.0f};
const Color UPGRADE_COLOR{1.0f, 0.82f, 0.3f, 1.0f};

// Materials by glow kind, shared by the drops of that kind and kept until the program ends.
// Changing one at run time changes every drop that uses it.
std::map<std::string, std::vector<std::shared_ptr<Material>>>& glow_table() {
    static std::map<std::string, std::vector<std::shared_ptr<Material>>> table;
    return table;
}

std::shared_ptr<StandardMaterial> emissive(Color albedo, Color emission) {
    auto m = StandardMaterial::make(albedo);
    m->emission_enabled = true;
    m->emission = emission;
    return m;
}

// Null without a game state or a character; pick_up() then leaves the drop where it is.
CharacterState* current_character() {
    return GameState::instance && GameState::instance->character ? GameState::instance->character.get() : nullptr;
}
}  // namespace

LootDrop::LootDrop(std::string name) : Area3D(std::move(name)) {
    set_collision_layer(LAYER);
    set_collision_mask(WATCHED_LAYERS);
}

// The payload must be set before the drop enters the tree, because build_() runs once there and
// chooses group, shape and look from it.
std::unique_ptr<LootDrop> LootDrop::create_gold(int64_t amount) {
    auto d = std::make_unique<LootDrop>("Gold");
    d->gold = amount;
    return d;
}

std::unique_ptr<LootDrop> LootDrop::create_item(ItemPtr instance) {
    auto d = std::make_unique<LootDrop>("Item");
    d->item = std::move(instance);
    return d;
}

// Returns null without a parent or an item. An empty id gives a purely local drop: it stays out of
// NET_GROUP, so net_drop() does not find it and pick_up() sends no messages.
LootDrop* LootDrop::spawn_dropped(Node* parent, ItemPtr instance, const glm::vec3& point, const std::string& id,
                                  const std::string& owner) {
    if (!parent || !instance) return nullptr;
    auto d = create_item(std::move(instance));
    d->net_id = id;
    d->net_owner = owner;
    if (!id.empty()) d->add_to_group(NET_GROUP);
    LootDrop* raw = parent->add_child(std::move(d));
    raw->set_global_position(point);
    return raw;
}

const std::map<std::string, std::vector<std::shared_ptr<Material>>>& LootDrop::glow_materials() {
    return glow_table();
}

void LootDrop::enter_tree() {
    Area3D::enter_tree();
    add_to_group("loot");
    // A drop can enter the tree again, for instance when moved to another parent; the flag
    // prevents a second shape, body and label.
    if (!built_) build_();
}

void LootDrop::build_() {
    built_ = true;
    if (!is_gold()) add_to_group("interactables");
    // Only gold watches for bodies touching it. Items join "interactables" instead and rely on a
    // call to pick_up().
    set_monitoring(is_gold());
    auto* shape = make_child<CollisionShape3D>("Shape", Shape3D::sphere(is_gold() ? GOLD_PICKUP_RADIUS : ITEM_RADIUS));
    shape->set_position({0.0f, 0.4f, 0.0f});
    if (is_gold()) body_entered.connect(this, [this](PhysicsBody3D* b) { on_body_entered_(b); });

    auto* body = make_child<MeshInstance3D>("Body");
    body_ = body;
    body->cast_shadow = false;
    body->set_position({0.0f, 0.25f, 0.0f});
    Color label_color = WHITE;
    // Jewels and techniques are recognised by their definition before rarity is considered, so
    // they keep their own look at any rarity. An item without a definition falls through to the
    // rarity look.
    const ItemDef* def = item ? item->def.get() : nullptr;
    if (is_gold()) {
        body->mesh = Mesh::from_surface(primitives::cylinder(0.16f, 0.16f, 0.05f, 16));
        body->set_rotation({static_cast<float>(M_PI / 2), 0.0f, 0.0f});
        body->material_override = emissive({1.0f, 0.8f, 0.2f, 1.0f}, {0.6f, 0.45f, 0.05f, 1.0f});
    } else if (def && def->is_jewel()) {
        const Color c = jewel_color(def->id);
        label_color = c;
        body->mesh = Mesh::from_surface(primitives::sphere(0.13f, 0.36f, 4, 2));
        auto m = emissive(c, c * 0.9f);
        m->metallic = 0.3f;
        m->roughness = 0.15f;
        body->material_override = m;
        // One turn in 2.4 s, about 2.6 rad/s. A non-zero spin_ is also what makes process() turn
        // the body.
        spin_ = static_cast<float>(2.0 * M_PI / 2.4);
        // The id is part of the kind, so each jewel gets materials in its own colour; add_glow_()
        // reads the "jewel:" prefix to choose the stronger beam.
        add_glow_("jewel:" + def->id, c, JEWEL_BEAM, 10);
    } else if (def && def->is_technique()) {
        const Color c = tree_color(def->tree);
        label_color = c;
        // Only blade and bow have their own proportions; the other trees share the wide, book-like
        // box.
        const glm::vec3 size = def->tree == "blade" ? glm::vec3(0.09f, 0.03f, 0.42f)
                               : def->tree == "bow" ? glm::vec3(0.05f, 0.02f, 0.46f)
                                                    : glm::vec3(0.3f, 0.09f, 0.38f);
        body->mesh = Mesh::from_surface(primitives::box(size));
        // The yaw comes from the object's address, so drops lying together do not line up. The
        // shift discards low bits that alignment tends to make equal, and fmod brings the rest
        // within about one turn. It differs between runs and clients, so nothing may depend on it.
        const float yaw = static_cast<float>(std::fmod(static_cast<double>(reinterpret_cast<uintptr_t>(this) >> 4), 6.283));
        body->set_rotation({0.25f, yaw, 0.15f});
        body->material_override = emissive(color_darkened(c, 0.25f), c * 0.45f);
        add_glow_("technique:" + def->tree, c, TECHNIQUE_BEAM, 7);
    } else if (item) {
        const Color c = rarity_color(item->rarity);
        label_color = c;
        body->mesh = Mesh::from_surface(primitives::sphere(0.18f, 0.3f));
        body->material_override = emissive(color_darkened(c, 0.3f), c * 0.5f);
        big_label_ = item->rarity == "legendary" || item->upgrade >= HIGH_UPGRADE;
        // Rarity wins over upgrade: a magic item at HIGH_UPGRADE keeps its 3 m beam and 5 sparks
        // and gains only the big label. The 4 m upgrade glow is for rarities without an entry.
        auto beam = BEAM_HEIGHT.find(item->rarity);
        if (beam != BEAM_HEIGHT.end()) {
            const int sparks = item->rarity == "magic" ? 5 : item->rarity == "rare" ? 8 : LEGENDARY_SPARKS;
            add_glow_(item->rarity, c, beam->second, sparks);
        } else if (item->upgrade >= HIGH_UPGRADE) {
            add_glow_("upgrade", UPGRADE_COLOR, 4.0f, 8);
        }
    }
    // The colour may come from a palette with another alpha; the name has to be opaque.
    label_color.a = 1.0f;
    if (item) {
        auto* l = make_child<Label3D>("Label");
        label_ = l;
        l->set_text(item->display_name());
        l->pixel_size = 0.005f;
        l->billboard = true;
        l->no_depth_test = true;
        l->set_modulate(label_color);
        if (big_label_) {
            l->set_font_size(40);
            l->set_outline_size(10);
            l->set_outline_modulate({0.25f, 0.08f, 0.0f, 1.0f});
            l->set_position({0.0f, 0.95f, 0.0f});
        } else {
            l->set_font_size(32);
            l->set_outline_size(8);
            l->set_position({0.0f, 0.8f, 0.0f});
        }
        // Hidden until process() finds a player near or the show_loot action held.
        l->hide();
    }
    // Arrival bounce: up to 0.9 m in 0.18 s, back to 0.25 m in 0.3 s.
    if (tree()) {
        // Only the body is tweened, so the pickup shape and the label stay still. The last step
        // ends at the height the body was given above.
        auto tw = create_tween();
        tw->tween_position(body, glm::vec3(0.0f, 0.9f, 0.0f), 0.18).ease(Ease::OUT);
        tw->tween_position(body, glm::vec3(0.0f, 0.25f, 0.0f), 0.3).ease(Ease::OUT_BOUNCE);
    }
}

namespace {
// A ground disc's look: unshaded, additive, unfogged, a radial fade from white at the centre.
std::shared_ptr<StandardMaterial> disc_material(Color color, float alpha) {
    // Static, so the texture is made once and shared by the discs of all kinds.
    static const TexturePtr fade = FxKit::make_dot_texture(64);
    auto m = StandardMaterial::make(Color(color.r, color.g, color.b, alpha));
    m->unshaded = true;
    m->transparency = StandardMaterial::Transparency::ALPHA;
    m->blend = StandardMaterial::Blend::ADD;
    m->no_fog = true;
    m->albedo_texture = fade;
    return m;
}

// A shared mesh object of the effect kit standing on the drop's ground: a tube of a width and
// height, or a ground square of a size.
MeshInstance3D* stand_tube(Node3D* on, std::string name, MaterialPtr m, float width, float height) {
    auto t = FxKit::tube(std::move(m));
    t->set_name(std::move(name));
    t->set_scale({width, height, width});
    // Raised by half its height so that a tube centred on its origin stands on the ground: a 9 m
    // beam is centred at 4.5 m.
    t->set_position({0.0f, height * 0.5f, 0.0f});
    return on->add_child(std::move(t));
}
MeshInstance3D* lay_square(Node3D* on, std::string name, MaterialPtr m, float size, float lift) {
    auto g = FxKit::ground(std::move(m));
    g->set_name(std::move(name));
    g->set_scale({size, 1.0f, size});
    g->set_position({0.0f, lift, 0.0f});
    return on->add_child(std::move(g));
}
}  // namespace

// Adds beam, disc and sparks, plus a core and a seal for "legendary". The kind must determine the
// colour: materials are built from the first drop of a kind and reused as they are, so a different
// colour passed later would change only the sparks. Height and spark count still apply to each
// drop.
void LootDrop::add_glow_(const std::string& kind, Color color, float height, int sparks) {
    glow_kind_ = kind;
    const bool legendary = kind == "legendary";
    const bool strong = legendary || kind.rfind("technique:", 0) == 0 || kind.rfind("jewel:", 0) == 0;
    // operator[] creates an empty list for a new kind, which is what triggers the build below. The
    // order of the pushes is fixed by the indices used later: 0 beam, 1 disc, and for "legendary"
    // also 2 core and 3 seal.
    auto& mats = glow_table()[kind];
    if (mats.empty()) {
        const glm::vec3 rgb(color);
        mats.push_back(FxKit::shader_material(FxKit::PILLAR, {{"color", rgb},
                                                              {"rim", legendary ? 0.45f : 0.0f},
                                                              {"rise", legendary ? 1.1f : 0.7f},
                                                              {"pulse", legendary ? 1.6f : 1.0f},
                                                              {"intensity", strong ? 1.0f : 0.75f},
                                                              {"whiten", legendary ? 0.05f : 0.3f}}));
        mats.push_back(disc_material(color, legendary ? 0.7f : 0.55f));
        if (legendary) {
            mats.push_back(FxKit::shader_material(FxKit::PILLAR, {{"color", glm::vec3(color_lightened(color, 0.3f))},
                                                                  {"rim", 0.0f},
                                                                  {"rise", 2.2f},
                                                                  {"pulse", 1.4f},
                                                                  {"intensity", 1.0f}}));
            mats.push_back(FxKit::shader_material(FxKit::MAGIC_SEAL, {{"color", rgb},
                                                                      {"intensity", 0.9f},
                                                                      {"outer_spin", 0.35f},
                                                                      {"inner_spin", -0.6f}}));
        }
    }
    const float width = legendary ? LEGENDARY_BEAM_RADIUS * 2.0f : kind.rfind("technique:", 0) == 0 ? 0.55f : 0.45f;
    stand_tube(this, "Beam", mats[0], width, height);
    const float across = kind == "magic" ? 1.2f : legendary ? 2.4f : 1.6f;
    lay_square(this, "Disc", mats[1], across, 0.04f);
    // Sparkles drifting up the beam from the start.
    auto sp = FxKit::sparks(sparks, legendary ? 2.2f : 1.4f, color_lightened(color, 0.3f), legendary ? 0.1f : 0.08f);
    sp->set_name("Sparks");
    auto& s = sp->system;
    s.shape = ParticleSystem::Shape::SPHERE;
    s.sphere_radius = legendary ? 0.6f : 0.35f;
    s.direction = glm::vec3(0.0f, 1.0f, 0.0f);
    s.spread = 20.0f;
    s.gravity = glm::vec3(0.0f, 0.5f, 0.0f);
    s.velocity_min = legendary ? 0.8f : 0.3f;
    s.velocity_max = legendary ? 2.2f : 0.8f;
    sp->set_position({0.0f, 0.3f, 0.0f});
    add_child(std::move(sp))->set_emitting(true);
    if (legendary) {
        // A thin inner tube, 8% taller than the beam so that it shows above it: 1.08 * 9 = 9.72 m.
        stand_tube(this, "Core", mats[2], 0.34f, 1.08f * BEAM_HEIGHT.at("legendary"));
        // Lies 0.01 above the disc, because two squares in the same plane would flicker.
        lay_square(this, "Seal", mats[3], LEGENDARY_SEAL_SIZE, 0.05f);
    }
}

void LootDrop::process(double delta) {
    if (body_ && spin_ != 0.0f) body_->rotate_y(spin_ * static_cast<float>(delta));
    // Gold has no label, so its frame ends here; the spin comes first because it needs none.
    if (!label_ || !tree()) return;
    // Holding the action shows the names at any distance. Otherwise one member of the "player"
    // group within NAME_DISTANCE is enough.
    bool near = Input::instance().is_action_pressed("show_loot");
    if (!near)
        for (Node* n : tree()->nodes_in_group("player"))
            if (n->is_3d() && glm::distance(static_cast<Node3D*>(n)->global_position(), global_position()) <= NAME_DISTANCE)
                near = true;
    label_->set_visible(near);
}

void LootDrop::on_body_entered_(PhysicsBody3D* body) {
    if (body && body->is_in_group("player") && !is_queued_for_deletion()) pick_up();
}

// True only when the whole drop was taken here and the node is on its way out. False covers a
// request sent to the owner, no character, no payload and a full or partly full bag; in these
// cases the drop stays, perhaps with a smaller count.
bool LootDrop::pick_up() {
    if (is_queued_for_deletion()) return false;
    // The owner alone decides who gets a shared drop, so two players reaching for it cannot both
    // take it. Nothing changes here until the answer reaches on_picked().
    if (!net_id.empty() && net_owner != local_user_id) {
        if (send_event) send_event("pick", Json{{"d", net_id}});
        return false;
    }
    CharacterState* c = current_character();
    if (!c) return false;
    EventBus* bus = EventBus::instance;
    if (is_gold()) {
        c->gold += gold;
        log::info(strf("[loot] +%d de oro (total %d)", {gold, c->gold}));
    } else if (item) {
        const int64_t before = item->count;
        // The bag is given a copy, so this item's count can be adjusted afterwards; the result is
        // how many did not fit.
        const int64_t left = c->inventory.add(item->copy());
        if (left > 0) {
            // Part of it fit: the bag shows what went in, the rest stays here.
            const int64_t fit = before - left;
            // With 10 on the ground and room for 6, left is 4 and fit is 6: the drop keeps 4 and
            // the event reports a copy of 6.
            item->count = left;
            log::info("[loot] inventario lleno");
            if (fit > 0 && bus) {
                bus->inventory_changed.emit();
                bus->loot_picked.emit(0, item->copy(fit));
            }
            // Part of one's own shared drop went into the bag: the others drop their copies
            // and what is left lies here for oneself alone, so nothing exists twice.
            if (fit > 0 && !net_id.empty()) {
                // Has to be sent before make_local(), which clears the id it carries.
                if (send_event) send_event("picked", Json{{"d", net_id}, {"to", local_user_id}});
                make_local();
            }
            // When nothing fitted, a shared drop is still shared and others can ask for it.
            return false;
        }
        log::info(strf("[loot] juntaste %s (%s)", {item->display_name(), item->rarity}));
        if (bus) bus->inventory_changed.emit();
    } else {
        return false;
    }
    // Only the owner gets here with an id, since other clients returned above. A drop granted
    // through on_picked() had its id cleared first, so it is not announced a second time.
    if (!net_id.empty() && send_event) send_event("picked", Json{{"d", net_id}, {"to", local_user_id}});
    if (bus) bus->loot_picked.emit(is_gold() ? gold : 0, is_gold() ? nullptr : item);
    queue_free();
    return true;
}

// ---- shared drops

void LootDrop::make_local() {
    // The empty id alone marks a drop as local; net_owner may keep its old value because it is
    // compared only together with an id.
    net_id.clear();
    if (is_in_group(NET_GROUP)) remove_from_group(NET_GROUP);
}

// Matches id and owner together, so a message about one user's drop cannot reach another's. Drops
// queued for deletion are skipped, and a null tree or empty id gives null, which on_pick() and
// on_picked() rely on for messages without a usable "d".
LootDrop* LootDrop::net_drop(SceneTree* tree, const std::string& id, const std::string& owner) {
    if (!tree || id.empty()) return nullptr;
    for (Node* n : tree->nodes_in_group(NET_GROUP)) {
        auto* d = dynamic_cast<LootDrop*>(n);
        if (d && !d->is_queued_for_deletion() && d->net_id == id && d->net_owner == owner) return d;
    }
    return nullptr;
}

namespace {

// A missing or non-string field becomes an empty string, which the callers treat as no match.
std::string text_of(const Json& data, const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Removes a copy at once from the shared group (the node itself goes at the frame's end).
void remove_copy(LootDrop* d) {
    d->make_local();
    d->queue_free();
}

}  // namespace

// Makes the local copy of a drop announced by another client. The message is checked field by
// field and anything unexpected returns null before a node exists.
LootDrop* LootDrop::on_drop(SceneTree* tree, const Json& data, const std::string& sender) {
    if (!tree || !data.is_object() || sender.empty()) return nullptr;
    const std::string id = text_of(data, "d");
    // An id is the dropper's own: the first 8 characters of its user id, "-", a count.
    if (id.empty() || id.rfind(sender.substr(0, 8) + "-", 0) != 0) return nullptr;
    // A repeated announcement must not put a second copy on the ground.
    if (net_drop(tree, id, sender)) return nullptr;
    // The copy becomes a sibling of the local player, so without a player in the world there is
    // nowhere to put it.
    Node* player = foe::local_player(tree->root());
    if (!player || !player->parent()) return nullptr;
    auto p = data.find("p");
    if (p == data.end() || !p->is_array() || p->size() != 3) return nullptr;
    glm::vec3 at;
    for (size_t i = 0; i < 3; ++i) {
        const Json& v = (*p)[i];
        if (!v.is_number()) return nullptr;
        const double x = v.get<double>();
        // Checked as a double, before narrowing to float: infinities, NaN and points beyond FAR on
        // an axis are refused.
        if (!std::isfinite(x) || std::abs(x) > FAR) return nullptr;
        at[static_cast<int>(i)] = static_cast<float>(x);
    }
    const DataRegistry* reg = DataRegistry::instance;
    auto i = data.find("i");
    if (!reg || !reg->progression || i == data.end()) return nullptr;
    ErrorList errors;
    ItemPtr item = ItemInstance::from_peer(*i, reg->items, errors, "drop", *reg->progression,
                                           reg->progression->upgrade_max);
    // Any reported error refuses the drop, even if an item came back.
    if (!item || !errors.empty()) return nullptr;
    return spawn_dropped(player->parent(), item, at, id, sender);
}

// Answers a request on the owner's side. The lookup uses the local user id, so requests for drops
// owned by others find nothing. The first request wins: the copy loses its id at once, and a
// second request in the same frame no longer matches.
void LootDrop::on_pick(SceneTree* tree, const Json& data, const std::string& sender) {
    if (!data.is_object() || sender.empty()) return;
    LootDrop* d = net_drop(tree, text_of(data, "d"), local_user_id);
    if (!d) return;
    // Sent first, because remove_copy() clears net_id.
    if (send_event) send_event("picked", Json{{"d", d->net_id}, {"to", sender}});
    remove_copy(d);
}

void LootDrop::on_picked(SceneTree* tree, const Json& data, const std::string& sender) {
    if (!data.is_object()) return;
    // The sender is the owner in this lookup, so only the owner's own message can settle a drop.
    LootDrop* d = net_drop(tree, text_of(data, "d"), sender);
    if (!d) return;
    if (text_of(data, "to") == local_user_id) {
        // Clearing the id first lets pick_up() pass the ownership check and keeps it from
        // announcing the pick again. If the bag is full, the item stays here as a local drop.
        d->make_local();
        d->pick_up();
    } else {
        remove_copy(d);
    }
}

// Requests are answered only by the owner's client, so copies whose owner is gone could not be
// granted any more.
void LootDrop::forget_owner(SceneTree* tree, const std::string& owner) {
    if (!tree) return;
    for (Node* n : tree->nodes_in_group(NET_GROUP))
        if (auto* d = dynamic_cast<LootDrop*>(n); d && d->net_owner == owner) remove_copy(d);
}

// One's own drops stay as local ones and copies of others' go, so each shared item is left with
// its owner alone.
void LootDrop::end_sharing(SceneTree* tree) {
    if (!tree) return;
    for (Node* n : tree->nodes_in_group(NET_GROUP)) {
        auto* d = dynamic_cast<LootDrop*>(n);
        if (!d) continue;
        if (d->net_owner == local_user_id)
            d->make_local();
        else
            remove_copy(d);
    }
}

}  // namespace virla::world
