// The main menu's performance overlay: there, with nothing of it shown, while its benchmark
// line still comes once a second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/launch_args.h"
#include "engine/ui/button.h"
#include "game/services/debug_overlay.h"
#include "menu_fixture.h"

namespace virla {
namespace {

class MenuOverlayTest : public test::MenuFixture {
protected:
    // The print hook captures a local of the test and the launch arguments are static, so both are
    // reset before the next test.
    void TearDown() override {
        DebugOverlay::print = nullptr;
        LaunchArgs::set(std::vector<std::string>{});
        test::MenuFixture::TearDown();
    }
};

TEST_F(MenuOverlayTest, HiddenButItsBenchmarkLineComes) {
    std::vector<std::string> printed;
    DebugOverlay::print = [&](const std::string& line) { printed.push_back(line); };
    LaunchArgs::set(std::vector<std::string>{"--benchmark"});
    open_menu();
    auto* overlay = dynamic_cast<DebugOverlay*>(tree.first_node_in_group(DebugOverlay::GROUP));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parent(), menu);
    EXPECT_FALSE(overlay->is_visible());
    EXPECT_FALSE(overlay->chip()->is_visible_in_tree());
    // 70 frames are about 1.17 s, just past the first one-second report. Stepping the tree is
    // enough, without the interface update that frame() adds.
    for (int i = 0; i < 70; ++i) tree.frame(1.0 / 60.0);
    ASSERT_FALSE(printed.empty());
    // Only the start of the line is fixed, because the measured rate after it varies between runs.
    EXPECT_EQ(printed[0].rfind("[bench] fps=", 0), 0u) << printed[0];
}

}  // namespace
}  // namespace virla
