// The checked build (the sanitizer build the tests run in) compiles with its own light
// optimisation and line tables, so its reports name our files and lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/util/json.h"

namespace virla {
namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(CheckBuild, CompilesWithItsOwnFlags) {
    const std::string dir = VIRLA_BUILD_DIR;
    if (read_all(dir + "/CMakeCache.txt").find("\nCMAKE_BUILD_TYPE:STRING=Check\n") == std::string::npos)
        GTEST_SKIP() << "not the checked build";
    const JsonParseResult commands = parse_json(read_all(dir + "/compile_commands.json"));
    ASSERT_TRUE(commands.ok && commands.value.is_array()) << commands.message;
    int ours = 0;
    for (const Json& c : commands.value) {
        const std::string file = c.value("file", "");
        if (file.find("/core/util/json.cpp") == std::string::npos &&
            file.find("/tests/core/util/check_build_flags_test.cpp") == std::string::npos)
            continue;
        ++ours;
        const std::string command = " " + c.value("command", "") + " ";
        EXPECT_NE(command.find(" -O1 "), std::string::npos) << file;
        EXPECT_NE(command.find(" -g1 "), std::string::npos) << file;
    }
    EXPECT_EQ(ours, 2);
}

}  // namespace
}  // namespace virla
