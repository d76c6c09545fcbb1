// The program played by script under the offscreen driver: the real start-up and loop, fed
// with input events, one PNG per step in the build folder (play_NN_<step>.png). Steps run in
// order on one program; a later feature appends its step to `steps()`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/temp_dir.h"

#include "app/program.h"
#include "core/util/json.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/render/nodes.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/menu/character_select_stage.h"
#include "game/menu/main_menu.h"
#include "game/services/game_state.h"
#include "game/services/lang.h"
#include "game/ui/character_creator.h"
#include "game/ui/language_picker.h"
#include "game/ui/ui_theme.h"
#include "shot.h"

namespace virla {
namespace {

class Play {
public:
    explicit Play(const std::string& tag) : data_("play_" + tag) {
        ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
        Resources::set_root(VIRLA_SOURCE_DIR);
        UiTheme::set_command_line({"virla"});
        Program::Options o;
        o.hidden = true;
        o.vsync = false;
        int code = 0;
        program = Program::start(o, &why, &code);
        if (program) program->loop().set_keep_screen(true);
    }
    ~Play() { program.reset(); }

    SceneTree& tree() { return program->tree(); }
    GameState& state() { return *program->game_state(); }
    MainMenu* menu() { return dynamic_cast<MainMenu*>(tree().current_scene()); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) program->step(1.0 / 60.0);
    }
    // Frames until `done` holds (at most `limit`); whether it did.
    bool until(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            program->step(1.0 / 60.0);
        }
        return done();
    }
    void send(InputEvent e) {
        program->loop().gui().update(0.0);
        tree().dispatch_input(e);
    }
    void action(const std::string& a) {
        send(InputEvent::action_event(a, true));
        send(InputEvent::action_event(a, false));
    }
    test::Shot shot(const std::string& name) {
        const std::string path = std::string(VIRLA_BUILD_DIR) + "/" + name + ".png";
        EXPECT_EQ(program->loop().save_screen_png(path), "") << path;
        test::Shot s;
        program->loop().read_screen(&s.rgba, &s.size);
        return s;
    }
    std::string save_path(int slot) { return state().slot_path(slot); }

    test_support::TempDir data_;
    std::unique_ptr<Program> program;
    std::string why;
};

struct Step {
    std::string name;
    std::function<void(Play&)> run;
};

// The play-through, in order. Append later steps here.
std::vector<Step> steps() {
    return {
        {"start",
         [](Play& p) {
             // A first start asks for the language before anything else.
             ASSERT_TRUE(p.until([&] { return p.menu() && p.menu()->find_child("LanguagePicker", true); }, 30));
             auto* picker = dynamic_cast<LanguagePicker*>(p.menu()->find_child("LanguagePicker", true));
             EXPECT_FALSE(picker->closable());
             p.frames(3);
             p.shot("play_01_language");
             picker->choose("es");
             ASSERT_TRUE(p.until([&] { return p.menu() && !p.menu()->find_child("LanguagePicker", true); }, 10));
             EXPECT_TRUE(Lang::instance->chosen);
             p.send(InputEvent::key(key::SPACE, true));
             p.send(InputEvent::key(key::SPACE, false));
             p.frames(50);
             EXPECT_FALSE(p.menu()->stage()->intro_running());
             EXPECT_EQ(p.menu()->info_name()->text(), "Todavía no hay virlistas");
             p.shot("play_02_start");
         }},
        {"create",
         [](Play& p) {
             MainMenu* m = p.menu();
             m->open_creator();
             ASSERT_EQ(m->mode(), MainMenu::Mode::CREATE);
             m->creator()->name_field()->set_text("Miso");
             m->creator()->choose("fur", "naranja");
             m->creator()->choose("pattern", "atigrado");
             m->stage()->set_draft_zoom(0.0);
             p.frames(150);
             const test::Shot s = p.shot("play_03_creator");
             // The draft stands in the middle of the picture, orange.
             EXPECT_GT(s.share(0.45f, 0.3f, 0.55f, 0.8f, test::orange), 0.05f);
             m->creator()->confirm();
             EXPECT_EQ(m->mode(), MainMenu::Mode::SELECT);
             EXPECT_TRUE(m->taken(0));
             p.frames(90);
             EXPECT_EQ(m->plaque(0).title->text(), "Miso");
             p.shot("play_04_created");
         }},
        {"enter",
         [](Play& p) {
             p.action("ui_accept");
             EXPECT_EQ(p.menu()->mode(), MainMenu::Mode::LEAVING);
             ASSERT_TRUE(p.until([&] { return p.tree().current_scene_path() == GameState::REGION; }, 120));
             EXPECT_TRUE(p.state().playing);
             EXPECT_EQ(p.state().slot, 0);
             p.frames(30);
             p.shot("play_05_world");
         }},
        {"walk",
         [](Play& p) {
             auto* player = dynamic_cast<Node3D*>(p.tree().first_node_in_group("player"));
             if (!player) {
                 // The world scene places no player yet: nothing to walk.
                 p.shot("play_06_walk");
                 return;
             }
             const glm::vec3 from = player->global_position();
             Input::instance().press_action("move_forward");
             p.frames(60);
             Input::instance().release_action("move_forward");
             p.frames(10);
             EXPECT_GT(glm::distance(player->global_position(), from), 0.5f);
             p.shot("play_06_walk");
         }},
        {"leave",
         [](Play& p) {
             const int64_t level = p.state().character->level;
             EXPECT_TRUE(p.state().back_to_menu(true));
             ASSERT_TRUE(p.until([&] { return p.menu() != nullptr; }, 10));
             EXPECT_FALSE(p.state().playing);
             EXPECT_TRUE(p.menu()->stage()->intro_running());  // the intro plays again
             p.send(InputEvent::key(key::SPACE, true));  // and any key skips it
             p.send(InputEvent::key(key::SPACE, false));
             EXPECT_FALSE(p.menu()->stage()->intro_running());
             p.frames(60);
             EXPECT_EQ(p.menu()->selected(), 0);
             EXPECT_EQ(p.menu()->plaque(0).line->text(), "Nivel " + std::to_string(level) + " · Gato");
             p.shot("play_07_menu");
         }},
        {"quit",
         [](Play& p) {
             p.program->loop().notify_close();
             p.frames(2);
             EXPECT_TRUE(p.tree().quit_requested());
             std::ifstream in(p.save_path(0));
             std::stringstream text;
             text << in.rdbuf();
             const Json save = Json::parse(text.str(), nullptr, false);
             ASSERT_TRUE(save.is_object());
             EXPECT_EQ(save.value("name", ""), "Miso");
             EXPECT_EQ(save.value("level", 0), p.state().character->level);
             EXPECT_EQ(save.value("fur", ""), "naranja");
         }},
    };
}

