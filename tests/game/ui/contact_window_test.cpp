// The contact form: validation messages, the payload, and the post to a loopback
// server (success empties the message and cools down; failure keeps it).
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/label.h"
#include "game/net/version_check.h"
#include "game/ui/contact_window.h"
#include "tests/engine/net/test_http_server.h"
#include "windows_fixture.h"

namespace virla {
namespace {

// The form's rules are static functions and are tested without a window: address check, problem
// text, then payload. The window tests fill in the fields and send; a problem stops there with a
// status text, while a valid form is posted and its answer, picked up over later frames, decides
// the status, the message and the cool-down. The site, contact host and account hook are static
// state, so tests that set them must put them back.
TEST(ContactRules, EmailAddresses) {
    struct Case {
        const char* email;
        bool valid;
    };
    // A valid address has exactly one "@", something before it, a dot with text on both sides
    // after it, and no inner space. Outer spaces are trimmed first.
    for (const Case& c : {Case{"a@b.c", true}, Case{"  gato@aldea.virla.ar ", true}, Case{"gato@aldea", false},
                          Case{"ga to@aldea.ar", false}, Case{"gato@@aldea.ar", false}, Case{"gato@al@dea.ar", false},
                          Case{"@aldea.ar", false}, Case{"gato@.", false}, Case{"", false}})
        EXPECT_EQ(ContactWindow::valid_email(c.email), c.valid) << c.email;
    // Only the first 160 characters count.
    EXPECT_FALSE(ContactWindow::valid_email(std::string(157, 'a') + "@b.c"));
    EXPECT_TRUE(ContactWindow::valid_email(std::string(156, 'a') + "@b.c"));
}

TEST(ContactRules, Problems) {
    // The message is judged before the address, and whitespace alone counts as empty. That is why
    // the next case, wrong on both counts, complains about the message.
    EXPECT_EQ(ContactWindow::problem("a@b.c", "   \n\t "), "Escribí tu mensaje.");
    EXPECT_EQ(ContactWindow::problem("nada", ""), "Escribí tu mensaje.");
    EXPECT_EQ(ContactWindow::problem("nada", "hola"), "Revisá el mail: es para contestarte.");
    // An empty string means there is no problem and the form may be sent.
    EXPECT_EQ(ContactWindow::problem("a@b.c", "hola"), "");
}

TEST(ContactRules, PayloadTrimsAndCutsByCharacters) {
    // The payload's source is the host of this site, without scheme or path. The setting is static
    // and is cleared at the end of the test.
    VersionCheck::set_site("https://virla.example.org/juego");
    // Trimmed, this is 4990 plus 11 characters; the payload keeps the first 4000, all of them "m".
    const std::string long_message = "  " + std::string(4990, 'm') + "ñññññññññññ  ";
    Json j = ContactWindow::payload("  Talvino  ", " a@b.c ", long_message, std::string(299, 'p') + "éé");
    EXPECT_EQ(j["name"], "Talvino");
    EXPECT_EQ(j["email"], "a@b.c");
    EXPECT_EQ(j["message"].get<std::string>(), std::string(4000, 'm'));
    EXPECT_EQ(j["source"], "virla.example.org");
    // The page is limited to 300 characters: 299 letters and one "é". Counting bytes would have
    // cut that letter in half.
    EXPECT_EQ(j["page"].get<std::string>(), std::string(299, 'p') + "é");
    // The keys are compared in the order they are iterated, so the test also fixes the order of
    // the fields in the payload.
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "email", "message", "source", "page"}));
    // A name cut at 120 characters, accents counting one each.
    EXPECT_EQ(ContactWindow::payload(std::string(130, 'a'), "", "", "")["name"].get<std::string>().size(), 120u);
    VersionCheck::set_site("");
}

TEST(ContactRules, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    Json j;
    // In the message, the first odd byte announces a two-byte character but "(" cannot continue
    // it. The lone byte is replaced and the bracket kept.
    ASSERT_NO_THROW(j = ContactWindow::payload("Mi\xff", "a@b.c", "hola \xc3\x28", "p\xfe"));
    EXPECT_EQ(j["name"], "Mi\xEF\xBF\xBD");
    EXPECT_EQ(j["message"], "hola \xEF\xBF\xBD(");
    EXPECT_EQ(j["page"], "p\xEF\xBF\xBD");
    std::string body;
    // Serialising must succeed whatever bytes the player entered, so they have to be repaired when
    // the payload is built.
    ASSERT_NO_THROW(body = dump_json(j));
    EXPECT_TRUE(utf8_valid(body));
}

