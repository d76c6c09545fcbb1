/*
 * Keeps the active language, looks texts up in tables read from CSV files, and writes numbers in
 * that language's style. start loads the tables and picks the saved language; set_language changes
 * it later and tells listeners through language_changed. Table data flows from parse_csv through
 * rows, which checks headers and drops unusable rows, to load_tables, which splits the columns
 * into one table per language. A lookup that finds nothing returns the Spanish text, so a missing
 * file or cell shows Spanish instead of failing.
 */
#include "game/services/lang.h"
#include "game/services/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/io/config_file.h"
#include "engine/io/files.h"
#include "engine/platform/platform.h"
#include "game/services/data_registry.h"
#include "game/services/i18n.h"

namespace virla {

namespace fs = std::filesystem;

Lang* Lang::instance = nullptr;

// The order is the column order of the CSV files. The first entry is the key column, and
// load_tables makes tables for the others.
const std::vector<std::string> Lang::LANGUAGES = {"es", "pt", "en"};

const std::vector<std::pair<std::string, std::string>> Lang::NAMES = {
    {"es", "Español"},
    {"pt", "Português"},
    {"en", "English"},
};

namespace {

bool is_language(const std::string& code) {
    return std::find(Lang::LANGUAGES.begin(), Lang::LANGUAGES.end(), code) != Lang::LANGUAGES.end();
}

// Rounds a decimal digit string (no sign, with a point) half away from zero
// to `decimals` places.
std::string round_decimal(const std::string& digits, int decimals) {
    const std::size_t point = digits.find('.');
    // Example with "0.996" and 2 decimals: "0.99" is kept and the next digit, 6, rounds up. Both
    // nines turn to 0, the point is skipped and the leading 0 becomes 1, giving "1.00".
    std::string kept = digits.substr(0, point + 1 + decimals);
    const std::size_t next = point + 1 + decimals;
    const bool up = next < digits.size() && digits[next] >= '5';
    if (decimals == 0) kept.pop_back();  // the point
    if (!up) return kept;
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0; --i) {
        if (kept[i] == '.') continue;
        if (kept[i] == '9') {
            kept[i] = '0';
            continue;
        }
        ++kept[i];
        break;
    }
    // The carry ran past the first digit: "9.99" has become "0.00" and needs a 1 in front to read
    // "10.00".
    if (i < 0) kept.insert(kept.begin(), '1');
    return kept;
}

}  // namespace

std::string Lang::SETTINGS() { return (fs::path(platform::user_data_dir()) / "settings.cfg").string(); }

Lang::Lang() = default;

void Lang::start(const std::string& tables_folder) {
    std::string folder = tables_folder;
    if (folder.empty()) {
        const std::string& root = Resources::root();
        folder = (fs::path(root.empty() ? "." : root) / "data" / TABLES).string();
    }
    tables_ = load_tables(folder);
    // A path set before start is kept, so a caller can use another settings file.
    if (settings_path.empty()) settings_path = SETTINGS();
    const std::string saved = saved_language(settings_path);
    chosen = !saved.empty();
    locale_ = saved.empty() ? "es" : saved;
}

std::string Lang::current() const {
    const std::string two = locale_.substr(0, 2);
    return is_language(two) ? two : "es";
}

void Lang::set_language(const std::string& code, bool save) {
    if (!is_language(code)) return;
    chosen = true;
    locale_ = code;
    // The locale is already switched here, so listeners that call current or translate get the new
    // language.
    language_changed.emit();
    if (!save) return;
    if (settings_path.empty()) settings_path = SETTINGS();
    ConfigFile& file = Settings::shared_file(settings_path);
    file.set(SECTION, KEY, code);
    std::string error = file.save();
    // A failed save is only logged; the new language stays active for this run.
    if (!error.empty()) log::warning(strf("[lang] no se pudo guardar el idioma (%s)", {error}));
    log::info(strf("[lang] idioma: %s", {code}));
}

// load_tables makes no table for "es", so with its tables a Spanish lookup matches no locale and
// returns the text itself.
std::string Lang::translate(const std::string& text) const {
    const std::string lang = current();
    for (const auto& table : tables_) {
        if (table.locale != lang) continue;
        auto it = table.texts.find(text);
        if (it != table.texts.end()) return it->second;
    }
    return text;
}

// Looks in the tables of every language, not just the active one.
bool Lang::knows(const std::string& text) const {
    for (const auto& table : tables_)
        if (table.texts.count(text)) return true;
    return false;
}

std::string Lang::num(double value, int decimals) const { return format_number(value, decimals, current()); }

