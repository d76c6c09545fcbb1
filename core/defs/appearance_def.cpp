/*
 * Turns the appearance data into checked tables of options, sliders and body defaults, and answers
 * which option a body ends up with. Loading collects the errors it finds and gives a definition
 * only if it added none, so the queries work on checked data. They build on one another: fits
 * tests an id, pick falls back to the body's default, and option and color read the picked entry.
 * Unknown kinds, bodies or ids give an empty or default result instead of an error.
 */
#include "core/defs/appearance_def.h"

#include <cmath>

#include "core/util/format.h"

namespace virla {

namespace {

// One shared object, so that option() can return a reference even when it finds nothing.
const Json& empty_map() {
    static const Json e = Json::object();
    return e;
}

// The value under key of an object, or nullptr.
const Json* member(const Json& obj, std::string_view key) {
    // Anything that is not an object counts as having no members, so callers can look into nested
    // data without checking each level's type.
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(std::string(key));
    return it == obj.end() ? nullptr : &*it;
}

// A list of exactly n numbers, each within [lo, hi].
bool number_list(const Json& v, size_t n, double lo, double hi) {
    if (!v.is_array() || v.size() != n) return false;
    for (const Json& e : v) {
        if (!e.is_number()) return false;
        double x = e.get<double>();
        // Written as a negated range test so that a NaN, which fails both comparisons, is refused
        // as well.
        if (!(x >= lo && x <= hi)) return false;
    }
    return true;
}

// Reads "height" and "bones" of a shape into a shape map.
Json read_shape(const DictReader& r, bool limit_keys) {
    // Off for sliders, whose height and bones sit beside their other keys; the caller has already
    // checked those against SLIDER_KEYS.
    if (limit_keys) r.only_keys({"height", "bones"});
    Json shape = Json::object();
    // Both keys are set from the start, so a shape that leaves one out still has height 0 and an
    // empty bone map.
    shape["height"] = 0.0;
    shape["bones"] = Json::object();
    if (r.has("height"))
        shape["height"] = r.number("height", -AppearanceDef::MAX_HEIGHT, AppearanceDef::MAX_HEIGHT);
    if (r.has("bones")) {
        DictReader bones = r.reader("bones");
        const double m = AppearanceDef::MAX_BONE_SCALE;
        for (auto it = bones.data->begin(); it != bones.data->end(); ++it) {
            // The limit applies in both directions, so negative scales are accepted. A bad bone is
            // reported and skipped, and the rest are still read so that their errors show up in
            // the same load.
            if (!number_list(*it, 3, -m, m)) {
                bones.error(strf("'%s' tiene que ser [x, y, z] entre -%s y %s", {it.key(), m, m}));
                continue;
            }
            Json v = Json::array();
            // Stored as doubles, whether the data wrote 1 or 1.0.
            for (const Json& e : *it) v.push_back(e.get<double>());
            shape["bones"][it.key()] = std::move(v);
        }
    }
    return shape;
}

// Reads one field of an option entry by its type code into the entry.
void read_field(const DictReader& r, const AppearanceDef::Field& f, Json& entry) {
    const std::string name(f.name);
    switch (f.code) {
        case 's': {
            std::string path = r.string(name);
            // The path is stored even after the error; that does no harm, since any error makes
            // from_dict discard the whole definition.
            if (!path.starts_with(ASSET_PREFIX))
                r.error(strf("'%s' tiene que ser una ruta %s", {name, ASSET_PREFIX}));
            entry[name] = path;
            break;
        }
        case 'S':
            entry[name] = r.string(name);
            break;
        case 'b':
            entry[name] = r.boolean(name);
            break;
        case 'n':
            entry[name] = r.number(name, 0.0, 1.0);
            break;
        case 'P':
            entry[name] = r.string_array(name);
            break;
        case 'f':
            entry[name] = read_shape(r.reader(name), true);
            break;
        case 'c': {
            if (!r.has(name)) {
                r.error(strf("falta el campo '%s'", {name}));
                break;
            }
            const Json& v = r.get(name);
            if (v.is_null()) {
                r.error(strf("'%s' no puede ser null", {name}));
                break;
            }
            if (!number_list(v, 3, 0.0, 1.0)) {
                r.error(strf("'%s' tiene que ser [r, g, b] entre 0 y 1", {name}));
                break;
            }
            // Alpha is not part of the data and is added as 1: [0.2, 0.4, 0.6] becomes [0.2, 0.4,
            // 0.6, 1.0].
            entry[name] = Json::array({v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), 1.0});
            break;
        }
        default:
            break;
    }
}

}  // namespace

