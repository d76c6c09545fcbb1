/*
 * Edits one line of UTF-8 text with a caret, a selection, clipboard keys and an optional mask.
 * Caret and selection count code points, and utf8_offset turns them into byte positions just
 * before the string is cut. Input events end in move_caret_, insert_text_at_caret or erase_, and
 * edits then call changed_ to queue a layout and tell listeners. Drawing also updates the scroll
 * offset, which index_at uses to map the next click to a caret position.
 */
#include "engine/ui/line_edit.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace virla {

namespace {
// Holds the last text copied by a field, so copy and paste work between fields even when SDL video
// is not running.
std::string& local_clipboard() {
    static std::string s;
    return s;
}
// Anything not listed here belongs to a word, including "_", "/" and non-ASCII letters: "foo-bar"
// is two words, "foo_bar" is one.
bool is_word_char(std::uint32_t cp) { return cp != ' ' && cp != '\t' && cp != '.' && cp != ',' && cp != '-'; }
}  // namespace

void LineEdit::set_clipboard(const std::string& text) {
    local_clipboard() = text;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText(text.c_str());
}

std::string LineEdit::clipboard() {
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText()) {
        char* t = SDL_GetClipboardText();
        std::string s = t ? t : "";
        // SDL allocates this text and the caller must release it, so it is copied into a string
        // first.
        SDL_free(t);
        return s;
    }
    return local_clipboard();
}

LineEdit::LineEdit(std::string name) : Control(std::move(name)) {
    set_focus_mode(FocusMode::ALL);
    set_cursor_shape(CursorShape::IBEAM);
}

// Does not emit text_changed, so a listener may call it without being called again. The caret goes
// to the end, and a maximum length of 0 means no limit.
void LineEdit::set_text(const std::string& text) {
    text_ = text;
    if (max_length_ > 0 && length() > max_length_) text_ = text_.substr(0, utf8_offset(text_, static_cast<std::size_t>(max_length_)));
    caret_ = length();
    deselect();
    queue_layout();
}

void LineEdit::set_secret(bool on) {
    if (secret_ == on) return;
    secret_ = on;
    queue_layout();
}

void LineEdit::set_secret_character(const std::string& ch) {
    // One character: the first code point of what is given ("*" when nothing is).
    auto cps = utf8_decode(ch);
    secret_char_ = cps.empty() ? std::string("*") : utf8_encode(cps.front());
    queue_layout();
}

// Gives one mask character per code point, so a caret index in text_ is also valid in the
// displayed text.
std::string LineEdit::displayed_text() const {
    if (!secret_) return text_;
    std::string out;
    for (int i = 0; i < length(); ++i) out += secret_char_;
    return out;
}

void LineEdit::set_max_length(int n) {
    max_length_ = std::max(n, 0);
    // set_text gets a reference to text_ itself; the self-assignment changes nothing, and the cut
    // to the new limit follows. The caret moves to the end.
    if (max_length_ > 0 && length() > max_length_) set_text(text_);
}

void LineEdit::set_caret(int index) {
    caret_ = std::clamp(index, 0, length());
    deselect();
}

std::string LineEdit::selected_text() const {
    std::size_t a = utf8_offset(text_, static_cast<std::size_t>(selection_from()));
    std::size_t b = utf8_offset(text_, static_cast<std::size_t>(selection_to()));
    return text_.substr(a, b - a);
}

// `to` is the moving end and takes the caret; `from` stays as the anchor and may be the larger
// one. select(4, 1) puts the caret at 1.
void LineEdit::select(int from, int to) {
    sel_from_ = std::clamp(from, 0, length());
    sel_to_ = std::clamp(to, 0, length());
    caret_ = sel_to_;
}

// Called last in an edit, once text, caret and selection agree, so that listeners see the finished
// state.
void LineEdit::changed_() {
    queue_layout();
    text_changed.emit(text_);
}

// Needs 0 <= from <= to <= length(). It does not notify: callers run changed_ themselves, which
// lets a replacement of selected text report one change instead of two.
void LineEdit::erase_(int from, int to) {
    std::size_t a = utf8_offset(text_, static_cast<std::size_t>(from));
    std::size_t b = utf8_offset(text_, static_cast<std::size_t>(to));
    text_.erase(a, b - a);
    caret_ = from;
    deselect();
}

void LineEdit::delete_selection() {
    if (!has_selection()) return;
    erase_(selection_from(), selection_to());
    changed_();
}

