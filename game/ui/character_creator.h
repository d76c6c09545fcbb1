#pragma once
// The character creator of the main menu. For now its class-wide primary-button look,
// which the other small windows share.

namespace virla {

class Button;

class CharacterCreator {
public:
    // The game's primary look: a gold box with a dark wood border (lighter when
    // hovered, darker when pressed) and text size 19 (a size set later wins).
    static void primary(Button& button);
};

}  // namespace virla
