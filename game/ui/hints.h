#pragma once
// First-steps hints: one-time parchment toasts at the top of the screen, fired by the
// player's situation (the first moments, a vendor nearby, the forest, a drop, a level,
// a death). The ids already shown live in the section "hints" of the settings file,
// read and written through the file's one shared copy.
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "engine/scene/weak_ref.h"
#include "engine/ui/control.h"

namespace virla {

class Label;
class Node3D;
class PanelContainer;
class RichTextLabel;
class Tween;

class FirstSteps : public CanvasLayer {
public:
    // Under the windows (layers 5 and up), so a toast never covers the window it talks about;
    // over the HUD and the banners.
    static constexpr int LAYER = 4;
    static constexpr const char* SECTION = "hints";
    static constexpr double SHOW_SECONDS = 7.0;
    static constexpr double GAP_SECONDS = 0.6;
    static constexpr double CHECK_EVERY = 0.4;
    static constexpr float NEAR = 1.0f;
    static constexpr double WELCOME_AFTER = 1.5;
    static constexpr float TOP = 96.0f;
    static constexpr const char* ICON = "res://assets/third_party/murvelotan_rpg_items/icons/Scroll.png";
    // The whole life of one toast: fade in, hold, fade out, pause.
    static constexpr double TOAST_SECONDS = 0.35 + SHOW_SECONDS + 0.6 + GAP_SECONDS;

    // "settings.cfg" in the per-user data folder.
    static std::string SETTINGS();
    static std::set<std::string> seen_hints(const std::string& path);
    static void remember_hint(const std::string& path, const std::string& id);
    static void forget_hints(const std::string& path);

    FirstSteps();

    WeakRef<Node3D> player;
    // The settings file (SETTINGS() unless set).
    std::string settings_path;

    void start();
    void reset();
    // Fires a hint id: shown once, stored at once, queued behind the others.
    void fire(const std::string& id);

    bool active() const { return active_; }
    bool showing() const { return showing_; }
    const std::string& current() const { return current_; }
    const std::string& topic() const { return topic_; }
    const std::set<std::string>& shown() const { return shown_; }
    const std::deque<std::string>& queue() const { return queue_; }
    PanelContainer* toast() const { return toast_; }
    RichTextLabel* toast_text() const { return text_; }

protected:
    void ready() override;
    void process(double delta) override;

private:
    void build_();
    void check_();
    void watch_drops_();
    void show_next_();
    void place_toast_(float y);

    bool built_ = false;
    bool active_ = false;
    bool showing_ = false;
    bool died_ = false;
    bool watching_ = false;
    double check_in_ = WELCOME_AFTER;
    std::set<std::string> shown_;
    std::deque<std::string> queue_;
    std::string current_;
    std::string topic_;
    PanelContainer* toast_ = nullptr;
    RichTextLabel* text_ = nullptr;
    std::shared_ptr<Tween> tween_;
};

}  // namespace virla
