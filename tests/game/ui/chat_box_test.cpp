// The chat box: public lines and whispers between players, the session's names over the
// ones a sender claims, the cut at 140 characters, text from peers made safe to show, the
// log fading when idle and the speech bubbles over the speakers.
#include "game/ui/chat_box.h"

#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/net/remote_player.h"
#include "game/net/peer_fixture.h"

namespace virla::test {
namespace {

// Four peers share one scene and one bus, each with its own chat box. A sent line shows at once in
// the sender's box and is recorded in that peer's list, but reaches the others only when the bus
// delivers it. Tests for malformed or forged input skip the bus and hand the message to on_chat()
// with a chosen sender.
class Chat : public ::testing::Test {
protected:
    void SetUp() override {
        scene = tree.root()->add_child(std::make_unique<Node3D>("World"));
        tree.set_current_scene(scene);
        // "Ana" is the start of "Ana Sol" on purpose, so whispers have two names to choose
        // between.
        for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
                 {"me", "Yo"}, {"ana", "Ana"}, {"anasol", "Ana Sol"}, {"bo", "Bo"}}) {
            Peer& p = bus.add(id, name);
            auto* box = scene->add_child(std::make_unique<ChatBox>(p.session()));
            box->set_name("Chat-" + id);
            // Passes chat events alone to the box. The captured pointer is borrowed; the scene
            // owns the box.
            p.receive = [box](const std::string& e, const Json& d, const std::string& from) {
                if (e == "chat") box->on_chat(d, from);
            };
            boxes[id] = box;
        }
    }
    // Advances in quarter-second frames, rounding up: 0.3 seconds takes two frames. The small
    // margin keeps rounding error from adding an extra one.
    void run(double seconds) {
        for (double t = 0; t + 1e-9 < seconds; t += 0.25) tree.frame(0.25);
    }
    // The box must already hold a line, since there is no last element in an empty log.
    const std::string& last(const std::string& id) { return boxes[id]->lines().back().text; }
    SceneTree tree;
    Node3D* scene = nullptr;
    PeerBus bus;
    std::map<std::string, ChatBox*> boxes;
};

TEST_F(Chat, APublicLineReachesEveryoneUnderTheSessionsName) {
    boxes["me"]->send("  hola a todos ");
    // Outer spaces are trimmed and the sender sees the line before anything is delivered.
    EXPECT_EQ(last("me"), "Yo: hola a todos");
    EXPECT_EQ(boxes["me"]->lines().back().color, ChatBox::SELF_COLOR);
    ASSERT_EQ(bus.peers["me"]->sent.size(), 1u);
    // The payload does carry a name, but receivers look the sender up in the session instead, as
    // the forged lines further down show.
    EXPECT_EQ(bus.peers["me"]->sent[0].second.dump(), R"({"name":"Yo","text":"hola a todos"})");
    bus.deliver();
    for (const char* id : {"ana", "anasol", "bo"}) {
        EXPECT_EQ(last(id), "Yo: hola a todos");
        EXPECT_EQ(boxes[id]->lines().back().color, ChatBox::OTHER_COLOR);
    }
    // The claimed name is never shown; an unknown sender shows as "?".
    boxes["bo"]->on_chat(Json{{"name", "Ana"}, {"text", "soy Ana"}}, "me");
    EXPECT_EQ(last("bo"), "Yo: soy Ana");
    boxes["bo"]->on_chat(Json{{"name", "Ana"}, {"text", "hola"}}, "stranger");
    EXPECT_EQ(last("bo"), "?: hola");
    // Own echoes and broken lines are dropped.
    const size_t before = boxes["bo"]->lines().size();
    boxes["bo"]->on_chat(Json{{"text", "eco"}}, "bo");
    // Each of these has one wrong type: a number as text, an array in place of an object, and a
    // number as addressee. All are dropped without an exception.
    boxes["bo"]->on_chat(Json{{"text", 5}}, "ana");
    boxes["bo"]->on_chat(Json::array({"x"}), "ana");
    boxes["bo"]->on_chat(Json{{"text", "x"}, {"to", 3}}, "ana");
    EXPECT_EQ(boxes["bo"]->lines().size(), before);
    // An empty text sends nothing.
    boxes["me"]->send("   ");
    EXPECT_EQ(bus.peers["me"]->sent.size(), 1u);
}

