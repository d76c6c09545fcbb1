/*
 * Loads copies of a small valid data folder, most of them damaged on purpose, and checks which
 * errors, warnings and records the registry ends up with. A test builds a DataFolder, changes its
 * files, and only then calls load_all on a Registry, since the files are read during that call.
 * The first group covers single files: missing, unreadable, badly formed or with repeated ids, and
 * also the start-up failure and the translation of texts. The second covers references between
 * files, mostly through one table of edits and expected messages. Messages are compared as text,
 * so a change of wording in the registry has to be repeated here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>

#include "core/util/json.h"
#include "core/util/log.h"
#include "support/temp_dir.h"
#include "engine/io/files.h"
#include "game/services/data_registry.h"

using namespace virla;
namespace fs = std::filesystem;

namespace {

// A copy of the valid fixture data folder in a temporary place, with files to overwrite.
class DataFolder {
public:
    // Works on a copy, so a test can break or delete files without touching the fixture that the
    // other tests start from.
    DataFolder() {
        for (const auto& e : fs::directory_iterator(fs::path(VIRLA_FIXTURES_DIR) / "data"))
            fs::copy_file(e.path(), path_ / e.path().filename());
    }
    void write(const std::string& file, const std::string& text) const {
        // Binary mode keeps the bytes as given, which the cases with invalid UTF-8 and counted
        // lines rely on. The temporary stream closes at the end of the statement, so a load right
        // after it sees the whole file.
        std::ofstream(path_ / file, std::ios::binary | std::ios::trunc) << text;
    }
    void remove(const std::string& file) const { fs::remove(path_ / file); }
    std::string read(const std::string& file) const {
        std::string out;
        read_text_file((path_ / file).string(), &out);
        return out;
    }
    // Edits a file as JSON.
    template <class F>
    void edit(const std::string& file, F change) const {
        // The change works on the parsed document by reference, and the file is then rewritten
        // whole with new indentation. Tests that expect a line number in the message therefore use
        // write() with the exact text.
        Json doc = Json::parse(read(file));
        change(doc);
        write(file, doc.dump(2));
    }
    std::string str() const { return path_.string(); }

private:
    // `path_` refers into `dir_`, so `dir_` has to be declared first: members are built in order,
    // and the constructor body already copies files through `path_`.
    test_support::TempDir dir_{"data"};
    const fs::path& path_ = dir_.path();
};

// A registry that sees every asset as present, so only the rules under test speak.
struct Registry : DataRegistry {
    // With both queries answering true, absent art gives no warnings. The fixture names models and
    // icons that do not exist, as MissingArtOnlyWarns shows, and the valid folder could not be
    // checked for an empty warning list otherwise.
    Registry() {
        set_asset_query([](const std::string&) { return true; });
        set_pack_query([] { return true; });
    }
};

// Swallows log output, since most loads here are meant to fail. What the tests read is the
// registry's own lists of errors and warnings, not the log.
class Quiet : public ::testing::Test {
protected:
    void SetUp() override { log::set_sink([](log::Level, const std::string&) {}); }
    void TearDown() override { log::set_sink(nullptr); }
};

// Compares the whole message. Where the end of a message varies, as with the parser's own text
// after a line number, the tests compare its start with rfind(want, 0) == 0 instead.
bool has_error(const DataRegistry& r, const std::string& msg) {
    for (const auto& e : r.errors)
        if (e == msg) return true;
    return false;
}

std::string all_errors(const DataRegistry& r) {
    std::string out;
    for (const auto& e : r.errors) out += e + "\n";
    return out;
}

}  // namespace

using DataRegistryLoad = Quiet;

TEST_F(DataRegistryLoad, ValidFolderLoadsCleanly) {
    DataFolder folder;
    Registry r;
    ASSERT_TRUE(r.load_all(folder.str())) << all_errors(r);
    EXPECT_TRUE(r.is_valid);
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_TRUE(r.progression);
    EXPECT_TRUE(r.appearance);
    ASSERT_TRUE(r.talents);
    // The same object, not an equal copy: the progression points at the talents that the registry
    // holds.
    EXPECT_EQ(r.progression->talents, r.talents);
    EXPECT_EQ(r.error_report(), "");
    // The summary counts talent nodes, not trees.
    EXPECT_NE(r.summary_line().find(std::to_string(r.talents->nodes.size()) + " talentos"), std::string::npos);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(r.summary_line().rfind("[data] ", 0), 0u);
}

// quests.json may be absent altogether, unlike the files in RequiredFileMissing and in the table
// of faults further down. Once it is there, it must hold both of its lists.
TEST_F(DataRegistryLoad, MissingQuestsFileIsNoError) {
    DataFolder folder;
    folder.remove("quests.json");
    Registry r;
    EXPECT_TRUE(r.load_all(folder.str())) << all_errors(r);
    EXPECT_TRUE(r.quests.empty());
    EXPECT_TRUE(r.quest_givers.empty());
}

TEST_F(DataRegistryLoad, FileLevelProblems) {
    struct Case {
        std::string file, text, want;
    };
    const std::vector<Case> cases = {
        {"quests.json", "[]", "quests.json: tiene que ser un objeto"},
        {"items.json", "{}", "items.json: tiene que ser una lista"},
        {"items.json", "[\n{},\n{},\n{},\n{\"id\" 1}\n]", "items.json: JSON inválido en la línea 5: "},
        {"items.json", "[\n{},\n{\"price\": 1e400}\n]", "items.json: JSON inválido en la línea 3: "},
        {"skills.json", "[\n\"\xc3\x28\"\n]", "skills.json: JSON inválido en la línea 2: "},
        {"mobs.json", "[]", ""},
    };
    for (const auto& c : cases) {
        DataFolder folder;
        folder.write(c.file, c.text);
        Registry r;
        r.load_all(folder.str());
        // An empty `want` asks only that the load gets through the file, here a mobs.json with no
        // mobs that other files still refer to.
        if (c.want.empty()) continue;
        bool found = false;
        for (const auto& e : r.errors) found = found || e.rfind(c.want, 0) == 0;
        // A parser message may quote the text it stopped at, so the bad bytes of the skills.json
        // case must not reach the error list as they are.
        for (const auto& e : r.errors) EXPECT_TRUE(utf8_valid(e)) << e;
        EXPECT_TRUE(found) << c.file << "\n" << all_errors(r);
    }
}

TEST_F(DataRegistryLoad, RequiredFileMissing) {
    DataFolder folder;
    folder.remove("skills.json");
    Registry r;
    EXPECT_FALSE(r.load_all(folder.str()));
    EXPECT_TRUE(has_error(r, "skills.json: no existe (" + (fs::path(folder.str()) / "skills.json").string() + ")"))
        << all_errors(r);
}

TEST_F(DataRegistryLoad, QuestsWithoutGiversStillReadsQuests) {
    DataFolder folder;
    size_t quests_before = 0;
    folder.edit("quests.json", [&](Json& d) {
        // Counted before the erase and through the capture, so the expected number follows the
        // fixture if quests are added to it.
        quests_before = d["quests"].size();
        d.erase("givers");
    });
    Registry r;
    r.load_all(folder.str());
    EXPECT_TRUE(has_error(r, "quests.json: falta la lista 'givers'")) << all_errors(r);
    EXPECT_EQ(r.quests.size(), quests_before);
}

TEST_F(DataRegistryLoad, QuestsFileListsReportedOneByOne) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::vector<std::string> want;
        bool givers_read, quests_read;
    };
    // A list of the wrong type and a null get the same message as a missing one. With both gone,
    // 'givers' is reported before 'quests', and the comparison below depends on that order.
    const std::vector<Case> cases = {
        {"no quests list", [](Json& d) { d.erase("quests"); }, {"quests.json: falta la lista 'quests'"}, true, false},
        {"quests not a list", [](Json& d) { d["quests"] = Json::object(); },
         {"quests.json: falta la lista 'quests'"}, true, false},
        {"givers null", [](Json& d) { d["givers"] = nullptr; }, {"quests.json: falta la lista 'givers'"}, false, true},
        {"neither list",
         [](Json& d) {
             d.erase("givers");
             d.erase("quests");
         },
         {"quests.json: falta la lista 'givers'", "quests.json: falta la lista 'quests'"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder folder;
        const Json before = Json::parse(folder.read("quests.json"));
        folder.edit("quests.json", c.change);
        Registry r;
        r.load_all(folder.str());
        std::vector<std::string> quest_file_errors;
        // Other errors may follow from an absent list, such as quests whose giver is unknown, so
        // only messages about the lists themselves are kept.
        for (const auto& e : r.errors)
            if (e.rfind("quests.json: falta la lista", 0) == 0) quest_file_errors.push_back(e);
        EXPECT_EQ(quest_file_errors, c.want) << all_errors(r);
        // Losing one list must not cost the other: without 'quests' the count of givers still
        // equals the one in the file, and the other way round.
        EXPECT_EQ(r.quest_givers.size(), c.givers_read ? before["givers"].size() : 0u);
        EXPECT_EQ(r.quests.size(), c.quests_read ? before["quests"].size() : 0u);
    }
}

TEST_F(DataRegistryLoad, UnreadableFileIsNotCalledMissing) {
    for (const char* file : {"items.json", "progression.json", "quests.json"}) {
        SCOPED_TRACE(file);
        DataFolder folder;
        folder.remove(file);
        // A folder under the file's name exists but cannot be read as text, and this works
        // whatever rights the tests run with. Taking away read permission would not stop a run as
        // root.
        fs::create_directory(fs::path(folder.str()) / file);  // there, but no file to read
        Registry r;
        EXPECT_FALSE(r.load_all(folder.str()));
        const std::string path = (fs::path(folder.str()) / file).string();
        // "No existe" would send someone looking for a file that is in its place, so the two
        // messages must stay apart.
        EXPECT_TRUE(has_error(r, std::string(file) + ": no se puede leer (" + path + ")")) << all_errors(r);
        EXPECT_FALSE(has_error(r, std::string(file) + ": no existe (" + path + ")")) << all_errors(r);
    }
}

TEST_F(DataRegistryLoad, AFileThatCannotBeTakenGivesItsOneMessageAndNoRecords) {
    struct Fault {
        const char* what;
        std::function<void(const DataFolder&, const std::string&)> make;
    };
    const std::vector<Fault> faults = {
        {"missing", [](const DataFolder& f, const std::string& file) { f.remove(file); }},
        {"a folder", [](const DataFolder& f, const std::string& file) {
             f.remove(file);
             fs::create_directory(fs::path(f.str()) / file);
         }},
        {"not JSON", [](const DataFolder& f, const std::string& file) { f.write(file, "{\"a\": "); }},
        {"of the wrong kind", [](const DataFolder& f, const std::string& file) {
             // The wrong kind depends on the file: items.json has to be a list, the other three
             // have to be objects.
             f.write(file, file == "items.json" ? "{}" : "[]");
         }},
    };
    for (const char* file : {"progression.json", "appearance.json", "talents.json", "items.json"}) {
        for (const auto& fault : faults) {
            SCOPED_TRACE(std::string(file) + ", " + fault.what);
            DataFolder folder;
            fault.make(folder, file);
            Registry r;
            EXPECT_FALSE(r.load_all(folder.str()));
            const std::string prefix = std::string(file) + ": ";
            // Exactly one message with the file's own prefix. This catches a fault reported twice,
            // and also follow-up complaints under the same name, such as missing fields after a
            // failed parse.
            EXPECT_EQ(std::count_if(r.errors.begin(), r.errors.end(),
                                    [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }),
                      1)
                << all_errors(r);
            // Nothing half-read may remain: the pointers stay null and the item table empty, which
            // later checks can tell from loaded data.
            if (std::string(file) == "progression.json") EXPECT_FALSE(r.progression);
            if (std::string(file) == "appearance.json") EXPECT_FALSE(r.appearance);
            if (std::string(file) == "talents.json") EXPECT_FALSE(r.talents);
            if (std::string(file) == "items.json") EXPECT_TRUE(r.items.empty());
        }
    }
}

TEST_F(DataRegistryLoad, DeeplyNestedFileIsRefusedAtItsLimit) {
    // An item whose "values" holds lists nested `levels` deep inside the file's own list.
    auto items_nesting = [](int levels) {
        // For 10 levels this gives 7 lists inside "a": the file's list is level 1, the item 2,
        // "values" 3, and the 7 lists make up 4 to 10.
        const int inner = levels - 3;  // the file's list, the item, its "values"
        return "[{\"id\": \"x\", \"values\": {\"a\": " + std::string(inner, '[') + std::string(inner, ']') + "}}]";
    };
    // The limit itself, one step past it, and a depth at which a parser that calls itself for
    // every level could run out of stack.
    for (int levels : {DataRegistry::DATA_JSON_DEPTH, DataRegistry::DATA_JSON_DEPTH + 1, 100000}) {
        SCOPED_TRACE(levels);
        DataFolder folder;
        folder.write("items.json", items_nesting(levels));
        Registry r;
        // Fails at every depth, since the item has nothing but an id and its values. Whether the
        // depth was the reason shows only in the message checked below.
        EXPECT_FALSE(r.load_all(folder.str()));
        bool refused = false;
        for (const auto& e : r.errors) refused = refused || e.rfind("items.json: JSON inválido en la línea 1: ", 0) == 0;
        EXPECT_EQ(refused, levels > DataRegistry::DATA_JSON_DEPTH) << all_errors(r);
    }
}

TEST_F(DataRegistryLoad, ShippedDataNestsWellWithinTheLimit) {
    // Reads the game's real data folder, not the fixture. Staying within a quarter of the limit
    // leaves room for the data to grow before a load is refused.
    for (const auto& e : fs::directory_iterator(fs::path(VIRLA_SOURCE_DIR) / "data")) {
        if (e.path().extension() != ".json") continue;
        std::string text;
        ASSERT_TRUE(read_text_file(e.path().string(), &text)) << e.path();
        EXPECT_LE(json_nesting_depth(text, DataRegistry::DATA_JSON_DEPTH), DataRegistry::DATA_JSON_DEPTH / 4) << e.path();
    }
}

TEST_F(DataRegistryLoad, NonObjectElementIsSkippedWithItsIndex) {
    DataFolder folder;
    folder.edit("mobs.json", [](Json& d) {
        Json extra = d[0];
        // The copy needs an id of its own, or a repeated id would be reported as well. The
        // fixture's two mobs are 0 and 1, the copy is 2 and the number 7 is 3, as indexes count
        // from 0.
        extra["id"] = "rastrero_b";
        d.push_back(extra);
        d.push_back(Json(7));  // index 3
    });
    Registry r;
    r.load_all(folder.str());
    EXPECT_TRUE(has_error(r, "mobs.json: elemento 3: tiene que ser un objeto")) << all_errors(r);
}

TEST_F(DataRegistryLoad, RepeatedIdKeepsTheFirst) {
    DataFolder folder;
    std::string first_name;
    folder.edit("items.json", [&](Json& d) {
        Json copy = d[0];
        first_name = copy["name"];
        copy["name"] = "Otro nombre";
        d.push_back(copy);
    });
    Registry r;
    r.load_all(folder.str());
    // Read again after the edit. The copy was appended, so element 0 is still the original with
    // its own name.
    Json items = Json::parse(folder.read("items.json"));
    const std::string id = items[0]["id"];
    EXPECT_TRUE(has_error(r, "items.json: id repetido '" + id + "'")) << all_errors(r);
    EXPECT_EQ(r.items.get(id)->name, first_name);
}

TEST_F(DataRegistryLoad, RejectedRepeatIsNoRepeat) {
    DataFolder folder;
    folder.edit("items.json", [&](Json& d) {
        Json copy = d[0];
        // The price is text, so the copy is rejected before its id counts as taken. Calling it a
        // repeat as well would give two messages for one mistake.
        copy["price"] = "caro";
        d.push_back(copy);
    });
    Registry r;
    r.load_all(folder.str());
    for (const auto& e : r.errors) EXPECT_EQ(e.find("id repetido"), std::string::npos) << e;
    EXPECT_FALSE(r.errors.empty());
}

TEST_F(DataRegistryLoad, EmptySetsListIsFine) {
    DataFolder folder;
    folder.write("sets.json", "[]");
    Registry r;
    EXPECT_TRUE(r.load_all(folder.str())) << all_errors(r);
    EXPECT_TRUE(r.sets.empty());
}

TEST_F(DataRegistryLoad, OneBadFileGivesFullListAndReport) {
    DataFolder folder;
    folder.edit("items.json", [](Json& d) {
        // Two faults in one file and a third in another: at least three errors show that loading
        // goes on past the first bad record and the first bad file.
        d[0]["price"] = -5;
        d[1]["name"] = "";
    });
    folder.write("vendors.json", "{");
    Registry r;
    EXPECT_FALSE(r.load_all(folder.str()));
    ASSERT_GE(r.errors.size(), 3u) << all_errors(r);
    const std::string report = r.error_report();
    EXPECT_EQ(report.rfind("Los datos del juego tienen " + std::to_string(r.errors.size()) +
                               " error(es) y el juego no puede arrancar:\n- ",
                           0),
              0u)
        << report;
    // The heading ends without a line break and each error starts with one, so three errors give
    // three breaks. This holds only as long as no message contains a line break itself.
    size_t lines = std::count(report.begin(), report.end(), '\n');
    EXPECT_EQ(lines, r.errors.size());
}

TEST_F(DataRegistryLoad, FailedStartEndsWithExitCodeOne) {
    DataFolder folder;
    folder.write("items.json", "nope");
    // The block runs in a child process, because start() ends the program, and the changes to the
    // environment stay there too. The pattern is matched against the child's stderr, with the
    // brackets of "error(es)" escaped.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            Registry r;
            r.start(folder.str());
        },
        ::testing::ExitedWithCode(1), "Los datos del juego tienen [0-9]+ error\\(es\\)");
}

TEST_F(DataRegistryLoad, RelocalizeTranslatesFromTheSpanishSource) {
    DataFolder folder;
    Registry r;
    ASSERT_TRUE(r.load_all(folder.str())) << all_errors(r);
    // Held across the calls below: relocalize changes the records in place, so code that keeps a
    // pointer to an item sees the new language.
    auto item = r.items.begin()->second;
    // A copy, because the name itself is about to be overwritten.
    const std::string source = item->name;
    std::map<std::string, std::map<std::string, std::string>> table = {
        {"en", {{source, "EN " + source}}}, {"pt", {{source, "PT " + source}}}};
    std::string lang = "en";
    r.set_translator([&](const std::string& s) {
        // The translator captures `lang` by reference, so setting the variable is enough to
        // switch. For "de", operator[] adds an empty table, the lookup misses and the text comes
        // back unchanged.
        auto it = table[lang].find(s);
        return it == table[lang].end() ? s : it->second;
    });
    r.relocalize();
    EXPECT_EQ(item->name, "EN " + source);
    // The "pt" table knows only the Spanish text. If the registry translated the name on show, "EN
    // ..." would not be found and would stay.
    lang = "pt";
    r.relocalize();
    EXPECT_EQ(item->name, "PT " + source);
    lang = "de";  // no table: the Spanish source shows
    r.relocalize();
    EXPECT_EQ(item->name, source);
}

TEST_F(DataRegistryLoad, MobAndAppearanceTextsAreTranslatedToo) {
    DataFolder folder;
    Registry r;
    ASSERT_TRUE(r.load_all(folder.str())) << all_errors(r);
    // Marks every text it is given, so a text that relocalize passes over shows by its missing "EN
    // ", and one translated twice in the same pass would read "EN EN ".
    r.set_translator([](const std::string& s) { return "EN " + s; });
    r.relocalize();
    auto crawler = r.mobs.get("rastrero");
    ASSERT_TRUE(crawler);
    EXPECT_EQ(crawler->name, "EN Rastrero");
    EXPECT_EQ(crawler->boss_name, "EN Rastrero Rey");
    EXPECT_EQ(crawler->super_name, "EN Rastrero Emperador");
    EXPECT_EQ(r.mobs.get("bruja")->spell_name, "EN Charco venenoso");
    ASSERT_TRUE(r.appearance);
    ASSERT_FALSE(r.appearance->sliders.empty());
    // Walks all sliders instead of one sample, so a slider added to the fixture has to have its
    // name and both end labels translated too.
    for (const auto& [id, slider] : r.appearance->sliders.items())
        for (const char* key : {"name", "low", "high"})
            EXPECT_EQ(slider[key].get<std::string>().rfind("EN ", 0), 0u) << id << " " << key;
    EXPECT_EQ(r.appearance->options["sex"]["macho"]["name"], "EN Macho");
}

namespace {

// Returns a reference into the list, so assigning to the result edits the document itself. An id
// that is gone from the fixture throws, which fails the test at the edit instead of leaving a case
// that changed nothing.
Json& by_id(Json& list, const std::string& id) {
    for (auto& e : list)
        if (e["id"] == id) return e;
    throw std::runtime_error("no " + id);
}

// The two lists are matched differently: `want` entries need only be the start of an error, while
// `forbidden` ones are compared whole. A forbidden text that is cut short, or no longer worded as
// in the registry, would pass unnoticed.
struct CheckCase {
    const char* name;
    std::function<void(const DataFolder&)> change;
    std::vector<std::string> want;       // each must be among the errors
    std::vector<std::string> forbidden;  // none may be among them
};

}  // namespace

using DataRegistryChecks = Quiet;

TEST_F(DataRegistryChecks, CrossChecksReportWhatPointsNowhere) {
    const std::vector<CheckCase> cases = {
        {"set piece missing, not armour, in two sets",
         [](const DataFolder& f) {
             f.edit("sets.json", [](Json& d) {
                 // helm_t0 is in order here, so this set gives two errors. It also claims the
                 // helmet first, which is why the repeat is reported against 'wild_pair' below and
                 // not against this set.
                 d[0]["pieces"] = {"helm_t0", "nada", "rapier_t0"};
                 d[1]["pieces"] = {"hands_t0", "helm_t0"};
             });
         },
         {"sets.json: set 'iron_guard': el ítem 'nada' no existe en items.json",
          "sets.json: set 'iron_guard': 'rapier_t0' no es armadura",
          "sets.json: set 'wild_pair': 'helm_t0' ya es del set 'iron_guard'"},
         {}},
        {"talent tree missing and bad starter weapon",
         [](const DataFolder& f) {
             f.edit("talents.json", [](Json& d) {
                 Json trees = Json::array();
                 for (auto& t : d["trees"])
                     if (t["id"] != "axe") trees.push_back(t);
                 // The weapon exists but belongs to the blade tree, so the message is about the
                 // wrong kind and not about a missing item.
                 for (auto& t : trees)
                     if (t["id"] == "bow") t["starter_weapon"] = "rapier_t0";
                 d["trees"] = trees;
             });
             // A wrong path on purpose. Its error is in the forbidden list, because with the whole
             // axe tree gone every axe path would seem wrong and bury the real cause.
             f.edit("skills.json", [](Json& d) { by_id(d, "hachazo")["path"] = "axe_nada"; });
         },
         {"talents.json: falta el árbol 'axe'", "talents.json: árbol 'bow': 'rapier_t0' no es un arma de esa virla"},
         // the axe tree did not load, so axe paths are not compared
         {"skills.json: skill 'hachazo': el camino 'axe_nada' no existe en talents.json"}},
        {"talent teaches a skill of another tree",
         [](const DataFolder& f) {
             f.edit("talents.json", [](Json& d) {
                 for (auto& t : d["trees"])
                     if (t["id"] == "blade") t["nodes"][0]["teaches"] = {"tajo", "flecha", "ninguna"};
             });
         },
         {"talents.json: talento 'blade_oath': 'flecha' es de la virla 'bow'",
          "talents.json: talento 'blade_oath': la habilidad 'ninguna' no existe en skills.json"},
         {}},
        {"paths of skills, items and sets",
         [](const DataFolder& f) {
             f.edit("skills.json", [](Json& d) {
                 // This path exists but in another tree, while the one given to 'tajo' exists
                 // nowhere; the two are told apart in the messages.
                 by_id(d, "remolino")["path"] = "bow_hunt";
                 by_id(d, "tajo")["path"] = "blade_nada";
             });
             f.edit("items.json", [](Json& d) { by_id(d, "rapier_t0")["path"] = "blade_nada"; });
             f.edit("sets.json", [](Json& d) { d[0]["path"] = "nada"; });
         },
         {"skills.json: skill 'remolino': el camino 'bow_hunt' no es de la virla 'blade'",
          "skills.json: skill 'tajo': el camino 'blade_nada' no existe en talents.json",
          "items.json: item 'rapier_t0': el camino 'blade_nada' no existe en talents.json",
          "sets.json: set 'iron_guard': el camino 'nada' no existe en talents.json"},
         {}},
        {"loot tables of mobs and their bosses",
         [](const DataFolder& f) {
             f.edit("mobs.json", [](Json& d) {
                 // Only the super boss's table is broken. The boss's ordinary table 'jefe' still
                 // exists, and the forbidden entry makes sure it is not blamed along with the
                 // other.
                 d[0]["boss"]["super_loot_table"] = "falta";
                 d[1]["loot_table"] = "tampoco";
             });
         },
         {"mobs.json: mob 'rastrero': la tabla de loot del jefe 'falta' no existe en loot_tables.json",
          "mobs.json: mob 'bruja': la tabla de loot 'tampoco' no existe en loot_tables.json"},
         {"mobs.json: mob 'rastrero': la tabla de loot del jefe 'jefe' no existe en loot_tables.json"}},
        {"loot table entries of the wrong kind",
         [](const DataFolder& f) {
             f.edit("loot_tables.json", [](Json& d) {
                 d[0]["item_pool"] = {"rapier_t0", "fantasma"};
                 // The three entries are an unknown item, a helmet and a real technique book, so
                 // two errors are expected and the book gives none.
                 d[0]["technique_drops"] = {{{"item", "no_hay"}, {"chance", 0.1}}, {{"item", "helm_t0"}, {"chance", 0.1}},
                                            {{"item", "libro_lluvia_helada"}, {"chance", 0.1}}};
                 d[0]["jewel_drops"] = {{{"item", "helm_t0"}, {"chance", 0.1}}};
                 d[1]["companion_drops"] = {{{"item", "jewel_low"}, {"chance", 0.1}}};
             });
         },
         {"loot_tables.json: loot_table 'rastrero': el ítem 'fantasma' no existe en items.json",
          "loot_tables.json: loot_table 'rastrero': la técnica 'no_hay' no existe en items.json",
          "loot_tables.json: loot_table 'rastrero': 'helm_t0' no es una técnica (slot 'technique')",
          "loot_tables.json: loot_table 'rastrero': 'helm_t0' no es una joya de items.json (slot 'jewel')",
          "loot_tables.json: loot_table 'jefe': 'jewel_low' no es un compañero de items.json (slot 'companion')"},
         {}},
        {"vendor stock and levels above the tuning",
         [](const DataFolder& f) {
             f.edit("vendors.json", [](Json& d) { d[1]["stock"].push_back("humo"); });
             f.edit("items.json", [](Json& d) {
                 by_id(d, "rapier_t0")["req_level"] = 999;
                 // An upgrade jewel must not promise a level above upgrade.max from
                 // progression.json, so the item is checked against another file's number.
                 by_id(d, "joya_alta")["values"]["upgrade_to"] = 99;
             });
         },
         {"vendors.json: vendor 'boticaria': el ítem 'humo' no existe en items.json",
          "items.json: item 'joya_alta': upgrade_to 99 supera upgrade.max"},
         {}},
        {"an item level at the top is fine",
         [](const DataFolder& f) {
             // The limit and the item are both set to 40: a level equal to max_level can still be
             // reached, and only a higher one may be refused.
             f.edit("progression.json", [](Json& d) { d["max_level"] = 40; });
             f.edit("items.json", [](Json& d) { by_id(d, "rapier_t0")["req_level"] = 40; });
             f.edit("vendors.json", [](Json& d) { d[1]["stock"].push_back("humo"); });  // so the load fails
         },
         {"vendors.json: vendor 'boticaria': el ítem 'humo' no existe en items.json"},
         {"items.json: item 'rapier_t0': req_level 40 supera max_level (40) de progression.json: nunca se podría equipar"}},
        {"a jewel beyond the whole-number range",
         [](const DataFolder& f) {
             // 1e19 is above the largest signed 64-bit number, about 9.22e18, so it has to be
             // compared without a cast to that type. The message must still show the number in
             // full.
             f.edit("items.json", [](Json& d) { by_id(d, "joya_alta")["values"]["upgrade_to"] = 1e19; });
         },
         {"items.json: item 'joya_alta': upgrade_to 10000000000000000000 supera upgrade.max"},
         {}},
        {"a jewel far beyond the whole-number range",
         [](const DataFolder& f) { f.edit("items.json", [](Json& d) { by_id(d, "joya_alta")["values"]["upgrade_to"] = 1e30; }); },
         {"items.json: item 'joya_alta': upgrade_to 1000000000000000019884624838656 supera upgrade.max"},
         {}},
        {"quests",
         [](const DataFolder& f) {
             f.edit("quests.json", [](Json& d) {
                 d["quests"][0]["giver"] = "nadie";
                 // The quest names itself as the one before it. That could never be fulfilled, and
                 // it is reported like a quest that does not exist.
                 d["quests"][0]["after"] = "ratas_del_granero";
                 d["quests"][0]["reward"]["items"] = {{{"id", "tesoro"}, {"count", 1}}};
                 // The species is real but has no boss, unlike 'dragon' in the next case, which is
                 // not a species at all and must get that one message alone.
                 d["quests"][1]["goal"] = {{"boss", "bruja"}};
                 d["quests"][1]["level"] = 999;
             });
         },
         {"quests.json: quest 'ratas_del_granero': el guardia 'nadie' no está en 'givers'",
          "quests.json: quest 'ratas_del_granero': la anterior ('after') 'ratas_del_granero' no existe",
          "quests.json: quest 'ratas_del_granero': el ítem 'tesoro' de la recompensa no existe en items.json",
          "quests.json: quest 'jefe_zorro': 'bruja' no tiene jefe en mobs.json"},
         {}},
        {"quest on a species that does not exist",
         [](const DataFolder& f) {
             f.edit("quests.json", [](Json& d) { d["quests"][1]["goal"] = {{"boss", "dragon"}}; });
         },
         {"quests.json: quest 'jefe_zorro': la especie 'dragon' no existe en mobs.json"},
         {"quests.json: quest 'jefe_zorro': 'dragon' no tiene jefe en mobs.json"}},
        {"techniques",
         [](const DataFolder& f) {
             f.edit("items.json", [](Json& d) {
                 // One edit, two errors: the item points at an unknown skill, and 'cleave' is left
                 // with no item that teaches it. Turning the axe tome to 'tajo' does the same to
                 // 'hachazo'.
                 by_id(d, "tome_cleave")["teaches"] = "flecha_no";
                 by_id(d, "libro_lluvia_helada")["tree"] = "staff";
                 by_id(d, "tome_hachazo")["teaches"] = "tajo";
                 // Moved to the blade along with the skill, so the tome and 'tajo' agree on the
                 // tree and the one thing wrong is that a basic skill is not learnt from an item.
                 by_id(d, "tome_hachazo")["tree"] = "blade";
             });
             f.edit("talents.json", [](Json& d) {
                 for (auto& t : d["trees"])
                     if (t["id"] == "bow") t["nodes"][0]["teaches"] = {"flecha"};
             });
         },
         {"items.json: técnica 'tome_cleave': la habilidad 'flecha_no' no existe en skills.json",
          "items.json: técnica 'libro_lluvia_helada': 'lluvia_helada' es de la virla 'bow' y el objeto, de 'staff'",
          "items.json: técnica 'tome_hachazo': 'tajo' es 'basic' y no se aprende con un objeto",
          "skills.json: 'salto_atras' es de inicio y no la enseña ningún talento (data/talents.json → teaches)",
          "skills.json: 'cleave' (master) no la enseña ningún objeto de items.json (teaches)",
          "skills.json: 'hachazo' (master) no la enseña ningún objeto de items.json (teaches)"},
         // reported for its tree, but the skill still counts as taught by an item
         {"skills.json: 'lluvia_helada' (drop) no la enseña ningún objeto de items.json (teaches)"}},
        {"starter skills are not checked without talents",
         [](const DataFolder& f) {
             f.edit("talents.json", [](Json& d) {
                 for (auto& t : d["trees"])
                     if (t["id"] == "bow") t["nodes"][0]["teaches"] = {"flecha"};
                 // With no talents loaded, every starter skill would look untaught. The forbidden
                 // entry checks that the one real fault is not followed by such errors.
                 d["depths"] = "rota";  // the talents are rejected as a whole
             });
         },
         {"talents.json: talents: 'depths' tiene que ser una lista"},
         {"skills.json: 'salto_atras' es de inicio y no la enseña ningún talento (data/talents.json → teaches)"}},
        {"master not sold, drop not dropped",
         [](const DataFolder& f) {
             // Sells the book of a skill that should drop and neither of the master tomes, while
             // the drop list below gets a master tome. Each item is thus obtainable, but by the
             // wrong way, and being sold does not count as dropping or the reverse.
             f.edit("vendors.json", [](Json& d) { d[0]["stock"] = {"rapier_t0", "libro_lluvia_helada"}; });
             f.edit("loot_tables.json", [](Json& d) {
                 d[0]["technique_drops"] = {{{"item", "tome_hachazo"}, {"chance", 0.1}}};
             });
         },
         {"skills.json: 'hachazo' es de maestro y ningún vendedor vende su objeto (vendors.json)",
          "skills.json: 'cleave' es de maestro y ningún vendedor vende su objeto (vendors.json)",
          "skills.json: 'lluvia_helada' cae de los enemigos y ninguna tabla suelta su objeto (technique_drops)"},
         {}},
        {"piece bones and bodies",
         [](const DataFolder& f) {
             f.edit("items.json", [](Json& d) {
                 auto& pieces = by_id(d, "helm_t0")["model"]["pieces"];
                 pieces[0]["bone"] = "Tail";
                 pieces[1]["bodies"] = {"perrito"};
                 // A right-hand bone is valid for a piece of armour, as the forbidden entry shows.
                 // The rule that allows left bones only is for the shapes in appearance.json.
                 by_id(d, "chest_t0")["model"]["pieces"][0]["bone"] = "RightHand";
             });
         },
         {"items.json: item 'helm_t0': pieces[0]: el hueso 'Tail' no es del perfil humanoide (Head, UpperChest, LeftUpperArm...)",
          "items.json: item 'helm_t0': pieces[1]: el cuerpo 'perrito' no existe (gatito)"},
         {"items.json: item 'chest_t0': pieces[0]: el hueso 'RightHand' no es del perfil humanoide (Head, UpperChest, LeftUpperArm...)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder folder;
        // The folder is new for every case, so edits cannot add up and an expected message can
        // come only from its own case.
        c.change(folder);
        Registry r;
        // Every case has to make the load fail, so one that checks a value is accepted must bring
        // an unrelated error with it.
        EXPECT_FALSE(r.load_all(folder.str()));
        for (const auto& want : c.want) {
            bool found = false;
            for (const auto& e : r.errors) found = found || e.rfind(want, 0) == 0;
            EXPECT_TRUE(found) << "missing: " << want << "\n" << all_errors(r);
        }
        for (const auto& bad : c.forbidden) EXPECT_FALSE(has_error(r, bad)) << bad;
    }
}

TEST_F(DataRegistryChecks, TechniqueItemsLearnTheirSkillPath) {
    DataFolder folder;
    Registry r;
    ASSERT_TRUE(r.load_all(folder.str())) << all_errors(r);
    // The path is not written in the item: the registry fills it in from the skill that the book
    // teaches, here 'lluvia_helada' on the bow's hunting path.
    EXPECT_EQ(r.items.get("libro_lluvia_helada")->teaches_path, "bow_hunt");
    EXPECT_EQ(r.items.get("tome_cleave")->teaches_path, "blade_guard");
    // The link from a piece back to its set is made from the set's list of pieces and points at
    // the registry's own set object.
    EXPECT_EQ(r.items.get("helm_t0")->item_set, r.sets.get("iron_guard"));
}

TEST_F(DataRegistryChecks, ShapeBonesNameCentreAndLeftOnly) {
    DataFolder folder;
    folder.edit("appearance.json", [](Json& d) {
        for (auto& s : d["sliders"]) {
            // RightUpperArm is a real bone, but a shape names the left one and the registry copies
            // it to the other side. Tail is not in the skeleton at all, so the two get different
            // messages.
            s["bones"] = {{"RightUpperArm", {0.1, 0.1, 0.1}}, {"Tail", {0.0, 0.1, 0.0}}};
            // Only the first slider is changed, which is the one whose id goes into the expected
            // label below.
            break;
        }
    });
    Registry r;
    r.load_all(folder.str());
    Json app = Json::parse(folder.read("appearance.json"));
    const std::string label = "appearance.json: sliders '" + app["sliders"][0]["id"].get<std::string>() + "': ";
    EXPECT_TRUE(has_error(r, label + "'RightUpperArm': poné el LeftUpperArm (se copia al otro lado)")) << all_errors(r);
    EXPECT_TRUE(has_error(r, label + "el hueso 'Tail' no es del perfil humanoide (Hips, Spine, UpperChest, LeftUpperArm...)"))
        << all_errors(r);
}

TEST_F(DataRegistryChecks, SexShapeBonesAreCheckedToo) {
    DataFolder folder;
    folder.edit("appearance.json", [](Json& d) {
        // The shape of a sex holds its bones one level deeper than a slider does, and the same two
        // rules have to reach them there.
        d["sexes"][0]["shape"] = {{"bones", {{"Tail", {0.0, 0.1, 0.0}}, {"RightFoot", {0.1, 0.0, 0.0}}}}};
    });
    Registry r;
    EXPECT_FALSE(r.load_all(folder.str()));
    const std::string label = "appearance.json: sexes 'macho': ";
    EXPECT_TRUE(has_error(r, label + "el hueso 'Tail' no es del perfil humanoide (Hips, Spine, UpperChest, LeftUpperArm...)"))
        << all_errors(r);
    EXPECT_TRUE(has_error(r, label + "'RightFoot': poné el LeftFoot (se copia al otro lado)")) << all_errors(r);
}

TEST_F(DataRegistryChecks, MissingArtOnlyWarns) {
    DataFolder folder;
    DataRegistry r;  // the real asset query: nothing of the fixture's art exists
    r.set_pack_query([] { return false; });
    // The load succeeds with art missing: the game can start without a model or an icon, so these
    // go to the warnings and leave the error list empty.
    EXPECT_TRUE(r.load_all(folder.str())) << all_errors(r);
    auto has_warning = [&r](const std::string& start) {
        for (const auto& w : r.warnings)
            if (w.rfind(start, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(has_warning("items.json: item 'rapier_t0': no se encuentra el modelo res://"));
    EXPECT_TRUE(has_warning("items.json: item 'helm_t0': no se encuentra la pieza res://assets/pieces/helm.obj"));
    EXPECT_TRUE(has_warning("talents.json: árbol 'blade': no se encuentra el ícono res://assets/third_party/murvelotan_rpg_items/icons/"));
    // Without the world package at start, mob models are not looked for.
    EXPECT_FALSE(has_warning("mobs.json:"));
    // The same registry and the same files: only the answer about the package changes, so the mob
    // warning that now appears must come from it.
    r.set_pack_query([] { return true; });
    r.load_all(folder.str());
    EXPECT_TRUE(has_warning("mobs.json: mob 'rastrero': no se encuentra res://assets/mobs/rastrero.glb"));
}
