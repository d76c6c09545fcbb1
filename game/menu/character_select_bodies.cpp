// The stage's bare bodies: built from the player scene without its logic, given the camp
// clips and the dances, seated, reacting when selected, gesturing now and then and frozen
// when idle so that five bodies cost little.
#include <algorithm>
#include <cmath>

#include "art/art_registry.h"
#include "core/util/log.h"
#include "engine/anim/skeleton.h"
#include "engine/physics/collision_object.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_registry.h"
#include "game/character/character_model.h"
#include "game/menu/character_select_stage.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/game_state.h"

namespace virla {

namespace {

// Per-frame work of a body and everything under it (the model animates in its own update).
void set_processing(Node* n, bool on) {
    n->set_process(on);
    n->set_physics_process(on);
    for (const auto& c : n->children()) set_processing(c.get(), on);
}

// Gives null for a null body, a missing "Model" child or a child of another type, so callers test
// just the one result.
CharacterModel* model_of(Node3D* body) { return body ? dynamic_cast<CharacterModel*>(body->find_child("Model")) : nullptr; }

}  // namespace

// Falls back to the standard player scene when the registry builds nothing for the appearance.
// Each pass takes the first child out, which preserves the order and ends the loop; skipped parts
// are destroyed with their unique_ptr.
std::unique_ptr<Node3D> CharacterSelectStage::make_body(const std::string& appearance) {
    std::unique_ptr<Node> scene = SceneRegistry::instance().build(GameState::appearance_scene(appearance));
    if (!scene) scene = Player::build_scene();
    auto body = std::make_unique<Node3D>("Body");
    // The root's logic stays behind; its parts move over, but for combat and collision.
    while (scene->child_count() > 0) {
        Node* c = scene->child(0);
        std::unique_ptr<Node> part = scene->remove_child(c);
        if (dynamic_cast<PlayerCombat*>(part.get()) || dynamic_cast<CollisionShape3D*>(part.get())) continue;
        body->add_child(std::move(part));
    }
    return body;
}

// Built on the first call and kept for the life of the program, so later calls share the same
// libraries. The cache is allocated and not freed, which avoids its destruction at exit. A dance
// that can't be loaded gets a substitute clip, so its key still exists for the name lists.
const std::vector<std::pair<std::string, ClipLibraryPtr>>& CharacterSelectStage::dances() {
    static auto& cache = *new std::vector<std::pair<std::string, ClipLibraryPtr>>();
    if (!cache.empty()) return cache;
    for (const auto& [key, file] : DANCE_FILES) {
        auto lib = std::make_shared<ClipLibrary>(key);
        ClipLibraryPtr source = art::ArtRegistry::clips(std::string(DANCE_DIR) + file);
        ClipPtr take = source ? source->get("rolvex_take") : nullptr;
        if (!take) {
            log::warning(std::string("[menu] falta el baile ") + file);
            take = std::make_shared<Clip>("rolvex_take", 1.0f);
        }
        ClipPtr clip = _repeated(*take);
        if (auto it = DANCE_HIPS.find(key); it != DANCE_HIPS.end()) _fit_hips(*clip, it->second.x, it->second.y);
        lib->add("rolvex_take", clip);
        ClipLibraryPtr placed = CharacterModel::_in_place(lib);
        placed->name = key;
        cache.emplace_back(key, placed);
    }
    return cache;
}

// Repeats a take a whole number of times, as near DANCE_SECONDS as rounding allows but at least
// once. If that target is 2.5 times a 4 s clip, three turns result: a key at 1 s also lands at 5 s
// and 9 s, and the length is 12 s. The minimum length avoids division by zero.
ClipPtr CharacterSelectStage::_repeated(const Clip& clip) {
    const float L = std::max(clip.length, 1e-3f);
    const int times = std::max(1, static_cast<int>(std::floor(DANCE_SECONDS / L + 0.5 + 1e-6)));
    ClipPtr out = clip.copy();
    out->name = "rolvex_take";
    for (int i = 0; i < out->track_count(); ++i) {
        ClipTrack& tr = out->track(i);
        // Keys are read from the untouched source, not from the growing copy, so the key count
        // stays fixed during the loop.
        const ClipTrack& src = clip.track(i);
        for (int turn = 1; turn < times; ++turn)
            for (int k = 0; k < src.key_count(); ++k) {
                const float t = src.key_time(k) + turn * L;
                if (src.kind() == TrackKind::ROTATION) tr.insert_key(t, src.rotation_key(k));
                else tr.insert_key(t, src.vector_key(k));
            }
    }
    out->length = L * times;
    return out;
}

// Changes only the height of the hips: with scale 0.9 and offset 0.05, a height of 1.0 becomes
// 0.95. It edits the clip in place, so the caller hands it the repeated copy and not the loaded
// take. A clip without that track is left alone.
void CharacterSelectStage::_fit_hips(Clip& clip, float scale, float offset) {
    ClipTrack* hips = clip.find_track("Hips", TrackKind::POSITION);
    if (!hips) return;
    for (int k = 0; k < hips->key_count(); ++k) {
        glm::vec3 p = hips->vector_key(k);
        const float t = hips->key_time(k);
        p.y = p.y * scale + offset;
        hips->insert_key(t, p);
    }
}

std::vector<CharacterSelectStage::ClipEntry> CharacterSelectStage::dance_clips() {
    std::vector<ClipEntry> out;
    for (const auto& [key, lib] : dances()) {
        ClipPtr c = lib->get("rolvex_take");
        // The prefix must equal the library's key in camp_libraries, as both come from dances().
        out.emplace_back(key + "/rolvex_take", c ? c->length : DANCE_SECONDS);
    }
    return out;
}

std::map<std::string, ClipLibraryPtr> CharacterSelectStage::camp_libraries() {
    std::map<std::string, ClipLibraryPtr> out;
    for (const auto& [key, lib] : dances()) out[key] = lib;
    ClipLibraryPtr camp = art::ArtRegistry::clips(CAMP);
    // An empty library stands in when the clips don't load, so "camp" maps to a library either
    // way.
    out["camp"] = camp ? camp : std::make_shared<ClipLibrary>("camp");
    return out;
}

std::unique_ptr<Node3D> CharacterSelectStage::camp_body_(const std::string& look, const std::string& rest) {
    auto body = make_body(look);
    if (CharacterModel* m = model_of(body.get())) {
        m->extra_libraries = camp_libraries();
        m->rest_clip = rest;
        m->sheathed = true;
    }
    return body;
}

// Searches depth first for a skeleton and uses the rest pose, so the height doesn't vary with the
// clip being played. A head bone 1.6 above the body's origin gives 1.6 + 0.28 = 1.88; without a
// skeleton or head bone it is 1.9.
float CharacterSelectStage::_head_top(const Node3D& body) {
    std::vector<const Node*> stack{&body};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (auto* sk = dynamic_cast<const Skeleton3D*>(n)) {
            const int head = sk->find_bone("Head");
            if (head < 0) return 1.9f;
            const glm::vec3 at = sk->to_global(glm::vec3(sk->bone_global_rest(head)[3]));
            return at.y - body.global_position().y + 0.28f;
        }
        for (const auto& c : n->children()) stack.push_back(c.get());
    }
    return 1.9f;
}

