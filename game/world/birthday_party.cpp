/*
 * Runs a lake area away from the village, reached through one mushroom ring and left through
 * another, in either a party mode or a sailing mode. enter() builds the area on first use,
 * set_mode_() swaps the parts that belong to one mode, and process() then drives rings, boats,
 * gift, balloons and show. In a shared session the host announces its moves and guests follow
 * through on_travel() and on_clock(). Daylight, weather and the outer horizons are shared with the
 * rest of the world, so enter() changes them and leave_() puts them back. Most nodes are held
 * weakly and looked up again before use.
 */
#include "game/world/birthday_party.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <glm/gtc/matrix_transform.hpp>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/physics_world.h"
#include "engine/render/multimesh.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/label.h"
#include "game/character/character_model.h"
#include "game/character/equipment_view.h"
#include "game/character/kitten_look.h"
#include "art/art_registry.h"
#include "art/kitten/kitten_body.h"
#include "game/services/data_registry.h"
#include "game/world/interactables.h"
#include "game/world/lagoon_fauna.h"
#include "game/world/lagoon_scenery.h"
#include "game/world/sea_hunt.h"
#include "game/mobs/mob_night.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/scenery/ambience.h"
#include "game/scenery/day_night.h"
#include "game/scenery/horizon.h"
#include "game/scenery/pond.h"
#include "game/scenery/weather.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/ground_math.h"
#include "game/services/i18n.h"
#include "game/services/online.h"
#include "game/style/ui_theme.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/one_shot_fx.h"
#include "game/world/sailboat.h"
#include "game/world/lake_show.h"
#include "game/world/party_guests.h"
#include "game/world/party_music.h"

