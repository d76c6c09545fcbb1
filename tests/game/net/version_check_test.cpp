/*
 * Tests the comparison of dotted version numbers and the check that asks a site, once per run,
 * whether a newer version is published. VersionCheck::start() takes its address from source(),
 * requests the document in the tree's frames and passes the body to receive(), which logs a
 * verdict, emits `found` and keeps the result for newer(). The site, the own version and the
 * running checker are static state shared by all tests, so the fixture resets them before and
 * after each one. Network tests use a local HTTP server and recognise the end of a check by its
 * log line.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/util/log.h"
#include "engine/net/test_http_server.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "game/net/version_check.h"
#include "game/style/ui_theme.h"

using namespace virla;
using virla::testing::ReceivedRequest;
using virla::testing::Reply;
using virla::testing::TestHttpServer;

namespace {

// The developer arguments of the run: the program's name, the separator and `args`.
void dev_args(std::vector<std::string> args) {
    args.insert(args.begin(), {"virla", "--"});
    UiTheme::set_command_line(std::move(args));
}

// A version has one to six parts of digits separated by single dots. Blanks around the text are
// dropped, but not inside it. Nine digits are the longest part accepted, which keeps each part
// within an int, and an empty vector stands for an invalid text.
TEST(GameVersion, ParsesDottedNumbersOnly) {
    struct Case {
        const char* text;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"1.4.2", {1, 4, 2}},
        {" 2.0 ", {2, 0}},
        {"\t3\n", {3}},
        {"1.02", {1, 2}},
        {"1.2.3.4.5.6", {1, 2, 3, 4, 5, 6}},
        {"999999999.0", {999999999, 0}},
        {"", {}},
        {"   ", {}},
        {"1..2", {}},
        {"1.", {}},
        {".1", {}},
        {"1.2b", {}},
        {"v1.2", {}},
        {"2.0-beta", {}},
        {"1.2.3.4.5.6.7", {}},
        {"1234567890", {}},
        {"1. 2", {}},
        {"-1.2", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameVersion::parse(c.text), c.want) << "'" << c.text << "'";
        EXPECT_EQ(GameVersion::is_valid(c.text), !c.want.empty()) << c.text;
    }
}

// Parts compare as numbers, so 1.10 beats 1.9 because 10 is greater than 9. Missing parts count as
// zero, which makes 1.2 equal to 1.2.0. If either side is invalid the result is 0, so a malformed
// version is never reported as newer.
TEST(GameVersion, ComparesPartByPart) {
    struct Case {
        const char* a;
        const char* b;
        int compare;
        bool newer;
    };
    const Case cases[] = {
        {"1.2", "1.2.0", 0, false},     {"1.10", "1.9", 1, true},     {"1.4.10", "1.4.2", 1, true},
        {"1.4.2.0", "1.4.2", 0, false}, {"1.0", "2", -1, false},      {"2.0", "", 0, false},
        {"x", "1.0", 0, false},         {"1.0.0.1", "1", 1, true},     {"01.2", "1.2", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameVersion::compare(c.a, c.b), c.compare) << c.a << " vs " << c.b;
        EXPECT_EQ(GameVersion::is_newer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
    }
}

// Without a valid version string the whole result stays empty; even the number 2.0 is refused, as
// it is not a string. The date and page are optional, and a bad one is left blank without spoiling
// the rest. A page must be an https address with a host and no blanks or line breaks. If the
// requested language has no usable page, "es" is tried: the http page for pt gives way to the
// https one for es.
TEST(GameVersion, ReadsTheDocument) {
    struct Case {
        const char* doc;
        const char* language;
        VersionInfo want;
    };
    const Case cases[] = {
        {R"([1, 2])", "es", {}},
        {R"({"date": "2024-07-01"})", "es", {}},
        {R"({"version": 2.0})", "es", {}},
        {R"({"version": "2.0-beta"})", "es", {}},
        {R"({"version": " 2.0 "})", "es", {"2.0", "", ""}},
        {R"({"version": "1.5", "date": "2024-07-01"})", "es", {"1.5", "2024-07-01", ""}},
        {R"({"version": "1.5", "date": "2024-7-01"})", "es", {"1.5", "", ""}},
        {R"({"version": "1.5", "date": "2024/07/01"})", "es", {"1.5", "", ""}},
        {R"({"version": "1.5", "date": 20240701})", "es", {"1.5", "", ""}},
        {R"({"version": "1.5", "pages": {"pt": "http://a.test/pt", "es": " https://a.test/es "}})", "pt",
         {"1.5", "", "https://a.test/es"}},
        {R"({"version": "1.5", "pages": {"pt": "https://a.test/pt", "es": "https://a.test/es"}})", "pt",
         {"1.5", "", "https://a.test/pt"}},
        {R"({"version": "1.5", "pages": {"en": "https://a.test/en"}})", "pt", {"1.5", "", ""}},
        {R"({"version": "1.5", "pages": {"es": "https://"}})", "es", {"1.5", "", ""}},
        {R"({"version": "1.5", "pages": {"es": "https://a.test/a b"}})", "es", {"1.5", "", ""}},
        {R"({"version": "1.5", "pages": {"es": "https://a.test/\nx"}})", "es", {"1.5", "", ""}},
        {R"({"version": "1.5", "pages": {"es": 3}})", "es", {"1.5", "", ""}},
        {R"({"version": "1.5", "pages": ["https://a.test"]})", "es", {"1.5", "", ""}},
    };
    for (const Case& c : cases) {
        VersionInfo got = GameVersion::read_info(Json::parse(c.doc), c.language);
        EXPECT_EQ(got.version, c.want.version) << c.doc;
        EXPECT_EQ(got.date, c.want.date) << c.doc;
        EXPECT_EQ(got.page, c.want.page) << c.doc;
    }
}

class VersionCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps a proxy configured in the environment from taking the requests meant for the local
        // test server. The final 1 replaces a value that is already set.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        VersionCheck::forget_run();
        VersionCheck::set_site("https://site.test");
        VersionCheck::set_current("1.4.2");
        dev_args({});
        // The sink captures this fixture, so TearDown has to detach it before the fixture is
        // destroyed; a later log line would otherwise write into a dead object.
        log::set_sink([this](log::Level, const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override {
        log::set_sink(nullptr);
        dev_args({});
        VersionCheck::forget_run();
        VersionCheck::set_site("");
        VersionCheck::set_current("");
    }
    bool logged(const std::string& part) const {
        return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    // Runs frames until the check has logged its outcome (or the time is up).
    bool run_until_outcome(SceneTree& tree, double seconds = 5.0) {
        // The limit is measured in real time because the answer comes over a real socket, while
        // each frame() call advances the tree by a fixed sixtieth of a second.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            tree.frame(1.0 / 60.0);
            // An outcome is a line that begins with "[version] " and is not the "pidiendo" line
            // announcing the request. Lines already collected count too, so a test running several
            // checks clears lines_ in between.
            for (const auto& l : lines_)
                if (l.find("[version] ") == 0 && l.find("pidiendo") == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // One whole check against a server answering with `reply`.
    void check_against(const Reply& reply) {
        // The server is declared before the tree, so it is destroyed after it and outlives the
        // checker that talks to it. The handler refers to `reply`, which stays valid until this
        // call returns.
        TestHttpServer server([&](const ReceivedRequest&) { return reply; });
        dev_args({"version_url=" + server.url("/download/version.json")});
        SceneTree tree;
        Node* menu = tree.root()->make_child<Node>("Menu");
        ASSERT_NE(VersionCheck::start(menu), nullptr);
        // Twelve seconds leave room for the request's own limit of 8 seconds to pass and be
        // logged; the default of 5 would give up first.
        EXPECT_TRUE(run_until_outcome(tree, 12.0));
    }

    std::vector<std::string> lines_;
};

// receive() is called directly on a checker outside any tree, so the verdicts are tested without a
// request. It returns true just when the document offers a newer version.
TEST_F(VersionCheckTest, JudgesTheFetchedDocument) {
    VersionCheck check("https://site.test/download/version.json");
    int found = 0;
    check.found.connect([&] { ++found; });

    // The line break inside the text makes the parser fail on the second line, which the log must
    // report as "renglón 2".
    EXPECT_FALSE(check.receive("{\"version\": \n"));
    EXPECT_TRUE(logged("[version] version.json no es un JSON válido (renglón 2: "));
    EXPECT_FALSE(check.receive(R"({"version": "2.0-beta"})"));
    EXPECT_TRUE(logged("[version] version.json no trae una versión válida"));
    EXPECT_FALSE(check.receive(R"({"version": "1.4.2.0"})"));
    EXPECT_TRUE(logged("[version] al día: esta es la 1.4.2 y la publicada, la 1.4.2.0"));
    EXPECT_TRUE(VersionCheck::newer("es").empty());
    EXPECT_EQ(found, 0);

    EXPECT_TRUE(check.receive(R"({"version": "1.4.10", "date": "2024-07-01",
                                  "pages": {"pt": "http://site.test/pt", "es": "https://site.test/es"}})"));
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(logged("[version] hay una nueva: la 1.4.10 (2024-07-01); esta es la 1.4.2"));
    // The language is chosen when asking, not when the document arrives. The pt page is plain http
    // and is refused, so the es page is returned.
    VersionInfo info = VersionCheck::newer("pt");
    EXPECT_EQ(info.version, "1.4.10");
    EXPECT_EQ(info.date, "2024-07-01");
    EXPECT_EQ(info.page, "https://site.test/es");

    // Without a page the download page of the site is offered.
    EXPECT_TRUE(check.receive(R"({"version": "1.5"})"));
    EXPECT_EQ(VersionCheck::newer("en").page, "https://site.test/download/index.html");

    // An own version that is no dotted number never sees a newer one.
    VersionCheck::set_current("");
    // An empty own version is invalid, so comparing it with 9.0 gives 0 and the check ends as up
    // to date. The log line therefore has a blank where the own version would be.
    EXPECT_FALSE(check.receive(R"({"version": "9.0"})"));
    EXPECT_TRUE(logged("[version] al día: esta es la  y la publicada, la 9.0"));
}

// A status other than 0 decides the text even when the result is an error, so a timeout with
// status 500 reads "código 500". The exception is a body over the size limit, which is named
// although the status is 200. With status 0 the result decides, and several connection failures
// share one text.
TEST_F(VersionCheckTest, ReasonTexts) {
    struct Case {
        HttpResult result;
        int status;
        const char* want;
    };
    const Case cases[] = {
        {HttpResult::SUCCESS, 404, "código 404"},
        {HttpResult::TIMEOUT, 500, "código 500"},
        {HttpResult::SUCCESS, 200, "código 200"},
        {HttpResult::CANT_CONNECT, 0, "sin conexión"},
        {HttpResult::CANT_RESOLVE, 0, "sin conexión"},
        {HttpResult::CONNECTION_ERROR, 0, "sin conexión"},
        {HttpResult::TIMEOUT, 0, "tardó más de 8 s"},
        {HttpResult::TLS_ERROR, 0, "falló el certificado"},
        {HttpResult::BODY_SIZE_LIMIT_EXCEEDED, 200, "más grande de lo que puede ser"},
        {HttpResult::REQUEST_FAILED, 0, "resultado 8"},
    };
    for (const Case& c : cases) {
        HttpResponse r;
        r.result = c.result;
        r.status = c.status;
        EXPECT_EQ(VersionCheck::reason(r), c.want);
    }
}

TEST_F(VersionCheckTest, SourceIsTheFirstDeveloperArgumentAfterTheSeparator) {
    // Only the user arguments (after "--") are developer arguments, and the first one counts.
    UiTheme::set_command_line({"virla", "version_url=http://127.0.0.1:7/antes.json"});
    EXPECT_EQ(VersionCheck::source(), "https://site.test/download/version.json");
    // The address before "--" is skipped and, of the two after it, the first wins. Its value runs
    // to the end of the argument, so the second "=" in "?a=b" is kept.
    UiTheme::set_command_line({"virla", "version_url=http://127.0.0.1:7/antes.json", "--",
                               "version_url=http://127.0.0.1:8/v.json?a=b", "version_url=http://127.0.0.1:9/otra.json"});
    EXPECT_EQ(VersionCheck::source(), "http://127.0.0.1:8/v.json?a=b");
}

TEST_F(VersionCheckTest, SourceIsTheSiteUnlessTheLaunchArgumentSaysOtherwise) {
    EXPECT_EQ(VersionCheck::source(), "https://site.test/download/version.json");
    // An argument with nothing after the "=" counts as absent and the site's address is used.
    dev_args({"version_url="});
    EXPECT_EQ(VersionCheck::source(), "https://site.test/download/version.json");
    dev_args({"version_url=http://127.0.0.1:9/v.json"});
    EXPECT_EQ(VersionCheck::source(), "http://127.0.0.1:9/v.json");

    // No site and no argument: no check at all.
    dev_args({});
    VersionCheck::set_site("");
    EXPECT_EQ(VersionCheck::source(), "");
    SceneTree tree;
    // An empty source makes start() return null instead of a checker that has nothing to ask, so
    // callers have to expect a null result.
    EXPECT_EQ(VersionCheck::start(tree.root()), nullptr);
}

TEST_F(VersionCheckTest, OneRequestPerRunFindsTheNewerVersion) {
    TestHttpServer server([](const ReceivedRequest&) {
        Reply r;
        r.body = R"({"version": "1.4.10", "date": "2024-07-01", "pages": {"es": "https://site.test/bajar"}})";
        return r;
    });
    const std::string url = server.url("/download/version.json");
    dev_args({"version_url=" + url});
    SceneTree tree;
    Node* menu = tree.root()->make_child<Node>("Menu");
    VersionCheck* check = VersionCheck::start(menu);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->address(), url);
    int found = 0;
    // Connecting after start() is early enough, because the request makes progress in the frames
    // run below.
    check->found.connect([&] { ++found; });
    EXPECT_EQ(check->parent(), nullptr);  // joins the root at the end of the frame

    ASSERT_TRUE(run_until_outcome(tree));
    EXPECT_EQ(check->parent(), tree.root());
    EXPECT_EQ(check->name(), "VersionCheck");
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(logged("[version] esta es la 1.4.2; pidiendo " + url));
    EXPECT_EQ(VersionCheck::newer("es").page, "https://site.test/bajar");
    ReceivedRequest req = server.last_request();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.path, "/download/version.json");
    EXPECT_EQ(req.header("Accept"), "application/json");
    EXPECT_EQ(req.header("Cache-Control"), "no-cache");

    // Back to the menu: the same checker, no second request.
    tree.root()->remove_child(menu);
    Node* menu2 = tree.root()->make_child<Node>("Menu");
    EXPECT_EQ(VersionCheck::start(menu2), check);
    // The extra frames give a second request the chance to go out before the server's count is
    // read.
    for (int i = 0; i < 20; ++i) tree.frame(1.0 / 60.0);
    EXPECT_EQ(server.request_count(), 1);
}

TEST_F(VersionCheckTest, FailuresEndQuietlyWithTheirReason) {
    Reply big;
    // The body is too big for the checker, so it is refused for its size and never reaches the
    // JSON parser, which would have given another message.
    big.body = std::string(20000, ' ');
    check_against(big);
    EXPECT_TRUE(logged("[version] no se pudo saber si hay una nueva (más grande de lo que puede ser)"));

    // Both resets are needed. An old outcome line would end the next wait at once, and without
    // forget_run() the run would still count as having made its single request, with a checker
    // that was destroyed along with the previous tree.
    lines_.clear();
    VersionCheck::forget_run();
    Reply missing;
    missing.status = 404;
    check_against(missing);
    EXPECT_TRUE(logged("[version] no se pudo saber si hay una nueva (código 404)"));

    lines_.clear();
    VersionCheck::forget_run();
    Reply garbage;
    garbage.body = "<html>";
    check_against(garbage);
    EXPECT_TRUE(logged("[version] version.json no es un JSON válido (renglón 1: "));
    EXPECT_TRUE(VersionCheck::newer("es").empty());
}

TEST_F(VersionCheckTest, NoConnectionOrNoAddress) {
    dev_args({"version_url=http://127.0.0.1:" + std::to_string(TestHttpServer::closed_port()) + "/v.json"});
    {
        // The inner block destroys this tree and its checker before the run is forgotten and the
        // second check starts.
        SceneTree tree;
        ASSERT_NE(VersionCheck::start(tree.root()), nullptr);
        EXPECT_TRUE(run_until_outcome(tree));
        EXPECT_TRUE(logged("[version] no se pudo saber si hay una nueva (sin conexión)"));
    }
    VersionCheck::forget_run();
    // An address that is not http is turned down when the request is made, which has its own "no
    // se pudo pedir" text, different from that of a request that started and failed.
    dev_args({"version_url=file:///etc/passwd"});
    SceneTree tree;
    ASSERT_NE(VersionCheck::start(tree.root()), nullptr);
    EXPECT_TRUE(run_until_outcome(tree));
    EXPECT_TRUE(logged("[version] no se pudo pedir ("));
}

// The server accepts the request and never answers, so there is no status and the reason comes
// from the timeout result. This test takes as long as the request's time limit.
TEST_F(VersionCheckTest, ASilentServerTimesOut) {
    Reply hang;
    hang.hang = true;
    check_against(hang);
    EXPECT_TRUE(logged("[version] no se pudo saber si hay una nueva (tardó más de 8 s)"));
}

}  // namespace