class ContactWindowTest : public test::WindowsFixture {
protected:
    void SetUp() override {
        WindowsFixture::SetUp();
        // The handler reads the status anew for each request, so a test can choose the answer just
        // by setting status_ before it sends.
        server_ = std::make_unique<testing::TestHttpServer>([this](const testing::ReceivedRequest&) {
            testing::Reply r;
            r.status = status_.load();
            r.body = "{}";
            return r;
        });
        // The server's own port goes into the address, so no fixed port has to be free.
        ContactWindow::set_host("http://127.0.0.1:" + std::to_string(server_->port()));
    }
    void TearDown() override {
        ContactWindow::account_email = nullptr;
        ContactWindow::set_host("");
        WindowsFixture::TearDown();
        // The handler uses status_, which is declared after server_ and so would be destroyed
        // before it. Resetting the server here ends it while that member still exists.
        server_.reset();
    }
    // Runs frames until the post has come back (or a few seconds pass).
    void wait_for_answer(ContactWindow* w) {
        for (int i = 0; i < 400 && w->sending(); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(w->sending());
    }

    std::unique_ptr<testing::TestHttpServer> server_;
    // Atomic because the server's handler may read it while the test writes it.
    std::atomic<int> status_{200};
};

TEST_F(ContactWindowTest, ProblemsStopTheSendInTheStatusLine) {
    ContactWindow* w = ContactWindow::open(scene);
    frame();
    w->email_field()->set_text("gato@aldea.ar");
    w->message_field()->set_text("   ");
    click(w->send_button());
    EXPECT_EQ(w->status()->text(), "Escribí tu mensaje.");
    w->email_field()->set_text("gato");
    w->message_field()->set_text("Hola");
    click(w->send_button());
    EXPECT_EQ(w->status()->text(), "Revisá el mail: es para contestarte.");
    // Gives a post that was started by mistake a few frames to arrive before the requests are
    // counted.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(server_->request_count(), 0);
}

TEST_F(ContactWindowTest, ASuccessfulPostEmptiesTheMessageAndCoolsDown) {
    ContactWindow* w = ContactWindow::open(scene);
    frame();
    w->name_field()->set_text("Mishi");
    w->email_field()->set_text("mishi@aldea.ar");
    w->message_field()->set_text("  Me encanta el lago.  ");
    click(w->send_button());
    EXPECT_EQ(w->status()->text(), "Mandando…");
    // The button is disabled while the post is under way, which prevents a second copy of the same
    // message.
    EXPECT_TRUE(w->send_button()->is_disabled());
    wait_for_answer(w);

    const testing::ReceivedRequest req = server_->last_request();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/api/contacto");
    EXPECT_EQ(req.header("Content-Type"), "application/json");
    Json body = Json::parse(req.body);
    EXPECT_EQ(body["name"], "Mishi");
    EXPECT_EQ(body["email"], "mishi@aldea.ar");
    // The spaces around the message were trimmed on the way out.
    EXPECT_EQ(body["message"], "Me encanta el lago.");
    // Checks the start and the end part of the page text, leaving what lies between them free to
    // change.
    EXPECT_EQ(body["page"].get<std::string>().rfind("Virla ", 0), 0u);
    EXPECT_NE(body["page"].get<std::string>().find(" · es · menú principal"), std::string::npos);

    EXPECT_TRUE(logged("[contacto] → 200"));
    EXPECT_EQ(w->status()->text(), "¡Llegó! Te va a contestar a tu mail.");
    EXPECT_EQ(w->message_field()->text(), "");
    // Success clears the message but keeps the sender's details for another one.
    EXPECT_EQ(w->name_field()->text(), "Mishi");
    // Closing and opening again keeps the cool-down.
    w->close();
    ContactWindow::open(scene);
    EXPECT_TRUE(w->send_button()->is_disabled());
    // The cool-down runs on frame time: still active after 59 seconds, over after 60.5.
    frame(59.0);
    EXPECT_TRUE(w->send_button()->is_disabled());
    frame(1.5);
    EXPECT_FALSE(w->send_button()->is_disabled());
}

TEST_F(ContactWindowTest, WithoutAContactHostTheFormSaysSendingIsNotSetUp) {
    ContactWindow::set_host("");
    ContactWindow* w = ContactWindow::open(scene);
    frame();
    w->email_field()->set_text("gato@aldea.ar");
    w->message_field()->set_text("Hola");
    click(w->send_button());
    EXPECT_EQ(w->status()->text(), "Esta versión no tiene configurado el envío de mensajes.");
    EXPECT_FALSE(w->sending());
    EXPECT_FALSE(w->send_button()->is_disabled());
    // A refused send keeps the text and leaves the button usable, so nothing typed is lost.
    EXPECT_EQ(w->message_field()->text(), "Hola");
    EXPECT_EQ(server_->request_count(), 0);
}

TEST_F(ContactWindowTest, TheMessageCaretMovesAndEditsInPlace) {
    ContactWindow* w = ContactWindow::open(scene);
    frame();
    MessageField* m = w->message_field();
    click(m);
    m->set_text("hola mundo");
    // Setting the text puts the caret at its end. Positions count characters, not bytes.
    EXPECT_EQ(m->caret(), 10u);
    for (int i = 0; i < 5; ++i) key(key::LEFT);
    EXPECT_EQ(m->caret(), 5u);
    // Typing inserts at the caret, which moves from 5 to 6. Backspace then removes the "ñ" and
    // returns it to 5, and Delete removes the "m" after it without moving it.
    send(InputEvent::text_input("ñ"));
    EXPECT_EQ(m->text(), "hola ñmundo");
    key(key::BACKSPACE);
    key(key::DELETE);
    EXPECT_EQ(m->text(), "hola undo");
    EXPECT_EQ(m->caret(), 5u);
    m->set_text("uno\ndos");
    // Home goes to the start of the current line, position 4, just past the newline. Left steps
    // over the newline to 3, so the next Home and End work on "uno".
    key(key::HOME);
    EXPECT_EQ(m->caret(), 4u);
    key(key::LEFT);
    key(key::HOME);
    EXPECT_EQ(m->caret(), 0u);
    key(key::END);
    EXPECT_EQ(m->caret(), 3u);
    // Five steps from position 3 would reach 8, but the text has 7 characters.
    key(key::RIGHT);
    key(key::RIGHT);
    key(key::RIGHT);
    key(key::RIGHT);
    key(key::RIGHT);
    EXPECT_EQ(m->caret(), 7u);  // held at the end
    frame();  // draws with the caret inside the text
}

TEST_F(ContactWindowTest, TheMessageSelectionIsCopiedCutAndTypedOver) {
    ContactWindow* w = ContactWindow::open(scene);
    frame();
    MessageField* m = w->message_field();
    click(m);
    m->set_text("hola mundo");
    const Modifiers shift{.shift = true}, ctrl{.ctrl = true};
    // Sends a full press and release with the modifiers held; the plain key() helper takes none.
    auto press = [&](KeyCode k, Modifiers mods) {
        send(InputEvent::key(k, true, mods));
        send(InputEvent::key(k, false, mods));
    };
    // Shift and the arrows grow the selection from the caret; a plain arrow drops it at its end.
    for (int i = 0; i < 5; ++i) press(key::LEFT, shift);
    EXPECT_EQ(m->selected_text(), "mundo");
    press(key::RIGHT, shift);
    EXPECT_EQ(m->selected_text(), "undo");
    frame();  // draws the selection
    press(key::C, ctrl);
    EXPECT_EQ(LineEdit::clipboard(), "undo");
    // A plain Left with a selection goes to its left end, 6, and does not take a further step to
    // 5.
    key(key::LEFT);
    EXPECT_FALSE(m->has_selection());
    EXPECT_EQ(m->caret(), 6u);
    // Shift and Home select to the line's start; typing replaces the selection.
    press(key::HOME, shift);
    EXPECT_EQ(m->selected_text(), "hola m");
    send(InputEvent::text_input("¡"));
    EXPECT_EQ(m->text(), "¡undo");
    EXPECT_FALSE(m->has_selection());
    // Ctrl+A and Ctrl+X empty the field into the clipboard; Ctrl+V brings it back.
    press(key::A, ctrl);
    EXPECT_EQ(m->selected_text(), "¡undo");
    press(key::X, ctrl);
    EXPECT_EQ(m->text(), "");
    EXPECT_EQ(LineEdit::clipboard(), "¡undo");
    press(key::V, ctrl);
    EXPECT_EQ(m->text(), "¡undo");
    // Backspace and Delete take the selection, not one more character.
    m->set_text("uno\ndos tres");
    // Home moves to 4 on the second line, and Shift with End selects up to 12. Backspace removes
    // those eight characters and leaves the newline before them.
    press(key::HOME, {});
    press(key::END, shift);
    EXPECT_EQ(m->selected_text(), "dos tres");
    key(key::BACKSPACE);
    EXPECT_EQ(m->text(), "uno\n");
    m->set_text("abc");
    m->select(0, 2);
    key(key::DELETE);
    EXPECT_EQ(m->text(), "c");
    // The selection is marked on every wrapped line it covers.
    auto marked_rows = [&] {
        Canvas canvas(glm::vec2(1280.0f, 720.0f));
        m->draw(canvas);
        const Color mark = m->get_theme_color("selection_color");
        std::set<float> tops;
        for (const CanvasVertex& v : canvas.vertices())
            if (v.color == mark) tops.insert(v.pos.y);
        return tops.size() / 2;  // a top and a bottom edge per row
    };
    // 320 characters without a newline, so the rows counted come from wrapping alone. The check
    // asks for at least three because the exact number depends on the font and the field's width.
    std::string words;
    for (int i = 0; i < 40; ++i) words += "palabra ";
    m->set_text(words);
    EXPECT_EQ(marked_rows(), 0u);
    m->select_all();
    EXPECT_GE(marked_rows(), 3u);
    m->select(0, 3);
    EXPECT_EQ(marked_rows(), 1u);
}

TEST_F(ContactWindowTest, TheMailFieldAsksForAnEmailKeyboard) {
    ContactWindow* w = ContactWindow::open(scene);
    EXPECT_EQ(w->email_field()->keyboard(), LineEdit::Keyboard::EMAIL);
    EXPECT_EQ(w->name_field()->keyboard(), LineEdit::Keyboard::TEXT);
}

TEST_F(ContactWindowTest, AFailedPostKeepsTheMessage) {
    // Set before sending, so that the server's answer to this post is an error.
    status_ = 500;
    ContactWindow* w = ContactWindow::open(scene);
    frame();
    w->email_field()->set_text("mishi@aldea.ar");
    w->message_field()->set_text("Se cayó el puente");
    w->send();
    wait_for_answer(w);
    EXPECT_TRUE(logged("[contacto] → 500"));
    EXPECT_EQ(w->status()->text(), "No se pudo mandar. Revisá la conexión y probá de nuevo.");
    EXPECT_EQ(w->message_field()->text(), "Se cayó el puente");
    // A failure starts no cool-down, so the player can try again at once.
    EXPECT_FALSE(w->send_button()->is_disabled());
    // No host at all: nothing is sent, and the form says why.
    ContactWindow::set_host("");
    w->send();
    // No request was attempted, so there is no log line with a status of 0 either.
    EXPECT_FALSE(logged("[contacto] → 0"));
    EXPECT_EQ(w->status()->text(), "Esta versión no tiene configurado el envío de mensajes.");
    EXPECT_FALSE(w->send_button()->is_disabled());
}

TEST_F(ContactWindowTest, OpeningFillsTheAccountAddressAndClosesOnEscOrTheBackdrop) {
    // The hook must be set before opening, since that is when the address field is filled from it.
    ContactWindow::account_email = [] { return std::string("cuenta@aldea.ar"); };
    ContactWindow* w = ContactWindow::open(scene);
    frame();
    EXPECT_EQ(w->email_field()->text(), "cuenta@aldea.ar");
    EXPECT_TRUE(w->message_field()->has_focus());
    EXPECT_TRUE(logged("[ui] contacto"));
    // Esc closes before the text field sees it; the texts stay.
    w->message_field()->set_text("borrador");
    esc();
    EXPECT_FALSE(w->is_open());
    EXPECT_FALSE(w->message_field()->has_focus());
    // A typed address is never overwritten.
    w->email_field()->set_text("otra@aldea.ar");
    // Opening again in the same scene returns the existing window, which is how the draft and the
    // address survive being closed.
    EXPECT_EQ(ContactWindow::open(scene), w);
    EXPECT_EQ(w->email_field()->text(), "otra@aldea.ar");
    EXPECT_EQ(w->message_field()->text(), "borrador");
    // A press on the dimmed backdrop closes it.
    gui.layout(true);
    send(InputEvent::mouse_button(MouseButton::LEFT, true, {10.0f, 10.0f}));
    EXPECT_FALSE(w->is_open());
}

}  // namespace
}  // namespace virla
