/*
 * Seats the party's guests once and then animates them from a shared list of dancers. seat builds
 * each figure, and add_ hands it to the scene tree while dancers_ keeps a weak reference, its
 * ground position, its heading and its kind. The party calls step, notes and cheer, which act on
 * that list by kind and pass over guests that are gone. Notes are children of this node too, and
 * process raises, fades and frees them on its own. All random choices draw from the one seeded
 * rng, so adding or reordering a draw changes those that follow.
 */
#include "game/world/party_guests.h"

#include <algorithm>
#include <cmath>

#include "core/rules/bosses.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "engine/anim/clip_player.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/nodes.h"
#include "engine/render/texture.h"
#include "engine/scene/scene_tree.h"
#include "game/character/character_model.h"
#include "game/character/equipment_view.h"
#include "game/mobs/companion.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_spawner.h"
#include "game/mobs/nameplate.h"
#include "game/services/data_registry.h"
#include "game/services/i18n.h"
#include "game/world/birthday_party.h"
#include "game/world/goose_frenzy.h"
#include "game/world/lake_show.h"
#include "game/world/npc_character.h"

namespace virla {

namespace {
constexpr float PI = 3.14159265359f;
constexpr float DEG = PI / 180.0f;

// Visits the node itself and then its descendants depth first, calling fn on those of type T.
template <typename T, typename Fn>
void walk(Node* n, Fn&& fn) {
    if (auto* t = dynamic_cast<T*>(n)) fn(t);
    for (const auto& c : n->children()) walk<T>(c.get(), fn);
}

ClipPlayer* first_player(Node* n) {
    ClipPlayer* found = nullptr;
    walk<ClipPlayer>(n, [&](ClipPlayer* c) {
        if (!found) found = c;
    });
    return found;
}

// The pet's happy clip: the first holding "Dance", else "Jump", "Yes", "Wave", "Idle"; looped.
void play_happy(Node* pet) {
    ClipPlayer* anim = first_player(pet);
    if (!anim) return;
    const std::vector<std::string> names = anim->clip_names();
    // The order of the words outranks the order of the clips: a "Dance" listed last still wins
    // over an "Idle" listed first. With no match the pet is left as it is.
    for (const char* word : {"Dance", "Jump", "Yes", "Wave", "Idle"}) {
        auto it = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return n.find(word) != std::string::npos; });
        if (it == names.end()) continue;
        if (ClipPtr clip = anim->find_clip(*it)) clip->loop = true;
        anim->play(*it);
        return;
    }
}

// The network-style state that apply_net takes, here a mob standing idle. Seating and each dance
// step build it alike, so a puppet is told its place in the same way throughout.
Json pose(const glm::vec3& at, float yaw) {
    return Json{{"p", {at.x, at.y, at.z}}, {"r", yaw}, {"h", 1}, {"H", 1}, {"s", static_cast<int>(Mob::State::IDLE)}};
}
}  // namespace

PartyGuests::PartyGuests(std::string name) : Node3D(std::move(name)) {}

std::vector<glm::vec3> PartyGuests::ring(int n, float radius) {
    std::vector<glm::vec3> out;
    for (int i = 0; i < n; ++i) {
        // Angles run from +z toward +x, so a lone guest lands at 180°, straight behind the cake at
        // z = -radius, and two land at 102.5° and 257.5°.
        const float a = (25.0f + 310.0f * (i + 0.5f) / static_cast<float>(std::max(1, n))) * DEG;
        out.emplace_back(std::sin(a) * radius, 0.0f, std::cos(a) * radius);
    }
    return out;
}

double PartyGuests::hop(double song_time) { return std::abs(std::sin(3.14159265358979323846 * song_time / BEAT)); }

bool PartyGuests::note_pixel(int x, int y) {
    const float u = (x - 11.0f) / 9.0f, v = (y - 38.0f) / 6.5f;
    const float c = std::cos(-0.35f), s = std::sin(-0.35f);
    const float ru = u * c - v * s, rv = u * s + v * c;
    const bool head = ru * ru + rv * rv <= 1.0f;
    const bool stem = x >= 17 && x <= 20 && y >= 6 && y <= 38;
    // The flag is a band that slants 0.6 of a column per row: at row 16 its middle is column 26,
    // so columns 24 to 28 are filled.
    const bool flag = y >= 6 && y <= 20 && x >= 20 && std::abs((x - 20.0f) - 0.6f * (y - 6.0f)) <= 2.0f;
    return head || stem || flag;
}

