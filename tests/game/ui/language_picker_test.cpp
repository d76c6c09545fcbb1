// The language chooser: which language it suggests, how it closes (or does not, the first
// time), and what choosing does, in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/config_file.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/services/i18n.h"
#include "game/ui/language_picker.h"
#include "windows_fixture.h"

namespace virla {
namespace {

// Opens the picker with the system language under the test's control. Both the operation before
// the switch and the scene reload are replaced by entries in order, so the tests can read what
// ran, when, and in which language.
class LanguagePickerTest : public test::WindowsFixture {
protected:
    void SetUp() override {
        WindowsFixture::SetUp();
        // The value is copied into a string before the variable is removed, since the pointer from
        // getenv need not stay valid after that.
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            if (const char* v = std::getenv(var)) saved_env_.emplace_back(var, v);
            unsetenv(var);
        }
        // A static hook shared by all pickers, which is why TearDown clears it: it captures this
        // fixture and would dangle once the test is over.
        LanguagePicker::reload_scene = [this](Node*) { order.push_back("reload:" + lang->current()); };
    }
    void TearDown() override {
        LanguagePicker::reload_scene = nullptr;
        // Everything is removed before the saved values go back. A test may have set a variable
        // that didn't exist at the start, and restoring alone would leave it behind.
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(var);
        for (const auto& [k, v] : saved_env_) setenv(k.c_str(), v.c_str(), 1);
        WindowsFixture::TearDown();
    }
    LanguagePicker* open(bool first_time) {
        LanguagePicker* p = LanguagePicker::open(scene, first_time, [this] { order.push_back("before:" + lang->current()); });
        frame();
        return p;
    }
    // Runs a frame before looking, so a picker that was just told to close has had the chance to
    // leave the scene.
    bool picker_gone() {
        frame();
        return scene->find_child("LanguagePicker") == nullptr;
    }
    // Reads the settings file anew from disk, so it tells what was really stored and not what the
    // running settings hold. It is empty when no language was written.
    std::optional<ConfigValue> saved_language() const {
        ConfigFile f(settings->path);
        f.load();
        return f.get("game", "language");
    }

