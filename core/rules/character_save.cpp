// The character's dictionary form: writing, reading and settling against the data.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/talents_def.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "core/util/log.h"

namespace virla {

namespace {

// Converts KEYS once, on the first call, into the std::string vector handed to only_keys; later
// calls share it.
const std::vector<std::string>& key_list() {
    static const std::vector<std::string> keys(CharacterState::KEYS.begin(), CharacterState::KEYS.end());
    return keys;
}

Json counts_dict(const CharacterState::Counts& counts) {
    Json o = Json::object();
    for (const auto& [id, n] : counts) o[id] = n;
    return o;
}

// Reads an object of whole numbers >= 0 into counts.
void read_counts(const DictReader& r, const std::string& key, CharacterState::Counts& out) {
    DictReader c = r.reader(key);
    // A value that is not an object leaves out as it was.
    if (!c.data->is_object()) return;
    for (auto it = c.data->begin(); it != c.data->end(); ++it) out[it.key()] = c.integer(it.key(), 0);
}

bool finite(double v) { return std::isfinite(v); }

// A number the position's 32-bit floats can hold.
bool float_sized(const Json& v) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // A double can be finite and still too large: 1e300 fails here, because read_ takes the
    // components as float.
    return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max();
}

// Non-finite numbers are written as null: a position or slider left so by an older writer is
// put back to a finite value here, with one note each.
void repair_numbers(Json& m, std::vector<std::string>& notes) {
    const std::string who = m.contains("name") && m["name"].is_string() ? m["name"].get<std::string>() : "?";
    auto pos = m.find("position");
    if (pos != m.end() && pos->is_array() && pos->size() == 3) {
        // The two flags tell a repairable position from a wrong one. [null, 2, 3] holds just nulls
        // and numbers but does not fit, so it becomes the origin; ["a", 2, 3] is left as it is and
        // read_ reports it. One bad component resets all three.
        bool numbers = true, fits = true;
        for (const Json& v : *pos) {
            numbers = numbers && (v.is_null() || v.is_number());
            fits = fits && float_sized(v);
        }
        if (numbers && !fits) {
            notes.push_back(strf("[save] %s tenía una posición no finita: vuelve a (0, 0, 0)", {who}));
            *pos = Json::array({0.0, 0.0, 0.0});
        }
    }
    auto shape = m.find("shape");
    if (shape != m.end() && shape->is_object()) {
        for (auto it = shape->begin(); it != shape->end(); ++it) {
            // Only null is repaired here; a slider value out of range goes on to read_, which
            // reads it with the bounds -1 and 1.
            if (!it->is_null()) continue;
            notes.push_back(strf("[save] %s tenía el deslizador '%s' sin valor: queda en 0", {who, it.key()}));
            *it = 0.0;
        }
    }
}

// A name longer than the creator allows (a hand edit, another tool) is cut to its limit, so no
// plaque, list or log line has to carry it whole.
void cut_name(Json& m, std::vector<std::string>& notes) {
    auto name = m.find("name");
    if (name == m.end() || !name->is_string()) return;
    const std::string& text = name->get_ref<const std::string&>();
    // The limit counts code points, not bytes: "Ñu" counts as 2 although it takes 3 bytes in
    // UTF-8.
    const size_t length = utf8_code_points(text);
    if (length <= CharacterState::NAME_LIMIT) return;
    // The cut goes into a string of its own because text refers into *name, which is overwritten
    // last. The note has to be built before cut is moved away.
    std::string cut = utf8_prefix(text, CharacterState::NAME_LIMIT);
    notes.push_back(strf("[save] %s tenía un nombre de %d letras: queda en las primeras %d",
                         {utf8_escaped(cut), static_cast<int64_t>(length),
                          static_cast<int64_t>(CharacterState::NAME_LIMIT)}));
    *name = std::move(cut);
}

// Looks through the nodes of the talent data whether or not the character has ranks in them, so a
// bar entry survives settle as long as some node still teaches it. Without talent data nothing
// counts as taught.
bool taught_by_talent(const TalentsDef* defs, const std::string& skill) {
    if (!defs) return false;
    for (const auto& [id, node] : defs->nodes) {
        if (node && std::find(node->teaches.begin(), node->teaches.end(), skill) != node->teaches.end())
            return true;
    }
    return false;
}

}  // namespace