void LineEdit::insert_text_at_caret(const std::string& in) {
    std::string clean;
    // Control characters are dropped to keep the text on one line: pasting "a\nb" inserts "ab".
    for (std::uint32_t cp : utf8_decode(in))
        if (cp >= 32 && cp != 127) clean += utf8_encode(cp);
    bool had_selection = has_selection();
    if (had_selection) erase_(selection_from(), selection_to());
    if (max_length_ > 0) {
        // Counted after the selection is erased, so replaced text frees its room. With a limit of
        // 5 and "ell" selected in "hello", 2 characters remain and 3 may be inserted.
        int room = std::max(max_length_ - length(), 0);
        if (static_cast<int>(utf8_length(clean)) > room) clean = clean.substr(0, utf8_offset(clean, static_cast<std::size_t>(room)));
    }
    if (clean.empty()) {
        // Nothing is inserted, but the selection is already gone, and listeners must hear of that.
        if (had_selection) changed_();
        return;
    }
    text_.insert(utf8_offset(text_, static_cast<std::size_t>(caret_)), clean);
    caret_ += static_cast<int>(utf8_length(clean));
    deselect();
    changed_();
}

Rect2 LineEdit::content_rect_() const {
    Rect2 r(glm::vec2(0.0f), size());
    // The normal style is used in every state, so the text does not shift when focus or
    // editability changes the box drawn behind it.
    StyleBoxPtr s = get_theme_stylebox("normal");
    return s ? s->content_rect(r) : r;
}

// Distance from the start of the displayed text to a caret position, before scrolling.
float LineEdit::x_of_(int index) const {
    FontPtr f = get_theme_font();
    const std::string shown = displayed_text();
    return f->text_width(shown.substr(0, utf8_offset(shown, static_cast<std::size_t>(index))), get_theme_font_size());
}

