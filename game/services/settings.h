#pragma once
// The player's options and key bindings: read from "settings.cfg" at start,
// applied to the running program, stored on every change and announced by `changed`.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "engine/io/config_file.h"
#include "engine/scene/signal.h"

namespace virla {

// What the settings need of the audio mixer.
class SettingsAudio {
public:
    virtual ~SettingsAudio() = default;
    virtual bool has_bus(const std::string& name) const = 0;
    // Adds a bus at the end of the bus list, its output routed to `send`.
    virtual void add_bus(const std::string& name, const std::string& send) = 0;
    virtual void set_bus_volume_db(const std::string& name, double db) = 0;
    virtual void set_bus_mute(const std::string& name, bool mute) = 0;
};

// What the settings need of the main window and the frame loop.
class SettingsDisplay {
public:
    virtual ~SettingsDisplay() = default;
    // Whether the program runs with a display (not headless).
    virtual bool windowed() const = 0;
    virtual bool is_fullscreen() const = 0;
    virtual void set_fullscreen(bool on) = 0;
    virtual void set_vsync(bool on) = 0;
    // 0: no cap.
    virtual void set_max_fps(int fps) = 0;
    virtual void set_ui_scale(double scale) = 0;
};

class Settings {
public:
    static constexpr const char* FILE_NAME = "settings.cfg";
    static constexpr const char* SECTION = "options";
    static constexpr const char* KEYS_SECTION = "keys";
    static constexpr const char* BUS_MASTER = "Master";
    static constexpr const char* BUS_EFFECTS = "Efectos";
    static constexpr const char* BUS_AMBIENCE = "Ambiente";
    static constexpr const char* BUS_MUSIC = "Musica";
    // Unreadable lines of the settings file warned about one by one; the rest are counted.
    static constexpr int BAD_LINES_SHOWN = 20;

    // "settings.cfg" in the per-user data folder.
    static std::string PATH();
    // Fills a copy of a settings file from disk, keeping every line it can read:
    // each one it cannot is left out with one warning per run. False when there is no file.
    static bool read_file(ConfigFile& file);
    // The shared copy of a settings file, filled by read_file the first time this run asks
    // for it (or the settings loaded it) and left as it is after that, so no writer drops
    // what another has changed and not saved yet.
    static ConfigFile& shared_file(const std::string& path);
    // Option key -> bus.
    static const std::vector<std::pair<std::string, std::string>> VOLUME_BUSES;
    // Quality text -> render budget factor.
    static const std::vector<std::pair<std::string, double>> QUALITY;
    static const std::vector<int> FPS_CAPS;
    static const std::vector<double> UI_SCALES;
    // The 13 options with their defaults, in the order they are applied.
    static const std::vector<std::pair<std::string, ConfigValue>> DEFAULTS;

    // A row of the key-binding page: an empty action is a heading; the label is a
    // Spanish text, translated where it is shown.
    struct KeyRow {
        std::string action;
        std::string label;
    };
    static const std::vector<KeyRow> KEY_ROWS;
    // The default key of every action of the key rows, and of the other actions the game reads.
    static const std::vector<std::pair<std::string, KeyCode>> DEFAULT_KEYS;
    // Adds the actions of DEFAULT_KEYS (and the mouse-bound attack and camera orbit) that the
    // map lacks, with their keys, and remembers the result as the map's defaults. Runs before
    // `start`, so saved bindings find their actions.
    static void register_actions(InputMap& map);

    // The one settings service of the run (set by the start-up).
    static Settings* instance;

    Settings();

    // Where options are applied; either may be missing (then that part is skipped).
    void set_audio(SettingsAudio* audio) { audio_ = audio; }
    void set_display(SettingsDisplay* display) { display_ = display; }
    // The input map whose actions are rebound (the program's by default).
    void set_input_map(InputMap* map) { input_map_ = map; }

    // Emitted with the option key after set_value, with "keys" after remap and reset_keys.
    Signal<const std::string&> changed;

    // Option key -> value (starts as the defaults).
    std::vector<std::pair<std::string, ConfigValue>> values;
    // Action -> key code of the actions the player rebound.
    std::map<std::string, KeyCode> keys;
    std::string path;

    // Creates the missing buses, loads the file and applies everything.
    void start();

    // The current value, else the key's default, else nothing for an unknown key.
    std::optional<ConfigValue> get_value(const std::string& key) const;
    // Typed reads of get_value (integers count as reals); the fallback for a missing
    // key or another type.
    bool get_bool(const std::string& key, bool fallback = false) const;
    double get_number(const std::string& key, double fallback = 0.0) const;
    std::string get_text(const std::string& key, const std::string& fallback = "") const;
    // Stores, applies, saves and emits `changed`.
    void set_value(const std::string& key, ConfigValue value);
    double quality_factor() const;

    // The first key bound to the action (its physical code, else its key code); 0 for none.
    KeyCode key_of(const std::string& action) const;
    // Binds the key to the action; another rebindable action that had the key takes
    // the action's old one. Returns the action that gave up the key, or "".
    std::string remap(const std::string& action, KeyCode code);
    // Every action back to the project's bindings; no rebound keys left.
    void reset_keys();

    void load_settings();
    // "" on success, else the error text (already logged).
    std::string save_settings();
    void apply_all(bool startup = false);

private:
    void apply_(const std::string& key, bool startup);
    void set_primary_key_(const std::string& action, KeyCode code);
    ConfigValue* find_value_(const std::string& key);
    const ConfigValue* find_value_(const std::string& key) const;

    SettingsAudio* audio_ = nullptr;
    SettingsDisplay* display_ = nullptr;
    InputMap* input_map_ = nullptr;
};

}  // namespace virla
