#pragma once
// Sectioned key/value settings files whose values keep their type:
//
//   [options]
//   volume_master=0.5
//   max_fps=60
//   mute=false
//   quality="alta"
//
// Integers and reals are written apart (a real always shows a point or an
// exponent), so a value reads back with the type it was written with.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace virla {

using ConfigValue = std::variant<bool, std::int64_t, double, std::string>;

// "boolean", "integer", "real" or "text".
const char* config_type_name(const ConfigValue& v);
// The value as a number (integers and reals), else the fallback.
double config_number(const ConfigValue& v, double fallback = 0.0);
// The value as an integer (reals are truncated), else the fallback.
std::int64_t config_integer(const ConfigValue& v, std::int64_t fallback = 0);

class ConfigFile {
public:
    ConfigFile() = default;
    explicit ConfigFile(std::string path) : path_(std::move(path)) {}

    // The one in-memory copy of the file at `path`, shared by everyone who reads or
    // writes one of its sections: each changes its own section here and saves the
    // whole file, so no writer can drop another's section. Read from disk on first use.
    static ConfigFile& shared(const std::string& path);

    const std::string& path() const { return path_; }

    // Replaces the content with the file's. "" on success, else the error text;
    // on failure (missing, unreadable, malformed) the content is left empty.
    std::string load();
    // Whether the last load found and read the file.
    bool loaded() const { return loaded_; }
    // Writes the whole content through an atomic write. "" or the error text.
    std::string save() const;

    // Replaces the content with a parsed text. "" or "line N: ..." (content then empty).
    std::string parse(const std::string& text);
    std::string to_text() const;

    bool has_section(const std::string& section) const;
    bool has_key(const std::string& section, const std::string& key) const;
    std::optional<ConfigValue> get(const std::string& section, const std::string& key) const;
    ConfigValue get(const std::string& section, const std::string& key, const ConfigValue& fallback) const;
    // Adds the section when it is new; a new key goes at the end of its section.
    void set(const std::string& section, const std::string& key, ConfigValue value);
    bool erase_key(const std::string& section, const std::string& key);
    void erase_section(const std::string& section);
    void clear();

    // In file order.
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(const std::string& section) const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, ConfigValue>> entries;
    };
    Section* find_(const std::string& name);
    const Section* find_(const std::string& name) const;

    std::string path_;
    std::vector<Section> sections_;
    bool loaded_ = false;
};

}  // namespace virla