std::shared_ptr<Texture> PartyGuests::note_picture() {
    // Built on the first call and then shared by all notes. The drawing is plain white, so the
    // tint comes from each note's own material.
    static std::shared_ptr<Texture> made = [] {
        auto t = Texture::create(32, 48, Color(1.0f, 1.0f, 1.0f, 0.0f));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 32; ++x)
                if (note_pixel(x, y)) t->set_pixel(x, y, Color(1.0f));
        return t;
    }();
    return made;
}

// ---- seating

void PartyGuests::add_(std::unique_ptr<Node3D> guest, const glm::vec3& place, Kind kind) {
    // The heading is worked out from the place relative to the centre, before CENTER is added,
    // because facing treats the origin as the cake. The node joins the tree before its global
    // position is set, as that position depends on its parent.
    const glm::vec3 at = BirthdayParty::CENTER + place;
    const float yaw = facing(place);
    Node3D* g = add_child(std::move(guest));
    g->set_global_position(at);
    g->set_rotation({0.0f, yaw, 0.0f});
    dancers_.push_back({g, at, yaw, kind});
}

void PartyGuests::pose_mob_(Node3D* node, const glm::vec3& at, float yaw) {
    if (auto* mob = dynamic_cast<Mob*>(node)) mob->apply_net(pose(at, yaw));
}

void PartyGuests::seat_mob_(const std::string& id, int level, const glm::vec3& place, bool boss, float crazy) {
    DataRegistry* reg = DataRegistry::instance;
    auto def = reg ? reg->mobs.get(id) : nullptr;
    if (!def) return;
    std::unique_ptr<Mob> mob;
    // Without progression or boss stats the mob stays null here, and an ordinary one of the
    // requested level is made below instead.
    if (boss && reg->progression) {
        if (auto st = Bosses::stats(*reg->progression, "boss", def->hp_base, def->dmg_base, def->armor_base, level, false,
                                    def->spell_dmg_mult)) {
            mob = MobSpawner::create_mob(*def, st->level);
            mob->make_boss("boss", *st, *def);
        }
    }
    if (!mob) mob = MobSpawner::create_mob(*def, level);
    if (!mob) return;
    // The puppet flag is set before add_ puts the mob in the tree, while leaving the group waits
    // until after it. add_ also appends the dancer read back below, so nothing may be seated in
    // between.
    mob->puppet = true;
    Mob* m = mob.get();
    add_(std::move(mob), place, Kind::MOB);
    m->remove_from_group("mobs");
    if (m->nameplate) m->nameplate->hide();
    const Dancer& d = dancers_.back();
    m->apply_net(pose(d.base, d.yaw));
    m->set_global_position(d.base);
    if (crazy > 0.0f)
        if (GooseFrenzy* f = GooseFrenzy::attach(m)) f->crazy = crazy;
}

