/*
 * Shows the state of the online service and passes the player's presses on to it. The controls are
 * built once, on first entering the tree, and from then on refresh() derives what is visible and
 * what the lines say from the service. The service's signals, toggle(), logging out and the login
 * answer lead back to refresh(), so the window keeps no copy of the session. The sign-in part and
 * the session part take turns, depending on logged_in().
 */
#include "game/ui/online_window.h"

#include <memory>
#include <vector>

#include "core/util/format.h"
#include "engine/scene/weak_ref.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/services/i18n.h"
#include "game/services/key_names.h"
#include "game/services/online.h"
#include "game/style/ui_theme.h"
#include "game/ui/character_creator.h"

namespace virla {

namespace {

Button* button_in(Control* parent, const char* name, const std::string& text) {
    auto* b = parent->make_child<Button>(name, text);
    b->set_focus_mode(FocusMode::NONE);
    b->set_custom_minimum_size(glm::vec2(0.0f, 34.0f));
    return b;
}

// The fixed width, 300 - 24 = 276, gives the wrapping text a line length to break at.
Label* wrapped(Control* parent, const char* name) {
    auto* l = parent->make_child<Label>(name, "");
    l->set_autowrap(true);
    l->set_custom_minimum_size(glm::vec2(OnlineWindow::WIDTH - 24.0f, 0.0f));
    return l;
}

// The other players of the session by their session names.
std::vector<std::string> others(const Online& online) {
    // Skips the player's own id and names whose player is not present now; the order is that of
    // online.names.
    std::vector<std::string> out;
    for (const auto& [id, name] : online.names)
        if (id != online.user_id && online.present(id)) out.push_back(name);
    return out;
}

}  // namespace

OnlineWindow::OnlineWindow() : WindowLayer("OnlineWindow", LAYER) { cancel_pass = CancelPass::NONE; }

Online& OnlineWindow::service_() const { return online ? *online : Online::get(); }

// The title is kept as a plain Control, so it is cast back here; before the window is built this
// gives null.
Label* OnlineWindow::title_label() const {
    auto* bar = dynamic_cast<TitleBar*>(title_);
    return bar ? bar->title_label() : nullptr;
}

void OnlineWindow::enter_tree() {
    WindowLayer::enter_tree();
    if (built_) return;
    // Entering the tree again must not build the controls or connect the signals twice. The flag
    // also has to be set before refresh(), which returns while it is false.
    built_ = true;
    build_();
    close();
    Online& o = service_();
    o.status_changed.connect(this, [this](const std::string&) { refresh(); });
    o.players_changed.connect(this, [this] { refresh(); });
    refresh();
}

void OnlineWindow::build_() {
    Control* r = root();
    auto* panel = UiTheme::window_panel(*r, glm::vec2(24.0f, 120.0f), WIDTH);
    panel_ = panel;
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(8);
    title_ = column->add_child(UiTheme::title_bar(menu ? I18n::t("Cuenta") : I18n::t("Jugar juntos"),
                                                  KeyNames::of("online"), [this] { close(); }));

    auto* login_part = column->make_child<VBoxContainer>("SignIn");
    login_part->set_separation(6);
    sign_in_ = login_part;
    login_part->add_child(
        UiTheme::hint_label(I18n::t("Con tu cuenta de quelmaro. Solo entran las que habilita Talvino."), WIDTH - 24.0f));
    email_ = login_part->make_child<LineEdit>("Email");
    email_->placeholder = I18n::t("Email");
    email_->set_keyboard(LineEdit::Keyboard::EMAIL);
    password_ = login_part->make_child<LineEdit>("Password");
    password_->placeholder = I18n::t("Contraseña");
    password_->set_secret(true);
    password_->text_submitted.connect(this, [this](const std::string&) { sign_in(); });
    login_ = button_in(login_part, "Login", I18n::t("Iniciar sesión"));
    CharacterCreator::primary(*login_);
    login_->pressed.connect(this, [this] { sign_in(); });

    auto* session = column->make_child<VBoxContainer>("Session");
    session->set_separation(6);
    session_ = session;
    session->add_child(UiTheme::hint_label(
        I18n::t("Con la sesión iniciada, tus partidas se guardan también en la nube: seguís en otra compu, en la web o en el celu."),
        WIDTH - 24.0f));
    code_ = session->make_child<LineEdit>("Code");
    code_->placeholder = I18n::t("Código (por ejemplo GANSO-42)");
    auto* row = session->make_child<HBoxContainer>("CodeButtons");
    row->set_separation(6);
    code_row_ = row;
    create_ = button_in(row, "Create", I18n::t("Crear partida"));
    create_->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    create_->pressed.connect(this, [this] { create_session(); });
    join_ = button_in(row, "Join", I18n::t("Unirse"));
    join_->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    join_->pressed.connect(this, [this] { join_session(); });
    leave_ = button_in(session, "Leave", I18n::t("Salir de la partida"));
    leave_->pressed.connect(this, [this] { service_().leave(); });
    logout_ = button_in(session, "Logout", I18n::t("Cerrar sesión"));
    // Refreshes at once, so the sign-in part comes back without waiting for a signal.
    logout_->pressed.connect(this, [this] {
        service_().logout();
        refresh();
    });
    players_ = wrapped(session, "Players");
    team_ = wrapped(session, "Team");
    leave_team_button_ = button_in(session, "LeaveTeam", I18n::t("Salir del team"));
    // The hook is looked up at the press, so it may be set after the window is built.
    leave_team_button_->pressed.connect(this, [] {
        if (leave_team) leave_team();
    });
    // The parts are hidden rather than left out, so code that uses their pointers works in both
    // copies. Logging out stays available in the menu.
    if (menu) {
        code_->set_visible(false);
        row->set_visible(false);
        leave_->set_visible(false);
    }

    status_ = wrapped(column, "Status");
    status_->set_font_color(UiTheme::INK_SOFT);
}

void OnlineWindow::toggle() {
    if (is_open())
        close();
    else
        open();
    refresh();
}

void OnlineWindow::sign_in() {
    // The status label doubles as the sign that the window is built; before that the fields read
    // below are null.
    if (!status_) return;
    status_->set_text(I18n::t("Un momento…"));
    // The answer can arrive after the window is gone, so the callback holds it weakly and gives up
    // if it is. The service is held by plain pointer and has to outlive the request.
    WeakRef<OnlineWindow> self(this);
    Online* o = &service_();
    o->login(email_->text(), password_->text(), [self, o](const std::string& error) {
        OnlineWindow* w = self.get();
        if (!w) return;
        // The password is cleared after success and failure alike; the email stays for another
        // try.
        w->password_->set_text("");
        w->refresh();
        // Must follow refresh(), which writes the service's status into the same label and would
        // cover the error. With no error the status is written even when empty, which removes the
        // waiting text.
        w->status_->set_text(error.empty() ? o->status : error);
    });
}

// The new code goes into the field so the player can read it and pass it on. The true given to
// join() is what sets creating apart from joining.
void OnlineWindow::create_session() {
    Online& o = service_();
    const std::string code = Online::new_code();
    code_->set_text(code);
    o.join(code, true);
}

void OnlineWindow::join_session() { service_().join(code_->text(), false); }

// Two others present give "Con vos: A, B"; alone in a session gives the nobody-yet text; outside a
// session the line is empty.
std::string OnlineWindow::players_line(const Online& online) {
    const std::vector<std::string> names = others(online);
    if (!names.empty()) return strf(I18n::t("Con vos: %s"), {join(names, ", ")});
    return online.in_game() ? I18n::t("Todavía no hay nadie más") : "";
}

// The leader mark is put around whatever name was picked. With members "7" and "9", where "7" is
// both the player and the leader and "9" has no known name, the line reads "Tu team: vos (líder),
// ?". A team without members counts as no team.
std::string OnlineWindow::team_line(const Online& online) {
    const Team* team = online.team();
    if (team && !team->members.empty()) {
        std::vector<std::string> shown;
        for (const std::string& id : team->members) {
            std::string who = "?";
            if (id == online.user_id) {
                who = I18n::t("vos");
            } else if (auto it = online.names.find(id); it != online.names.end()) {
                who = it->second;
            }
            if (id == team->leader) who = strf(I18n::t("%s (líder)"), {who});
            shown.push_back(who);
        }
        return strf(I18n::t("Tu team: %s"), {join(shown, ", ")});
    }
    return online.in_game() ? I18n::t("Sin team: clic derecho sobre otro → Invitar al team") : "";
}

void OnlineWindow::refresh() {
    if (!built_) return;
    const Online& o = service_();
    const bool signed_in = o.logged_in();
    sign_in_->set_visible(!signed_in);
    session_->set_visible(signed_in);
    // An empty status leaves the last message standing instead of wiping it.
    if (!o.status.empty()) status_->set_text(o.status);
    players_->set_text(players_line(o));
    const std::string team = team_line(o);
    team_->set_text(team);
    // The line needs a session, while the leave button below depends on a team with members.
    team_->set_visible(!menu && o.in_game() && !team.empty());
    const Team* t = o.team();
    leave_team_button_->set_visible(!menu && t && !t->members.empty());
}

// The "online" action works whether the window is open or not. Cancel is taken only while it is
// open, so otherwise the event stays unconsumed for others; repeats from a held key are skipped.
void OnlineWindow::unhandled_input(InputEvent& ev) {
    if (ev.is_action_pressed("online")) {
        toggle();
        ev.consumed = true;
    } else if (is_open() && is_cancel(ev) && ev.pressed && !ev.echo) {
        close();
        ev.consumed = true;
    }
}

}  // namespace virla