namespace virla {

namespace {
constexpr float PI = 3.14159265359f;
constexpr double NOTICE_STAY = 4.5, NOTICE_FADE = 0.8;

std::shared_ptr<StandardMaterial> plain(const Color& c, float roughness = 0.8f) {
    auto m = StandardMaterial::make(c);
    m->roughness = roughness;
    return m;
}

MeshInstance3D* box(Node3D* parent, const std::string& name, const glm::vec3& size, const glm::vec3& centre, const Color& c) {
    auto* mi = parent->make_child<MeshInstance3D>(name);
    mi->mesh = Mesh::from_surface(primitives::box(size));
    mi->material_override = plain(c, 0.5f);
    mi->set_position(centre);
    return mi;
}

// All copies share one mesh and one material, and the transforms are relative to the new node. An
// empty list gives a node with zero instances.
MultiMeshInstance3D* instances(Node3D* parent, const std::string& name, Surface s, const Color& c, const std::vector<glm::mat4>& at) {
    auto mm = std::make_shared<MultiMesh>();
    mm->mesh = Mesh::from_surface(std::move(s));
    mm->set_instance_count(static_cast<int>(at.size()));
    for (std::size_t i = 0; i < at.size(); ++i) mm->set_instance_transform(static_cast<int>(i), at[i]);
    auto* mi = parent->make_child<MultiMeshInstance3D>(name);
    mi->multimesh = mm;
    mi->material_override = plain(c, 0.5f);
    return mi;
}

// Missing and wrongly typed values both read as empty, so message handlers have one fallback case:
// a numeric "place" acts like no place at all.
std::string text_of(const Json& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Just a real boolean true counts; 1 or the text "true" reads as false.
bool flag_of(const Json& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_boolean() && it->get<bool>();
}

// A ring of nine glowing mushrooms with sparkles rising from it.
std::unique_ptr<Node3D> mushroom_ring(const std::string& name, const Color& color) {
    auto ring = std::make_unique<Node3D>(name);
    auto cap_mat = StandardMaterial::make(color);
    cap_mat->emission_enabled = true;
    cap_mat->emission = color;
    cap_mat->emission_energy = 1.6f;
    const MeshPtr stem = Mesh::from_surface(primitives::cylinder(0.05f, 0.07f, 0.22f, 8, 1));
    const MeshPtr cap = Mesh::from_surface(primitives::sphere(0.22f, 0.22f, 12, 4));
    for (int i = 0; i < 9; ++i) {
        // Steps of 40 degrees, with angle zero toward +z. For i = 3 the angle is 120 degrees,
        // which puts the mushroom at x = 0.87 and z = -0.5 times the ring radius.
        const float a = 2.0f * PI * i / 9.0f;
        const glm::vec3 at(std::sin(a) * PartyGrounds::RING_RADIUS, 0.0f, std::cos(a) * PartyGrounds::RING_RADIUS);
        auto* s = ring->make_child<MeshInstance3D>(strf("Tallo%d", {i}));
        s->mesh = stem;
        s->material_override = plain({0.95f, 0.92f, 0.85f, 1.0f});
        s->set_position(at + glm::vec3(0.0f, 0.11f, 0.0f));
        auto* c = ring->make_child<MeshInstance3D>(strf("Sombrero%d", {i}));
        c->mesh = cap;
        c->material_override = cap_mat;
        c->set_position(at + glm::vec3(0.0f, 0.2f, 0.0f));
    }
    auto sparks = FxKit::sparks(16, 1.8f, color_lightened(color, 0.3f), 0.08f);
    sparks->set_name("Chispas");
    auto& sys = sparks->system;
    sys.shape = ParticleSystem::Shape::RING;
    sys.ring_radius = 0.8f * PartyGrounds::RING_RADIUS;
    sys.ring_axis = {0.0f, 1.0f, 0.0f};
    sys.direction = {0.0f, 1.0f, 0.0f};
    sys.spread = 10.0f;
    sys.velocity_min = 0.3f;
    sys.velocity_max = 0.8f;
    sys.gravity = glm::vec3(0.0f);
    auto* sp = ring->add_child(std::move(sparks));
    // The ring is still outside the tree here, so emission starts in a deferred call. The weak
    // reference turns that call into nothing if the particles are freed first.
    WeakRef<CpuParticles3D> later(sp);
    ring->call_deferred([later] {
        if (CpuParticles3D* p = later.get()) p->set_emitting(true);
    });
    return ring;
}
}  // namespace

BirthdayParty* BirthdayParty::instance = nullptr;

BirthdayParty::BirthdayParty(std::string name) : Node3D(std::move(name)), music_(std::make_unique<PartyMusic>()) {}

BirthdayParty::~BirthdayParty() {
    // A newer party may have taken over the pointer, so it is cleared just when it still names
    // this one.
    if (instance == this) instance = nullptr;
}

// Reuses the current party while it is in the tree and otherwise makes one under the parent, which
// owns it. The result is null when there is neither a live party nor a parent.
BirthdayParty* BirthdayParty::ensure(Node* parent) {
    if (instance && instance->is_inside_tree()) return instance;
    if (!parent) return nullptr;
    return parent->make_child<BirthdayParty>();
}

void BirthdayParty::install() {
    MobNight::event_makers["birthday"] = [](Node* night) { ensure(night); };
    // Reads instance at call time, so the hook also answers, with false, when no party exists.
    Ambience::party_holds_player = [] { return instance && instance->is_inside(); };
}

// The today hook, when set, replaces the system clock and must give a month and day that both
// count from 1. In a session the answer is worked out by whoever walks into the ring, and guests
// get it as the "f" flag instead.
bool BirthdayParty::is_birthday() {
    std::pair<int, int> date;
    if (today) {
        date = today();
    } else {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // tm_mon counts from zero, so October arrives as 9 and becomes 10.
        date = {local.tm_mon + 1, local.tm_mday};
    }
    return date.first == 10 && (date.second == 19 || date.second == 20);
}

std::string BirthdayParty::my_id() { return LagoonSession::get().my_id(); }

Json BirthdayParty::clock_fields() {
    // on_clock() reads these same two keys. Without a party the place is empty and the flag false,
    // which tells guests that the host is outside.
    const BirthdayParty* p = instance;
    return Json{{"in", p && p->is_inside() ? "cumple" : ""}, {"f", p ? p->fiesta : false}};
}

// ---- life in the world

void BirthdayParty::enter_tree() {
    instance = this;
    // Made once; a party that leaves the tree and comes back keeps its show.
    if (!show_.get()) show_ = make_child<LakeShow>();
    Online& online = Online::get();
    // These callbacks hold a plain this, so their ids are kept for exit_tree() to unregister them.
    // Left registered, they would run on a destroyed party.
    handlers_.push_back(online.on_event("cumple", [this](const Json& d, const std::string& s) { on_net(d, s); }));
    handlers_.push_back(online.on_event("travel", [this](const Json& d, const std::string& s) { on_travel(d, s); }));
    handlers_.push_back(online.on_event("clock", [this](const Json& d, const std::string& s) { on_clock(d, s); }));
    if (EventBus::instance)
        EventBus::instance->player_respawned.connect(this, [this] {
            // Coming back from a fall inside takes the player out, as leaving does.
            if (inside_) leave_(false);
        });
}

void BirthdayParty::ready() {
    // The ground probe and the new child wait for a deferred call, and the weak reference covers a
    // party freed in the meantime.
    WeakRef<BirthdayParty> self(this);
    call_deferred([self] {
        if (BirthdayParty* p = self.get()) p->place_entrance_();
    });
}

void BirthdayParty::exit_tree() {
    if (Online::instance)
        for (int h : handlers_) Online::instance->off_event(h);
    handlers_.clear();
    if (EventBus::instance) EventBus::instance->player_respawned.disconnect_all(this);
    if (instance == this) instance = nullptr;
    // Leaving the tree from inside the area skips leave_(), so the daylight overrides and hidden
    // horizons are put back here as well.
    DayNight::clear_air = false;
    DayNight::shown_time = -1.0;
    hide_outer_horizons_(false);
}

void BirthdayParty::place_entrance_() {
    // An existing ring ends the call, so repeated calls don't stack rings.
    if (entrance_.get() || !is_inside_tree()) return;
    glm::vec3 at = ENTRANCE;
    if (PhysicsWorld* world = PhysicsWorld::of(tree())) {
        // Probes from 40 above to 40 below the nominal spot and sits the ring on whatever it
        // meets. Without a physics world or a hit, the ring stays at the nominal height.
        RayQuery q;
        q.from = ENTRANCE + glm::vec3(0.0f, 40.0f, 0.0f);
        q.to = ENTRANCE - glm::vec3(0.0f, 40.0f, 0.0f);
        q.collision_mask = 1;
        if (auto hit = world->intersect_ray(q)) at = hit->position;
    }
    Node3D* ring = add_child(mushroom_ring("AnilloEntrada", ENTRANCE_COLOR));
    ring->set_global_position(at);
    entrance_ = ring;
}

Player* BirthdayParty::player_() const {
    if (!is_inside_tree()) return nullptr;
    // A player queued for deletion can still be in the group, so it is passed over in favour of
    // its replacement.
    for (Node* n : tree()->nodes_in_group("player"))
        if (auto* p = dynamic_cast<Player*>(n); p && !p->is_queued_for_deletion()) return p;
    return nullptr;
}

// ---- per frame

void BirthdayParty::process(double delta) {
    photo_clock_ += delta;
    Player* p = player_();
    if (!p) return;
    since_ += delta;
    LagoonSession& net = LagoonSession::get();
    if (!inside_) {
        Node3D* ring = entrance_.get();
        // since_ restarts on entering and leaving, so a player who has just arrived near a ring
        // isn't sent straight back. Resetting it after the guest's message also spaces out the
        // repeats.
        if (ring && since_ > RING_WAIT && ground::distance(p->global_position(), ring->global_position()) < RING_RADIUS) {
            if (net.guest()) {
                if (p->combat) p->combat->say(I18n::t(GUESTS_WAIT));
                since_ = 0.0;
            } else {
                enter(is_birthday());
            }
        }
        return;
    }
    party_time_ += delta;
    if (since_ > RING_WAIT && ground::distance(p->global_position(), CENTER + EXIT) < RING_RADIUS) {
        leave();
        return;
    }
    // The flag tells a blow made here from one that arrived: on_net() passes false for the same
    // action.
    if (fiesta && candles_lit_ && ground::distance(p->global_position(), CENTER) < BLOW_RADIUS) blow(true);
    keep_on_islet_(p);
    show_step_(delta);
    if (!fiesta) {
        // A player who joins or leaves while we sail gets or loses its boat.
        std::vector<std::string> ids;
        for (const LagoonSession::Peer& peer : net.peers(*tree())) ids.push_back(peer.id);
        // ensure_boats() stores the ids sorted and without our own. Sorting here keeps a mere
        // change of order from looking like a change of members.
        std::sort(ids.begin(), ids.end());
        if (ids != peer_ids_) ensure_boats();
    }
    step_gift_(p);
    if (fiesta) {
        // The balloons float round the party circle.
        if (auto* balloons = party_root_ ? party_root_->get_node_as<MultiMeshInstance3D>("Globos") : nullptr) {
            const float t = static_cast<float>(party_time_);
            for (int i = 0; i < 18; ++i) {
                // Spreads 18 balloons from 40 to 320 degrees, on three radii and at four heights.
                // For i = 5 that is about 122 degrees, RADIUS - 1.1 and a height of 4.7 before the
                // bobbing. The count must match the instances made in build_party_().
                const float a = (40.0f + 280.0f * i / 17.0f) * PI / 180.0f;
                const float r = RADIUS - 2.5f + 0.7f * (i % 3);
                const float h = 4.2f + 0.5f * (i % 4) + 0.25f * std::sin(1.3f * t + i);
                balloons->multimesh->set_instance_transform(i, glm::translate(glm::mat4(1.0f), {std::sin(a) * r, h, std::cos(a) * r}));
            }
        }
    }
    fade_notices_(delta);
}

void BirthdayParty::keep_on_islet_(Player* p) {
    // Someone aboard has to cross the water round the islets, so the pull back applies on foot
    // alone.
    Sailboat* riding = boat();
    if (riding && riding->is_aboard()) return;
    const glm::vec3 at = p->global_position();
    for (const PartyGrounds::Islet& islet : PartyGrounds::ISLETS) {
        const glm::vec3 c = PartyGrounds::islet_world(islet);
        const float r = islet.radius;
        const float d = ground::distance(at, c);
        // The band decides who belongs to an islet. With a radius of 5, a player at 5.6 is set
        // back to 5.25, one at 4 walks freely, and one at 8.5 counts as being elsewhere. Height is
        // kept.
        if (d > 1.05f * r && d < 1.6f * r) {
            const glm::vec3 dir = ground::flat_unit(at - c);
            p->set_global_position({c.x + dir.x * 1.05f * r, at.y, c.z + dir.z * 1.05f * r});
            return;
        }
    }
}

// ---- entering and leaving

void BirthdayParty::enter(bool party) {
    Player* p = player_();
    if (!p) return;
    LagoonSession& net = LagoonSession::get();
    DayNight::clear_air = true;
    // Guests leave the weather alone; the host or a lone player moves it to follow a fixed point.
    if (Weather::instance && !net.guest()) Weather::instance->follow = glm::vec3(0.0f);
    DayNight::shown_time = show_done ? SHOW_DUSK : PARTY_TIME;
    // The mode and the boats need the area and the pond, so building comes first. Later visits
    // reuse the area and just switch the mode.
    if (!built()) build_();
    set_mode_(party);
    if (net.hosting()) {
        // Read before the teleport below, so guests receive the place where the host stepped in.
        const glm::vec3 at = p->global_position();
        net.send("travel", {{"place", "cumple"}, {"f", party}, {"x", at.x}, {"z", at.z}});
    }
    inside_ = true;
    hide_outer_horizons_(true);
    since_ = 0.0;
    party_time_ = 0.0;
    p->teleport(CENTER + ARRIVAL + glm::vec3(0.0f, 0.1f, 0.0f));
    if (p->model) p->model->set_rotation({0.0f, PI, 0.0f});
    if (!party) {
        // Runs after set_mode_() has dropped the party boat, so boat_ ends up naming the player's
        // own boat.
        ensure_boats();
        ensure_hunt_();
    }
    // Stopping first clears whatever was playing before the party song is chosen; the sailing mode
    // enters in silence.
    music_->stop();
    if (party) music_->set(PartyMusic::Song::PARTY);
    FeatherBurst::spawn(this, CENTER + ARRIVAL + glm::vec3(0.0f, 1.0f, 0.0f), 30);
    log::info(strf("[cumple] entra a %s", {party ? strf("la fiesta de %s", {NAME}) : std::string("la Laguna del Faro")}));
}

void BirthdayParty::leave() { leave_(true); }

// With move_player false, as after a respawn, the player stays where they are and just the state
// of the visit ends.
void BirthdayParty::leave_(bool move_player) {
    LagoonSession& net = LagoonSession::get();
    if (SeaHunt* h = hunt_.get()) h->cancel();
    Player* p = player_();
    // Getting off the boat can move the player, so the position is taken beforehand and restored
    // after a fall.
    const glm::vec3 was = p ? p->global_position() : glm::vec3(0.0f);
    Sailboat* riding = boat();
    if (riding && riding->is_aboard()) {
        riding->get_off(true);
        // Taken out where it came back from a fall, not onto the dock.
        if (!move_player && p) p->teleport(was);
    }
    DayNight::clear_air = false;
    if (Weather::instance && !net.guest()) Weather::instance->follow.reset();
    DayNight::shown_time = -1.0;
    // Saved before the flag is cleared: a call made while already outside sends no message and
    // moves nobody.
    const bool was_inside = inside_;
    if (net.hosting() && was_inside) net.send("travel", {{"place", "back"}});
    inside_ = false;
    hide_outer_horizons_(false);
    since_ = 0.0;
    close_letter();
    music_->stop();
    if (LakeShow* show = show_.get()) show->stop_dusk();
    if (move_player && was_inside && p && entrance_.get()) p->teleport(entrance_->global_position() + glm::vec3(0.0f, 0.1f, 3.0f));
    log::info("[cumple] vuelve al bosque");
}

// The world's horizon rings stand round the village, far west of the area: from the lake
// their outer side would rise over the trees as a pale wall that the far plane cuts off.
void BirthdayParty::hide_outer_horizons_(bool hide) {
    // Shows exactly the horizons this party hid. Those that were already invisible were not
    // recorded and so stay hidden.
    if (!hide) {
        for (const WeakRef<Node3D>& h : hidden_horizons_)
            if (Node3D* n = h.get()) n->show();
        hidden_horizons_.clear();
        return;
    }
    // A filled list means the horizons are hidden already, as when enter() runs again for a change
    // of mode.
    if (!hidden_horizons_.empty() || !is_inside_tree()) return;
    std::function<void(Node*)> walk = [&](Node* n) {
        // Skips the party's own branch, so a horizon belonging to the area stays visible.
        if (n == this) return;
        if (auto* h = dynamic_cast<Horizon*>(n)) {
            if (h->visible()) {
                h->hide();
                hidden_horizons_.emplace_back(h);
            }
            return;
        }
        for (const auto& c : n->children()) walk(c.get());
    };
    walk(tree()->root());
}

// ---- the session's lead

void BirthdayParty::on_travel(const Json& data, const std::string&) {
    LagoonSession& net = LagoonSession::get();
    // Hosts and lone players ignore this message; they decide for themselves when to travel.
    if (!net.guest() || !data.is_object()) return;
    const std::string place = text_of(data, "place");
    if (place == "cumple") {
        const bool party = flag_of(data, "f");
        // A guest already inside enters again when the host's mode differs, which swaps the party
        // and sailing parts. A missing flag means sailing.
        if (!inside_ || fiesta != party) enter(party);
    } else if (place == "back") {
        if (inside_) leave();
    }
}

void BirthdayParty::on_clock(const Json& data, const std::string&) {
    LagoonSession& net = LagoonSession::get();
    if (!net.guest() || !data.is_object()) return;
    const std::string in = text_of(data, "in");
    // Acts on a change of the host's place, not on every clock message. A guest who joins late is
    // brought in, and one who has since come out isn't pulled in again by the next message. Going
    // back is left to on_travel().
    if (in == host_place_) return;
    host_place_ = in;
    if (in == "cumple" && !inside_) enter(flag_of(data, "f"));
}

void BirthdayParty::on_net(const Json& data, const std::string& sender) {
    if (!data.is_object()) return;
    const auto k = data.find("k");
    // A message without "k" counts as a blow, while a "k" that isn't text becomes empty and is
    // dropped below.
    const std::string kind = k == data.end() ? "blow" : (k->is_string() ? k->get<std::string>() : "");
    if (kind == "blow") {
        blow(false);
        return;
    }
    if (kind == "photo") {
        photo(false);
        return;
    }
    if (kind != "board" && kind != "unboard" && kind != "boat") return;
    const std::string owner = text_of(data, "b");
    // An empty owner stands for the party's shared boat. If word of it arrives before it has
    // appeared on this side, it is revealed now so the message has a boat to act on.
    if (owner.empty()) {
        if (!fiesta) return;
        Sailboat* b = party_boat();
        if (!b) b = reveal_party_boat();
        if (b) b->on_net(data, sender);
        return;
    }
    if (!inside_ || fiesta) return;
    // A peer's message can come before the per-frame check has noticed that peer, so its boat is
    // made first.
    ensure_boats();
    if (Sailboat* b = boat_of(owner)) b->on_net(data, sender);
}

// ---- modes and boats

void BirthdayParty::set_mode_(bool party) {
    fiesta = party;
    Player* p = player_();
    if (party) {
        for (auto& [owner, ref] : boats_)
            if (Sailboat* b = ref.get()) {
                // The rider must get off before the boat is queued for deletion, or the player
                // would be left aboard a node about to vanish.
                if (b->is_aboard()) b->get_off(true);
                drop_boat_(b);
            }
        boats_.clear();
        // Queued nodes remain reachable through weak references until they are really freed, so
        // the references are cleared by hand here and below.
        if (boat_.get() && boat_.get() != party_boat_.get()) boat_ = nullptr;
        remove_beam_();
        drop_hunt_();
        if (Node3D* h = harpooner_.get()) h->queue_free();
        if (Node3D* v = harpoon_seller_.get()) v->queue_free();
        harpooner_ = nullptr;
        harpoon_seller_ = nullptr;
        if (Label3D* s = sign_.get()) s->hide();
        if (!party_root_.get()) build_party_();
    } else {
        if (Sailboat* b = party_boat_.get(); b && b->is_aboard()) b->get_off(true);
        // Bunting, balloons, cake and guests hang under this root and go with it. The gift and its
        // label are held separately and are freed on their own.
        if (Node3D* root = party_root_.get()) root->queue_free();
        party_root_ = nullptr;
        guests_ = nullptr;
        if (LakeShow* show = show_.get()) show->end();
        forget_party_boat_();
        // Lit again, so the next party starts with candles to blow out.
        candles_lit_ = true;
        if (Node3D* g = gift_.get()) g->queue_free();
        if (Label3D* l = gift_label_.get()) l->queue_free();
        gift_ = nullptr;
        gift_label_ = nullptr;
        if (Label3D* s = sign_.get()) s->show();
    }
    (void)p;
}

void BirthdayParty::drop_boat_(Sailboat* b) {
    if (!b) return;
    b->queue_free();
}

void BirthdayParty::forget_party_boat_() {
    if (Sailboat* b = party_boat_.get()) drop_boat_(b);
    // Compared before party_boat_ is cleared; a boat_ that names some other boat is left alone.
    if (boat_.get() == party_boat_.get()) boat_ = nullptr;
    party_boat_ = nullptr;
}

// Returns a boat that isn't in the tree yet; the caller adds it under the area. home, landing and
// islands are in world terms, while the node's own position is relative to the area.
std::unique_ptr<Sailboat> BirthdayParty::new_boat_(const std::string& name, const std::string& owner, const std::string& shown,
                                                   const glm::vec3& home) {
    auto b = std::make_unique<Sailboat>(name);
    b->owner_id = owner;
    b->boat_name = shown;
    b->pond = pond_.get();
    b->islands = PartyGrounds::keep_out();
    b->landing = CENTER + PartyGrounds::landing();
    b->home_point = home;
    b->home_yaw = PI / 2.0f;
    // The area sits at the centre: its boats are placed in world terms.
    b->set_position(home - CENTER);
    b->set_rotation({0.0f, PI / 2.0f, 0.0f});
    return b;
}

void BirthdayParty::ensure_boats() {
    Node3D* area = area_.get();
    if (!area || !pond_.get()) return;
    LagoonSession& net = LagoonSession::get();
    std::vector<std::string> owners{net.my_id()};
    for (const LagoonSession::Peer& p : net.peers(*tree())) owners.push_back(p.id);
    // The sorted order picks the moorings, so machines that see the same members agree without
    // exchanging anything: ids c, a, b give a mooring 0, b mooring 1 and c mooring 2. Removing
    // duplicates keeps one boat per owner.
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());