// Writes the form that read_ takes back, at the current schema version. technique_items_ is left
// out because settle rebuilds it from the items.
Json CharacterState::to_dict() const {
    Json d = Json::object();
    d["schema_version"] = SCHEMA_VERSION;
    d["name"] = name;
    d["appearance"] = appearance;
    for (std::string_view k : LOOK_KEYS) d[std::string(k)] = *look(k);
    Json s = Json::object();
    // JSON has no NaN or infinity and the library writes them as null, so a non-finite slider is
    // stored as 0, the same value repair_numbers would give it.
    for (const auto& [id, v] : shape) s[id] = finite(v) ? v : 0.0;
    d["shape"] = std::move(s);
    d["level"] = level;
    d["xp"] = xp;
    d["gold"] = gold;
    d["stats"] = counts_dict(stats);
    Json t = Json::object();
    for (const auto& [tree, nodes] : talents) {
        Json n = Json::object();
        for (const auto& [id, r] : nodes) n[id] = r;
        t[tree] = std::move(n);
    }
    d["talents"] = std::move(t);
    d["path"] = path;
    d["learned_skills"] = learned_skills;
    Json bars = Json::object();
    for (const auto& [tree, entries] : skill_bar) bars[tree] = entries;
    d["skill_bar"] = std::move(bars);
    // One non-finite component sends the whole position to the origin, since a mix of old and
    // replaced coordinates would be a different place.
    if (finite(position.x) && finite(position.y) && finite(position.z))
        d["position"] = Json::array({position.x, position.y, position.z});
    else
        d["position"] = Json::array({0.0, 0.0, 0.0});
    d["inventory"] = inventory.to_dict();
    d["stash"] = stash.to_dict();
    // These last four are written only when filled. read_ asks r.has before it reads each of them,
    // so a record without them is still valid.
    if (!kills.empty()) d["kills"] = counts_dict(kills);
    if (!bosses_summoned.empty()) d["bosses_summoned"] = counts_dict(bosses_summoned);
    if (!goose_day.empty()) d["goose_day"] = goose_day;
    if (!quests.is_empty()) d["quests"] = quests.to_dict();
    return d;
}

CharacterPtr CharacterState::from_dict(const Json& d, const ProgressionConfig& cfg, const ItemMap& items,
                                       ErrorList& errors) {
    return read_(d, cfg, items, errors, false);
}

CharacterPtr CharacterState::from_peer(const Json& d, const ProgressionConfig& cfg, const ItemMap& items,
                                       ErrorList& errors) {
    return read_(d, cfg, items, errors, true);
}

