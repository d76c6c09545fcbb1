#pragma once
// What a usable world object offers the player: a reach and a use. Members of
// the group "interactables"; their pick areas lie on the usable-object layer.
namespace virla {

class Interactable {
public:
    static constexpr unsigned LAYER = 8;
    virtual ~Interactable() = default;
    virtual float reach() const = 0;
    virtual void interact() = 0;
};

}  // namespace virla
