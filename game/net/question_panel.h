#pragma once
// The small yes-or-no question of the exchanges between players (a team invitation, a duel
// challenge): a title whose close button says no, a text and two buttons.
#include <functional>
#include <string>

#include "engine/ui/window.h"

namespace virla {

class Button;
class Label;

class QuestionPanel : public WindowLayer {
public:
    // Above the HUD and the online window.
    static constexpr int LAYER = 9;
    static constexpr float WIDTH = 340.0f;

    explicit QuestionPanel(std::string name = "Question");
    // Shows the question; `answered` gets true for the first button, false for the second
    // or the close button (each question is answered once).
    void ask(const std::string& title, const std::string& text, const std::string& yes, const std::string& no,
             std::function<void(bool)> answered);
    // Hides the question without an answer.
    void dismiss();
    void answer(bool yes);

    const std::string& text() const { return text_; }
    Button* yes_button() const { return yes_; }
    Button* no_button() const { return no_; }

private:
    void build_();
    std::function<void(bool)> answered_;
    std::string text_;
    TitleBar* title_ = nullptr;
    Label* label_ = nullptr;
    Button* yes_ = nullptr;
    Button* no_ = nullptr;
};

}  // namespace virla
