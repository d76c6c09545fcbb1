/*
 * Exercises the settings service from file to effect: start loads the config file, falls back to
 * defaults for entries it cannot use, and pushes the values to audio, display and input map. A
 * later change is applied, saved and announced in one call. Fakes record what reaches audio and
 * display, while the input map and the files are real, so tests can compare memory, devices and
 * disk. A restart is played by building a second service over the same file, but the input map
 * keeps its live bindings between the two unless its defaults are reloaded.
 */
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/util/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/config_file.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "game/services/lang.h"
#include "game/services/settings.h"

using namespace virla;
namespace fs = std::filesystem;

namespace {

// Stands in for the mixer and remembers the last value given to each bus. It begins with just
// "Master", so the tests can see which buses the service adds.
struct FakeAudio : SettingsAudio {
    std::vector<std::string> buses{"Master"};
    std::map<std::string, std::string> sends;
    std::map<std::string, double> db;
    std::map<std::string, bool> muted;

    bool has_bus(const std::string& name) const override {
        return std::find(buses.begin(), buses.end(), name) != buses.end();
    }
    void add_bus(const std::string& name, const std::string& send) override {
        buses.push_back(name);
        sends[name] = send;
    }
    void set_bus_volume_db(const std::string& name, double v) override { db[name] = v; }
    void set_bus_mute(const std::string& name, bool m) override { muted[name] = m; }
};

// Stands in for the window. Fullscreen and vsync changes go into one list because their order
// matters, while the frame cap and the scale keep their last value. Both start at -1, which tells
// "was never set" from a cap of 0.
struct FakeDisplay : SettingsDisplay {
    bool has_window = true;
    bool full = false;
    std::vector<std::string> calls;
    int fps = -1;
    double scale = -1.0;

    bool windowed() const override { return has_window; }
    bool is_fullscreen() const override { return full; }
    void set_fullscreen(bool on) override {
        // The state follows the call, so the service sees the new mode when it asks is_fullscreen
        // the next time.
        full = on;
        calls.push_back(on ? "fullscreen" : "windowed");
    }
    void set_vsync(bool on) override { calls.push_back(on ? "vsync on" : "vsync off"); }
    void set_max_fps(int f) override { fps = f; }
    void set_ui_scale(double s) override { scale = s; }
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_DATA_HOME")) old_xdg_ = old;
        setenv("XDG_DATA_HOME", dir_.c_str(), 1);
        // Launch arguments are global; without this a "touch=1" from another test would change the
        // defaults.
        LaunchArgs::set(std::vector<std::string>{});
        log::set_sink([this](log::Level, const std::string& line) { lines_.push_back(line); });

