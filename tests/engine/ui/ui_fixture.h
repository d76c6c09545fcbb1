#pragma once
// A scene tree with an interface attached, and synthesized pointer and key input.
#include <gtest/gtest.h>

#include "engine/input/input_map.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"

namespace virla::test {

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        gui.set_screen_size({800.0f, 600.0f});
        gui.tooltip_delay = 0.0;
    }

    // Adds a 2D layer under the root and returns it.
    CanvasLayer* layer(int n, const std::string& name = "Layer") {
        return tree.root()->add_child(std::make_unique<CanvasLayer>(name, n));
    }

    void frame() { gui.update(1.0 / 60.0); }

    void send(InputEvent e) {
        frame();
        last = e;
        tree.dispatch_input(last);
    }
    void move(glm::vec2 p, int mask = 0) {
        glm::vec2 rel = p - pointer;
        pointer = p;
        send(InputEvent::mouse_motion(p, rel, mask));
    }
    void press(glm::vec2 p, MouseButton b = MouseButton::LEFT) {
        move(p);
        send(InputEvent::mouse_button(b, true, p));
    }
    void release(glm::vec2 p, MouseButton b = MouseButton::LEFT) { send(InputEvent::mouse_button(b, false, p, 0)); }
    void click(glm::vec2 p) {
        press(p);
        release(p);
    }
    // Press at `from`, move there in steps with the left button held, release.
    void drag(glm::vec2 from, glm::vec2 to, int steps = 4) {
        press(from);
        for (int i = 1; i <= steps; ++i) move(from + (to - from) * (static_cast<float>(i) / steps), mouse_mask(MouseButton::LEFT));
        release(to);
    }
    void key(KeyCode k, Modifiers mods = {}) {
        send(InputEvent::key(k, true, mods));
        send(InputEvent::key(k, false, mods));
    }
    void type(const std::string& text) { send(InputEvent::text_input(text)); }

    SceneTree tree;
    Gui gui{&tree};
    glm::vec2 pointer{0.0f};
    InputEvent last;
};

}  // namespace virla::test
