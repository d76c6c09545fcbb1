// The data check run by `virla --check-data` (and `make check`): it answers with its exit code
// and says why on the error output when the data folder under the game's root is faulty.
#include <gtest/gtest.h>

#include <stdio.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

#include "app/program.h"
#include "core/util/log.h"
#include "engine/io/files.h"

namespace virla {
namespace {

namespace fs = std::filesystem;

// What one check printed on each stream, and its exit code.
struct CheckRun {
    int code = -1;
    std::string out, err;
};

CheckRun run_check() {
    CheckRun run;
    char* out_text = nullptr;
    char* err_text = nullptr;
    size_t out_size = 0, err_size = 0;
    FILE* out = open_memstream(&out_text, &out_size);
    FILE* err = open_memstream(&err_text, &err_size);
    run.code = Program::check_data(out, err);
    std::fclose(out);
    std::fclose(err);
    run.out.assign(out_text, out_size);
    run.err.assign(err_text, err_size);
    std::free(out_text);
    std::free(err_text);
    return run;
}

class CheckData : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
        log::set_sink([](log::Level, const std::string&) {});
        fresh_data();
        Resources::set_root(root_.str());
    }
    // The shipped data folder, copied anew under the root.
    void fresh_data() const {
        fs::remove_all(root_.path() / "data");
        fs::copy(fs::path(VIRLA_SOURCE_DIR) / "data", root_.path() / "data", fs::copy_options::recursive);
    }
    void TearDown() override {
        Resources::set_root(VIRLA_SOURCE_DIR);
        log::set_sink(nullptr);
        ::unsetenv("XDG_DATA_HOME");
    }
    void write(const std::string& file, const std::string& text) const {
        std::ofstream(root_.path() / "data" / file, std::ios::binary | std::ios::trunc) << text;
    }

    test_support::TempDir home_{"check_home"};
    test_support::TempDir root_{"check_root"};
};

TEST_F(CheckData, ShippedDataPasses) {
    // With the game's own art, every model, mesh and icon the data names is found.
    Resources::set_root(VIRLA_SOURCE_DIR);
    const CheckRun run = run_check();
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("[data] ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\n[data] datos correctos (0 avisos)\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

TEST_F(CheckData, BadDataFailsWithTheReport) {
    struct Case {
        const char* file;
        const char* text;  // nullptr: the file is removed
        const char* want;  // a line of the report
    };
    const Case cases[] = {
        {"items.json", "[\n{\"id\" 1}\n]", "\n- items.json: JSON inválido en la línea 2: "},
        {"skills.json", nullptr, "\n- skills.json: no existe ("},
        {"quests.json", "[]", "\n- quests.json: tiene que ser un objeto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fresh_data();
        if (c.text)
            write(c.file, c.text);
        else
            fs::remove(root_.path() / "data" / c.file);
        const CheckRun run = run_check();
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("[data] Los datos del juego tienen ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.want), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace virla
