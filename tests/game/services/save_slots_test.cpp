/*
 * Checks the save slots against a real temporary folder: where they live, how they are written,
 * read, recovered, removed and chosen, and how a single old save moves into a slot. Writes go to a
 * ".tmp" file beside the slot that is then renamed over it, and many tests turn on what such a
 * leftover means. Injected faults make a chosen step fail with a chosen errno, and the captured
 * log lines show what was reported. The fault hooks, the log sink and XDG_DATA_HOME are shared by
 * the whole process, so the fixture sets and clears them around each test.
 */
#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <sys/stat.h>
#include <utime.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/util/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/files.h"
#include "game/services/save_slots.h"

using namespace virla;
namespace fs = std::filesystem;

namespace {

// A private per-user data folder (XDG_DATA_HOME) and the log lines of the test.
class SaveSlotsTest : public ::testing::Test {
protected:
    // Tests build their SaveSlots in the body, after this has run, so the paths resolve inside the
    // temporary folder.
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", home_.c_str(), 1);
        log::set_sink([this](log::Level level, const std::string& line) { lines.emplace_back(level, line); });
    }
    // Hooks and sink may hold references to a test's locals or to this fixture. Clearing them here
    // also covers a test that left early on a failed ASSERT.
    void TearDown() override {
        set_atomic_write_fault(nullptr);
        SaveSlots::set_rename_fault(nullptr);
        log::set_sink(nullptr);
        ::unsetenv("XDG_DATA_HOME");
    }

    // Writes straight to the path and bypasses the atomic writer, so a test can plant damaged
    // files and leftovers that write_slot would not leave behind.
    static void put(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    static std::string get(const std::string& path) {
        std::string out;
        read_text_file(path, &out);
        return out;
    }
    // Level and whole text must both match, so a changed word in a message fails the test.
    bool logged(log::Level level, const std::string& line) const {
        for (const auto& [l, text] : lines)
            if (l == level && text == line) return true;
        return false;
    }
    int count_level(log::Level level) const {
        int n = 0;
        for (const auto& entry : lines) n += entry.first == level ? 1 : 0;
        return n;
    }

    test_support::TempDir tmp_{"slots"};
    // Must stay below tmp_: members are initialised in declaration order and this one is read from
    // it.
    const fs::path& home_ = tmp_.path();
    std::vector<std::pair<log::Level, std::string>> lines;
};

}  // namespace

TEST_F(SaveSlotsTest, PathsLiveInTheUsersSavesFolder) {
    SaveSlots slots;
    const fs::path data = home_ / "virla";
    EXPECT_EQ(slots.save_dir, (data / "saves").string());
    EXPECT_EQ(slots.legacy_save_path, (data / "save.json").string());
    // Indexes count from 0 and file names from 1, so index 4 is slot_5.json.
    EXPECT_EQ(slots.slot_path(0), (data / "saves" / "slot_1.json").string());
    EXPECT_EQ(slots.slot_path(4), (data / "saves" / "slot_5.json").string());
    EXPECT_EQ(slots.backup_path(1), (data / "saves" / "slot_2.respaldo.json").string());
    // An index outside 0 to 4 gives an empty path, and the calls that take an index then answer
    // false.
    EXPECT_EQ(slots.slot_path(5), "");
    EXPECT_EQ(slots.slot_path(-1), "");
    EXPECT_FALSE(slots.has_slot(-1));
    EXPECT_FALSE(slots.write_slot(5, "{}"));
}

TEST_F(SaveSlotsTest, WriteCreatesTheFolderAndReplacesTheSlot) {
    SaveSlots slots;
    ASSERT_TRUE(slots.write_slot(2, "{\"a\": 1}"));
    EXPECT_EQ(get(slots.slot_path(2)), "{\"a\": 1}");
    ASSERT_TRUE(slots.write_slot(2, "{\"a\": 2}"));
    EXPECT_EQ(get(slots.slot_path(2)), "{\"a\": 2}");
    // The temporary file must be gone after a good write, or a later removal of the slot could
    // bring its content back.
    EXPECT_FALSE(fs::exists(slots.slot_path(2) + ".tmp"));
    EXPECT_EQ(count_level(log::Level::Error), 0);
}

