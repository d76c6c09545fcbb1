#pragma once
// The contact form: a name, an e-mail address to be answered at and a message, sent
// as one JSON post to the maker's contact endpoint.
#include <functional>
#include <memory>
#include <string>

#include "core/util/json.h"
#include "engine/net/http_client.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/window.h"

namespace virla {

class Button;
class Label;

// A multi-line text field with word wrap, a caret that the arrow keys, Home and End move,
// and a selection (shift with those keys, Ctrl+A or a double click) that copy, cut,
// typing and erasing act on.
class MessageField : public Control {
public:
    explicit MessageField(std::string name = "MessageField");
    std::string theme_type() const override { return "TextEdit"; }

    const std::string& text() const { return text_; }
    void set_text(const std::string& text);
    std::string placeholder;
    // Characters kept at most; 0 for no limit.
    int max_length = 0;
    // Typed and pasted text replaces the selection, or goes in at the caret, a character
    // index (0 .. length).
    void insert_text(const std::string& text);
    std::size_t caret() const { return caret_; }
    // Moves the caret; the selection goes.
    void set_caret(std::size_t index);
    // Backspace and Delete: the selection, else the character before or after the caret.
    void erase_before_caret();
    void erase_after_caret();
    // The selection, in characters; the caret stands at its `to` end.
    bool has_selection() const { return anchor_ != caret_; }
    std::size_t selection_from() const { return std::min(anchor_, caret_); }
    std::size_t selection_to() const { return std::max(anchor_, caret_); }
    std::string selected_text() const;
    void select(std::size_t from, std::size_t to);
    void select_all();
    Signal<> text_changed;

    void draw(Canvas& canvas) override;
    void gui_input(InputEvent& event) override;

private:
    // Moves the caret, keeping the anchor when `extend` (the selection grows or shrinks).
    void move_caret_(std::size_t to, bool extend);
    // Removes the selected characters; false when nothing was selected.
    bool erase_selection_();

    std::string text_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
};

class ContactWindow : public WindowLayer {
public:
    static constexpr const char* PATH = "/api/contacto";
    static constexpr float WIDTH = 460.0f;
    static constexpr int MAX_NAME = 120;
    static constexpr int MAX_EMAIL = 160;
    static constexpr int MAX_MESSAGE = 4000;
    static constexpr int MAX_PAGE = 300;
    static constexpr double COOLDOWN = 60.0;
    static constexpr double TIMEOUT = 20.0;
    static constexpr int LAYER = 10;

    // The contact host (the build setting VIRLA_CONTACT_HOST unless set_host changed it).
    static std::string HOST();
    static void set_host(const std::string& host);
    // HOST + PATH ("" without a host).
    static std::string URL();
    // The maker's web site host name, the "source" of every post.
    static std::string SOURCE();
    // The signed-in account's e-mail address, "" when nobody is signed in (set by the online service).
    static inline std::function<std::string()> account_email;

    // The one window of the run (null when none lives).
    static ContactWindow* instance();
    // Creates the window when none lives, shows it, fills an empty e-mail field with
    // the account's address and focuses the next field to fill (not on touch devices).
    static ContactWindow* open(Node* from);

    // "Escribí tu mensaje." / "Revisá el mail: es para contestarte." / "" (Spanish source texts).
    static std::string problem(const std::string& email, const std::string& message);
    static bool valid_email(const std::string& email);
    static Json payload(const std::string& name, const std::string& email, const std::string& message,
                        const std::string& context);
    // "Virla <version> · <platform> · <language> · <where the player is>".
    static std::string context_line();
    // Blanks trimmed at both ends, cut to `max` characters.
    static std::string clean(const std::string& text, int max);

    ContactWindow();

    // Drops the keyboard focus and hides the window; the texts stay.
    void close();
    // What "Mandar" does.
    void send();
    bool sending() const { return sending_; }
    double cooldown_left() const { return cooldown_; }

    LineEdit* name_field() const { return name_; }
    LineEdit* email_field() const { return email_; }
    MessageField* message_field() const { return message_; }
    Button* send_button() const { return send_; }
    Label* status() const { return status_; }
    Control* backdrop() const { return backdrop_; }

protected:
    void input(InputEvent& event) override;
    void process(double delta) override;

private:
    void build_();
    void finish_(const HttpResponse& response);

    std::unique_ptr<HttpClient> http_;
    LineEdit* name_ = nullptr;
    LineEdit* email_ = nullptr;
    MessageField* message_ = nullptr;
    Button* send_ = nullptr;
    Label* status_ = nullptr;
    Control* backdrop_ = nullptr;
    bool sending_ = false;
    double cooldown_ = 0.0;
};

}  // namespace virla
