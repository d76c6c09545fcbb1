#pragma once
// The guide book: the pages of GuidePages as tabs down the left, the page on the
// right with its tip box and page turning. It opens on `guide_opened` at a topic and
// owns the first-steps hints, which it hides while the book is open.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/weak_ref.h"
#include "engine/ui/window.h"

namespace virla {

class BaseButton;
class Button;
class FirstSteps;
class Node3D;
class RichTextLabel;
class ScrollContainer;
class SoundPlayer;
class TextureRect;

class GuideWindow : public WindowLayer {
public:
    static constexpr int LAYER = 7;
    static constexpr float BOOK_W = 860.0f;
    static constexpr float BOOK_H = 590.0f;
    static constexpr const char* BOOK_OPEN = "res://assets/third_party/pelmar_audio/rpg-audio/Audio/bookOpen.ogg";
    static constexpr const char* BOOK_CLOSE = "res://assets/third_party/pelmar_audio/rpg-audio/Audio/bookClose.ogg";
    static constexpr const char* PAGE_FLIP = "res://assets/third_party/pelmar_audio/rpg-audio/Audio/bookFlip2.ogg";

    GuideWindow();

    WeakRef<Node3D> player;
    // Hears every book sound asked for (tests).
    static inline std::function<void(const std::string&)> sound_played;

    // What `guide_opened` does.
    void open_at(const std::string& topic);
    void close_book();
    void show_page(int index);
    void turn(int step);

    int page() const { return page_; }
    FirstSteps* hints() const { return hints_; }
    BaseButton* tab(int index) const { return tabs_[static_cast<std::size_t>(index)]; }
    Button* prev_button() const { return prev_; }
    Button* next_button() const { return next_; }
    Label* counter() const { return counter_; }
    Label* title() const { return title_; }
    RichTextLabel* body() const { return body_; }
    Control* tip_box() const { return tip_box_; }
    RichTextLabel* tip() const { return tip_; }
    Button* reset_button() const { return reset_; }
    Control* book() const { return book_; }

protected:
    void ready() override;
    void unhandled_input(InputEvent& event) override;

private:
    void build_();
    void play_(const char* sound);

    bool built_ = false;
    int page_ = 0;
    Control* book_ = nullptr;
    std::vector<BaseButton*> tabs_;
    TextureRect* icon_ = nullptr;
    Label* title_ = nullptr;
    ScrollContainer* scroll_ = nullptr;
    RichTextLabel* body_ = nullptr;
    Control* tip_box_ = nullptr;
    RichTextLabel* tip_ = nullptr;
    Button* prev_ = nullptr;
    Button* next_ = nullptr;
    Label* counter_ = nullptr;
    Button* reset_ = nullptr;
    FirstSteps* hints_ = nullptr;
};

}  // namespace virla