// The shared path of from_dict and from_peer. The order matters: migrate brings the record to the
// current keys, the repairs edit the JSON, the reader checks it, and settle fits the finished
// character to cfg and items. Any error added on the way makes the result null.
CharacterPtr CharacterState::read_(const Json& d, const ProgressionConfig& cfg, const ItemMap& items,
                                   ErrorList& errors, bool foreign) {
    // The caller's list may already hold errors, so failure is judged by growth past this size,
    // not by the list being non-empty.
    const size_t start = errors.size();
    Json m = migrate(d, errors);
    if (errors.size() > start) return nullptr;

    // Repairs against the current data, logged once the character is accepted.
    std::vector<std::string> notes;
    if (m.is_object()) {
        // The name is cut first, so that the notes of the repairs after it carry the short one.
        cut_name(m, notes);
        repair_numbers(m, notes);
    }
    // The item notes say whose bag or stash they are about; another player's get the owner
    // from the relabelling below.
    const std::string owner =
        foreign ? "" : (m.contains("name") && m["name"].is_string() ? utf8_escaped(m["name"].get<std::string>()) : "?") + ": ";
    // Repaired in the JSON before Inventory reads it. The label passed on is "X: stash" for a
    // local character named X, and plain "stash" for another player's.
    for (const char* key : {"inventory", "stash"}) {
        auto c = m.find(key);
        if (c != m.end() && c->is_object()) Inventory::repair(*c, items, cfg.upgrade_max, notes, owner + key);
    }

    DictReader r(m, "save", errors);
    r.only_keys(key_list());
    auto c = std::make_shared<CharacterState>();

    c->name = r.string("name", true);
    c->appearance = r.string("appearance", true);
    for (std::string_view k : LOOK_KEYS) *c->look(k) = r.string(std::string(k), true);

    DictReader shape = r.reader("shape");
    if (shape.data->is_object()) {
        for (auto it = shape.data->begin(); it != shape.data->end(); ++it)
            c->shape[it.key()] = shape.number(it.key(), -1.0, 1.0);
    }

    c->level = r.integer("level", 1);
    c->xp = r.integer("xp", 0);
    c->gold = r.integer("gold", 0);
    // With max_level 50, a level 60 character becomes level 50 with xp 0. This has to happen
    // before settle, which compares the spent points with what the level gives. A max_level below
    // 1 turns the check off.
    if (c->level > cfg.max_level && cfg.max_level >= 1) {
        notes.push_back(strf("[save] %s tenía el nivel %d y el máximo ahora es %d: queda en el %d",
                             {c->name, c->level, cfg.max_level, cfg.max_level}));
        c->level = cfg.max_level;
        c->xp = 0;
    }

    const std::string attrs = vocab_text(Formulas::ATTRIBUTES);
    const std::string trees = vocab_text(Formulas::TREES);
    DictReader st = r.reader("stats");
    if (st.data->is_object()) {
        for (auto it = st.data->begin(); it != st.data->end(); ++it) {
            if (!in_vocab(Formulas::ATTRIBUTES, it.key())) {
                // The error is recorded and the loop goes on, so one load names each unknown
                // attribute; the character is still refused further down.
                st.error(strf("atributo '%s' inválido (válidos: %s)", {it.key(), attrs}));
                continue;
            }
            c->stats[it.key()] = st.integer(it.key(), 0);
        }
    }

    DictReader tal = r.reader("talents");
    if (tal.data->is_object()) {
        for (auto it = tal.data->begin(); it != tal.data->end(); ++it) {
            if (!in_vocab(Formulas::TREES, it.key())) {
                tal.error(strf("árbol '%s' inválido (válidos: %s)", {it.key(), trees}));
                continue;
            }
            DictReader tree = tal.reader(it.key());
            if (!tree.data->is_object()) continue;
            // Ranks are read with 1 as their lower bound, where the stats above use 0.
            for (auto n = tree.data->begin(); n != tree.data->end(); ++n)
                c->talents[it.key()][n.key()] = tree.integer(n.key(), 1);
        }
    }

    c->path = r.string("path", true);
    if (!c->path.empty() && !in_vocab(Formulas::TREES, c->path))
        r.error(strf("'path' '%s' inválido (válidos: %s)", {c->path, trees}));

    for (const Json& e : r.array("learned_skills")) {
        if (!e.is_string() || e.get_ref<const std::string&>().empty()) {
            r.error("'learned_skills' tiene que ser una lista de ids de habilidades");
            // One message covers the whole list, so reading stops at the first bad entry.
            break;
        }
        const std::string& id = e.get_ref<const std::string&>();
        // A duplicate is no error: the first occurrence keeps its place and later ones are
        // dropped.
        if (std::find(c->learned_skills.begin(), c->learned_skills.end(), id) == c->learned_skills.end())
            c->learned_skills.push_back(id);
    }

    DictReader bars = r.reader("skill_bar");
    if (bars.data->is_object()) {
        for (auto it = bars.data->begin(); it != bars.data->end(); ++it) {
            if (!in_vocab(Formulas::TREES, it.key())) {
                bars.error(strf("árbol '%s' inválido (válidos: %s)", {it.key(), trees}));
                continue;
            }
            const Json& v = it.value();
            bool ok = v.is_array() && (v.size() == 2 || v.size() == 4 || v.size() == 5);
            for (size_t i = 0; ok && i < v.size(); ++i) ok = v[i].is_string();
            if (!ok) {
                bars.error(strf("'%s' tiene que ser [id de la tecla 1, de la 2, … y de la 5] (vacío = libre)",
                                {it.key()}));
                continue;
            }
            std::vector<std::string> entries;
            // A two-entry bar belongs to keys 3 and 4, so it gets two empty entries in front:
            // ["a", "b"] becomes ["", "", "a", "b"]. The resize then fills up the end to
            // BAR_KEYS.size(), which is all a four-entry bar needs.
            if (v.size() == 2) entries = {"", ""};
            for (const Json& e : v) entries.push_back(e.get<std::string>());
            entries.resize(Techniques::BAR_KEYS.size());
            c->skill_bar[it.key()] = std::move(entries);
        }
    }

    const Json& pos = r.array("position");
    if (pos.size() == 3 && pos[0].is_number() && pos[1].is_number() && pos[2].is_number()) {
        // The components fit a float here, because repair_numbers has already reset a position
        // with larger ones.
        c->position = {pos[0].get<float>(), pos[1].get<float>(), pos[2].get<float>()};
    } else if (r.has("position")) {
        r.error("'position' tiene que ser [x, y, z]");
    }

    for (const char* key : {"inventory", "stash"}) {
        const Json& v = r.get(key);
        Inventory& target = std::string_view(key) == "inventory" ? c->inventory : c->stash;
        if (!v.is_object()) {
            r.error(strf("falta el objeto '%s'", {key}));
            continue;
        }
        // Both ways append to the same errors list, so a bad item in either container refuses the
        // whole character. Another player's containers go through from_peer, which also gets cfg.
        InventoryPtr inv = foreign ? Inventory::from_peer(v, items, errors, cfg, cfg.upgrade_max)
                                   : Inventory::from_dict(v, items, errors, cfg.upgrade_max);
        if (inv) target = std::move(*inv);
    }

    if (r.has("kills")) read_counts(r, "kills", c->kills);
    if (r.has("bosses_summoned")) read_counts(r, "bosses_summoned", c->bosses_summoned);
    if (r.has("goose_day")) c->goose_day = r.string("goose_day", true);
    if (r.has("quests")) c->quests = QuestLog::from_reader(r.reader("quests"));

    // Checked only after all the fields are read, so the caller gets the errors together. The
    // notes are dropped with the refused character.
    if (errors.size() > start) return nullptr;
    // Another player's character: its repairs are that player's, not a local save's.
    std::optional<log::Relabel> theirs;
    // Lives until read_ returns, so it spans settle and its "[save] " warnings as well as the
    // notes logged next.
    if (foreign) theirs.emplace("[save] ", strf("[online] %s: ", {utf8_escaped(c->name)}));
    for (const std::string& note : notes) log::warning(note);
    c->settle(cfg, items);
    return c;
}

