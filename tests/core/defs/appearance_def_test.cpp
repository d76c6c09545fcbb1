/*
 * Checks how appearance data is read from JSON, looked up and refused. Inputs go through
 * AppearanceDef::from_dict, which either yields a definition and leaves the error list empty, or
 * yields null and lists the faults it found. Lookups then start from a body: an id that doesn't
 * fit falls back to that body's default, and to an empty result when there is none. The refusal
 * tests compare whole message lists, so the wording, number and order of messages are part of what
 * is fixed here.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/defs/appearance_def.h"

using namespace virla;

namespace {

Json load_fixture(const char* name) {
    std::ifstream in(std::string(VIRLA_FIXTURES_DIR) + "/records/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}

// The EXPECT doesn't stop the test, so callers must still assert that the pointer is set before
// using it. The streamed errors.front() is evaluated only when the check fails, and then the list
// has at least one entry.
std::shared_ptr<AppearanceDef> sample() {
    ErrorList errors;
    auto a = AppearanceDef::from_dict(load_fixture("appearance.json"), errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return a;
}

// Reads a file built inline; returns the messages.
ErrorList refused(const char* json) {
    // A refusal has two halves: the null result is checked here, and the messages go back to the
    // caller to compare.
    ErrorList errors;
    auto a = AppearanceDef::from_dict(Json::parse(json), errors);
    EXPECT_FALSE(a) << json;
    return errors;
}

}  // namespace

TEST(AppearanceDef, ReadsTheSampleFile) {
    auto a = sample();
    ASSERT_TRUE(a);
    // Every kind present, in KINDS order, options in file order.
    std::vector<std::string> kinds;
    for (const auto& [k, v] : a->options.items()) kinds.push_back(k);
    EXPECT_EQ(kinds, (std::vector<std::string>{"eyes", "fur", "pattern", "sex", "tuft"}));
    std::vector<std::string> furs;
    for (const auto& [k, v] : a->options["fur"].items()) furs.push_back(k);
    // This order isn't alphabetical, so it proves that the options keep file order; the kinds
    // above would look the same if they were sorted.
    EXPECT_EQ(furs, (std::vector<std::string>{"atigrado", "naranja", "blanco"}));

    // Entries keep only what the file gave, colours with alpha 1.
    EXPECT_EQ(a->options["fur"]["naranja"],
              Json::parse(R"({"name": "Naranja", "color": [0.9, 0.5, 0.2, 1.0], "light": [1.0, 0.9, 0.8, 1.0],
                              "stripe": [0.6, 0.3, 0.1, 1.0], "detail": 0.8, "patterns": ["rayas", "liso"]})"));
    // An option gets no filler for optional fields: the tuft without a mesh has no "mesh" key at
    // all, so readers must check for it. Sliders differ, as their missing height and bones are
    // filled in.
    EXPECT_EQ(a->options["tuft"]["ninguno"], Json::parse(R"({"name": "Ninguno"})"));
    EXPECT_EQ(a->options["sex"]["hembra"]["shape"],
              Json::parse(R"({"height": -0.05, "bones": {"Hips": [0.08, 0.0, 0.05], "LeftUpperArm": [-0.05, 0.0, -0.05]}})"));
    EXPECT_EQ(a->options["sex"]["hembra"]["mesh"], "res://assets/models/kitten/hembra.glb");

    // Sliders carry the shape keys with their defaults.
    EXPECT_EQ(a->sliders["altura"],
              Json::parse(R"({"name": "Altura", "low": "Bajito", "high": "Alto", "height": 0.15, "bones": {}})"));
    // Filled in by the reader: code that applies a slider can take both shape keys as present.
    EXPECT_EQ(a->sliders["panza"]["height"], 0.0);
    EXPECT_EQ(a->bodies["gatito"]["tuft"], "ninguno");
}

TEST(AppearanceDef, Constants) {
    EXPECT_EQ(AppearanceDef::list_of("eyes"), "eye_colors");
    EXPECT_EQ(AppearanceDef::list_of("fur"), "fur_colors");
    EXPECT_EQ(AppearanceDef::list_of("pattern"), "fur_patterns");
    EXPECT_EQ(AppearanceDef::list_of("sex"), "sexes");
    EXPECT_EQ(AppearanceDef::list_of("tuft"), "tufts");
    // An unknown kind gives an empty name rather than an error, so callers have to test for it.
    EXPECT_EQ(AppearanceDef::list_of("tail"), "");
    EXPECT_EQ(AppearanceDef::fields_of("fur").size(), 6u);
    EXPECT_EQ(AppearanceDef::fields_of("tuft").size(), 1u);
}

TEST(AppearanceDef, OnlyBodiesIsEnough) {
    ErrorList errors;
    auto a = AppearanceDef::from_dict(Json::parse(R"({"bodies": {}})"), errors);
    ASSERT_TRUE(a);
    EXPECT_TRUE(errors.empty());
    // A kind whose list is missing from the file still has an empty entry, which lets lookups
    // index by kind without checking first.
    for (auto kind : AppearanceDef::KINDS) EXPECT_TRUE(a->options[std::string(kind)].empty()) << kind;
    EXPECT_TRUE(a->sliders.empty());
    // The fallbacks build on each other: with no body and no options pick() gives "", so option()
    // gives an empty object and color() gives white.
    EXPECT_EQ(a->pick("fur", "gatito", "x"), "");
    EXPECT_TRUE(a->option("fur", "gatito", "x").empty());
    EXPECT_EQ(a->color("eyes", "gatito", "x"), AppearanceDef::WHITE);
    EXPECT_TRUE(a->kinds_of("gatito").empty());
}

TEST(AppearanceDef, Lookups) {
    ErrorList errors;
    // Each entry covers one case. "gris" has neither bodies nor patterns, so it is open to both
    // bodies and takes any pattern; "rojo" belongs to perrito alone; "negro" limits its patterns.
    // The default for gatito, "manchas", is deliberately absent from the list of "negro". Only fur
    // has a default for perrito.
    auto a = AppearanceDef::from_dict(Json::parse(R"({
        "fur_colors": [
            {"id": "gris", "name": "Gris", "color": [0.5, 0.5, 0.5]},
            {"id": "rojo", "name": "Rojo", "color": [1, 0, 0], "bodies": ["perrito"], "patterns": ["liso", "rayas"]},
            {"id": "negro", "name": "Negro", "color": [0, 0, 0], "patterns": ["liso", "rayas"]}
        ],
        "fur_patterns": [
            {"id": "rayas", "name": "Rayas", "stripes": 1, "patches": 0},
            {"id": "manchas", "name": "Manchas", "stripes": 0, "patches": 1},
            {"id": "liso", "name": "Liso", "stripes": 0, "patches": 0}
        ],
        "tufts": [{"id": "rulo", "name": "Rulo"}],
        "sliders": [
            {"id": "alto", "name": "A", "low": "b", "high": "c"},
            {"id": "cola", "name": "C", "low": "b", "high": "c", "bodies": ["perrito"]},
            {"id": "panza", "name": "P", "low": "b", "high": "c", "bodies": ["gatito", "perrito"]}
        ],
        "bodies": {
            "gatito": {"tuft": "rulo", "pattern": "manchas", "fur": "gris"},
            "perrito": {"fur": "rojo"}
        }
    })"), errors);
    ASSERT_TRUE(a) << errors.front();

    // An option without "bodies" fits each body; one with the list fits only those named. An
    // unknown id or kind answers false instead of failing.
    EXPECT_TRUE(a->fits("fur", "gatito", "gris"));
    EXPECT_FALSE(a->fits("fur", "gatito", "rojo"));  // another body's fur
    EXPECT_TRUE(a->fits("fur", "perrito", "rojo"));
    EXPECT_FALSE(a->fits("fur", "gatito", "azul"));
    EXPECT_FALSE(a->fits("eyes", "gatito", "gris"));  // kind without options
    EXPECT_FALSE(a->fits("cola", "gatito", "gris"));  // not a kind

    EXPECT_EQ(a->pick("fur", "gatito", "negro"), "negro");
    // "rojo" exists but isn't for gatito, so it is treated like an unknown or empty id: the body's
    // default "gris" takes its place. A saved choice that no longer fits therefore still gives a
    // usable look.
    EXPECT_EQ(a->pick("fur", "gatito", "rojo"), "gris");
    EXPECT_EQ(a->pick("fur", "gatito", ""), "gris");
    EXPECT_EQ(a->pick("fur", "zorrito", "rojo"), "");  // unknown body: no defaults
    EXPECT_EQ(a->pick("eyes", "gatito", "x"), "");     // body without an eye default

    // option() and color() resolve the id as pick() does, so the entry returned may not be the one
    // asked for. Callers that need to know which was used must call pick().
    EXPECT_EQ(a->option("fur", "gatito", "rojo")["name"], "Gris");
    EXPECT_TRUE(a->option("eyes", "gatito", "x").empty());
    EXPECT_EQ(a->color("fur", "gatito", "negro"), (DataColor{0, 0, 0, 1}));
    // "azul" doesn't exist, so the colour is that of perrito's default "rojo". The file gave three
    // numbers; the fourth, alpha 1, was added on reading.
    EXPECT_EQ(a->color("fur", "perrito", "azul"), (DataColor{1, 0, 0, 1}));
    EXPECT_EQ(a->color("pattern", "gatito", "rayas"), AppearanceDef::WHITE);  // patterns have no colour

    // A fur without "patterns" allows the picked pattern.
    EXPECT_EQ(a->pick_pattern("gatito", "gris", "rayas"), "rayas");
    // Two steps: "nada" is no pattern, so the body's default "manchas" replaces it, and "gris" has
    // no list that could refuse it.
    EXPECT_EQ(a->pick_pattern("gatito", "gris", "nada"), "manchas");
    // A fur with a list: the picked pattern when listed (also the second), else the first of the list.
    EXPECT_EQ(a->pick_pattern("gatito", "negro", "rayas"), "rayas");
    // "manchas" is a valid pattern and even the default of gatito, but the fur has the last word.
    // As "negro" lists only "liso" and "rayas", the first of them is taken.
    EXPECT_EQ(a->pick_pattern("gatito", "negro", "manchas"), "liso");
    EXPECT_EQ(a->pick_pattern("gatito", "negro", "nada"), "liso");  // default manchas is not listed

    // The body wrote tuft, pattern, fur, yet the answer comes in KINDS order.
    EXPECT_EQ(a->kinds_of("gatito"), (std::vector<std::string>{"fur", "pattern", "tuft"}));
    // The patterns and the tuft aren't tied to a body, but perrito has no default for them and so
    // doesn't offer them. What counts is the body's own entry, not which options would fit.
    EXPECT_EQ(a->kinds_of("perrito"), (std::vector<std::string>{"fur"}));
    EXPECT_TRUE(a->kinds_of("zorrito").empty());

    // Sliders keep file order and follow the same "bodies" rule as options: "alto" names no body
    // and goes to both, while "cola" is left out for gatito.
    EXPECT_EQ(a->sliders_of("gatito"), (std::vector<std::string>{"alto", "panza"}));
    EXPECT_EQ(a->sliders_of("perrito"), (std::vector<std::string>{"alto", "cola", "panza"}));
}

TEST(AppearanceDef, EntriesStayEditable) {
    auto a = sample();
    ASSERT_TRUE(a);
    // Writes straight into the loaded data and reads it back through option(), so lookups must use
    // the live entries; a copy cached at load time would still show the old name.
    a->options["eyes"]["verde"]["name"] = "Green";
    a->sliders["altura"]["low"] = "Short";
    EXPECT_EQ(a->option("eyes", "gatito", "verde")["name"], "Green");
    EXPECT_EQ(a->sliders["altura"]["low"], "Short");
}

// Reading goes on after a fault, so one file can report several, and each row gives the complete
// list in order. Within an entry unknown fields come first, then the known ones in their fixed
// order: "brillo" stands last in its pattern but is reported before "stripes", "patches" and
// "calico".
TEST(AppearanceDef, RefusesFaultyFiles) {
    struct Case {
        const char* json;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {R"({})", {"appearance: falta el campo 'bodies'"}},
        {R"({"bodies": {}, "colas": [], "sexes": {}})",
         {"appearance: campo desconocido 'colas'", "appearance: 'sexes' tiene que ser una lista"}},
        {R"({"bodies": {"gatito": {"tuft": "rulo"}}})", {"appearance.bodies.gatito: 'rulo' no existe en tufts"}},
        {R"({"eye_colors": [{"id": "azul", "name": "Azul", "color": [0, 0, 1], "bodies": ["perrito"]}],
             "bodies": {"gatito": {"eyes": "azul"}}})",
         {"appearance.bodies.gatito: 'azul' (eye_colors) no es para 'gatito'"}},
        {R"({"bodies": {"gatito": {"cola": "x", "fur": ""}, "perrito": 3}})",
         {"appearance.bodies.gatito: campo desconocido 'cola'", "appearance.bodies.gatito: 'fur' no puede estar vacío",
          "appearance.bodies: 'perrito' tiene que ser un objeto"}},
        {R"({"fur_colors": [{"id": "a", "name": "A", "color": [1, 0.5]},
                            {"id": "b", "name": "B", "color": [1.2, 0, 0]},
                            {"id": "c", "name": "C"},
                            {"id": "d", "name": "D", "color": [0, 0, 0], "light": "blanco"}],
             "bodies": {}})",
         {"fur_colors 'a': 'color' tiene que ser [r, g, b] entre 0 y 1",
          "fur_colors 'b': 'color' tiene que ser [r, g, b] entre 0 y 1", "fur_colors 'c': falta el campo 'color'",
          "fur_colors 'd': 'light' tiene que ser [r, g, b] entre 0 y 1"}},
        {R"({"sexes": [{"id": "m", "name": "M", "outfit": "o", "mesh": ""},
                       {"id": "h", "name": "H", "outfit": "o", "mesh": "assets/h.glb"}],
             "tufts": [{"id": "t", "name": "T", "mesh": "user://t.glb"}],
             "bodies": {}})",
         {"sexes 'm': 'mesh' no puede estar vacío", "sexes 'm': 'mesh' tiene que ser una ruta res://",
          "sexes 'h': 'mesh' tiene que ser una ruta res://", "tufts 't': 'mesh' tiene que ser una ruta res://"}},
        {R"({"sexes": [{"id": "h", "name": "H", "outfit": "o",
                        "shape": {"height": 0.35, "bones": {"Hips": [0.6, 0, 0], "Spine": [0.5, -0.5, 0], "Neck": [0, 0]},
                                  "ancho": 1}}],
             "bodies": {}})",
         {"sexes 'h'.shape: campo desconocido 'ancho'",
          "sexes 'h'.shape: 'height' tiene que estar entre -0.3 y 0.3 (vale 0.35)",
          "sexes 'h'.shape.bones: 'Hips' tiene que ser [x, y, z] entre -0.5 y 0.5",
          "sexes 'h'.shape.bones: 'Neck' tiene que ser [x, y, z] entre -0.5 y 0.5"}},
        {R"({"sexes": [{"id": "h", "name": "H", "outfit": "o", "shape": [1]}], "bodies": {}})",
         {"sexes 'h': 'shape' tiene que ser un objeto"}},
        {R"({"fur_colors": [{"id": "a", "name": "A", "color": [1, 1, 1]}, {"id": "a", "name": "A2", "color": [0, 0, 0]}],
             "bodies": {}})",
         {"fur_colors 'a': id repetido"}},
        {R"({"fur_colors": [{"id": "a", "name": "A", "color": [1, 1, 1], "patterns": ["rayas", "liso"]}],
             "fur_patterns": [{"id": "liso", "name": "L", "stripes": 0, "patches": 0}],
             "bodies": {}})",
         {"appearance: fur_colors 'a': el patrón 'rayas' no existe en fur_patterns"}},
        {R"({"fur_patterns": [{"id": "p", "name": "P", "stripes": 1.5, "calico": "si", "brillo": 1},
                              "rayas", {"name": "Q", "stripes": 0, "patches": 0}],
             "bodies": {}})",
         {"fur_patterns 'p': campo desconocido 'brillo'",
          "fur_patterns 'p': 'stripes' tiene que estar entre 0.0 y 1.0 (vale 1.5)",
          "fur_patterns 'p': falta el campo 'patches'", "fur_patterns 'p': 'calico' tiene que ser true o false",
          "appearance: fur_patterns[1] tiene que ser un objeto", "fur_patterns '?': falta el campo 'id'"}},
        {R"({"eye_colors": [{"id": "e", "name": "E", "color": [0, 0, 0], "bodies": []}], "bodies": {}})",
         {"eye_colors 'e': 'bodies' no puede estar vacía"}},
        {R"({"sliders": [{"id": "s", "name": "S", "low": "l", "high": "", "shape": {}, "height": -0.4},
                         {"id": "s", "name": "S", "low": "l", "high": "h", "bones": {"Tail": [0, 0, 0.7]}},
                         7],
             "bodies": {}})",
         {"sliders 's': campo desconocido 'shape'", "sliders 's': 'high' no puede estar vacío",
          "sliders 's': 'height' tiene que estar entre -0.3 y 0.3 (vale -0.4)",
          "sliders 's'.bones: 'Tail' tiene que ser [x, y, z] entre -0.5 y 0.5", "sliders 's': id repetido",
          "appearance: sliders[2] tiene que ser un objeto"}},
    };
    for (const auto& c : cases) EXPECT_EQ(refused(c.json), c.messages) << c.json;
}

TEST(AppearanceDef, ReadOrderAcrossTheFile) {
    // Unknown keys, then the kinds in KINDS order whatever the file order, the fur
    // pattern check, the sliders and last the bodies.
    auto errors = refused(R"({
        "bodies": {"gatito": {"eyes": "x"}},
        "sliders": [3],
        "tufts": [1],
        "fur_colors": [{"id": "f", "name": "F", "color": [0, 0, 0], "patterns": ["p"]}],
        "eye_colors": [2],
        "pelo": 1
    })");
    // The file lists its keys almost backwards to show that their position doesn't matter. The fur
    // entry is valid by itself; its pattern can be judged only once fur_patterns has been read, so
    // that message follows those of the lists. Bodies come last because their defaults refer to
    // options, which have to be known by then.
    const std::vector<std::string> want = {
        "appearance: campo desconocido 'pelo'",
        "appearance: eye_colors[0] tiene que ser un objeto",
        "appearance: tufts[0] tiene que ser un objeto",
        "appearance: fur_colors 'f': el patrón 'p' no existe en fur_patterns",
        "appearance: sliders[0] tiene que ser un objeto",
        "appearance.bodies.gatito: 'x' no existe en eye_colors",
    };
    // Compares the whole list, so an extra, missing or moved message fails.
    EXPECT_EQ(errors, want);
}