// Walks through the steps of an atomic write and fails one at a time. The first four blame the
// temporary file, while a failed rename blames the slot itself, because by then the new text is
// complete and only the swap is missing.
TEST_F(SaveSlotsTest, FailedWriteAtAnyStepKeepsTheOldSlot) {
    SaveSlots slots;
    const std::string path = slots.slot_path(0);
    const struct {
        AtomicWriteStep step;
        std::string log_line;
    } cases[] = {
        {AtomicWriteStep::OPEN, "[save] no se pudo escribir " + path + ".tmp (No space left on device)"},
        {AtomicWriteStep::WRITE, "[save] no se pudo escribir " + path + ".tmp (No space left on device)"},
        {AtomicWriteStep::FSYNC, "[save] no se pudo escribir " + path + ".tmp (No space left on device)"},
        {AtomicWriteStep::CLOSE, "[save] no se pudo escribir " + path + ".tmp (No space left on device)"},
        {AtomicWriteStep::RENAME, "[save] no se pudo reemplazar " + path + " (No space left on device)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        // The hook of the previous round is still installed here and would break the write that
        // sets up the old content. The log is emptied after that write, so the line looked for
        // below belongs to the failing one.
        set_atomic_write_fault(nullptr);
        ASSERT_TRUE(slots.write_slot(0, "{\"old\": true}"));
        lines.clear();
        // The hook returns the errno to pretend, or 0 to let the step go on.
        set_atomic_write_fault([&](AtomicWriteStep s) { return s == c.step ? ENOSPC : 0; });
        EXPECT_FALSE(slots.write_slot(0, "{\"new\": true}"));
        EXPECT_EQ(get(path), "{\"old\": true}");
        EXPECT_TRUE(logged(log::Level::Error, c.log_line)) << (lines.empty() ? "" : lines.back().second);
        // Nothing half-written is left to be mistaken for a crash leftover.
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }
}

// With no earlier content to keep, a failed write must leave neither slot nor leftover. Otherwise
// has_slot could turn the leftover into a save, and free_slot would have one slot fewer to offer.
TEST_F(SaveSlotsTest, FailedWriteOfANewSlotLeavesNoSlot) {
    SaveSlots slots;
    set_atomic_write_fault([](AtomicWriteStep s) { return s == AtomicWriteStep::WRITE ? EIO : 0; });
    EXPECT_FALSE(slots.write_slot(3, "{}"));
    set_atomic_write_fault(nullptr);
    EXPECT_FALSE(slots.has_slot(3));
    EXPECT_EQ(slots.free_slot(), 0);
}

// Asking has_slot is enough to trigger the recovery: a temporary file without its slot is renamed
// into place if it holds a readable object. The question therefore changes the disk and logs a
// warning when it succeeds.
TEST_F(SaveSlotsTest, OrphanedTempIsTakenBackOnlyWhenItParses) {
    SaveSlots slots;
    const std::string path = slots.slot_path(1);
    put(path + ".tmp", "{\"name\": \"Miso\"}");
    EXPECT_TRUE(slots.has_slot(1));
    EXPECT_EQ(get(path), "{\"name\": \"Miso\"}");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_TRUE(logged(log::Level::Warning, "[save] se recuperó el guardado desde " + path + ".tmp"));

    // A torn temporary file stays where it is and the slot counts as free.
    const std::string other = slots.slot_path(2);
    put(other + ".tmp", "{\"name\": \"Mi");
    EXPECT_FALSE(slots.has_slot(2));
    EXPECT_TRUE(fs::exists(other + ".tmp"));
    EXPECT_EQ(slots.free_slot(), 0);
    // A list is no save either.
    put(slots.slot_path(4) + ".tmp", "[1, 2]");
    EXPECT_FALSE(slots.has_slot(4));

    // The next write of the slot overwrites it.
    ASSERT_TRUE(slots.write_slot(2, "{\"name\": \"Nuevo\"}"));
    EXPECT_EQ(get(other), "{\"name\": \"Nuevo\"}");
    EXPECT_FALSE(fs::exists(other + ".tmp"));
}

// The slot wins over a leftover beside it, since the leftover may come from a write that never
// finished. Reading must neither use it nor delete it.
TEST_F(SaveSlotsTest, TempBesideAnExistingSlotIsIgnored) {
    SaveSlots slots;
    const std::string path = slots.slot_path(0);
    put(path, "{\"v\": \"slot\"}");
    put(path + ".tmp", "{\"v\": \"tmp\"}");
    Json read;
    EXPECT_EQ(SaveSlots::read_object(path, &read), SaveSlots::Read::OK);
    EXPECT_EQ(read["v"], "slot");
    EXPECT_TRUE(fs::exists(path + ".tmp"));
    EXPECT_EQ(count_level(log::Level::Warning), 0);
}

TEST_F(SaveSlotsTest, RecoveryThatCannotRenameReportsAnError) {
    SaveSlots slots;
    const std::string path = slots.slot_path(0);
    put(path + ".tmp", "{}");
    // The rename hook answers with an errno as well; EACCES becomes the "Permission denied" in the
    // log line.
    SaveSlots::set_rename_fault([](const std::string&, const std::string&) { return EACCES; });
    EXPECT_FALSE(slots.has_slot(0));
    EXPECT_TRUE(fs::exists(path + ".tmp"));
    EXPECT_TRUE(logged(log::Level::Error, "[save] no se pudo reemplazar " + path + " (Permission denied)"));
    EXPECT_EQ(count_level(log::Level::Warning), 0);  // no word of a recovery that did not happen
    SaveSlots::set_rename_fault(nullptr);
    // The failed attempt left the temporary file in place, so the same question succeeds once
    // renaming works again.
    EXPECT_TRUE(slots.has_slot(0));
}

TEST_F(SaveSlotsTest, ReadObjectTellsMissingDamagedAndGood) {
    SaveSlots slots;
    const std::string path = slots.slot_path(0);
    // The output pointer may be null when the caller wants just the verdict.
    EXPECT_EQ(SaveSlots::read_object(path, nullptr), SaveSlots::Read::MISSING);
    // Valid JSON that is no object counts as damaged, like broken text. The last two are subtler:
    // 1e400 is too large for a double, and the byte 0xff is not valid UTF-8.
    for (const char* bad : {"no es json", "[1, 2]", "\"texto\"", "", "{\"a\": ", "{\"a\": 1e400}", "{\"n\": \"\xff\"}"}) {
        put(path, bad);
        EXPECT_EQ(SaveSlots::read_object(path, nullptr), SaveSlots::Read::DAMAGED) << bad;
        EXPECT_EQ(get(path), bad);  // reading never rewrites
    }
    put(path, "{\"a\": 1}");
    Json out;
    EXPECT_EQ(SaveSlots::read_object(path, &out), SaveSlots::Read::OK);
    EXPECT_EQ(out["a"], 1);
}

TEST_F(SaveSlotsTest, ReadObjectTellsWhatIsWrong) {
    SaveSlots slots;
    const std::string path = slots.slot_path(0);
    struct Case {
        std::string text;
        SaveSlots::Read result;
        std::string why;
    };
    // The object itself counts as one level. With a limit of 64, 64 arrays inside it make 65
    // levels and are refused, while 63 arrays make exactly 64 and are still read.
    const std::string deep = "{\"a\": " + std::string(SAVE_JSON_DEPTH, '[') + std::string(SAVE_JSON_DEPTH, ']') + "}";
    const std::string deepest_kept =
        "{\"a\": " + std::string(SAVE_JSON_DEPTH - 1, '[') + std::string(SAVE_JSON_DEPTH - 1, ']') + "}";
    const std::vector<Case> cases = {
        {"[1, 2]", SaveSlots::Read::DAMAGED, "no es un objeto"},
        {"{\"a\": 1,\n\"b\": }", SaveSlots::Read::DAMAGED, "renglón 2: "},
        {deep, SaveSlots::Read::DAMAGED, "renglón 1: anidamiento de más de 64 niveles"},
        {deepest_kept, SaveSlots::Read::OK, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text.substr(0, 30));
        put(path, k.text);
        std::string why;
        EXPECT_EQ(SaveSlots::read_object(path, nullptr, &why), k.result);
        // A prefix is compared, because what follows "renglón 2: " is the parser's own wording.
        EXPECT_EQ(why.rfind(k.why, 0), 0u) << why;
        // An empty prefix matches any text, so this line is what proves that a good file leaves no
        // reason and a bad one does.
        EXPECT_EQ(k.why.empty(), why.empty()) << why;
    }
    // Something that is not a file at all.
    fs::remove(path);
    // A folder in the slot's place exists but cannot be read, which is reported apart from a
    // damaged file.
    fs::create_directories(path);
    std::string why;
    EXPECT_EQ(SaveSlots::read_object(path, nullptr, &why), SaveSlots::Read::UNREADABLE);
    EXPECT_EQ(why, "Is a directory");
    EXPECT_TRUE(slots.has_slot(0));  // still there: the player has to see it and delete it
}

TEST_F(SaveSlotsTest, ADeepTemporaryFileIsNotTakenBack) {
    SaveSlots slots;
    const std::string path = slots.slot_path(0);
    // The brackets are balanced, so the refusal comes from the depth and not from broken syntax.
    // Recovery has to apply the same limit as reading, or it would install a slot that could not
    // be opened.
    put(path + ".tmp", "{\"a\": " + std::string(2000, '[') + std::string(2000, ']') + "}");
    EXPECT_FALSE(slots.has_slot(0));
    EXPECT_TRUE(fs::exists(path + ".tmp"));
    EXPECT_EQ(count_level(log::Level::Warning), 0);
}

// free_slot gives the lowest empty index and last_played_slot the one with the newest modification
// time; both answer -1 when there is none.
TEST_F(SaveSlotsTest, FreeAndLastPlayedSlots) {
    SaveSlots slots;
    EXPECT_EQ(slots.free_slot(), 0);
    EXPECT_EQ(slots.last_played_slot(), -1);
    for (int i : {0, 1, 3}) put(slots.slot_path(i), "{}");
    EXPECT_EQ(slots.free_slot(), 2);

    // Whole seconds on the one clock the slots are compared by.
    auto stamp = [&](int index, std::time_t when) {
        struct utimbuf times {when, when};
        ASSERT_EQ(::utime(slots.slot_path(index).c_str(), &times), 0);
    };
    // A fixed base makes the order depend on the offsets alone and not on when the test runs.
    const std::time_t now = 1700000000;
    stamp(0, now - 100);
    stamp(1, now - 10);
    stamp(3, now - 50);
    EXPECT_EQ(slots.last_played_slot(), 1);
    stamp(3, now - 10);  // a tie goes to the lower index
    EXPECT_EQ(slots.last_played_slot(), 1);
    stamp(3, now);
    EXPECT_EQ(slots.last_played_slot(), 3);

    // Filling the two gaps occupies all five slots.
    for (int i : {2, 4}) put(slots.slot_path(i), "{}");
    EXPECT_EQ(slots.free_slot(), -1);
}

TEST_F(SaveSlotsTest, RemovingASlotKeepsItsBackup) {
    SaveSlots slots;
    put(slots.slot_path(1), "{}");
    // This leftover parses, so if removal took just the slot file, the next has_slot would bring
    // the deleted game back.
    put(slots.slot_path(1) + ".tmp", "{}");
    ASSERT_TRUE(slots.write_backup(1, "{\"copia\": 1}"));
    // Empty text is refused before it can replace the backup written above, as the comparison
    // further down shows.
    EXPECT_FALSE(slots.write_backup(1, ""));
    EXPECT_TRUE(slots.remove_slot(1));
    EXPECT_FALSE(fs::exists(slots.slot_path(1)));
    EXPECT_FALSE(fs::exists(slots.slot_path(1) + ".tmp"));
    EXPECT_EQ(get(slots.backup_path(1)), "{\"copia\": 1}");
    EXPECT_TRUE(logged(log::Level::Info, "[save] ranura 2 borrada"));
    // An empty slot deletes fine too.
    lines.clear();
    EXPECT_TRUE(slots.remove_slot(3));
    EXPECT_TRUE(logged(log::Level::Info, "[save] ranura 4 borrada"));
}

TEST_F(SaveSlotsTest, RemovalThatFailsIsReported) {
    SaveSlots slots;
    // A non-empty folder in the slot's place cannot be removed as a file.
    fs::create_directories(slots.slot_path(0));
    put(slots.slot_path(0) + "/x", "");
    EXPECT_FALSE(slots.remove_slot(0));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().first, log::Level::Error);
    // The system's own error text in the parentheses is left open.
    EXPECT_EQ(lines.back().second.rfind("[save] no se pudo borrar " + slots.slot_path(0) + " (", 0), 0u);
}

