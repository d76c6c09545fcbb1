#pragma once
// The renderer front: walks a scene tree, builds a FrameData (culling, state sorting, batching
// into instanced draws) and hands it to a backend. The null backend draws nothing, so scenes run
// the same without a window.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/frame.h"
#include "engine/render/nodes.h"

namespace virla {

struct RenderTargetDesc {
    uint64_t id = 0;  // 0: the window (through the scaled 3D buffer)
    glm::ivec2 size{1, 1};
    bool transparent = false;
    int samples = 1;  // 4: drawn multisampled, resolved into the target
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual const char* name() const = 0;
    // Draws a frame into a target. Returns "" or an error text.
    virtual std::string draw(const FrameData& frame, const RenderTargetDesc& target) = 0;
    // Shows the window target: the 3D buffer scaled up to the window size.
    virtual void present(glm::ivec2 /*window_size*/) {}
    // RGBA rows top first of a target's last drawing; false when there is none.
    virtual bool read_pixels(uint64_t /*target_id*/, std::vector<uint8_t>* /*rgba*/, glm::ivec2* /*size*/) {
        return false;
    }
    virtual int program_count() const { return 0; }
    // The backend's GL texture name for `texture`, for a 2D drawer on the same GL context:
    // an off-screen view's colour target (0 until the view was drawn once) or the image's
    // uploaded copy. 0 on a backend without GL.
    virtual uint32_t gl_texture_of(const Texture& /*texture*/) { return 0; }
    // GPU timing of the draws between begin and end, where the driver has a timer query.
    // The result arrives a frame or two later; gpu_ms is the latest one, -1 while none is
    // known (the null backend, a driver without the query, the web build).
    virtual void begin_gpu_timer() {}
    virtual void end_gpu_timer() {}
    virtual double gpu_ms() const { return -1.0; }
};

class NullBackend : public RenderBackend {
public:
    const char* name() const override { return "null"; }
    std::string draw(const FrameData&, const RenderTargetDesc&) override {
        ++frames;
        return "";
    }
    int frames = 0;
};

class Renderer {
public:
    // The renderer that draws the program's window (set by the application loop), so the
    // game can read its figures; null when none runs.
    static inline Renderer* main = nullptr;

    explicit Renderer(std::unique_ptr<RenderBackend> backend = std::make_unique<NullBackend>());

    RenderBackend& backend() { return *backend_; }
    // Replaces the backend (null gives the null backend).
    void set_backend(std::unique_ptr<RenderBackend> backend);

    void set_window_size(glm::ivec2 size) { window_size_ = glm::max(size, glm::ivec2(1)); }
    glm::ivec2 window_size() const { return window_size_; }
    // Share of the window resolution the 3D view is drawn at (scaled up bilinearly).
    void set_render_scale(float scale);
    float render_scale() const { return scale_; }
    glm::ivec2 render_size() const;

    // Draws the tree under `root` through `camera` (or the tree's current camera) to the window,
    // after drawing the off-screen views found in it. Returns "" or an error.
    std::string draw(Node* root, Camera3D* camera = nullptr, double time = 0.0);
    // Draws one off-screen view now (also in DISABLED mode). `main_root` is the world shown
    // by a view without its own world.
    std::string draw_viewport(SubViewport& view, Node* main_root = nullptr, double time = 0.0);

    // The last drawing of the window (at render size) or of a view, as RGBA rows top first.
    bool read_window(std::vector<uint8_t>* rgba, glm::ivec2* size);
    bool read_viewport(const SubViewport& view, std::vector<uint8_t>* rgba, glm::ivec2* size);
    // Writes the last window drawing as a PNG; "" or an error text.
    std::string save_png(const std::string& path);

    const RenderStats& stats() const { return stats_; }
    // While set, the main view's drawing is timed on the GPU (stats().gpu_ms).
    bool measure_gpu = false;
    const FrameData& last_frame() const { return frame_; }

    // Builds the frame for a root and camera without drawing it (used by draw; open for tests).
    void build_frame(Node* root, Camera3D* camera, glm::ivec2 size, double time, const Environment* env,
                     bool transparent_background);

    // Groups materials exactly when the GL backend shares one shader program.
    static uint64_t program_key(const Material* material, bool skinned = false);

private:
    struct RawItem {
        DrawBatch batch;
        const InstanceData* src = nullptr;  // span of instances, or null for `single`
        uint32_t count = 1;
        InstanceData single;
        bool merge_ok = true;
        bool shadow_caster = false;
        bool in_view = true;
        float material_depth = 0.0f;  // nearest object of its material's draws
        float mesh_depth = 0.0f;      // nearest object of its mesh's draws within the material
        Aabb world_box;
        int object = 0;
    };
    void assign_lights();
    void count_primitives();
    void collect(Node* node, bool parent_visible);
    void add_multimesh(MultiMeshInstance3D* mm);
    void add_geometry(GeometryInstance3D* g, const Mesh* mesh, const std::vector<glm::mat4>* bones,
                      const InstanceData* span, uint32_t count, const glm::mat4& xf, const Aabb& world_box,
                      const std::function<MaterialPtr(int)>& material_of, const Mesh* shadow_mesh = nullptr);
    void push_surfaces(const RawItem& base, const Mesh* mesh, const std::function<MaterialPtr(int)>& material_of,
                       const MaterialPtr& overlay);
    void push_material(const RawItem& base, const Material* m, int depth_pass);
    void finish_lists();

    std::unique_ptr<RenderBackend> backend_;
    glm::ivec2 window_size_{1280, 720};
    float scale_ = 1.0f;
    FrameData frame_;
    RenderStats stats_;
    std::vector<RawItem> raw_;
    std::vector<uint32_t> order_;
    // Scratch of the light choice, kept between frames.
    std::vector<std::pair<float, uint16_t>> near_lights_;
    std::vector<uint64_t> light_set_hashes_;
    std::vector<SubViewport*> views_;
    std::vector<Camera3D*> cameras_;
    std::vector<const WorldEnvironment*> envs_;
    std::vector<DirectionalLight3D*> suns_;
    std::vector<uint8_t> scratch_;
    std::vector<Node*> stack_;
    std::vector<SubViewport*> pending_views_;
    // Levels of detail of instanced copies: each copy's level, and the copies of each level
    // (spans of this frame; a deque keeps them in place as more are added).
    std::vector<int> lod_of_;
    std::deque<std::vector<InstanceData>> lod_spans_;
    size_t lod_spans_used_ = 0;
    glm::vec4 planes_[6];
    glm::vec3 shadow_center_{0.0f};
    float shadow_radius_ = 0.0f;
    int objects_ = 0;
};

}  // namespace virla
