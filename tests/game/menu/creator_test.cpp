// The character creator: names (case-insensitive uniqueness, suggestions), the pattern that
// must fit the fur, sliders, "Al azar" and reopening.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/defs/appearance_def.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/slider.h"
#include "menu_fixture.h"

namespace virla {
namespace {

// Drives the character creator through its public calls and watches the three signals it sends.
// SetUp connects recorders, so changes counts draft announcements, made holds the name of a
// confirmed character and zooms lists the closeness requests in order. Each test calls open()
// first, which starts a draft for a body kind with the list of taken names, then edits, rolls or
// confirms. An empty made after confirm() therefore means the creator refused. TearDown frees the
// creator before the base fixture is torn down.
class CreatorTest : public test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        creator = tree.root()->add_child(std::make_unique<CharacterCreator>(registry->appearance.get(), state, 7u));
        creator->changed.connect([this](const CharacterState&) { ++changes; });
        creator->confirmed.connect([this](const CharacterState& c) { made = c.name; });
        creator->zoom_requested.connect([this](double z) { zooms.push_back(z); });
    }
    void TearDown() override {
        creator->free_now();
        MenuFixture::TearDown();
    }
    CharacterCreator* creator = nullptr;
    int changes = 0;
    std::string made;
    std::vector<double> zooms;
};

TEST_F(CreatorTest, AnEmptyNameTakesTheSuggestion) {
    creator->open("gatito", {"Miso"});
    // Opening announces the new draft once, before the player has touched anything.
    EXPECT_EQ(changes, 1);
    const std::string s = creator->suggestion();
    // The suggestion steers clear of names already taken.
    EXPECT_NE(s, "Miso");
    EXPECT_EQ(creator->name_field()->placeholder, s);
    creator->confirm();
    EXPECT_EQ(made, s);
}

struct NameCase {
    const char* typed;
    bool accepted;
};

class CreatorNames : public CreatorTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CreatorNames, TakenNamesAreRefusedWhateverTheirCase) {
    creator->open("gatito", {"Miso", "Ñoqui"});
    creator->name_field()->set_text(GetParam().typed);
    creator->confirm();
    if (GetParam().accepted) {
        EXPECT_FALSE(made.empty());
        EXPECT_FALSE(creator->error_shown());
    } else {
        EXPECT_TRUE(made.empty());
        EXPECT_TRUE(creator->error_shown());
        // The complaint repeats the name as typed, not as stored: "MISO" is quoted as MISO
        // although the taken name is Miso.
        EXPECT_EQ(creator->error_text(), std::string("Ya hay un personaje que se llama ") + GetParam().typed + ".");
        EXPECT_EQ(cues.back(), "error");
    }
}

// "ñoqui" checks that case is ignored beyond plain ASCII letters too. "Misu" is one letter away
// from a taken name and must pass.
INSTANTIATE_TEST_SUITE_P(Names, CreatorNames,
                         ::testing::Values(NameCase{"miso", false}, NameCase{"MISO", false}, NameCase{"ñoqui", false},
                                           NameCase{"Misu", true}, NameCase{"  Tofu  ", true}));

// Fixing a refused name clears the complaint; "Al azar" rolls the name too, so a typed one
// gives way to the new suggestion; pressing a plain button takes the keys from the name field.
TEST_F(CreatorTest, TheNameFieldFollowsTheButtonsAndTheRandomRoll) {
    creator->open("gatito", {"Miso"});
    LineEdit* name = creator->name_field();
    name->grab_focus();
    name->insert_text_at_caret("miso");
    creator->confirm();
    ASSERT_TRUE(creator->error_shown());
    // Turns "miso" into "misou", which is free. The complaint goes at the edit itself, without
    // another confirm().
    name->insert_text_at_caret("u");
    EXPECT_FALSE(creator->error_shown()) << "the name was fixed";
    // A plain button first takes the focus away from the name field.
    name->grab_focus();
    ASSERT_TRUE(name->has_focus());
    creator->random_button()->pressed.emit();
    EXPECT_FALSE(name->has_focus());
    // And the roll gave a new name: confirming takes the suggestion, not "misou".
    EXPECT_EQ(name->text(), "");
    creator->confirm();
    // An empty field makes confirm() fall back on the suggestion, so this also shows that the
    // typed name is gone.
    EXPECT_EQ(made, creator->suggestion());
}

