/*
 * Reads and writes a text format of [section] headers and key=value lines, keeping sections and
 * keys in their order. Loading runs from the file through parse, which splits the lines and gives
 * each right-hand side to parse_value, where the spelling alone picks the type. Saving runs back
 * through to_text and replaces the file atomically. The two directions must agree: text is written
 * in quotes and finite reals with a dot or exponent, so that a value comes back with the type it
 * had. Loading, parsing and saving return an error text, or "" on success.
 */
#include "engine/io/config_file.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <system_error>

#include "core/util/float_chars.h"
#include "engine/io/atomic_file.h"

namespace virla {

namespace {

// Characters with a meaning to the parser, such as '=', '[', ';', '#', quotes and spaces, are left
// out, so keys that hold them get quoted.
bool plain_key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '/';
}

// A line break has to be escaped because parse works line by line. The escapes here are the ones
// read_quoted accepts, so a new one must be added to both.
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

std::string key_text(const std::string& key) {
    // A bare empty key is refused by parse, but a quoted one is read back.
    if (key.empty()) return quote(key);
    for (char c : key)
        if (!plain_key_char(c)) return quote(key);
    return key;
}

std::string real_text(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    std::string s = shortest_text(v, false);
    // Without a dot or exponent the number would be read back as an integer: "3" becomes "3.0".
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string value_text(const ConfigValue& v) {
    if (auto b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return real_text(*d);
    return quote(std::get<std::string>(v));
}

std::string trim(const std::string& s) {
    // Including '\r' lets files with Windows line ends parse the same way, since getline removes
    // just the '\n'.
    std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Reads a quoted text starting at s[pos] == '"'; leaves pos after the closing quote.
bool read_quoted(const std::string& s, std::size_t& pos, std::string* out, std::string* error) {
    ++pos;
    out->clear();
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == '"') return true;
        if (c != '\\') {
            *out += c;
            continue;
        }
        // A backslash at the very end has nothing to escape, so the text counts as unterminated.
        if (pos >= s.size()) break;
        char e = s[pos++];
        switch (e) {
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            case '"': *out += '"'; break;
            case '\\': *out += '\\'; break;
            default: *error = std::string("unknown escape \\") + e; return false;
        }
    }
    *error = "unterminated text";
    return false;
}

bool parse_value(const std::string& raw, ConfigValue* out, std::string* error) {
    const std::string t = trim(raw);
    if (t.empty()) {
        *error = "missing value";
        return false;
    }
    // Quotes are checked first, so "true" or "12" in quotes stays text.
    if (t[0] == '"') {
        std::size_t pos = 0;
        std::string text;
        if (!read_quoted(t, pos, &text, error)) return false;
        // The input is already trimmed, so anything left is an error. Comments after a value are
        // not supported: x="a" ; note fails here.
        if (pos != t.size()) {
            *error = "text after the closing quote";
            return false;
        }
        *out = std::move(text);
        return true;
    }
    if (t == "true" || t == "false") {
        *out = (t == "true");
        return true;
    }
    if (t == "inf" || t == "+inf") {
        *out = HUGE_VAL;
        return true;
    }
    if (t == "-inf") {
        *out = -HUGE_VAL;
        return true;
    }
    if (t == "nan") {
        *out = std::nan("");
        return true;
    }
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // std::from_chars does not accept a leading plus sign.
    if (*first == '+') ++first;
    if (first == last) {
        *error = "bad value: " + t;
        return false;
    }
    // A dot or an exponent makes a number real: 1000 is an integer, while 1e3 is the real 1000.0.
    const bool is_real = std::string_view(first, last - first).find_first_of(".eE") != std::string_view::npos;
    if (!is_real) {
        std::int64_t i = 0;
        auto res = std::from_chars(first, last, i);
        // Parsing must use up the whole text, so 12abc is refused. An integer too large for 64
        // bits is an error too and does not turn into a real.
        if (res.ec == std::errc() && res.ptr == last) {
            *out = i;
            return true;
        }
        *error = res.ec == std::errc::result_out_of_range ? "integer out of range: " + t : "bad value: " + t;
        return false;
    }
    double d = 0.0;
    if (read_double(first, last, &d)) {
        *out = d;
        return true;
    }
    *error = "bad value: " + t;
    return false;
}

}  // namespace

const char* config_type_name(const ConfigValue& v) {
    // The cases follow the order of the alternatives in ConfigValue and must change with it.
    switch (v.index()) {
        case 0: return "boolean";
        case 1: return "integer";
        case 2: return "real";
        default: return "text";
    }
}

// Booleans and text are not converted and give the fallback. Integers beyond 2^53 may be rounded.
double config_number(const ConfigValue& v, double fallback) {
    if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v)) return *d;
    return fallback;
}

std::int64_t config_integer(const ConfigValue& v, std::int64_t fallback) {
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) {
        // Casting a double outside the integer's range is undefined. The limit lies just below
        // 2^63, about 9.223e18, so values very near the ends also give the fallback.
        if (!std::isfinite(*d) || std::fabs(*d) >= 9.2e18) return fallback;
        // The cast cuts toward zero: 2.7 gives 2 and -2.7 gives -2.
        return static_cast<std::int64_t>(*d);
    }
    return fallback;
}

// Keeps one object per path for the life of the program. The file is read on the first call; later
// calls return the same object with its changes, saved or not. Holding it by unique_ptr keeps its
// address fixed.
ConfigFile& ConfigFile::shared(const std::string& path) {
    static std::map<std::string, std::unique_ptr<ConfigFile>> files;
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    // Normalizing makes "a.cfg" and "./a.cfg" share one entry. It works on the text of the path,
    // so symbolic links are not resolved.
    const std::string key = ec ? path : abs.lexically_normal().string();
    auto it = files.find(key);
    if (it == files.end()) {
        auto file = std::make_unique<ConfigFile>(path);
        file->load();
        it = files.emplace(key, std::move(file)).first;
    }
    return *it->second;
}

