/*
 * Checks the language service from its CSV tables up to the texts the program shows, and the
 * settings file it shares with Settings. Tests that need files write tables and settings into a
 * temporary folder, start a Lang through started(), and then look at I18n::t, the captured log and
 * a fresh read of the file on disk. The order matters: tables and settings have to be written
 * before started(), which is when they are read. The last tests leave the temporary data and hold
 * the shipped tables against the literals found in the program's own sources.
 */
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/util/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/config_file.h"
#include "engine/io/files.h"
#include "game/services/data_registry.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/services/settings.h"

using namespace virla;
namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

class LangTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "i18n");
        // Remembers only the variables that were set. TearDown() unsets the four and puts these
        // back, so one that was absent before the test is absent again after it.
        for (const char* var : {"XDG_DATA_HOME", "LC_ALL", "LC_MESSAGES", "LANG"})
            if (const char* v = std::getenv(var)) saved_env_.emplace_back(var, v);
        setenv("XDG_DATA_HOME", dir_.c_str(), 1);
        log::set_sink([this](log::Level, const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override {
        // started() installs a raw pointer to a service that the test body owns, so it is cleared
        // here before another test can reach it.
        Lang::instance = nullptr;
        log::set_sink(nullptr);
        set_atomic_write_fault(nullptr);
        for (const char* var : {"XDG_DATA_HOME", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(var);
        for (const auto& [k, v] : saved_env_) setenv(k.c_str(), v.c_str(), 1);
    }

    std::string tables() const { return (dir_ / "i18n").string(); }
    void table(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / "i18n" / name, std::ios::binary | std::ios::trunc) << text;
    }
    std::string cfg_path() const { return (dir_ / "virla" / "settings.cfg").string(); }
    void write_cfg(const std::string& text) const {
        // SetUp() creates just the table folder, so the folder of the settings file is made on
        // demand.
        fs::create_directories(dir_ / "virla");
        std::ofstream(cfg_path(), std::ios::binary | std::ios::trunc) << text;
    }
    // Parses the file anew on each call, so it shows what was really written and not what a
    // service still holds in memory.
    ConfigFile disk() const {
        ConfigFile f(cfg_path());
        f.load();
        return f;
    }
    void ui_table() const {
        table("ui.csv",
              "es,pt,en\n"
              "\"Hola, amigo\",\"Olá, amigo\",\"Hello, friend\"\n"
              "Solo en inglés,,English only\n");
    }
    // A started language service, installed as the run's.
    std::unique_ptr<Lang> started() {
        // The caller owns the service and has to keep the pointer for as long as it asks for
        // translated texts, since Lang::instance does not keep it alive.
        auto lang = std::make_unique<Lang>();
        lang->start(tables());
        Lang::instance = lang.get();
        return lang;
    }
    bool logged(const std::string& part) const {
        return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    test_support::TempDir tmp_{"lang"};
    const fs::path& dir_ = tmp_.path();
    std::vector<std::pair<std::string, std::string>> saved_env_;
    std::vector<std::string> lines_;
};

TEST(LangCsv, ReadsQuotedFieldsAndLineEnds) {
    struct Case {
        const char* text;
        Rows want;
    };
    // A blank line is a row with one empty field, whereas empty text has no rows. The byte-order
    // mark is dropped, so the first header field compares equal to "es". Its literal is split
    // because the hex escape would otherwise take in the "e" of "es".
    const Case cases[] = {
        {"a,b,c\n", {{"a", "b", "c"}}},
        {"\"x, y\",\"say \"\"hi\"\"\",z\r\nnext,row\r\n", {{"x, y", "say \"hi\"", "z"}, {"next", "row"}}},
        {"\"two\nlines\",b\n", {{"two\nlines", "b"}}},
        {"\xEF\xBB\xBF"
         "es,pt,en\n",
         {{"es", "pt", "en"}}},
        {"solo\n", {{"solo"}}},
        {"a,,\n", {{"a", "", ""}}},
        {"a,\"\",c", {{"a", "", "c"}}},
        {"no,final,newline", {{"no", "final", "newline"}}},
        {"\nx\n", {{""}, {"x"}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lang::parse_csv(c.text), c.want) << c.text;
}

TEST_F(LangTest, TablesComeFromEveryCsvWithTheRightHeader) {
    table("a_ui.csv",
          "es,pt,en\n"
          "\"Hola, amigo\",\"Olá, amigo\",\"Hello, friend\"\n"
          "Solo en inglés,,English only\n"
          ",ignorada,ignored\n"
          "Corto,Curto\n"
          "Repetido,Primeiro,First\n");
    // Same header with Windows line ends, which must still be accepted. It repeats a key from the
    // first file to show which of the two wins.
    table("b_more.csv", "es,pt,en\r\nRepetido,Segundo,Second\r\n");
    // The columns are swapped. Accepting this file would put English texts in the Portuguese
    // table, so the whole file is refused.
    table("c_order.csv", "es,en,pt\nMalo,Bad,Mau\n");
    table("notes.txt", "es,pt,en\nNota,Nota,Note\n");
    // A folder with a .csv name cannot be read as a file; it is logged and the other tables still
    // load.
    fs::create_directories(dir_ / "i18n" / "d_folder.csv");

    // Rows come in file name order and keep their shape: the short row has two fields and the
    // duplicate appears twice. Only the row with an empty Spanish key is gone.
    Rows rows = Lang::rows(tables());
    EXPECT_EQ(rows, (Rows{{"Hola, amigo", "Olá, amigo", "Hello, friend"},
                          {"Solo en inglés", "", "English only"},
                          {"Corto", "Curto"},
                          {"Repetido", "Primeiro", "First"},
                          {"Repetido", "Segundo", "Second"}}));
    EXPECT_TRUE(logged("[lang] " + (dir_ / "i18n" / "c_order.csv").string() + ": el encabezado tiene que ser es,pt,en"));
    EXPECT_TRUE(logged("[lang] no se puede leer " + (dir_ / "i18n" / "d_folder.csv").string()));

    // Empty or absent cells are left out of the maps, so "Corto" has no English entry and falls
    // back when looked up. For "Repetido" the later file wins.
    auto t = Lang::load_tables(tables());
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].locale, "pt");
    EXPECT_EQ(t[1].locale, "en");
    const std::unordered_map<std::string, std::string> pt = {
        {"Hola, amigo", "Olá, amigo"}, {"Corto", "Curto"}, {"Repetido", "Segundo"}};
    const std::unordered_map<std::string, std::string> en = {
        {"Hola, amigo", "Hello, friend"}, {"Solo en inglés", "English only"}, {"Repetido", "Second"}};
    EXPECT_EQ(t[0].texts, pt);
    EXPECT_EQ(t[1].texts, en);
}

TEST_F(LangTest, SwitchingTranslatesAndStoresOnlyTheLanguage) {
    ui_table();
    // Sections the language service does not own, planted here to see that they survive its
    // writes.
    write_cfg("[options]\nvolume_master=0.5\n[hints]\nchat=true\n");
    EXPECT_EQ(I18n::t("Hola, amigo"), "Hola, amigo");  // before the service exists
    auto lang = started();
    EXPECT_EQ(lang->current(), "es");
    EXPECT_FALSE(lang->chosen);
    EXPECT_EQ(I18n::t("Hola, amigo"), "Hola, amigo");
    int notices = 0;
    lang->language_changed.connect([&] { ++notices; });

    lang->set_language("pt");
    EXPECT_EQ(lang->current(), "pt");
    EXPECT_TRUE(lang->chosen);
    EXPECT_EQ(I18n::t("Hola, amigo"), "Olá, amigo");
    // The fallback is the Spanish source text, even though an English one exists.
    EXPECT_EQ(I18n::t("Solo en inglés"), "Solo en inglés");  // no Portuguese text: the Spanish one
    EXPECT_EQ(I18n::t("Sin tabla"), "Sin tabla");
    lang->set_language("en");
    EXPECT_EQ(I18n::t("Solo en inglés"), "English only");
    EXPECT_EQ(notices, 2);
    EXPECT_TRUE(logged("[lang] idioma: en"));

    ConfigFile f = disk();
    EXPECT_EQ(f.get("game", "language"), ConfigValue(std::string("en")));
    EXPECT_EQ(f.get("options", "volume_master"), ConfigValue(0.5));
    EXPECT_EQ(f.get("hints", "chat"), ConfigValue(true));

    // Another code changes nothing and writes nothing.
    lines_.clear();
    // An unsupported code is ignored without a log line, a notice or a write.
    lang->set_language("fr");
    EXPECT_EQ(lang->current(), "en");
    EXPECT_EQ(notices, 2);
    EXPECT_TRUE(lines_.empty());
    EXPECT_EQ(disk().get("game", "language"), ConfigValue(std::string("en")));

    // Not saved when asked so.
    lang->set_language("es", false);
    EXPECT_EQ(disk().get("game", "language"), ConfigValue(std::string("en")));
}

TEST_F(LangTest, TheSavedLanguageStartsTheGame) {
    ui_table();
    struct Case {
        const char* file;  // nullptr: no file
        const char* current;
        bool chosen;
    };
    // A code outside the three, a value of the wrong type, a missing key, an unreadable text and a
    // missing file all end in Spanish with `chosen` false, which tells a default from a choice.
    const Case cases[] = {
        {"[game]\nlanguage=\"pt\"\n", "pt", true},
        {"[game]\nlanguage=\"en\"\n", "en", true},
        {"[game]\nlanguage=\"fr\"\n", "es", false},
        {"[game]\nlanguage=3\n", "es", false},
        {"[options]\nmute=true\n", "es", false},
        {"this is not a settings file\n", "es", false},
        {nullptr, "es", false},
    };
    for (const Case& c : cases) {
        // Clears what the previous case wrote; the case with a null file depends on it.
        fs::remove(cfg_path());
        if (c.file) write_cfg(c.file);
        auto lang = started();
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        EXPECT_EQ(lang->current(), c.current);
        EXPECT_EQ(lang->chosen, c.chosen);
        EXPECT_EQ(Lang::saved_language(cfg_path()), c.chosen ? c.current : "");
    }
    write_cfg("[game]\nlanguage=\"pt\"\n");
    auto lang = started();
    EXPECT_EQ(I18n::t("Hola, amigo"), "Olá, amigo");
}

TEST_F(LangTest, SettingsAndLanguageNeverDropEachOthersSections) {
    auto lang = started();
    Settings settings;
    InputMap map;
    map.add_action("run");
    map.action_add_event("run", InputBinding::key(key::LSHIFT));
    // Fixes left shift as the default before Settings gets the map, so the later remap to Tab is a
    // change that has to be stored.
    map.save_as_defaults();
    settings.set_input_map(&map);
    settings.start();
    // The rest of the test makes sense only if both services write to the same file.
    ASSERT_EQ(settings.path, lang->settings_path);

    // The two services take turns writing. If either wrote from a stale copy of its own, the
    // other's latest value would be missing at the end.
    settings.set_value("volume_music", 0.3);
    lang->set_language("pt");
    settings.remap("run", key::TAB);
    lang->set_language("en");
    settings.set_value("mute", true);

    ConfigFile f = disk();
    EXPECT_EQ(f.get("game", "language"), ConfigValue(std::string("en")));
    EXPECT_EQ(f.get("options", "volume_music"), ConfigValue(0.3));
    EXPECT_EQ(f.get("options", "mute"), ConfigValue(true));
    EXPECT_EQ(f.get("keys", "run"), ConfigValue(std::int64_t{key::TAB}));
}

TEST_F(LangTest, StartingKeepsWhatTheSettingsHaveNotSavedYet) {
    write_cfg("[options]\nvolume_master=0.5\n");
    Settings settings;
    InputMap map;
    settings.set_input_map(&map);
    settings.start();
    // The disk refuses the settings' write: the change lives only in the shared copy.
    set_atomic_write_fault([](AtomicWriteStep s) { return s == AtomicWriteStep::RENAME ? EACCES : 0; });
    settings.set_value("volume_music", 0.3);
    set_atomic_write_fault(nullptr);
    EXPECT_FALSE(disk().has_key("options", "volume_music"));

    auto lang = started();  // reads the saved language, and nothing else back from disk
    EXPECT_FALSE(lang->chosen);
    // Saving the language writes the shared copy, so the volume that could not be stored earlier
    // reaches the disk now. Had started() reloaded the file, that pending change would have been
    // lost.
    lang->set_language("pt");
    ConfigFile f = disk();
    EXPECT_EQ(f.get("game", "language"), ConfigValue(std::string("pt")));
    EXPECT_EQ(f.get("options", "volume_music"), ConfigValue(0.3));
    EXPECT_EQ(f.get("options", "volume_master"), ConfigValue(0.5));
}

TEST_F(LangTest, ADamagedSettingsFileKeepsItsGoodLinesWhenTheLanguageIsSaved) {
    // No settings service has read the file yet: the language's write reads it as they do.
    write_cfg("[options]\nvolume_master=0.5\nesto no es un renglón\n[hints]\nchat=true\n");
    auto lang = started();
    lang->set_language("en");
    // The bad line sits between two good entries, so this shows that reading goes on after it and
    // does not stop there.
    ConfigFile f = disk();
    EXPECT_EQ(f.get("game", "language"), ConfigValue(std::string("en")));
    EXPECT_EQ(f.get("options", "volume_master"), ConfigValue(0.5));
    EXPECT_EQ(f.get("hints", "chat"), ConfigValue(true));
}

TEST_F(LangTest, AFailedWriteStillSwitches) {
    ui_table();
    write_cfg("[game]\nlanguage=\"pt\"\n");
    auto lang = started();
    set_atomic_write_fault([](AtomicWriteStep s) { return s == AtomicWriteStep::RENAME ? EACCES : 0; });
    // The switch does not depend on the write: texts change at once, the log reports both the
    // failure and the new language, and the file still names the old one.
    lang->set_language("en");
    EXPECT_EQ(lang->current(), "en");
    EXPECT_EQ(I18n::t("Hola, amigo"), "Hello, friend");
    EXPECT_TRUE(logged("[lang] no se pudo guardar el idioma ("));
    EXPECT_TRUE(logged("[lang] idioma: en"));
    EXPECT_EQ(disk().get("game", "language"), ConfigValue(std::string("pt")));
}

TEST(LangNum, RoundsAndUsesTheLanguagesDecimalMark) {
    struct Case {
        double value;
        int decimals;
        const char* es;
        const char* en;
    };
    // Ties go away from zero, so 2.5 gives 3 and -1.25 gives -1,3. Trailing zeros go along with a
    // decimal mark left bare, and a value that rounds to zero loses its minus sign. Large numbers
    // get no grouping.
    const Case cases[] = {
        {1234.5678, 2, "1234,57", "1234.57"},
        {0.5, 1, "0,5", "0.5"},
        {2.50, 2, "2,5", "2.5"},
        {3.0, 2, "3", "3"},
        {2.5, 0, "3", "3"},
        {0.125, 2, "0,13", "0.13"},
        {1.005, 2, "1", "1"},  // 1.005 is stored a hair below itself
        {9.999, 2, "10", "10"},
        {-1.25, 1, "-1,3", "-1.3"},
        {-0.001, 2, "0", "0"},
        {1000000.0, 2, "1000000", "1000000"},
        {12.0, 0, "12", "12"},
        {0.1 + 0.2, 2, "0,3", "0.3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lang::format_number(c.value, c.decimals, "es"), c.es) << c.value;
        // Portuguese uses the decimal comma as well, so it shares the expected text with Spanish.
        EXPECT_EQ(Lang::format_number(c.value, c.decimals, "pt"), c.es) << c.value;
        EXPECT_EQ(Lang::format_number(c.value, c.decimals, "en"), c.en) << c.value;
    }
    Lang lang;
    EXPECT_EQ(lang.num(2.25), "2,25");
    // This test runs without the fixture, so the settings path is not redirected to a temporary
    // folder; passing false keeps it from writing there.
    lang.set_language("en", false);
    EXPECT_EQ(lang.num(2.25), "2.25");
    EXPECT_EQ(lang.num(2.25, 1), "2.3");
}

TEST_F(LangTest, SystemLanguageIsOneOfTheThreeElseEnglish) {
    struct Case {
        const char* lc_all;
        const char* want;
    };
    for (const Case& c : {Case{"pt_BR.UTF-8", "pt"}, Case{"es_AR.UTF-8", "es"}, Case{"en_GB", "en"},
                          Case{"fr_FR.UTF-8", "en"}, Case{"C", "en"}}) {
        // The other variables are removed so that LC_ALL alone decides, whatever the machine
        // running the test has set.
        unsetenv("LC_MESSAGES");
        unsetenv("LANG");
        setenv("LC_ALL", c.lc_all, 1);
        EXPECT_EQ(Lang::system_language(), c.want) << c.lc_all;
    }
    // The system's language is only a suggestion: Spanish stays active.
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    auto lang = started();
    EXPECT_EQ(lang->current(), "es");
}

TEST_F(LangTest, TheDataRegistryTranslatesWithTheActiveLanguage) {
    // A first load without a language finds an item and its Spanish name, so the table can be
    // written for real data without naming an item in the test.
    DataRegistry probe;
    probe.set_asset_query([](const std::string&) { return true; });
    probe.set_pack_query([] { return true; });
    const std::string data = (fs::path(VIRLA_FIXTURES_DIR) / "data").string();
    ASSERT_TRUE(probe.load_all(data));
    const std::string source = probe.items.begin()->second->name;
    const std::string id = probe.items.begin()->first;
    table("items.csv", "es,pt,en\n\"" + source + "\",PT " + source + ",EN " + source + "\n");

    write_cfg("[game]\nlanguage=\"en\"\n");
    auto lang = started();
    DataRegistry registry;
    registry.set_asset_query([](const std::string&) { return true; });
    registry.set_pack_query([] { return true; });
    // Attached before loading, so the names are translated as part of load_all. Later switches
    // also change items already loaded, and going back to Spanish restores the exact source text.
    lang->attach(registry);
    ASSERT_TRUE(registry.load_all(data));
    EXPECT_EQ(registry.items.get(id)->name, "EN " + source);

    lang->set_language("pt", false);
    EXPECT_EQ(registry.items.get(id)->name, "PT " + source);
    lang->set_language("es", false);
    EXPECT_EQ(registry.items.get(id)->name, source);
}

TEST_F(LangTest, TheShippedTablesReadCleanAndCoverTheKeyPage) {
    const std::string shipped = (fs::path(VIRLA_SOURCE_DIR) / "data" / "i18n").string();
    auto t = Lang::load_tables(shipped);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(lines_.empty()) << lines_.front();
    for (const auto& row : Settings::KEY_ROWS)
        for (const auto& table : t) EXPECT_EQ(table.texts.count(row.label), 1u) << table.locale << ": " << row.label;
}

// Every literal the program hands to I18n::mark or I18n::t, read from its sources.
std::set<std::string> marked_texts() {
    // One or more adjacent literals right after the call's parenthesis.
    static const std::regex call(R"re(I18n::(?:mark|t)\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)[,)])re");
    // Takes the literals of one call apart, because adjacent ones form a single text: "ab" "cd" is
    // looked up as abcd. The pattern above needs a comma or a closing parenthesis after them, so
    // calls given a variable are not collected.
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    std::set<std::string> out;
    for (const char* folder : {"game", "app", "core"}) {
        for (const auto& e : fs::recursive_directory_iterator(fs::path(VIRLA_SOURCE_DIR) / folder)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::string code;
            read_text_file(e.path().string(), &code);
            for (auto m = std::sregex_iterator(code.begin(), code.end(), call); m != std::sregex_iterator(); ++m) {
                const std::string literals = (*m)[1];
                std::string text;
                for (auto l = std::sregex_iterator(literals.begin(), literals.end(), literal);
                     l != std::sregex_iterator(); ++l) {
                    const std::string raw = (*l)[1];
                    for (size_t i = 0; i < raw.size(); ++i) {
                        // Plain characters are copied. After a backslash, n and t become a newline
                        // and a tab, and another character stands for itself, so \" gives a quote.
                        // The result then equals the text the program looks up at run time.
                        if (raw[i] != '\\' || i + 1 == raw.size()) {
                            text += raw[i];
                            continue;
                        }
                        const char c = raw[++i];
                        text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
                    }
                }
                if (!text.empty()) out.insert(text);
            }
        }
    }
    return out;
}

TEST_F(LangTest, EveryMarkedTextHasItsPortugueseAndEnglishRows) {
    // If the scan broke and found nothing, the loop over the marked texts would pass without
    // checking anything. Looking for a few known texts first rules that out.
    const std::set<std::string> marked = marked_texts();
    // The scan itself finds texts of the key page, the clock and the saves.
    for (const char* known : {"Avanzar", "Amanecer", "No hay partida guardada", "Gatito"})
        EXPECT_EQ(marked.count(known), 1u) << known;
    const auto tables = Lang::load_tables((fs::path(VIRLA_SOURCE_DIR) / "data" / "i18n").string());
    for (const char* locale : {"pt", "en"}) {
        const TranslationTable* table = nullptr;
        for (const auto& t : tables)
            if (t.locale == locale) table = &t;
        // Stops the test when a table is missing, since the next line reads through the pointer.
        ASSERT_NE(table, nullptr) << locale;
        for (const std::string& text : marked) EXPECT_EQ(table->texts.count(text), 1u) << locale << ": " << text;
    }
}

}  // namespace
