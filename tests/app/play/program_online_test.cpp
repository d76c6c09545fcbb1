// The program with the shipped online configuration (no backend address): it starts and plays
// offline, its online service in the tree signed out and silent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/temp_dir.h"

#include "app/program.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "game/services/account_file.h"
#include "game/services/cloud_saves.h"
#include "game/services/online.h"
#include "game/style/ui_theme.h"

namespace virla {
namespace {

TEST(ProgramOnline, WithoutABackendAddressItStartsSignedOutAndSendsNothing) {
    test_support::TempDir data("program_online");
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    Resources::set_root(VIRLA_SOURCE_DIR);
    UiTheme::set_command_line({"virla"});
    // An account file left from another run is not used without an address.
    std::filesystem::create_directories(data.path() / "virla");
    std::ofstream(data.path() / "virla" / AccountFile::FILE_NAME) << "[cuenta]\nemail=\"ana@virla.test\"\n";
    std::vector<std::string> online_lines;
    log::set_sink([&](log::Level, const std::string& line) {
        if (line.rfind("[online]", 0) == 0 || line.rfind("[nube]", 0) == 0) online_lines.push_back(line);
    });
    Program::Options o;
    o.window = false;
    std::string why;
    int code = 0;
    auto program = Program::start(o, &why, &code);
    ASSERT_TRUE(program) << why;
    Online* online = Online::instance;
    ASSERT_NE(online, nullptr);
    EXPECT_EQ(online->parent(), program->tree().root());
    EXPECT_EQ(online->url, "");
    ASSERT_NE(CloudSaves::instance, nullptr);
    for (int i = 0; i < 30; ++i) program->step(1.0 / 60.0);
    EXPECT_FALSE(online->logged_in());
    EXPECT_FALSE(online->refreshing());
    EXPECT_EQ(online->email, "");
    EXPECT_EQ(online->status, "");
    EXPECT_EQ(online->account_id(), Online::LOCAL_ID);
    EXPECT_FALSE(CloudSaves::instance->available());
    EXPECT_TRUE(online_lines.empty()) << online_lines.front();
    program.reset();
    EXPECT_EQ(Online::instance, nullptr);
    log::set_sink(nullptr);
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace virla
