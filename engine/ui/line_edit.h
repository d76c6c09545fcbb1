#pragma once
// A one-line text field: typed text, a caret, a selection (mouse or shift and the
// arrows), the clipboard, a placeholder and a length limit in characters.
#include <string>

#include "engine/ui/control.h"

namespace virla {

class LineEdit : public Control {
public:
    explicit LineEdit(std::string name = "LineEdit");
    std::string theme_type() const override { return "LineEdit"; }

    const std::string& text() const { return text_; }
    // Replaces the text (cut to the limit); the caret goes to the end; no text_changed.
    void set_text(const std::string& text);
    std::string placeholder;
    // Characters (code points) at most; 0 for no limit.
    void set_max_length(int n);
    int max_length() const { return max_length_; }
    void set_editable(bool on) { editable_ = on; }
    bool is_editable() const { return editable_; }
    void set_font_size(int size) { add_theme_font_size_override("font_size", size); }
    // The layout an on-screen keyboard shows while the field is being typed in.
    enum class Keyboard { TEXT, EMAIL };
    void set_keyboard(Keyboard layout) { keyboard_ = layout; }
    Keyboard keyboard() const { return keyboard_; }
    // Password entry: every character shows as `secret_character`, and the text never
    // goes to the clipboard (copy and cut do nothing) nor shows its word breaks.
    void set_secret(bool on);
    bool is_secret() const { return secret_; }
    void set_secret_character(const std::string& ch);
    const std::string& secret_character() const { return secret_char_; }
    // The text as drawn (the mask in secret mode).
    std::string displayed_text() const;

    // Caret and selection, in characters.
    int caret() const { return caret_; }
    void set_caret(int index);
    bool has_selection() const { return sel_from_ != sel_to_; }
    int selection_from() const { return std::min(sel_from_, sel_to_); }
    int selection_to() const { return std::max(sel_from_, sel_to_); }
    std::string selected_text() const;
    void select(int from, int to);
    void select_all() { select(0, length()); }
    void deselect() { sel_from_ = sel_to_ = caret_; }
    int length() const { return static_cast<int>(utf8_length(text_)); }

    // Typing: replaces the selection; what passes the limit is dropped. Emits text_changed.
    void insert_text_at_caret(const std::string& text);
    void delete_selection();

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

    // The character boundary nearest a local x.
    int index_at(float x) const;
    glm::vec2 get_minimum_size() const override;
    void draw(Canvas& canvas) override;
    void gui_input(InputEvent& event) override;

    // Where copy and paste go when no system clipboard is there (tests, headless runs).
    static void set_clipboard(const std::string& text);
    static std::string clipboard();

private:
    float x_of_(int index) const;  // local, before scrolling
    Rect2 content_rect_() const;
    void changed_();
    void erase_(int from, int to);
    void move_caret_(int to, bool extend);
    int word_left_(int from) const;
    int word_right_(int from) const;

    std::string text_;
    int max_length_ = 0;
    bool editable_ = true;
    bool secret_ = false;
    Keyboard keyboard_ = Keyboard::TEXT;
    std::string secret_char_ = "\u2022";
    int caret_ = 0;
    int sel_from_ = 0, sel_to_ = 0;
    float scroll_ = 0.0f;
    bool selecting_ = false;
};

}  // namespace virla