TEST_F(Chat, WhispersGoToTheLongestMatchingName) {
    struct Case {
        const char* text;
        std::string to;  // "" = a public line
        std::string sent_text;
        std::string own_line;
    } cases[] = {
        {"@Ana Sol hola", "anasol", "hola", "Vos a Ana Sol: hola"},
        {"@Ana hola", "ana", "hola", "Vos a Ana: hola"},
        {"@Nadie hola", "", "@Nadie hola", "Yo: @Nadie hola"},
        {"@Yo hola", "", "@Yo hola", "Yo: @Yo hola"},  // never oneself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case so that the single entry checked below belongs to this text.
        bus.peers["me"]->sent.clear();
        boxes["me"]->send(c.text);
        ASSERT_EQ(bus.peers["me"]->sent.size(), 1u);
        const Json& d = bus.peers["me"]->sent[0].second;
        // A public line has no "to" key, so the default empty string stands for it.
        EXPECT_EQ(d.value("to", std::string()), c.to);
        EXPECT_EQ(d["text"], c.sent_text);
        EXPECT_EQ(last("me"), c.own_line);
        EXPECT_EQ(boxes["me"]->lines().back().color, c.to.empty() ? ChatBox::SELF_COLOR : ChatBox::WHISPER_COLOR);
    }
    // Discards what the cases above queued; otherwise their lines would reach Ana and upset the
    // count taken below.
    bus.lose();
    // Only the addressee shows a whisper.
    boxes["me"]->send("@Ana Sol secreto");
    const size_t ana_lines = boxes["ana"]->lines().size();
    bus.deliver();
    EXPECT_EQ(last("anasol"), "Yo (privado): secreto");
    EXPECT_EQ(boxes["anasol"]->lines().back().color, ChatBox::WHISPER_COLOR);
    EXPECT_EQ(boxes["ana"]->lines().size(), ana_lines);
    // A name with nothing after it sends nothing and closes the entry.
    bus.peers["me"]->sent.clear();
    // whisper() fills the entry with the name and a trailing space, ready for typing. Sent as it
    // stands, it has no message after the name.
    boxes["me"]->whisper("Ana");
    EXPECT_EQ(boxes["me"]->entry()->text(), "@Ana ");
    EXPECT_TRUE(boxes["me"]->entry_open());
    boxes["me"]->send(boxes["me"]->entry()->text());
    EXPECT_TRUE(bus.peers["me"]->sent.empty());
    EXPECT_FALSE(boxes["me"]->entry_open());
}

TEST_F(Chat, TextIsCutOnCharactersAndMadeSafe) {
    std::string long_text;
    // Each "ñ" takes two bytes, so the 150 characters are 300 bytes. The cut keeps 140 characters,
    // or 280 bytes; counting bytes would leave just 70.
    for (int i = 0; i < 150; ++i) long_text += "ñ";
    boxes["bo"]->on_chat(Json{{"text", long_text}}, "ana");
    const std::string shown = last("bo").substr(std::string("Ana: ").size());
    EXPECT_EQ(utf8_code_points(shown), 140u);
    EXPECT_TRUE(utf8_valid(shown));
    EXPECT_EQ(ChatBox::cut(long_text), shown);
    EXPECT_EQ(ChatBox::cut("corto"), "corto");
    // Sending cuts too.
    boxes["me"]->send(long_text);
    EXPECT_EQ(utf8_code_points(bus.peers["me"]->sent.back().second["text"].get<std::string>()), 140u);
    // Control characters and broken bytes from a peer never reach the log.
    boxes["bo"]->on_chat(Json{{"text", std::string("a\nb\x1b[2Jc\x7f\xc2\x85") + "d\xff"}}, "ana");
    EXPECT_EQ(last("bo"), "Ana: a b [2Jc  d\xEF\xBF\xBD");
    // Names from the session get the same cleaning as the message: the carriage return turns into
    // a space and the unfinished byte is replaced.
    bus.names["ana"] = std::string("An\ra\xc3");
    boxes["bo"]->on_chat(Json{{"text", "x"}}, "ana");
    EXPECT_EQ(last("bo"), "An a\xEF\xBF\xBD: x");
}

