#pragma once
// A character record shown as a small model turning on a wooden pedestal, in a world
// of its own with its own camera and lights. Drag to turn it, wheel to zoom; after a
// drag it waits a moment, then turns by itself again.
#include <string>

#include <glm/vec3.hpp>

#include "engine/ui/control.h"

namespace virla {

class Camera3D;
class CharacterState;
class EquipmentView;
class Node3D;
class SubViewport;
class TextureRect;

class TryOnView : public Control {
public:
    static constexpr float SPIN_SPEED = 0.35f;
    static constexpr float DRAG_SPEED = 0.012f;
    static constexpr double SPIN_AFTER_DRAG = 2.5;
    static constexpr float ZOOM_MIN = 2.6f;
    static constexpr float ZOOM_MAX = 4.6f;
    static constexpr float ZOOM_STEP = 0.35f;
    static inline const glm::vec3 FOCUS{0.0f, 0.95f, 0.0f};

    TryOnView();

    void start();
    void stop();
    bool running() const { return running_; }
    // Builds a model for a new appearance (or the first time), then dresses it for the record.
    void show_character(const CharacterState& character);
    // The model has an armour-piece controller (else it shows only the weapon).
    bool shows_armor() const;

    float distance() const { return distance_; }
    float turn() const;
    double since_drag() const { return since_drag_; }
    const std::string& appearance() const { return appearance_; }
    Node3D* model() const { return model_; }
    EquipmentView* equipment_view() const { return view_; }
    int builds() const { return builds_; }
    int dressings() const { return dressings_; }
    SubViewport* viewport() const { return viewport_; }
    Camera3D* camera() const { return camera_; }

    void gui_input(InputEvent& event) override;
    void draw(Canvas& canvas) override;

protected:
    void process(double delta) override;

private:
    void build_scene_();
    void build_model_(const std::string& appearance);
    void place_camera_();

    bool running_ = false;
    float distance_ = 4.1f;
    double since_drag_ = SPIN_AFTER_DRAG;
    std::string appearance_ = "-";
    SubViewport* viewport_ = nullptr;
    Camera3D* camera_ = nullptr;
    Node3D* turntable_ = nullptr;
    Node3D* model_ = nullptr;
    EquipmentView* view_ = nullptr;
    TextureRect* picture_ = nullptr;
    int builds_ = 0;
    int dressings_ = 0;
};

}  // namespace virla