// The buttons under the error line stay where they are when the complaint shows (one line
// or two, with a long name) and when it goes.
TEST_F(CreatorTest, BackAndCreateStayPutWhenTheErrorShows) {
    creator->open("gatito", {"Miso", "Bartolomeo Ñañi"});
    frames(3);
    const Rect2 back = creator->back_button()->global_rect(), create = creator->create_button()->global_rect();
    // Guards the comparison: before layout both rectangles could be empty and would match
    // trivially.
    ASSERT_GT(back.size.y, 0.0f);
    const auto same_place = [&](const char* when) {
        const Rect2 b = creator->back_button()->global_rect(), c = creator->create_button()->global_rect();
        EXPECT_EQ(b.position, back.position) << when;
        EXPECT_EQ(c.position, create.position) << when;
        EXPECT_EQ(c.size, create.size) << when;
    };
    // Both names are taken apart from their case. The second is long enough to push the complaint
    // onto another line.
    for (const char* taken : {"miso", "bartolomeo ñañi"}) {
        creator->name_field()->set_text(taken);
        creator->confirm();
        frames(3);
        ASSERT_TRUE(creator->error_shown()) << taken;
        same_place(taken);
        // A missing error control counts as height 0 and so fails here too.
        EXPECT_GT(creator->find_child("Error", true) ? static_cast<Control*>(creator->find_child("Error", true))->size().y : 0.0f,
                  0.0f);
        creator->name_field()->set_text("");
        // Inserted at the caret, the way typing arrives, so the creator reacts as it would to the
        // player.
        creator->name_field()->insert_text_at_caret("Tofu");
        frames(3);
        ASSERT_FALSE(creator->error_shown());
        same_place("after the fix");
    }
}

// "Al azar" shows what it rolled (each carousel names the drawn option) and, over many rolls,
// draws every fur of the body kind, the first and the last included.
TEST_F(CreatorTest, RandomRollsShowWhatTheyDrewAndReachEveryFur) {
    creator->open("gatito", {});
    const AppearanceDef& looks = *registry->appearance;
    std::set<std::string> furs;
    // Enough rolls to make a missed fur very unlikely: with ten equally likely furs, a given one
    // would be missed with odds of 0.9^300, about 2 in 10^14.
    for (int round = 0; round < 300; ++round) {
        creator->randomize();
        furs.insert(creator->draft()->fur);
        const Json& fur = looks.option("fur", "gatito", creator->draft()->fur);
        ASSERT_TRUE(fur.is_object());
        // The definition's name goes through translation first, since the label shows the
        // translated text.
        EXPECT_EQ(creator->carousel_label("fur")->text(), I18n::t(fur.at("name").get<std::string>())) << round;
    }
    std::vector<std::string> all = creator->fitting("fur");
    // Comparing whole sets catches a fur that is never drawn as well as one that does not belong
    // to the body kind.
    EXPECT_EQ(furs, std::set<std::string>(all.begin(), all.end()));
}

TEST_F(CreatorTest, TypedNamesAreTrimmed) {
    creator->open("gatito", {});
    creator->name_field()->set_text("  Tofu  ");
    creator->confirm();
    EXPECT_EQ(made, "Tofu");
}

TEST_F(CreatorTest, WithEverySuggestionTakenTheSuggestionStillComesFromTheListAndFails) {
    std::vector<std::string> all(CharacterCreator::CAT_NAMES.begin(), CharacterCreator::CAT_NAMES.end());
    creator->open("gatito", all);
    // With nothing free the creator still suggests a listed name, and confirming it is refused
    // like any other taken name.
    EXPECT_NE(std::find(all.begin(), all.end(), creator->suggestion()), all.end());
    creator->confirm();
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(creator->error_shown());
}

TEST_F(CreatorTest, AFurThatRefusesThePatternSwitchesItAndNarrowsTheCarousel) {
    const AppearanceDef& looks = *registry->appearance;
    creator->open("gatito", {});
    // The pattern must be set before the fur, so that the change of fur finds a pattern it has to
    // replace.
    creator->choose("pattern", "atigrado");
    creator->choose("fur", "negro");  // allows only "liso" and "esmoquin"
    EXPECT_EQ(creator->draft()->pattern, looks.pick_pattern("gatito", "negro", "atigrado"));
    EXPECT_EQ(creator->draft()->pattern, "liso");
    // The carousel steps through this list in this order, so the steps below alternate between its
    // two entries.
    EXPECT_EQ(creator->fitting("pattern"), (std::vector<std::string>{"liso", "esmoquin"}));
    creator->step("pattern", 1);
    EXPECT_EQ(creator->draft()->pattern, "esmoquin");
    creator->step("pattern", 1);  // wraps round
    EXPECT_EQ(creator->draft()->pattern, "liso");
    creator->step("pattern", -1);
    EXPECT_EQ(creator->draft()->pattern, "esmoquin");
    // The last request came from stepping the pattern, which asks for closeness 0.3.
    EXPECT_DOUBLE_EQ(zooms.back(), 0.3);
}

