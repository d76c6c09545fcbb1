#pragma once
// Small helpers the HUD widgets share: HUD labels, opacity fades, full-screen roots and
// the banner ribbons and titles.
#include <functional>
#include <memory>
#include <string>

#include "engine/render/types.h"
#include "engine/scene/tween.h"

namespace virla {

class Control;
class Label;
class Node;
class TitleBar;

namespace hud {

// A label with the HUD look of that size and colour (an outline of 4), ignoring the mouse.
Label* add_label(Node* parent, const std::string& name, int size, Color color);
// Makes the control visible and tweens its opacity to `to` in `seconds`; hides it at
// the end when `to` is 0. Stops the fade held in `running` first.
void fade(Control* control, float to, double seconds, std::shared_ptr<Tween>& running);
// A screen-filling control that lets the mouse through.
Control* add_full(Node* parent, const std::string& name);
// A control that fills its parent with a horizontal ribbon fading out at both ends.
std::unique_ptr<Control> ribbon(Color color, Color edge);
// Turns the label into a centred title that fills its parent.
void title(Label& label, int size, Color color, Color edge);
// Runs `then` whenever the player rebinds keys (or resets them), while `owner` lives:
// for texts that name keys.
void on_keys_changed(Node* owner, std::function<void()> then);
// The title bar's key hint reads "[key]" with the key bound to the action, now and after
// every rebinding.
void key_hint_follows(TitleBar* bar, const std::string& action, const std::string& fallback);

}  // namespace hud
}  // namespace virla
