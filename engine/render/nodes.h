#pragma once
// Scene nodes of the 3D renderer. They only hold CPU state; a renderer walks the tree and draws it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera_math.h"
#include "engine/render/environment.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/text_raster.h"
#include "engine/render/multimesh.h"
#include "engine/render/particles.h"
#include "engine/render/ribbon.h"
#include "engine/scene/node3d.h"
#include "engine/scene/weak_ref.h"

namespace virla {

// The renderer's node classes as `Node::kinds` bits; `kind_cast` picks a class out by them.
namespace node_kind {
constexpr uint32_t GEOMETRY = 1u << 0, MESH = 1u << 1, MULTIMESH = 1u << 2, PARTICLES = 1u << 3, RIBBON = 1u << 4,
                   LABEL = 1u << 5, CAMERA = 1u << 6, SUN = 1u << 7, OMNI = 1u << 8, ENVIRONMENT = 1u << 9,
                   VIEWPORT = 1u << 10;
}

// `node` as T when it is one (T has a KIND bit), else null: a dynamic_cast for those classes.
template <class T>
T* kind_cast(Node* node) {
    return node && (node->kinds() & T::KIND) ? static_cast<T*>(node) : nullptr;
}

// Anything drawn: render layers and a local bounding box.
class VisualInstance3D : public Node3D {
public:
    using Node3D::Node3D;
    uint32_t layers = 1;
    virtual Aabb local_aabb() const { return Aabb{}; }
    Aabb global_aabb() const { return local_aabb().transformed(global_transform()); }
};

class GeometryInstance3D : public VisualInstance3D {
public:
    static constexpr uint32_t KIND = node_kind::GEOMETRY;
    explicit GeometryInstance3D(std::string name = "GeometryInstance3D") : VisualInstance3D(std::move(name)) {
        kinds_ |= KIND;
    }
    // Replaces every surface's material when set.
    MaterialPtr material_override;
    // Drawn over the object's own materials (all surfaces) when set.
    MaterialPtr material_overlay;
    bool cast_shadow = true;
    // Drawn only into the shadow map: invisible, still casting its shadow.
    bool shadows_only = false;
    // Not drawn beyond this distance from the camera; 0: no limit. The margin keeps it from
    // flickering at the edge: it hides past end + margin and shows again below end - margin.
    float visibility_range_end = 0.0f;
    float visibility_range_end_margin = 0.0f;
    // A fixed culling box in local space (particles: in the node's space); empty: the drawn bounds.
    Aabb custom_aabb;
    // The world box the renderer culls with.
    Aabb culling_aabb() const {
        return !custom_aabb.empty() ? custom_aabb.transformed(global_transform()) : global_aabb();
    }
    // Whether the visibility range keeps it drawn at `distance` from the camera now (it
    // remembers the answer for the margin).
    bool within_visibility_range(float distance) {
        if (visibility_range_end <= 0.0f) return true;
        float edge = beyond_range_ ? visibility_range_end - visibility_range_end_margin
                                   : visibility_range_end + visibility_range_end_margin;
        beyond_range_ = beyond_range_ ? distance >= edge : distance > edge;
        return !beyond_range_;
    }

    void set_instance_uniform(const std::string& name, UniformValue v) { instance_uniforms_[name] = std::move(v); }
    void clear_instance_uniforms() { instance_uniforms_.clear(); }
    const InstanceUniforms& instance_uniforms() const { return instance_uniforms_; }

private:
    InstanceUniforms instance_uniforms_;
    bool beyond_range_ = false;
};

class MeshInstance3D : public GeometryInstance3D {
public:
    static constexpr uint32_t KIND = node_kind::MESH;
    explicit MeshInstance3D(std::string name = "MeshInstance3D");
    MeshPtr mesh;
    // A coarser mesh drawn instead beyond `lod_distance` from the camera (same surfaces and,
    // when skinned, the same bones); 0 or no mesh: always `mesh`.
    MeshPtr lod_mesh;
    float lod_distance = 0.0f;
    // The mesh to draw at `distance` from the camera: `mesh` or `lod_mesh`, then that mesh's
    // own level of detail for the distance (its level distances times `scale`, the size the
    // node draws it at).
    const Mesh* mesh_at(float distance, float scale = 1.0f) const {
        const Mesh* m = lod_mesh && lod_distance > 0.0f && distance > lod_distance ? lod_mesh.get() : mesh.get();
        return m && scale > 0.0f ? m->lod_at(distance / scale) : m;
    }
    // The shadow pass draws `lod_mesh` at any distance (a coarse body's shadow on the ground
    // looks the same as the full one's).
    bool shadow_lod = false;
    // The mesh the shadow pass draws at `distance` from the camera.
    const Mesh* shadow_mesh_at(float distance, float scale = 1.0f) const {
        return shadow_lod && lod_mesh ? lod_mesh.get() : mesh_at(distance, scale);
    }