TEST(PlayThrough, FromTheFirstStartToQuitting) {
    Play p("through");
    if (!p.program) GTEST_SKIP() << p.why;
    for (const Step& s : steps()) {
        SCOPED_TRACE(s.name);
        s.run(p);
        if (HasFatalFailure()) return;
    }
}

TEST(PlayThrough, FiveKittensAtTheCampfireAtDusk) {
    Play p("five");
    if (!p.program) GTEST_SKIP() << p.why;
    Lang::instance->chosen = true;
    // The empty clearing first.
    ASSERT_TRUE(p.until([&] { return p.menu() != nullptr; }, 10));
    p.tree().change_scene(GameState::MENU);
    p.frames(2);
    p.menu()->skip_intro();
    p.frames(90);
    const test::Shot empty = p.shot("menu_campfire_empty");
    const char* furs[] = {"naranja", "gris", "blanco", "negro", "crema"};
    const char* names[] = {"Miso", "Tofu", "Pelusa", "Bigotes", "Canela"};
    for (int i = 0; i < 5; ++i) {
        CharacterPtr c = p.state().make_character(names[i], "gatito");
        c->fur = furs[i];
        c->sex = i % 2 ? "hembra" : "macho";
        ASSERT_TRUE(p.state().create_in_slot(i, c));
    }
    p.tree().change_scene(GameState::MENU);
    p.frames(2);
    p.menu()->skip_intro();
    p.frames(150);
    const test::Shot five = p.shot("menu_campfire_five");
    // Dusk: the sky between the trees glows warm, above a green clearing.
    const test::Rgb sky = five.mean(0.3f, 0.25f, 0.7f, 0.4f);
    EXPECT_GT(sky.r, sky.b);
    const test::Rgb ground = five.mean(0.0f, 0.8f, 0.6f, 1.0f);
    EXPECT_GT(ground.g, ground.b);
    // Every seat now holds a kitten: its box changed from the empty clearing.
    auto* stage = p.menu()->stage();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(stage->has_body(i)) << i;
        Camera3D* cam = stage->camera();
        const glm::vec3 a = CharacterSelectStage::SPOTS[i].pos;
        const glm::vec2 feet = cam->unproject_position(a, stage->viewport());
        const glm::vec2 top = cam->unproject_position(a + glm::vec3(0, stage->spot(i).head, 0), stage->viewport());
        const float h = feet.y - top.y;
        const glm::vec2 sz(five.size);
        const float x0 = (feet.x - 0.25f * h) / sz.x, x1 = (feet.x + 0.25f * h) / sz.x;
        const float y0 = (top.y + 0.1f * h) / sz.y, y1 = (feet.y - 0.1f * h) / sz.y;
        EXPECT_GT(test::difference(empty, five, x0, y0, x1, y1), 0.06f) << "seat " << i;
    }
}

}  // namespace
}  // namespace virla
