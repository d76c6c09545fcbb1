/*
 * Turns key poses into animation clips and offers them to the registry under the paths the game
 * loads. The pose helpers combine and mirror sets of bone turns, and make_clip() expands key
 * frames into tracks for the rig. main_clip() and pack() choose a generator from clip_poses by
 * key, and install() registers library builders that call them.
 */
#include "art/kitten/kitten_clips.h"

#include <cmath>
#include <set>

#include "art/art_registry.h"
#include "art/kitten/clip_poses.h"
#include "art/kitten/kitten_rig.h"

namespace virla::art {

Turn::Turn(float x, float y, float z) : q(euler_deg(x, y, z)) {}

// As with matrices, b turns first and a after it. Normalizing keeps rounding errors from building
// up over chained products.
Turn operator*(const Turn& a, const Turn& b) { return Turn(glm::normalize(a.q * b.q)); }

// Bones in over replace those in base. With 10 degrees in base and 20 in over about the same axis,
// the result is 20; layered() would give 30.
KeyPose merged(KeyPose base, const KeyPose& over) {
    for (const auto& [k, v] : over) base[k] = v;
    return base;
}

// The added turn goes on the left, so it acts after the base turn, in the axes outside it.
// Swapping the factors changes the result whenever the two axes differ.
KeyPose layered(KeyPose base, const KeyPose& add) {
    for (const auto& [k, v] : add) {
        auto it = base.find(k);
        base[k] = it == base.end() ? v : v * it->second;
    }
    return base;
}

KeyPose mirrored(const KeyPose& p) {
    KeyPose out;
    for (const auto& [k, v] : p) {
        std::string name = k;
        // The else matters: without it, a name just changed from Left to Right would be changed
        // straight back. Bones with neither prefix keep their name but still have their turn
        // mirrored.
        if (name.rfind("Left", 0) == 0) name = "Right" + name.substr(4);
        else if (name.rfind("Right", 0) == 0) name = "Left" + name.substr(5);
        // Mirror across x: keep the x part of the axis, flip y and z.
        out[name] = Turn(glm::quat(v.q.w, v.q.x, -v.q.y, -v.q.z));
    }
    return out;
}

ClipPtr make_clip(const std::string& name, float length, bool loop, const std::vector<KeyFrame>& in) {
    std::vector<KeyFrame> frames = in;
    // Closes a loop by repeating the first frame at the end, hips and blink included. With keys at
    // 0, 0.25, 0.5 and 0.75 and length 1, a copy of the first is added at 1. Only the last frame
    // is checked, so frames must come in time order.
    if (loop && !frames.empty() && frames.back().t < length - 1e-4f) {
        KeyFrame end = frames.front();
        end.t = length;
        frames.push_back(end);
    }
    auto clip = std::make_shared<Clip>(name, length);
    clip->loop = loop;
    std::set<std::string> bones;
    bool blinks = false;
    for (const auto& f : frames) {
        for (const auto& [b, t] : f.pose) bones.insert(b);
        blinks = blinks || f.blink > 0.0f;
    }
    const int hips = KittenRig::index("Hips");
    ClipTrack* hp = clip->add_track("Hips", TrackKind::POSITION);
    for (const auto& f : frames) hp->insert_key(f.t, KittenRig::rest_position(hips) + f.hips);
    // Tracks in skeleton order, so every clip lists its bones the same way.
    for (const auto& bone : KittenRig::bones()) {
        // Going through the rig's bones means that a pose entry whose name the rig lacks gets no
        // track and raises no error.
        if (!bones.count(bone.name)) continue;
        const int bi = KittenRig::index(bone.name);
        ClipTrack* tr = clip->add_track(bone.name, TrackKind::ROTATION);
        glm::quat prev{1, 0, 0, 0};
        bool first = true;
        for (const auto& f : frames) {
            auto it = f.pose.find(bone.name);
            // A bone posed in any frame gets a key in all of them. Where a frame leaves it out,
            // the key is a zero turn, not the previous pose held.
            glm::quat d = it == f.pose.end() ? glm::quat(1, 0, 0, 0) : it->second.q;
            glm::quat q = KittenRig::local_rotation(bi, d);
            // q and -q are the same rotation, but blending between keys of opposite sign would
            // take the long way round. The first key has no predecessor and keeps its sign.
            if (!first && glm::dot(q, prev) < 0.0f) q = -q;  // shortest way between keys
            tr->insert_key(f.t, q);
            prev = q;
            first = false;
        }
    }
    if (blinks) {
        for (const char* eye : {"LeftEye", "RightEye"}) {
            ClipTrack* tr = clip->add_track(eye, TrackKind::SCALE);
            // A blink of 1 shrinks the eye's height to 0.1 and 0.5 gives 0.55. Frames without a
            // blink are keyed at full size, so the eye opens again.
            for (const auto& f : frames) tr->insert_key(f.t, glm::vec3(1.0f, 1.0f - 0.9f * f.blink, 1.0f));
        }
    }
    return clip;
}

// Each key becomes both a file name in install() and a request to main_clip(). A new entry
// therefore needs a generator, since move_clip() returns null for unknown keys.
const std::vector<std::string>& KittenClips::main_keys() {
    static const std::vector<std::string> k = {
        "idle",           "walk",           "run",           "staff_idle",     "staff_walk",     "staff_run",
        "staff_attack",   "staff_attack_3", "staff_2h_attack_1", "staff_2h_attack_4", "staff_2h_attack_2",
        "staff_area_1",   "staff_2h_attack_3", "staff_2h_attack_5", "staff_cast_1h", "staff_cast_2h", "staff_area_2",
        "hit_small",      "death_back",     "power_up",      "bow_idle",       "bow_walk",       "bow_run",
        "bow_draw",       "bow_aim_idle",   "bow_recoil",    "bow_aim_walk",   "bow_hit",        "bow_death",
        "bow_dodge",      "staff_dodge",    "staff_hit",     "staff_death",    "shield_dodge",   "axe_hit",
        "fem_idle",       "fem_walk",       "fem_run",       "shield_idle",    "shield_walk",    "shield_run",
        "shield_block_idle", "shield_block", "shield_impact", "shield_death",  "shield_slash_1", "shield_slash_2",
        "shield_slash_3", "shield_slash_4", "shield_slash_5", "shield_attack_1", "shield_attack_2", "shield_attack_3",
        "shield_attack_4", "axe_idle",      "axe_walk",      "axe_run",        "axe_attack_1",   "axe_attack_2",
        "axe_attack_3",   "axe_spin_high",  "axe_spin_low",  "axe_jump_attack", "axe_battlecry", "axe_chest_thump",
        "axe_kick"};
    return k;
}

namespace {

// Returns what follows the prefix, so "staff_walk" with "staff_" gives "walk". The "\x01" for no
// match cannot be confused with an empty remainder or a gait name.
std::string starts(const std::string& key, const std::string& prefix) {
    return key.rfind(prefix, 0) == 0 ? key.substr(prefix.size()) : std::string("\x01");
}

}  // namespace

ClipPtr KittenClips::main_clip(const std::string& key) {
    using namespace clip_poses;
    // Gaits per stance.
    for (const char* st : {"staff", "bow", "shield", "axe", "fem"}) {
        // Only an exact gait name is taken here. "shield_block_idle" leaves "block_idle", matches
        // nothing, and goes on to move_clip() with its full key.
        std::string rest = starts(key, std::string(st) + "_");
        Stance s = stance(st);
        if (rest == "idle") return idle_clip(TAKE, s, false);
        if (rest == "walk") return walk_clip(TAKE, s);
        if (rest == "run") return run_clip(TAKE, s);
    }
    if (key == "idle") return idle_clip(TAKE, stance("plain"), true);
    if (key == "walk") return walk_clip(TAKE, stance("plain"));
    if (key == "run") return run_clip(TAKE, stance("plain"));
    return move_clip(key, TAKE);
}

ClipLibraryPtr KittenClips::pack(const std::string& key) {
    using namespace clip_poses;
    // "ual" returns early with just two clips. Every other key gets the eight common clips, and
    // the three class names add their own attacks. The ual and warrior "Sword_Attack" share a name
    // but come from different move keys.
    auto lib = std::make_shared<ClipLibrary>(key);
    if (key == "ual") {
        lib->add("Sword_Attack", move_clip("ual_sword_attack", "Sword_Attack"));
        lib->add("Idle", idle_clip("Idle", stance("plain"), true));
        return lib;
    }
    // Clips every pack library carries.
    lib->add("Idle", idle_clip("Idle", stance("plain"), true));
    lib->add("Walk", walk_clip("Walk", stance("plain")));
    lib->add("Run", run_clip("Run", stance("plain")));
    lib->add("Run_Weapon", run_clip("Run_Weapon", stance("shield")));
    lib->add("Run_Holding", run_clip("Run_Holding", stance("holding")));
    lib->add("Roll", move_clip("roll", "Roll"));
    lib->add("Death", move_clip("death_forward", "Death"));
    lib->add("PickUp", move_clip("pick_up", "PickUp"));
    if (key == "warrior") {
        lib->add("Sword_Attack", move_clip("sword_attack", "Sword_Attack"));
        lib->add("Sword_Attack2", move_clip("sword_attack2", "Sword_Attack2"));
    } else if (key == "ranger") {
        lib->add("Bow_Shoot", move_clip("bow_shoot", "Bow_Shoot"));
    } else if (key == "rogue") {
        lib->add("Dagger_Attack", move_clip("dagger_attack", "Dagger_Attack"));
    }
    return lib;
}

// The clips are built by the lambdas when the registry calls them, not during this call. Each one
// holds its own copy of its key.
void KittenClips::install() {
    for (const auto& key : main_keys()) {
        ArtRegistry::add_clips(std::string(MAIN_DIR) + key + ".fbx", [key] {
            auto lib = std::make_shared<ClipLibrary>(key);
            lib->add(TAKE, main_clip(key));
            return lib;
        });
    }
    for (const char* key : {"warrior", "ranger", "rogue"})
        ArtRegistry::add_clips(std::string(PACK_DIR) + key + ".gltf", [key = std::string(key)] { return pack(key); });
    ArtRegistry::add_clips(UAL, [] { return pack("ual"); });
}

}  // namespace virla::art
