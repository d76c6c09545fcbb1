#pragma once
// The small window of online play: signing in to the online service, creating, joining and
// leaving a shared session by its code, signing out, who else is in the session and who is
// in the team. The world has one ("Jugar juntos"); the main menu has its own ("Cuenta"), in
// which what only makes sense inside the world is hidden. All work is the online service's:
// the window only shows its state.
#include <functional>
#include <string>

#include "engine/ui/window.h"

namespace virla {

class Button;
class Label;
class LineEdit;
class Online;
struct Team;

class OnlineWindow : public WindowLayer {
public:
    static constexpr float WIDTH = 300.0f;
    // Above the HUD and the chat, below the duel, team and trade prompts.
    static constexpr int LAYER = 8;
    // Leaves the current team (set by the team invitations; unset: nothing to leave).
    static inline std::function<void()> leave_team;

    OnlineWindow();

    // True for the main menu's copy; set before the window is added (read once, when built).
    bool menu = false;
    // The service it shows (the run's own unless a test hands another before it is added).
    Online* online = nullptr;

    // Shows the window when hidden and hides it when shown, then refreshes.
    void toggle();
    void refresh();
    // What "Iniciar sesión" and Enter in the password field do.
    void sign_in();
    void create_session();
    void join_session();

    // The players line and the team line for what the service holds now.
    static std::string players_line(const Online& online);
    static std::string team_line(const Online& online);

    // Parts, for tests.
    Control* sign_in_part() const { return sign_in_; }
    Control* session_part() const { return session_; }
    LineEdit* email_field() const { return email_; }
    LineEdit* password_field() const { return password_; }
    LineEdit* code_field() const { return code_; }
    Button* login_button() const { return login_; }
    Button* create_button() const { return create_; }
    Button* join_button() const { return join_; }
    Button* leave_button() const { return leave_; }
    Button* logout_button() const { return logout_; }
    Button* leave_team_button() const { return leave_team_button_; }
    Label* players_label() const { return players_; }
    Label* team_label() const { return team_; }
    Label* status_label() const { return status_; }
    Label* title_label() const;
    Control* code_row() const { return code_row_; }

protected:
    void enter_tree() override;
    void unhandled_input(InputEvent& event) override;

private:
    void build_();
    Online& service_() const;

    bool built_ = false;
    Control* panel_ = nullptr;
    Control* title_ = nullptr;
    Control* sign_in_ = nullptr;
    Control* session_ = nullptr;
    Control* code_row_ = nullptr;
    LineEdit* email_ = nullptr;
    LineEdit* password_ = nullptr;
    LineEdit* code_ = nullptr;
    Button* login_ = nullptr;
    Button* create_ = nullptr;
    Button* join_ = nullptr;
    Button* leave_ = nullptr;
    Button* logout_ = nullptr;
    Button* leave_team_button_ = nullptr;
    Label* players_ = nullptr;
    Label* team_ = nullptr;
    Label* status_ = nullptr;
};

}  // namespace virla
