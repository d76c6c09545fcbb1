#pragma once
// The goose's joke question: one button per answer; any answer shows the goose's
// reply, waits REPLY_SECONDS, reports `answered` and frees the dialog. Closing it
// first reports `closed` instead.
#include <array>
#include <string>
#include <vector>

#include "engine/ui/window.h"

namespace virla {

class Button;
class RichTextLabel;
class SceneTimer;
class VBoxContainer;

class GooseDialog : public CanvasLayer {
public:
    static constexpr int LAYER = 20;
    static constexpr double REPLY_SECONDS = 3.2;
    struct Question {
        const char* text;                    // marked
        std::array<const char*, 3> answers;  // marked
        const char* reply;                   // marked
    };
    static const std::array<Question, 6> QUESTIONS;

    GooseDialog();
    ~GooseDialog() override;

    Signal<> answered;
    Signal<> closed;

    // Lets the goose event open its question: a dialog under the event, asked at random,
    // whose answer and close reach the event.
    static void install();

    // A question by index, or a random one for -1.
    void ask(int index = -1);
    // What the player does: an answer button, or closing the dialog.
    void answer(int index);
    void close();

    int question() const { return question_; }
    RichTextLabel* text() const { return text_; }
    const std::vector<Button*>& answer_buttons() const { return buttons_; }
    TitleBar* title() const { return title_; }

protected:
    void ready() override;
    void unhandled_input(InputEvent& event) override;

private:
    void build_();
    void finish_(bool was_answered);

    bool built_ = false;
    bool done_ = false;
    int question_ = 0;
    TitleBar* title_ = nullptr;
    RichTextLabel* text_ = nullptr;
    VBoxContainer* answers_ = nullptr;
    std::vector<Button*> buttons_;
    std::shared_ptr<SceneTimer> timer_;
};

}  // namespace virla
