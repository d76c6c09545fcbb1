#pragma once
// On-screen touch controls: a joystick that presses the move actions (and "run" near
// its rim), and the attack, dodge and interact buttons; a cover asks to turn the phone
// while it is held upright. Its `wanted` is the one test of touch play.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/weak_ref.h"
#include "engine/ui/control.h"

namespace virla {

class Player;

class TouchControls : public CanvasLayer {
public:
    static constexpr float JOYSTICK_RADIUS = 86.0f;
    static constexpr float KNOB_RADIUS = 36.0f;
    static constexpr float DEAD_ZONE = 0.18f;
    static constexpr float RUN_FROM = 0.92f;
    static constexpr float ATTACK_RADIUS = 62.0f;
    static constexpr float BUTTON_RADIUS = 44.0f;
    static constexpr float ATTACK_RANGE = 14.0f;
    static const std::vector<std::pair<std::string, glm::vec2>> MOVE_ACTIONS;
    static const std::map<std::string, std::string> LABELS;

    // True on the phone build, in a phone's browser on the web build, or with the
    // launch argument "touch=1"; false otherwise.
    static bool wanted();
    static glm::vec2 stick_vector(glm::vec2 offset, float radius = JOYSTICK_RADIUS, float dead_zone = DEAD_ZONE);
    // How far the buttons reach in from the bottom-right corner: the largest distance of
    // a button's left edge from the right side of the screen, among the buttons whose top
    // edge lies above `from_bottom` pixels over the bottom.
    static float buttons_reach_left(float from_bottom);

    explicit TouchControls(std::string name = "TouchControls");
    ~TouchControls() override;

    WeakRef<Player> player;
    // Where pressed and released actions go (the game's input unless replaced).
    std::function<void(const std::string& action, bool pressed, float strength)> send;

    glm::vec2 stick() const { return stick_; }
    int stick_finger() const { return finger_; }
    bool attack_held() const { return attack_held_; }
    Control* joystick() const { return joystick_; }
    Control* button(const std::string& action) const;
    Control* cover() const { return cover_; }

    // Finger input on the joystick (positions in the joystick's coordinates).
    void joystick_touch(int finger, bool pressed, glm::vec2 at);
    void joystick_drag(int finger, glm::vec2 at);
    void press_button(const std::string& action, bool pressed);

protected:
    void ready() override;
    void process(double delta) override;
    void exit_tree() override;

private:
    void move_stick_(glm::vec2 v);
    void send_(const std::string& action, bool pressed, float strength = 1.0f);

    Control* root_ = nullptr;
    Control* joystick_ = nullptr;
    Control* cover_ = nullptr;
    std::map<std::string, Control*> buttons_;
    std::map<std::string, bool> held_;
    std::map<std::string, float> sent_;
    glm::vec2 stick_{0.0f};
    int finger_ = -1;
    bool attack_held_ = false;
};

}  // namespace virla