CharacterSelectStage::ClipEntry CharacterSelectStage::_next_reaction() {
    std::vector<ClipEntry> all(REACTIONS.begin(), REACTIONS.end());
    for (auto& d : dance_clips()) all.push_back(d);
    const int count = static_cast<int>(all.size());
    // Steps forward by 1 to count - 1 places around the list, so the same reaction can't come
    // twice in a row. With count = 5 and last = 3, a pick of 2 gives (3 + 1 + 2) % 5 = 1. At least
    // two entries are needed for a valid range.
    std::uniform_int_distribution<int> pick(0, count - 2);
    last_reaction_ = (last_reaction_ + 1 + pick(rng_)) % count;
    return all[last_reaction_];
}

// With own_blend the model keeps the blend it already has. The model is checked before drawing, so
// a body without one doesn't advance the reaction sequence.
void CharacterSelectStage::react_(Node3D* body, bool own_blend) {
    CharacterModel* m = model_of(body);
    if (!m) return;
    if (!own_blend) m->set_action_blend(REACTION_BLEND);
    const ClipEntry next = _next_reaction();
    m->play_clip(next.first, next.second);
}

void CharacterSelectStage::show_body_(Spot& s, bool shown) {
    if (!s.body) return;
    s.body->set_visible(shown);
    set_processing(s.body, shown);
    if (s.shadow) s.shadow->set_visible(shown);
    // Restarting the count gives a body that has just been shown the full SETTLE_TIME before it is
    // frozen.
    s.still = 0.0;
}

// Freezes a body once it has been idle for SETTLE_TIME without a break; being selected or busy
// restarts the count. A frozen body stays visible, and bodies that aren't processing are skipped.
void CharacterSelectStage::settle_bodies_(double delta) {
    for (int i = 0; i < 5; ++i) {
        Spot& s = spots_[i];
        if (!s.body || !s.body->is_processing()) continue;
        CharacterModel* m = model_of(s.body);
        if (i == selected_ || (m && m->is_busy())) {
            s.still = 0.0;
            continue;
        }
        s.still += delta;
        if (s.still >= SETTLE_TIME) set_processing(s.body, false);
    }
}

void CharacterSelectStage::gesture_(double delta) {
    gesture_in_ -= delta;
    if (gesture_in_ > 0.0) return;
    std::uniform_real_distribution<double> wait(GESTURE_MIN, GESTURE_MAX);
    // The next wait is drawn before looking for a body, so finding none also waits a full interval
    // instead of trying again each frame.
    gesture_in_ = wait(rng_);
    std::vector<int> choices;
    for (int i = 0; i < 5; ++i)
        if (i != selected_ && spots_[i].body && spots_[i].body->visible()) choices.push_back(i);
    if (choices.empty()) return;
    std::uniform_int_distribution<size_t> pick(0, choices.size() - 1);
    Spot& s = spots_[choices[pick(rng_)]];
    // The body may be frozen, so it is woken before the clip starts or the gesture wouldn't
    // advance. settle_bodies_ freezes it again after the gesture.
    set_processing(s.body, true);
    s.still = 0.0;
    if (CharacterModel* m = model_of(s.body)) {
        m->set_action_blend(REACTION_BLEND);
        m->play_clip(GESTURE.first, GESTURE.second);
    }
}

}  // namespace virla
