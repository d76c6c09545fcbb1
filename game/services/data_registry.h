#pragma once
// The game's content: every data file read once at start, linked and cross-checked.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/defs/appearance_def.h"
#include "core/defs/dict_reader.h"
#include "core/defs/item_def.h"
#include "core/defs/loot_table_def.h"
#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/quest_def.h"
#include "core/defs/set_def.h"
#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/defs/vendor_def.h"
#include "core/rules/game_data.h"
#include "core/util/ordered_map.h"

namespace virla {

class DataRegistry : public GameData {
public:
    static constexpr const char* DATA_DIR = "data";
    // Nesting allowed in a data file (the shipped ones nest 6 deep); a deeper file is refused
    // as invalid JSON instead of being read without a bound.
    static constexpr int DATA_JSON_DEPTH = 64;
    static constexpr const char* TALENT_ICON_PATH = "res://assets/third_party/murvelotan_rpg_items/icons/%s.png";

    // The one registry of the run (set by the start-up, read by everyone).
    static DataRegistry* instance;

    // The loaded records (progression, items, skills, mobs, loot_tables, sets, vendors,
    // quests, quest_givers, appearance, talents) are the public fields of GameData.
    bool is_valid = false;
    ErrorList errors;
    ErrorList warnings;

    // Translates a Spanish source text into the current language.
    using Translator = std::function<std::string(const std::string&)>;
    // Whether a loadable asset exists at a path.
    using AssetQuery = std::function<bool(const std::string&)>;
    // Whether the world package (and so the mob models) can be looked at.
    using PackQuery = std::function<bool()>;

    DataRegistry();

    void set_translator(Translator t) { translate_ = std::move(t); }
    void set_asset_query(AssetQuery q) { asset_exists_ = std::move(q); }
    void set_pack_query(PackQuery q) { pack_available_ = std::move(q); }

    // Reads, links and checks everything anew from a folder (by default <root>/data).
    bool load_all(const std::string& folder = "");
    // Empty when there are no errors; else the count line and one "- " line per error.
    std::string error_report() const;
    // Rewrites every collected text in the current language, from its Spanish source.
    void relocalize();
    // "[data] %d ítems, ..." with the loaded counts.
    std::string summary_line() const;

    // The start of the service: loads, prints the summary, or fails the start-up
    // (report on the error output, a blocking alert with a display, exit code 1).
    // Returns true on success; `on_fail` ends the program (std::exit by default).
    bool start(const std::string& folder = "", std::function<void(int)> on_fail = nullptr);

private:
    struct Collected {
        std::string* field;   // where the translated text is written
        Json* entry;          // or an appearance entry map
        std::string key;
        std::string source;
    };
    std::vector<Collected> collected_;
    Translator translate_;
    AssetQuery asset_exists_;
    PackQuery pack_available_;

    bool read_json_(const std::string& folder, const std::string& file, bool want_object, Json* out);
    template <class T>
    void load_list_(const std::string& folder, const std::string& file, OrderedMap<T>& target);
    template <class T>
    void fill_(const Json& list, OrderedMap<T>& target, ErrorList& file_errors);
    void load_quests_(const std::string& folder);
    void add_errors_(const std::string& file, const ErrorList& file_errors);

    void link_sets_();
    void link_talents_();
    void check_references_();
    void check_quests_();
    void check_techniques_();
    void check_piece_bones_();
    void check_shape_bones_();
    void check_models_();
    void collect_texts_();
    void fail_startup_(const std::function<void(int)>& on_fail);
    bool asset_exists(const std::string& path) const;
};

}  // namespace virla