// In Spanish with 2 decimals, 2.5 gives "2,5", 3.0 gives "3" and -0.001 gives "0". NaN and
// infinity leave first because the rounding below needs digits and a point.
std::string Lang::format_number(double value, int decimals, const std::string& language) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    decimals = std::clamp(decimals, 0, 15);
    // Exact decimal digits of the value, so rounding sees the real remainder.
    char buf[700];
    // The largest double has 309 digits before the point; with the point, 330 decimals and the
    // terminator that makes 641 characters, which fit in the buffer. The long expansion matters
    // for 2.675, which is stored slightly below that value and so rounds to 2.67.
    std::snprintf(buf, sizeof buf, "%.330f", std::fabs(value));
    std::string text = round_decimal(buf, decimals);
    // Without this test a whole number such as "100" would lose its zeros and become "1".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // The sign is added after rounding, so a small negative value that rounds to zero does not
    // show as "-0".
    if (std::signbit(value) && text != "0") text.insert(text.begin(), '-');
    if (language != "en") std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// The translator goes through I18n and so uses Lang::instance, while the signal belongs to this
// object. The registry is held by pointer and must still exist whenever language_changed is
// emitted.
void Lang::attach(DataRegistry& registry) {
    registry.set_translator([](const std::string& text) { return I18n::t(text); });
    DataRegistry* target = &registry;
    language_changed.connect([target] { target->relocalize(); });
}

std::string Lang::system_language() {
    const std::string code = platform::system_language().substr(0, 2);
    return is_language(code) ? code : "en";
}

// A file that can't be read, a missing entry, a value that is not text and an unknown code all
// give "", which start takes as no choice saved.
std::string Lang::saved_language(const std::string& path) {
    // A copy of its own: the shared one may hold other writers' changes not saved yet.
    ConfigFile file(path);
    if (!Settings::read_file(file)) return "";
    auto value = file.get(SECTION, KEY);
    if (!value || !std::holds_alternative<std::string>(*value)) return "";
    const std::string& code = std::get<std::string>(*value);
    return is_language(code) ? code : "";
}

std::vector<std::vector<std::string>> Lang::parse_csv(const std::string& input) {
    std::vector<std::vector<std::string>> records;
    std::string_view text(input);
    // A UTF-8 byte order mark would otherwise stick to the first header cell and make the header
    // check in rows fail.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    std::vector<std::string> record;
    std::string field;
    bool in_quotes = false;
    bool at_field_start = true;
    bool record_open = false;  // something of the current record was read
    auto end_field = [&] {
        record.push_back(std::move(field));
        field.clear();
        at_field_start = true;
    };
    auto end_record = [&] {
        end_field();
        records.push_back(std::move(record));
        record.clear();
        record_open = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_quotes) {
            if (c == '"') {
                // Inside quotes a doubled quote stands for one: "a""b" is read as a"b.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    in_quotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only as its first character; further in, it is kept as
        // ordinary text.
        if (c == '"' && at_field_start) {
            in_quotes = true;
            at_field_start = false;
            record_open = true;
        } else if (c == ',') {
            end_field();
            record_open = true;
        } else if (c == '\n' || c == '\r') {
            // A CR LF pair ends one record, not two. A blank line still gives a record with one
            // empty field, which rows drops later.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            end_record();
        } else {
            field += c;
            at_field_start = false;
            record_open = true;
        }
    }
    // The last record may lack a line break. When the text ends with one, nothing is open and no
    // extra record is added.
    if (record_open || !field.empty()) end_record();
    return records;
}

std::vector<std::vector<std::string>> Lang::rows(const std::string& folder) {
    std::vector<std::vector<std::string>> out;
    std::vector<fs::path> files;
    std::error_code ec;
    // The error code form makes a missing folder yield no rows instead of throwing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == ".csv") files.push_back(p);
    }
    // Directory order is unspecified, and in load_tables a later row replaces an earlier one with
    // the same Spanish text. Sorting makes the winner depend on the file names.
    std::sort(files.begin(), files.end());
    const std::vector<std::string> header = LANGUAGES;
    for (const fs::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        if (in) ss << in.rdbuf();
        if (!in || in.bad() || fs::is_directory(p, ec)) {
            log::error(strf("[lang] no se puede leer %s", {p.string()}));
            continue;
        }
        auto records = parse_csv(ss.str());
        if (records.empty() || records.front() != header) {
            log::error(strf("[lang] %s: el encabezado tiene que ser %s", {p.string(), "es,pt,en"}));
            continue;
        }
        // Record 0 is the header. A row without Spanish text has no key and is left out.
        for (std::size_t i = 1; i < records.size(); ++i)
            if (!records[i].empty() && !records[i][0].empty()) out.push_back(std::move(records[i]));
    }
    return out;
}

std::vector<TranslationTable> Lang::load_tables(const std::string& folder) {
    std::vector<TranslationTable> tables;
    for (std::size_t col = 1; col < LANGUAGES.size(); ++col) tables.push_back({LANGUAGES[col], {}});
    // Column 1, "pt", goes to tables[0] and column 2, "en", to tables[1]. Short rows and empty
    // cells add no entry, so translate falls back to Spanish for them.
    for (const auto& row : rows(folder))
        for (std::size_t col = 1; col < LANGUAGES.size(); ++col)
            if (col < row.size() && !row[col].empty()) tables[col - 1].texts[row[0]] = row[col];
    return tables;
}

}  // namespace virla
