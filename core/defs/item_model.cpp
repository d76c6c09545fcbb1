/*
 * Turns the "model" block of an item into the model fields of its ItemDef. read_block picks a path
 * from the item's slot: armour, and weapons that list "pieces", build ItemPiece entries through
 * read_pieces and read_piece, capes read a style, and other items read one scene. Colours and
 * placement are then filled in whichever path ran. The colour and triple readers share read_three,
 * so a refused list leaves the caller's fallback in place. A refused value adds a message and
 * reading goes on, so one pass can report several problems.
 */
#include "core/defs/item_model.h"

#include "core/defs/item_def.h"
#include "core/util/format.h"

namespace virla {

bool ItemPiece::fits_body(std::string_view body) const {
    if (bodies.empty()) return true;
    for (const auto& b : bodies) {
        if (b == body) return true;
    }
    return false;
}

namespace item_model {

namespace {

// Three numbers of a list, or false (the list reader reports a value that is no list).
bool read_three(const DictReader& r, const std::string& key, bool non_negative, float out[3]) {
    const Json& list = r.array(key);
    if (!r.get(key).is_array()) return false;
    // The loop runs only when the size is 3, so list[i] stays in range, and it stops at the first
    // bad entry. `out` may then be partly written, which is why callers use it only after a true
    // result. Colours have no upper limit: [2, 0.5, 0] passes, [-1, 0, 0] does not.
    bool ok = list.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i) {
        ok = list[i].is_number() && (!non_negative || list[i].get<double>() >= 0.0);
        if (ok) out[i] = static_cast<float>(list[i].get<double>());
    }
    if (!ok) r.error(strf(non_negative ? "'%s' tiene que ser [r, g, b]" : "'%s' tiene que ser [x, y, z]", {key}));
    return ok;
}

// Alpha is kept; only the three colour channels are multiplied.
DataColor scaled(DataColor c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

bool starts_with(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::string path_message(const char* key) {
    return strf("'%s' tiene que ser una ruta %s", {key, ASSET_PREFIX});
}

ItemPiece read_piece(const DictReader& p) {
    ItemPiece piece;
    p.only_keys(PIECE_KEYS);
    piece.mesh = p.string("mesh");
    piece.bone = p.string("bone");
    piece.at = read_triple(p, "at", {});
    if (p.has("along")) piece.along = p.number("along", 0.0, 1.0);
    if (p.has("align")) piece.align = p.boolean("align");
    piece.rotation = read_triple(p, "rotation", {});
    if (p.has("mirror")) piece.mirror = p.boolean("mirror");
    piece.tint = read_optional_color(p, "tint");
    if (p.has("bodies")) piece.bodies = p.string_array("bodies");
    // A single number sets all axes: 2 gives {2, 2, 2}. A list sets each axis, but read_triple
    // lets zero and negatives through, so the positive check follows both forms: [1, 0, 1] is read
    // and then refused for its y.
    if (p.has("scale")) {
        if (p.get("scale").is_number()) {
            float s = static_cast<float>(p.number("scale", 0.01, 100.0));
            piece.scale = {s, s, s};
        } else {
            piece.scale = read_triple(p, "scale", piece.scale);
        }
        if (piece.scale.x <= 0.0f || piece.scale.y <= 0.0f || piece.scale.z <= 0.0f)
            p.error("'scale' tiene que ser positiva");
    }
    if (!piece.mesh.empty() && !starts_with(piece.mesh, ASSET_PREFIX)) p.error(path_message("mesh"));
    if (piece.mirror && !starts_with(piece.bone, "Left") && !starts_with(piece.bone, "Right"))
        p.error("'mirror' necesita un hueso de un lado (Left... o Right...)");
    return piece;
}

void read_pieces(const DictReader& m, ItemDef& item) {
    const Json& list = m.array("pieces");
    if (m.get("pieces").is_array() && list.empty()) m.error("'pieces' no puede estar vacía");
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_object()) {
            // The bad entry is skipped while `i` keeps counting, so messages name positions in the
            // data, and model_pieces can end up shorter than the list.
            m.error(strf("pieces[%d] tiene que ser un objeto", {i}));
            continue;
        }
        item.model_pieces.push_back(read_piece(m.entry("pieces", i, list[i])));
    }
}

}  // namespace

DataColor read_color(const DictReader& r, const std::string& key, DataColor fallback) {
    if (!r.has(key)) return fallback;
    float v[3];
    if (!read_three(r, key, true, v)) return fallback;
    return {v[0], v[1], v[2], 1.0f};
}

std::optional<DataColor> read_optional_color(const DictReader& r, const std::string& key) {
    if (!r.has(key)) return std::nullopt;
    float v[3];
    if (!read_three(r, key, true, v)) return std::nullopt;
    return DataColor{v[0], v[1], v[2], 1.0f};
}

DataVec3 read_triple(const DictReader& r, const std::string& key, DataVec3 fallback) {
    if (!r.has(key)) return fallback;
    float v[3];
    if (!read_three(r, key, false, v)) return fallback;
    return {v[0], v[1], v[2]};
}

void read_block(const DictReader& m, ItemDef& item) {
    m.only_keys(MODEL_KEYS);
    const bool armor = item.is_armor();
    const bool cape = item.is_cape();
    const bool weapon = item.is_weapon();
    // Armour is pieced by its slot alone, a weapon only when the key is present; armour without
    // "pieces" therefore still reaches read_pieces.
    const bool pieced = armor || (weapon && m.has("pieces"));

    for (const char* key : {"tint", "metallic", "roughness", "pieces", "plate", "trim", "glow",
                            "glow_energy", "cloth"}) {
        if (!m.has(key)) continue;
        // Capes share the colour and surface keys with armour but not "pieces", which the cape
        // branch below does not read.
        const bool cape_may = cape && std::string_view(key) != "pieces";
        if (!pieced && !cape_may)
            m.error(strf("'%s' solo se usa en armaduras, capas y guantes arcanos (armas con 'pieces')", {key}));
    }
    if (m.has("style") && !cape) m.error("'style' es solo para las capas");
    for (const char* key : {"rotation", "offset", "scale"}) {
        if (m.has(key) && !weapon && !item.is_shield())
            m.error(strf("'%s' solo se usa en armas y escudos", {key}));
    }

    if (armor) {
        if (m.has("scene")) m.error("'scene' es para armas y pociones: la armadura se ve con 'pieces'");
        read_pieces(m, item);
    } else if (cape) {
        item.model_style = m.string("style", true);
        if (item.model_style.empty()) item.model_style = "plain";
        if (!in_vocab(CAPE_STYLES, item.model_style))
            m.error(strf("style '%s' inválido (válidos: %s)", {item.model_style, vocab_text(CAPE_STYLES)}));
    } else if (pieced) {
        item.model_scene = m.string("scene", true);
        read_pieces(m, item);
    } else {
        // These slots may go without a scene; a shield or a weapon without pieces may not. The
        // prefix check has to skip the empty string they are allowed.
        const bool may_be_empty = item.is_consumable() || item.is_technique() || item.is_jewel() ||
                                  item.is_companion() || item.is_ammo();
        item.model_scene = m.string("scene", may_be_empty);
        if (!item.model_scene.empty() && !starts_with(item.model_scene, ASSET_PREFIX))
            m.error(path_message("scene"));
    }

    item.model_tint = read_color(m, "tint", {1.0f, 1.0f, 1.0f, 1.0f});
    // Without the key the field keeps its negative default, which the 0 to 1 range cannot produce.
    if (m.has("metallic")) item.model_metallic = m.number("metallic", 0.0, 1.0);
    if (m.has("roughness")) item.model_roughness = m.number("roughness", 0.0, 1.0);
    // Order matters: plate falls back to the tint just read, trim to 0.7 of the plate, and cloth
    // to 0.55 of the tint. With only tint [0.5, 0.5, 0.5] given, each channel is 0.5 in plate,
    // 0.35 in trim and 0.275 in cloth.
    item.model_plate = read_color(m, "plate", item.model_tint);
    item.model_trim = read_color(m, "trim", scaled(item.model_plate, 0.7f));
    item.model_glow = read_color(m, "glow", {0.0f, 0.0f, 0.0f, 1.0f});
    if (m.has("glow_energy")) {
        item.model_glow_energy = m.number("glow_energy", 0.0, 16.0);
        if (!m.has("glow")) m.error("'glow_energy' necesita 'glow'");
    }
    item.model_cloth = read_color(m, "cloth", scaled(item.model_tint, 0.55f));
    item.model_rotation = read_triple(m, "rotation", {});
    item.model_offset = read_triple(m, "offset", {});
    if (m.has("scale")) item.model_scale = m.number("scale", 0.01, 100.0);
}

}  // namespace item_model

}  // namespace virla
