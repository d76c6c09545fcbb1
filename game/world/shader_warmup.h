#pragma once
// Draws, behind an opaque cover with the game paused, one copy of every distinct
// material of the world and of the mobs and drops that may appear later, on a
// small stage far above the world, in batches sized by how slow the last frame
// was; then shows the world, waits for fast frames and fades the cover away.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/types.h"
#include "engine/scene/node3d.h"
#include "engine/scene/signal.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class Camera3D;
class CanvasLayer;
class Control;
class Label;
class DataRegistry;
class Material;
class OmniLight3D;

class ShaderWarmup : public Node3D {
public:
    static constexpr const char* TAG = "shader_warmup";
    static inline const glm::vec3 CAMERA_AT{0.0f, 500.0f, 0.0f};
    static constexpr float CAMERA_FAR = 20.0f;
    static constexpr float STAGE_DISTANCE = 4.0f;
    static constexpr int GRID_COLUMNS = 8;
    static constexpr int GRID_ROWS = 6;
    static constexpr float SPACING = 0.5f;
    static constexpr float CELL = 0.4f;
    static constexpr int BATCH_START = 2;
    static constexpr int BATCH_MAX = 24;
    static constexpr double FAST_MS = 150.0;
    static constexpr double SLOW_MS = 500.0;
    static constexpr int SETTLE_FRAMES = 6;
    static constexpr double SETTLE_MS = 100.0;
    static constexpr double SETTLE_MAX_SECONDS = 20.0;
    static constexpr double LOG_MS = 120.0;
    static constexpr int OMNI_LAYER = 20;
    static inline const Color COVER_COLOR{0.03f, 0.02f, 0.02f, 1.0f};
    static constexpr double FADE_SECONDS = 0.5;
    static constexpr int COVER_LAYER = 120;
    // The web build's cover tells that the first time takes longer there.
#ifdef __EMSCRIPTEN__
    static inline bool web_build = true;
#else
    static inline bool web_build = false;
#endif

    enum class Phase { STAGE, SETTLE, DONE };

    // One thing to draw once.
    struct Item {
        std::string name;
        std::function<std::unique_ptr<Node3D>()> make;
        std::function<void(Node3D*)> after;
        bool lit = false;
        std::string group;  // "" draws every time
        std::string kind = "mundo";
    };

    // The launch argument "warmup" when given ("0" means no); else whether the
    // region is the running main scene.
    static bool wanted(Node* region);
    // The warm-up, named "ShaderWarmup", added under the region.
    static ShaderWarmup* start(Node* region, Camera3D* game_camera, bool pause = true);
    // Renderer program key of a material: equal exactly when the same program is built.
    static std::string program_key(const Material* material);

    explicit ShaderWarmup(std::string name = "ShaderWarmup");
    ~ShaderWarmup() override;

    Signal<> finished;

    Phase phase() const { return phase_; }
    const std::vector<Item>& items() const { return items_; }
    // Sizes of the fresh part of each batch placed so far, and the names drawn.
    const std::vector<int>& batch_history() const { return history_; }
    const std::vector<std::string>& drawn_names() const { return drawn_; }
    bool cover_shown() const;
    Node3D* stage() const { return stage_; }
    // The test light of the lit samples, once one was placed.
    OmniLight3D* test_light() const { return omni_; }
    // Extra samples added before the first frame (tests and callers with their own).
    void add_item(Item item) { extra_.push_back(std::move(item)); }

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    void build_cover_();
    void collect_();
    void collect_world_(Node* node);
    void collect_extras_();
    void collect_gear_(const DataRegistry& data);
    void collect_lights_(Node* node);
    bool lit_(Node* node) const;
    void wake_(Node3D* sample, bool lit);
    void measure_(double ms);
    void clear_stage_();
    void place_batch_();
    void reveal_();
    void finish_();

    WeakRef<Node> region_;
    WeakRef<Camera3D> game_camera_;
    bool pause_ = true;
    bool paused_by_me_ = false;
    Phase phase_ = Phase::STAGE;
    std::vector<Item> items_;
    std::vector<Item> extra_;
    size_t next_ = 0;
    int batch_ = BATCH_START;
    std::set<std::string> drawn_groups_;
    std::set<std::string> known_groups_;
    int batches_ = 0;
    struct Placed {
        Node3D* cell;
        std::uint64_t frame;
    };
    std::vector<Placed> on_stage_;
    std::uint64_t frame_ = 0;
    bool collected_ = false;
    std::vector<std::string> last_names_;
    std::vector<std::pair<double, std::vector<std::string>>> slow_;
    std::vector<int> history_;
    std::vector<std::string> drawn_;
    double elapsed_ = 0.0;
    double stage_seconds_ = 0.0;
    double settle_seconds_ = 0.0;
    int fast_in_row_ = 0;
    int frames_ = 0;
    double first_world_ms_ = -1.0;
    Camera3D* camera_ = nullptr;
    Node3D* stage_ = nullptr;
    OmniLight3D* omni_ = nullptr;
    std::vector<Aabb> lights_;
    CanvasLayer* cover_ = nullptr;
    Control* cover_rect_ = nullptr;
    Label* progress_ = nullptr;
    int slot_offset_ = 0;
};

}  // namespace virla
