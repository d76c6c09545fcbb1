#pragma once
// A control that shows a live portrait photo of the kitten: the HUD's player frame takes the
// photo, the character window shows the same picture through this face of it.
#include "engine/render/texture.h"
#include "engine/ui/control.h"

namespace virla {

class PortraitFrame : public Control {
public:
    // The shader that draws a portrait photo in its round frame.
    static constexpr const char* SHADER = "ui/portrait";

    using Control::Control;

    // The live texture of the portrait (null before there is one).
    virtual TexturePtr photo() const { return nullptr; }
};

}  // namespace virla
