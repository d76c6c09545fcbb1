#pragma once
// Banner layers in the middle of the screen: nightfall and dawn, and a boss waking or
// falling. The night switch and the boss director each make one as their child.
#include <memory>
#include <string>

#include "engine/render/types.h"
#include "engine/scene/tween.h"
#include "engine/ui/control.h"

namespace virla {

class Label;
class MobNight;
class Node;

// The ribbon, title and detail of one notice layer, and its show animation.
class NoticeLayer : public CanvasLayer {
public:
    NoticeLayer(std::string name, glm::vec2 size, float height_share);
    Control* banner() const { return banner_; }
    Label* title() const { return title_; }
    Label* detail() const { return detail_; }
    // How long the last notice holds before fading.
    double hold() const { return hold_; }

protected:
    void build_();
    void show_(double hold);

    Control* banner_ = nullptr;
    Label* title_ = nullptr;
    Label* detail_ = nullptr;
    std::shared_ptr<Tween> tween_;
    glm::vec2 size_;
    float height_share_;
    double hold_ = 0.0;
};

class NightNotice : public NoticeLayer {
public:
    static constexpr double STAY = 3.6;
    explicit NightNotice(std::string name = "NightNotice");
    MobNight* night = nullptr;
    Control* night_ribbon() const { return night_ribbon_; }
    Control* dawn_ribbon() const { return dawn_ribbon_; }
    void show_night();
    void show_dawn();

protected:
    void ready() override;

private:
    Control* night_ribbon_ = nullptr;
    Control* dawn_ribbon_ = nullptr;
};

class BossNotice : public NoticeLayer {
public:
    static constexpr double STAY = 3.2;
    explicit BossNotice(std::string name = "BossNotice");
    void show_spawned(Node* boss);
    void show_killed(Node* boss);
    Control* ribbon() const { return ribbon_; }

protected:
    void ready() override;

private:
    void recolor_(const Color& aura);
    Control* ribbon_ = nullptr;
};

}  // namespace virla
