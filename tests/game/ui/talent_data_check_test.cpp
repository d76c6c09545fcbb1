// The talent window has rows for five depths: deeper talent data is a data error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/util/json.h"
#include "engine/io/files.h"
#include "game/services/data_registry.h"
#include "support/temp_dir.h"

namespace virla {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, so the edited talent file never touches the source
// tree.
class TalentDepthCheck : public ::testing::Test {
protected:
    // A copy of the shipped data whose talent file has the given depths.
    std::string data_with_depths(const Json& depths, int mastery) {
        const fs::path to = tmp_.path() / "data";
        fs::copy(fs::path(VIRLA_SOURCE_DIR) / "data", to, fs::copy_options::recursive);
        std::ifstream in(to / "talents.json");
        Json talents = Json::parse(in);
        // The stream is closed before the same path is opened for writing, which truncates the
        // file.
        in.close();
        talents["depths"] = depths;
        talents["mastery_points"] = mastery;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is returned.
        std::ofstream(to / "talents.json") << talents.dump(1, '\t');
        return to.string();
    }
    // Matching by substring lets a test name just the part of the message it cares about.
    bool has_error(const DataRegistry& r, const std::string& part) const {
        for (const auto& e : r.errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    test_support::TempDir tmp_{"talent_depths"};
};

TEST_F(TalentDepthCheck, SixDepthsAreRefusedAndTheShippedDataIsClean) {
    Resources::set_root(VIRLA_SOURCE_DIR);
    DataRegistry deep;
    // Six depths are one more than the window's five rows, so loading must return false as well as
    // record the message.
    EXPECT_FALSE(deep.load_all(data_with_depths(Json::array({0, 4, 8, 12, 16, 20}), 40)));
    EXPECT_TRUE(has_error(deep, "talents.json: 'depths' tiene 6 profundidades y la ventana de talentos muestra 5 como máximo"))
        << deep.error_report();

    DataRegistry shipped;
    EXPECT_TRUE(shipped.load_all(std::string(VIRLA_SOURCE_DIR) + "/data")) << shipped.error_report();
    EXPECT_FALSE(has_error(shipped, "profundidades"));
    EXPECT_LE(shipped.talents->depths.size(), 5u);
}

}  // namespace
}  // namespace virla
