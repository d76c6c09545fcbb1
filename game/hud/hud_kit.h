#pragma once
// Small helpers the HUD widgets share: filling "%d"/"%s" placeholders, HUD labels,
// opacity fades and full-screen roots.
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/render/types.h"
#include "engine/scene/tween.h"

namespace virla {

class Control;
class Label;
class Node;

namespace hud {

// Replaces the placeholders "%d", "%s" (and "%%" by "%") in order with the values.
std::string fill(const std::string& text, std::initializer_list<std::string> values);
// A label with the HUD look of that size and colour (an outline of 4), ignoring the mouse.
Label* add_label(Node* parent, const std::string& name, int size, Color color);
// Makes the control visible and tweens its opacity to `to` in `seconds`; hides it at
// the end when `to` is 0. Stops the fade held in `running` first.
void fade(Control* control, float to, double seconds, std::shared_ptr<Tween>& running);
// A screen-filling control that lets the mouse through.
Control* add_full(Node* parent, const std::string& name);

}  // namespace hud
}  // namespace virla
