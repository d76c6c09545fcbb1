/*
 * Shows one question at a time and hands the answer to the callback given to ask. The buttons, the
 * title's close button and the layer's closed signal all lead to answer, while dismiss drops the
 * callback and closes silently. A non-empty answered_ means a question is still open.
 */
#include "game/net/question_panel.h"

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/services/touch_input.h"
#include "game/style/ui_theme.h"

namespace virla {

QuestionPanel::QuestionPanel(std::string name) : WindowLayer(std::move(name), LAYER) { build_(); }

void QuestionPanel::build_() {
    auto* panel = UiTheme::window_panel(*root(), glm::vec2(0.0f, 0.0f), WIDTH);
    panel->set_anchors_preset(LayoutPreset::CENTER_TOP);
    panel->set_position(glm::vec2(-WIDTH * 0.5f, 150.0f));
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(8);
    title_ = column->add_child(UiTheme::title_bar("", "", [this] { answer(false); }));
    label_ = column->make_child<Label>("Text", "");
    label_->set_autowrap(true);
    label_->set_custom_minimum_size(glm::vec2(WIDTH - 24.0f, 0.0f));
    auto* row = column->make_child<HBoxContainer>("Buttons");
    row->set_separation(8);
    // Touch screens get taller buttons, 52 instead of 34, to be easier to press.
    const float tall = TouchInput::wanted() ? 52.0f : 34.0f;
    yes_ = row->make_child<Button>("Yes", "");
    no_ = row->make_child<Button>("No", "");
    for (Button* b : {yes_, no_}) {
        b->set_focus_mode(FocusMode::NONE);
        b->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        b->set_custom_minimum_size(glm::vec2(0.0f, tall));
    }
    yes_->pressed.connect(this, [this] { answer(true); });
    no_->pressed.connect(this, [this] { answer(false); });
    // answer and dismiss both empty answered_ before closing, so this handler finds nothing left
    // to answer after them.
    closed.connect(this, [this] {
        // Esc on an open question says no, as its close button does.
        if (answered_) answer(false);
    });
    close();
}

// Asking again while a question is open replaces it, and the earlier callback is dropped without
// being called.
void QuestionPanel::ask(const std::string& title, const std::string& text, const std::string& yes, const std::string& no,
                        std::function<void(bool)> answered) {
    title_->title_label()->set_text(title);
    text_ = text;
    label_->set_text(text);
    yes_->set_text(yes);
    no_->set_text(no);
    answered_ = std::move(answered);
    open();
}

void QuestionPanel::dismiss() {
    answered_ = nullptr;
    close();
}

void QuestionPanel::answer(bool yes) {
    // The callback is moved out and runs last, so it may call dismiss or ask a new question
    // without destroying itself or losing the new one. The explicit null is needed because a
    // moved-from std::function isn't guaranteed to be empty.
    auto fn = std::move(answered_);
    answered_ = nullptr;
    close();
    if (fn) fn(yes);
}

}  // namespace virla
