#pragma once
// Turns the standard materials of every mesh that enters the scene into the cartoon look:
// hard light bands, a soft rim light, and specular highlights only on bare metal.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/render/material.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class GeometryInstance3D;

class ToonShading : public Trackable {
public:
    static constexpr float BAND_SOFTNESS = 0.2f;
    static constexpr float METAL_THRESHOLD = 0.45f;
    static constexpr float METAL_ROUGHNESS_MIN = 0.18f;
    static constexpr float METAL_ROUGHNESS_MAX = 0.45f;
    static constexpr float RIM = 0.3f;
    static constexpr float RIM_TINT = 0.6f;

    // The one toon shading service of the run (set by the start-up).
    static ToonShading* instance;

    ToonShading() = default;
    ~ToonShading() override;

    // From now on every mesh or multi-mesh object that enters any tree is converted at the
    // end of the frame it entered in.
    void start();

    // Queues a new mesh object; the first of a frame schedules the flush at the frame's end.
    void on_mesh_entered(GeometryInstance3D* node);
    // Converts every queued object that still exists and empties the queue.
    void flush();

    // Its override, its per-surface overrides and its mesh's surface materials
    // (for a multi-mesh object, the materials of its mesh).
    void convert_node(GeometryInstance3D* node);
    // Standard materials only, each once for the whole run.
    void convert_material(const MaterialPtr& material);

    bool is_converted(const Material* material) const;
    size_t pending_count() const { return pending_.size(); }

private:
    std::vector<WeakRef<GeometryInstance3D>> pending_;
    std::unordered_set<uint64_t> converted_;
    bool flush_scheduled_ = false;
    bool hooked_ = false;
};

}  // namespace virla