void PartyGuests::seat() {
    // A second call does nothing once someone is seated. The node must be in the tree, since the
    // townsfolk are searched from its root.
    if (!is_inside_tree() || !dancers_.empty()) return;
    DataRegistry* reg = DataRegistry::instance;

    // The inner ring: the townsfolk first, then the cats.
    std::vector<std::unique_ptr<Node3D>> inner;
    std::vector<Kind> kinds;
    std::vector<NpcCharacter*> folk;
    // Figures under this node are left out, so the party does not copy its own guests. Copying
    // starts after the walk has ended, so the tree does not change during it.
    walk<NpcCharacter>(tree()->root(), [&](NpcCharacter* npc) {
        if (!npc->is_queued_for_deletion() && !is_ancestor_of(npc)) folk.push_back(npc);
    });
    for (NpcCharacter* npc : folk) {
        auto copy = copy_village_figure(*npc);
        if (!copy) continue;
        copy->greeting = strf(I18n::t(GREETING), {BirthdayParty::NAME});
        inner.push_back(std::move(copy));
        kinds.push_back(Kind::NPC);
    }
    std::vector<std::shared_ptr<CharacterState>> records;
    if (make_body && reg && reg->progression)
        for (const Look& look : CATS) {
            auto record = CharacterState::create(*reg->progression, "");
            for (const auto& [key, value] : look)
                if (std::string* field = record->look(key)) *field = value;
            std::unique_ptr<Node3D> body = make_body(record->appearance);
            if (!body) continue;
            if (auto* model = dynamic_cast<CharacterModel*>(body->find_child("Model")); model && camp_libraries)
                model->extra_libraries = camp_libraries();
            inner.push_back(std::move(body));
            kinds.push_back(Kind::CAT);
            // Records are added just for cats whose body was made, in the same order as the CAT
            // entries in kinds. The seating loop relies on this when it pairs them through its own
            // counter.
            records.push_back(record);
        }
    // The ring is sized by the figures actually made, so a failed copy or body leaves no gap.
    const std::vector<glm::vec3> inner_ring = ring(static_cast<int>(inner.size()), INNER);
    std::size_t cat = 0;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        Node3D* body = inner[i].get();
        add_(std::move(inner[i]), inner_ring[i], kinds[i]);
        if (kinds[i] == Kind::CAT)
            if (auto* view = dynamic_cast<EquipmentView*>(body->find_child("EquipmentView"))) view->refresh(*records[cat++]);
    }
    if (!reg) return;

    // The middle ring: every land mob, in the data's order.
    std::vector<std::string> land;
    // Without progression there is no list of sea mobs, and every mob counts as a land one.
    for (const auto& [id, def] : reg->mobs)
        if (!reg->progression || !reg->progression->sea_points.contains(id)) land.push_back(id);
    const std::vector<glm::vec3> middle = ring(static_cast<int>(land.size()), MIDDLE);
    for (std::size_t i = 0; i < land.size(); ++i) seat_mob_(land[i], 1, middle[i], false, 0.0f);

    // The outer ring: the pets.
    std::vector<std::string> pets;
    for (const auto& [id, def] : reg->items)
        if (def && def->is_companion() && !def->companion.model.empty()) pets.push_back(def->companion.model);
    std::vector<std::unique_ptr<Node3D>> made;
    for (const std::string& model : pets)
        if (auto pet = CompanionModel::create(model)) made.push_back(std::move(pet));
    const std::vector<glm::vec3> outer = ring(static_cast<int>(made.size()), OUTER);
    for (std::size_t i = 0; i < made.size(); ++i) {
        Node3D* pet = made[i].get();
        add_(std::move(made[i]), outer[i], Kind::BOB);
        play_happy(pet);
    }

    // The goose behind the cake, her goslings round her.
    if (reg->mobs.get(GOOSE)) {
        seat_mob_(GOOSE, 10, {0.0f, 0.0f, -4.4f}, true, 1.0f);
        for (int i = 0; i < GOSLINGS; ++i) {
            // The goslings fan out in steps of 25° behind the cake: the first stands at 105°, near
            // (4.15, -2.31), and the fourth at 180°, at (0, -5.5). The divisor 6 is GOSLINGS - 1
            // and must change with it.
            const float a = PI + (-75.0f + 150.0f * i / 6.0f) * DEG;
            seat_mob_(GOOSE, 1, glm::vec3(std::sin(a), 0.0f, std::cos(a)) * 4.3f + glm::vec3(0.0f, 0.0f, -1.2f), false, 0.6f);
        }
    }
}

// ---- each frame

double PartyGuests::chance_() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }

void PartyGuests::step(double song_time, bool candles_out, double) {
    const float h = static_cast<float>(hop(song_time));
    std::vector<std::pair<std::string, double>> clips;
    for (Dancer& d : dancers_) {
        Node3D* g = d.object.get();
        if (!g || g->is_queued_for_deletion()) continue;
        // The hop is added to the stored ground position and not to the current one, so it cannot
        // build up from frame to frame.
        const glm::vec3 lifted = d.base + glm::vec3(0.0f, h * (d.kind == Kind::BOB ? BOB_HOP : HOP), 0.0f);
        switch (d.kind) {
            case Kind::MOB:
                pose_mob_(g, lifted, d.yaw);
                break;
            case Kind::CAT: {
                g->set_global_position(lifted);
                auto* model = dynamic_cast<CharacterModel*>(g->find_child("Model"));
                if (!model) break;
                // The chance is drawn per cat on each call, so dances come more often at higher
                // frame rates. Before the candles are out no dance draw is made, and only the
                // power-up can happen.
                if (candles_out && chance_() < DANCE_CHANCE) {
                    if (clips.empty()) {
                        // This entry keeps the list from being empty, so size() - 1 below cannot
                        // wrap around. The list is built at most once per call, by the first cat
                        // that dances.
                        clips.emplace_back("camp/Dance", CAMP_DANCE_SECONDS);
                        if (dance_clips)
                            for (const auto& c : dance_clips()) clips.push_back(c);
                    }
                    const auto& [clip, seconds] = clips[std::uniform_int_distribution<std::size_t>(0, clips.size() - 1)(rng)];
                    model->play_clip(clip, seconds);
                } else if (chance_() < POWER_UP_CHANCE) {
                    model->play_action("power_up");
                }
                break;
            }
            case Kind::BOB:
                g->set_global_position(lifted);
                break;
            case Kind::NPC: {
                // The cast rests on the kind: seat gives NPC only to copies of village figures.
                // Townsfolk are not lifted by the hop.
                auto* npc = static_cast<NpcCharacter*>(g);
                if (!candles_out || !dances || chance_() >= FOLK_DANCE_CHANCE || !npc->is_idle()) break;
                const auto& all = dances();
                if (all.empty()) break;
                npc->play_library(all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(rng)].second);
                break;
            }
        }
    }
}

