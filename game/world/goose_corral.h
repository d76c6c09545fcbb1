#pragma once
// The "Corral Revuelto": the goose event's arena, built at run time far from the map. A
// fenced disc of dirt with puddles, a grass plain with a trail, hills, trees and bushes,
// two hen coops, a gate with the arena's name, bunting, hay, feathers, an audience of
// chickens and shouting guards, and its own navigation area. Every repeated piece is one
// instanced mesh with a colour per instance.
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/render/types.h"
#include "engine/scene/node3d.h"

namespace virla {

class Label3D;
class MultiMeshInstance3D;
class NavRegion3D;
class NpcCharacter;
class ShaderMaterial;

class GooseCorral : public Node3D {
public:
    static inline const glm::vec3 CENTER{0.0f, 0.0f, 600.0f};
    static constexpr float RADIUS = 15.0f;
    static constexpr float OUTSIDE = 80.0f;
    static constexpr int POSTS = 36;
    static inline const std::array<Color, 4> POST_COLORS = {
        Color(0.86f, 0.3f, 0.32f, 1), Color(0.98f, 0.8f, 0.3f, 1), Color(0.35f, 0.6f, 0.9f, 1), Color(0.9f, 0.5f, 0.75f, 1)};
    static inline const Color FLOOR_COLOR{0.55f, 0.68f, 0.32f, 1.0f};
    static inline const Color OUTSIDE_COLOR{0.36f, 0.45f, 0.28f, 1.0f};
    static constexpr int HILLS = 34;
    struct Tree {
        const char* scene;
        float scale;
    };
    static constexpr const char* OAK_SCENE = "assets/addons/stylised_trees/oak";
    static constexpr const char* SAKURA_SCENE = "assets/addons/stylised_trees/sakura";
    static constexpr std::array<Tree, 6> TREES = {{{OAK_SCENE, 0.8f},
                                                   {SAKURA_SCENE, 0.75f},
                                                   {"assets/third_party/murvelotan_nature/CommonTree_1.gltf", 1.15f},
                                                   {"assets/third_party/murvelotan_nature/CommonTree_3.gltf", 1.15f},
                                                   {"assets/third_party/murvelotan_nature/Pine_1.gltf", 1.25f},
                                                   {"assets/third_party/murvelotan_nature/Pine_3.gltf", 1.25f}}};
    static constexpr const char* BUSH = "assets/third_party/murvelotan_nature/Bush_Common.gltf";
    static constexpr int FOREST = 34;
    static constexpr int SHRUBS = 16;
    static constexpr int BUNTING_POLES = 10;
    static constexpr int FLAGS = 9;
    static constexpr float SAG = 0.7f;
    static inline const std::array<Color, 3> LIGHT_COLORS = {Color(1.0f, 0.86f, 0.5f, 1), Color(1.0f, 0.62f, 0.72f, 1),
                                                             Color(0.7f, 0.9f, 1.0f, 1)};
    static constexpr int FEATHERS = 70;
    static constexpr int AUDIENCE = 9;
    static constexpr const char* CHICKEN_SCENE = "assets/third_party/murvelotan_cute_monsters/FBX/Chicken.fbx";
    static constexpr const char* CHICKEN_MESH = "assets/game/companions/chicken_mesh";
    static constexpr const char* CHICKEN_MATERIAL = "assets/game/companions/chicken_mob";
    static constexpr float CHICKEN_SCALE = 0.55f;
    static constexpr const char* GUARD_SCENE = "game/world/npcs/guardia";
    static constexpr float GUARD_DISTANCE = 16.6f;
    static constexpr double SHOUT_MIN = 2.5;
    static constexpr double SHOUT_MAX = 6.0;
    static constexpr double SHOUT_SHOWN = 1.6;
    static constexpr std::array<const char*, 10> SHOUTS = {
        "¡Dale, gatito, dale!", "¡Pegale al ganso!",  "¡No aflojes!",   "¡Eso! ¡Así se pelea!", "¡Cuidado con los huevos!",
        "¡Arriba, arriba!",     "¡Que no se te escape!", "¡Más fuerte!", "¡Uy, eso dolió!",       "¡Vamos, que se puede!"};
    static constexpr float GATE_ANGLE = 1.5707963f;
    static constexpr const char* GROUND_SHADER = "game/world/corral_ground";

    explicit GooseCorral(std::string name = "GooseCorral");

    // `count` points evenly on the circle of RADIUS - 2 around the arena, on its ground.
    std::vector<glm::vec3> spawn_points(int count) const;
    // The guards' angles around the centre.
    static const std::array<float, 10>& guard_angles();
    // The audience's angles (those clear of the gate).
    static std::vector<float> audience_angles();
    // The tree and bush places kept (index of the place tried), from their seeded layout.
    const std::vector<int>& tree_places() const { return tree_places_; }
    const std::vector<int>& bush_places() const { return bush_places_; }

    // --- Reading ---
    NavRegion3D* navigation() const { return nav_; }
    const std::vector<glm::vec3>& nav_corners() const { return nav_corners_; }
    MultiMeshInstance3D* pieces(const std::string& kind) const;
    int guard_count() const { return static_cast<int>(guards_.size()); }
    int audience_count() const { return audience_n_; }
    Label3D* shout_label(int guard) const;
    // The shout index each guard showed, in order, for the whole run.
    const std::vector<int>& shouts_shown() const { return shown_; }
    ShaderMaterial* floor_material() const { return floor_mat_.get(); }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    struct Piece {
        glm::mat4 at;
        Color color;
    };
    struct Guard {
        Node3D* body = nullptr;
        Label3D* label = nullptr;
        double countdown = 0.0;
        double shown = -1.0;
    };
    void build_();
    void floor_();
    void hills_();
    void trees_();
    void coop_(float angle);
    void fence_();
    void gate_();
    void bunting_();
    void hay_();
    void feathers_();
    void audience_();
    void guards_build_();
    void navigation_();
    void flush_pieces_();
    void shout_(Guard& g);
    double uniform_(double a, double b);

    bool built_ = false;
    std::vector<std::pair<std::string, std::vector<Piece>>> kinds_;
    std::vector<std::pair<std::string, MultiMeshInstance3D*>> batches_;
    std::vector<int> tree_places_, bush_places_;
    std::vector<Guard> guards_;
    std::vector<int> shown_;
    int shout_index_ = 0;
    int audience_n_ = 0;
    NavRegion3D* nav_ = nullptr;
    std::vector<glm::vec3> nav_corners_;
    std::shared_ptr<ShaderMaterial> floor_mat_;
    std::mt19937 rng_{std::random_device{}()};
};

}  // namespace virla