// The result is the index the save landed in, or -1 if nothing moved. Slot 0 is taken, so the save
// goes to index 1, which the log calls slot 2.
TEST_F(SaveSlotsTest, OldSaveMovesIntoTheFirstFreeSlot) {
    SaveSlots slots;
    EXPECT_EQ(slots.migrate_legacy_save(), -1);  // nothing to move
    put(slots.slot_path(0), "{}");
    put(slots.legacy_save_path, "{\"name\": \"Viejo\"}");
    EXPECT_EQ(slots.migrate_legacy_save(), 1);
    EXPECT_FALSE(fs::exists(slots.legacy_save_path));
    EXPECT_EQ(get(slots.slot_path(1)), "{\"name\": \"Viejo\"}");
    EXPECT_TRUE(logged(log::Level::Info, "[save] el guardado viejo pasó a la ranura 2"));
}

TEST_F(SaveSlotsTest, OldSaveMoveThatFailsKeepsTheOldFile) {
    SaveSlots slots;
    put(slots.legacy_save_path, "{}");
    // EXDEV is what a rename between two file systems gives. The move must then leave the old file
    // where it is, as it is still the sole copy.
    SaveSlots::set_rename_fault([](const std::string&, const std::string&) { return EXDEV; });
    EXPECT_EQ(slots.migrate_legacy_save(), -1);
    SaveSlots::set_rename_fault(nullptr);
    EXPECT_TRUE(fs::exists(slots.legacy_save_path));
    EXPECT_FALSE(slots.has_slot(0));
    EXPECT_TRUE(logged(log::Level::Error, "[save] no se pudo pasar " + slots.legacy_save_path +
                                              " a la ranura 1 (Invalid cross-device link)"));
}

