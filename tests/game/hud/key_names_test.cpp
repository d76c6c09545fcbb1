// Every HUD text that names a key names the key bound now: the player rebinds every
// action in the options and each place reads the new keys.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/label.h"
#include "engine/ui/window.h"
#include "game/hud/minimap.h"
#include "game/hud/player_frame.h"
#include "game/hud/skill_bar.h"
#include "game/hud/world_map.h"
#include "game/services/key_names.h"
#include "game/services/settings.h"
#include "hud_fixture.h"

namespace virla::test {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Swaps the bindings in the process-wide InputMap for those Settings registers, builds a HUD on
// them and puts the old bindings back afterwards. Tests change keys, then take a snapshot of the
// key texts with shown().
class HudKeyNames : public HudWorld {
protected:
    void SetUp() override {
        HudWorld::SetUp();
        InputMap& map = InputMap::instance();
        saved_ = map.actions();
        // Entry i of saved_events_ belongs to entry i of saved_. Both must be filled before
        // clear(), which leaves nothing to read.
        for (const std::string& a : saved_) saved_events_.push_back(map.action_events(a));
        map.clear();
        Settings::register_actions(map);
        settings_.path = (dir_.path() / "settings.cfg").string();
        // The static pointer refers to a member of this fixture, so TearDown must null it before
        // the fixture dies. It is set before add_hud so that the HUD is built with these settings
        // in place.
        Settings::instance = &settings_;
        hud = add_hud(f->world, f->player);
        bar = dynamic_cast<SkillBar*>(f->world->find_child("SkillBar"));
        frame();
        frame();
    }
    void TearDown() override {
        Settings::instance = nullptr;
        InputMap& map = InputMap::instance();
        // Emptying the map first keeps actions registered in SetUp but absent from saved_ from
        // leaking into later tests.
        map.clear();
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            map.add_action(saved_[i]);
            map.set_action_events(saved_[i], saved_events_[i]);
        }
        HudWorld::TearDown();
    }
    // Finds a potion slot by kind and key: 0 is the health potion, 1 the mana potion. The result
    // is null when no slot matches, and shown() dereferences it, so the test asserts both slots
    // first.
    const SkillBar::Slot* potion(int which) const {
        for (const auto& s : bar->slots())
            if (s.kind == "potion" && s.key == which) return &s;
        return nullptr;
    }
    // Every text of the HUD that names a key, by what it shows.
    struct Shown {
        std::string health, mana, hp_potion, mp_potion, hp_label, mp_label, skill_1, portrait, minimap, map_hint,
            map_legend;
    };
    Shown shown() {
        // Gives the HUD 0.2 s to catch up with the bindings before its texts are copied.
        run(0.2);
        Shown s;
        s.health = bar->health_orb()->tooltip_text;
        s.mana = bar->mana_orb()->tooltip_text;
        s.hp_potion = potion(0)->control->tooltip_text;
        s.mp_potion = potion(1)->control->tooltip_text;
        s.hp_label = potion(0)->key_label->text();
        s.mp_label = potion(1)->key_label->text();
        s.skill_1 = bar->slots()[0].key_label->text();
        s.portrait = hud->player_frame()->portrait()->tooltip_text;
        s.minimap = hud->minimap()->tooltip_text;
        WorldMap* wm = hud->minimap()->world_map();
        s.map_hint = wm->title()->hint_label()->text();
        s.map_legend = wm->legend()->text();
        return s;
    }

    // Declared before settings_ and so destroyed after it: the directory outlives the settings
    // whose path points into it.
    test_support::TempDir dir_{"hud-keys"};
    Settings settings_;
    std::vector<std::string> saved_;
    std::vector<std::vector<InputBinding>> saved_events_;
    HUD* hud = nullptr;
    SkillBar* bar = nullptr;
};

