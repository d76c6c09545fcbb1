#pragma once
// The game's one night flag for gameplay, from the world clock: at nightfall the
// region's mobs take their night stats and glow, seasonal species come and go, and
// a banner says so; at dawn all of it reverses. It also makes sure the boss director
// and the world events exist.
#include <functional>
#include <map>
#include <string>

#include "engine/scene/node.h"

namespace virla {

class MobNight : public Node {
public:
    static bool active;
    // The world's events (the goose, the birthday party) by name: each maker runs when a switch
    // enters the tree, so that every world has them. The events register theirs at start.
    static inline std::map<std::string, std::function<void(Node* night)>> event_makers;
    static float glow;

    static constexpr double FADE = 2.5;
    static constexpr double CHECK_EVERY = 0.25;

    explicit MobNight(std::string name = "MobNight");

    bool enabled = true;
    std::string notice = "La noche despierta al Bosque Umbrío";
    std::string notice_detail = "Los enemigos son más fuertes, pero dan más experiencia y mejor botín";
    std::string dawn_notice = "Amanece en el Bosque Umbrío";
    std::string dawn_detail = "Los enemigos vuelven a la normalidad";

    // Night for gameplay from the clock (tests replace it).
    std::function<bool()> clock_night;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    void apply_(bool night);
    double check_in_ = 0.0;
    bool first_ = true;
};

}  // namespace virla