std::string_view AppearanceDef::list_of(std::string_view kind) {
    // An unknown kind gives an empty view.
    for (const auto& kl : LISTS)
        if (kl.kind == kind) return kl.list;
    return {};
}

std::vector<AppearanceDef::Field> AppearanceDef::fields_of(std::string_view kind) {
    std::vector<Field> out;
    for (const auto& f : FIELDS)
        if (f.kind == kind) out.push_back(f);
    return out;
}

// Reads in a fixed order: options first, then the checks between furs and patterns, then sliders,
// and the bodies last, because their defaults are tested against the finished options.
std::shared_ptr<AppearanceDef> AppearanceDef::from_dict(const Json& d, ErrorList& errors) {
    const size_t before = errors.size();
    DictReader r(d, "appearance", errors);
    auto a = std::make_shared<AppearanceDef>();

    r.only_keys(FILE_KEYS);
    // Each kind gets its map even when its list is absent, so later lookups by kind find an
    // object.
    for (auto kind : KINDS) a->options[std::string(kind)] = Json::object();

    for (const auto& [kind, list_view] : LISTS) {
        const std::string list(list_view);
        if (!r.has(list)) continue;
        const Json& items = r.array(list);
        const std::vector<Field> fields = fields_of(kind);
        // These three keys are common to all the lists; the fields of the kind are added to them,
        // and any other key is refused.
        std::vector<std::string> allowed = {"id", "name", "bodies"};
        for (const auto& f : fields) allowed.emplace_back(f.name);
        Json& target = a->options[std::string(kind)];
        for (size_t i = 0; i < items.size(); ++i) {
            const Json& e = items[i];
            if (!e.is_object()) {
                r.error(strf("%s[%d] tiene que ser un objeto", {list, i}));
                continue;
            }
            DictReader er(e, strf("%s '%s'", {list, DictReader::id_of(e)}), errors);
            er.only_keys(allowed);
            const std::string id = er.string("id");
            Json entry = Json::object();
            entry["name"] = er.string("name");
            if (er.has("bodies")) entry["bodies"] = er.string_array("bodies");
            for (const auto& f : fields) {
                // Only optional fields may be skipped. A required one that is absent still goes to
                // read_field, where a colour, for example, is reported as missing.
                if (f.optional && !er.has(std::string(f.name))) continue;
                read_field(er, f, entry);
            }
            // Checked after the fields are read, so an entry without an id still has its other
            // errors reported, but it is not stored.
            if (id.empty()) continue;
            if (target.contains(id)) er.error("id repetido");
            target[id] = std::move(entry);
        }
    }

    const Json& patterns = a->options["pattern"];
    // Runs after all the lists are read, so it does not matter whether furs or patterns came
    // first. A fur without "patterns" has no restriction to check.
    for (const auto& [fur_id, fur] : a->options["fur"].items()) {
        const Json* allowed = member(fur, "patterns");
        if (!allowed) continue;
        for (const Json& p : *allowed) {
            if (!patterns.contains(p.get<std::string>()))
                r.error(strf("fur_colors '%s': el patrón '%s' no existe en fur_patterns", {fur_id, p}));
        }
    }

    if (r.has("sliders")) {
        const Json& items = r.array("sliders");
        for (size_t i = 0; i < items.size(); ++i) {
            const Json& e = items[i];
            if (!e.is_object()) {
                r.error(strf("sliders[%d] tiene que ser un objeto", {i}));
                continue;
            }
            DictReader sr(e, DictReader::record_context("sliders", e), errors);
            sr.only_keys(SLIDER_KEYS);
            const std::string id = sr.string("id");
            Json entry = Json::object();
            entry["name"] = sr.string("name");
            entry["low"] = sr.string("low");
            entry["high"] = sr.string("high");
            if (sr.has("bodies")) entry["bodies"] = sr.string_array("bodies");
            Json shape = read_shape(sr, false);
            entry["height"] = shape["height"];
            entry["bones"] = shape["bones"];
            if (id.empty()) continue;
            if (a->sliders.contains(id)) sr.error("id repetido");
            a->sliders[id] = std::move(entry);
        }
    }

    DictReader b = r.reader("bodies");
    for (auto it = b.data->begin(); it != b.data->end(); ++it) {
        const std::string body = it.key();
        DictReader br = b.reader(body);
        br.only_keys(KINDS);
        Json defaults = Json::object();
        for (auto kind_view : KINDS) {
            const std::string kind(kind_view);
            // A kind the body does not name gets no default, and kinds_of then leaves it out for
            // that body.
            if (!br.has(kind)) continue;
            const std::string id = br.string(kind);
            if (id.empty()) continue;
            const std::string list(list_of(kind));
            // A default has to exist and also fit the body, so an id found in the list is still
            // refused if its "bodies" leaves this body out. Only accepted ids are stored, which
            // lets pick return a default without testing it again.
            if (!a->options[kind].contains(id))
                br.error(strf("'%s' no existe en %s", {id, list}));
            else if (!a->fits(kind, body, id))
                br.error(strf("'%s' (%s) no es para '%s'", {id, list, body}));
            else
                defaults[kind] = id;
        }
        a->bodies[body] = std::move(defaults);
    }

    // Compares with the count at entry because the list may already hold errors from elsewhere: 3
    // before and 3 after is a success.
    if (errors.size() != before) return nullptr;
    return a;
}