    void set_surface_override_material(int surface, MaterialPtr m);
    MaterialPtr surface_override_material(int surface) const;
    // Override, else per-surface override, else the mesh surface's own material.
    MaterialPtr active_material(int surface) const;
    int surface_override_count() const { return static_cast<int>(surface_overrides_.size()); }

    // Skinning: bone matrices (global pose x inverse bind) written by the animation side.
    std::vector<glm::mat4> skin_matrices;
    // Brings `skin_matrices` up to date; the renderer calls it only for meshes it draws.
    virtual void prepare_skin() {}

    Aabb local_aabb() const override { return mesh ? mesh->aabb() : Aabb{}; }

    // Called for every mesh or multi-mesh node that enters a tree (toon conversion hooks in here).
    using EnterHook = std::function<void(GeometryInstance3D*)>;
    static void set_enter_hook(EnterHook hook);
    static const EnterHook& enter_hook();

protected:
    void enter_tree() override;

private:
    std::vector<MaterialPtr> surface_overrides_;
};

class MultiMeshInstance3D : public GeometryInstance3D {
public:
    static constexpr uint32_t KIND = node_kind::MULTIMESH;
    explicit MultiMeshInstance3D(std::string name = "MultiMeshInstance3D") : GeometryInstance3D(std::move(name)) { kinds_ |= KIND; }
    MultiMeshPtr multimesh;
    Aabb local_aabb() const override { return multimesh ? multimesh->aabb() : Aabb{}; }

protected:
    void enter_tree() override;
};

// CPU particles: simulated in the per-frame update, drawn as instances of `mesh`.
class CpuParticles3D : public GeometryInstance3D {
public:
    static constexpr uint32_t KIND = node_kind::PARTICLES;
    explicit CpuParticles3D(std::string name = "CpuParticles3D");
    ParticleSystem system;
    MeshPtr mesh;  // the drawn piece (a quad with a billboard material, a cube...)

    void set_emitting(bool on) { system.set_emitting(on); }
    bool emitting() const { return system.emitting(); }
    void restart() { system.restart(global_transform()); }
    // Emitted once a one-shot system has finished.
    Signal<> finished;

    Aabb local_aabb() const override;
    // Advances the simulation (the per-frame update calls this).
    void advance(double delta);

protected:
    void process(double delta) override { advance(delta); }
};

// A strip through timed point pairs, in world space; the caller adds samples.
class RibbonTrail3D : public GeometryInstance3D {
public:
    static constexpr uint32_t KIND = node_kind::RIBBON;
    explicit RibbonTrail3D(std::string name = "RibbonTrail3D");
    Ribbon ribbon;
    MaterialPtr material;  // unshaded, additive, two-sided, vertex colour by default

    // Adds a sample at the trail's own clock.
    void add_sample(const glm::vec3& a, const glm::vec3& b) { ribbon.add_sample(clock_, a, b); }
    float clock() const { return clock_; }
    // Ages the samples and rebuilds the strip (the per-frame update calls this).
    void advance(double delta);
    const MeshPtr& strip_mesh() const { return mesh_; }
    Aabb local_aabb() const override { return mesh_->aabb(); }

protected:
    void process(double delta) override { advance(delta); }

private:
    float clock_ = 0.0f;
    MeshPtr mesh_;
};

// Billboard text with an outline.
class Label3D : public GeometryInstance3D {
public:
    static constexpr uint32_t KIND = node_kind::LABEL;
    explicit Label3D(std::string name = "Label3D");

    void set_text(const std::string& t);
    const std::string& text() const { return text_; }
    void set_font_size(int px);
    int font_size() const { return font_size_; }
    void set_outline_size(int px);
    void set_font_path(const std::string& path);
    void set_modulate(const Color& c);
    void set_outline_modulate(const Color& c);
    float pixel_size = 0.01f;  // metres per text pixel
    bool billboard = true;
    bool no_depth_test = false;
    bool shaded = false;
    // Keeps its size on screen whatever its distance: pixel_size is then metres per text
    // pixel at 1 m in front of the camera.
    bool fixed_size = false;
    // Lines wrap at word boundaries to this many text pixels (0: only at line breaks).
    void set_width(float px);
    float width() const { return width_; }
    void set_alignment(TextRaster::Align a);
    void set_line_spacing(int px);
    // The lines the text is drawn in.
    std::vector<std::string> lines() const;

