/*
 * Checks that ConfigFile keeps values and their types through save and load, refuses malformed
 * text as a whole, and gives out one shared copy per file. The second suite checks that
 * write_file_atomic replaces its target by a final rename and leaves the old file alone when a
 * step fails. Both suites run on one fixture, which owns a temporary folder. The fault hook is
 * shared by the whole process: it is called with each step and returns an errno value to make that
 * step fail, or 0 to let it go on.
 */
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/io/atomic_file.h"
#include "engine/io/config_file.h"
#include "engine/io/files.h"

using namespace virla;
namespace fs = std::filesystem;

namespace {

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
    }
    void TearDown() override {
        // Hooks set by the tests capture local variables by reference. Removing the hook here also
        // covers a test that an ASSERT ended early, so no later write calls into a dead frame.
        set_atomic_write_fault(nullptr);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string read(const std::string& p) {
        std::string out;
        // The status is dropped, so a failed read shows up only in the text a test compares.
        read_text_file(p, &out);
        return out;
    }
    static void write(const std::string& p, const std::string& text) {
        // The stream is a temporary and closes at the end of the statement, so the text is in the
        // file when write returns. Binary mode keeps line ends as given.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    }
    test_support::TempDir tmp_{"io"};
    // Initialised from tmp_, so it must stay declared after it.
    const fs::path& dir_ = tmp_.path();
};

using ConfigFileTest = TempDir;
using AtomicWriteTest = TempDir;

TEST_F(ConfigFileTest, EveryValueReadsBackWithItsType) {
    ConfigFile out(path("a.cfg"));
    // A real with no fraction has to keep its ".0" in the text, or it would come back as an
    // integer.
    out.set("options", "whole_real", 1.0);
    out.set("options", "real", 0.05);
    out.set("options", "big_real", 1e300);
    out.set("options", "tiny_real", -2.5e-10);
    out.set("options", "integer", std::int64_t{60});
    out.set("options", "negative", std::int64_t{-7});
    out.set("options", "flag", false);
    out.set("options", "text", std::string("alta"));
    // Differs from the integer 60 only by its quotes in the file.
    out.set("options", "number_text", std::string("60"));
    // Holds the characters the format itself uses, plus a line break and a tab. Unescaped, they
    // would end the value early or start a comment.
    out.set("options", "tricky_text", std::string("a \"quoted\" = [x]\nline\\two\t;#"));
    out.set("keys", "move_forward", std::int64_t{26});
    out.set("hints", "odd key = [x]", true);
    out.set("hints", "", true);
    ASSERT_EQ(out.save(), "");

    ConfigFile in(path("a.cfg"));
    ASSERT_EQ(in.load(), "");
    EXPECT_TRUE(in.loaded());
    for (const std::string& section : out.sections())
        for (const std::string& key : out.keys(section)) {
            auto want = out.get(section, key);
            auto got = in.get(section, key);
            ASSERT_TRUE(got.has_value()) << section << "/" << key;
            // Comparing the values below covers the type as well; this check comes first so that a
            // failure names the type that came back.
            EXPECT_EQ(got->index(), want->index()) << key << " came back as " << config_type_name(*got);
            EXPECT_EQ(*got, *want) << key;
        }
    // Sections keep the order in which they were first set, not the alphabetical one.
    EXPECT_EQ(in.sections(), (std::vector<std::string>{"options", "keys", "hints"}));
    EXPECT_EQ(in.keys("options"), out.keys("options"));
    // The text form itself tells integers and reals apart.
    EXPECT_NE(in.to_text().find("whole_real=1.0\n"), std::string::npos) << in.to_text();
    EXPECT_NE(in.to_text().find("integer=60\n"), std::string::npos);
}

TEST_F(ConfigFileTest, HandWrittenTextParses) {
    ConfigFile f;
    // Covers what people type by hand: a comment, indentation, blanks around "=", a CR before the
    // line end, a plus sign, an exponent and an infinity.
    ASSERT_EQ(f.parse("; comment\n[options]\n  volume_master = 0.5 \r\nmax_fps=+60\nmute=true\n"
                      "[game]\nlanguage=\"pt\"\nscale=1e2\nnothing=-inf\n"),
              "");
    EXPECT_EQ(f.get("options", "volume_master"), ConfigValue(0.5));
    EXPECT_EQ(f.get("options", "max_fps"), ConfigValue(std::int64_t{60}));
    EXPECT_EQ(f.get("options", "mute"), ConfigValue(true));
    EXPECT_EQ(f.get("game", "language"), ConfigValue(std::string("pt")));
    // The exponent makes it a real, even though 1e2 is a whole number.
    EXPECT_EQ(f.get("game", "scale"), ConfigValue(100.0));
    EXPECT_TRUE(std::isinf(std::get<double>(*f.get("game", "nothing"))));
    EXPECT_FALSE(f.get("game", "missing").has_value());
    EXPECT_EQ(f.get("game", "missing", std::int64_t{3}), ConfigValue(std::int64_t{3}));
}

TEST_F(ConfigFileTest, MalformedTextNamesTheLineAndLeavesNothing) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Line numbers count from 1. The twenty-digit number is beyond the 64-bit limit of about
    // 9.22e18 and must be an error, not a clamped value or a real.
    const Case cases[] = {
        {"[a]\nx=1\ny\n", "line 3"},
        {"x=1\n", "line 1"},
        {"[a]\nx=\"open\n", "line 2"},
        {"[a]\nx=yes\n", "line 2"},
        {"[a]\nx=99999999999999999999\n", "line 2"},
        {"[a\n", "line 1"},
        {"[a]\nx=1.2.3\n", "line 2"},
    };
    for (const Case& c : cases) {
        ConfigFile f;
        std::string error = f.parse(c.text);
        // Finding the text at position 0 means the message starts with it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
        EXPECT_TRUE(f.sections().empty()) << c.text;
    }
}

