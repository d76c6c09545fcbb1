#pragma once
// One frame as the backends see it: sorted, batched draws with their instance stream.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/environment.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace virla {

struct DrawBatch {
    const Mesh* mesh = nullptr;
    int surface = 0;
    const Material* material = nullptr;
    uint32_t first_instance = 0;  // into FrameData::instances
    uint32_t instance_count = 0;
    const InstanceUniforms* uniforms = nullptr;    // per-object values, or null
    const std::vector<glm::mat4>* bones = nullptr;  // skinning, or null
    uint64_t program_key = 0;
    uint64_t sort_key = 0;
    float depth = 0.0f;
    uint32_t layers = 1;
    bool transparent = false;
    int light_set = -1;  // into FrameData::light_sets: the omni lights that reach it
};

struct OmniLightData {
    glm::vec3 position{0.0f};
    Color color{1.0f};  // in linear light, times energy
    float range = 1.0f;
    float attenuation = 1.0f;
    uint32_t cull_mask = 0xFFFFFFFFu;
};

// Up to MAX_OMNI_PER_DRAW omni lights (indices into FrameData::omni), nearest first.
constexpr int MAX_OMNI_PER_DRAW = 8;
struct LightSet {
    int count = 0;
    uint16_t index[MAX_OMNI_PER_DRAW] = {};
    bool operator==(const LightSet& o) const {
        if (count != o.count) return false;
        for (int i = 0; i < count; ++i)
            if (index[i] != o.index[i]) return false;
        return true;
    }
};

struct SunData {
    bool present = false;
    glm::vec3 direction{0.0f, -1.0f, 0.0f};  // the way the light travels
    Color color{1.0f};                        // in linear light, times energy
    bool shadow = false;
    float shadow_opacity = 0.55f;
    float shadow_bias = 0.0015f;
    int shadow_map_size = 0;  // 0: the backend's choice
    glm::mat4 shadow_view_proj{1.0f};
};

struct FrameData {
    glm::ivec2 size{1, 1};
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 camera_position{0.0f};
    float time = 0.0f;
    Environment environment;
    bool transparent_background = false;
    SunData sun;
    std::vector<OmniLightData> omni;
    std::vector<LightSet> light_sets;
    // The shader globals of this drawing: a view's own world has its own; null for the global ones.
    const std::map<std::string, UniformValue>* globals = nullptr;
    std::vector<InstanceData> instances;
    std::vector<DrawBatch> opaque;       // front to back by state
    std::vector<DrawBatch> transparent;  // by priority, then back to front
    std::vector<DrawBatch> shadow;       // shadow casters

    void clear() {
        omni.clear();
        light_sets.clear();
        globals = nullptr;
        instances.clear();
        opaque.clear();
        transparent.clear();
        shadow.clear();
        sun = SunData{};
    }
    int draw_calls() const {
        return static_cast<int>(opaque.size() + transparent.size() + (sun.shadow ? shadow.size() : 0));
    }
};

struct RenderStats {
    int draw_calls = 0;      // geometry draws including the shadow pass
    int shadow_draw_calls = 0;
    int instances = 0;
    int programs = 0;        // distinct programs built so far
    int objects = 0;         // drawn objects before batching
    int64_t primitives = 0;  // triangles, strip triangles and lines of every draw (shadow pass included)
    // CPU time of the frame's parts, milliseconds: walking and sorting the trees, handing the
    // draws to the backend (main view), and the off-screen views altogether.
    double build_ms = 0.0;
    double submit_ms = 0.0;
    double views_ms = 0.0;
    int views = 0;           // off-screen views drawn
    // GPU time of the main view's drawing, milliseconds, while the renderer measures it
    // (a frame or two late); -1 when unknown.
    double gpu_ms = -1.0;
};

}  // namespace virla
