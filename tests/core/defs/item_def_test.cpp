/*
 * Checks how ItemDef::from_dict turns a JSON object into an item or into a list of messages, and
 * how the finished item answers questions about its slot, hands and looks. Two sources feed the
 * reader: a fixture file of complete items, and small base objects that each case changes with a
 * patch. A rejected object gives a null item plus its messages, compared as exact text in exact
 * order, so a change to the reader's wording or sequence of checks shows up here. The last tests
 * skip the reader and set fields by hand, to look at the item's own rules alone.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "core/defs/item_def.h"
#include "core/defs/set_def.h"
#include "core/util/json.h"

using namespace virla;

namespace {

// The build has to define VIRLA_FIXTURES_DIR as the folder that holds "records". A file that can't
// be opened is not noticed here: the stream yields no characters and the parser gets an empty
// text.
Json load_fixture(const std::string& name) {
    std::ifstream in(std::string(VIRLA_FIXTURES_DIR) + "/records/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}

// One sound object of each kind; cases patch them (a null in a patch removes the key).
const std::map<std::string, const char*> BASES = {
    {"sword", R"({"id": "sword", "name": "Espada", "slot": "weapon", "tier": 0, "tree": "blade",
        "req_level": 1, "req_tree_points": 0, "price": 10, "stack_max": 1,
        "values": {"dmg_min": 2, "dmg_max": 4}, "model": {"scene": "res://w/sword.glb"}})"},
    {"helm", R"({"id": "helm", "name": "Casco", "slot": "head", "tier": 0, "tree": "",
        "req_level": 1, "req_tree_points": 0, "price": 5, "stack_max": 1, "values": {"armor": 3},
        "model": {"pieces": [{"mesh": "res://p/helm.obj", "bone": "Head"}]}})"},
    {"shield", R"({"id": "shield", "name": "Escudo", "slot": "offhand", "tier": 0, "tree": "blade",
        "req_level": 1, "req_tree_points": 0, "price": 5, "stack_max": 1,
        "values": {"armor": 2, "block": 0.2}, "model": {"scene": "res://s/shield.glb"}})"},
    {"cape", R"({"id": "cape", "name": "Capa", "slot": "back", "tier": 0, "tree": "",
        "req_level": 1, "req_tree_points": 0, "price": 5, "stack_max": 1, "values": {"armor": 1},
        "model": {"style": ""}})"},
    {"pet", R"({"id": "pet", "name": "Zorrito", "slot": "companion", "tier": 0, "tree": "bow",
        "req_level": 1, "req_tree_points": 0, "price": 5, "stack_max": 1,
        "values": {"dmg_min": 1, "dmg_max": 2}, "model": {"scene": ""},
        "companion": {"model": "fox", "ability": "slow", "cooldown": 5}})"},
    {"potion", R"({"id": "potion", "name": "Poción", "slot": "consumable", "tier": 0, "tree": "",
        "req_level": 1, "req_tree_points": 0, "price": 5, "stack_max": 20,
        "values": {"heal_hp": 50}, "model": {"scene": ""}})"},
    {"tech", R"({"id": "tech", "name": "Tomo", "slot": "technique", "tier": 0, "tree": "blade",
        "req_level": 1, "req_tree_points": 0, "price": 5, "stack_max": 1, "teaches": "cleave",
        "values": {}, "model": {"scene": ""}})"},
    {"jewel", R"({"id": "jewel", "name": "Joya", "slot": "jewel", "tier": 0, "tree": "",
        "req_level": 1, "req_tree_points": 0, "price": 5, "stack_max": 10,
        "values": {"upgrade_from": 0, "upgrade_to": 3}, "model": {"scene": ""}})"},
    {"ammo", R"({"id": "ammo", "name": "Arpón", "slot": "ammo", "tier": 0, "tree": "",
        "req_level": 1, "req_tree_points": 0, "price": 1, "stack_max": 50,
        "values": {"harpoon": 1}, "model": {"scene": ""}})"},
};

// Applies a JSON merge patch to a freshly parsed base, so cases can't affect each other. Objects
// merge key by key, while lists and plain values are replaced whole: {"values": {"dmg_max": null}}
// on "sword" leaves values with dmg_min 2 alone. As null deletes, a patch can't produce a field
// that holds null. An unknown base name makes at() throw.
Json make(const std::string& base, const char* patch) {
    Json d = Json::parse(BASES.at(base));
    d.merge_patch(Json::parse(patch));
    return d;
}

// The wanted messages are those of this item alone; run_cases puts its own earlier message in
// front of them.
struct Case {
    const char* what;
    const char* base;
    const char* patch;
    std::vector<std::string> want;  // empty: the item is accepted
};

// The list starts with a message from elsewhere, which checks two things: the reader appends
// instead of clearing, and it judges an item by its own messages. A reader that took a non-empty
// list as failure would wrongly reject "a potion stacks", whose list holds the earlier message and
// nothing more.
void run_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        ErrorList errors = {"earlier message"};
        auto item = ItemDef::from_dict(make(c.base, c.patch), errors);
        std::vector<std::string> want = {"earlier message"};
        want.insert(want.end(), c.want.begin(), c.want.end());
        // Whole lists are compared, so an extra, missing or reordered message fails the case, not
        // just a wrong text.
        EXPECT_EQ(errors, want) << c.what;
        // The item must be null exactly when messages were expected: no half-read item comes back
        // with errors, and no silent null without them.
        EXPECT_EQ(item == nullptr, !c.want.empty()) << c.what;
    }
}

}  // namespace

// All entries share one error list, and comparing it with an empty list makes a failure print the
// messages themselves. The pointers are checked afterwards, so that a null result without a
// message is caught as well and named by its index.
TEST(ItemDefFixture, EveryKindReadsWithoutMessages) {
    Json list = load_fixture("items.json");
    ErrorList errors;
    std::vector<std::shared_ptr<ItemDef>> items;
    for (const auto& d : list) items.push_back(ItemDef::from_dict(d, errors));
    EXPECT_EQ(errors, ErrorList{});
    for (size_t i = 0; i < items.size(); ++i) EXPECT_NE(items[i], nullptr) << i;
}

TEST(ItemDefFixture, FieldsKeepTheFileOrderAndValues) {
    Json list = load_fixture("items.json");
    ErrorList errors;
    auto rapier = ItemDef::from_dict(list[0], errors);
    ASSERT_NE(rapier, nullptr);
    EXPECT_EQ(rapier->id, "rapier_t0");
    EXPECT_EQ(rapier->name, "Estoque de aprendiz");
    EXPECT_EQ(rapier->path, "duelist");
    EXPECT_EQ(rapier->value("dmg_max"), 5.0);
    EXPECT_EQ(rapier->value("agi"), 1.0);
    // A key that the item doesn't have reads as 0.0, so callers need no separate check for
    // presence.
    EXPECT_EQ(rapier->value("armor"), 0.0);
    ASSERT_EQ(rapier->req_stats.size(), 2u);
    EXPECT_EQ(rapier->req_stats.begin()->first, "agi");  // file order
    EXPECT_EQ(rapier->req_stats.at("str"), 1);
    ASSERT_EQ(rapier->traits.size(), 2u);
    // By name "attack_speed" would come before "crit", so this check tells the order of the file
    // from a sorted one.
    EXPECT_EQ(rapier->traits.begin()->first, "crit");
    EXPECT_DOUBLE_EQ(rapier->traits.at("attack_speed"), 0.05);
    EXPECT_EQ(rapier->model_scene, "res://assets/weapons/rapier.glb");
    EXPECT_EQ(rapier->model_rotation, (DataVec3{0, 90, 0}));
    // The expected values are float literals because the comparison is by equality; 0.1 as a
    // double is not the same number as 0.1f.
    EXPECT_EQ(rapier->model_offset, (DataVec3{0, 0.1f, 0}));
    EXPECT_DOUBLE_EQ(rapier->model_scale, 1.2);
    EXPECT_EQ(rapier->item_set, nullptr);
    EXPECT_EQ(rapier->teaches_path, "");

    auto pet = ItemDef::from_dict(list[8], errors);
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->companion.model, "fox");
    EXPECT_EQ(pet->companion.ability, "slow");
    EXPECT_EQ(pet->companion.cooldown, 8.0);
    EXPECT_EQ(pet->companion.power, 0.5);
    EXPECT_EQ(pet->companion.seconds, 3.0);
    EXPECT_EQ(pet->companion.radius, 0.0);  // absent

    // A technique carries its requirements in req_stats and req_tree_points, and names what it
    // teaches in teaches.
    auto tome = ItemDef::from_dict(list[11], errors);
    ASSERT_NE(tome, nullptr);
    EXPECT_EQ(tome->teaches, "cleave");
    EXPECT_EQ(tome->req_stats.at("str"), 8);
    EXPECT_EQ(tome->req_tree_points, 4);
    EXPECT_EQ(errors, ErrorList{});
}

// Colours left out of the model are derived from others, and pieces have defaults of their own.
// Entry 6 shows the full chain: plate takes the tint (0.6, 0.6, 0.65), trim is 0.7 of the plate,
// about (0.42, 0.42, 0.455), and cloth is 0.55 of the tint, about (0.33, 0.33, 0.3575).
TEST(ItemDefModel, ColoursAndPiecesWithTheirDefaults) {
    Json list = load_fixture("items.json");
    ErrorList errors;
    auto helm = ItemDef::from_dict(list[6], errors);
    ASSERT_NE(helm, nullptr);
    EXPECT_EQ(helm->model_tint, (DataColor{0.6f, 0.6f, 0.65f, 1.0f}));
    EXPECT_EQ(helm->model_plate, helm->model_tint);
    // The products are written out in float so that they round as the derived colour does; a
    // literal such as 0.42f could differ in the last bit and fail the equality. Alpha stays 1 and
    // is not scaled.
    EXPECT_EQ(helm->model_trim, (DataColor{0.6f * 0.7f, 0.6f * 0.7f, 0.65f * 0.7f, 1.0f}));
    EXPECT_EQ(helm->model_cloth, (DataColor{0.6f * 0.55f, 0.6f * 0.55f, 0.65f * 0.55f, 1.0f}));
    // Without a glow the colour is black while the energy is still 1, so the energy alone doesn't
    // tell whether the item glows.
    EXPECT_EQ(helm->model_glow, (DataColor{0, 0, 0, 1}));
    EXPECT_EQ(helm->model_glow_energy, 1.0);
    EXPECT_EQ(helm->model_metallic, 0.8);
    EXPECT_EQ(helm->model_roughness, 0.35);
    EXPECT_EQ(helm->model_scene, "");
    ASSERT_EQ(helm->model_pieces.size(), 2u);
    const ItemPiece& a = helm->model_pieces[0];
    EXPECT_EQ(a.mesh, "res://assets/pieces/helm.obj");
    EXPECT_EQ(a.bone, "Head");
    EXPECT_EQ(a.at, (DataVec3{0, 0.05f, 0}));
    EXPECT_EQ(a.along, 0.5);
    EXPECT_TRUE(a.align);
    EXPECT_EQ(a.rotation, (DataVec3{10, 0, 0}));
    EXPECT_EQ(a.scale, (DataVec3{0.5f, 0.5f, 0.5f}));  // one number on all axes
    // The tint of a piece is optional, and presence has to be asserted before it is dereferenced.
    // The second piece shows the absent case.
    ASSERT_TRUE(a.tint.has_value());
    EXPECT_EQ(*a.tint, (DataColor{1.2f, 0.9f, 0.2f, 1.0f}));  // above 1 is fine
    EXPECT_EQ(a.bodies, std::vector<std::string>{"gatito"});
    // A list of bodies limits the piece to those named. The second piece has an empty list, which
    // means that it fits every body, not none.
    EXPECT_TRUE(a.fits_body("gatito"));
    EXPECT_FALSE(a.fits_body("perrito"));
    const ItemPiece& b = helm->model_pieces[1];
    EXPECT_EQ(b.scale, (DataVec3{1, 2, 1}));
    EXPECT_EQ(b.at, DataVec3{});
    EXPECT_EQ(b.along, 0.0);
    EXPECT_FALSE(b.align);
    EXPECT_FALSE(b.mirror);
    EXPECT_FALSE(b.tint.has_value());
    EXPECT_TRUE(b.bodies.empty());
    EXPECT_TRUE(b.fits_body("perrito"));

    // This entry counts as gloves because it is a weapon with pieces, and unlike the helm it gives
    // its own glow and energy.
    auto gloves = ItemDef::from_dict(list[4], errors);
    ASSERT_NE(gloves, nullptr);
    EXPECT_TRUE(gloves->is_gloves());
    EXPECT_EQ(gloves->model_glow, (DataColor{0.5f, 0.4f, 1.0f, 1.0f}));
    EXPECT_EQ(gloves->model_glow_energy, 2.5);
    EXPECT_TRUE(gloves->model_pieces[0].mirror);

    // The trim here is 0.7 of (0.2, 0.5, 0.2), about (0.14, 0.35, 0.14). A cape keeps its style by
    // name and is not gloves.
    auto cape = ItemDef::from_dict(list[7], errors);
    ASSERT_NE(cape, nullptr);
    EXPECT_EQ(cape->model_style, "leaf");
    EXPECT_EQ(cape->model_cloth, (DataColor{0.1f, 0.4f, 0.1f, 1.0f}));
    EXPECT_EQ(cape->model_trim, (DataColor{0.2f * 0.7f, 0.5f * 0.7f, 0.2f * 0.7f, 1.0f}));
    EXPECT_FALSE(cape->is_gloves());
    EXPECT_EQ(errors, ErrorList{});
}

// Separates the two sources of the derived colours. In the second case the tint is white and the
// plate (0.5, 0.2, 0): trim follows the plate and becomes (0.35, 0.14, 0), while cloth still
// follows the tint and becomes 0.55 grey. In the third no tint is given, so the plate falls back
// to white and the given trim and cloth stay untouched.
TEST(ItemDefModel, DerivedColoursFollowWhatIsGiven) {
    struct C { const char* model; DataColor plate, trim, cloth; };
    const C cases[] = {
        {R"({"pieces": [{"mesh": "res://p/a.obj", "bone": "Head"}], "tint": [1, 1, 1]})",
         {1, 1, 1, 1}, {0.7f, 0.7f, 0.7f, 1}, {0.55f, 0.55f, 0.55f, 1}},
        {R"({"pieces": [{"mesh": "res://p/a.obj", "bone": "Head"}], "tint": [1, 1, 1], "plate": [0.5, 0.2, 0]})",
         {0.5f, 0.2f, 0, 1}, {0.5f * 0.7f, 0.2f * 0.7f, 0, 1}, {0.55f, 0.55f, 0.55f, 1}},
        {R"({"pieces": [{"mesh": "res://p/a.obj", "bone": "Head"}], "trim": [0, 1, 0], "cloth": [0, 0, 1]})",
         {1, 1, 1, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        Json d = Json::parse(BASES.at("helm"));
        // The model is replaced whole and not merged, so each case must bring its own pieces;
        // armour without them would be rejected before any colour could be compared.
        d["model"] = Json::parse(c.model);
        ErrorList errors;
        auto item = ItemDef::from_dict(d, errors);
        ASSERT_NE(item, nullptr) << c.model;
        EXPECT_EQ(item->model_plate, c.plate) << c.model;
        EXPECT_EQ(item->model_trim, c.trim) << c.model;
        EXPECT_EQ(item->model_cloth, c.cloth) << c.model;
    }
}

// The reader turns an empty style into "plain", so later code has one name for the undecorated
// cape. The style key itself must still be present.
TEST(ItemDefModel, EmptyCapeStyleBecomesPlain) {
    ErrorList errors;
    auto cape = ItemDef::from_dict(make("cape", "{}"), errors);
    ASSERT_NE(cape, nullptr);
    EXPECT_EQ(cape->model_style, "plain");
    auto with_scene = ItemDef::from_dict(make("cape", R"({"model": {"scene": "anything"}})"), errors);
    ASSERT_NE(with_scene, nullptr);  // allowed and ignored
    EXPECT_EQ(with_scene->model_scene, "");
    EXPECT_EQ(errors, ErrorList{});
}

// These are the values of an item that did not come through the reader. They need not satisfy the
// reader's rules: req_level and stack_max are 0 here, though from_dict demands at least 1 for
// both.
TEST(ItemDef, EmptyRecordHasTheFieldDefaults) {
    ItemDef item;
    EXPECT_EQ(item.tier, 0);
    EXPECT_EQ(item.req_level, 0);
    EXPECT_EQ(item.stack_max, 0);
    EXPECT_EQ(item.model_tint, (DataColor{1, 1, 1, 1}));
    EXPECT_EQ(item.model_plate, (DataColor{1, 1, 1, 1}));
    // The default trim and cloth equal what the reader would derive from a white tint: 0.7 and
    // 0.55 on each channel.
    EXPECT_EQ(item.model_trim, (DataColor{0.7f, 0.7f, 0.7f, 1}));
    EXPECT_EQ(item.model_cloth, (DataColor{0.55f, 0.55f, 0.55f, 1}));
    EXPECT_EQ(item.model_glow, (DataColor{0, 0, 0, 1}));
    EXPECT_EQ(item.model_glow_energy, 1.0);
    // A negative metallic can't come from a file, because the reader accepts 0 to 1 there, so it
    // stays distinct from a given 0.
    EXPECT_LT(item.model_metallic, 0.0);
    EXPECT_LT(item.model_roughness, 0.0);
    EXPECT_EQ(item.model_scale, 1.0);
    EXPECT_EQ(item.model_style, "");
    EXPECT_FALSE(item.two_handed);
    EXPECT_EQ(item.value("heal_hp"), 0.0);
    EXPECT_FALSE(item.is_equippable());
    // The result is the address of the item's own field, not a copy, so it is valid no longer than
    // the item is. An unknown name gives null, which callers must check.
    EXPECT_EQ(item.text_field("name"), &item.name);
    EXPECT_EQ(item.text_field("title"), nullptr);
}

// Values that sit right on a limit or look like a mistake but are allowed. Tightening a rule by
// one step should make one of these fail.
TEST(ItemDefReader, AcceptsTheEdgesOfEachRule) {
    // Some rows depend on their base. "helm" may ask tree points because the patch gives it a
    // tree; the weapon may have an empty scene because it has pieces; the potion loses heal_hp but
    // respec still counts as an effect. Others test limits: block 0 is in range, glow_energy 16 is
    // the top value, and 2.0 and 40.0 are read as whole numbers.
    run_cases({
        {"armour with a tree may ask tree points", "helm", R"({"tree": "blade", "req_tree_points": 1})", {}},
        {"a potion stacks", "potion", R"({"stack_max": 99})", {}},
        {"a technique stacks", "tech", R"({"stack_max": 5})", {}},
        {"a jewel stacks", "jewel", R"({"stack_max": 5})", {}},
        {"ammunition stacks", "ammo", R"({"stack_max": 5})", {}},
        {"a shield blocks never", "shield", R"({"values": {"block": 0}})", {}},
        {"whole numbers written as floats", "sword", R"({"tier": 2.0, "req_level": 40.0})", {}},
        {"a cape may be tinted and clothed", "cape", R"({"model": {"tint": [1, 0, 0], "cloth": [0, 1, 0]}})", {}},
        {"a weapon with pieces is a glove with an empty scene", "sword",
         R"({"model": {"scene": "", "pieces": [{"mesh": "res://p/g.obj", "bone": "RightHand"}]}})", {}},
        {"mirror on a side bone", "helm",
         R"({"model": {"pieces": [{"mesh": "res://p/a.obj", "bone": "LeftUpperArm", "mirror": true}]}})", {}},
        {"colour channels above 1", "helm", R"({"model": {"tint": [1.5, 0.2, 0.2]}})", {}},
        {"glow with its energy", "helm", R"({"model": {"glow": [1, 0, 0], "glow_energy": 16}})", {}},
        {"a consumable that only respecs", "potion", R"({"values": {"heal_hp": null, "respec": 1}})", {}},
        {"a potion scene path", "potion", R"({"model": {"scene": "res://i/p.glb"}})", {}},
    });
}

// Most rows break one rule of a sound item, which shows that the fault is reported once and drags
// no other messages along.
TEST(ItemDefReader, ReportsTheItemFields) {
    // The valid slots are listed in the order in which the reader prints them, so adding or moving
    // a slot in the reader means changing this text too.
    const std::string slots =
        "head, chest, legs, hands, feet, weapon, consumable, technique, jewel, offhand, companion, ammo, back";
    // A key patched to null is removed, so those rows expect the message for a missing field, not
    // the one for null. Inside req_stats and traits the reader goes on after a bad key: of "luck",
    // "crit" and "dmg", the first is unknown, the second is not a number, and the third passes
    // without a message. Fields tied to a slot are refused by their presence, before their content
    // matters.
    run_cases({
        {"no id", "sword", R"({"id": null})", {"item '?': falta el campo 'id'"}},
        {"id of another type", "sword", R"({"id": 7})", {"item '?': 'id' tiene que ser texto"}},
        {"unlisted key", "sword", R"({"colour": 1})", {"item 'sword': campo desconocido 'colour'"}},
        {"empty name", "sword", R"({"name": ""})", {"item 'sword': 'name' no puede estar vacío"}},
        {"unknown slot", "sword", R"({"slot": "ring"})",
         {"item 'sword': slot 'ring' inválido (válidos: " + slots + ")"}},
        {"negative tier", "sword", R"({"tier": -1})", {"item 'sword': 'tier' tiene que ser >= 0 (vale -1)"}},
        {"a weapon needs a tree", "sword", R"({"tree": ""})", {"item 'sword': 'tree' no puede estar vacío"}},
        {"a technique needs a tree", "tech", R"({"tree": ""})", {"item 'tech': 'tree' no puede estar vacío"}},
        {"unknown tree", "potion", R"({"tree": "spear"})",
         {"item 'potion': tree 'spear' inválido (válidos: blade, bow, staff, axe)"}},
        {"level 0", "sword", R"({"req_level": 0})", {"item 'sword': 'req_level' tiene que ser >= 1 (vale 0)"}},
        {"fractional level", "sword", R"({"req_level": 1.5})",
         {"item 'sword': 'req_level' tiene que ser un número entero"}},
        {"armour of every tree asks points", "helm", R"({"req_tree_points": 1})",
         {"item 'helm': una armadura para todas las virlas (tree \"\") no puede pedir req_tree_points"}},
        {"a cape of every tree asks points", "cape", R"({"req_tree_points": 2})",
         {"item 'cape': una armadura para todas las virlas (tree \"\") no puede pedir req_tree_points"}},
        {"a weapon stacks", "sword", R"({"stack_max": 5})",
         {"item 'sword': solo los consumibles, las técnicas, las joyas y la munición se apilan (stack_max tiene que ser 1)"}},
        {"stack of 0", "potion", R"({"stack_max": 0})", {"item 'potion': 'stack_max' tiene que ser >= 1 (vale 0)"}},
        {"teaches on a potion", "potion", R"({"teaches": "cleave"})",
         {"item 'potion': 'teaches' es solo para las técnicas (slot 'technique')"}},
        {"a technique without teaches", "tech", R"({"teaches": null})", {"item 'tech': falta el campo 'teaches'"}},
        {"req_stats on a companion", "pet", R"({"req_stats": {"str": 2}})",
         {"item 'pet': 'req_stats' es para las técnicas, las armas, las armaduras, los escudos y las capas"}},
        {"req_stats keys and bounds", "sword", R"({"req_stats": {"luck": 2, "str": 0}})",
         {"item 'sword'.req_stats: atributo 'luck' inválido (válidos: str, agi, ene, vit, def)",
          "item 'sword'.req_stats: 'str' tiene que ser >= 1 (vale 0)"}},
        {"req_stats not an object", "tech", R"({"req_stats": [1]})",
         {"item 'tech': 'req_stats' tiene que ser un objeto"}},
        {"two_handed on a shield", "shield", R"({"two_handed": true})",
         {"item 'shield': 'two_handed' es solo para las armas"}},
        {"two_handed of another type", "sword", R"({"two_handed": 1})",
         {"item 'sword': 'two_handed' tiene que ser true o false"}},
        {"path on a shield", "shield", R"({"path": "guardian"})", {"item 'shield': 'path' es solo para las armas"}},
        {"empty path", "sword", R"({"path": ""})", {"item 'sword': 'path' no puede estar vacío"}},
        {"a shield of the bow", "shield", R"({"tree": "bow"})", {"item 'shield': un escudo es de la virla 'blade' (tree)"}},
        {"a companion of the blade", "pet", R"({"tree": "blade"})",
         {"item 'pet': un compañero es de la virla 'bow' (tree)"}},
        {"companion on a weapon", "sword", R"({"companion": {"model": "fox"}})",
         {"item 'sword': 'companion' es solo para los compañeros (slot 'companion')"}},
        {"traits on a companion", "pet", R"({"traits": {"crit": 0.1}})",
         {"item 'pet': 'traits' es para armas, armaduras, escudos y capas"}},
        {"traits keys and values", "sword", R"({"traits": {"luck": 1, "crit": "x", "dmg": 0.5}})",
         {"item 'sword'.traits: rasgo 'luck' desconocido (Qualities.EFFECTS)",
          "item 'sword'.traits: 'crit' tiene que ser un número"}},
    });
}

// The base companion has just model, ability and cooldown, so the power, seconds and radius in the
// patch are new keys and show that these are optional but bounded.
TEST(ItemDefReader, ReportsTheCompanionBlock) {
    // Unknown keys are reported before any range, even though "x" is written last in its patch.
    // The cooldown has a lower limit above zero: 0.1 is refused because the range starts at 0.5.
    run_cases({
        {"no block", "pet", R"({"companion": null})", {"item 'pet': falta el campo 'companion'"}},
        {"unknown ability", "pet", R"({"companion": {"ability": "fly"}})",
         {"item 'pet'.companion: ability 'fly' inválida (válidas: distract, slow, stun, burn, push)"}},
        {"cooldown too short", "pet", R"({"companion": {"cooldown": 0.1}})",
         {"item 'pet'.companion: 'cooldown' tiene que estar entre 0.5 y 120.0 (vale 0.1)"}},
        {"ranges of the optional keys", "pet", R"({"companion": {"power": 101, "seconds": 61, "radius": 21, "x": 1}})",
         {"item 'pet'.companion: campo desconocido 'x'",
          "item 'pet'.companion: 'power' tiene que estar entre 0.0 y 100.0 (vale 101.0)",
          "item 'pet'.companion: 'seconds' tiene que estar entre 0.0 y 60.0 (vale 61.0)",
          "item 'pet'.companion: 'radius' tiene que estar entre 0.0 y 20.0 (vale 21.0)"}},
        {"missing model", "pet", R"({"companion": {"model": null}})",
         {"item 'pet'.companion: falta el campo 'model'"}},
    });
}

// The allowed keys of "values" depend on the slot: dmg_min belongs to a weapon but is unknown on
// armour, and a technique may have none at all.
TEST(ItemDefReader, ReportsTheValuesBlockByKind) {
    // Checks between two fields are skipped when one of them is missing, so a jewel without
    // upgrade_to gets one message and not two. Most patches lean on the base values: dmg_min 5
    // fails against the sword's dmg_max 4, and 3 against the companion's 2. An upgrade_to of 3.5
    // is larger than 0 but fails for not being whole. With an unknown slot no rule can be chosen,
    // so "zzz" goes unreported.
    run_cases({
        {"no values", "sword", R"({"values": null})", {"item 'sword': falta el campo 'values'"}},
        {"values not an object: reported once", "potion", R"({"values": [1]})",
         {"item 'potion': 'values' tiene que ser un objeto"}},
        {"weapon without damage", "sword", R"({"values": {"dmg_max": null}})",
         {"item 'sword'.values: falta el campo 'dmg_max'"}},
        {"weapon damage the wrong way round", "sword", R"({"values": {"dmg_min": 5}})",
         {"item 'sword'.values: dmg_min no puede ser mayor que dmg_max"}},
        {"companion damage the wrong way round", "pet", R"({"values": {"dmg_min": 3}})",
         {"item 'pet'.values: dmg_min no puede ser mayor que dmg_max"}},
        {"negative value", "helm", R"({"values": {"vit": -1}})",
         {"item 'helm'.values: 'vit' tiene que estar entre 0.0 y inf (vale -1.0)"}},
        {"armour key outside its kind", "helm", R"({"values": {"dmg_min": 1}})",
         {"item 'helm'.values: campo desconocido 'dmg_min'"}},
        {"a technique's values must be empty", "tech", R"({"values": {"dmg_min": 1, "str": 2}})",
         {"item 'tech'.values: campo desconocido 'dmg_min'", "item 'tech'.values: campo desconocido 'str'"}},
        {"a consumable without effect", "potion", R"({"values": {"heal_hp": null}})",
         {"item 'potion'.values: un consumible necesita heal_hp, heal_mp o respec"}},
        {"the consumable message comes before unlisted keys", "potion", R"({"values": {"heal_hp": null, "armor": 1}})",
         {"item 'potion'.values: un consumible necesita heal_hp, heal_mp o respec",
          "item 'potion'.values: campo desconocido 'armor'"}},
        {"jewel from equals to", "jewel", R"({"values": {"upgrade_from": 2, "upgrade_to": 2}})",
         {"item 'jewel'.values: una joya necesita upgrade_from < upgrade_to, los dos enteros"}},
        {"jewel to not whole", "jewel", R"({"values": {"upgrade_to": 3.5}})",
         {"item 'jewel'.values: una joya necesita upgrade_from < upgrade_to, los dos enteros"}},
        {"jewel missing a bound: reported once", "jewel", R"({"values": {"upgrade_to": null}})",
         {"item 'jewel'.values: falta el campo 'upgrade_to'"}},
        {"shield block of 1", "shield", R"({"values": {"block": 1}})",
         {"item 'shield'.values: 'block' es una chance: de 0 a 1 (sin incluir el 1)"}},
        {"shield without block", "shield", R"({"values": {"block": null}})",
         {"item 'shield'.values: falta el campo 'block'"}},
        {"ammunition without harpoon", "ammo", R"({"values": {"harpoon": null}})",
         {"item 'ammo'.values: falta el campo 'harpoon'"}},
        {"unknown slot reads nothing of its values", "sword", R"({"slot": "ring", "values": {"zzz": 1}})",
         {"item 'sword': slot 'ring' inválido (válidos: head, chest, legs, hands, feet, weapon, consumable, "
          "technique, jewel, offhand, companion, ammo, back)"}},
    });
}

// Which model keys are allowed depends on the slot, and for weapons also on whether there are
// pieces.
TEST(ItemDefReader, ReportsTheModelBlock) {
    // The %s is a marker that the lambda below replaces as text; no printf-style formatting takes
    // place.
    const char* tint_only = "'%s' solo se usa en armaduras, capas y guantes arcanos (armas con 'pieces')";
    // Builds the message for a colour or pieces key used on the wrong kind of item. The template
    // is copied on each call, since replace changes the string in place.
    auto only = [&](const std::string& ctx, const std::string& key) {
        std::string t = tint_only;
        return ctx + ": " + t.replace(t.find("%s"), 2, key);
    };
    // A misplaced key is refused for being there, whatever it holds: an empty pieces list on a
    // shield and an offset of zeros on armour are both errors. Several messages follow the
    // reader's fixed order and not the patch, so metallic comes before cloth although the patch
    // writes cloth first. Such a key is reported for its place alone, with no second message about
    // its value.
    run_cases({
        {"no model", "sword", R"({"model": null})", {"item 'sword': falta el campo 'model'"}},
        {"unlisted model key", "sword", R"({"model": {"mesh": "x"}})", {"item 'sword'.model: campo desconocido 'mesh'"}},
        {"tint on a shield", "shield", R"({"model": {"tint": [1, 0, 0]}})", {only("item 'shield'.model", "tint")}},
        {"colour keys on a plain weapon, in their order", "sword", R"({"model": {"cloth": [1, 0, 0], "metallic": 0.5}})",
         {only("item 'sword'.model", "metallic"), only("item 'sword'.model", "cloth")}},
        {"pieces on a cape", "cape", R"({"model": {"pieces": [{"mesh": "res://p/a.obj", "bone": "Head"}]}})",
         {only("item 'cape'.model", "pieces")}},
        {"pieces on a shield", "shield", R"({"model": {"pieces": []}})", {only("item 'shield'.model", "pieces")}},
        {"style on armour", "helm", R"({"model": {"style": "leaf"}})", {"item 'helm'.model: 'style' es solo para las capas"}},
        {"offset on armour", "helm", R"({"model": {"offset": [0, 0, 0]}})",
         {"item 'helm'.model: 'offset' solo se usa en armas y escudos"}},
        {"rotation and scale on a cape", "cape", R"({"model": {"rotation": [0, 0, 0], "scale": 2}})",
         {"item 'cape'.model: 'rotation' solo se usa en armas y escudos",
          "item 'cape'.model: 'scale' solo se usa en armas y escudos"}},
        {"armour with an empty scene", "helm", R"({"model": {"scene": ""}})",
         {"item 'helm'.model: 'scene' es para armas y pociones: la armadura se ve con 'pieces'"}},
        {"cape without style", "cape", R"({"model": {"style": null}})", {"item 'cape'.model: falta el campo 'style'"}},
        {"unknown cape style", "cape", R"({"model": {"style": "stars"}})",
         {"item 'cape'.model: style 'stars' inválido (válidos: plain, leaf, crown, flame, diamond, shield, feather, moon)"}},
        {"potion without scene", "potion", R"({"model": {"scene": null}})", {"item 'potion'.model: falta el campo 'scene'"}},
        {"weapon with an empty scene", "sword", R"({"model": {"scene": ""}})",
         {"item 'sword'.model: 'scene' no puede estar vacío"}},
        {"scene without the prefix", "shield", R"({"model": {"scene": "s/shield.glb"}})",
         {"item 'shield'.model: 'scene' tiene que ser una ruta res://"}},
        {"glow energy without glow", "helm", R"({"model": {"glow_energy": 2}})",
         {"item 'helm'.model: 'glow_energy' necesita 'glow'"}},
        {"glow energy out of range", "helm", R"({"model": {"glow": [1, 1, 1], "glow_energy": 17}})",
         {"item 'helm'.model: 'glow_energy' tiene que estar entre 0.0 y 16.0 (vale 17.0)"}},
        {"negative colour", "helm", R"({"model": {"tint": [-0.1, 0.2, 0.2]}})",
         {"item 'helm'.model: 'tint' tiene que ser [r, g, b]"}},
        {"colour of four", "helm", R"({"model": {"plate": [1, 1, 1, 1]}})", {"item 'helm'.model: 'plate' tiene que ser [r, g, b]"}},
        {"colour not a list", "helm", R"({"model": {"trim": "red"}})", {"item 'helm'.model: 'trim' tiene que ser una lista"}},
        {"triple of two", "sword", R"({"model": {"offset": [1, 2]}})", {"item 'sword'.model: 'offset' tiene que ser [x, y, z]"}},
        {"metallic above 1", "helm", R"({"model": {"metallic": 1.5}})",
         {"item 'helm'.model: 'metallic' tiene que estar entre 0.0 y 1.0 (vale 1.5)"}},
        {"scale below its range", "sword", R"({"model": {"scale": 0}})",
         {"item 'sword'.model: 'scale' tiene que estar entre 0.01 y 100.0 (vale 0.0)"}},
    });
}

// Every case here is rejected, so the loop at the end can demand a null item without a flag in the
// table.
TEST(ItemDefReader, ReportsThePieces) {
    const std::string p0 = "item 'helm'.model.pieces[0]: ";
    // Wraps the text of the pieces into a patch for the model. A merge patch replaces lists whole,
    // so these pieces take the place of the base helm's piece; an empty argument gives an empty
    // list.
    auto piece = [](const char* fields) {
        return std::string(R"({"model": {"pieces": [)") + fields + "]}}";
    };
    // The patch is a std::string because it is built at run time. The const char* of Case would be
    // left pointing into a temporary that is gone before the loop runs.
    struct PCase { const char* what; std::string patch; std::vector<std::string> want; };
    // Pieces keep their position in the list when a neighbour is bad: the 3 is reported as
    // pieces[1] and the object after it is still read as pieces[2]. The last row writes its keys
    // in reverse to prove that messages follow the reader, from bone to mesh and then mirror. Its
    // empty bone also causes the mirror message, since it names neither a left nor a right side.
    const std::vector<PCase> cases = {
        {"armour without pieces", R"({"model": {"pieces": null}})", {"item 'helm'.model: falta el campo 'pieces'"}},
        {"empty pieces", piece(""), {"item 'helm'.model: 'pieces' no puede estar vacía"}},
        {"a number among the pieces is reported and the others read",
         piece(R"({"mesh": "res://p/a.obj", "bone": "Head"}, 3, {"mesh": "res://p/b.obj", "bone": "Head", "mirror": true})"),
         {"item 'helm'.model: pieces[1] tiene que ser un objeto",
          "item 'helm'.model.pieces[2]: 'mirror' necesita un hueso de un lado (Left... o Right...)"}},
        {"unlisted piece key and missing bone", piece(R"({"mesh": "res://p/a.obj", "colour": 1})"),
         {p0 + "campo desconocido 'colour'", p0 + "falta el campo 'bone'"}},
        {"mesh without the prefix", piece(R"({"mesh": "p/a.obj", "bone": "Head"})"), {p0 + "'mesh' tiene que ser una ruta res://"}},
        {"scale with a zero axis", piece(R"({"mesh": "res://p/a.obj", "bone": "Head", "scale": [1, 0, 1]})"),
         {p0 + "'scale' tiene que ser positiva"}},
        {"scale below its range", piece(R"({"mesh": "res://p/a.obj", "bone": "Head", "scale": 0.001})"),
         {p0 + "'scale' tiene que estar entre 0.01 y 100.0 (vale 0.001)"}},
        {"along above 1", piece(R"({"mesh": "res://p/a.obj", "bone": "Head", "along": 2})"),
         {p0 + "'along' tiene que estar entre 0.0 y 1.0 (vale 2.0)"}},
        {"at of two and bad tint", piece(R"({"mesh": "res://p/a.obj", "bone": "Head", "at": [1, 2], "tint": [0, 0, -1]})"),
         {p0 + "'at' tiene que ser [x, y, z]", p0 + "'tint' tiene que ser [r, g, b]"}},
        {"empty bodies", piece(R"({"mesh": "res://p/a.obj", "bone": "Head", "bodies": []})"),
         {p0 + "'bodies' no puede estar vacía"}},
        {"read order inside a piece",
         piece(R"({"scale": [0, 1, 1], "bodies": [""], "tint": 1, "mirror": true, "rotation": 1, "align": 1, "along": -1, "at": 1, "bone": "", "mesh": "x"})"),
         {p0 + "'bone' no puede estar vacío", p0 + "'at' tiene que ser una lista",
          p0 + "'along' tiene que estar entre 0.0 y 1.0 (vale -1.0)", p0 + "'align' tiene que ser true o false",
          p0 + "'rotation' tiene que ser una lista", p0 + "'tint' tiene que ser una lista",
          p0 + "'bodies' tiene que ser una lista de textos no vacíos", p0 + "'scale' tiene que ser positiva",
          p0 + "'mesh' tiene que ser una ruta res://",
          p0 + "'mirror' necesita un hueso de un lado (Left... o Right...)"}},
    };
    for (const auto& c : cases) {
        ErrorList errors;
        // The c_str pointer stays valid for the call because the string belongs to the table
        // entry.
        auto item = ItemDef::from_dict(make("helm", c.patch.c_str()), errors);
        EXPECT_EQ(errors, c.want) << c.what;
        EXPECT_EQ(item, nullptr) << c.what;
    }
}

// The keys are shuffled on purpose, so that the expected order can't come from the text. The
// unknown key comes first, then the plain fields, the fields tied to a slot, the values block, the
// model block and finally traits. The id is good and the slot is valid, so the messages have a
// proper name and the rules for a consumable apply.
TEST(ItemDefReader, OnePassReportsEveryStepInReadOrder) {
    Json d = Json::parse(R"({"model": {"tint": [1, 0, 0]}, "traits": {"crit": 1}, "two_handed": false,
        "teaches": "x", "stack_max": 0, "req_level": 0, "tree": "spear", "tier": -1, "slot": "consumable",
        "name": "", "id": "bad", "values": {}, "price": -2, "req_tree_points": 0, "extra": true,
        "companion": {}, "path": "p"})");
    ErrorList errors;
    EXPECT_EQ(ItemDef::from_dict(d, errors), nullptr);
    const std::string c = "item 'bad': ";
    // two_handed is false and companion is an empty object, yet both are reported: presence is
    // enough on the wrong slot. The model gives two messages, the misplaced tint and then the
    // missing scene.
    EXPECT_EQ(errors, (ErrorList{
        c + "campo desconocido 'extra'",
        c + "'name' no puede estar vacío",
        c + "'tier' tiene que ser >= 0 (vale -1)",
        c + "tree 'spear' inválido (válidos: blade, bow, staff, axe)",
        c + "'req_level' tiene que ser >= 1 (vale 0)",
        c + "'price' tiene que ser >= 0 (vale -2)",
        c + "'stack_max' tiene que ser >= 1 (vale 0)",
        c + "'teaches' es solo para las técnicas (slot 'technique')",
        c + "'two_handed' es solo para las armas",
        c + "'path' es solo para las armas",
        c + "'companion' es solo para los compañeros (slot 'companion')",
        "item 'bad'.values: un consumible necesita heal_hp, heal_mp o respec",
        "item 'bad'.model: 'tint' solo se usa en armaduras, capas y guantes arcanos (armas con 'pieces')",
        "item 'bad'.model: falta el campo 'scene'",
        c + "'traits' es para armas, armaduras, escudos y capas",
    }));
}

namespace {

// Fills in just the fields that the hand rules look at and leaves the rest at their defaults, so
// such an item would not pass the reader.
ItemDef weapon(const char* tree, bool flagged) {
    ItemDef w;
    w.slot = "weapon";
    w.tree = tree;
    w.two_handed = flagged;
    return w;
}

// With the tree left out the item belongs to no tree, which matters for is_any_path.
ItemDef of_slot(const char* slot, const char* tree = "") {
    ItemDef i;
    i.slot = slot;
    i.tree = tree;
    return i;
}

}  // namespace

// Covers each weapon tree, with the flag set as well for blade and axe. Bows and staffs are
// two-handed without the flag. A plain axe is two-handed too, yet it may go in the off hand and be
// paired with another weapon, though not with a shield. Setting the flag on a blade or an axe
// rules out anything in the off hand. The unlock name depends on the tree and not on the flag.
TEST(ItemDefHands, TwoHandedOffhandAndShieldRule) {
    const ItemDef shield = of_slot("offhand", "blade");
    struct C { const char* tree; bool flagged; bool two_handed, offhand_weapon, takes_shield, takes_weapon;
               const char* unlock; };
    const C cases[] = {
        {"blade", false, false, true, true, true, "dual"},
        {"blade", true, true, false, false, false, "dual"},
        {"axe", false, true, true, false, true, "dual_axe"},
        {"axe", true, true, false, false, false, "dual_axe"},
        {"bow", false, true, false, false, false, "dual"},
        {"staff", false, true, false, false, false, "dual"},
    };
    for (const auto& c : cases) {
        ItemDef w = weapon(c.tree, c.flagged);
        std::string what = std::string(c.tree) + (c.flagged ? " flagged" : "");
        EXPECT_EQ(w.is_two_handed(), c.two_handed) << what;
        EXPECT_EQ(w.is_offhand_weapon(), c.offhand_weapon) << what;
        EXPECT_EQ(w.allows_offhand(shield), c.takes_shield) << what;
        // The second weapon is a plain blade in every row, so the axe row shows that a pair may
        // mix trees.
        EXPECT_EQ(w.allows_offhand(weapon("blade", false)), c.takes_weapon) << what;
        // fits must agree with is_offhand_weapon for the off hand, which is why one column serves
        // both checks; any weapon fits the main hand.
        EXPECT_EQ(w.fits("offhand"), c.offhand_weapon) << what;
        EXPECT_TRUE(w.fits("weapon")) << what;
        EXPECT_EQ(w.dual_unlock(), c.unlock) << what;
    }
    // A shield fits the off hand alone, and its slot keeps it from counting as two-handed.
    EXPECT_TRUE(shield.fits("offhand"));
    EXPECT_FALSE(shield.fits("weapon"));
    EXPECT_FALSE(shield.is_two_handed());
}

// In this table armour is always gear and gear is always equippable, but not the other way round.
// A companion can be equipped without being gear; weapons, shields and capes are gear without
// being armour.
TEST(ItemDefKinds, SlotPredicates) {
    struct C { const char* slot; bool equippable, gear, armor; };
    const C cases[] = {
        {"head", true, true, true},      {"feet", true, true, true},       {"weapon", true, true, false},
        {"offhand", true, true, false},  {"back", true, true, false},      {"companion", true, false, false},
        {"consumable", false, false, false}, {"technique", false, false, false}, {"jewel", false, false, false},
        {"ammo", false, false, false},
    };
    for (const auto& c : cases) {
        ItemDef i = of_slot(c.slot);
        EXPECT_EQ(i.is_equippable(), c.equippable) << c.slot;
        EXPECT_EQ(i.is_gear(), c.gear) << c.slot;
        EXPECT_EQ(i.is_armor(), c.armor) << c.slot;
    }
    // An empty tree means "for everyone" on armour and capes alone: a weapon without a tree does
    // not qualify, and neither does a helmet with one.
    EXPECT_TRUE(of_slot("head").is_any_path());
    EXPECT_TRUE(of_slot("back").is_any_path());
    EXPECT_FALSE(of_slot("head", "bow").is_any_path());
    EXPECT_FALSE(of_slot("weapon").is_any_path());
    EXPECT_TRUE(of_slot("back").is_cape());
    EXPECT_TRUE(of_slot("offhand").is_shield());
    EXPECT_TRUE(of_slot("companion").is_companion());
    EXPECT_TRUE(of_slot("technique").is_technique());
    EXPECT_TRUE(of_slot("jewel").is_jewel());
    EXPECT_TRUE(of_slot("ammo").is_ammo());

    ItemDef elixir = of_slot("consumable");
    EXPECT_TRUE(elixir.is_consumable());
    EXPECT_FALSE(elixir.is_respec());
    elixir.values["respec"] = 1.0;
    EXPECT_TRUE(elixir.is_respec());
    // The same respec value on a weapon has no effect, so is_respec needs both the consumable slot
    // and the value.
    ItemDef odd = of_slot("weapon");
    odd.values["respec"] = 1.0;
    EXPECT_FALSE(odd.is_respec());
    // This has to run before the piece is added: the same weapon turns into gloves through one
    // piece, even a default one with no mesh or bone.
    EXPECT_FALSE(odd.is_gloves());
    odd.model_pieces.push_back(ItemPiece{});
    EXPECT_TRUE(odd.is_gloves());
}
