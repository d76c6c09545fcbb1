#pragma once
// The goose waiting on the road: a usable point with the goose model, its name and a
// bobbing "!"; using it asks the goose event to talk. The minimap and the world map find
// it by its meta "goose_spot".
#include "engine/scene/weak_ref.h"
#include "game/world/interactables.h"

namespace virla {

class GooseEvent;

class GooseSpot : public InteractArea {
public:
    static constexpr float REACH = 3.2f;
    static constexpr float HEIGHT = 1.7f;
    static inline const Color NAME{1.0f, 0.82f, 0.3f, 1.0f};
    static inline const Color MARK{1.0f, 0.45f, 0.35f, 1.0f};

    explicit GooseSpot(std::string name = "GooseSpot");

    WeakRef<GooseEvent> event;
    void interact() override;

    Node3D* model() const { return model_; }
    Label3D* name_label() const { return name_; }
    Label3D* mark_label() const { return mark_; }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    Node3D* model_ = nullptr;
    Label3D* name_ = nullptr;
    Label3D* mark_ = nullptr;
    double t_ = 0.0;
};

}  // namespace virla