TEST_F(ConfigFileTest, LoadReportsMissingAndBrokenFiles) {
    ConfigFile missing(path("none.cfg"));
    EXPECT_NE(missing.load(), "");
    EXPECT_FALSE(missing.loaded());

    write(path("broken.cfg"), "[a]\nx=1\ngarbage\n");
    ConfigFile broken(path("broken.cfg"));
    EXPECT_NE(broken.load().find("line 3"), std::string::npos);
    EXPECT_FALSE(broken.loaded());
    EXPECT_FALSE(broken.has_key("a", "x"));
}

TEST_F(ConfigFileTest, SharedCopyIsOnePerFileAndKeepsEverySection) {
    write(path("settings.cfg"), "[game]\nlanguage=\"en\"\n[hints]\nmove=true\n");
    ConfigFile& a = ConfigFile::shared(path("settings.cfg"));
    // The same file spelled with an extra "." must lead to the same copy.
    ConfigFile& b = ConfigFile::shared((dir_ / "." / "settings.cfg").string());
    EXPECT_EQ(&a, &b);
    EXPECT_TRUE(a.loaded());

    // Two writers, each with its own section, through the one copy.
    a.erase_section("options");
    a.set("options", "mute", true);
    ASSERT_EQ(a.save(), "");
    b.set("hints", "chat", true);
    // A save writes every section. With two separate copies this one would write back a text
    // without "mute" and undo the save before it.
    ASSERT_EQ(b.save(), "");

    // A new object reads the disk, so the checks do not just see the shared copy in memory.
    ConfigFile disk(path("settings.cfg"));
    ASSERT_EQ(disk.load(), "");
    EXPECT_EQ(disk.get("game", "language"), ConfigValue(std::string("en")));
    EXPECT_EQ(disk.get("options", "mute"), ConfigValue(true));
    EXPECT_EQ(disk.get("hints", "move"), ConfigValue(true));
    EXPECT_EQ(disk.get("hints", "chat"), ConfigValue(true));
}

TEST_F(AtomicWriteTest, WritesThroughATemporaryFile) {
    const std::string target = path("slot_1.json");
    std::vector<AtomicWriteStep> steps;
    set_atomic_write_fault([&](AtomicWriteStep s) {
        steps.push_back(s);
        if (s == AtomicWriteStep::RENAME) {
            EXPECT_FALSE(fs::exists(target));  // nothing touched the target yet
        }
        return 0;
    });
    ASSERT_EQ(write_file_atomic(target, "first"), "");
    // FSYNC and CLOSE come before RENAME, so the new content is complete on disk before the
    // target's name points to it.
    EXPECT_EQ(steps, (std::vector<AtomicWriteStep>{AtomicWriteStep::OPEN, AtomicWriteStep::WRITE,
                                                   AtomicWriteStep::FSYNC, AtomicWriteStep::CLOSE,
                                                   AtomicWriteStep::RENAME}));
    EXPECT_EQ(read(target), "first");
    EXPECT_FALSE(fs::exists(atomic_temp_path(target)));
    set_atomic_write_fault(nullptr);
    // This time the target exists, so the rename has to replace it.
    ASSERT_EQ(write_file_atomic(target, "second"), "");
    EXPECT_EQ(read(target), "second");
}

TEST_F(AtomicWriteTest, AFailedStepKeepsTheOldFile) {
    const std::string target = path("settings.cfg");
    for (AtomicWriteStep failing : {AtomicWriteStep::OPEN, AtomicWriteStep::WRITE, AtomicWriteStep::FSYNC,
                                    AtomicWriteStep::CLOSE, AtomicWriteStep::RENAME}) {
        // Written anew in each round, so every step is tested against an intact old file.
        write(target, "old text");
        set_atomic_write_fault([&](AtomicWriteStep s) { return s == failing ? ENOSPC : 0; });
        std::string error = write_file_atomic(target, "new text that never lands");
        // The hook's errno must reach the caller as readable text, whichever step failed.
        EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << static_cast<int>(failing) << ": " << error;
        EXPECT_EQ(read(target), "old text") << static_cast<int>(failing);
        EXPECT_FALSE(fs::exists(atomic_temp_path(target))) << static_cast<int>(failing);
    }
}

TEST_F(AtomicWriteTest, RealFailuresAreReported) {
    // A folder that does not exist: the temporary file cannot be made.
    EXPECT_NE(write_file_atomic(path("no/such/folder/x.cfg"), "x"), "");
    // A folder in the way of the target: the rename is refused, the folder stays.
    fs::create_directories(dir_ / "taken" / "inside");
    // These two failures come from the file system, not the hook. A file cannot be renamed over a
    // folder, so this write gets as far as its last step and must still remove its temporary file.
    EXPECT_NE(write_file_atomic(path("taken"), "x"), "");
    EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "inside"));
    EXPECT_FALSE(fs::exists(atomic_temp_path(path("taken"))));
}

}  // namespace
