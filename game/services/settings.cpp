/*
 * Holds the player's options and key choices in memory, keeps them in a config file and passes
 * them on to audio, display and the input map. Start-up loads the file over the defaults and then
 * applies everything; a later change is stored, applied, saved and only then announced through the
 * changed signal. Key choices are kept apart from the options, as overrides of the input map's own
 * defaults. Actions must be registered in the input map before loading, because stored keys for
 * unknown actions are dropped.
 */
#include "game/services/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "core/util/format.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/platform/platform.h"
#include "game/services/i18n.h"
#include "game/services/touch_input.h"

namespace virla {

namespace {

// The shared settings copies already read from disk in this run.
std::set<const ConfigFile*>& read_this_run() {
    // Filled by both load_settings and shared_file, so that shared_file does not read a file again
    // over values changed in memory since.
    static std::set<const ConfigFile*> files;
    return files;
}

#ifdef __EMSCRIPTEN__
constexpr bool WEB_BUILD = true;
#else
constexpr bool WEB_BUILD = false;
#endif

// Lets a whole number stand for a real option: an integer 1 is accepted for "ui_scale". The
// reverse is refused, so a real value for "max_fps" leaves its default in place.
bool same_type_or_int_for_real(const ConfigValue& stored, const ConfigValue& def) {
    if (stored.index() == def.index()) return true;
    return std::holds_alternative<double>(def) && std::holds_alternative<std::int64_t>(stored);
}

}  // namespace

Settings* Settings::instance = nullptr;

std::string Settings::PATH() { return (std::filesystem::path(platform::user_data_dir()) / FILE_NAME).string(); }

// apply_ searches this table before it looks at other option names, so a volume option needs only
// a row here to reach its bus.
const std::vector<std::pair<std::string, std::string>> Settings::VOLUME_BUSES = {
    {"volume_master", BUS_MASTER},
    {"volume_effects", BUS_EFFECTS},
    {"volume_ambience", BUS_AMBIENCE},
    {"volume_music", BUS_MUSIC},
};

// The factor multiplies a pixel count in RenderProfile, not a side length. With "baja", a
// 1920×1080 desktop window is drawn at sqrt(0.45), about 0.67 of each side.
const std::vector<std::pair<std::string, double>> Settings::QUALITY = {
    {"alta", 1.0},
    {"media", 0.7},
    {"baja", 0.45},
};

const std::vector<int> Settings::FPS_CAPS = {0, 30, 60, 120};
const std::vector<double> Settings::UI_SCALES = {0.85, 1.0, 1.15, 1.3};

// The type of each default is part of the rule: load_settings takes a stored value only if it fits
// that type, and reads only the options listed here. The explicit std::string and std::int64_t pin
// down which kind of value is held. apply_all also follows this order.
const std::vector<std::pair<std::string, ConfigValue>> Settings::DEFAULTS = {
    {"volume_master", 1.0},
    {"volume_effects", 1.0},
    {"volume_ambience", 1.0},
    {"volume_music", 1.0},
    {"mute", false},
    {"fullscreen", false},
    {"vsync", true},
    {"quality", std::string("alta")},
    {"shadows", true},
    {"max_fps", std::int64_t{0}},
    {"damage_numbers", true},
    {"camera_shake", true},
    {"ui_scale", 1.0},
};

// Rows with an empty action are headings. The list also sets the reach of a key swap: remap looks
// for the previous owner of a key only among these actions, so "ui_cancel" or the developer keys
// do not take part.
const std::vector<Settings::KeyRow> Settings::KEY_ROWS = {
    {"", I18n::mark("Movimiento")},
    {"move_forward", I18n::mark("Avanzar")},
    {"move_back", I18n::mark("Retroceder")},
    {"move_left", I18n::mark("Izquierda")},
    {"move_right", I18n::mark("Derecha")},
    {"run", I18n::mark("Correr")},
    {"", I18n::mark("Combate")},
    {"dodge", I18n::mark("Esquivar (con escudo, la guardia)")},
    {"skill_1", I18n::mark("Técnica 1")},
    {"skill_2", I18n::mark("Técnica 2")},
    {"skill_3", I18n::mark("Técnica 3")},
    {"skill_4", I18n::mark("Técnica 4")},
    {"skill_5", I18n::mark("Técnica 5")},
    {"potion_hp", I18n::mark("Poción de vida")},
    {"potion_mp", I18n::mark("Poción de maná")},
    {"interact", I18n::mark("Juntar o hablar")},
    {"show_loot", I18n::mark("Mostrar el botín")},
    {"", I18n::mark("Ventanas")},
    {"inventory", I18n::mark("Bolsa")},
    {"character_window", I18n::mark("Personaje")},
    {"talent_window", I18n::mark("Talentos")},
    {"toggle_skills", I18n::mark("Habilidades")},
    {"world_map", I18n::mark("Mapa")},
    {"toggle_guide", I18n::mark("Guía")},
    {"chat", I18n::mark("Chat")},
    {"online", I18n::mark("Jugar juntos")},
};

const std::vector<std::pair<std::string, KeyCode>> Settings::DEFAULT_KEYS = {
    {"move_forward", key::W},     {"move_back", key::S},       {"move_left", key::A},
    {"move_right", key::D},       {"run", key::LSHIFT},        {"dodge", key::SPACE},
    {"skill_1", key::NUM_1},      {"skill_2", key::NUM_2},     {"skill_3", key::NUM_3},
    {"skill_4", key::NUM_4},      {"skill_5", key::NUM_5},     {"potion_hp", key::Q},
    {"potion_mp", key::E},        {"interact", key::F},        {"show_loot", key::LALT},
    {"inventory", key::I},        {"character_window", key::C}, {"talent_window", key::T},
    {"toggle_skills", key::H},    {"world_map", key::M},       {"toggle_guide", key::G},
    {"chat", key::ENTER},         {"online", key::O},          {"ui_cancel", key::ESCAPE},
    {"quests", key::J},           {"toggle_showcase", key::V},
    // The developer keys: the test panel, the performance card, the clock's and the
    // weather's debug steps, and the switch between the world and the showroom.
    {"toggle_admin", key::F9},    {"toggle_debug_overlay", key::F3}, {"debug_time_skip", key::F4},
    {"debug_weather", key::F5},   {"debug_switch_scene", key::F6},
};

namespace {

// The project's mouse bindings of actions that cannot be rebound.
const std::pair<const char*, MouseButton> DEFAULT_BUTTONS[] = {
    {"attack", MouseButton::RIGHT},
    {"camera_orbit", MouseButton::MIDDLE},
};

}  // namespace

// An action already in the map is left with the inputs it has. Saving the defaults comes last so
// that they include everything added here; reset_keys later returns to that state.
void Settings::register_actions(InputMap& map) {
    for (const auto& [action, code] : DEFAULT_KEYS) {
        if (map.has_action(action)) continue;
        map.add_action(action);
        map.action_add_event(action, InputBinding::key(code));
    }
    for (const auto& [action, button] : DEFAULT_BUTTONS) {
        if (map.has_action(action)) continue;
        map.add_action(action);
        map.action_add_event(action, InputBinding::mouse(button));
    }
    map.save_as_defaults();
}

// Starting from the defaults lets the getters answer before any file has been read.
Settings::Settings() : values(DEFAULTS), input_map_(&InputMap::instance()) {}

void Settings::start() {
    path = path.empty() ? PATH() : path;
    // The buses must exist before apply_all, because apply_ skips the volume of a bus that is
    // missing. The audio object therefore has to be set before this call.
    if (audio_) {
        for (const char* bus : {BUS_EFFECTS, BUS_AMBIENCE, BUS_MUSIC})
            if (!audio_->has_bus(bus)) audio_->add_bus(bus, BUS_MASTER);
    }
    load_settings();
    apply_all(true);
}

// The pointer leads into the `values` vector, so adding an option can invalidate it.
ConfigValue* Settings::find_value_(const std::string& key) {
    for (auto& [k, v] : values)
        if (k == key) return &v;
    return nullptr;
}

const ConfigValue* Settings::find_value_(const std::string& key) const {
    for (const auto& [k, v] : values)
        if (k == key) return &v;
    return nullptr;
}

std::optional<ConfigValue> Settings::get_value(const std::string& key) const {
    if (const ConfigValue* v = find_value_(key)) return *v;
    for (const auto& [k, v] : DEFAULTS)
        if (k == key) return v;
    return std::nullopt;
}

// The fallback covers both an unknown key and a value of another type; nothing is converted.
bool Settings::get_bool(const std::string& key, bool fallback) const {
    auto v = get_value(key);
    return v && std::holds_alternative<bool>(*v) ? std::get<bool>(*v) : fallback;
}

double Settings::get_number(const std::string& key, double fallback) const {
    auto v = get_value(key);
    return v ? config_number(*v, fallback) : fallback;
}

std::string Settings::get_text(const std::string& key, const std::string& fallback) const {
    auto v = get_value(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : fallback;
}

// The value is stored first because apply_ reads it back through get_value, and the signal comes
// last so that listeners find it already applied and saved. The type is not checked here: a value
// whose type does not fit the default is ignored at the next load.
void Settings::set_value(const std::string& key, ConfigValue value) {
    if (ConfigValue* v = find_value_(key))
        *v = std::move(value);
    else
        values.emplace_back(key, std::move(value));
    apply_(key, false);
    save_settings();
    changed.emit(key);
}

double Settings::quality_factor() const {
    const std::string q = get_text("quality");
    for (const auto& [name, factor] : QUALITY)
        if (name == q) return factor;
    // An unknown quality name counts as full quality, the same as "alta".
    return 1.0;
}

// Returns 0 when the action has no key, the same number that stands for "no key" in `keys` and in
// the file.
KeyCode Settings::key_of(const std::string& action) const {
    const InputBinding* b = input_map_->first_key(action);
    return b ? b->key_code() : 0;
}

// Changes only the action's first key binding; mouse buttons and further keys stay as they are. It
// works on a copy of the list and hands the whole list back at the end.
void Settings::set_primary_key_(const std::string& action, KeyCode code) {
    if (!input_map_->has_action(action)) return;
    std::vector<InputBinding> events = input_map_->action_events(action);
    auto first = std::find_if(events.begin(), events.end(), [](const InputBinding& b) { return b.is_key(); });
    if (code == 0) {
        // No key: the action keeps only its other inputs.
        if (first != events.end()) events.erase(first);
    } else {
        InputBinding binding = InputBinding::key(code);
        if (first != events.end()) {
            // The new key inherits the old one's modifiers, so an action bound with Ctrl still
            // needs Ctrl after the change.
            binding.mods.shift = first->mods.shift;
            binding.mods.ctrl = first->mods.ctrl;
            binding.mods.alt = first->mods.alt;
            *first = binding;
        } else {
            events.insert(events.begin(), binding);
        }
    }
    input_map_->set_action_events(action, std::move(events));
}

// Gives the action a new key and hands its old one to whichever listed action held the new key.
// With the default keys, moving "dodge" to LSHIFT gives "run" SPACE and returns "run"; an empty
// result means no swap took place.
std::string Settings::remap(const std::string& action, KeyCode code) {
    // Has to be read before any binding changes, since it is what the other action receives.
    const KeyCode old = key_of(action);
    std::string swapped;
    // Clearing a key must skip the search: code 0 would match every action that has no key.
    if (code != 0) {
        for (const auto& row : KEY_ROWS) {
            if (row.action.empty() || row.action == action) continue;
            if (key_of(row.action) != code) continue;
            set_primary_key_(row.action, old);
            // If the action had no key, `old` is 0 and the other action is recorded as having
            // none, which keeps it without a key on the next run too.
            keys[row.action] = old;
            swapped = row.action;
        }
    }
    set_primary_key_(action, code);
    keys[action] = code;
    save_settings();
    changed.emit("keys");
    log::info(strf("[settings] %s → %s%s",
                   {action, key_name(code), swapped.empty() ? std::string() : strf(" (intercambiada con %s)", {swapped})}));
    return swapped;
}

void Settings::reset_keys() {
    // Restores the bindings captured at the end of register_actions. With `keys` empty, the save
    // then removes the stored overrides from the file.
    input_map_->load_defaults();
    keys.clear();
    save_settings();
    changed.emit("keys");
}

// Returns false only when the file is missing or cannot be read. A damaged file still gives true,
// with its good lines kept, so load_settings does not mistake it for a first run.
bool Settings::read_file(ConfigFile& file) {
    // Shared by all calls, so reading the same damaged file again does not repeat its warnings.
    static std::set<std::string> warned;
    std::string text;
    if (!file_exists(file.path()) || !read_text_file(file.path(), &text)) {
        file.clear();
        return false;
    }
    // Every line stands alone but for the section it falls under, so each one is tried once
    // under the last good section header: a bad line costs one line's work, however many.
    ConfigFile probe;
    // `kept` gathers the lines that parse, and `header` is the last good section line, put before
    // each following line when it is tried.
    std::string kept, header;
    int number = 0, bad = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string error = probe.parse(header + line + "\n");
        if (error.empty()) {
            kept += line + "\n";
            // Leading blanks are skipped so that an indented section header is recognised too. A
            // bad header never gets here, so the lines after it are tried, and kept, under the
            // previous section.
            const size_t first = line.find_first_not_of(" \t\r");
            if (first != std::string::npos && line[first] == '[') header = line + "\n";
            continue;
        }
        // Further bad lines are only counted, and one closing warning gives their number: three
        // beyond the limit are reported as 3.
        if (++bad > BAD_LINES_SHOWN) continue;
        const std::string what = error.substr(std::min(error.size(), error.find(": ") + 2));
        const std::string note =
            strf("[settings] %s, renglón %d: %s (se ignora)", {file.path(), number, utf8_escaped(what)});
        if (warned.insert(note).second) log::warning(note);
    }
    if (bad > BAD_LINES_SHOWN) {
        const std::string note = strf("[settings] %s: %d renglones más que no se pueden leer (se ignoran)",
                                      {file.path(), bad - BAD_LINES_SHOWN});
        if (warned.insert(note).second) log::warning(note);
    }
    // If the good lines do not parse together, the file is left empty rather than half filled.
    if (!file.parse(kept).empty()) file.clear();
    return true;
}

ConfigFile& Settings::shared_file(const std::string& path) {
    ConfigFile& file = ConfigFile::shared(path);
    // The insertion succeeds only the first time, so the disk is read once and later calls return
    // the copy in memory.
    if (read_this_run().insert(&file).second) read_file(file);
    return file;
}

void Settings::load_settings() {
    if (path.empty()) path = PATH();
    values = DEFAULTS;
    keys.clear();
    ConfigFile& file = ConfigFile::shared(path);
    // Marks the file as read even though it is always read again here; without this, a later
    // shared_file call would read it once more and drop unsaved changes.
    read_this_run().insert(&file);
    if (!read_file(file)) {
        // With no settings file, a touch device starts with lower quality and no shadows. Both
        // lookups find their entry because `values` has just been reset to the defaults. Nothing
        // is written until the next save.
        if (TouchInput::wanted()) {
            *find_value_("quality") = std::string("baja");
            *find_value_("shadows") = false;
        }
        return;
    }
    for (auto& [key, value] : values) {
        auto stored = file.get(SECTION, key);
        // A stored value of the wrong type is passed over, which leaves the default already in
        // place.
        if (stored && same_type_or_int_for_real(*stored, value)) value = *stored;
    }
    for (const std::string& action : file.keys(KEYS_SECTION)) {
        auto stored = file.get(KEYS_SECTION, action);
        if (!stored || !std::holds_alternative<std::int64_t>(*stored) || !input_map_->has_action(action)) continue;
        // 0 is "no key", written for an action that gave its key away; any other number that
        // names no key would silently leave the action without one, shown as "—".
        const std::int64_t code = std::get<std::int64_t>(*stored);
        // The range is tested before the cast, so key_name is asked only about numbers between 1
        // and key::COUNT - 1.
        if (code != 0 && (code < 0 || code >= key::COUNT || key_name(static_cast<KeyCode>(code)).empty())) {
            log::warning(strf("[settings] %s: la tecla %d de '%s' no existe (queda la de siempre)",
                              {path, code, utf8_escaped(action)}));
            continue;
        }
        // Only recorded here; the input map does not change until apply_all runs.
        keys[action] = static_cast<KeyCode>(code);
    }
}

std::string Settings::save_settings() {
    if (path.empty()) path = PATH();
    ConfigFile& file = ConfigFile::shared(path);
    for (const auto& [key, value] : values) file.set(SECTION, key, value);
    // Clearing the section first removes actions that no longer have an override; setting the
    // current ones alone would leave the old entries behind.
    file.erase_section(KEYS_SECTION);
    for (const auto& [action, code] : keys) file.set(KEYS_SECTION, action, std::int64_t{code});
    std::string error = file.save();
    if (!error.empty()) log::warning(strf("[settings] no se pudo guardar %s: %s", {path, error}));
    return error;
}

// Passes one option to the part that carries it out, and does nothing where audio or display is
// absent. An option without a branch, such as "quality", takes effect through the changed signal
// instead, which RenderProfile listens to.
void Settings::apply_(const std::string& key, bool startup) {
    auto value = get_value(key);
    if (!value) return;
    for (const auto& [option, bus] : VOLUME_BUSES) {
        if (option != key) continue;
        if (audio_ && audio_->has_bus(bus)) {
            const double v = config_number(*value, 1.0);
            // Turns a linear volume into decibels: 1.0 gives 0 dB and 0.5 about -6 dB. The floor
            // of 0.0001 makes silence -80 dB, where the logarithm of zero would be minus infinity.
            audio_->set_bus_volume_db(bus, 20.0 * std::log10(std::max(v, 0.0001)));
        }
        return;
    }
    const bool windowed = display_ && display_->windowed();
    if (key == "mute") {
        if (audio_) audio_->set_bus_mute(BUS_MASTER, get_bool(key));
    } else if (key == "fullscreen") {
        // Browsers grant fullscreen only in answer to a user's action, so the web build does not
        // ask for it at start-up.
        if (!windowed || (startup && WEB_BUILD)) return;
        const bool want = get_bool(key);
        if (want && !display_->is_fullscreen())
            display_->set_fullscreen(true);
        else if (!want && !startup && display_->is_fullscreen())
            display_->set_fullscreen(false);
    } else if (key == "vsync") {
        if (windowed && !WEB_BUILD) display_->set_vsync(get_bool(key, true));
    } else if (key == "max_fps") {
        if (display_) display_->set_max_fps(static_cast<int>(config_integer(*value, 0)));
    } else if (key == "ui_scale") {
        if (display_) display_->set_ui_scale(config_number(*value, 1.0));
    }
}

// Goes through the default keys, but apply_ fetches the current value of each. Key overrides are
// then put on top of the input map's bindings, and a stored 0 removes the action's key.
void Settings::apply_all(bool startup) {
    for (const auto& [key, value] : DEFAULTS) apply_(key, startup);
    for (const auto& [action, code] : keys) set_primary_key_(action, code);
}

}  // namespace virla
