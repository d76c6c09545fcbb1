// The whole program started over save files that a crash, a hand edit or another tool left
// behind: it must reach the main menu, with the slot marked damaged and the rest usable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/temp_dir.h"

#include "app/program.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/menu/main_menu.h"
#include "game/services/game_state.h"
#include "game/style/ui_theme.h"

namespace virla {
namespace {

namespace fs = std::filesystem;

struct DeepSlot {
    const char* what;
    std::string text;
};
void PrintTo(const DeepSlot& s, std::ostream* out) { *out << s.what << " (" << s.text.size() << " bytes)"; }

// `levels` lists inside an otherwise plausible slot: about two bytes a level.
std::string nested_lists(int levels) {
    return R"({"schema_version": 12, "name": "Hondo", "shape": )" + std::string(levels, '[') +
           std::string(levels, ']') + "}";
}

// `levels` objects, one inside the other: six bytes a level.
std::string nested_objects(int levels) {
    std::string text;
    text.reserve(static_cast<size_t>(levels) * 6 + 2);
    for (int i = 0; i < levels; ++i) text += R"({"a": )";
    text += "1";
    text.append(static_cast<size_t>(levels), '}');
    return text;
}

class DeepSlotAtStart : public ::testing::TestWithParam<DeepSlot> {
protected:
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
        Resources::set_root(VIRLA_SOURCE_DIR);
        UiTheme::set_command_line({"virla"});
        log::set_sink([this](log::Level, const std::string& line) { lines.push_back(line); });
        const fs::path data = home_.path() / "virla";
        fs::create_directories(data / "saves");
        std::ofstream(data / "settings.cfg") << "[game]\nlanguage=\"es\"\n";
    }
    void TearDown() override {
        program.reset();
        log::set_sink(nullptr);
        ::unsetenv("XDG_DATA_HOME");
    }
    void put_slot(int index, const std::string& text) const {
        std::ofstream(home_.path() / "virla" / "saves" / ("slot_" + std::to_string(index + 1) + ".json"),
                      std::ios::binary)
            << text;
    }
    MainMenu* start() {
        Program::Options o;
        o.window = false;
        std::string why;
        int code = 0;
        program = Program::start(o, &why, &code);
        if (!program) {
            ADD_FAILURE() << why;
            return nullptr;
        }
        for (int i = 0; i < 4; ++i) program->step(1.0 / 60.0);
        return dynamic_cast<MainMenu*>(program->tree().current_scene());
    }

    test_support::TempDir home_{"deep_slot"};
    std::unique_ptr<Program> program;
    std::vector<std::string> lines;
};

TEST_P(DeepSlotAtStart, TheMenuOpensWithTheSlotDamagedAndTheOthersUsable) {
    put_slot(0, GetParam().text);
    put_slot(1, nested_lists(20));  // deep for a save, still far inside the limit: an ordinary refusal
    MainMenu* menu = start();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->damaged(0));
    EXPECT_EQ(menu->problem(0), "El guardado está dañado (no es un JSON válido)");
    EXPECT_TRUE(menu->damaged(1));
    EXPECT_EQ(menu->problem(1).rfind("El guardado tiene errores:\n", 0), 0u) << menu->problem(1);
    for (int i = 2; i < GameState::SLOT_COUNT; ++i) EXPECT_TRUE(menu->free(i)) << i;
    EXPECT_FALSE(menu->create_button()->is_disabled());

    // The player can see why and free the slot.
    menu->select_slot(0);
    EXPECT_EQ(menu->info_detail()->text(),
              "El guardado está dañado (no es un JSON válido). Borrala para usar la ranura.");
    EXPECT_FALSE(menu->delete_button()->is_disabled());
    EXPECT_TRUE(program->game_state()->delete_slot(0));
    EXPECT_FALSE(program->game_state()->has_slot(0));
}

INSTANTIATE_TEST_SUITE_P(Sizes, DeepSlotAtStart,
                         ::testing::Values(DeepSlot{"lists2000", nested_lists(2000)},
                                           DeepSlot{"objects200000", nested_objects(200000)}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace virla
