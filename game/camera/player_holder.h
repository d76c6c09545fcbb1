#pragma once
// A placed object of the world that keeps the local player in a field of its own. When the
// world's root swaps the placed player for the body of the saved appearance, it points every
// such direct child at the new body before any of them is ready.
namespace virla {

class Node;
class Node3D;

class PlayerHolder {
public:
    virtual ~PlayerHolder() = default;
    // Replaces `placed` by `body` wherever this object holds it; other values stay.
    virtual void repoint_player(Node* placed, Node3D* body) = 0;
};

}  // namespace virla
