/*
 * Checks a table that maps scene paths to builder functions, and the scene tree that uses it to
 * change scenes by path. A request runs the builder at once, so an unknown path or a failed build
 * is reported by the call itself as a non-empty string. The swap waits until the frame ends, and
 * until then the old scene and its path stay current. Tests therefore call frame(0.0) after a
 * request before they look at the result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/input/input.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"

namespace virla {
namespace {

constexpr const char* MENU = "scenes/ui/main_menu";
constexpr const char* REGION = "scenes/world/region_01";

// The registry is declared before the tree, which keeps a pointer to it, so the tree is destroyed
// first.
class SceneRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Input is one instance for the whole process, so state from other tests is cleared.
        Input::instance().reset();
        registry.add(MENU, [this] {
            // Counts the runs of this builder, so a test can tell a fresh build from a reused
            // scene.
            ++built;
            return std::make_unique<Node>("MainMenu");
        });
        registry.add(REGION, [] { return std::make_unique<Node>("Region"); });
        tree.set_scene_registry(&registry);
    }
    SceneRegistry registry;
    SceneTree tree;
    int built = 0;
};

TEST_F(SceneRegistryTest, BuildsAFreshSceneForEachRequest) {
    EXPECT_TRUE(registry.has(MENU));
    EXPECT_FALSE(registry.has("scenes/ui/nowhere"));
    auto a = registry.build(MENU);
    auto b = registry.build(MENU);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->name(), "MainMenu");
    EXPECT_EQ(built, 2);
    // An unknown path gives null rather than an empty node.
    EXPECT_EQ(registry.build("scenes/ui/nowhere"), nullptr);
    EXPECT_EQ(registry.paths(), (std::vector<std::string>{MENU, REGION}));
}

TEST_F(SceneRegistryTest, AddReplacesAndIgnoresEmptyEntries) {
    // Adding under a known path replaces its builder. The empty path and the null builder below
    // are dropped, so two paths remain.
    registry.add(MENU, [] { return std::make_unique<Node>("Other"); });
    registry.add("", [] { return std::make_unique<Node>("x"); });
    registry.add("scenes/empty", nullptr);
    EXPECT_EQ(registry.build(MENU)->name(), "Other");
    EXPECT_EQ(registry.paths().size(), 2u);
    EXPECT_TRUE(registry.remove(MENU));
    // The result tells whether there was an entry to remove.
    EXPECT_FALSE(registry.remove(MENU));
    EXPECT_FALSE(registry.has(MENU));
}

TEST_F(SceneRegistryTest, ChangeSceneByPathSwapsAtTheEndOfTheFrame) {
    EXPECT_EQ(tree.change_scene(MENU), "");
    // The request was accepted, but no scene is current before the frame has run.
    EXPECT_EQ(tree.current_scene(), nullptr);
    tree.frame(0.0);
    ASSERT_NE(tree.current_scene(), nullptr);
    EXPECT_EQ(tree.current_scene()->name(), "MainMenu");
    EXPECT_EQ(tree.current_scene_path(), MENU);

    // A weak reference can be asked after the swap whether the old scene was destroyed; a raw
    // pointer could not.
    WeakRef<Node> menu(tree.current_scene());
    EXPECT_EQ(tree.change_scene(REGION), "");
    EXPECT_EQ(tree.current_scene_path(), MENU);  // until the frame ends
    tree.frame(0.0);
    EXPECT_FALSE(menu.valid());
    EXPECT_EQ(tree.current_scene()->name(), "Region");
    EXPECT_EQ(tree.current_scene_path(), REGION);
    // The old scene has left the root, not just lost its place as the current one.
    EXPECT_EQ(tree.root()->child_count(), 1);
}

TEST_F(SceneRegistryTest, UnknownOrFailingPathLeavesTheSceneAlone) {
    // A builder may return null, which counts as a failure like an unknown path.
    registry.add("scenes/broken", [] { return std::unique_ptr<Node>(); });
    ASSERT_EQ(tree.change_scene(MENU), "");
    tree.frame(0.0);
    for (const char* path : {"scenes/ui/nowhere", "scenes/broken"}) {
        SCOPED_TRACE(path);
        EXPECT_NE(tree.change_scene(path), "");
        // The frame runs even after a refusal, to show that no swap was left pending.
        tree.frame(0.0);
        ASSERT_NE(tree.current_scene(), nullptr);
        EXPECT_EQ(tree.current_scene()->name(), "MainMenu");
        EXPECT_EQ(tree.current_scene_path(), MENU);
    }
}

TEST_F(SceneRegistryTest, ChangingToANodeForgetsThePath) {
    ASSERT_EQ(tree.change_scene(MENU), "");
    tree.frame(0.0);
    // A scene given as a node has no path, so the old one must not linger.
    tree.change_scene(std::make_unique<Node>("Loose"));
    tree.frame(0.0);
    EXPECT_EQ(tree.current_scene()->name(), "Loose");
    EXPECT_EQ(tree.current_scene_path(), "");
}

TEST_F(SceneRegistryTest, ABuilderMayChangeTheRegistry) {
    registry.add("scenes/self", [this] {
        // The running builder replaces its own entry. build() has to keep the callable alive until
        // it returns, or the lambda would be destroyed in the middle of its own call.
        registry.add("scenes/self", [] { return std::make_unique<Node>("Second"); });
        return std::make_unique<Node>("First");
    });
    EXPECT_EQ(registry.build("scenes/self")->name(), "First");
    EXPECT_EQ(registry.build("scenes/self")->name(), "Second");
}

}  // namespace
}  // namespace virla
