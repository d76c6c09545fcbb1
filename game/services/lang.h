#pragma once
// The player's language: the translation tables, the saved choice, switching,
// and numbers written the way the language writes them.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/scene/signal.h"

namespace virla {

class DataRegistry;

// The translations of the Spanish texts into one language.
struct TranslationTable {
    std::string locale;
    std::unordered_map<std::string, std::string> texts;
};

class Lang {
public:
    // Also the exact header of every translation table.
    static const std::vector<std::string> LANGUAGES;
    // Each language's name in itself, shown untranslated.
    static const std::vector<std::pair<std::string, std::string>> NAMES;
    // The folder of the translation tables inside the data folder.
    static constexpr const char* TABLES = "i18n";
    static constexpr const char* SECTION = "game";
    static constexpr const char* KEY = "language";
    // "settings.cfg" in the per-user data folder.
    static std::string SETTINGS();

    // The one language service of the run (set by the start-up).
    static Lang* instance;

    // A language was saved (found at start) or chosen in this run.
    bool chosen = false;
    std::string settings_path;
    // Emitted by set_language after the switch, before the choice is written.
    Signal<> language_changed;

    Lang();

    // Loads the tables (by default <root>/data/i18n) and activates the saved
    // language, or Spanish when none was saved.
    void start(const std::string& tables_folder = "");

    // "es", "pt" or "en": the active locale's first two letters, "es" for any other.
    std::string current() const;
    // Switches to one of LANGUAGES (any other code is ignored) and, when asked, stores it.
    void set_language(const std::string& code, bool save = true);
    // The value rounded to `decimals`, trailing zeros and a bare point dropped,
    // with a decimal comma except in English.
    std::string num(double value, int decimals = 2) const;
    // The text in the active language, or the text itself.
    std::string translate(const std::string& text) const;
    // Whether a text is a key of the translation tables.
    bool knows(const std::string& text) const;

    // Installs tables in place of the current ones.
    void set_tables(std::vector<TranslationTable> tables) { tables_ = std::move(tables); }

    // The data registry translates with the active language and translates again
    // after every switch.
    void attach(DataRegistry& registry);

    // The operating system's language when it is one of LANGUAGES, else "en".
    static std::string system_language();
    // The saved language of the settings file at path, or "".
    static std::string saved_language(const std::string& path);
    // num for a given language.
    static std::string format_number(double value, int decimals, const std::string& language);

    // The pt and en tables built from every ".csv" file of the folder.
    static std::vector<TranslationTable> load_tables(const std::string& folder);
    // The data rows of every table file of the folder, file after file (by name).
    static std::vector<std::vector<std::string>> rows(const std::string& folder);
    // Comma-separated records with double-quote quoting (quoted fields may hold
    // commas, line breaks and doubled quotes).
    static std::vector<std::vector<std::string>> parse_csv(const std::string& text);

private:
    std::string locale_ = "es";
    std::vector<TranslationTable> tables_;
};

}  // namespace virla
