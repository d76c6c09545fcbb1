// The online window, in the world and as the main menu's "Cuenta": which parts show in each
// state, signing in and out through the service against a canned backend, the lines it
// writes, and each state drawn under the offscreen driver.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/services/online.h"
#include "game/ui/online_window.h"
#include "render_kit.h"
#include "support/loopback_listener.h"
#include "support/network_pump.h"
#include "support/temp_dir.h"
#include "windows_fixture.h"


namespace virla {
namespace {

// Answers every request on loopback with one fixed HTTP reply.
class CannedServer {
public:
    explicit CannedServer(int status, const std::string& body) {
        // Content-Length is counted in bytes from the body, so the client knows where the reply
        // ends: the refused sign-in's JSON, for example, gives 41. Changing the body needs no
        // other edit.
        reply_ = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        fd_ = test_support::listen_on_loopback(&port_);
        // The thread starts last because serve_ reads fd_ and reply_ without a lock; both are set
        // by now and don't change while it runs.
        thread_ = std::thread([this] { serve_(); });
    }
    // On Linux, shutting down the listening socket makes a blocked accept return an error. That
    // ends serve_, which the join waits for.
    ~CannedServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    // Serves one connection at a time until accept fails. The same reply goes out whatever was
    // asked, so path, method and credentials go unchecked here.
    void serve_() {
        while (true) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string in;
            char buf[4096];
            // Waits for the blank line that ends the headers and for a closing brace, which marks
            // the end of a JSON body without parsing its length. A request may arrive in several
            // pieces, so both are searched for in everything received so far.
            while (in.find("\r\n\r\n") == std::string::npos || in.find("}") == std::string::npos) {
                ssize_t got = ::recv(c, buf, sizeof buf, 0);
                if (got <= 0) break;
                in.append(buf, size_t(got));
            }
            ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }
    std::string reply_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// The reply names the user by id only and carries no email, which matters to the status line
// checked after a sign-in.
const char* const SIGNED_IN_BODY = R"({"access_token": "tok", "refresh_token": "ref", "user": {"id": "u-ana-0001"}})";

class OnlineWindowTest : public test::WindowsFixture {
protected:
    // Binds O to the "online" action, which the toggle test relies on, and keeps the account files
    // in the test's own temporary folder so that a sign-in leaves nothing behind for the next
    // test.
    void SetUp() override {
        WindowsFixture::SetUp();
        InputMap::instance().add_action("online");
        InputMap::instance().action_add_event("online", InputBinding::key(key::O));
        online = std::make_unique<Online>(AccountFile((home.path() / "cuenta.cfg").string(),
                                                      (home.path() / "cuenta.key").string()));
    }
    // The windows hold a plain pointer to the service, so it is released only after the base
    // teardown.
    void TearDown() override {
        WindowsFixture::TearDown();
        online.reset();
    }
    // The mode and the service are set before the window joins the scene, so they are already
    // there when it is first processed.
    OnlineWindow* add_window(bool menu) {
        auto w = std::make_unique<OnlineWindow>();
        w->menu = menu;
        w->online = online.get();
        OnlineWindow* made = scene->add_child(std::move(w));
        frame();
        return made;
    }
    // Signs in through the window's own fields and button.
    std::string sign_in(OnlineWindow* w, int status, const std::string& body) {
        // The server lives only for this call. Each call gets a new port, so the service has to be
        // configured again every time.
        CannedServer server(status, body);
        online->configure(server.address(), "clave-publica");
        w->email_field()->set_text("ana@virla.test");
        w->password_field()->set_text("clave");
        w->login_button()->pressed.emit();
        // Holds right after the press, before the pump runs: the press only starts the request,
        // and its answer comes later.
        EXPECT_EQ(w->status_label()->text(), "Un momento…");
        // Waits for both conditions, since the end of the request alone doesn't show that the
        // window has written its outcome.
        EXPECT_TRUE(test_support::pump([&] { return !online->refreshing() && w->status_label()->text() != "Un momento…"; }));
        frame();
        return w->status_label()->text();
    }
    // A null control counts as not shown, and so does a control whose own flag is on but whose
    // parent is hidden.
    static bool shown(Control* c) { return c && c->is_visible_in_tree(); }

