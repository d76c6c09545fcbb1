#pragma once
// The player's frame at the top left: a portrait photo of the kitten's head, taken in a
// small world of its own (a double of the kitten, dressed and posed like it, under its
// own light), the name, the virla and gold, and the level.
#include <map>
#include <string>

#include "engine/scene/weak_ref.h"
#include "game/style/game_names.h"
#include "game/style/portrait_frame.h"

namespace virla {

class Camera3D;
class EquipmentView;
class Node3D;
class Label;
class Player;
class ShaderRect;
class Skeleton3D;
class SubViewport;

class PlayerFrame : public PortraitFrame {
public:
    static constexpr float PORTRAIT = 92.0f;
    static constexpr float PLATE_WIDTH = 168.0f;
    static constexpr int PHOTO_SIZE = 128;
    static constexpr double PHOTO_EVERY = 20.0;
    static constexpr float PHOTO_TURN = 28.0f;
    static constexpr float PHOTO_FOV = 30.0f;
    static constexpr float PHOTO_MARGIN = 1.45f;
    static constexpr float CHIN = 0.1f;
    static constexpr const auto& TREE_NAMES = GameNames::TREES;
    static constexpr const auto& NO_PATH = GameNames::NO_TREE;

    explicit PlayerFrame(std::string name = "PlayerFrame");
    ~PlayerFrame() override;

    WeakRef<Player> player;

    // The live texture of the portrait view.
    TexturePtr photo() const override;
    double photo_wait() const { return wait_; }
    int photos_taken() const { return photos_; }
    Camera3D* photo_camera() const { return camera_; }
    SubViewport* photo_view() const { return view_; }
    // The kitten's double in the portrait's own world (none before the first photo).
    Node3D* double_body() const { return double_; }
    Label* name_label() const { return name_; }
    Label* sub_label() const { return sub_; }
    Label* level_label() const { return level_; }
    ShaderRect* portrait() const { return portrait_; }
    // Takes a photo now (skipped without a head bone or while the model is dead).
    void take_photo();

protected:
    void ready() override;
    void process(double delta) override;

private:
    // Builds the double for the character's body when it is missing or the body changed.
    void build_double_();
    // The double takes the kitten's facing and, while it stands, its pose.
    void pose_double_();

    SubViewport* view_ = nullptr;
    Node3D* double_ = nullptr;
    EquipmentView* dress_ = nullptr;
    bool redress_ = false;  // an item was equipped since the copy was last dressed
    WeakRef<Skeleton3D> double_skeleton_;
    std::string double_body_ = "\x01";
    Camera3D* camera_ = nullptr;
    ShaderRect* portrait_ = nullptr;
    Label* name_ = nullptr;
    Label* sub_ = nullptr;
    Label* level_ = nullptr;
    WeakRef<Skeleton3D> skeleton_;
    int head_ = -1;
    double wait_ = 0.4;
    int photos_ = 0;
    std::string shown_path_ = "\x01";
    int64_t shown_gold_ = -1;
    int64_t shown_level_ = -1;
};

}  // namespace virla
