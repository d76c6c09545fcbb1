/*
 * Builds an item from JSON, with the slot deciding which other fields are required, allowed or
 * refused. from_dict() maps the slot to a Kind, reads the common fields, and then passes the
 * nested sections to helpers that fill the same item and report to the same error list. Reading
 * goes on after a problem, so one pass collects the messages of all sections. A partly filled item
 * exists only inside from_dict(), which returns it only if no message was added.
 */
#include "core/defs/item_def.h"

#include <cmath>

#include "core/util/format.h"

namespace virla {

namespace {

// Groups slots that share the same rules, so all the armour slots become one kind.
enum class Kind { Armor, Cape, Weapon, Shield, Companion, Consumable, Technique, Jewel, Ammo, Unknown };

// Gives Unknown for an empty or unlisted slot without a message, because from_dict() reports the
// slot itself.
Kind kind_of(const std::string& slot) {
    if (in_vocab(ARMOR_SLOTS, slot)) return Kind::Armor;
    if (slot == "back") return Kind::Cape;
    if (slot == "weapon") return Kind::Weapon;
    if (slot == "offhand") return Kind::Shield;
    if (slot == "companion") return Kind::Companion;
    if (slot == "consumable") return Kind::Consumable;
    if (slot == "technique") return Kind::Technique;
    if (slot == "jewel") return Kind::Jewel;
    if (slot == "ammo") return Kind::Ammo;
    return Kind::Unknown;
}

// The kinds that may carry traits and req_stats; techniques may have req_stats as well, which
// from_dict() handles apart.
bool is_gear_kind(Kind k) {
    return k == Kind::Weapon || k == Kind::Armor || k == Kind::Shield || k == Kind::Cape;
}

bool stacks(Kind k) {
    return k == Kind::Consumable || k == Kind::Technique || k == Kind::Jewel || k == Kind::Ammo;
}

const std::vector<std::string> ATTRIBUTES_ONLY = {"str", "agi", "ene", "vit", "def"};

// Required and further allowed value keys of a kind.
struct ValueKeys {
    std::vector<std::string> required;
    std::vector<std::string> optional;
};

// This table drives both the check for unknown keys and the reads in read_values(). A technique
// has two empty lists, so any key in its values is reported. A consumable has no required key
// because its rule is "at least one of three", which read_values() checks.
ValueKeys value_keys(Kind k) {
    switch (k) {
        case Kind::Armor:
        case Kind::Cape: return {{"armor"}, ATTRIBUTES_ONLY};
        case Kind::Weapon:
        case Kind::Companion: return {{"dmg_min", "dmg_max"}, ATTRIBUTES_ONLY};
        case Kind::Shield: return {{"armor", "block"}, ATTRIBUTES_ONLY};
        case Kind::Consumable: return {{}, {"heal_hp", "heal_mp", "respec"}};
        case Kind::Technique: return {{}, {}};
        case Kind::Jewel: return {{"upgrade_from", "upgrade_to"}, {}};
        case Kind::Ammo: return {{"harpoon"}, {}};
        case Kind::Unknown: break;
    }
    return {};
}

// The section may be an empty object, but an attribute that is listed needs a whole number of at
// least 1: {"str": 0} is reported.
void read_req_stats(const DictReader& r, ItemDef& item) {
    DictReader stats = r.reader("req_stats");
    if (!stats.data->is_object()) return;
    for (auto it = stats.data->begin(); it != stats.data->end(); ++it) {
        const std::string& key = it.key();
        if (!in_vocab(ATTRIBUTE_KEYS, key)) {
            stats.error(strf("atributo '%s' inválido (válidos: %s)", {key, vocab_text(ATTRIBUTE_KEYS)}));
            continue;
        }
        item.req_stats[key] = stats.integer(key, 1);
    }
}

// model, ability and cooldown are required. The other three are read only when present, so an
// absent one keeps the value ItemCompanion starts with.
void read_companion(const DictReader& r, ItemDef& item) {
    DictReader c = r.reader("companion");
    c.only_keys(COMPANION_KEYS);
    ItemCompanion& comp = item.companion;
    comp.model = c.string("model");
    comp.ability = c.string("ability");
    // An empty ability has already been reported by string(), so it is skipped here to avoid a
    // second message for the same field.
    if (!comp.ability.empty() && !in_vocab(COMPANION_ABILITIES, comp.ability))
        c.error(strf("ability '%s' inválida (válidas: %s)", {comp.ability, vocab_text(COMPANION_ABILITIES)}));
    comp.cooldown = c.number("cooldown", 0.5, 120.0);
    if (c.has("power")) comp.power = c.number("power", 0.0, 100.0);
    if (c.has("seconds")) comp.seconds = c.number("seconds", 0.0, 60.0);
    if (c.has("radius")) comp.radius = c.number("radius", 0.0, 20.0);
}

void read_values(const DictReader& r, Kind kind, ItemDef& item) {
    // Opened before the Unknown test so that a missing "values" is reported even when the slot is
    // wrong. The key checks are skipped then, since there is no table to check against.
    DictReader v = r.reader("values");
    if (kind == Kind::Unknown) return;
    ValueKeys keys = value_keys(kind);
    if (kind == Kind::Consumable && !v.has("heal_hp") && !v.has("heal_mp") && !v.has("respec"))
        v.error("un consumible necesita heal_hp, heal_mp o respec");
    // Required keys must come first: the loop below tells them from optional ones by index alone.
    // For a shield, indexes 0 and 1 are armor and block, and 2 to 6 are the attributes.
    std::vector<std::string> allowed = keys.required;
    allowed.insert(allowed.end(), keys.optional.begin(), keys.optional.end());
    v.only_keys(allowed);
    for (size_t i = 0; i < allowed.size(); ++i) {
        const std::string& key = allowed[i];
        if (v.has(key))
            item.values[key] = v.number(key, 0.0);
        else if (i < keys.required.size())
            v.number(key, 0.0);  // reports the missing key
    }
    if (kind == Kind::Jewel) {
        // Looks at the raw values because number() accepts fractions and knows nothing of the
        // other key. 3 and 4 pass, 3 and 3 fail, and 1.5 and 2 fail as not whole. When either is
        // missing or not a number, that has been reported and comparing would add noise.
        const Json& from = v.get("upgrade_from");
        const Json& to = v.get("upgrade_to");
        if (from.is_number() && to.is_number() &&
            (!DictReader::is_integer_value(from) || !DictReader::is_integer_value(to) ||
             !(from.get<double>() < to.get<double>())))
            v.error("una joya necesita upgrade_from < upgrade_to, los dos enteros");
    }
    // Equal limits are allowed and give a fixed damage. The type tests matter because value()
    // returns 0 for an absent dmg_max, which would set off this message on top of the one for the
    // missing key.
    if ((kind == Kind::Weapon || kind == Kind::Companion) && v.get("dmg_min").is_number() &&
        v.get("dmg_max").is_number() && item.value("dmg_min") > item.value("dmg_max"))
        v.error("dmg_min no puede ser mayor que dmg_max");
    if (kind == Kind::Shield && v.get("block").is_number()) {
        // The general read above sets only the lower limit of 0, so the upper one is enforced
        // here: 0.99 passes and 1 is refused.
        double block = item.value("block");
        if (block < 0.0 || block >= 1.0) v.error("'block' es una chance: de 0 a 1 (sin incluir el 1)");
    }
}

void read_traits(const DictReader& r, ItemDef& item) {
    DictReader t = r.reader("traits");
    if (!t.data->is_object()) return;
    for (auto it = t.data->begin(); it != t.data->end(); ++it) {
        const std::string& key = it.key();
        if (!in_vocab(QUALITY_KEYS, key)) {
            t.error(strf("rasgo '%s' desconocido (Qualities.EFFECTS)", {key}));
            continue;
        }
        // The small minimum refuses zero and negative traits, so a trait with no effect must be
        // left out of the file.
        item.traits[key] = t.number(key, 0.0001);
    }
}

}  // namespace

std::shared_ptr<ItemDef> ItemDef::from_dict(const Json& d, ErrorList& errors) {
    // The list may already hold messages from earlier entries, so success is judged by whether it
    // grew and not by whether it is empty.
    const size_t before = errors.size();
    DictReader r(d, DictReader::record_context("item", d), errors);
    auto item = std::make_shared<ItemDef>();

    r.only_keys(KEYS);
    item->id = r.string("id");
    item->name = r.string("name");

    item->slot = r.string("slot");
    if (!item->slot.empty() && !in_vocab(virla::SLOTS, item->slot))
        r.error(strf("slot '%s' inválido (válidos: %s)", {item->slot, vocab_text(virla::SLOTS)}));
    const Kind kind = kind_of(item->slot);

    item->tier = r.integer("tier", 0);

    // These kinds may have an empty tree, but the key must still be present. Weapons, shields,
    // companions and techniques need a named one.
    const bool tree_may_be_empty = kind == Kind::Consumable || kind == Kind::Armor || kind == Kind::Cape ||
                                   kind == Kind::Jewel || kind == Kind::Ammo;
    item->tree = r.string("tree", tree_may_be_empty);
    if (!item->tree.empty() && !in_vocab(TREES, item->tree))
        r.error(strf("tree '%s' inválido (válidos: %s)", {item->tree, vocab_text(TREES)}));

    item->req_level = r.integer("req_level", 1);
    item->req_tree_points = r.integer("req_tree_points", 0);
    // Points belong to a tree, so armour with an empty tree has none to count them in.
    if ((kind == Kind::Armor || kind == Kind::Cape) && item->tree.empty() && item->req_tree_points != 0)
        r.error("una armadura para todas las virlas (tree \"\") no puede pedir req_tree_points");

    item->price = r.integer("price", 0);
    item->stack_max = r.integer("stack_max", 1);
    // A weapon with stack_max 5 is reported, while ammo may have any value from 1 up.
    if (!stacks(kind) && item->stack_max != 1)
        r.error("solo los consumibles, las técnicas, las joyas y la munición se apilan (stack_max tiene que ser 1)");

    // A technique must have teaches and may have req_stats. For every other kind the mere presence
    // of teaches is an error, whatever its value.
    if (kind != Kind::Technique) {
        if (r.has("teaches")) r.error("'teaches' es solo para las técnicas (slot 'technique')");
        if (r.has("req_stats")) {
            if (is_gear_kind(kind))
                read_req_stats(r, *item);
            else
                r.error("'req_stats' es para las técnicas, las armas, las armaduras, los escudos y las capas");
        }
    } else {
        item->teaches = r.string("teaches");
        if (r.has("req_stats")) read_req_stats(r, *item);
    }

    // The value is read before the slot is checked, so a wrong type and a wrong slot are both
    // reported in one pass.
    if (r.has("two_handed")) {
        item->two_handed = r.boolean("two_handed");
        if (kind != Kind::Weapon) r.error("'two_handed' es solo para las armas");
    }
    if (r.has("path")) {
        item->path = r.string("path");
        if (kind != Kind::Weapon) r.error("'path' es solo para las armas");
    }

    if (kind == Kind::Shield && item->tree != SHIELD_TREE)
        r.error(strf("un escudo es de la virla '%s' (tree)", {SHIELD_TREE}));
    if (kind == Kind::Companion && item->tree != COMPANION_TREE)
        r.error(strf("un compañero es de la virla '%s' (tree)", {COMPANION_TREE}));

    if (kind != Kind::Companion) {
        if (r.has("companion")) r.error("'companion' es solo para los compañeros (slot 'companion')");
    } else {
        read_companion(r, *item);
    }

    read_values(r, kind, *item);
    // Not optional: reader() reports an item that has no "model" section.
    item_model::read_block(r.reader("model"), *item);

    if (r.has("traits")) {
        if (is_gear_kind(kind))
            read_traits(r, *item);
        else
            r.error("'traits' es para armas, armaduras, escudos y capas");
    }

    // Child readers write to the same list, so this one comparison covers the nested sections too.
    // A missing section counts as well, since its message goes to the shared list before the
    // silent child is made.
    if (errors.size() != before) return nullptr;
    return item;
}

// An absent key and a stored 0 give the same result, so this cannot tell whether the file set the
// value.
double ItemDef::value(std::string_view key) const {
    auto it = values.find(std::string(key));
    return it == values.end() ? 0.0 : it->second;
}

// Called on the main-hand item with the candidate for the other hand as left. For a second weapon,
// this item's own is_offhand_weapon() decides; for anything else, it is enough that this item is
// not two-handed.
bool ItemDef::allows_offhand(const ItemDef& left) const {
    if (left.is_weapon()) return is_offhand_weapon();
    return !is_two_handed();
}

// An item fits the slot it names, and an offhand weapon fits "offhand" as well.
bool ItemDef::fits(std::string_view slot_name) const {
    return slot_name == slot || (slot_name == "offhand" && is_offhand_weapon());
}

// The pointer leads into this item, so writing through it changes the item and it must not be used
// after the item is gone. Any field but "name" gives nullptr, which callers must check.
std::string* ItemDef::text_field(std::string_view field) {
    return field == "name" ? &name : nullptr;
}

}  // namespace virla
