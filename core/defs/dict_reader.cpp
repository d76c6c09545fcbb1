/*
 * Turns JSON values into checked C++ values. The typed reads go through required(), which reports
 * a missing or null key, and then check the type and after that the range. A wrong type yields a
 * fallback, while a number of the right type outside its range is reported and still returned, so
 * callers must judge success by the error list and not by the result. Readers made by reader() and
 * entry() extend the context, so a message carries the path to its value.
 */
#include "core/defs/dict_reader.h"

#include <cmath>

#include "core/util/format.h"

namespace virla {

namespace {
const Json& empty_object() {
    static const Json e = Json::object();
    return e;
}
const Json& empty_array() {
    static const Json e = Json::array();
    return e;
}
const Json& null_value() {
    static const Json e;
    return e;
}
}  // namespace

// Only addresses are kept, so the JSON value and the error list must both outlive the reader; a
// temporary passed as map would leave data dangling.
DictReader::DictReader(const Json& map, std::string ctx, ErrorList& errs)
    : data(&map), context(std::move(ctx)), errors(&errs) {}

void DictReader::error(const std::string& message) const {
    errors->push_back(context + ": " + message);
}

bool DictReader::has(const std::string& key) const {
    return data->is_object() && data->contains(key);
}

// Adds no message, which lets a caller look at a raw value again after a typed read has already
// reported it. A key holding null and an absent key look the same here; has() tells them apart.
const Json& DictReader::get(const std::string& key) const {
    if (!data->is_object()) return null_value();
    auto it = data->find(key);
    return it == data->end() ? null_value() : *it;
}

// Adds one message per stray key, so three unknown keys give three messages. A value that is not
// an object passes without any.
void DictReader::only_keys(std::initializer_list<std::string_view> allowed) const {
    if (!data->is_object()) return;
    for (auto it = data->begin(); it != data->end(); ++it) {
        bool ok = false;
        for (auto a : allowed) ok = ok || a == it.key();
        if (!ok) error(strf("campo desconocido '%s'", {it.key()}));
    }
}

void DictReader::only_keys(const std::vector<std::string>& allowed) const {
    if (!data->is_object()) return;
    for (auto it = data->begin(); it != data->end(); ++it) {
        bool ok = false;
        for (const auto& a : allowed) ok = ok || a == it.key();
        if (!ok) error(strf("campo desconocido '%s'", {it.key()}));
    }
}

// Sets *out only when it returns true, and then it points into the JSON being read. Callers leave
// their pointer uninitialised and must return on false before using it.
bool DictReader::required(const std::string& key, const Json** out) const {
    if (!has(key)) {
        error(strf("falta el campo '%s'", {key}));
        return false;
    }
    const Json& v = (*data)[key];
    if (v.is_null()) {
        error(strf("'%s' no puede ser null", {key}));
        return false;
    }
    *out = &v;
    return true;
}

bool DictReader::is_number_value(const Json& v) { return v.is_number(); }

// A float counts when it has no fraction: 3.0 passes and 3.5 does not. The finite check is needed
// because infinity equals its own floor.
bool DictReader::is_integer_value(const Json& v) {
    if (v.is_number_integer()) return true;
    if (!v.is_number_float()) return false;
    double d = v.get<double>();
    return std::isfinite(d) && d == std::floor(d);
}

bool DictReader::to_int64(const Json& v, int64_t* out) {
    // Unsigned values are tested first because is_number_integer() is also true for them. Read as
    // signed, 9223372036854775808 would wrap to a negative number; here it is refused.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        *out = static_cast<int64_t>(u);
        return true;
    }
    if (v.is_number_integer()) {
        *out = v.get<int64_t>();
        return true;
    }
    if (!is_integer_value(v)) return false;
    double d = v.get<double>();
    // 2^63 itself is out of range; every double below it converts exactly.
    if (d >= 9223372036854775808.0 || d < -9223372036854775808.0) return false;
    *out = static_cast<int64_t>(d);
    return true;
}

// An empty result can mean a missing key, a wrong type or an empty text. The first two are always
// reported, the last only when allow_empty is false.
std::string DictReader::string(const std::string& key, bool allow_empty) const {
    const Json* v;
    if (!required(key, &v)) return "";
    if (!v->is_string()) {
        error(strf("'%s' tiene que ser texto", {key}));
        return "";
    }
    const std::string& s = v->get_ref<const std::string&>();
    if (s.empty() && !allow_empty) error(strf("'%s' no puede estar vacío", {key}));
    return s;
}

int64_t DictReader::integer(const std::string& key, int64_t min_value) const {
    const Json* v;
    if (!required(key, &v)) return min_value;
    int64_t n;
    if (!to_int64(*v, &n)) {
        error(strf("'%s' tiene que ser un número entero", {key}));
        return min_value;
    }
    if (n < min_value) error(strf("'%s' tiene que ser >= %d (vale %d)", {key, min_value, n}));
    return n;
}

