// CPU time of one animation frame for 100 skinned characters: each samples its
// blend graph (a state machine over a gait blend with a guard layer, the gait
// moving between walk and run), runs its skeleton pass and fills the skin
// palette of a 56-bone humanoid body. The goal is under 2 ms per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "core/defs/humanoid_bones.h"
#include "engine/anim/blend_graph.h"
#include "engine/anim/skin.h"
#include "engine/scene/node3d.h"

using namespace virla;

namespace {

constexpr int CHARACTERS = 100;
constexpr int KEYS = 31;  // 30 frames a second over one second

// A clip that turns every bone a little on its own phase, with a bobbing hips.
ClipPtr gait_clip(const std::string& name, float amount, float length, bool loop) {
    auto clip = std::make_shared<Clip>(name, length);
    clip->loop = loop;
    const auto& bones = HumanoidBones::names();
    ClipTrack* hips = clip->add_track("Hips", TrackKind::POSITION);
    for (int k = 0; k < KEYS; ++k) {
        float t = length * k / (KEYS - 1);
        hips->insert_key(t, glm::vec3(0, 1.0f + 0.03f * std::sin(6.28f * t / length), 0));
    }
    for (size_t b = 0; b < bones.size(); ++b) {
        ClipTrack* rot = clip->add_track(bones[b], TrackKind::ROTATION);
        for (int k = 0; k < KEYS; ++k) {
            float t = length * k / (KEYS - 1);
            float a = amount * std::sin(6.28f * t / length + static_cast<float>(b));
            rot->insert_key(t, glm::angleAxis(a, glm::normalize(glm::vec3(1, 0.3f * b, 0.1f))));
        }
    }
    return clip;
}

struct Character {
    std::unique_ptr<Node3D> root;
    Skeleton3D* skeleton = nullptr;
    BlendGraph* graph = nullptr;
    StateMachineNode* machine = nullptr;
    SkinnedMesh3D* body = nullptr;
};

Character make_character(const ClipLibraryPtr& lib, int index) {
    Character c;
    c.root = std::make_unique<Node3D>("Kitten" + std::to_string(index));
    c.skeleton = c.root->make_child<Skeleton3D>("GeneralSkeleton");
    const auto& names = HumanoidBones::names();
    for (const auto& n : names) c.skeleton->add_bone(n);
    for (const auto& n : names) {
        int b = c.skeleton->find_bone(n);
        int p = c.skeleton->find_bone(HumanoidBones::parent_of(n));
        if (p >= 0) c.skeleton->set_bone_parent(b, p);
        c.skeleton->set_bone_rest(b, glm::translate(glm::mat4(1.0f), glm::vec3(0, p >= 0 ? 0.1f : 1.0f, 0)));
    }
    c.skeleton->reset_bone_poses();
    c.body = c.skeleton->make_child<SkinnedMesh3D>("Body");
    c.body->set_skin(Skin::from_rest(*c.skeleton));

    c.graph = c.root->make_child<BlendGraph>("Driver");
    c.graph->add_library("", lib);
    c.machine = c.graph->set_root(std::make_unique<StateMachineNode>());
    auto gaits = std::make_unique<Blend1DNode>();
    gaits->parameter = "gait";
    gaits->add_point(0.0f, std::make_unique<ClipNode>("idle"));
    gaits->add_point(1.0f, std::make_unique<ClipNode>("walk"));
    gaits->add_point(2.0f, std::make_unique<ClipNode>("run"));
    auto move = std::make_unique<Blend2Node>(std::move(gaits), std::make_unique<ClipNode>("guard"));
    move->parameter = "guard";
    c.machine->add_state("move", std::move(move));
    auto* attack = static_cast<ClipNode*>(c.machine->add_state("attack", std::make_unique<ClipNode>("attack")));
    attack->seconds = 0.6;
    c.machine->add_transition("move", "attack", 0.1);
    c.machine->add_transition("attack", "move", 0.2, StateMachineNode::Switch::AT_END);
    c.machine->set_start("move");
    c.graph->set_parameter("guard", index % 4 == 0 ? 0.3 : 0.0);
    return c;
}

void BM_AnimateSkinnedCharacters(benchmark::State& state) {
    auto lib = std::make_shared<ClipLibrary>();
    lib->add("idle", gait_clip("idle", 0.05f, 2.0f, true));
    lib->add("walk", gait_clip("walk", 0.3f, 1.0f, true));
    lib->add("run", gait_clip("run", 0.5f, 0.7f, true));
    lib->add("guard", gait_clip("guard", 0.1f, 1.0f, true));
    lib->add("attack", gait_clip("attack", 0.8f, 1.0f, false));
    std::vector<Character> crowd;
    for (int i = 0; i < CHARACTERS; ++i) crowd.push_back(make_character(lib, i));
    const double dt = 1.0 / 60.0;
    double clock = 0.0;
    int frame = 0;
    for (auto _ : state) {
        clock += dt;
        ++frame;
        for (int i = 0; i < CHARACTERS; ++i) {
            Character& c = crowd[i];
            // Every character between walk and run; every tenth starts an attack now and then.
            c.graph->set_parameter("gait", 1.5 + 0.5 * std::sin(clock + i));
            if (i % 10 == frame % 10 && frame % 30 == 0) c.machine->travel("attack");
            c.graph->advance(dt);
            c.skeleton->update(dt);
        }
        benchmark::DoNotOptimize(crowd.back().body->skin_matrices.data());
    }
    state.counters["bones"] = static_cast<double>(crowd[0].skeleton->bone_count());
}
BENCHMARK(BM_AnimateSkinnedCharacters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
