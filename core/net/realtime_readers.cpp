/*
 * Turns raw socket text into checked records in stages. frame() bounds and parses the text and
 * yields an event name and a payload; the caller then picks reply, presence_state, presence_diff
 * or broadcast for that payload. What broadcast unwraps goes on to sender and to the reader of the
 * particular event. Small helpers look up and type-check fields, and the first unusable required
 * part ends a read with a Spanish reason. Only MalformedLog keeps anything between calls.
 */
#include "core/net/realtime_readers.h"

#include <algorithm>
#include <cmath>

#include "core/rules/character_state.h"

namespace virla {

namespace {

using L = RealtimeLimits;

// Gives nullptr both for a missing key and for a value that is not an object, so lookups can be
// chained without a check first. A key holding null still gives a pointer, so readers can tell it
// from an absent one. The pointer refers into `object` and must not outlive it.
const Json* field(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// Accepts the nullptr that field() may return. `*out` is written only on success, so a caller's
// default survives a failure.
bool finite_number(const Json* v, double* out) {
    if (!v || !v->is_number()) return false;
    const double d = v->get<double>();
    if (!std::isfinite(d)) return false;
    *out = d;
    return true;
}

// A number that must be there, finite and within [low, high].
bool number_in(const Json& object, const char* name, double low, double high, double* out) {
    double d = 0;
    // The comma expression stores the number only after every test has passed, then yields true.
    // NaN never gets this far, as finite_number has refused it.
    return finite_number(field(object, name), &d) && d >= low && d <= high && ((*out = d), true);
}

// Uses the default limit of 64 bytes, for user ids and skill ids alike.
bool id_field(const Json& object, const char* name, std::string* out) {
    const Json* v = field(object, name);
    if (!v || !v->is_string()) return false;
    const std::string& s = v->get_ref<const std::string&>();
    if (!RealtimeReader::sane_id(s)) return false;
    *out = s;
    return true;
}

bool deep(const Json& value, int limit) { return json_value_depth(value, limit) > limit; }

// A presence map: user id -> {"metas": [...]}.
Read<std::vector<PresenceEntry>> presence_map(const Json& map, const char* what) {
    using R = Read<std::vector<PresenceEntry>>;
    // Null counts as an empty map; presence_diff relies on this for a side that is absent.
    if (map.is_null()) return R::of({});
    if (!map.is_object()) return R::fail(std::string(what) + " no es un objeto");
    if (map.size() > L::PRESENCE_ENTRIES) return R::fail(std::string(what) + ": demasiadas entradas");
    std::vector<PresenceEntry> out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // One bad id refuses the whole map; the entry is not skipped.
        if (!RealtimeReader::sane_id(it.key())) return R::fail(std::string(what) + ": id inválido");
        PresenceEntry e;
        e.user_id = it.key();
        const Json* metas = field(it.value(), "metas");
        // Only the first meta is read, even when a user has several. A user whose metas are
        // missing or empty is still listed, with has_meta false.
        if (metas && metas->is_array() && !metas->empty() && (*metas)[0].is_object()) {
            e.has_meta = true;
            if (const Json* n = field((*metas)[0], "name"); n && n->is_string()) {
                e.has_name = true;
                e.name = RealtimeReader::clean_name(n->get_ref<const std::string&>());
            }
            // Only a real boolean counts: "host": 1 or "true" leaves the entry as not hosting.
            if (const Json* h = field((*metas)[0], "host"); h && h->is_boolean()) e.host = h->get<bool>();
        }
        out.push_back(std::move(e));
    }
    return R::of(std::move(out));
}

}  // namespace

// The limit counts bytes and not characters, so 32 two-byte letters already fill 64. Length is
// tested before the UTF-8 scan, which keeps the scan short.
bool RealtimeReader::sane_id(std::string_view text, size_t bytes) {
    if (text.empty() || text.size() > bytes || !utf8_valid(text)) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // pass for control characters, refusing every accented id.
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// Repairs a name where sane_id would refuse it. The repair comes first so that the loop sees
// well-formed sequences, and the cut comes last so that it counts the final characters. The result
// may be empty or only spaces.
std::string RealtimeReader::clean_name(std::string_view text) {
    std::string s = utf8_repaired(text);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char u = static_cast<unsigned char>(s[i]);
        if (u < 0x20 || u == 0x7f) {
            // In valid UTF-8 a C2 byte always leads a two-byte character, so C2 85 is replaced as
            // a pair by one space. Replacing a single byte would leave a broken sequence.
            out.push_back(' ');
        } else if (u == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
            out.push_back(' ');  // the C1 controls U+0080..U+009F
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return utf8_prefix(out, CharacterState::NAME_LIMIT);
}

// Height is y and has its own uneven range, -500 to 2000, while x and z reach 4000 either way. The
// edges themselves count as inside.
bool RealtimeReader::inside_world(double x, double y, double z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::abs(x) <= L::WORLD_HALF &&
           std::abs(z) <= L::WORLD_HALF && y >= L::WORLD_LOW && y <= L::WORLD_HIGH;
}

// The checks go from cheap to costly: length, then nesting counted on the raw text, then the
// parse. Parsing first would spend memory and stack on a message that is going to be refused.
Read<RealtimeFrame> RealtimeReader::frame(std::string_view text) {
    using R = Read<RealtimeFrame>;
    if (text.size() > L::FRAME_BYTES) return R::fail("mensaje demasiado grande");
    if (json_nesting_depth(text, L::FRAME_DEPTH) > L::FRAME_DEPTH) return R::fail("mensaje demasiado anidado");
    JsonParseResult parsed = parse_json(std::string(text), {L::FRAME_DEPTH});
    if (!parsed.ok) return R::fail("no es JSON");
    const Json& v = parsed.value;
    if (!v.is_object()) return R::fail("no es un objeto");
    RealtimeFrame f;
    const Json* event = field(v, "event");
    if (!event || !event->is_string()) return R::fail("sin evento");
    f.event = event->get<std::string>();
    if (const Json* t = field(v, "topic"); t && t->is_string()) f.topic = t->get<std::string>();
    // An integer ref becomes its decimal text, so 7 and "7" compare equal to the string refs the
    // game sends. Any other type leaves "".
    if (const Json* r = field(v, "ref")) {
        if (r->is_string()) f.ref = r->get<std::string>();
        else if (r->is_number_integer()) f.ref = r->dump();
    }
    // Moves the payload out instead of copying what may be a large record. `v` and `p` refer to
    // the same document, so this must stay the last read of it.
    if (const Json* p = field(v, "payload"); p && p->is_object()) f.payload = std::move(parsed.value["payload"]);
    return R::of(std::move(f));
}

// Never refuses: a missing status stays "" and a missing or null response stays {}. A response of
// any other type is passed on as it came, so callers must check it before use.
Read<ReplyFrame> RealtimeReader::reply(const Json& payload) {
    ReplyFrame r;
    if (const Json* s = field(payload, "status"); s && s->is_string()) r.status = s->get<std::string>();
    if (const Json* resp = field(payload, "response"); resp && !resp->is_null()) r.response = *resp;
    return Read<ReplyFrame>::of(std::move(r));
}

Read<std::vector<PresenceEntry>> RealtimeReader::presence_state(const Json& payload) {
    return presence_map(payload, "presencia");
}

// Both sides must be readable, or neither is given: good joins are dropped when the leaves are
// bad. The reason names the side that failed.
Read<PresenceDiff> RealtimeReader::presence_diff(const Json& payload) {
    using R = Read<PresenceDiff>;
    PresenceDiff d;
    const Json* joins = field(payload, "joins");
    const Json* leaves = field(payload, "leaves");
    // A missing key is passed as null, which presence_map reads as nobody.
    auto j = presence_map(joins ? *joins : Json(), "llegadas");
    if (!j) return R::fail(j.error);
    auto l = presence_map(leaves ? *leaves : Json(), "salidas");
    if (!l) return R::fail(l.error);
    d.joins = std::move(*j.value);
    d.leaves = std::move(*l.value);
    return R::of(std::move(d));
}

// Reads the inner envelope that RealtimeProtocol::broadcast writes. The event name is required and
// held to 32 bytes; a payload that is not an object becomes {}, while one nested too deeply
// refuses the event.
Read<BroadcastFrame> RealtimeReader::broadcast(const Json& payload) {
    using R = Read<BroadcastFrame>;
    const Json* event = field(payload, "event");
    if (!event || !event->is_string() || !sane_id(event->get_ref<const std::string&>(), L::EVENT_NAME_BYTES))
        return R::fail("evento sin nombre");
    BroadcastFrame b;
    b.event = event->get<std::string>();
    if (const Json* p = field(payload, "payload"); p && p->is_object()) {
        if (deep(*p, L::EVENT_DEPTH)) return R::fail("evento demasiado anidado");
        b.payload = *p;
    }
    return R::of(std::move(b));
}

Read<std::string> RealtimeReader::sender(const Json& payload) {
    std::string id;
    if (!id_field(payload, "id", &id)) return Read<std::string>::fail("sin remitente");
    return Read<std::string>::of(std::move(id));
}

// Name and character are both optional, but one that is present with the wrong type, null
// included, refuses the event.
Read<HelloEvent> RealtimeReader::hello(const Json& payload) {
    using R = Read<HelloEvent>;
    if (!payload.is_object()) return R::fail("no es un objeto");
    HelloEvent h;
    if (const Json* n = field(payload, "name")) {
        if (!n->is_string()) return R::fail("nombre inválido");
        h.has_name = true;
        h.name = clean_name(n->get_ref<const std::string&>());
    }
    if (const Json* c = field(payload, "c")) {
        if (!c->is_object()) return R::fail("personaje inválido");
        // Only the outer type and the nesting of the record are checked here; its fields are kept
        // as received.
        if (deep(*c, SAVE_JSON_DEPTH)) return R::fail("personaje demasiado anidado");
        h.character = *c;
    }
    return R::of(std::move(h));
}

// Builds a new object instead of passing the payload on, so unknown keys are dropped. Position and
// yaw are required; the other fields take defaults when absent, but refuse the state when present
// and wrong.
Read<Json> RealtimeReader::state(const Json& payload) {
    using R = Read<Json>;
    if (!payload.is_object()) return R::fail("no es un objeto");
    const Json* p = field(payload, "p");
    if (!p || !p->is_array() || p->size() != 3) return R::fail("posición inválida");
    double xyz[3];
    for (size_t i = 0; i < 3; ++i)
        if (!finite_number(&(*p)[i], &xyz[i])) return R::fail("posición inválida");
    if (!inside_world(xyz[0], xyz[1], xyz[2])) return R::fail("posición fuera del mundo");
    // The highest hit points default to 1 and not 0, unlike the other point fields.
    double yaw = 0, gait = 0, hp = 0, hm = 1, mp = 0, mm = 0;
    if (!number_in(payload, "r", -1000.0, 1000.0, &yaw)) return R::fail("giro inválido");
    if (field(payload, "g") && !number_in(payload, "g", 0.0, 10.0, &gait)) return R::fail("paso inválido");
    // Pairs each key with the variable it fills, so the four share one range test, 0 to 1e9, and
    // the reason can name the key.
    struct Points {
        const char* key;
        double* out;
    } points[] = {{"hp", &hp}, {"hm", &hm}, {"mp", &mp}, {"mm", &mm}};
    for (const Points& pt : points)
        if (field(payload, pt.key) && !number_in(payload, pt.key, 0.0, L::POINTS_MAX, pt.out))
            return R::fail(std::string(pt.key) + " inválido");
    bool sheathed = false;
    if (const Json* s = field(payload, "s")) {
        if (!s->is_boolean()) return R::fail("envainado inválido");
        sheathed = s->get<bool>();
    }
    Json actions = Json::array();
    if (const Json* a = field(payload, "a")) {
        // A list that is too long is refused, not cut: 16 actions pass and 17 lose the whole
        // state.
        if (!a->is_array() || a->size() > L::STATE_ACTIONS) return R::fail("acciones inválidas");
        for (const Json& name : *a) {
            if (!name.is_string() || !sane_id(name.get_ref<const std::string&>(), L::ACTION_BYTES))
                return R::fail("acción inválida");
            actions.push_back(name);
        }
    }
    // Points are floored to whole numbers, 12.7 to 12. The range test above keeps them far inside
    // int64_t, so the casts cannot overflow.
    Json out = {{"p", {xyz[0], xyz[1], xyz[2]}},
                {"r", yaw},
                {"g", gait},
                {"hp", static_cast<int64_t>(std::floor(hp))},
                {"hm", static_cast<int64_t>(std::floor(hm))},
                {"mp", static_cast<int64_t>(std::floor(mp))},
                {"mm", static_cast<int64_t>(std::floor(mm))},
                {"s", sheathed},
                {"a", actions}};
    // A missing or bad id is left out without refusing the state; a caller that needs the sender
    // uses sender().
    if (std::string id; id_field(payload, "id", &id)) out["id"] = id;
    return R::of(std::move(out));
}

Read<SkillEvent> RealtimeReader::skill(const Json& payload) {
    using R = Read<SkillEvent>;
    SkillEvent s;
    if (!id_field(payload, "s", &s.skill)) return R::fail("habilidad inválida");
    const Json* d = field(payload, "d");
    if (!d || !d->is_array() || d->size() != 2) return R::fail("dirección inválida");
    if (!finite_number(&(*d)[0], &s.x) || !finite_number(&(*d)[1], &s.z)) return R::fail("dirección inválida");
    // A loose bound on each component, not a test for unit length: [0, 0] and [2, 2] pass and
    // [2.1, 0] does not. The direction is handed on without being normalised.
    if (std::abs(s.x) > 2.0 || std::abs(s.z) > 2.0) return R::fail("dirección inválida");
    return R::of(std::move(s));
}

Read<AidEvent> RealtimeReader::aid(const Json& payload) {
    using R = Read<AidEvent>;
    AidEvent a;
    if (!id_field(payload, "to", &a.to)) return R::fail("destinatario inválido");
    if (!id_field(payload, "s", &a.skill)) return R::fail("habilidad inválida");
    if (const Json* p = field(payload, "p")) {
        double power = 0;
        if (!finite_number(p, &power)) return R::fail("poder inválido");
        // A finite power outside the range is pulled in, 50 to 10 and 0 to 1, where the other
        // readers would refuse it. An absent power keeps the default of 1.
        a.power = std::clamp(power, 1.0, 10.0);
    }
    return R::of(std::move(a));
}

Read<TravelEvent> RealtimeReader::travel(const Json& payload) {
    using R = Read<TravelEvent>;
    TravelEvent t;
    const Json* place = field(payload, "place");
    if (!place || !place->is_string()) return R::fail("lugar inválido");
    t.place = place->get<std::string>();
    // The place is matched exactly, so a new destination has to be added here before its event is
    // accepted.
    if (t.place != "cumple" && t.place != "back" && t.place != "corral" && t.place != "corral_back")
        return R::fail("lugar desconocido");
    if (const Json* f = field(payload, "f")) {
        if (!f->is_boolean()) return R::fail("fiesta inválida");
        t.party = f->get<bool>();
    }
    // The two corral places need both x and z. For "cumple" and "back" a missing coordinate stays
    // 0, but one that is sent must still lie within the world's half width.
    for (auto [key, out] : {std::pair{"x", &t.x}, std::pair{"z", &t.z}}) {
        if (!field(payload, key)) {
            if (t.place == "corral" || t.place == "corral_back") return R::fail("punto inválido");
            continue;
        }
        if (!number_in(payload, key, -L::WORLD_HALF, L::WORLD_HALF, out)) return R::fail("punto inválido");
    }
    return R::of(std::move(t));
}

Read<HurtEvent> RealtimeReader::hurt(const Json& payload) {
    using R = Read<HurtEvent>;
    HurtEvent h;
    if (!id_field(payload, "to", &h.to)) return R::fail("destinatario inválido");
    if (!number_in(payload, "d", 0.0, 1e6, &h.damage)) return R::fail("daño inválido");
    if (const Json* n = field(payload, "n")) {
        if (!n->is_number_integer()) return R::fail("enemigo inválido");
        // An unsigned value above INT64_MAX would turn into some other id when read as int64_t, so
        // it becomes 0, the same as an absent "n". The test has to come before the conversion.
        h.mob = n->is_number_unsigned() && n->get<uint64_t>() > uint64_t(INT64_MAX) ? 0 : n->get<int64_t>();
    }
    return R::of(std::move(h));
}

// Every part has a fixed place and a missing one is null, so two looks can be compared as whole
// arrays. A record that is not an object gives an empty array, which differs from the row of nulls
// an empty object gives.
Json RealtimeReader::record_look(const Json& c) {
    Json look = Json::array();
    if (!c.is_object()) return look;
    auto part = [&](const char* key) {
        const Json* v = field(c, key);
        return v ? *v : Json();
    };
    look.push_back(part("level"));
    look.push_back(part("appearance"));
    look.push_back(part("shape"));
    for (std::string_view k : CharacterState::LOOK_KEYS) look.push_back(part(std::string(k).c_str()));
    const Json* inv = field(c, "inventory");
    const Json* eq = inv ? field(*inv, "equipment") : nullptr;
    look.push_back(eq ? *eq : Json());
    return look;
}

// Once 256 senders are held, new ones get false as well, so a flood of ids can grow neither the
// set nor the log. clear() makes room again, and senders seen before then count as new.
bool MalformedLog::first(const std::string& sender) {
    if (seen_.count(sender)) return false;
    if (seen_.size() >= MAX_SENDERS) return false;
    seen_.insert(sender);
    return true;
}

}  // namespace virla
