#pragma once
// The round map at the top right: 36 m around the player turned to the camera, the
// region painted by its shader from the village layout and the buildings, marks for
// mobs, loot, other players and places, and a plate with the clock dial, time, phase,
// zone and coordinates. It owns the world map and opens it on "world_map".
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/scene/weak_ref.h"
#include "engine/ui/canvas.h"
#include "engine/ui/control.h"

namespace virla {

class Label;
class Player;
class CanvasView;
class WorldMap;

class Minimap : public Control {
public:
    static inline const glm::vec2 SIZE{224.0f, 282.0f};
    static inline const glm::vec2 MAP_CENTER{112.0f, 99.0f};
    static constexpr float MAP_RADIUS = 86.0f;
    static constexpr float RING = 7.0f;
    static inline const glm::vec2 PLATE_CENTER{112.0f, 239.0f};
    static inline const glm::vec2 PLATE_HALF{110.0f, 40.0f};
    static inline const glm::vec2 DIAL_CENTER{41.0f, 239.0f};
    static constexpr float DIAL_RADIUS = 28.0f;
    static constexpr float TEXT_LEFT = 82.0f;
    static constexpr float METERS = 36.0f;
    static constexpr double REFRESH = 0.1;
    static constexpr double POI_REFRESH = 2.0;
    static constexpr int MAX_MOBS = 24, MAX_LOOT = 12, MAX_POIS = 12, MAX_ALLIES = 4;
    static constexpr int MAX_BOXES = 32;
    static constexpr float BAKE_EXTENT = 168.0f;
    static constexpr int BAKE_SIZE = 1008;
    static constexpr const char* SHADER = "ui/minimap";

    explicit Minimap(std::string name = "Minimap");
    ~Minimap() override;

    WeakRef<Player> player;

    static std::string coords_text(const glm::vec3& at);
    // The screen direction (in the disc, y down) of a ground offset for the camera's
    // flattened right and forward axes.
    static glm::vec2 to_disc(glm::vec2 offset, glm::vec2 right, glm::vec2 forward);
    // Where the "N" label's centre sits on the ring for those camera axes.
    static glm::vec2 north_spot(glm::vec2 right, glm::vec2 forward);

    const CanvasMaterialPtr& live_material() const { return live_; }
    const CanvasMaterialPtr& bake_material() const { return bake_; }
    // The off-screen view the region is baked into (drawn once, after the buildings are in).
    CanvasView* bake_view() const { return bake_view_; }
    WorldMap* world_map() const { return world_map_; }
    const std::vector<glm::vec4>& mobs() const { return mobs_; }
    const std::vector<glm::vec4>& loot() const { return loot_; }
    const std::vector<glm::vec4>& allies() const { return allies_; }
    const std::vector<glm::vec4>& pois() const { return pois_; }
    int box_count() const { return box_count_; }
    Label* north_label() const { return north_; }
    Label* zone_label() const { return zone_; }
    Label* coords_label() const { return coords_; }
    Label* phase_label() const { return phase_; }

    void collect_marks();
    void collect_places();
    void collect_buildings();
    void write_captions();

    // Public so that tests and the game menu can feed it actions.
    void unhandled_input(InputEvent& event) override;

protected:
    void ready() override;
    void process(double delta) override;

private:
    void send_(const char* name, const char* count, std::vector<glm::vec4>& list, int cap);

    CanvasMaterialPtr live_, bake_;
    CanvasView* bake_view_ = nullptr;
    WorldMap* world_map_ = nullptr;
    Label* north_ = nullptr;
    Label* time_ = nullptr;
    Label* phase_ = nullptr;
    Label* zone_ = nullptr;
    Label* coords_ = nullptr;
    std::string phase_key_;
    std::vector<glm::vec4> mobs_, loot_, allies_, pois_;
    int box_count_ = 0;
    double mark_wait_ = 0.0;
    double poi_wait_ = 0.0;
};

}  // namespace virla