        const std::pair<const char*, KeyCode> keys[] = {
            {"move_forward", key::W},     {"move_back", key::S},      {"move_left", key::A},
            {"move_right", key::D},       {"run", key::LSHIFT},       {"dodge", key::SPACE},
            {"skill_1", key::NUM_1},      {"skill_2", key::NUM_2},    {"skill_3", key::NUM_3},
            {"skill_4", key::NUM_4},      {"skill_5", key::NUM_5},    {"potion_mp", key::E},
            {"interact", key::F},         {"show_loot", key::LALT},   {"inventory", key::I},
            {"character_window", key::C}, {"talent_window", key::T},  {"toggle_skills", key::H},
            {"world_map", key::M},        {"toggle_guide", key::G},   {"chat", key::ENTER},
            {"ui_cancel", key::ESCAPE},
        };
        for (const auto& [action, code] : keys) {
            map_.add_action(action);
            map_.action_add_event(action, InputBinding::key(code));
        }
        // A key with modifiers and a mouse button after it.
        map_.add_action("potion_hp");
        map_.action_add_event("potion_hp", InputBinding::key(key::Q, Modifiers{true, true, false, false}));
        map_.action_add_event("potion_hp", InputBinding::mouse(MouseButton::X1));
        // An action with no key at all, and one that only has the mouse.
        map_.add_action("online");
        map_.add_action("attack");
        map_.action_add_event("attack", InputBinding::mouse(MouseButton::LEFT));
        // load_defaults and reset_keys return to this snapshot, so it is taken after the last
        // binding has been added.
        map_.save_as_defaults();
    }
    // Undoes the global changes. An empty old_xdg_ means that there was nothing to restore, so the
    // variable is removed.
    void TearDown() override {
        log::set_sink(nullptr);
        set_atomic_write_fault(nullptr);
        LaunchArgs::set(std::vector<std::string>{});
        if (old_xdg_.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", old_xdg_.c_str(), 1);
    }

    std::string cfg_path() const { return (dir_ / "virla" / "settings.cfg").string(); }
    // Writes directly and skips the atomic writer, so broken text can be planted and faults do not
    // touch it.
    void write_cfg(const std::string& text) const {
        fs::create_directories(dir_ / "virla");
        std::ofstream(cfg_path(), std::ios::binary | std::ios::trunc) << text;
    }
    std::string read_cfg() const {
        std::string out;
        read_text_file(cfg_path(), &out);
        return out;
    }
    // Parses the file afresh, so a check through it sees what was saved and not what the service
    // holds in memory.
    ConfigFile disk() const {
        ConfigFile f(cfg_path());
        f.load();
        return f;
    }
    // A settings service as the start-up makes it.
    std::unique_ptr<Settings> started() {
        auto s = std::make_unique<Settings>();
        // The devices are handed over before start, because start is what applies the loaded
        // values to them.
        s->set_input_map(&map_);
        s->set_audio(&audio_);
        s->set_display(&display_);
        s->start();
        return s;
    }
    // Looks for a part of a line, since many messages end in a path or a system error text.
    bool logged(const std::string& part) const {
        return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    test_support::TempDir tmp_{"settings"};
    // Declared after tmp_, from which it is initialised.
    const fs::path& dir_ = tmp_.path();
    std::string old_xdg_;
    std::vector<std::string> lines_;
    // Shared by the services a test starts one after another, so bindings changed by the first are
    // still live for the second.
    InputMap map_;
    FakeAudio audio_;
    FakeDisplay display_;
};

TEST_F(SettingsTest, FirstStartUsesTheDefaultsAndWritesNothing) {
    auto s = started();
    EXPECT_EQ(s->path, cfg_path());
    EXPECT_EQ(s->values, Settings::DEFAULTS);
    EXPECT_TRUE(s->keys.empty());
    EXPECT_FALSE(fs::exists(cfg_path()));

    EXPECT_EQ(audio_.buses, (std::vector<std::string>{"Master", "Efectos", "Ambiente", "Musica"}));
    for (const char* bus : {"Efectos", "Ambiente", "Musica"}) EXPECT_EQ(audio_.sends[bus], "Master");
    // Full volume, 1.0, is 0 dB.
    for (const char* bus : {"Master", "Efectos", "Ambiente", "Musica"}) EXPECT_DOUBLE_EQ(audio_.db[bus], 0.0);
    EXPECT_FALSE(audio_.muted["Master"]);
    // No "windowed" call appears: the window already is in that mode and the default asks for no
    // other.
    EXPECT_EQ(display_.calls, (std::vector<std::string>{"vsync on"}));
    EXPECT_EQ(display_.fps, 0);
    EXPECT_DOUBLE_EQ(display_.scale, 1.0);
    EXPECT_DOUBLE_EQ(s->quality_factor(), 1.0);
    EXPECT_FALSE(s->get_value("no_such_option").has_value());
}

TEST_F(SettingsTest, StartKeepsBusesThatExist) {
    audio_.buses = {"Master", "Ambiente"};
    started();
    EXPECT_EQ(audio_.buses, (std::vector<std::string>{"Master", "Ambiente", "Efectos", "Musica"}));
    // A bus that was already there is not added again, so no send was recorded for it.
    EXPECT_EQ(audio_.sends.count("Ambiente"), 0u);
}

TEST_F(SettingsTest, TouchDevicesStartLowOnlyWithoutAFile) {
    LaunchArgs::set(std::vector<std::string>{"touch=1"});
    // Low quality and no shadows are defaults for this kind of device and are held in memory alone
    // until the first save.
    auto s = started();
    EXPECT_EQ(s->get_text("quality"), "baja");
    EXPECT_FALSE(s->get_bool("shadows", true));
    EXPECT_DOUBLE_EQ(s->quality_factor(), 0.45);
    EXPECT_FALSE(fs::exists(cfg_path()));
    // Written out with the rest at the first save.
    s->set_value("mute", true);
    EXPECT_EQ(disk().get("options", "quality"), ConfigValue(std::string("baja")));
    EXPECT_EQ(disk().get("options", "shadows"), ConfigValue(false));

    // A file without options (only the language) gives the ordinary defaults.
    write_cfg("[game]\nlanguage=\"pt\"\n");
    // The touch argument is still set, yet the existing file is enough to bring the ordinary
    // defaults back.
    s = started();
    EXPECT_EQ(s->get_text("quality"), "alta");
    EXPECT_TRUE(s->get_bool("shadows"));
}

TEST_F(SettingsTest, LoadKeepsOnlyValuesOfTheRightType) {
    write_cfg(
        "[options]\n"
        "max_fps=60.0\n"          // a real where an integer belongs: dropped
        "volume_music=0\n"        // an integer where a real belongs: taken
        "volume_effects=0.5\n"
        "quality=\"ultra\"\n"     // any text is taken
        "mute=\"yes\"\n"          // a text where a boolean belongs: dropped
        "ui_scale=1.15\n"
        "vsync=false\n"
        "[keys]\n"
        "move_forward=82\n"
        "fly=4\n"                 // no such action
        "run=1.5\n"               // not an integer
        "chat=\"x\"\n");
    auto s = started();
    // The dropped 60.0 leaves the default of 0, and that is also what the display receives.
    EXPECT_EQ(s->get_value("max_fps"), ConfigValue(std::int64_t{0}));
    EXPECT_EQ(display_.fps, 0);
    EXPECT_EQ(s->get_value("volume_music"), ConfigValue(std::int64_t{0}));
    // Silence has no finite level in decibels, so a volume of 0 is mapped to -80.
    EXPECT_DOUBLE_EQ(audio_.db["Musica"], -80.0);
    // 20 × log10(0.5) is about -6.02 dB.
    EXPECT_NEAR(audio_.db["Efectos"], -6.0206, 1e-4);
    EXPECT_EQ(s->get_text("quality"), "ultra");
    // An unknown quality name is kept as text but counts as full quality.
    EXPECT_DOUBLE_EQ(s->quality_factor(), 1.0);
    // The fallback passed here is true, so a false answer must come from the stored default.
    EXPECT_FALSE(s->get_bool("mute", true));
    EXPECT_DOUBLE_EQ(display_.scale, 1.15);
    EXPECT_EQ(display_.calls, (std::vector<std::string>{"vsync off"}));
    // Just the one good entry counts as a rebinding; the refused ones leave their actions with the
    // usual key.
    EXPECT_EQ(s->keys, (std::map<std::string, KeyCode>{{"move_forward", 82}}));
    EXPECT_EQ(s->key_of("move_forward"), 82);
    EXPECT_EQ(s->key_of("run"), key::LSHIFT);

    // The dropped entries disappear at the next save; the kept integer stays one.
    s->set_value("camera_shake", false);
    ConfigFile f = disk();
    EXPECT_EQ(f.get("options", "max_fps"), ConfigValue(std::int64_t{0}));
    EXPECT_EQ(f.get("options", "volume_music"), ConfigValue(std::int64_t{0}));
    EXPECT_EQ(f.keys("keys"), (std::vector<std::string>{"move_forward"}));
}

// One set_value call reaches the device, the file and the listeners. The save must keep sections
// the service does not own, such as the language, and write the full set of options even if one
// changed.
TEST_F(SettingsTest, SetValueAppliesSavesAnnouncesAndKeepsOtherSections) {
    write_cfg("[game]\nlanguage=\"pt\"\n\n[hints]\nfirst_steps=true\n");
    auto s = started();
    std::vector<std::string> changed;
    s->changed.connect([&](const std::string& key) { changed.push_back(key); });

    s->set_value("volume_master", 0.0);
    EXPECT_DOUBLE_EQ(audio_.db["Master"], -80.0);
    s->set_value("max_fps", std::int64_t{60});
    EXPECT_EQ(display_.fps, 60);
    s->set_value("quality", std::string("media"));
    EXPECT_DOUBLE_EQ(s->quality_factor(), 0.7);
    s->set_value("mute", true);
    EXPECT_TRUE(audio_.muted["Master"]);
    EXPECT_EQ(changed, (std::vector<std::string>{"volume_master", "max_fps", "quality", "mute"}));

    ConfigFile f = disk();
    EXPECT_EQ(f.get("game", "language"), ConfigValue(std::string("pt")));
    EXPECT_EQ(f.get("hints", "first_steps"), ConfigValue(true));
    // The file held no options before, so the 13 entries show that untouched defaults are written
    // too.
    EXPECT_EQ(f.keys("options").size(), 13u);

    // A restart reads every value back with its type.
    auto again = started();
    EXPECT_EQ(again->get_value("volume_master"), ConfigValue(0.0));
    EXPECT_EQ(again->get_value("max_fps"), ConfigValue(std::int64_t{60}));
    EXPECT_EQ(again->get_text("quality"), "media");
    EXPECT_TRUE(again->get_bool("mute"));
}

TEST_F(SettingsTest, ABadLineIsLeftOutAndTheRestOfTheFileKept) {
    write_cfg("[options]\nmax_fps=30\nvolume_music=\n[game]\nlanguage=\"pt\"\n[hints]\nfirst_steps=true\n");
    auto s = started();
    EXPECT_EQ(s->get_value("max_fps"), ConfigValue(std::int64_t{30}));
    // This reads the same file a second time, which is why the warnings are counted below.
    EXPECT_EQ(Lang::saved_language(cfg_path()), "pt");
    int warnings = 0;
    // The bad line is "volume_music=", the third of the file. Matching from position 0 makes sure
    // that path and line number are both right.
    for (const auto& l : lines_) warnings += l.rfind("[settings] " + cfg_path() + ", renglón 3: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(warnings, 1);  // once, though the file was read twice

    s->set_value("mute", true);
    ConfigFile f = disk();
    // The save has removed the bad line, so the file now loads without complaint.
    EXPECT_TRUE(f.loaded());
    EXPECT_EQ(f.get("options", "max_fps"), ConfigValue(std::int64_t{30}));
    EXPECT_EQ(f.get("game", "language"), ConfigValue(std::string("pt")));
    EXPECT_EQ(f.get("hints", "first_steps"), ConfigValue(true));
    EXPECT_EQ(f.get("options", "mute"), ConfigValue(true));
}

TEST_F(SettingsTest, BadLinesAnywhereLeaveTheirSectionsIntact) {
    write_cfg(
        "garbage before any section\n"
        "[options]\n"
        "max_fps=30\n"
        "[broken\n"              // a bad header: what follows stays in "options"
        "mute=true\n"
        "volume_music==0.5\n"
        "[keys]\n"
        "=4\n"
        "inventory=" + std::to_string(key::B) + "\n"
        "[game]\n"
        "language=\"pt\"\n");
    auto s = started();
    EXPECT_EQ(s->get_value("max_fps"), ConfigValue(std::int64_t{30}));
    EXPECT_TRUE(s->get_bool("mute"));
    // The doubled equals sign spoils the value, so the default of 1.0 stays.
    EXPECT_EQ(s->get_value("volume_music"), ConfigValue(1.0));
    EXPECT_EQ(s->key_of("inventory"), key::B);
    EXPECT_EQ(Lang::saved_language(cfg_path()), "pt");
    for (int line : {1, 4, 6, 8})
        EXPECT_TRUE(logged("[settings] " + cfg_path() + ", renglón " + std::to_string(line) + ": ")) << line;
    EXPECT_FALSE(logged("renglón 5:"));
}

// A flood of bad lines must not flood the log: the first few are named and the rest are summed up
// in one line. Good entries in the middle and at the end must still be found.
TEST_F(SettingsTest, AFileOfGarbageIsWarnedAboutInFewLinesAndItsGoodLinesKept) {
    std::string text = "[options]\n";
    const int bad = 20000;
    for (int i = 0; i < bad; ++i) {
        text += "basura " + std::to_string(i) + "\n";
        if (i == bad / 2) text += "max_fps=60\n";
    }
    text += "[game]\nlanguage=\"en\"\n";
    write_cfg(text);
    auto s = started();
    EXPECT_EQ(s->get_value("max_fps"), ConfigValue(std::int64_t{60}));
    EXPECT_EQ(Lang::saved_language(cfg_path()), "en");
    int line_warnings = 0;
    // The summary says "renglones" without the comma before it, so it is not counted here.
    for (const auto& l : lines_) line_warnings += l.find(", renglón ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(line_warnings, Settings::BAD_LINES_SHOWN);
    EXPECT_TRUE(logged("[settings] " + cfg_path() + ": " + std::to_string(bad - Settings::BAD_LINES_SHOWN) +
                       " renglones más que no se pueden leer (se ignoran)"));
    EXPECT_TRUE(logged(", renglón 2: "));  // the first bad line is named
}

// Codes and actions are paired by position. The values include negative ones and numbers beyond 32
// bits, such as 9999999999, which must be refused as they stand and not cut down to some other
// number first.
TEST_F(SettingsTest, KeyCodesThatNameNoKeyAreRefusedOnceAndTheDefaultKept) {
    const std::string codes[] = {"999999999", "2147483647", "9999999999", "-5", "1", "512"};
    const char* actions[] = {"inventory", "chat", "interact", "world_map", "dodge", "run"};
    std::string text = "[keys]\nmove_forward=" + std::to_string(key::UP) + "\n";
    for (size_t i = 0; i < std::size(codes); ++i) text += std::string(actions[i]) + "=" + codes[i] + "\n";
    write_cfg(text);
    auto s = started();
    EXPECT_EQ(s->key_of("move_forward"), key::UP);
    for (size_t i = 0; i < std::size(codes); ++i) {
        SCOPED_TRACE(codes[i]);
        // map_ is the live map, so this shows that service and map agree. The check against 0 and
        // the one on "inventory" after the loop show that the usual key is really still bound.
        EXPECT_EQ(s->key_of(actions[i]), map_.first_key(actions[i]) ? map_.first_key(actions[i])->key_code() : 0);
        EXPECT_NE(s->key_of(actions[i]), 0);
        EXPECT_EQ(s->keys.count(actions[i]), 0u);
        int warnings = 0;
        for (const auto& l : lines_)
            warnings += l == "[settings] " + cfg_path() + ": la tecla " + codes[i] + " de '" + actions[i] +
                                 "' no existe (queda la de siempre)";
        EXPECT_EQ(warnings, 1);
    }
    EXPECT_EQ(s->key_of("inventory"), key::I);
    // The next write keeps only the good binding.
    s->set_value("mute", true);
    EXPECT_EQ(disk().keys("keys"), (std::vector<std::string>{"move_forward"}));
}

TEST_F(SettingsTest, FullscreenAndVsyncFollowTheWindow) {
    // Asked for at start: the window goes full-screen.
    write_cfg("[options]\nfullscreen=true\n");
    started();
    // The window changes mode before vsync is set.
    EXPECT_EQ(display_.calls, (std::vector<std::string>{"fullscreen", "vsync on"}));

    // A window that starts full-screen stays so at start, and leaves it when the player says.
    display_.calls.clear();
    display_.full = true;
    write_cfg("[options]\nfullscreen=false\n");
    auto s = started();
    // At start a stored false does not pull the window out of full screen.
    EXPECT_EQ(display_.calls, (std::vector<std::string>{"vsync on"}));
    // The stored value is false already, yet an explicit choice must still reach the window.
    s->set_value("fullscreen", false);
    EXPECT_EQ(display_.calls, (std::vector<std::string>{"vsync on", "windowed"}));
    // The window is no longer full-screen, so the repeated call adds nothing.
    s->set_value("fullscreen", false);
    EXPECT_EQ(display_.calls.size(), 2u);

    // Headless: no window calls, the cap and scale still apply.
    display_ = FakeDisplay{};
    display_.has_window = false;
    write_cfg("[options]\nfullscreen=true\nmax_fps=30\nui_scale=1.3\n");
    started();
    EXPECT_TRUE(display_.calls.empty());
    EXPECT_EQ(display_.fps, 30);
    EXPECT_DOUBLE_EQ(display_.scale, 1.3);
}

// Taking a key that another rebindable action holds gives that action the old key in return. remap
// answers with the name of the other action, or with an empty text if no one had to give up a key.
TEST_F(SettingsTest, RemapSwapsWithTheActionThatHadTheKey) {
    auto s = started();
    std::vector<std::string> changed;
    s->changed.connect([&](const std::string& key) { changed.push_back(key); });

    EXPECT_EQ(s->remap("move_forward", key::LSHIFT), "run");
    EXPECT_EQ(s->key_of("move_forward"), key::LSHIFT);
    EXPECT_EQ(s->key_of("run"), key::W);
    // A swap changes two bindings but is announced once.
    EXPECT_EQ(changed, (std::vector<std::string>{"keys"}));
    EXPECT_TRUE(logged("[settings] move_forward → " + key_name(key::LSHIFT) + " (intercambiada con run)"));
    ConfigFile f = disk();
    // Both sides are saved; with just one, a restart would leave two actions on the same key.
    EXPECT_EQ(f.get("keys", "move_forward"), ConfigValue(std::int64_t{key::LSHIFT}));
    EXPECT_EQ(f.get("keys", "run"), ConfigValue(std::int64_t{key::W}));

    // A free key: no swap, no swap text in the log.
    EXPECT_EQ(s->remap("interact", key::K), "");
    EXPECT_EQ(lines_.back(), "[settings] interact → " + key_name(key::K));

    // Keys that are not on the key page never give theirs up.
    EXPECT_EQ(s->remap("chat", key::ESCAPE), "");
    EXPECT_EQ(s->key_of("ui_cancel"), key::ESCAPE);

    // A restart binds the stored keys again.
    map_.load_defaults();
    auto again = started();
    EXPECT_EQ(again->key_of("move_forward"), key::LSHIFT);
    EXPECT_EQ(again->key_of("run"), key::W);
    EXPECT_EQ(again->key_of("interact"), key::K);
}

// A swap with an action that has no key hands over that lack: "character_window" ends up with key
// code 0.
TEST_F(SettingsTest, RemapOfAnActionWithoutKeyLeavesTheOtherWithout) {
    auto s = started();
    EXPECT_EQ(s->key_of("online"), 0);
    EXPECT_EQ(s->remap("online", key::C), "character_window");
    EXPECT_EQ(s->key_of("online"), key::C);
    EXPECT_EQ(s->key_of("character_window"), 0);
    // The 0 has to be stored. If the entry were missing, a restart would give this action its
    // usual key again, which now belongs to "online".
    EXPECT_EQ(s->keys["character_window"], 0);

    map_.load_defaults();
    auto again = started();
    EXPECT_EQ(again->key_of("character_window"), 0);
    EXPECT_EQ(again->key_of("online"), key::C);
}

// Remapping replaces the key code alone. The modifiers of that binding and the mouse button after
// it stay, in the same order.
TEST_F(SettingsTest, RemapKeepsModifiersAndMouseButtons) {
    auto s = started();
    s->remap("potion_hp", key::R);
    const auto& events = map_.action_events("potion_hp");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].is_key());
    EXPECT_EQ(events[0].physical, key::R);
    EXPECT_EQ(events[0].mods, (Modifiers{true, true, false, false}));
    EXPECT_EQ(events[1], InputBinding::mouse(MouseButton::X1));

    // An action that only has the mouse gets the key in front of it.
    s->remap("online", key::P);
    map_.action_add_event("online", InputBinding::mouse(MouseButton::MIDDLE));
    // The action now holds P and the middle button; L takes the place of P, so there are still two
    // bindings.
    s->remap("online", key::L);
    const auto& online = map_.action_events("online");
    ASSERT_EQ(online.size(), 2u);
    EXPECT_EQ(online[0].physical, key::L);
    EXPECT_EQ(online[1].button, MouseButton::MIDDLE);
}

TEST_F(SettingsTest, ResetPutsBackEveryBindingAndDropsTheKeysSection) {
    // A copy from before the service starts, used to compare action by action after the reset.
    InputMap reference = map_;
    auto s = started();
    s->remap("move_forward", key::LSHIFT);
    s->remap("potion_hp", key::R);
    // Changed behind the service's back and on an action outside the key page. The reset has to
    // restore the whole map, not just the keys it has stored.
    map_.set_action_events("ui_cancel", {InputBinding::key(key::BACKSPACE)});
    std::vector<std::string> changed;
    s->changed.connect([&](const std::string& key) { changed.push_back(key); });

    s->reset_keys();
    for (const std::string& action : reference.actions())
        EXPECT_EQ(map_.action_events(action), reference.action_events(action)) << action;
    EXPECT_TRUE(s->keys.empty());
    EXPECT_EQ(changed, (std::vector<std::string>{"keys"}));
    EXPECT_TRUE(fs::exists(cfg_path()));
    // The section disappears as a whole, so the next start uses the defaults; the options stay in
    // the file.
    EXPECT_FALSE(disk().has_section("keys"));
    EXPECT_TRUE(disk().has_section("options"));
}

// A failed save must neither harm the file on disk nor undo the change in the running game. The
// player keeps the new volume and key, and the log tells that they were not saved.
TEST_F(SettingsTest, AFailedWriteKeepsTheOldFileAndTheNewValues) {
    auto s = started();
    s->remap("move_forward", key::UP);
    const std::string before = read_cfg();
    ASSERT_NE(before.find("move_forward"), std::string::npos);

    // One failure comes while the new text is being written, the other when it is complete and
    // about to replace the old file.
    for (AtomicWriteStep failing : {AtomicWriteStep::WRITE, AtomicWriteStep::RENAME}) {
        lines_.clear();
        set_atomic_write_fault([&](AtomicWriteStep step) { return step == failing ? EIO : 0; });
        s->set_value("volume_effects", 0.25);
        s->remap("run", key::TAB);
        EXPECT_EQ(read_cfg(), before) << static_cast<int>(failing);
        EXPECT_FALSE(fs::exists(cfg_path() + ".tmp"));
        EXPECT_TRUE(logged("[settings] no se pudo guardar " + cfg_path() + ": "));
        // 20 × log10(0.25) is about -12.04 dB.
        EXPECT_NEAR(audio_.db["Efectos"], -12.041, 1e-3);
        EXPECT_EQ(s->key_of("run"), key::TAB);
    }

    // The next write that works carries everything.
    set_atomic_write_fault(nullptr);
    // Each save writes the full state, so an unrelated change is enough to carry the earlier
    // values to disk.
    s->set_value("mute", true);
    ConfigFile f = disk();
    EXPECT_EQ(f.get("options", "volume_effects"), ConfigValue(0.25));
    EXPECT_EQ(f.get("keys", "run"), ConfigValue(std::int64_t{key::TAB}));
    EXPECT_EQ(f.get("keys", "move_forward"), ConfigValue(std::int64_t{key::UP}));
}

TEST_F(SettingsTest, KeyRowsListTheRebindableActions) {
    int headings = 0, actions = 0;
    // A row without an action is a heading of the key page.
    for (const auto& row : Settings::KEY_ROWS) (row.action.empty() ? headings : actions)++;
    EXPECT_EQ(headings, 3);
    EXPECT_EQ(actions, 23);
    EXPECT_EQ(Settings::KEY_ROWS.front().label, "Movimiento");
    EXPECT_EQ(Settings::KEY_ROWS.back().action, "online");
}

}  // namespace

namespace {

TEST_F(SettingsTest, RegisteredActionsLetSavedBindingsApplyAndSurviveTheNextWrite) {
    // A map of its own, filled solely by register_actions, instead of the one the fixture prepares
    // by hand.
    InputMap map;
    Settings::register_actions(map);
    for (const auto& row : Settings::KEY_ROWS) {
        if (row.action.empty()) continue;
        // A listed action without a key would have no default to show or to return to.
        ASSERT_NE(map.first_key(row.action), nullptr) << row.action;
    }
    EXPECT_EQ(map.first_key("inventory")->key_code(), key::I);
    EXPECT_EQ(map.first_key("run")->key_code(), key::LSHIFT);
    EXPECT_EQ(map.first_key("ui_cancel")->key_code(), key::ESCAPE);

    write_cfg("[keys]\ninventory=" + std::to_string(key::B) + "\n");
    // No audio or display is attached; start and the saves must work without them.
    Settings s;
    s.set_input_map(&map);
    s.start();
    EXPECT_EQ(s.key_of("inventory"), key::B);
    // Changing another option rewrites the file, and the loaded binding has to be in it again.
    s.set_value("mute", true);
    EXPECT_EQ(disk().get("keys", "inventory"), ConfigValue(std::int64_t{key::B}));
    // The defaults are the table's, not the rebinding.
    s.reset_keys();
    EXPECT_EQ(s.key_of("inventory"), key::I);
}

}  // namespace