    // Forgets boats that are gone or queued, then drops those whose owner has left. A departed
    // owner's boat stays while it has someone aboard, so it doesn't disappear under them.
    std::erase_if(boats_, [&](auto& entry) {
        Sailboat* b = entry.second.get();
        if (!b || b->is_queued_for_deletion()) return true;
        const bool listed = std::find(owners.begin(), owners.end(), entry.first) != owners.end();
        if (listed || b->is_aboard()) return false;
        drop_boat_(b);
        return true;
    });
    for (std::size_t i = 0; i < owners.size(); ++i) {
        const std::string& owner = owners[i];
        if (boat_of(owner)) continue;
        std::string shown;
        if (owner == net.my_id() && GameState::instance && GameState::instance->character)
            shown = GameState::instance->character->name;
        else
            shown = net.name_of(owner);
        // Falls back to a question mark when neither the character nor the session supplies a
        // name.
        if (shown.empty()) shown = "?";
        const glm::vec3 home = CENTER + PartyGrounds::mooring(PartyGrounds::first_mooring(), static_cast<int>(i));
        auto b = new_boat_("Velero_" + owner.substr(0, 8), owner, shown, home);
        b->islets = PartyGrounds::islets_world();
        boats_.emplace_back(owner, area->add_child(std::move(b)));
    }
    peer_ids_.assign(owners.begin(), owners.end());
    // Our own id is taken out because process() compares against peers alone. Keeping it would
    // make the lists differ and rebuild on every frame.
    std::erase(peer_ids_, net.my_id());
    boat_ = boat_of(net.my_id());
    if (!beam_.get()) add_beam_(CENTER + PartyGrounds::landing());
}

Sailboat* BirthdayParty::reveal_party_boat() {
    // Calling again returns the same boat. While another boat is still assigned, or before the
    // lake exists, nothing appears and the result is null.
    if (party_boat_.get()) return party_boat_.get();
    Node3D* area = area_.get();
    if (!area || !pond_.get() || boat_.get()) return nullptr;
    const glm::vec3 first = PartyGrounds::first_mooring();
    auto b = new_boat_("Velero", "", letter_data()["to"].get<std::string>(), CENTER + first);
    // Overrides the mooring position from new_boat_(): the boat appears out on the lake, while
    // home_point still names its mooring.
    b->set_position(LAKE + glm::vec3(85.0f, first.y, -12.0f));
    Sailboat* boat = area->add_child(std::move(b));
    party_boat_ = boat;
    boat_ = boat;
    FeatherBurst::spawn(this, boat->global_position() + glm::vec3(0.0f, 2.0f, 0.0f), 30);
    add_beam_(CENTER + PartyGrounds::landing());
    WeakRef<BirthdayParty> self(this);
    // Boarding shows that the boat was found, so the light at the landing goes out.
    boat->boarded.connect(this, [self] {
        if (BirthdayParty* p = self.get()) p->remove_beam_();
    });
    notice_(I18n::t(BOAT_WAITING));
    log::info("[cumple] aparece el velero");
    return boat;
}

Sailboat* BirthdayParty::boat_of(const std::string& owner) const {
    // A boat queued for deletion counts as missing, which lets ensure_boats() make a new one for
    // the same owner.
    for (const auto& [id, ref] : boats_)
        if (id == owner && ref.get() && !ref->is_queued_for_deletion()) return ref.get();
    return nullptr;
}

Sailboat* BirthdayParty::party_boat() const { return party_boat_.get(); }

Sailboat* BirthdayParty::boat() const {
    // A boat being ridden comes first, since it may belong to another player. The party's boat
    // isn't in this list and is reached through boat_.
    for (const auto& [id, ref] : boats_)
        if (Sailboat* b = ref.get(); b && b->is_aboard()) return b;
    return boat_.get();
}

void BirthdayParty::add_beam_(const glm::vec3& at) {
    if (beam_.get() || !area_.get()) return;
    auto mat = FxKit::shader_material(FxKit::PILLAR, {{"color", BEAM_COLOR}, {"rim", 0.45f}, {"rise", 1.1f}, {"pulse", 1.6f},
                                                      {"intensity", 1.0f}, {"whiten", 0.05f}});
    auto tube = FxKit::tube(mat);
    tube->set_name("Faro");
    Node3D* beam = area_->add_child(std::move(tube));
    beam->set_scale({1.0f, 7.0f, 1.0f});
    // The height is half of the vertical scale of 7. A global position can be set because the tube
    // is already under the area by now.
    beam->set_global_position(at + glm::vec3(0.0f, 3.5f, 0.0f));
    beam_ = beam;
}

void BirthdayParty::remove_beam_() {
    if (Node3D* b = beam_.get()) b->queue_free();
    beam_ = nullptr;
}

void BirthdayParty::notice_(const std::string& text) {
    // The layer is made with the first notice and reused by later ones. Each label is stored with
    // its age, starting at zero.
    Node* layer = get_node("UI");
    if (!layer) layer = add_child(std::make_unique<CanvasLayer>("UI", 7));
    auto* label = layer->make_child<Label>("Aviso", text);
    UiTheme::hud_label(*label, 40);
    label->set_font_color(NOTICE_COLOR);
    label->set_horizontal_alignment(HAlign::CENTER);
    label->set_anchors_preset(LayoutPreset::TOP_WIDE);
    label->set_offset(SIDE_TOP, 130.0f);
    notices_.emplace_back(label, 0.0);
}

void BirthdayParty::fade_notices_(double delta) {
    std::erase_if(notices_, [&](auto& n) {
        Label* label = n.first.get();
        if (!label) return true;
        n.second += delta;
        // Full strength for 4.5 seconds, then fading over 0.8. At an age of 4.9 the fade is 0.5
        // and the label is half transparent; at 5.3 it is freed and its entry removed.
        const double fade = std::clamp((n.second - NOTICE_STAY) / NOTICE_FADE, 0.0, 1.0);
        label->set_modulate({1.0f, 1.0f, 1.0f, static_cast<float>(1.0 - fade)});
        if (n.second < NOTICE_STAY + NOTICE_FADE) return false;
        label->queue_free();
        return true;
    });
}

void BirthdayParty::ensure_hunt_() {
    Node3D* area = area_.get();
    if (!area) return;
    if (!hunt_.get()) {
        const PartyGrounds::DockSpan d = PartyGrounds::dock_span();
        auto hunt = std::make_unique<SeaHunt>("CazaMarina");
        hunt->lake_center = CENTER + LAKE;
        hunt->lake_radii = LAKE_RADII;
        hunt->pond = pond_.get();
        for (const PartyGrounds::Circle& c : PartyGrounds::islets_world()) hunt->islets.emplace_back(c.x, c.z, c.radius);
        // The dock span is relative to the area, but the hunt works in world coordinates like its
        // lake centre and islets, so each bound is shifted by CENTER.
        hunt->dock = {CENTER.x + d.shore_x, CENTER.x + d.end_x, CENTER.z + d.axis_z, d.half_width};
        hunt->sign_at = CENTER + glm::vec3(d.shore_x + 3.5f, 0.0f, d.axis_z + DOCK_WIDTH + 2.5f);
        hunt_ = area->add_child(std::move(hunt));
    }
    // Called even when the hunt exists already; it has its own check against placing the seller
    // twice.
    place_harpooner_();
}

void BirthdayParty::drop_hunt_() {
    if (SeaHunt* h = hunt_.get()) {
        h->cancel();
        h->queue_free();
    }
    hunt_ = nullptr;
}

void BirthdayParty::place_harpooner_() {
    Node3D* area = area_.get();
    // The figure and the vendor are made together and cleared together by set_mode_(), so the
    // vendor reference stands for both.
    if (!area || harpoon_seller_.get()) return;
    const PartyGrounds::DockSpan d = PartyGrounds::dock_span();
    // Mirrors the hunt's sign across the dock: the sign stands on the +z side and she stands on
    // the -z side at the same distance.
    const glm::vec3 spot(d.shore_x + 3.5f, 0.0f, d.axis_z - DOCK_WIDTH - 2.5f);

    // Her record: the looks, and whatever of her gear the item data knows.
    std::shared_ptr<CharacterState> record;
    // Without progression data there is no record, and the figure is placed without the refresh
    // below.
    if (DataRegistry::instance && DataRegistry::instance->progression) {
        record = CharacterState::create(*DataRegistry::instance->progression, "Marea");
        for (const auto& [key, value] : ARPONERA_LOOK)
            if (std::string* field = record->look(key)) *field = value;
        for (const auto& [slot, item] : ARPONERA_GEAR)
            if (auto def = DataRegistry::instance->items.get(item)) record->inventory.equipped[slot] = ItemInstance::make(def);
    }
    auto body = std::make_unique<Node3D>("Marea");
    auto model = std::make_unique<CharacterModel>("Model");
    if (auto rig = art::ArtRegistry::instantiate(art::KittenBody::SCENE)) model->add_child(std::move(rig));
    auto* m = body->add_child(std::move(model));
    auto* view = body->make_child<EquipmentView>("EquipmentView");
    auto* gear = body->make_child<EquipmentController>("EquipmentController");
    auto* look = body->make_child<KittenAppearance>("KittenAppearance");
    // The view, gear and look parts must know the model before refresh() dresses it from the
    // record.
    view->model = m;
    view->equipment = gear;
    view->kitten = look;
    look->model = m;
    gear->skeleton = m->skeleton();
    body->set_position(spot);
    body->set_rotation({0.0f, PI / 2.0f, 0.0f});
    Node3D* placed = area->add_child(std::move(body));
    if (record) view->refresh(*record);
    harpooner_ = placed;

    auto seller = std::make_unique<Vendor>("VendedorArponera");
    seller->vendor_id = "arponera";
    seller->label_height = 1.95f;
    seller->set_position(spot);
    harpoon_seller_ = area->add_child(std::move(seller));
}

// ---- building the area

void BirthdayParty::build_() {
    auto root = std::make_unique<Node3D>("Fiesta");
    root->set_position(CENTER);
    Node3D* area = add_child(std::move(root));
    // Stored before the lake and scenery are built, so code reached from them can already find the
    // area.
    area_ = area;

    // The invisible floor, running on under the lake.
    auto* floor = area->make_child<StaticBody3D>("Piso");
    // The cylinder is 0.2 high and centred at -0.1, which puts its walking surface at height zero.
    floor->make_child<CollisionShape3D>("Forma", Shape3D::cylinder(PartyGrounds::LAWN, 0.2f))->set_position({0.0f, -0.1f, 0.0f});

    build_lake_(area);
    if (build_scenery) build_scenery(*this, *area);

    Node3D* exit = area->add_child(mushroom_ring("AnilloSalida", EXIT_COLOR));
    exit->set_position(EXIT);

    auto sign = UiTheme::world_label(I18n::t(LAGOON), {0.75f, 0.92f, 1.0f, 1.0f}, 3.1f);
    sign->set_name("Cartel");
    sign->set_font_size(64);
    sign->pixel_size = 0.01f;
    sign->set_outline_size(std::max(8, 64 / 8));
    sign->set_outline_modulate({0.35f, 0.12f, 0.25f, 1.0f});
    sign->no_depth_test = true;
    Label3D* s = area->add_child(std::move(sign));
    s->set_position({0.0f, 3.1f, 6.5f});
    sign_ = s;
}

void BirthdayParty::build_lake_(Node3D* area) {
    auto lake = std::make_unique<Pond>("Lago");
    lake->radii = LAKE_RADII;
    lake->lily_count = 48;
    lake->shore_width = 12.0f;
    lake->set_position(LAKE);
    Pond* pond = area->add_child(std::move(lake));
    // The pond's own collision is removed because the wall pieces built further down replace it
    // and leave an opening for the dock.
    if (Node* water_wall = pond->get_node("WaterCollision")) pond->remove_child(water_wall);
    pond_ = pond;

    // The dock, from its lake end to 2 m onto the land.
    const PartyGrounds::DockSpan d = PartyGrounds::dock_span();
    // With the shore at x = -20 and the lake end at -32 the length is 14 and the centre -25, so
    // the planks end at -18, two past the shore.
    const float length = d.shore_x + 2.0f - d.end_x;
    auto* dock = area->make_child<Node3D>("Muelle");
    box(dock, "Tablas", {length, 0.1f, DOCK_WIDTH}, {d.end_x + length / 2.0f, 0.03f, LAKE.z}, {0.62f, 0.44f, 0.28f, 1.0f});
    std::vector<glm::mat4> seams;
    // The small addition keeps an exact multiple of 0.6 from rounding down and losing a seam. A
    // length of 14 gives 23 seams.
    for (int i = 0; i < static_cast<int>(length / 0.6f + 1e-3f); ++i)
        seams.push_back(glm::translate(glm::mat4(1.0f), {d.end_x + 0.3f + 0.6f * i, 0.085f, LAKE.z}));
    instances(dock, "Juntas", primitives::box({0.05f, 0.02f, DOCK_WIDTH}), {0.42f, 0.28f, 0.16f, 1.0f}, seams);
    std::vector<glm::mat4> posts;
    // One pair of posts every 3 m plus the pair at the lake end: a span of 12 gives 5 rows, so 10
    // posts.
    const int rows = static_cast<int>((d.shore_x - d.end_x) / 3.0f) + 1;
    for (int r = 0; r < rows; ++r)
        for (float side : {-1.0f, 1.0f})
            posts.push_back(glm::translate(glm::mat4(1.0f), {d.end_x + 3.0f * r, 0.2f, LAKE.z + side * (DOCK_WIDTH / 2.0f + 0.05f)}));
    instances(dock, "Pilotes", primitives::cylinder(0.14f, 0.16f, 1.6f, 8, 1), {0.45f, 0.3f, 0.18f, 1.0f}, posts);

    // The shore wall: invisible boxes round the water, open where the dock meets the shore,
    // and along both sides and across the end of the dock.
    auto* wall = area->make_child<StaticBody3D>("Orilla");
    int n = 0;
    // Lays one box between two ground points, where the vector's y is world z. The extra 0.3 of
    // length makes neighbouring pieces overlap and closes the corners. The box is long along z, so
    // a span of (0, 3) needs no turn and (3, 0) needs 90 degrees.
    auto add_wall = [&](glm::vec2 a, glm::vec2 b) {
        const glm::vec2 span = b - a;
        const float len = glm::length(span);
        if (len < 1e-4f) return;
        auto* shape = wall->make_child<CollisionShape3D>(strf("Tramo%d", {n++}), Shape3D::box({0.3f, 2.0f, len + 0.3f}));
        const glm::vec2 mid = (a + b) * 0.5f;
        shape->set_position({mid.x, 1.0f, mid.y});
        shape->set_rotation({0.0f, std::atan2(span.x, span.y), 0.0f});
    };
    const glm::vec2 lake_xz(LAKE.x, LAKE.z);
    for (const auto& [a0, a1] : PartyGrounds::fence_spans(160, PartyGrounds::dock_gap()))
        add_wall(lake_xz + PartyGrounds::shore(a0), lake_xz + PartyGrounds::shore(a1));
    for (float side : {-1.0f, 1.0f}) {
        // Half the wall's thickness is added outside the dock's edge, so the full width of the
        // planks stays walkable.
        const float z = LAKE.z + side * (DOCK_WIDTH / 2.0f + 0.15f);
        add_wall({d.shore_x + 0.5f, z}, {d.end_x, z});
    }
    add_wall({d.end_x, LAKE.z - DOCK_WIDTH / 2.0f - 0.15f}, {d.end_x, LAKE.z + DOCK_WIDTH / 2.0f + 0.15f});

    // The islets, solid to walk on.
    auto islet_mat = StandardMaterial::make(Color(1.0f));
    islet_mat->vertex_color_use_as_albedo = true;
    islet_mat->roughness = 1.0f;
    for (std::size_t i = 0; i < PartyGrounds::ISLETS.size(); ++i) {
        const PartyGrounds::Islet& islet = PartyGrounds::ISLETS[i];
        Surface s = PartyGrounds::island_surface(islet.radius, static_cast<int>(7 * i + 3));
        auto* mi = area->make_child<MeshInstance3D>(strf("Islote%d", {static_cast<int>(i)}));
        // Copied before the surface is moved into the mesh. The collision then uses the same
        // triangles that are drawn, so feet meet the visible ground.
        const std::vector<glm::vec3> points = s.positions;
        const std::vector<uint32_t> indices = s.indices;
        mi->mesh = Mesh::from_surface(std::move(s));
        mi->material_override = islet_mat;
        mi->set_position(PartyGrounds::islet_center(islet));
        auto* body = mi->make_child<StaticBody3D>("Suelo");
        body->make_child<CollisionShape3D>("Forma", Shape3D::trimesh(points, indices));
    }
}

void BirthdayParty::build_party_() {
    Node3D* area = area_.get();
    if (!area) return;
    // Everything for the party hangs under this one node, which is what lets set_mode_() clear it
    // in a single step.
    auto* root = area->make_child<Node3D>("Cumple");
    party_root_ = root;
    const Color pastels[6] = {{1.0f, 0.72f, 0.8f, 1.0f}, {1.0f, 0.86f, 0.6f, 1.0f}, {0.72f, 0.9f, 1.0f, 1.0f},
                              {0.78f, 0.95f, 0.75f, 1.0f}, {0.88f, 0.78f, 1.0f, 1.0f}, {1.0f, 0.95f, 0.7f, 1.0f}};
    // Bunting: twelve posts on an arc that opens toward the arrival side, flags between them.
    std::vector<glm::mat4> posts;
    std::vector<glm::vec3> tops;
    for (int i = 0; i < 12; ++i) {
        // Posts run from 55 to 305 degrees with zero toward +z, which leaves a 110 degree opening
        // centred on that side.
        const float a = (55.0f + 250.0f * i / 11.0f) * PI / 180.0f;
        const glm::vec3 at(std::sin(a) * (RADIUS - 0.5f), 0.0f, std::cos(a) * (RADIUS - 0.5f));
        tops.push_back(at);
        posts.push_back(glm::translate(glm::mat4(1.0f), at + glm::vec3(0.0f, 1.8f, 0.0f)));
    }
    instances(root, "Postes", primitives::cylinder(0.09f, 0.11f, 3.6f, 8, 1), {1.0f, 0.95f, 0.88f, 1.0f}, posts);
    Surface flag;
    flag.positions = {{-0.275f, 0.3f, 0.0f}, {0.275f, 0.3f, 0.0f}, {0.0f, -0.3f, 0.0f}};
    flag.indices = {0, 1, 2};
    flag.generate_normals();
    auto flags_mm = std::make_shared<MultiMesh>();
    flags_mm->mesh = Mesh::from_surface(std::move(flag));
    flags_mm->use_colors = true;
    flags_mm->set_instance_count(12 * 7);
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 7; ++k) {
            const int idx = i * 7 + k;
            // Twelve posts have eleven gaps, so the last seven of the 84 slots have no string to
            // hang from and are scaled to nothing.
            if (i == 11) {
                flags_mm->set_instance_transform(idx, glm::scale(glm::mat4(1.0f), glm::vec3(0.0f)));
                continue;
            }
            // Flags sit at the middle of seven equal parts, clear of the posts. The sine makes the
            // string sag: the first flag hangs at about 3.27 and the fourth, at the centre, at
            // 2.8.
            const float t = (k + 0.5f) / 7.0f;
            glm::vec3 at = glm::mix(tops[i], tops[i + 1], t);
            at.y = 3.4f - 0.6f * std::sin(PI * t);
            const glm::vec3 line = tops[i + 1] - tops[i];
            glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
            // atan2 gives the direction of the string measured from z; taking off 90 degrees lines
            // up the flag's x axis, its wide edge, with the string.
            m = glm::rotate(m, std::atan2(line.x, line.z) - PI / 2.0f, {0, 1, 0});
            flags_mm->set_instance_transform(idx, m);
            flags_mm->set_instance_color(idx, pastels[(i + k) % 6]);
        }
    auto* flags = root->make_child<MultiMeshInstance3D>("Banderines");
    flags->multimesh = flags_mm;
    auto flag_mat = StandardMaterial::make(Color(1.0f));
    flag_mat->two_sided = true;
    flag_mat->vertex_color_use_as_albedo = true;
    flags->material_override = flag_mat;

