#pragma once
// The lagoon's birthday party and sea hunt. Until they are built this is their
// least form: one per world, with nothing in it.
#include <string>

#include "engine/scene/node3d.h"

namespace virla {

class BirthdayParty : public Node3D {
public:
    static BirthdayParty* instance;

    explicit BirthdayParty(std::string name = "BirthdayParty") : Node3D(std::move(name)) {}
    ~BirthdayParty() override;

    // The party under `parent`, made when none exists.
    static BirthdayParty* ensure(Node* parent);
    // Makes sure every night switch brings one into its world.
    static void install();

protected:
    void enter_tree() override { instance = this; }
    void exit_tree() override;
};

}  // namespace virla