    // Rebuilds the text image when something changed; true when there is something to draw.
    bool refresh();
    const MeshPtr& quad_mesh() const { return mesh_; }
    const std::shared_ptr<StandardMaterial>& label_material() const { return material_; }
    glm::ivec2 image_size() const;
    const std::string& error() const { return error_; }
    Aabb local_aabb() const override;

private:
    std::string text_;
    std::string font_path_;
    int font_size_ = 32;
    int outline_size_ = 4;
    Color modulate_{1.0f};
    Color outline_modulate_{0.0f, 0.0f, 0.0f, 1.0f};
    float width_ = 0.0f;
    TextRaster::Align align_ = TextRaster::Align::CENTER;
    int line_spacing_ = 0;
    bool dirty_ = true;
    std::string error_;
    MeshPtr mesh_;
    std::shared_ptr<StandardMaterial> material_;
    float built_pixel_size_ = 0.0f;
};

class Camera3D : public Node3D {
public:
    static constexpr uint32_t KIND = node_kind::CAMERA;
    explicit Camera3D(std::string name = "Camera3D") : Node3D(std::move(name)) { kinds_ |= KIND; }
    CameraLens lens;
    // The renderer draws through the current camera of a tree when it is given none.
    bool current = false;
    // That camera: the first current one in tree order under `root`, leaving out hidden
    // branches and the off-screen views' own worlds; null when there is none.
    static Camera3D* current_in(Node* root);
    void make_current() { current = true; }

    glm::mat4 view_matrix() const { return glm::inverse(global_transform()); }
    glm::mat4 projection_matrix(float aspect) const { return lens.projection(aspect); }
    glm::vec2 unproject_position(const glm::vec3& world, const glm::vec2& viewport) const {
        return world_to_screen(lens, global_transform(), viewport, world);
    }
    bool is_position_behind(const glm::vec3& world) const { return is_behind_camera(global_transform(), world); }
    void project_ray(const glm::vec2& pixel, const glm::vec2& viewport, glm::vec3* origin, glm::vec3* dir) const {
        screen_ray(lens, global_transform(), viewport, pixel, origin, dir);
    }
};

// The current camera of the tree a node is in, remembered while it stays current and in the
// tree, so per-frame callers walk the tree only when it changes.
class CurrentCamera {
public:
    Camera3D* of(const Node* node);

private:
    WeakRef<Camera3D> cached_;
};

// The sun: lights along its -Z axis, with a shadow map around the camera.
class DirectionalLight3D : public Node3D {
public:
    static constexpr uint32_t KIND = node_kind::SUN;
    explicit DirectionalLight3D(std::string name = "DirectionalLight3D") : Node3D(std::move(name)) { kinds_ |= KIND; }
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float energy = 1.0f;
    bool shadow_enabled = false;
    float shadow_opacity = 0.55f;       // how dark a full shadow gets (low-contrast toon shadows)
    float shadow_max_distance = 40.0f;  // the shadowed area around the camera's focus
    float shadow_bias = 0.0015f;
    int shadow_map_size = 0;  // texels on a side; 0: the backend's own size
    glm::vec3 direction() const { return -glm::normalize(glm::vec3(global_transform()[2])); }
};

class OmniLight3D : public Node3D {
public:
    static constexpr uint32_t KIND = node_kind::OMNI;
    explicit OmniLight3D(std::string name = "OmniLight3D") : Node3D(std::move(name)) { kinds_ |= KIND; }
    Color color{1.0f};
    float energy = 1.0f;
    float range = 5.0f;
    float attenuation = 1.0f;
    uint32_t cull_mask = 0xFFFFFFFFu;  // render layers it lights
};

// Puts an environment on the view it sits in.
class WorldEnvironment : public Node {
public:
    static constexpr uint32_t KIND = node_kind::ENVIRONMENT;
    explicit WorldEnvironment(std::string name = "WorldEnvironment") : Node(std::move(name)) { kinds_ |= KIND; }
    EnvironmentPtr environment = std::make_shared<Environment>();
};

// An off-screen view drawn into a texture. By default its children are its own world
// (with their own camera and environment); with `own_world` off it shows the main world
// through its own camera.
class SubViewport : public Node {
public:
    enum class Update { DISABLED, ONCE, ALWAYS };
    static constexpr uint32_t KIND = node_kind::VIEWPORT;
    explicit SubViewport(std::string name = "SubViewport");

    glm::ivec2 size{256, 256};
    bool transparent_background = false;
    bool own_world = true;
    // 1 or 4 samples a pixel (4: edges smoothed, resolved into the texture).
    int msaa = 1;
    // The values its shaders read as globals while it draws its own world (the main
    // world's globals stay out of it).
    std::map<std::string, UniformValue> shader_globals;
    Update update = Update::ALWAYS;
    EnvironmentPtr environment;  // else the first WorldEnvironment among its children
    Camera3D* camera = nullptr;  // else the first current camera among its children

    // Asks for one more drawing (ONCE mode falls back to DISABLED after it).
    void request_draw() { update = Update::ONCE; }
    const TexturePtr& texture() const { return texture_; }

private:
    TexturePtr texture_;
};

// The world box around every drawn thing under `root` (itself included), visible or not;
// empty when there is none.
Aabb subtree_aabb(const Node* root);

}  // namespace virla