void PartyGuests::cheer(bool posing) {
    for (Dancer& d : dancers_) {
        Node3D* g = d.object.get();
        if (!g || g->is_queued_for_deletion()) continue;
        if (d.kind == Kind::NPC) {
            static_cast<NpcCharacter*>(g)->celebrate();
        } else if (d.kind == Kind::CAT && posing) {
            if (auto* model = dynamic_cast<CharacterModel*>(g->find_child("Model"))) model->play_action("power_up");
        }
    }
}

void PartyGuests::notes(double delta) {
    note_left_ -= delta;
    if (note_left_ > 0.0) return;
    // Adding a beat keeps the overshoot, so the rhythm does not drift: 0.02 left and a frame of
    // 0.05 give -0.03, then 0.52. After a frame longer than a beat the countdown restarts, giving
    // one note and not a burst.
    note_left_ += BEAT;
    if (note_left_ <= 0.0) note_left_ = BEAT;
    if (dancers_.empty()) return;
    const Dancer& d = dancers_[std::uniform_int_distribution<std::size_t>(0, dancers_.size() - 1)(rng)];
    if (!d.object.get() || d.object->is_queued_for_deletion()) return;
    float_note_(d);
}

void PartyGuests::float_note_(const Dancer& d) {
    const Color tint = LakeShow::PASTELS[std::uniform_int_distribution<int>(0, 5)(rng)];
    // Each note needs a material of its own, because process fades it through the albedo's alpha.
    auto mat = StandardMaterial::make(tint);
    mat->albedo_texture = note_picture();
    mat->unshaded = true;
    mat->transparency = StandardMaterial::Transparency::ALPHA;
    mat->no_depth_test = true;
    mat->billboard = StandardMaterial::Billboard::ENABLED;
    auto* note = make_child<MeshInstance3D>("Nota");
    note->mesh = Mesh::from_surface(primitives::quad(32 * 0.018f, 48 * 0.018f));
    note->material_override = mat;
    note->cast_shadow = false;
    const float side = std::uniform_real_distribution<float>(-0.4f, 0.4f)(rng);
    note->set_global_position(d.base + glm::vec3(side, 2.3f, 0.0f));
    notes_.emplace_back(note, 0.0);
}

void PartyGuests::process(double delta) {
    std::erase_if(notes_, [&](auto& n) {
        MeshInstance3D* note = n.first.get();
        if (!note) return true;
        const double before = n.second;
        n.second += delta;
        const double k = std::min(1.0, n.second / NOTE_LIFE);
        // Capping the age at NOTE_LIFE makes the steps add up to NOTE_RISE at any frame rate. From
        // age 1.5, a frame of 0.2 counts as 0.1 and lifts the note by 0.1125.
        note->set_position(note->position() + glm::vec3(0.0f, static_cast<float>(NOTE_RISE * (std::min(n.second, NOTE_LIFE) - before) / NOTE_LIFE), 0.0f));
        // The square holds the note bright at first: halfway through its life the alpha is still
        // 0.75.
        if (auto* m = dynamic_cast<StandardMaterial*>(note->material_override.get())) m->albedo.a = static_cast<float>(1.0 - k * k);
        if (k < 1.0) return false;
        note->queue_free();
        return true;
    });
}

}  // namespace virla