// Picks the caret position nearest to x. With positions at 0, 10 and 20, a local x of 14 gives
// index 1; on a tie the left one wins. Points beyond either end give 0 or length().
int LineEdit::index_at(float x) const {
    float local = x - content_rect_().position.x + scroll_;
    int best = 0;
    float best_d = 1e30f;
    for (int i = 0; i <= length(); ++i) {
        float d = std::abs(x_of_(i) - local);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

// Skips separators, then the word before them, and so stops at a word's start: in "foo, bar", 8
// goes to 5, and 5 goes to 0.
int LineEdit::word_left_(int from) const {
    if (secret_) return 0;  // a masked text has no words to show
    auto cps = utf8_decode(text_);
    int i = from;
    while (i > 0 && !is_word_char(cps[static_cast<std::size_t>(i - 1)])) --i;
    while (i > 0 && is_word_char(cps[static_cast<std::size_t>(i - 1)])) --i;
    return i;
}

// The mirror of word_left_, but it stops at a word's end: in "foo, bar", 0 goes to 3, and 3 goes
// to 8.
int LineEdit::word_right_(int from) const {
    if (secret_) return length();
    auto cps = utf8_decode(text_);
    int n = static_cast<int>(cps.size()), i = from;
    while (i < n && !is_word_char(cps[static_cast<std::size_t>(i)])) ++i;
    while (i < n && is_word_char(cps[static_cast<std::size_t>(i)])) ++i;
    return i;
}

// The target is clamped, so callers may pass caret_ - 1 at the start or caret_ + 1 at the end.
void LineEdit::move_caret_(int to, bool extend) {
    to = std::clamp(to, 0, length());
    if (extend) {
        // The first extending step fixes the anchor at the old caret; later steps move only the
        // other end.
        if (!has_selection()) sel_from_ = caret_;
        sel_to_ = to;
        caret_ = to;
    } else {
        caret_ = to;
        deselect();
    }
}

void LineEdit::gui_input(InputEvent& ev) {
    if (ev.is_mouse_button() && ev.button == MouseButton::LEFT) {
        if (ev.pressed) {
            if (ev.double_click) {
                // Does not set selecting_, so a small pointer movement before the release cannot
                // shrink the selection.
                select_all();
            } else {
                move_caret_(index_at(ev.position.x), ev.mods.shift);
                selecting_ = true;
            }
        } else {
            selecting_ = false;
        }
        accept_event();
        return;
    }
    if (ev.is_mouse_motion() && selecting_) {
        move_caret_(index_at(ev.position.x), true);
        accept_event();
        return;
    }
    if (ev.type == InputEventType::TEXT) {
        // Typed characters arrive here, not as key events. A read-only field takes the event too
        // but ignores the text.
        if (editable_) insert_text_at_caret(ev.text);
        accept_event();
        return;
    }
    if (!ev.is_key()) return;
    // Escape, Tab and function keys are left to the windows and focus.
    if (ev.physical == key::ESCAPE || ev.physical == key::TAB || (ev.physical >= key::F1 && ev.physical <= key::F12))
        return;
    if (!ev.pressed) {
        accept_event();
        return;
    }
    // The meta key counts as ctrl, which covers the Command key on macOS.
    const bool ctrl = ev.mods.ctrl || ev.mods.meta, shift = ev.mods.shift;
    switch (ev.physical) {
        case key::LEFT:
            // Without shift, an arrow key drops the selection and lands on its edge instead of
            // moving one further.
            if (has_selection() && !shift) move_caret_(selection_from(), false);
            else move_caret_(ctrl ? word_left_(caret_) : caret_ - 1, shift);
            break;
        case key::RIGHT:
            if (has_selection() && !shift) move_caret_(selection_to(), false);
            else move_caret_(ctrl ? word_right_(caret_) : caret_ + 1, shift);
            break;
        case key::HOME: move_caret_(0, shift); break;
        case key::END: move_caret_(length(), shift); break;
        case key::BACKSPACE:
            if (!editable_) break;
            if (has_selection()) delete_selection();
            else if (caret_ > 0) {
                // With ctrl the whole word goes: "foo bar" with the caret at the end becomes "foo
                // ".
                erase_(ctrl ? word_left_(caret_) : caret_ - 1, caret_);
                changed_();
            }
            break;
        case key::DELETE:
            if (!editable_) break;
            if (has_selection()) delete_selection();
            else if (caret_ < length()) {
                int from = caret_;
                erase_(from, ctrl ? word_right_(caret_) : caret_ + 1);
                caret_ = from;
                changed_();
            }
            break;
        case key::ENTER:
        case key::KP_ENTER: text_submitted.emit(text_); break;
        case key::A:
            if (ctrl) select_all();
            break;
        case key::C:
            // Masked text is not copied or cut, as that would put it on the clipboard in plain
            // form. Pasting into a masked field still works.
            if (ctrl && has_selection() && !secret_) set_clipboard(selected_text());
            break;
        case key::X:
            if (ctrl && has_selection() && editable_ && !secret_) {
                // Must come before the deletion, which clears the selection that selected_text
                // reads.
                set_clipboard(selected_text());
                delete_selection();
            }
            break;
        case key::V:
            if (ctrl && editable_) insert_text_at_caret(clipboard());
            break;
        default: break;
    }
    // Keys typed into the field never reach the game's shortcuts.
    accept_event();
}

// Independent of the text: a long text scrolls inside the field instead of widening it.
glm::vec2 LineEdit::get_minimum_size() const {
    FontPtr f = get_theme_font();
    StyleBoxPtr s = get_theme_stylebox("normal");
    return glm::ceil(glm::vec2(64.0f, f->height(get_theme_font_size())) + (s ? s->minimum_size() : glm::vec2(0.0f)));
}

void LineEdit::draw(Canvas& canvas) {
    Rect2 r(glm::vec2(0.0f), size());
    const bool focused = has_focus();
    StyleBoxPtr s = get_theme_stylebox(!editable_ ? "read_only" : (focused ? "focus" : "normal"));
    if (!s) s = get_theme_stylebox("normal");
    if (s) s->draw(canvas, r);
    Rect2 c = content_rect_();
    FontPtr f = get_theme_font();
    const int fs = get_theme_font_size();
    // Keep the caret in view.
    float cx = x_of_(caret_);
    // Scrolls just enough to show the caret with 2 pixels to spare: for a content width of 100 and
    // a caret at 150, the scroll becomes 52.
    if (cx - scroll_ > c.size.x - 2.0f) scroll_ = cx - c.size.x + 2.0f;
    if (cx - scroll_ < 0.0f) scroll_ = cx;
    // Takes back scroll that is no longer needed after text was removed: with a width of 100, a
    // scroll of 52 and 60 pixels of text left, it returns to 0.
    if (x_of_(length()) - scroll_ < c.size.x - 2.0f) scroll_ = std::max(0.0f, x_of_(length()) - c.size.x + 2.0f);
    float base_y = c.position.y + std::floor((c.size.y - f->height(fs)) * 0.5f) + f->ascent(fs);
    canvas.push_clip(c.grown(1.0f));
    float x0 = c.position.x - scroll_;
    // Drawn before the text so the letters stay on top. Without focus the selection is kept but
    // not shown.
    if (has_selection() && focused) {
        float a = x_of_(selection_from()), b = x_of_(selection_to());
        canvas.draw_rect(Rect2(x0 + a, base_y - f->ascent(fs), b - a, f->height(fs)), get_theme_color("selection_color"));
    }
    // The placeholder ignores the scroll and stays visible with focus until something is typed.
    if (text_.empty() && !placeholder.empty())
        canvas.draw_string(*f, {c.position.x, base_y}, placeholder, fs, get_theme_color("placeholder_color"));
    else
        canvas.draw_string(*f, {x0, base_y}, displayed_text(), fs, get_theme_color("font_color"));
    // The caret shows for the first 0.65 of each second of canvas time: at 3.2 it is drawn, at 3.8
    // it is not.
    if (focused && editable_ && std::fmod(canvas.time, 1.0) < 0.65)
        canvas.draw_rect(Rect2(std::round(x0 + cx), base_y - f->ascent(fs), 1.5f, f->height(fs)), get_theme_color("caret_color"));
    canvas.pop_clip();
}

}  // namespace virla
