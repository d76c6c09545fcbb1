/*
 * Keeps a capped list of lines and draws them into a fixed set of labels built once, where
 * lines_[i] belongs to labels_[i]. Lines come in through add(), from the player's own send(), from
 * on_chat() for remote senders and from the game's hints, and add() may also hang a bubble on a
 * speaker. process() ages the lines and redraws them, so fading needs no timers. Two pieces of
 * state are shared with the outside: the static instance, through which the installed callbacks
 * find the box, and the static typing flag, refreshed once per process() call.
 */
#include "game/ui/chat_box.h"

#include <algorithm>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/mobs/mob_foe.h"
#include "game/net/remote_player.h"
#include "game/services/i18n.h"
#include "game/services/key_names.h"
#include "game/services/online.h"
#include "game/style/ui_theme.h"
#include "game/ui/options_window.h"

namespace virla {

namespace {

// A text of blanks alone leaves find_first_not_of at npos, and substr(npos) would throw, so that
// case returns early.
std::string trimmed(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

}  // namespace

// ---- bubble

ChatBubble::ChatBubble(const std::string& text, double stay) : Node3D("ChatBubble"), stay_(stay) {
    auto label = std::make_unique<Label3D>("Text");
    label->set_text(text);
    label->set_width(360.0f);
    label->set_font_size(26);
    label->set_outline_size(6);
    label->set_modulate(COLOR);
    label->set_outline_modulate(Color(0.08f, 0.06f, 0.05f, 1.0f));
    label->pixel_size = 0.006f;
    label->no_depth_test = true;
    label_ = add_child(std::move(label));
    set_position(glm::vec3(0.0f, HEIGHT, 0.0f));
}

// Age below stay_ gives a negative fade, which the clamp turns into full opacity. With a stay of
// 6.0 and FADE 0.6, age 6.3 gives fade 0.5 and alpha 0.5, and at about 6.6 the node frees itself.
void ChatBubble::process(double delta) {
    age_ += delta;
    const double fade = (age_ - stay_) / FADE;
    if (fade >= 1.0) {
        queue_free();
        return;
    }
    const float a = static_cast<float>(std::clamp(1.0 - fade, 0.0, 1.0));
    label_->set_modulate(UiTheme::at_alpha(COLOR, a));
    label_->set_outline_modulate(Color(0.08f, 0.06f, 0.05f, a));
}

// ---- chat box

ChatBox::ChatBox(PeerSession session) : CanvasLayer("ChatBox", LAYER), s_(std::move(session)) { build_(); }

// The comparison matters when another box has already taken the slot: destroying this one must not
// clear the newer pointer.
ChatBox::~ChatBox() {
    if (instance == this) instance = nullptr;
}

void ChatBox::enter_tree() {
    // The session is looked up on entering the tree, and just when the constructor got none with a
    // send function, so a session passed in stays in place.
    if (!s_.send) s_ = PeerSession::of(Online::get());
    instance = this;
}

void ChatBox::exit_tree() {
    if (instance == this) instance = nullptr;
    // Once the box is out of the tree process() no longer refreshes the flag, so a true left
    // behind would keep the player's keys ignored.
    typing = false;
}

void ChatBox::build_() {
    auto root = std::make_unique<Control>("Root");
    root->set_anchors_preset(LayoutPreset::FULL_RECT);
    root->set_mouse_filter(MouseFilter::IGNORE);
    Control* r = add_child(std::move(root));
    auto* panel = r->make_child<PanelContainer>("Panel");
    panel->set_anchors_preset(LayoutPreset::BOTTOM_LEFT);
    panel->set_position(glm::vec2(12.0f, -250.0f));
    panel->set_custom_minimum_size(glm::vec2(WIDTH, 0.0f));
    panel->set_mouse_filter(MouseFilter::IGNORE);
    panel->add_theme_stylebox_override("panel", UiTheme::panel(Color(0.05f, 0.04f, 0.03f, 0.55f), Color(0, 0, 0, 0), 6.0f, 0.0f));
    panel_ = panel;
    column_ = panel->make_child<VBoxContainer>("Lines");
    column_->set_separation(2);
    for (int i = 0; i < LINES; ++i) {
        auto* l = column_->make_child<Label>("Line" + std::to_string(i), "");
        l->set_autowrap(true);
        l->set_custom_minimum_size(glm::vec2(WIDTH - 16.0f, 0.0f));
        l->set_visible(false);
        labels_.push_back(l);
    }
    entry_ = column_->make_child<LineEdit>("Entry");
    entry_->placeholder = I18n::t("Enter manda · Esc cierra");
    entry_->set_max_length(MAX_LENGTH);
    entry_->set_visible(false);
    entry_->text_submitted.connect(this, [this](const std::string& text) { send(text); });
    // Has to come last: redraw_() uses panel_ without a check and walks labels_.
    redraw_();
}

// The limit counts code points, not bytes: 140 times "ñ" takes 280 bytes in UTF-8 and still passes
// whole.
std::string ChatBox::cut(const std::string& text) {
    return utf8_code_points(text) > static_cast<size_t>(MAX_LENGTH) ? utf8_prefix(text, MAX_LENGTH) : text;
}

void ChatBox::add(const std::string& who, const std::string& text, const Color& color, Node3D* speaker) {
    Line line;
    line.text = who.empty() ? text : who + ": " + text;
    line.color = color;
    lines_.push_back(line);
    // One line goes in per call, so dropping one from the front is enough to hold the list at
    // LINES and keep an index valid for both lines_ and labels_.
    if (lines_.size() > static_cast<size_t>(LINES)) lines_.erase(lines_.begin());
    // A speaker that has left the tree or is about to be freed gets no bubble, but its line still
    // enters the log.
    if (speaker && speaker->is_inside_tree() && !speaker->is_queued_for_deletion()) bubble(speaker, text);
    log::info("[chat] " + line.text);
    redraw_();
}

ChatBubble* ChatBox::bubble(Node3D* speaker, const std::string& text) {
    if (!speaker) return nullptr;
    for (const auto& child : speaker->children())
        if (auto* old = dynamic_cast<ChatBubble*>(child.get()); old && !old->is_queued_for_deletion()) {
            // queue_free() is deferred, so the old bubble is hidden at once; otherwise both texts
            // could overlap until it goes.
            old->set_visible(false);
            old->queue_free();
        }
    return speaker->add_child(std::make_unique<ChatBubble>(text, BUBBLE_TIME));
}

bool ChatBox::entry_open() const { return entry_ && entry_->is_visible(); }

void ChatBox::open_entry() {
    typing = true;
    entry_->set_visible(true);
    entry_->grab_focus();
    // Outside a session the entry still opens, with a hint naming the key for the online window;
    // "O" stands in when that action has no key name.
    if (!s_.joined()) {
        const std::string key = KeyNames::of("online", "O");
        add("", strf(I18n::t("Para hablar con alguien, entrá a una partida en Jugar juntos (%s)."), {key.empty() ? "O" : key}),
            SYSTEM_COLOR);
    }
    redraw_();
}

void ChatBox::close_entry() {
    typing = false;
    entry_->set_text("");
    entry_->release_focus();
    entry_->set_visible(false);
    redraw_();
}

void ChatBox::whisper(const std::string& who) {
    open_entry();
    entry_->set_text("@" + who + " ");
    // The caret is counted in code points like the rest of the entry: "@Ana " puts it at 5, right
    // after the space.
    entry_->set_caret(static_cast<int>(utf8_code_points(entry_->text())));
}

Node3D* ChatBox::local_speaker_() const { return dynamic_cast<Node3D*>(foe::local_player(nullptr)); }

void ChatBox::send(const std::string& raw) {
    // The text is taken before close_entry() empties the entry. Closing comes before the empty
    // check, so Enter on a blank entry simply closes it.
    const std::string text = cut(trimmed(raw));
    close_entry();
    if (text.empty()) return;
    const std::string me = s_.me();
    const std::string my_name = s_.my_name ? s_.my_name() : std::string();
    if (text[0] == '@' && s_.names) {
        std::string best_id, best_name;
        for (const auto& [id, name] : s_.names()) {
            // The longest matching name wins, because one name can begin another. For "@Ana Paz
            // hola" with players "Ana" and "Ana Paz", the second is chosen, and substr(1 + 7)
            // leaves " hola", trimmed to "hola".
            if (id == me || name.empty() || name.size() <= best_name.size()) continue;
            if (text.compare(1, name.size(), name) == 0) {
                best_id = id;
                best_name = name;
            }
        }
        if (!best_id.empty()) {
            const std::string message = trimmed(text.substr(1 + best_name.size()));
            // A whisper with a name and no message is dropped, not sent as a public line.
            if (message.empty()) return;
            add(strf(I18n::t("Vos a %s"), {best_name}), message, WHISPER_COLOR);
            s_.emit("chat", Json{{"name", my_name}, {"text", message}, {"to", best_id}});
            return;
        }
    }
    add(my_name, text, SELF_COLOR, local_speaker_());
    s_.emit("chat", Json{{"name", my_name}, {"text", text}});
}

// Data from other players is checked field by field before use, since get<std::string>() throws on
// a value of another type. An event carrying the local id as sender is ignored, as send() has
// already added that line.
void ChatBox::on_chat(const Json& data, const std::string& sender) {
    if (!data.is_object() || sender.empty() || sender == s_.me()) return;
    auto to = data.find("to");
    const bool whisper = to != data.end();
    // Having "to" at all makes the message private: unless it is a string equal to the local id,
    // nothing is shown.
    if (whisper && (!to->is_string() || to->get<std::string>() != s_.me())) return;
    auto t = data.find("text");
    if (t == data.end() || !t->is_string()) return;
    const std::string text = cut(PeerSession::clean(t->get<std::string>()));
    const std::string who = s_.name(sender);
    Node3D* speaker = s_.avatar ? s_.avatar(sender) : nullptr;
    if (whisper)
        add(strf(I18n::t("%s (privado)"), {who}), text, WHISPER_COLOR, speaker);
    else
        add(who, text, OTHER_COLOR, speaker);
}

// Full opacity lasts until FADE_AFTER, then falls over one second: age 12.4 gives 0.6, age 13
// gives 0. An open entry brings the kept lines back to full opacity whatever their age.
float ChatBox::line_opacity(size_t index) const {
    if (index >= lines_.size()) return 0.0f;
    if (entry_open()) return 1.0f;
    return static_cast<float>(std::clamp(FADE_AFTER + 1.0 - lines_[index].age, 0.0, 1.0));
}

float ChatBox::panel_opacity() const {
    if (entry_open()) return 1.0f;
    float best = 0.0f;
    // The panel is as opaque as its most visible line, so it does not vanish behind text that can
    // still be read.
    for (size_t i = 0; i < lines_.size(); ++i) best = std::max(best, line_opacity(i));
    return best;
}

void ChatBox::redraw_() {
    for (size_t i = 0; i < labels_.size(); ++i) {
        Label* l = labels_[i];
        if (i < lines_.size()) {
            l->set_text(lines_[i].text);
            l->set_font_color(lines_[i].color);
            l->set_modulate(Color(1, 1, 1, line_opacity(i)));
            l->set_visible(true);
        } else {
            l->set_visible(false);
        }
    }
    panel_->set_self_modulate(Color(1, 1, 1, panel_opacity()));
    panel_->set_visible(!lines_.empty() || entry_open());
}

// Recomputed from the actual focus instead of trusting open and close calls, so a LineEdit in
// another window also sets the flag and losing focus clears it.
void ChatBox::refresh_typing_() {
    Gui* gui = Gui::current();
    Control* focus = gui ? gui->focus_owner() : nullptr;
    const bool field = dynamic_cast<LineEdit*>(focus) != nullptr;
    typing = entry_open() || field;
}

void ChatBox::process(double delta) {
    for (Line& l : lines_) l.age += delta;
    redraw_();
    refresh_typing_();
}

void ChatBox::unhandled_input(InputEvent& ev) {
    if (!ev.pressed || ev.echo) return;
    // A key being rebound in the options belongs to the options.
    if (SceneTree* t = tree())
        if (auto* options = dynamic_cast<OptionsWindow*>(t->root()->find_child("OptionsWindow", true));
            options && !options->waiting().empty())
            return;
    // While the entry is open, cancel is the one action handled here; returning afterwards keeps
    // the chat key from opening it again.
    if (entry_open()) {
        if (ev.is_action_pressed("ui_cancel")) {
            close_entry();
            ev.consumed = true;
        }
        return;
    }
    if (ev.is_action_pressed("chat")) {
        Gui* gui = Gui::current();
        // The chat key may be an ordinary letter being typed into another LineEdit, so it is left
        // alone then.
        if (gui && dynamic_cast<LineEdit*>(gui->focus_owner())) return;
        open_entry();
        ev.consumed = true;
    }
}

// The callbacks capture no box and look up instance when they run, so they outlive any one
// ChatBox. With none in the scene, the message is dropped.
void ChatBox::install(Online& online) {
    online.on_event("chat", [](const Json& data, const std::string& sender) {
        if (instance) instance->on_chat(data, sender);
    });
    RemotePlayer::announce = [](const std::string& line) {
        if (instance) instance->add("", line, SELF_COLOR);
    };
}

}  // namespace virla