TEST_F(HudKeyNames, EveryTextThatNamesAKeyFollowsTheBindings) {
    ASSERT_NE(potion(0), nullptr);
    ASSERT_NE(potion(1), nullptr);
    f->player->combat->potions_changed.emit();
    Shown s = shown();
    EXPECT_TRUE(has(s.health, "\nQ: poción de vida.")) << s.health;
    EXPECT_TRUE(has(s.mana, "\nE: poción de maná.")) << s.mana;
    EXPECT_TRUE(has(s.hp_potion, "(Q)")) << s.hp_potion;
    EXPECT_TRUE(has(s.mp_potion, "(E)")) << s.mp_potion;
    EXPECT_EQ(s.hp_label, "Q");
    EXPECT_EQ(s.skill_1, "1");
    EXPECT_EQ(s.portrait, "Tu personaje. I: inventario y equipo.");
    EXPECT_TRUE(has(s.minimap, "Minimapa (M abre el mapa grande).")) << s.minimap;
    EXPECT_EQ(s.map_hint, "[M]");
    // This text takes its keys from two actions, M from world_map and Esc from ui_cancel, so both
    // have to change after the rebinding below.
    EXPECT_EQ(s.map_legend, "Flecha: vos · celeste: tu compañero · M o Esc: cerrar");

    // The player rebinds every rebindable action to other keys.
    const std::pair<const char*, KeyCode> rebound[] = {
        {"potion_hp", key::Z}, {"potion_mp", key::X}, {"inventory", key::B}, {"world_map", key::N},
        {"skill_1", key::F1},  {"skill_2", key::F2},  {"skill_3", key::F3},  {"skill_4", key::F4},
        {"skill_5", key::F5},
    };
    for (const auto& [action, code] : rebound) settings_.remap(action, code);
    // The cancel key is no rebindable one; a project change of it shows all the same.
    InputMap::instance().set_action_events("ui_cancel", {InputBinding::key(key::BACKSPACE)});
    // ui_cancel was changed directly in the InputMap, past settings_, so the change signal is sent
    // by hand.
    settings_.changed.emit("keys");
    s = shown();
    EXPECT_TRUE(has(s.health, "\nZ: poción de vida.")) << s.health;
    EXPECT_TRUE(has(s.mana, "\nX: poción de maná.")) << s.mana;
    EXPECT_TRUE(has(s.hp_potion, "(Z)")) << s.hp_potion;
    EXPECT_TRUE(has(s.mp_potion, "(X)")) << s.mp_potion;
    EXPECT_EQ(s.hp_label, "Z");
    EXPECT_EQ(s.mp_label, "X");
    EXPECT_EQ(s.skill_1, "F1");
    EXPECT_EQ(s.portrait, "Tu personaje. B: inventario y equipo.");
    EXPECT_TRUE(has(s.minimap, "Minimapa (N abre el mapa grande).")) << s.minimap;
    EXPECT_EQ(s.map_hint, "[N]");
    EXPECT_EQ(s.map_legend, "Flecha: vos · celeste: tu compañero · N o Backspace: cerrar");
    // The numbers of the orbs stay as they were.
    EXPECT_TRUE(has(s.health, "Vida: " + std::to_string(static_cast<int64_t>(f->player->combat->hp)))) << s.health;

    // Back to the project's keys.
    settings_.reset_keys();
    s = shown();
    EXPECT_EQ(s.portrait, "Tu personaje. I: inventario y equipo.");
    EXPECT_EQ(s.map_hint, "[M]");
}

TEST(KeyNamesInText, OnlyWholeWordsAreReplaced) {
    InputMap& map = InputMap::instance();
    const bool had = map.has_action("test_key");
    if (!had) map.add_action("test_key");
    map.set_action_events("test_key", {InputBinding::key(key::K)});
    struct Case {
        const char* text;
        const char* out;
    };
    // Q counts as a key name only when no letter or digit touches it. The Q of "Quieto" stays
    // while the lone Q after it becomes K, and "QQ Q1 1Q" is left whole. In "ÁQ" the accented
    // letter, several bytes in UTF-8, must also count as a letter, or the Q would be replaced.
    const Case cases[] = {
        {"Q: poción.", "K: poción."},
        {"Quieto. Q", "Quieto. K"},
        {"(Q abre)", "(K abre)"},
        {"QQ Q1 1Q", "QQ Q1 1Q"},
        {"Éq Q", "Éq K"},
        {"ÁQ", "ÁQ"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyNames::in_text(c.text, {{"Q", "test_key"}}), c.out) << c.text;
    // Several keys in one pass: a replaced name is not read again.
    EXPECT_EQ(KeyNames::in_text("M o Esc", {{"M", "test_key"}, {"Esc", "test_key"}}), "K o K");
    // A name whose action is not in the map stays as written, and so does Esc, which has no pair
    // here.
    EXPECT_EQ(KeyNames::in_text("M o Esc", {{"M", "missing_action"}}), "M o Esc");
    map.erase_action("test_key");
}

}  // namespace
}  // namespace virla::test