bool AppearanceDef::entry_fits(const Json& entry, std::string_view body) {
    const Json* list = member(entry, "bodies");
    // No "bodies" list means the entry suits each body, while an empty list suits none.
    if (!list || !list->is_array()) return true;
    for (const Json& b : *list)
        if (b.is_string() && b.get_ref<const std::string&>() == body) return true;
    return false;
}

bool AppearanceDef::fits(std::string_view kind, std::string_view body, std::string_view id) const {
    const Json* list = member(options, kind);
    if (!list) return false;
    const Json* entry = member(*list, id);
    return entry && entry_fits(*entry, body);
}

// Keeps the id when it fits, otherwise takes the body's default for that kind. The result is empty
// when the body is unknown or has no such default.
std::string AppearanceDef::pick(std::string_view kind, std::string_view body, std::string_view id) const {
    if (fits(kind, body, id)) return std::string(id);
    const Json* defaults = member(bodies, body);
    const Json* def = defaults ? member(*defaults, kind) : nullptr;
    return def && def->is_string() ? def->get<std::string>() : std::string();
}

// The reference points into options, or to the shared empty map, so it must not outlive this
// definition.
const Json& AppearanceDef::option(std::string_view kind, std::string_view body, std::string_view id) const {
    const std::string picked = pick(kind, body, id);
    if (picked.empty()) return empty_map();
    const Json* list = member(options, kind);
    const Json* entry = list ? member(*list, picked) : nullptr;
    return entry ? *entry : empty_map();
}

DataColor AppearanceDef::color(std::string_view kind, std::string_view body, std::string_view id) const {
    return color_of(option(kind, body, id), "color", WHITE);
}

std::string AppearanceDef::pick_pattern(std::string_view body, std::string_view fur,
                                        std::string_view pattern) const {
    const std::string picked = pick("pattern", body, pattern);
    // The fur is resolved through option() too, so a fur that does not fit the body is judged by
    // the patterns of the default fur.
    const Json* allowed = member(option("fur", body, fur), "patterns");
    if (!allowed || !allowed->is_array() || allowed->empty()) return picked;
    for (const Json& p : *allowed)
        if (p.is_string() && p.get_ref<const std::string&>() == picked) return picked;
    // A pattern the fur does not allow gives way to the first in its list: with "patterns"
    // ["liso", "rayas"], a picked "manchas" becomes "liso".
    const Json& first = allowed->front();
    return first.is_string() ? first.get<std::string>() : picked;
}

std::vector<std::string> AppearanceDef::kinds_of(std::string_view body) const {
    std::vector<std::string> out;
    const Json* defaults = member(bodies, body);
    if (!defaults) return out;
    // Walks KINDS rather than the stored defaults, so the result follows the order of KINDS.
    for (auto kind : KINDS)
        if (member(*defaults, kind)) out.emplace_back(kind);
    return out;
}

std::vector<std::string> AppearanceDef::sliders_of(std::string_view body) const {
    std::vector<std::string> out;
    for (const auto& [id, entry] : sliders.items())
        if (entry_fits(entry, body)) out.push_back(id);
    return out;
}

DataColor AppearanceDef::color_of(const Json& entry, std::string_view key, DataColor fallback) {
    const Json* v = member(entry, key);
    // Needs at least three values, and the first four present must be numbers, or the fallback is
    // returned. A fourth value is the alpha, which is 1 when absent; anything after it is ignored.
    if (!v || !v->is_array() || v->size() < 3) return fallback;
    for (size_t i = 0; i < v->size() && i < 4; ++i)
        if (!(*v)[i].is_number()) return fallback;
    DataColor c;
    c.r = (*v)[0].get<float>();
    c.g = (*v)[1].get<float>();
    c.b = (*v)[2].get<float>();
    c.a = v->size() >= 4 ? (*v)[3].get<float>() : 1.0f;
    return c;
}

}  // namespace virla