// Changes the character in place, in an order where later steps rely on earlier ones: bars are
// checked against the techniques still known, points are counted on the normalized ranks, and the
// path is chosen from the ranks left after a possible reset.
void CharacterState::settle(const ProgressionConfig& cfg, const ItemMap& items) {
    const TalentsDef* defs = talent_defs(cfg);

    // 1. Techniques: remember the teaching items, forget what nothing teaches any more.
    technique_items_.clear();
    // When two items teach the same skill, the one that comes later in items is remembered.
    for (const auto& [id, item] : items) {
        if (item && item->is_technique() && !item->teaches.empty()) technique_items_[item->teaches] = item;
    }
    std::vector<std::string> kept;
    for (const std::string& skill : learned_skills) {
        if (technique_items_.count(skill)) {
            kept.push_back(skill);
        } else {
            log::warning(strf("[save] %s sabía '%s', que ya no enseña ningún objeto: se olvida", {name, skill}));
        }
    }
    learned_skills = std::move(kept);
    for (auto it = skill_bar.begin(); it != skill_bar.end();) {
        bool all_empty = true;
        // An entry stays when it is empty, BAR_NONE, a technique kept above or a skill some talent
        // node teaches. BAR_NONE does not count as empty, so a bar holding nothing else is not
        // erased.
        for (std::string& entry : it->second) {
            bool fine = entry.empty() || entry == BAR_NONE ||
                        std::find(learned_skills.begin(), learned_skills.end(), entry) != learned_skills.end() ||
                        taught_by_talent(defs, entry);
            if (!fine) entry.clear();
            all_empty = all_empty && entry.empty();
        }
        // erase already returns the next position, which is why the for statement has no increment
        // of its own.
        it = all_empty ? skill_bar.erase(it) : std::next(it);
    }

    // 2. A shield (or second weapon) the worn weapon does not allow.
    if (!inventory.offhand_allowed() && inventory.unequip("offhand").empty()) {
        log::warning(strf("[save] %s tenía un escudo con un arma de dos manos: el escudo vuelve a la bolsa", {name}));
    }

    // 3. Ranks of nodes that no longer exist, or filed under the wrong tree.
    if (defs) talents = Talents::normalize(defs, talents);

    // 4. Gear whose unlock or path the loaded ranks do not give.
    stow_locked_slots(cfg);

    // 5, 6. Points beyond what the level gives.
    if (spent_stat_points() > stat_points_total(cfg)) {
        // Logged before the reset, because the message counts the points that are still spent.
        log::warning(strf("[save] %s tenía %d puntos de atributo repartidos y el nivel %d da %d: se devuelven",
                          {name, spent_stat_points(), level, stat_points_total(cfg)}));
        reset_stats();
    }
    // Counted after normalize, so ranks it has dropped no longer weigh in. With 12 points spent
    // where the level gives 10, the whole set goes through reset_talents; there is no trimming by
    // 2.
    if (spent_talent_points() > talent_points_total(cfg)) {
        log::warning(strf("[save] %s tenía %d puntos de talento y el nivel %d da %d: se devuelven",
                          {name, spent_talent_points(), level, talent_points_total(cfg)}));
        reset_talents(nullptr);
    }

    // 7. The virla follows the ranks.
    if (spent_talent_points() == 0) {
        // Also reached when reset_talents has just emptied the ranks, so no path outlives them.
        path.clear();
    } else if (path.empty() || points_in_tree(path) == 0) {
        // A stored path stays while its tree holds at least one point. Otherwise main_path
        // supplies a new one, and it is called with path already empty.
        path.clear();
        path = main_path();
    }
}

}  // namespace virla
