// The card that offers a newer version: what it says, its sizes on desktop and touch, how it
// appears, what "Descargar" opens, and how it goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/platform/launch_args.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/net/version_check.h"
#include "game/services/i18n.h"
#include "game/ui/update_notice.h"
#include "windows_fixture.h"

namespace virla {
namespace {

// Shows update cards on a test scene and checks their texts, sizes, animation and two buttons.
// show() replaces the card's page opener with one that records the address and returns open_error,
// so no browser is started. The site, the own version and the launch arguments are static state
// that the card depends on; they must be set before a card is created and are reset in TearDown()
// so that they don't reach other tests.
class UpdateNoticeTest : public test::WindowsFixture {
protected:
    void SetUp() override {
        WindowsFixture::SetUp();
        VersionCheck::set_site("https://site.test");
        VersionCheck::set_current("1.4.2");
    }
    void TearDown() override {
        // Without this reset the "touch=1" of the size test would still hold for whatever test
        // runs next.
        LaunchArgs::set(std::vector<std::string>{});
        VersionCheck::set_site("");
        VersionCheck::set_current("");
        WindowsFixture::TearDown();
    }
    // A card for the info, shown on the scene, with its page opener recorded.
    UpdateNotice* show(const VersionInfo& info) {
        // The scene owns the card; the returned pointer is borrowed and is dead once the card has
        // faded out or been freed.
        UpdateNotice* card = scene->add_child(UpdateNotice::create(info));
        card->open_page = [this](const std::string& url) {
            opened.push_back(url);
            // An empty string means that the page was opened, other text is the error. It is read
            // at click time, so a test may set it until then.
            return open_error;
        };
        return card;
    }
    // Gives null when the name is missing or belongs to another kind of node.
    static Label* label(Node* card, const std::string& name) { return dynamic_cast<Label*>(card->find_child(name, true)); }