TEST_F(CreatorTest, ChoosingAKindAsksItsCloseness) {
    creator->open("gatito", {});
    creator->step("eyes", 1);
    // Each kind has its own closeness, requested by step() and choose() alike: 1.0 for the eyes,
    // 0.8 for the tuft, 0.0 for the sex.
    EXPECT_DOUBLE_EQ(zooms.back(), 1.0);
    creator->step("tuft", 1);
    EXPECT_DOUBLE_EQ(zooms.back(), 0.8);
    creator->choose("sex", "hembra");
    EXPECT_DOUBLE_EQ(zooms.back(), 0.0);
    EXPECT_EQ(creator->draft()->sex, "hembra");
}

TEST_F(CreatorTest, SlidersStoreClampedValuesDropZeroAndAnnounceOncePerFrame) {
    creator->open("gatito", {});
    const auto ids = registry->appearance->sliders_of("gatito");
    ASSERT_FALSE(ids.empty());
    const int before = changes;
    creator->set_slider(ids[0], 0.4);
    creator->set_slider(ids[0], 0.45);
    // Slider moves are not announced at once. The two moves collapse into one announcement on the
    // next frame, with the last value, 0.45, in the draft.
    EXPECT_EQ(changes, before);
    frame();
    EXPECT_EQ(changes, before + 1);
    EXPECT_DOUBLE_EQ(creator->draft()->shape.at(ids[0]), 0.45);
    creator->set_slider(ids[0], 0.0);
    // Zero is kept as a missing entry, so code that reads the shape must treat an absent slider as
    // neutral.
    EXPECT_EQ(creator->draft()->shape.count(ids[0]), 0u);
}

TEST_F(CreatorTest, RandomCharactersStayWithinTheShapeRangeInSteps) {
    creator->open("gatito", {});
    for (int round = 0; round < 40; ++round) {
        creator->randomize();
        for (const auto& [id, v] : creator->draft()->shape) {
            EXPECT_LE(std::abs(v), CharacterCreator::RANDOM_SHAPE + 1e-9) << id;
            // For example 0.35 × 20 = 7 and comes back unchanged, while 0.37 would round to 7 and
            // return 0.35, failing the check.
            EXPECT_EQ(v, std::round(v * 20.0) / 20.0) << id << ": a whole step of 0.05, as the slider holds it";
            EXPECT_NE(v, 0.0);
        }
        const AppearanceDef& looks = *registry->appearance;
        // pick_pattern() gives back the pattern passed in when the fur allows it, so equality
        // means the rolled pair fits.
        EXPECT_EQ(creator->draft()->pattern, looks.pick_pattern("gatito", creator->draft()->fur, creator->draft()->pattern));
    }
    EXPECT_DOUBLE_EQ(zooms.back(), 0.45);
}

TEST_F(CreatorTest, ReopeningAfterACancelStartsAFreshDraft) {
    creator->open("gatito", {});
    creator->choose("fur", "negro");
    // Changes the shape as well as the fur, so a draft that survived the cancel would show up in
    // either check below.
    creator->set_slider(registry->appearance->sliders_of("gatito")[0], 0.5);
    creator->cancel();
    creator->open("gatito", {});
    const CharacterPtr fresh = state->make_character("", "gatito");
    EXPECT_EQ(creator->draft()->fur, registry->appearance->pick("fur", "gatito", ""));
    EXPECT_TRUE(creator->draft()->shape.empty());
}

TEST_F(CreatorTest, APresetFillsNameLooksAndShape) {
    CharacterPtr preset = state->make_character("Fideo", "gatito");
    preset->fur = "naranja";
    // An entry that matches no slider of the body kind must be dropped when the preset is loaded,
    // not carried into the new character.
    preset->shape["zzz_not_a_slider"] = 0.5;
    creator->open("gatito", {}, preset.get());
    EXPECT_EQ(creator->name_field()->text(), "Fideo");
    EXPECT_EQ(creator->draft()->fur, "naranja");
    EXPECT_EQ(creator->draft()->shape.count("zzz_not_a_slider"), 0u);
}

}  // namespace
}  // namespace virla