    test_support::TempDir home{"online_window"};
    std::unique_ptr<Online> online;
};

TEST_F(OnlineWindowTest, StartsHiddenAndTheKeyOrTheCloseButtonToggleIt) {
    OnlineWindow* w = add_window(false);
    EXPECT_FALSE(w->is_open());
    EXPECT_EQ(w->title_label()->text(), "Jugar juntos");
    // Goes through the input map, so this also covers the binding made in SetUp, while toggle()
    // below is called directly.
    key(key::O);
    EXPECT_TRUE(w->is_open());
    esc();
    EXPECT_FALSE(w->is_open());
    w->toggle();
    EXPECT_TRUE(w->is_open());
    w->toggle();
    EXPECT_FALSE(w->is_open());
}

TEST_F(OnlineWindowTest, SignedOutShowsOnlyTheSignInPart) {
    OnlineWindow* w = add_window(false);
    w->toggle();
    EXPECT_TRUE(shown(w->sign_in_part()));
    EXPECT_FALSE(shown(w->session_part()));
    EXPECT_TRUE(w->password_field()->is_secret());
    EXPECT_EQ(w->email_field()->placeholder, "Email");
    EXPECT_EQ(w->password_field()->placeholder, "Contraseña");
    // The session buttons are included although their part is hidden, so they must exist while
    // signed out too.
    for (Button* b : {w->login_button(), w->create_button(), w->join_button(), w->leave_button(), w->logout_button()})
        EXPECT_EQ(b->focus_mode(), FocusMode::NONE);
}

TEST_F(OnlineWindowTest, AFailedSignInShowsTheServicesErrorAndEmptiesThePassword) {
    OnlineWindow* w = add_window(false);
    w->toggle();
    // The text is the reply's error_description, passed on unchanged.
    EXPECT_EQ(sign_in(w, 400, R"({"error_description": "Clave incorrecta"})"), "Clave incorrecta");
    EXPECT_EQ(w->password_field()->text(), "");
    EXPECT_EQ(w->email_field()->text(), "ana@virla.test");
    EXPECT_TRUE(shown(w->sign_in_part()));
    // Enter in the password field signs in as well.
    online->configure("", "");
    // With an empty address and key the attempt is refused on the spot, so the message can be
    // checked without pumping. The password is emptied in this case as well.
    w->password_field()->set_text("otra");
    w->password_field()->text_submitted.emit("otra");
    EXPECT_EQ(w->status_label()->text(), Online::NO_CONFIG);
    EXPECT_EQ(w->password_field()->text(), "");
}

TEST_F(OnlineWindowTest, SignedInInTheWorldShowsTheSessionPartAndSigningOutGoesBack) {
    OnlineWindow* w = add_window(false);
    w->toggle();
    // The canned reply holds no email, so the address shown here is the one typed into the field.
    EXPECT_EQ(sign_in(w, 200, SIGNED_IN_BODY), "Sesión iniciada: ana@virla.test");
    EXPECT_EQ(w->password_field()->text(), "");
    EXPECT_FALSE(shown(w->sign_in_part()));
    EXPECT_TRUE(shown(w->session_part()));
    EXPECT_TRUE(shown(w->code_field()));
    EXPECT_EQ(w->code_field()->placeholder, "Código (por ejemplo GANSO-42)");
    EXPECT_TRUE(shown(w->code_row()));
    EXPECT_TRUE(shown(w->leave_button()));
    EXPECT_TRUE(shown(w->logout_button()));
    // Outside a session nobody is listed and there is no team.
    EXPECT_EQ(w->players_label()->text(), "");
    EXPECT_FALSE(shown(w->team_label()));
    EXPECT_FALSE(shown(w->leave_team_button()));
    // The canned server is already gone at this point, so signing out has to take effect locally,
    // within one frame.
    w->logout_button()->pressed.emit();
    frame();
    EXPECT_TRUE(shown(w->sign_in_part()));
    EXPECT_FALSE(shown(w->session_part()));
    EXPECT_EQ(w->status_label()->text(), Online::SIGNED_OUT);
}

TEST_F(OnlineWindowTest, TheMenusCopyHidesWhatOnlyTheWorldHas) {
    OnlineWindow* w = add_window(true);
    EXPECT_EQ(w->title_label()->text(), "Cuenta");
    w->toggle();
    // The same reply as in the world test, so the differences below come from the menu flag alone.
    sign_in(w, 200, SIGNED_IN_BODY);
    EXPECT_TRUE(shown(w->session_part()));
    EXPECT_FALSE(shown(w->code_field()));
    EXPECT_FALSE(shown(w->code_row()));
    EXPECT_FALSE(shown(w->leave_button()));
    EXPECT_FALSE(shown(w->team_label()));
    EXPECT_FALSE(shown(w->leave_team_button()));
    EXPECT_TRUE(shown(w->logout_button()));
    // The players line stays visible with an empty text, unlike the team line, which is hidden.
    EXPECT_TRUE(shown(w->players_label()));
    EXPECT_EQ(w->players_label()->text(), "");
    EXPECT_TRUE(shown(w->status_label()));
}

TEST_F(OnlineWindowTest, OutsideASessionThePlayersAndTeamLinesAreEmpty) {
    Online o;
    o.user_id = "u-me";
    EXPECT_EQ(OnlineWindow::players_line(o), "");
    EXPECT_EQ(OnlineWindow::team_line(o), "");
    // Names the channel no longer reports as present are nobody's.
    o.names = {{"u-me", "Miso"}, {"u-sol", "Sol"}, {"u-ana", "Ana"}};
    // Three known names, the player's own among them, still give an empty line: names only maps
    // ids to words and doesn't say who is present.
    EXPECT_EQ(OnlineWindow::players_line(o), "");
}

class OnlineWindowRender : public OnlineWindowTest {
protected:
    // GTEST_SKIP returns from here, so without a GL context neither the service nor the meadow is
    // set up and the test body doesn't run.
    void SetUp() override {
        std::string why;
        if (!test::use_gl(&why)) GTEST_SKIP() << "no GL context: " << why;
        OnlineWindowTest::SetUp();
        test::add_meadow(scene);
    }
    // Lays the interface out again after the frame so the picture shows the current state. take
    // returns an empty string on success, and otherwise the error that the failed assertion
    // prints.
    void render(const std::string& name) {
        frame();
        gui.layout(true);
        ASSERT_EQ(picture_.take(gui, name), "");
    }
    test::GuiPicture picture_;
};

TEST_F(OnlineWindowRender, EachState) {
    OnlineWindow* world = add_window(false);
    world->toggle();
    render("online_window_signed_out.png");
    // The same window is first refused and then accepted, so the signed-in picture also shows that
    // the refusal left nothing behind.
    sign_in(world, 400, R"({"error_description": "Clave incorrecta"})");
    render("online_window_refused.png");
    sign_in(world, 200, SIGNED_IN_BODY);
    render("online_window_signed_in.png");
    // The status line is in the soft ink over the window's paper.
    world->toggle();
    // Both windows share one service, which is still signed in, so this is the menu's signed-in
    // state. The world's window was closed first to keep it out of the picture.
    OnlineWindow* menu = add_window(true);
    menu->toggle();
    render("online_window_menu.png");
}

}  // namespace
}  // namespace virla