    // Balloons, moved round the circle every frame.
    auto balloons_mm = std::make_shared<MultiMesh>();
    balloons_mm->mesh = Mesh::from_surface(primitives::sphere(0.45f, 1.1f, 16, 8));
    balloons_mm->use_colors = true;
    balloons_mm->set_instance_count(18);
    // Colours are set once here; the transforms come from process() while the party runs.
    for (int i = 0; i < 18; ++i) balloons_mm->set_instance_color(i, color_lightened(pastels[i % 6], 0.1f));
    auto* balloons = root->make_child<MultiMeshInstance3D>("Globos");
    balloons->multimesh = balloons_mm;
    auto balloon_mat = StandardMaterial::make(Color(1.0f));
    balloon_mat->vertex_color_use_as_albedo = true;
    balloon_mat->roughness = 0.5f;
    balloons->material_override = balloon_mat;
    // The lake's animals, escorting the party's boat.
    root->add_child(BirthdayFauna::for_party(*this));
    build_cake_(root);
    PartyGuests* guests = root->make_child<PartyGuests>();
    guests->seat();
    guests_ = guests;
    // The candles and the gift burst over the party; the guests cheer the blow and the photo.
    fireworks = [](BirthdayParty& party, int count) {
        // The hooks capture nothing and ask the party for its show and guests when called, so they
        // still work after the party root has been rebuilt and do nothing when either is gone.
        if (LakeShow* show = party.show())
            for (int i = 0; i < count; ++i) show->firework();
    };
    guests_cheer = [](BirthdayParty& party, bool posing) {
        if (PartyGuests* g = party.guests()) g->cheer(posing);
    };
}

// ---- guests, music and the lake show

double BirthdayParty::song_time() const { return music_->song_time(party_time_); }

void BirthdayParty::show_step_(double delta) {
    LakeShow* show = show_.get();
    if (Sailboat* b = boat()) {
        music_->set(PartyMusic::wanted(fiesta, b->is_aboard(), show && show->in_song()));
        // Forward is the negative z column of the boat's transform. The height is dropped below,
        // so the scenery gets a flat heading and a position relative to the area.
        const glm::vec3 heading = -glm::vec3(b->global_transform()[2]);
        if (Node3D* area = area_.get())
            if (auto* land = dynamic_cast<BirthdayScenery*>(area->get_node("Paisaje")))
                land->follow_boat(b->global_position() - CENTER, glm::vec3(heading.x, 0.0f, heading.z));
    }
    // The show advances in both modes; the guests and party fireworks below belong to the party
    // alone.
    if (show) show->step(*this, delta);
    if (!fiesta) return;
    if (PartyGuests* g = guests_.get()) {
        g->step(song_time(), !candles_lit_, delta);
        g->notes(delta);
    }
    // The fireworks wait until the candles have been blown out.
    if (show && !candles_lit_) show->party_fireworks(delta);
}

}  // namespace virla