    std::vector<std::string> opened;
    std::string open_error;
};

TEST_F(UpdateNoticeTest, SaysWhichVersionIsNewAndWhichOneYouHave) {
    UpdateNotice* card = show({"2.0", "2024-07-01", ""});
    EXPECT_EQ(card->name(), "UpdateNotice");
    EXPECT_EQ(label(card, "Title")->text(), "Hay una versión nueva: 2.0");
    EXPECT_EQ(label(card, "Own")->text(), "Tenés la 1.4.2.");
    EXPECT_EQ(card->download_button()->text(), "Descargar");
    EXPECT_EQ(card->close_button()->text(), "\u00d7");
    EXPECT_EQ(card->close_button()->tooltip_text, "Cerrar");
    // The badge is decoration and must not catch the mouse.
    EXPECT_EQ(card->badge()->mouse_filter(), MouseFilter::IGNORE);
    for (Button* b : {card->download_button(), card->close_button()}) EXPECT_EQ(b->focus_mode(), FocusMode::NONE);
    // Gold for the way forward, the card's inks for the texts and the close mark.
    auto same = [](Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    EXPECT_TRUE(same(card->download_button()->get_theme_stylebox("normal")->bg_color, UiTheme::GOLD));
    EXPECT_TRUE(same(label(card, "Title")->get_theme_color("font_color"), UiTheme::WOOD_DARK));
    EXPECT_TRUE(same(label(card, "Own")->get_theme_color("font_color"), UiTheme::INK_SOFT));
    EXPECT_TRUE(same(card->close_button()->get_theme_color("font_color"), UiTheme::INK_SOFT));
    EXPECT_TRUE(same(card->close_button()->get_theme_color("font_hover_color"), UiTheme::WOOD_DARK));

    lang->set_language("en", false);
    // A second card, created after the language change; the first one stays on the scene. The
    // Spanish text serves as the lookup key for the translation.
    UpdateNotice* english = show({"2.0", "", ""});
    EXPECT_EQ(english->download_button()->text(), I18n::t("Descargar"));
    EXPECT_EQ(english->close_button()->tooltip_text, I18n::t("Cerrar"));
}

TEST_F(UpdateNoticeTest, LargerControlsOnATouchDevice) {
    struct Sizes {
        std::vector<std::string> args;
        int title, own, download_text, close_text;
        glm::vec2 badge, download, close;
    };
    const Sizes cases[] = {
        {{}, 16, 12, 15, 22, glm::vec2(34.0f), {108.0f, 34.0f}, {30.0f, 34.0f}},
        {{"touch=1"}, 18, 14, 18, 30, glm::vec2(40.0f), {120.0f, 48.0f}, {48.0f, 48.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "desktop" : "touch");
        // Has to come before show(): the card is created with the sizes that fit the arguments of
        // that moment.
        LaunchArgs::set(c.args);
        UpdateNotice* card = show({"2.0", "", ""});
        EXPECT_EQ(label(card, "Title")->font_size(), c.title);
        EXPECT_EQ(label(card, "Own")->font_size(), c.own);
        EXPECT_EQ(card->download_button()->get_theme_font_size(), c.download_text);
        EXPECT_EQ(card->close_button()->get_theme_font_size(), c.close_text);
        EXPECT_EQ(card->badge()->custom_minimum_size(), c.badge);
        EXPECT_EQ(card->download_button()->custom_minimum_size(), c.download);
        EXPECT_EQ(card->close_button()->custom_minimum_size(), c.close);
    }
}

TEST_F(UpdateNoticeTest, FadesInWhileTheBadgePopsWithAnOvershoot) {
    UpdateNotice* card = show({"2.0", "", ""});
    // A frame of no length lets the animations apply their starting values, opacity 0 and badge
    // scale 0.6, before time moves.
    frame(0.0);
    EXPECT_NEAR(card->opacity(), 0.0f, 1e-6f);
    EXPECT_NEAR(card->badge()->pop(), 0.6f, 1e-6f);
    float most = 0.0f;
    for (int i = 0; i < 20; ++i) {  // 0.4 s
        frame(0.02);
        // The overshoot lies somewhere between the start and the end, so the peak is collected
        // frame by frame; the value after 0.4 s alone could miss it.
        most = std::max(most, card->badge()->pop());
    }
    EXPECT_NEAR(card->opacity(), 1.0f, 1e-4f);
    EXPECT_GT(most, 1.0f);  // the back-out ease passes 1 before it settles
    for (int i = 0; i < 5; ++i) frame(0.02);
    EXPECT_NEAR(card->badge()->pop(), 1.0f, 1e-4f);
    EXPECT_NEAR(card->opacity(), 1.0f, 1e-4f);
}

TEST_F(UpdateNoticeTest, DownloadOpensThePageAndTheCardStays) {
    struct Case {
        const char* page;
        const char* error;
        const char* want_page;
    };
    // The second row has no page of its own and falls back to the download page under the
    // configured site. The third opens the same page as the first but gets an error back.
    const Case cases[] = {
        {"https://site.test/pt/", "", "https://site.test/pt/"},
        {"", "", "https://site.test/download/index.html"},
        {"https://site.test/pt/", "sin navegador", "https://site.test/pt/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // The recorders keep what earlier rounds added, and the checks below compare whole lists,
        // so each round starts with empty ones.
        opened.clear();
        lines.clear();
        cues.clear();
        open_error = c.error;
        UpdateNotice* card = show({"2.0", "", c.page});
        frame();
        click(card->download_button());
        EXPECT_EQ(opened, (std::vector<std::string>{c.want_page}));
        EXPECT_EQ(cues, (std::vector<std::string>{"click"}));
        EXPECT_TRUE(logged(std::string("[version] abriendo la página de descargas: ") + c.want_page));
        // Works both ways: the failure line must be in the log when the row has an error text and
        // must be absent when it has none.
        EXPECT_EQ(logged(std::string("[version] no se pudo abrir ") + c.want_page + " (" + c.error + ")"), *c.error != 0);
        // Leaves time for a fade-out to show itself, so finding the card afterwards proves that
        // downloading doesn't close it.
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_EQ(scene->find_child("UpdateNotice"), card);
        EXPECT_FALSE(card->closing());
        // Cards share one name. Freeing this one at once makes sure that find_child() in the next
        // round finds the new card and not this one.
        card->free_now();
    }
}

TEST_F(UpdateNoticeTest, ClosingOnceDisablesFadesAndFreesTheCard) {
    UpdateNotice* card = show({"2.0", "", ""});
    int closed = 0;
    card->closed.connect([&] { ++closed; });
    // Lets the card fade in first, so that the fade-out starts from full opacity.
    for (int i = 0; i < 30; ++i) frame();
    click(card->close_button());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(cues, (std::vector<std::string>{"click"}));
    // All of this holds right after the click, before another frame runs: the buttons are dead and
    // the mouse passes through while the card is still visible.
    EXPECT_TRUE(card->closing());
    EXPECT_TRUE(card->download_button()->is_disabled());
    EXPECT_TRUE(card->close_button()->is_disabled());
    EXPECT_EQ(card->mouse_filter(), MouseFilter::IGNORE);
    card->close();  // already going away
    // The signal is sent when closing starts, not when the card is gone, and a repeated close()
    // doesn't send it again.
    EXPECT_EQ(closed, 1);
    frame(0.1);
    ASSERT_EQ(scene->find_child("UpdateNotice"), card);
    EXPECT_NEAR(card->opacity(), 0.5f, 0.1f);  // halfway through its 0.2 s
    for (int i = 0; i < 10; ++i) frame(0.05);
    // Another 0.5 s is well past the end of the fade. The card is looked up by name because the
    // pointer may no longer be followed.
    EXPECT_EQ(scene->find_child("UpdateNotice"), nullptr);
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace virla