// The old path gets the same recovery as a slot: its leftover first becomes the old save and then
// moves on to index 0, so neither name remains.
TEST_F(SaveSlotsTest, OldSaveTempIsRecoveredBeforeTheMove) {
    SaveSlots slots;
    put(slots.legacy_save_path + ".tmp", "{\"name\": \"Viejo\"}");
    EXPECT_EQ(slots.migrate_legacy_save(), 0);
    EXPECT_EQ(get(slots.slot_path(0)), "{\"name\": \"Viejo\"}");
    EXPECT_FALSE(fs::exists(slots.legacy_save_path + ".tmp"));
}

TEST_F(SaveSlotsTest, OldSaveStaysWhenEverySlotIsTaken) {
    SaveSlots slots;
    for (int i = 0; i < SaveSlots::SLOT_COUNT; ++i) put(slots.slot_path(i), "{}");
    put(slots.legacy_save_path, "{}");
    // Two rounds stand for two starts of the game: the warning comes back each time and the old
    // save is still there.
    for (int start = 0; start < 2; ++start) {
        lines.clear();
        EXPECT_EQ(slots.migrate_legacy_save(), -1);
        EXPECT_TRUE(fs::exists(slots.legacy_save_path));
        EXPECT_TRUE(logged(log::Level::Warning,
                           "[save] " + slots.legacy_save_path + " no se pasó a una ranura: están todas ocupadas"));
    }
}