// Reads through 64 bits before narrowing, so 3000000000 is reported as a wrong value instead of
// being cut to fit an int. The || order matters: n is set only when to_int64() succeeded.
int DictReader::int32(const std::string& key, int min_value) const {
    const Json* v;
    if (!required(key, &v)) return min_value;
    int64_t n;
    if (!to_int64(*v, &n) || n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) {
        error(strf("'%s' tiene que ser un número entero", {key}));
        return min_value;
    }
    if (n < min_value) error(strf("'%s' tiene que ser >= %d (vale %d)", {key, min_value, n}));
    return static_cast<int>(n);
}

double DictReader::number(const std::string& key, double min_value, double max_value) const {
    const Json* v;
    if (!required(key, &v)) return min_value;
    if (!v->is_number()) {
        error(strf("'%s' tiene que ser un número", {key}));
        return min_value;
    }
    double d = v->get<double>();
    // Both limits are inclusive. Writing the test as a negated "inside" also catches NaN, for
    // which every comparison is false.
    if (!(d >= min_value && d <= max_value))
        error(strf("'%s' tiene que estar entre %s y %s (vale %s)", {key, min_value, max_value, d}));
    return d;
}

bool DictReader::boolean(const std::string& key) const {
    const Json* v;
    if (!required(key, &v)) return false;
    if (!v->is_boolean()) {
        error(strf("'%s' tiene que ser true o false", {key}));
        return false;
    }
    return v->get<bool>();
}

const Json& DictReader::array(const std::string& key) const {
    const Json* v;
    if (!required(key, &v)) return empty_array();
    if (!v->is_array()) {
        error(strf("'%s' tiene que ser una lista", {key}));
        return empty_array();
    }
    return *v;
}

// One bad element discards the whole list with a single message, so a caller never gets a partly
// filled one.
std::vector<std::string> DictReader::string_array(const std::string& key, bool allow_empty_list) const {
    const Json& list = array(key);
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const auto& e : list) {
        if (!e.is_string() || e.get_ref<const std::string&>().empty()) {
            error(strf("'%s' tiene que ser una lista de textos no vacíos", {key}));
            return {};
        }
        out.push_back(e.get<std::string>());
    }
    // The has() test keeps a missing key to the one message that array() has already added.
    if (out.empty() && !allow_empty_list && has(key)) error(strf("'%s' no puede estar vacía", {key}));
    return out;
}

std::pair<float, float> DictReader::range_pair(const std::string& key, double min_value) const {
    auto fallback = std::make_pair(static_cast<float>(min_value), static_cast<float>(min_value));
    if (!has(key)) {
        error(strf("falta el campo '%s'", {key}));
        return fallback;
    }
    const Json& list = array(key);
    if (list.size() != 2 || !list[0].is_number() || !list[1].is_number()) {
        error(strf("'%s' tiene que ser una lista [min, max]", {key}));
        return fallback;
    }
    // The order is checked in double, before narrowing to float. Equal ends are fine: [2, 2]
    // passes, [3, 2] is reported but still returned as read.
    double a = list[0].get<double>(), b = list[1].get<double>();
    if (a < min_value || a > b)
        error(strf("'%s' tiene que cumplir %s <= min <= max (vale %s)", {key, min_value, list}));
    return {static_cast<float>(a), static_cast<float>(b)};
}

// A missing or mistyped section costs one message here. The child then reads an empty object and
// writes to a private list, so the fields it fails to find add nothing to the shared one.
DictReader DictReader::reader(const std::string& key) const {
    std::string child_ctx = context + "." + key;
    const Json* v;
    bool ok = required(key, &v);
    if (ok && !v->is_object()) {
        error(strf("'%s' tiene que ser un objeto", {key}));
        ok = false;
    }
    if (!ok) {
        auto own = std::make_shared<ErrorList>();
        DictReader child(empty_object(), child_ctx, *own);
        // The child holds the list its errors pointer refers to; without this shared ownership the
        // list would be gone once this function returns. Copies of the child share it too.
        child.own_ = own;
        return child;
    }
    return DictReader(*v, child_ctx, *errors);
}

// Works on unchecked input of any JSON type, since the context has to be built before the entry
// itself is validated.
std::string DictReader::id_of(const Json& d) {
    if (d.is_object()) {
        auto it = d.find("id");
        if (it != d.end() && it->is_string()) return it->get<std::string>();
    }
    return "?";
}

std::string DictReader::record_context(std::string_view kind, const Json& d) {
    return std::string(kind) + " '" + id_of(d) + "'";
}

// The index counts from 0, so the second entry of "sliders" under context "looks" is named
// "looks.sliders[1]".
DictReader DictReader::entry(const std::string& key, size_t index, const Json& value) const {
    return DictReader(value, context + "." + key + "[" + std::to_string(index) + "]", *errors);
}

}  // namespace virla