    std::vector<std::string> order;
    std::vector<std::pair<std::string, std::string>> saved_env_;
};

TEST_F(LanguagePickerTest, SuggestsTheSystemLanguageUntilOneIsChosen) {
    struct Case {
        const char* lc_all;
        const char* chosen;  // nullptr: none chosen yet
        const char* lit;
    };
    // French isn't offered, so it falls back to English, and a chosen language beats the system's.
    // The cases with no choice must come first: they expect the current language to be es still,
    // and it isn't set back between cases.
    const Case cases[] = {
        {"fr_FR.UTF-8", nullptr, "en"},
        {"pt_BR.UTF-8", nullptr, "pt"},
        {"pt_BR.UTF-8", "es", "es"},
        {"es_AR.UTF-8", "en", "en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lc_all) + " " + (c.chosen ? c.chosen : "-"));
        setenv("LC_ALL", c.lc_all, 1);
        // The previous case may have chosen a language, and that choice would override the
        // system's suggestion.
        lang->chosen = false;
        if (c.chosen) lang->set_language(c.chosen, false);
        LanguagePicker* p = open(true);
        EXPECT_EQ(LanguagePicker::highlighted(), c.lit);
        for (const std::string& code : Lang::LANGUAGES) {
            Button* b = p->language_button(code);
            ASSERT_NE(b, nullptr);
            EXPECT_GE(b->custom_minimum_size().y, 48.0f);
            EXPECT_LT(b->custom_minimum_size().y, 60.0f);
            // The suggested one has the primary look (its text size 19) and the focus.
            EXPECT_EQ(b->get_theme_font_size(), code == c.lit ? 19 : 20) << code;
            EXPECT_EQ(b->has_focus(), code == c.lit) << code;
        }
        // The system's language is only a suggestion: nothing was switched.
        EXPECT_EQ(lang->current(), c.chosen ? c.chosen : "es");
        p->free_now();
        order.clear();
    }
}

TEST_F(LanguagePickerTest, NamesAndTitleStayUntranslated) {
    // With English active, a label that went through translation would differ from its Spanish
    // text. The title and the language names must not, while the back button must.
    lang->set_language("en", false);
    LanguagePicker* p = open(false);
    EXPECT_EQ(dynamic_cast<Label*>(p->find_child("Title", true))->text(), "Idioma · Language");
    EXPECT_EQ(p->language_button("es")->text(), "Español");
    EXPECT_EQ(p->language_button("pt")->text(), "Português");
    EXPECT_EQ(p->language_button("en")->text(), "English");
    ASSERT_NE(p->back_button(), nullptr);
    EXPECT_EQ(p->back_button()->text(), I18n::t("Volver"));
    EXPECT_NE(p->back_button()->text(), "Volver");
}

TEST_F(LanguagePickerTest, ClicksBesideThePanelReachNothingBelow) {
    auto* below = scene->make_child<Button>("Below", "Debajo");
    below->set_position({10.0f, 10.0f});
    below->set_size({120.0f, 40.0f});
    int pressed = 0;
    below->pressed.connect([&] { ++pressed; });
    frame();
    // A first click with no picker open proves that the button can be reached, so the unchanged
    // count later is due to the shade.
    click(below);
    ASSERT_EQ(pressed, 1);
    open(false);
    click(below);
    EXPECT_EQ(pressed, 1);  // the shade took the click
    EXPECT_FALSE(picker_gone());  // and a click on the shade does not close it
}

TEST_F(LanguagePickerTest, TheFirstTimeOnlyChoosingCloses) {
    LanguagePicker* p = open(true);
    EXPECT_FALSE(p->closable());
    EXPECT_EQ(p->back_button(), nullptr);
    // The first time the shade is nearly opaque at 0.88. Once the picker can be closed it is
    // lighter, at 0.6.
    EXPECT_NEAR(dynamic_cast<ColorRect*>(p->find_child("Shade"))->color.a, 0.88f, 1e-6f);
    esc();
    EXPECT_FALSE(picker_gone());
    // Escape must neither run the operation nor store anything, or the next start would take the
    // language as chosen.
    EXPECT_TRUE(order.empty());
    EXPECT_FALSE(saved_language());
}

TEST_F(LanguagePickerTest, LaterItClosesByBackOrEscapeWithoutChoosing) {
    // Both ways out must behave the same: the picker goes, but no operation runs and nothing is
    // marked as chosen or stored.
    for (bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "escape" : "back");
        LanguagePicker* p = open(false);
        EXPECT_TRUE(p->closable());
        EXPECT_NEAR(dynamic_cast<ColorRect*>(p->find_child("Shade"))->color.a, 0.6f, 1e-6f);
        if (by_escape)
            esc();
        else
            click(p->back_button());
        EXPECT_TRUE(picker_gone());
        EXPECT_TRUE(order.empty());
        EXPECT_FALSE(lang->chosen);
        EXPECT_FALSE(saved_language());
    }
}

TEST_F(LanguagePickerTest, ChoosingRunsTheOperationThenSwitchesStoresAndReloads) {
    LanguagePicker* p = open(true);
    click(p->language_button("pt"));
    // Each entry carries the language current at that moment. The operation still sees es and the
    // reload already sees pt, so the switch happened between the two.
    EXPECT_EQ(order, (std::vector<std::string>{"before:es", "reload:pt"}));
    EXPECT_EQ(cues, (std::vector<std::string>{"click"}));
    EXPECT_TRUE(lang->chosen);
    EXPECT_EQ(saved_language(), ConfigValue(std::string("pt")));

    // The language already active reloads too.
    p->free_now();
    order.clear();
    p = open(false);
    click(p->language_button("pt"));
    EXPECT_EQ(order, (std::vector<std::string>{"before:pt", "reload:pt"}));
}

}  // namespace
}  // namespace virla
