/*
 * Provides a form that posts a player's message as JSON, together with the multi-line text field
 * it needs. The field holds UTF-8 text but keeps caret and selection as character indices,
 * converting them to byte offsets at each edit. The window is created on the first open() and
 * reused while it lives. send() validates the fields, builds the payload and starts the request;
 * process() must then keep polling so that finish_() can report the result. sending_ and cooldown_
 * together block a second message while one is under way or has just arrived.
 */
#include "game/ui/contact_window.h"

#include <cmath>
#include <regex>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/net/version_check.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/ui/character_creator.h"
#include "game/ui/touch_controls.h"
#include "game/style/ui_theme.h"

#ifndef VIRLA_CONTACT_HOST
#define VIRLA_CONTACT_HOST ""
#endif

namespace virla {

namespace {

// A weak reference, because the scene tree owns the window: when its parent is freed this reads as
// null and the next open() builds a new one.
WeakRef<ContactWindow> g_instance;
std::string g_host = VIRLA_CONTACT_HOST;

constexpr float INNER = 436.0f;

// Takes decoded code points, not bytes. 0xA0 is the no-break space, yet as a byte it also ends "à"
// (C3 A0), so trimming by bytes would break that letter.
bool is_blank(std::uint32_t cp) { return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == 0xA0; }

}  // namespace

// ---------------------------------------------------------------- message field

MessageField::MessageField(std::string name) : Control(std::move(name)) {
    set_focus_mode(FocusMode::ALL);
    set_cursor_shape(CursorShape::IBEAM);
}

void MessageField::set_text(const std::string& text) {
    text_.clear();
    // Caret and anchor go back to 0 before the insert, since insert_text() first erases the
    // selection and old indices would point into text that is gone. Going through insert_text()
    // also applies its filter and length limit.
    caret_ = anchor_ = 0;
    insert_text(text);
}

void MessageField::set_caret(std::size_t index) { caret_ = anchor_ = std::min(index, utf8_length(text_)); }

// The selection is the span between anchor_ and caret_, so extending means leaving the anchor
// where it is. Targets past the end are clamped, which lets the RIGHT key pass caret_ + 1
// unchecked.
void MessageField::move_caret_(std::size_t to, bool extend) {
    caret_ = std::min(to, utf8_length(text_));
    if (!extend) anchor_ = caret_;
}

// Character indices become byte offsets before substr: in "año", characters 1 to 2 are bytes 1 to
// 3, the two bytes of "ñ".
std::string MessageField::selected_text() const {
    const std::size_t from = utf8_offset(text_, selection_from());
    return text_.substr(from, utf8_offset(text_, selection_to()) - from);
}

void MessageField::select(std::size_t from, std::size_t to) {
    const std::size_t n = utf8_length(text_);
    anchor_ = std::min(from, n);
    caret_ = std::min(to, n);
}

void MessageField::select_all() { select(0, utf8_length(text_)); }

// Emits no text_changed; the callers do it, so replacing a selection by typing signals one change
// and not two.
bool MessageField::erase_selection_() {
    if (!has_selection()) return false;
    const std::size_t from = utf8_offset(text_, selection_from());
    text_.erase(from, utf8_offset(text_, selection_to()) - from);
    caret_ = anchor_ = selection_from();
    return true;
}

void MessageField::insert_text(const std::string& in) {
    std::string add;
    // Control characters other than the newline are dropped, so a pasted "\r\n" becomes "\n" and
    // tabs disappear.
    for (std::uint32_t cp : utf8_decode(in))
        if (cp == '\n' || (cp >= 32 && cp != 127)) add += utf8_encode(cp);
    const bool replaced = erase_selection_();
    if (max_length > 0) {
        // Measured after the selection is gone, so its space can be reused: with a limit of 10, a
        // full text and 3 characters selected, room is 3. A longer insert is cut at a character
        // boundary. A max_length of 0 means no limit.
        const int room = std::max(max_length - static_cast<int>(utf8_length(text_)), 0);
        if (static_cast<int>(utf8_length(add)) > room) add = add.substr(0, utf8_offset(add, static_cast<std::size_t>(room)));
    }
    if (add.empty()) {
        // The text did change if a selection was erased, even when nothing was left to insert.
        if (replaced) text_changed.emit();
        return;
    }
    text_.insert(utf8_offset(text_, caret_), add);
    caret_ += utf8_length(add);
    anchor_ = caret_;
    text_changed.emit();
}

void MessageField::erase_before_caret() {
    if (erase_selection_()) {
        text_changed.emit();
        return;
    }
    if (caret_ == 0) return;
    // Removes the whole character before the caret, however many bytes it has: with the caret at 2
    // in "año", bytes 1 and 2 go and the caret moves to 1.
    const std::size_t from = utf8_offset(text_, caret_ - 1);
    text_.erase(from, utf8_offset(text_, caret_) - from);
    anchor_ = --caret_;
    text_changed.emit();
}

void MessageField::erase_after_caret() {
    if (erase_selection_()) {
        text_changed.emit();
        return;
    }
    // At the end there is nothing to delete. Elsewhere the character after the caret goes, and
    // caret and anchor keep their index.
    if (caret_ >= utf8_length(text_)) return;
    const std::size_t from = utf8_offset(text_, caret_);
    text_.erase(from, utf8_offset(text_, caret_ + 1) - from);
    text_changed.emit();
}

void MessageField::gui_input(InputEvent& ev) {
    if (ev.is_mouse_button() && ev.button == MouseButton::LEFT) {
        if (ev.pressed) {
            grab_focus();
            if (ev.double_click) select_all();
        }
        accept_event();
        return;
    }
    if (ev.type == InputEventType::TEXT) {
        insert_text(ev.text);
        accept_event();
        return;
    }
    if (!ev.is_key()) return;
    // These two are left unaccepted so that cancelling the window and moving the focus remain
    // possible from inside the field. Other keys are accepted below, releases included, even when
    // they do nothing here.
    if (ev.physical == key::ESCAPE || ev.physical == key::TAB) return;
    if (ev.pressed) {
        const bool ctrl = ev.mods.ctrl || ev.mods.meta, shift = ev.mods.shift;
        if (ev.physical == key::BACKSPACE) erase_before_caret();
        else if (ev.physical == key::DELETE) erase_after_caret();
        else if (ev.physical == key::LEFT) {
            // Without shift an arrow collapses the selection to the edge on its side instead of
            // stepping one further. The test against 0 in the next branch keeps the unsigned index
            // from wrapping.
            if (has_selection() && !shift) move_caret_(selection_from(), false);
            else move_caret_(caret_ > 0 ? caret_ - 1 : 0, shift);
        } else if (ev.physical == key::RIGHT) {
            if (has_selection() && !shift) move_caret_(selection_to(), false);
            else move_caret_(caret_ + 1, shift);
        } else if (ev.physical == key::HOME) {
            // HOME and END go by the newlines in the text, not by the wrapped lines on screen. In
            // "ab\ncd" with the caret at 5, the loop stops at 3, just after the newline.
            const std::vector<std::uint32_t> cps = utf8_decode(text_);
            std::size_t at = std::min(caret_, cps.size());
            while (at > 0 && cps[at - 1] != '\n') --at;
            move_caret_(at, shift);
        } else if (ev.physical == key::END) {
            const std::vector<std::uint32_t> cps = utf8_decode(text_);
            std::size_t at = std::min(caret_, cps.size());
            while (at < cps.size() && cps[at] != '\n') ++at;
            move_caret_(at, shift);
        } else if (ev.physical == key::ENTER || ev.physical == key::KP_ENTER) insert_text("\n");
        else if (ctrl && ev.physical == key::A) select_all();
        else if (ctrl && ev.physical == key::C) {
            if (has_selection()) LineEdit::set_clipboard(selected_text());
        } else if (ctrl && ev.physical == key::X) {
            if (has_selection()) {
                // The copy must come before the erase, which removes the selection and emits the
                // change.
                LineEdit::set_clipboard(selected_text());
                erase_before_caret();
            }
        } else if (ctrl && ev.physical == key::V) insert_text(LineEdit::clipboard());
    }
    accept_event();
}

// Wraps the text anew on every draw and derives caret and selection positions from it, so no
// layout has to be kept in step with edits.
void MessageField::draw(Canvas& canvas) {
    Rect2 r(glm::vec2(0.0f), size());
    StyleBoxPtr box = get_theme_stylebox(has_focus() ? "focus" : "normal");
    if (!box) box = get_theme_stylebox("normal");
    if (box) box->draw(canvas, r);
    Rect2 content = box ? box->content_rect(r) : r;
    FontPtr font = get_theme_font();
    const int fs = get_theme_font_size();
    const float lh = font->height(fs) + 2.0f;
    canvas.push_clip(content);
    const bool empty = text_.empty();
    const Color color = empty ? get_theme_color("placeholder_color") : get_theme_color("font_color");
    std::vector<std::string> lines = wrap_text(*font, fs, empty ? placeholder : text_, content.size.x);
    // The wrapped line and the offset of a character index: the wrapped text before it
    // ends where the index stands.
    auto place = [&](std::size_t index) {
        // The added "|" gives the wrapper a visible character at the index, so a trailing space or
        // newline before it still counts for the position. It is a single byte, so pop_back()
        // removes exactly it before the width is measured.
        std::vector<std::string> head = wrap_text(*font, fs, text_.substr(0, utf8_offset(text_, index)) + "|", content.size.x);
        std::string tail = head.empty() ? std::string() : head.back();
        if (!tail.empty()) tail.pop_back();
        return std::pair<std::size_t, float>(head.empty() ? 0 : head.size() - 1, font->text_width(tail, fs));
    };
    const auto [caret_line, caret_x] = place(caret_);
    // The caret's line stays in view.
    const int fit = std::max(1, static_cast<int>(content.size.y / lh));
    const std::size_t first = caret_line + 1 > static_cast<std::size_t>(fit) ? caret_line + 1 - fit : 0;
    if (has_selection()) {
        const auto [from_line, from_x] = place(selection_from());
        const auto [to_line, to_x] = place(selection_to());
        const Color mark = get_theme_color("selection_color");
        // Starting no earlier than first keeps i - first from wrapping. A selection that begins
        // above the view is marked from the left edge, since from_x applies to its own line alone.
        for (std::size_t i = std::max(from_line, first); i <= to_line && i < lines.size(); ++i) {
            const float x0 = i == from_line ? from_x : 0.0f;
            const float x1 = i == to_line ? to_x : font->text_width(lines[i], fs);
            const float top = content.position.y + static_cast<float>(i - first) * lh;
            if (x1 > x0) canvas.draw_rect(Rect2(content.position.x + x0, top, x1 - x0, font->height(fs)), mark);
        }
    }
    float y = content.position.y;
    for (std::size_t i = first; i < lines.size(); ++i) {
        canvas.draw_string(*font, glm::vec2(content.position.x, y + font->ascent(fs)), lines[i], fs, color);
        y += lh;
    }
    if (has_focus()) {
        // With no text, lines holds the placeholder, so the caret is set at the start of the
        // content.
        float x = content.position.x + (empty ? 0.0f : caret_x);
        float cy = content.position.y + (empty ? 0.0f : static_cast<float>(caret_line - first) * lh);
        canvas.draw_rect(Rect2(x + 1.0f, cy + 1.0f, 1.5f, font->height(fs) - 2.0f), get_theme_color("caret_color"));
    }
    canvas.pop_clip();
}

// ---------------------------------------------------------------- the window

std::string ContactWindow::HOST() { return g_host; }
void ContactWindow::set_host(const std::string& host) { g_host = host; }
std::string ContactWindow::URL() { return g_host.empty() ? "" : g_host + PATH; }

std::string ContactWindow::SOURCE() {
    std::string site = VersionCheck::SITE();
    if (auto p = site.find("://"); p != std::string::npos) site = site.substr(p + 3);
    if (auto p = site.find_first_of("/?#"); p != std::string::npos) site = site.substr(0, p);
    return site;
}

ContactWindow* ContactWindow::instance() { return g_instance.get(); }

// Trims both ends and then limits the length, so leading blanks do not use up the allowance: "
// abcd " with max 3 gives "abc". The limit counts characters, so none is split.
std::string ContactWindow::clean(const std::string& text, int max) {
    std::vector<std::uint32_t> cps = utf8_decode(text);
    std::size_t a = 0, b = cps.size();
    while (a < b && is_blank(cps[a])) ++a;
    while (b > a && is_blank(cps[b - 1])) --b;
    b = std::min(b, a + static_cast<std::size_t>(max));
    std::string out;
    for (std::size_t i = a; i < b; ++i) out += utf8_encode(cps[i]);
    return out;
}

bool ContactWindow::valid_email(const std::string& email) {
    static const std::regex pattern(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
    return std::regex_match(clean(email, MAX_EMAIL), pattern);
}

// Returns the marked source text, which send() translates when showing it, or an empty string when
// all is well. The message is checked first, so with both fields wrong that is the problem
// reported.
std::string ContactWindow::problem(const std::string& email, const std::string& message) {
    if (clean(message, MAX_MESSAGE).empty()) return I18n::mark("Escribí tu mensaje.");
    if (!valid_email(email)) return I18n::mark("Revisá el mail: es para contestarte.");
    return "";
}

Json ContactWindow::payload(const std::string& name, const std::string& email, const std::string& message,
                            const std::string& context) {
    Json j = Json::object();
    // A paste may carry bytes that are not UTF-8: they become U+FFFD rather than break the post.
    j["name"] = clean(utf8_repaired(name), MAX_NAME);
    j["email"] = clean(utf8_repaired(email), MAX_EMAIL);
    j["message"] = clean(utf8_repaired(message), MAX_MESSAGE);
    j["source"] = utf8_repaired(SOURCE());
    std::string page = utf8_repaired(context);
    // Cuts at a character boundary; a plain byte cut could leave half a character and invalid
    // UTF-8 in the JSON.
    if (utf8_length(page) > static_cast<std::size_t>(MAX_PAGE)) page = page.substr(0, utf8_offset(page, MAX_PAGE));
    j["page"] = page;
    return j;
}

// The platform is fixed at compile time except on the web, where touch use is asked at run time.
// Character name and level are added just while a game is being played with a character loaded.
std::string ContactWindow::context_line() {
#if defined(__EMSCRIPTEN__)
    const std::string platform = TouchControls::wanted() ? "web celu" : "web";
#elif defined(__ANDROID__)
    const std::string platform = "Android";
#elif defined(_WIN32)
    const std::string platform = "Windows";
#elif defined(__APPLE__)
    const std::string platform = "macOS";
#else
    const std::string platform = "Linux";
#endif
    const std::string language = Lang::instance ? Lang::instance->current() : "es";
    std::string where = "menú principal";
    const GameState* gs = GameState::instance;
    if (gs && gs->playing && gs->character)
        where = strf("jugando con %s, nivel %d", {gs->character->name, gs->character->level});
    return strf("Virla %s · %s · %s · %s", {VersionCheck::current(), platform, language, where});
}

ContactWindow::ContactWindow() : WindowLayer("ContactWindow", LAYER), http_(std::make_unique<HttpClient>()) {
    // Cancel is handled in this class's own input(), and process() has to keep running for replies
    // and the cooldown to advance.
    cancel_pass = CancelPass::NONE;
    set_process_mode(ProcessMode::ALWAYS);
    build_();
}

ContactWindow* ContactWindow::open(Node* from) {
    ContactWindow* w = g_instance.get();
    if (!w) {
        // A starting node is needed just to create the window; with a live one, null is fine. The
        // current scene is preferred as parent, then the tree's root, and a node outside any tree
        // becomes the parent itself.
        if (!from) return nullptr;
        Node* parent = from;
        if (SceneTree* tree = from->tree()) parent = tree->current_scene() ? tree->current_scene() : tree->root();
        w = parent->add_child(std::make_unique<ContactWindow>());
        g_instance = w;
    }
    w->WindowLayer::open();
    // Fills in the account's address only when the field is empty, so one the player typed earlier
    // survives reopening. account_email may be unset, hence the test before calling it.
    if (w->email_->text().empty() && account_email) {
        const std::string mail = account_email();
        if (!mail.empty()) w->email_->set_text(mail);
    }
    if (!TouchControls::wanted()) {
        if (!w->email_->text().empty()) w->message_->grab_focus();
        else w->email_->grab_focus();
    }
    log::info("[ui] contacto");
    return w;
}

void ContactWindow::build_() {
    const bool touch = TouchControls::wanted();
    Control* r = root();
    r->set_theme(UiTheme::theme());
    auto* dim = r->make_child<ColorRect>("Backdrop", Color(0.06f, 0.03f, 0.02f, 0.45f));
    dim->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    dim->set_mouse_filter(MouseFilter::STOP);
    dim->gui_event.connect(this, [this](InputEvent& ev) {
        if (ev.is_mouse_button() && ev.pressed) {
            close();
            ev.consumed = true;
        }
    });
    backdrop_ = dim;

    auto* panel = r->make_child<PanelContainer>("Panel");
    panel->set_top_level(true);
    panel->set_anchor(SIDE_LEFT, 0.5f);
    panel->set_anchor(SIDE_RIGHT, 0.5f);
    // Top and bottom anchors are equal, so the height comes from the content. On touch devices the
    // panel hangs from 3% of the height and grows downwards; elsewhere it grows both ways around
    // 45%.
    panel->set_anchor(SIDE_TOP, touch ? 0.03f : 0.45f);
    panel->set_anchor(SIDE_BOTTOM, touch ? 0.03f : 0.45f);
    panel->set_grow_direction(GrowDirection::BOTH, touch ? GrowDirection::END : GrowDirection::BOTH);
    panel->set_custom_minimum_size(glm::vec2(WIDTH, 0.0f));
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(8);

    column->add_child(UiTheme::title_bar(I18n::t("Contacto"), "", [this] { close(); }));
    auto* hint = column->make_child<Label>(
        "Intro", I18n::t("¿Un error, una idea, una duda? Le llega a Talvino, que hace Virla, y te contesta a tu mail."));
    hint->set_autowrap(true);
    hint->set_custom_minimum_size(glm::vec2(INNER, 0.0f));

    name_ = column->make_child<LineEdit>("Name");
    name_->placeholder = I18n::t("Tu nombre (si querés)");
    name_->set_max_length(MAX_NAME);
    email_ = column->make_child<LineEdit>("Email");
    email_->placeholder = I18n::t("Tu mail, para contestarte");
    email_->set_max_length(MAX_EMAIL);
    email_->set_keyboard(LineEdit::Keyboard::EMAIL);
    message_ = column->make_child<MessageField>("Message");
    message_->placeholder = I18n::t("Tu mensaje");
    message_->set_custom_minimum_size(glm::vec2(0.0f, touch ? 110.0f : 150.0f));

    send_ = column->make_child<Button>("Send", I18n::t("Mandar"));
    CharacterCreator::primary(*send_);
    send_->set_focus_mode(FocusMode::NONE);
    send_->set_custom_minimum_size(glm::vec2(0.0f, touch ? 52.0f : 40.0f));
    send_->pressed.connect(this, [this] { send(); });

    status_ = column->make_child<Label>("Status");
    status_->set_autowrap(true);
    status_->set_custom_minimum_size(glm::vec2(INNER, 0.0f));
    status_->set_font_color(UiTheme::INK_SOFT);
}

void ContactWindow::close() {
    if (Gui* g = root()->gui())
        if (Control* f = g->focus_owner())
            if (is_ancestor_of(f)) f->release_focus();
    WindowLayer::close();
}

void ContactWindow::send() {
    // The button is not the only guard: this also stops direct calls while a request is pending or
    // during the cooldown.
    if (sending_ || cooldown_ > 0.0) return;
    if (Gui* g = root()->gui())
        if (Control* f = g->focus_owner())
            if (is_ancestor_of(f)) f->release_focus();
    const std::string issue = problem(email_->text(), message_->text());
    if (!issue.empty()) {
        status_->set_text(I18n::t(issue));
        return;
    }
    if (URL().empty()) {
        // A build without a contact host: nothing to blame on the connection.
        log::warning("[contacto] no hay dirección de contacto configurada");
        status_->set_text(I18n::t("Esta versión no tiene configurado el envío de mensajes."));
        return;
    }
    send_->set_disabled(true);
    status_->set_text(I18n::t("Mandando…"));
    // Set before the request starts, because a failure to start calls finish_() right below, and
    // that must find and clear it.
    sending_ = true;
    HttpRequest req;
    req.method = "POST";
    req.url = URL();
    req.headers = {"Content-Type: application/json"};
    req.body = dump_json(payload(name_->text(), email_->text(), message_->text(), context_line()));
    req.timeout = TIMEOUT;
    // The callback holds a weak reference, so a reply that finds the window gone is ignored
    // instead of touching freed memory.
    WeakRef<ContactWindow> self(this);
    std::string error;
    HttpId id = req.url.empty() ? 0 : http_->request(req, [self](const HttpResponse& res) {
        if (ContactWindow* w = self.get()) w->finish_(res);
    }, &error);
    // An id of 0 means no request began and no reply will come, so the failure is passed to
    // finish_() by hand; otherwise sending_ would stay set and the button disabled.
    if (id == 0) {
        HttpResponse failed;
        failed.error = error;
        finish_(failed);
    }
}

void ContactWindow::finish_(const HttpResponse& res) {
    sending_ = false;
    log::info(strf("[contacto] → %d", {res.status}));
    // Success means exactly status 200; any other status counts as a failure. On success the
    // message is cleared, name and mail stay, and the button remains disabled until process() ends
    // the cooldown. On failure the text is kept and the button is enabled at once for another try.
    if (res.succeeded() && res.status == 200) {
        message_->set_text("");
        status_->set_text(I18n::t("¡Llegó! Te va a contestar a tu mail."));
        cooldown_ = COOLDOWN;
    } else {
        send_->set_disabled(false);
        status_->set_text(I18n::t("No se pudo mandar. Revisá la conexión y probá de nuevo."));
    }
}

void ContactWindow::process(double delta) {
    http_->poll();
    if (cooldown_ > 0.0) {
        cooldown_ -= delta;
        // The button is enabled once, in the frame that crosses zero: 0.01 left and a delta of
        // 0.016 gives -0.006, which is reset to 0.
        if (cooldown_ <= 0.0) {
            cooldown_ = 0.0;
            send_->set_disabled(false);
        }
    }
}

void ContactWindow::input(InputEvent& ev) {
    if (is_open() && is_cancel(ev)) {
        close();
        // Consumed so that the same key press does not go on to cancel something else as well.
        ev.consumed = true;
    }
}

}  // namespace virla
