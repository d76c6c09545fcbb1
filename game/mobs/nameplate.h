#pragma once
// The label over a mob: its name, level, health share, selection and boss marks.
// It only holds what the world-text canvas draws; it joins the group "nameplates".
#include <cstdint>
#include <string>

#include "engine/render/types.h"
#include "engine/scene/node3d.h"

namespace virla {

class Nameplate : public Node3D {
public:
    static constexpr const char* GROUP = "nameplates";
    static constexpr float DRAW_DISTANCE = 26.0f;

    explicit Nameplate(std::string name = "Nameplate") : Node3D(std::move(name)) {
        set_no_frame_callbacks(typeid(Nameplate));
    }

    std::string display_name;
    int64_t level = 1;
    float health = 1.0f;  // 0..1
    bool selected = false;
    int marks = 0;  // 1 for a boss, 2 for a super boss
    Color mark_color{1.0f};

    void setup(const std::string& name, int64_t lvl) {
        display_name = name;
        level = lvl;
    }
    void set_health(float share) { health = share < 0.0f ? 0.0f : (share > 1.0f ? 1.0f : share); }
    void set_selected(bool on) { selected = on; }

protected:
    void enter_tree() override { add_to_group(GROUP); }
};

}  // namespace virla