TEST_F(Chat, TheLogFadesWhenIdleAndKeepsSevenLines) {
    ChatBox* box = boxes["bo"];
    for (int i = 0; i < 9; ++i) box->add("", "línea " + std::to_string(i), ChatBox::SYSTEM_COLOR);
    ASSERT_EQ(box->lines().size(), 7u);
    EXPECT_EQ(box->lines().front().text, "línea 2");
    // The panel shows them, oldest first.
    auto* first = dynamic_cast<Label*>(box->panel()->find_child("Line0", true));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->is_visible());
    EXPECT_EQ(first->text(), "línea 2");
    // A line stays fully opaque for 12 seconds, is at half strength at 12.5 and has gone by 13.
    run(12.0);
    EXPECT_FLOAT_EQ(box->line_opacity(0), 1.0f);
    run(0.5);
    EXPECT_NEAR(box->line_opacity(0), 0.5f, 1e-6);
    // A new line brings the panel back to full opacity and starts the wait again.
    box->add("", "nueva", ChatBox::SYSTEM_COLOR);
    EXPECT_FLOAT_EQ(box->panel_opacity(), 1.0f);
    run(13.0);
    EXPECT_FLOAT_EQ(box->panel_opacity(), 0.0f);
    for (size_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(box->line_opacity(i), 0.0f);
    // Opening the entry shows the whole log again, including lines that had already faded out.
    box->open_entry();
    EXPECT_TRUE(ChatBox::typing);
    EXPECT_FLOAT_EQ(box->panel_opacity(), 1.0f);
    for (size_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(box->line_opacity(i), 1.0f);
    box->close_entry();
    // The shared typing flag is checked after one more frame, not straight after closing.
    tree.frame(0.0);
    EXPECT_FALSE(ChatBox::typing);
}

TEST_F(Chat, TheChatActionOpensTheEntryAndCancelClosesIt) {
    auto open_count = [&] {
        int n = 0;
        for (auto& [id, b] : boxes) n += b->entry_open();
        return n;
    };
    InputEvent open = InputEvent::action_event("chat", true);
    // All four boxes are in the same tree, so consuming the event is what keeps the other three
    // closed.
    tree.dispatch_input(open);
    EXPECT_EQ(open_count(), 1);  // the first box to see it takes it
    EXPECT_TRUE(open.consumed);
    EXPECT_TRUE(ChatBox::typing);
    // With the entry open, the cancel action closes it and is consumed.
    InputEvent cancel = InputEvent::action_event("ui_cancel", true);
    tree.dispatch_input(cancel);
    EXPECT_EQ(open_count(), 0);
    EXPECT_TRUE(cancel.consumed);
}

TEST_F(Chat, OutsideASessionOpeningTheEntryPointsToTheOnlineWindow) {
    bus.peers["bo"]->joined = false;
    boxes["bo"]->open_entry();
    // Searching backwards from position 0 tests for a prefix; what follows the bracket is not
    // compared.
    EXPECT_EQ(last("bo").rfind("Para hablar con alguien, entrá a una partida en Jugar juntos (", 0), 0u);
    boxes["bo"]->close_entry();
}

TEST_F(Chat, BubblesStandOverTheSpeakerAndFade) {
    auto* ana = scene->add_child(std::make_unique<RemotePlayer>());
    ana->user_id = "ana";
    // The box finds the speaker's body through this map by user id; the scene still owns the
    // avatar.
    bus.peers["bo"]->avatars["ana"] = ana;
    boxes["bo"]->on_chat(Json{{"text", "hola"}}, "ana");
    auto bubbles = [&] {
        std::vector<ChatBubble*> out;
        // A replaced bubble can remain a child until the tree frees it, so those queued for
        // deletion are not counted.
        for (const auto& n : ana->children())
            if (auto* b = dynamic_cast<ChatBubble*>(n.get()); b && !b->is_queued_for_deletion()) out.push_back(b);
        return out;
    };
    ASSERT_EQ(bubbles().size(), 1u);
    EXPECT_EQ(bubbles()[0]->label()->text(), "hola");
    EXPECT_FLOAT_EQ(bubbles()[0]->position().y, 2.65f);
    EXPECT_TRUE(bubbles()[0]->label()->no_depth_test);
    run(3.0);
    // A new line replaces the old bubble.
    boxes["bo"]->on_chat(Json{{"text", "chau"}, {"to", "bo"}}, "ana");
    ASSERT_EQ(bubbles().size(), 1u);
    EXPECT_EQ(bubbles()[0]->label()->text(), "chau");
    // The new bubble has its own clock. Three seconds had passed on the old one, yet this one is
    // still there after 6.25 seconds and has gone by 6.75.
    run(6.25);
    ASSERT_EQ(bubbles().size(), 1u);
    run(0.5);
    EXPECT_TRUE(bubbles().empty());
}

}  // namespace
}  // namespace virla::test
