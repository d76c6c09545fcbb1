// The program started in a developer scene from the command line, and the scene leaving
// before the services it still reaches when the program ends.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_dir.h"

#include "app/program.h"
#include "engine/io/files.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/weak_ref.h"
#include "game/services/online.h"
#include "game/style/ui_theme.h"
#include "scenes/dev/dev_scenes.h"

namespace virla {
namespace {

// Notes whether the online service still lives when it is freed.
class Probe : public Node {
public:
    // Takes its weak reference on creation, so it must be made while the service is running.
    // `seen` must outlive the node, as the destructor writes to it.
    Probe(bool* seen) : Node("Probe"), seen_(seen), online_(Online::instance) {}
    ~Probe() override { *seen_ = online_.get() != nullptr; }

private:
    bool* seen_;
    WeakRef<Online> online_;
};

// Gives each test its own data folder and a program without a window.
class ProgramDevScene : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        Resources::set_root(VIRLA_SOURCE_DIR);
    }
    void TearDown() override {
        // The command line outlasts the test's program, so it is put back to plain; otherwise a
        // later test could start in this one's scene.
        UiTheme::set_command_line({"virla"});
        ::unsetenv("XDG_DATA_HOME");
    }
    // The arguments must be in place before the start reads them. A failed start is recorded and
    // returns null, so callers still assert on the result.
    std::unique_ptr<Program> start(std::vector<std::string> args) {
        UiTheme::set_command_line(std::move(args));
        Program::Options o;
        o.window = false;
        std::string why;
        int code = 0;
        auto program = Program::start(o, &why, &code);
        EXPECT_TRUE(program) << why;
        return program;
    }
    test_support::TempDir data{"program_dev_scene"};
};

TEST_F(ProgramDevScene, SceneArgumentStartsTheCaptureAndFramesEndIt) {
    auto program = start({"virla", "--", "scene=scenes/dev/fire_lab", "frames=3"});
    ASSERT_TRUE(program);
    program->step(1.0 / 60.0);
    EXPECT_EQ(program->tree().current_scene_path(), dev::FIRE_LAB);
    // One frame has already run, so the quit must come within five in all for frames=3.
    for (int i = 0; i < 4 && !program->tree().quit_requested(); ++i) program->step(1.0 / 60.0);
    EXPECT_TRUE(program->tree().quit_requested());
}

TEST_F(ProgramDevScene, UnknownOrNonDeveloperScenesStartAtTheMenu) {
    // The first names no existing developer scene, the second a scene outside the developer
    // folder. Both must be refused.
    for (const char* scene : {"scene=scenes/dev/nada", "scene=scenes/world/region_01"}) {
        auto program = start({"virla", "--", scene});
        ASSERT_TRUE(program);
        program->step(1.0 / 60.0);
        // rfind from position 0 returns 0 only when the path begins with the prefix.
        EXPECT_NE(program->tree().current_scene_path().rfind("scenes/dev/", 0), 0u) << scene;
        EXPECT_NE(program->tree().current_scene_path(), "scenes/world/region_01") << scene;
    }
}

TEST_F(ProgramDevScene, TheSceneLeavesBeforeTheServices) {
    auto program = start({"virla"});
    ASSERT_TRUE(program);
    program->step(1.0 / 60.0);
    // Starts false, so the test also fails if the probe is never freed.
    bool online_alive = false;
    ASSERT_NE(program->tree().current_scene(), nullptr);
    // Hung under the current scene, so it is freed together with it.
    program->tree().current_scene()->add_child(std::make_unique<Probe>(&online_alive));
    // Ends the program here, while `online_alive` still exists for the probe to write to.
    program.reset();
    EXPECT_TRUE(online_alive);
}

}  // namespace
}  // namespace virla