// The ".sync" stamp is written by removals and by the move of the old save, and only when
// web_stamp is on. The desktop half comes first, while no stamp can exist yet.
TEST_F(SaveSlotsTest, WebStampOnlyBehindTheWebFlag) {
    SaveSlots desktop;
    const std::string stamp = (fs::path(desktop.save_dir) / ".sync").string();
    EXPECT_FALSE(SaveSlots::WEB_BUILD);
    fs::create_directories(desktop.save_dir);
    desktop.remove_slot(0);
    EXPECT_FALSE(fs::exists(stamp));

    SaveSlots web;
    web.web_stamp = true;
    put(web.slot_path(0), "{}");
    ASSERT_TRUE(web.write_slot(1, "{}"));
    EXPECT_FALSE(fs::exists(stamp));  // writes do not stamp
    ASSERT_TRUE(web.remove_slot(0));
    ASSERT_TRUE(fs::exists(stamp));
    // The stamp holds the time in seconds; the tolerance of 5 covers a slow run.
    const double written = std::stod(get(stamp));
    EXPECT_NEAR(written, static_cast<double>(std::time(nullptr)), 5.0);
    // Deleted so that the stamp found at the end must come from the move.
    fs::remove(stamp);
    put(web.legacy_save_path, "{}");
    EXPECT_EQ(web.migrate_legacy_save(), 0);
    EXPECT_TRUE(fs::exists(stamp));
}