std::string ConfigFile::load() {
    // Old contents go first, so after a failed load the object has no sections and loaded_ is
    // false.
    sections_.clear();
    loaded_ = false;
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        std::error_code ec;
        return std::filesystem::exists(path_, ec) ? "cannot read " + path_ : "no file " + path_;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file is not an error: it parses to no sections and counts as loaded.
    if (in.bad()) return "cannot read " + path_;
    std::string error = parse(ss.str());
    if (!error.empty()) return path_ + ": " + error;
    loaded_ = true;
    return "";
}

std::string ConfigFile::save() const {
    if (path_.empty()) return "no path to save to";
    return write_file_atomic(path_, to_text());
}

std::string ConfigFile::parse(const std::string& text) {
    sections_.clear();
    Section* current = nullptr;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Drops the sections read so far, so a bad line never leaves half a file behind.
    auto fail = [&](const std::string& what) {
        sections_.clear();
        return "line " + std::to_string(number) + ": " + what;
    };
    while (std::getline(in, line)) {
        ++number;
        std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            // The length test refuses "[]". Spaces inside the brackets stay part of the name.
            if (t.back() != ']' || t.size() < 3) return fail("bad section header");
            std::string name = t.substr(1, t.size() - 2);
            // A repeated header goes back to the earlier section, so its keys are merged there and
            // a repeated key takes the last value.
            current = find_(name);
            if (!current) {
                sections_.push_back({name, {}});
                current = &sections_.back();
            }
            continue;
        }
        if (!current) return fail("key outside a section");
        std::string key;
        std::size_t pos = 0;
        std::string error;
        // A quoted key may contain '=', so its end is found by the quotes and the separator is
        // looked for after them.
        if (t[0] == '"') {
            if (!read_quoted(t, pos, &key, &error)) return fail(error);
            while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
            if (pos >= t.size() || t[pos] != '=') return fail("missing '='");
        } else {
            // The first '=' splits the line, so later ones belong to the value: in a="b=c" the key
            // is a.
            pos = t.find('=');
            if (pos == std::string::npos) return fail("missing '='");
            key = trim(t.substr(0, pos));
            if (key.empty()) return fail("missing key");
        }
        ConfigValue value;
        if (!parse_value(t.substr(pos + 1), &value, &error)) return fail(error);
        const std::string section = current->name;
        set(section, key, std::move(value));
        // Looked up again after set, so the loop does not depend on the section's address staying
        // the same.
        current = find_(section);
    }
    return "";
}

// Comments and extra blank lines from a parsed text are not stored, so they do not appear here.
std::string ConfigFile::to_text() const {
    std::string out;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        if (s > 0) out += "\n";
        out += "[" + sections_[s].name + "]\n";
        for (const auto& [key, value] : sections_[s].entries) out += key_text(key) + "=" + value_text(value) + "\n";
    }
    return out;
}

ConfigFile::Section* ConfigFile::find_(const std::string& name) {
    for (auto& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

const ConfigFile::Section* ConfigFile::find_(const std::string& name) const {
    for (const auto& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

bool ConfigFile::has_section(const std::string& section) const { return find_(section) != nullptr; }

bool ConfigFile::has_key(const std::string& section, const std::string& key) const {
    return get(section, key).has_value();
}

std::optional<ConfigValue> ConfigFile::get(const std::string& section, const std::string& key) const {
    if (const Section* s = find_(section))
        for (const auto& [k, v] : s->entries)
            if (k == key) return v;
    return std::nullopt;
}

// The stored value is returned whatever its type, even when the fallback has another one;
// config_number and config_integer cover a mismatch in numbers.
ConfigValue ConfigFile::get(const std::string& section, const std::string& key, const ConfigValue& fallback) const {
    auto v = get(section, key);
    return v ? *v : fallback;
}

// Creates the section when needed. An existing key is replaced in place and keeps its position,
// while a new one goes to the end.
void ConfigFile::set(const std::string& section, const std::string& key, ConfigValue value) {
    Section* s = find_(section);
    if (!s) {
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    for (auto& [k, v] : s->entries)
        if (k == key) {
            v = std::move(value);
            return;
        }
    s->entries.emplace_back(key, std::move(value));
}

// The section stays even when its last key is gone, and is still written as a bare header.
bool ConfigFile::erase_key(const std::string& section, const std::string& key) {
    Section* s = find_(section);
    if (!s) return false;
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
        if (it->first == key) {
            // Erasing invalidates the iterator, so the loop must end here.
            s->entries.erase(it);
            return true;
        }
    return false;
}

void ConfigFile::erase_section(const std::string& section) {
    for (auto it = sections_.begin(); it != sections_.end(); ++it)
        if (it->name == section) {
            sections_.erase(it);
            return;
        }
}

// Empties the object only; the file on disk changes at the next save.
void ConfigFile::clear() { sections_.clear(); }

std::vector<std::string> ConfigFile::sections() const {
    std::vector<std::string> out;
    for (const auto& s : sections_) out.push_back(s.name);
    return out;
}

// An unknown section gives an empty list, just like a section without keys; has_section tells them
// apart.
std::vector<std::string> ConfigFile::keys(const std::string& section) const {
    std::vector<std::string> out;
    if (const Section* s = find_(section))
        for (const auto& e : s->entries) out.push_back(e.first);
    return out;
}

}  // namespace virla
