#pragma once
// Touch gestures for a touch screen: a long press with one finger becomes a right
// click, two fingers pinch to zoom (magnify gesture) and swipe sideways to orbit
// (pan gesture). Sends synthetic input events that reach the game like real ones.
#include <map>
#include <string>

#include <glm/vec2.hpp>

#include "engine/scene/node.h"

namespace virla {

class TouchInput : public Node {
public:
    static constexpr double LONG_PRESS = 0.45;         // seconds a finger must rest
    static constexpr float LONG_PRESS_SLACK = 14.0f;   // pixels it may drift meanwhile
    static constexpr float PAN_PER_PIXEL = 0.012f;     // pan units per sideways pixel

    // True on the phone build, in a phone's browser on the web build, or with the
    // launch argument "touch=1"; false otherwise. The one test of touch play.
    static bool wanted();
    // The web build's tag for the browser that reports this user agent and count of
    // touch points: "web_android", "web_ios" (also an iPad that calls itself a Mac but
    // takes several touches), or "" for a desktop browser.
    static std::string phone_browser(const std::string& user_agent, int max_touch_points);
    // The tag of the browser the web build runs in ("web_android", "web_ios" or "" for a
    // desktop browser); "" outside the web build.
    static std::string browser_tag();

    TouchInput();

    // Distance between the two fingers when exactly two are down, else 0.
    float spread() const;
    bool long_press_running() const { return hold_index_ >= 0; }

protected:
    void ready() override;
    void process(double delta) override;
    void unhandled_input(InputEvent& event) override;

private:
    void finger_down_(int index, glm::vec2 at);
    void finger_up_(int index);
    void finger_moved_(int index, glm::vec2 at);
    void camera_gesture_(glm::vec2 movement);
    void cancel_hold_() { hold_index_ = -1; }
    glm::vec2 middle_() const;

    std::map<int, glm::vec2> touches_;  // finger index -> current position
    int hold_index_ = -1;
    glm::vec2 hold_at_{0.0f};
    double hold_time_ = 0.0;
    float pinch_ = 0.0f;
};

}  // namespace virla
