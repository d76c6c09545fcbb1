#pragma once
// The goose event of the village corral. Until the event itself is built this is
// its least form: it exists once per world and never runs.
#include <string>

#include "engine/scene/node3d.h"

namespace virla {

class GooseEvent : public Node3D {
public:
    static GooseEvent* instance;

    explicit GooseEvent(std::string name = "GooseEvent") : Node3D(std::move(name)) {}
    ~GooseEvent() override;

    // The event under `parent`, made when none exists.
    static GooseEvent* ensure(Node* parent);
    // Makes sure every night switch brings one into its world.
    static void install();
    // In the phases pause, waves, boss and won.
    bool is_running() const { return false; }

protected:
    void enter_tree() override { instance = this; }
    void exit_tree() override;
};

}  // namespace virla
