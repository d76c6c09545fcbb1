/*
 * Loads the game's JSON data files into typed records, links and checks them, and decides whether
 * the game may start. Each file's problems are gathered under its name in one shared list, and
 * loading carries on after a failure so that a single report covers them all. Linking and checking
 * run once the files are read, then the translatable texts are collected and translated. A start
 * with errors ends in a report and the failure callback.
 */
#include "game/services/data_registry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/platform/platform.h"
#include "game/services/pack_mount.h"

namespace virla {

namespace fs = std::filesystem;

DataRegistry* DataRegistry::instance = nullptr;

// By default texts stay untranslated and assets are looked up through Resources.
DataRegistry::DataRegistry()
    : translate_([](const std::string& s) { return s; }),
      asset_exists_([](const std::string& p) { return Resources::exists(p); }),
      pack_available_([] { return PackMount::available(); }) {}

bool DataRegistry::asset_exists(const std::string& path) const { return asset_exists_(path); }

bool DataRegistry::load_all(const std::string& folder_arg) {
    const std::string folder =
        folder_arg.empty() ? (fs::path(Resources::root()) / DATA_DIR).string() : folder_arg;
    progression.reset();
    appearance.reset();
    talents.reset();
    items.clear();
    skills.clear();
    mobs.clear();
    loot_tables.clear();
    sets.clear();
    vendors.clear();
    quests.clear();
    quest_givers.clear();
    errors.clear();
    warnings.clear();
    // These entries point into the records dropped above, so they must not outlive them;
    // collect_texts_ gathers new ones after the load.
    collected_.clear();

    Json doc;
    if (read_json_(folder, "progression.json", true, &doc)) {
        ErrorList file_errors;
        progression = ProgressionConfig::from_dict(doc, file_errors);
        add_errors_("progression.json", file_errors);
    }
    load_list_(folder, "items.json", items);
    load_list_(folder, "skills.json", skills);
    load_list_(folder, "mobs.json", mobs);
    load_list_(folder, "loot_tables.json", loot_tables);
    load_list_(folder, "sets.json", sets);
    load_list_(folder, "vendors.json", vendors);
    load_quests_(folder);
    if (read_json_(folder, "appearance.json", true, &doc)) {
        ErrorList file_errors;
        appearance = AppearanceDef::from_dict(doc, file_errors);
        add_errors_("appearance.json", file_errors);
    }
    if (read_json_(folder, "talents.json", true, &doc)) {
        ErrorList file_errors;
        talents = TalentsDef::from_dict(doc, file_errors);
        add_errors_("talents.json", file_errors);
    }

    // These steps come after all the files have been read, so the order of loading does not matter
    // to them.
    link_sets_();
    link_talents_();
    check_references_();
    check_quests_();
    check_techniques_();
    check_piece_bones_();
    check_shape_bones_();
    check_models_();

    // Collecting has to come first, because relocalize() only touches the texts collected so far.
    collect_texts_();
    relocalize();

    // Only errors block the start; warnings are logged and the data still counts as valid.
    is_valid = errors.empty();
    for (const auto& e : errors) log::error("[data] " + e);
    for (const auto& w : warnings) log::warning("[data] " + w);
    return is_valid;
}

// Returns false with exactly one error added, or true with the document moved into out. On failure
// out keeps its old content, so callers must not use it then.
bool DataRegistry::read_json_(const std::string& folder, const std::string& file, bool want_object, Json* out) {
    const std::string path = (fs::path(folder) / file).string();
    std::string text;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        errors.push_back(strf("%s: no existe (%s)", {file, path}));
        return false;
    }
    if (!file_exists(path) || !read_text_file(path, &text)) {
        errors.push_back(strf("%s: no se puede leer (%s)", {file, path}));
        return false;
    }
    JsonParseResult parsed = parse_json(text, {DATA_JSON_DEPTH});
    if (!parsed.ok) {
        errors.push_back(strf("%s: JSON inválido en la línea %d: %s", {file, parsed.line, parsed.message}));
        return false;
    }
    if (want_object ? !parsed.value.is_object() : !parsed.value.is_array()) {
        errors.push_back(strf("%s: tiene que ser %s", {file, want_object ? "un objeto" : "una lista"}));
        return false;
    }
    *out = std::move(parsed.value);
    return true;
}

