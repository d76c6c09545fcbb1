#pragma once
// The large map window: the region north-up within 132 m of the world origin, with the
// zone names, the quest marks, the other players and an arrow for the player.
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/texture.h"
#include "engine/scene/weak_ref.h"
#include "engine/ui/canvas.h"
#include "engine/ui/control.h"

namespace virla {

class Label;
class Player;
class TitleBar;

class WorldMap : public CanvasLayer {
public:
    static constexpr float SIDE = 600.0f;
    static constexpr float EXTENT = 132.0f;
    static inline const Color ALLY_COLOR{0.62f, 0.86f, 1.0f, 1.0f};
    static constexpr double REFRESH = 0.1;
    static inline const Color INK_DARK{0.14f, 0.09f, 0.05f, 1.0f};
    struct Zone {
        std::string name;
        glm::vec2 at;
    };
    static const std::vector<Zone> ZONES;

    // `ground`: the picture of the region over ±`ground_extent` metres.
    WorldMap(TexturePtr ground, float ground_extent);
    ~WorldMap() override;

    WeakRef<Player> player;

    static glm::vec2 to_map(const glm::vec3& at, float side = SIDE, float extent = EXTENT);

    void toggle();
    void close();
    bool is_open() const { return is_visible(); }
    Control* picture() const { return picture_; }
    TitleBar* title() const { return title_; }
    Label* legend() const { return legend_; }
    // Marks of the last redraw: (text, map pixel).
    const std::vector<std::pair<std::string, glm::vec2>>& marks() const { return marks_; }
    void redraw();

    // Public so that tests and the game menu can feed it actions.
    void input(InputEvent& event) override;

protected:
    void ready() override;
    void process(double delta) override;

private:
    // The title's key hint and the legend, with the keys bound now.
    void name_keys_();

    TexturePtr ground_;
    float ground_extent_;
    Control* picture_ = nullptr;
    Control* overlay_ = nullptr;
    TitleBar* title_ = nullptr;
    Label* legend_ = nullptr;
    std::vector<std::pair<std::string, glm::vec2>> marks_;
    double wait_ = 0.0;
};

}  // namespace virla