// A bad element is reported and skipped, so the rest of the list still loads. Positions in the
// messages count from 0, and a record whose id the target refuses is reported as repeated.
template <class T>
void DataRegistry::fill_(const Json& list, OrderedMap<T>& target, ErrorList& file_errors) {
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& element = list[i];
        if (!element.is_object()) {
            file_errors.push_back(strf("elemento %d: tiene que ser un objeto", {i}));
            continue;
        }
        std::shared_ptr<T> record = T::from_dict(element, file_errors);
        if (!record) continue;
        if (!target.add(record->id, record)) file_errors.push_back(strf("id repetido '%s'", {record->id}));
    }
}

template <class T>
void DataRegistry::load_list_(const std::string& folder, const std::string& file, OrderedMap<T>& target) {
    Json doc;
    if (!read_json_(folder, file, false, &doc)) return;
    ErrorList file_errors;
    fill_(doc, target, file_errors);
    add_errors_(file, file_errors);
}

void DataRegistry::load_quests_(const std::string& folder) {
    std::error_code ec;
    // This file is optional: when it is absent the quest maps stay empty and no error is added.
    // Once it exists, both of its lists are required, though either may be empty.
    if (!fs::exists(fs::path(folder) / "quests.json", ec)) return;
    Json doc;
    if (!read_json_(folder, "quests.json", true, &doc)) return;
    ErrorList file_errors;
    auto it = doc.find("givers");
    if (it == doc.end() || !it->is_array())
        file_errors.push_back(strf("falta la lista '%s'", {"givers"}));
    else
        fill_(*it, quest_givers, file_errors);
    it = doc.find("quests");
    if (it == doc.end() || !it->is_array())
        file_errors.push_back(strf("falta la lista '%s'", {"quests"}));
    else
        fill_(*it, quests, file_errors);
    add_errors_("quests.json", file_errors);
}

void DataRegistry::add_errors_(const std::string& file, const ErrorList& file_errors) {
    for (const auto& e : file_errors) errors.push_back(file + ": " + e);
}

std::string DataRegistry::error_report() const {
    if (errors.empty()) return "";
    std::string out = strf("Los datos del juego tienen %d error(es) y el juego no puede arrancar:", {errors.size()});
    for (const auto& e : errors) out += "\n- " + e;
    return out;
}

// Translates from the stored source text, not from the text now shown, so it can run again after a
// language change without translating a translation. An entry targets either a plain string field
// or a key inside a container.
void DataRegistry::relocalize() {
    for (auto& c : collected_) {
        std::string text = translate_(c.source);
        if (c.field) {
            *c.field = std::move(text);
        } else if (c.entry) {
            (*c.entry)[c.key] = std::move(text);
        }
    }
}

std::string DataRegistry::summary_line() const {
    size_t nodes = talents ? talents->nodes.size() : 0;
    return strf("[data] %d ítems, %d sets, %d vendedores, %d habilidades, %d enemigos, %d tablas de loot, %d talentos, %d misiones",
                {items.size(), sets.size(), vendors.size(), skills.size(), mobs.size(), loot_tables.size(), nodes,
                 quests.size()});
}

bool DataRegistry::start(const std::string& folder, std::function<void(int)> on_fail) {
    if (load_all(folder)) {
        std::printf("%s\n", summary_line().c_str());
        std::fflush(stdout);
        return true;
    }
    // The default callback exits the process, so the return below is reached only with a callback
    // that comes back.
    fail_startup_(on_fail ? on_fail : [](int code) { std::exit(code); });
    return false;
}

void DataRegistry::fail_startup_(const std::function<void(int)>& on_fail) {
    const std::string report = error_report();
    // The report goes to stderr before the alert, so it is there even without a display. The
    // callback comes last because it may not return.
    std::fprintf(stderr, "[data] %s\n", report.c_str());
    std::fflush(stderr);
    if (platform::has_display()) platform::show_alert("Virla: datos inválidos", report);
    on_fail(1);
}

}  // namespace virla
