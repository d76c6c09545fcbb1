// The program played by script under the offscreen driver: the real start-up and loop, fed
// with input events, one PNG per step in the build folder (play_NN_<step>.png). Steps run in
// order on one program; a later feature appends its step to `steps()`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

#include "support/temp_dir.h"

#include "app/program.h"
#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/rules/character_state.h"
#include "core/util/json.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/render/nodes.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/camera/game_camera.h"
#include "game/menu/character_select_stage.h"
#include "game/menu/main_menu.h"
#include "game/mobs/mob.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/scenery/weather.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/lang.h"
#include "game/ui/character_creator.h"
#include "game/ui/game_menu.h"
#include "game/ui/inventory_window.h"
#include "game/ui/language_picker.h"
#include "game/ui/talent_window.h"
#include "game/style/ui_theme.h"
#include "game/world/loot_drop.h"
#include "shot.h"

namespace virla {
namespace {

// Owns one running program and drives it frame by frame. It also carries what one step leaves for
// a later one: the kill count, the items picked up and the id of the piece worn.
class Play {
public:
    // The data folder is set before the program starts, so saves land in the temporary folder and
    // no earlier save is found. When the start fails, `program` stays null and `why` is the text
    // the tests skip with.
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
    // Ends the program while the other members still live. Left to member order, the looted items
    // and the counter would be released before it.
    ~Play() { program.reset(); }

    SceneTree& tree() { return program->tree(); }
    GameState& state() { return *program->game_state(); }
    MainMenu* menu() { return dynamic_cast<MainMenu*>(tree().current_scene()); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) program->step(1.0 / 60.0);
    }
    // Frames until `done` holds (at most `limit`); whether it did.
    bool until(const std::function<bool()>& done, int limit = 600) {
        // The condition is asked before each frame and once more after the last: with limit 10, at
        // most 10 frames run and a change made by the tenth still counts.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            program->step(1.0 / 60.0);
        }
        return done();
    }
    // Delivers the event to the tree at once without running a frame, unlike click() and key(),
    // which queue it in Input and step the program.
    void send(InputEvent e) {
        program->loop().gui().update(0.0);
        tree().dispatch_input(e);
    }
    void action(const std::string& a) {
        send(InputEvent::action_event(a, true));
        send(InputEvent::action_event(a, false));
    }
    // The PNG is for people to look at; the returned pixels are for checks. A failed save is
    // recorded but does not stop the step.
    test::Shot shot(const std::string& name) {
        const std::string path = std::string(VIRLA_BUILD_DIR) + "/" + name + ".png";
        EXPECT_EQ(program->loop().save_screen_png(path), "") << path;
        test::Shot s;
        program->loop().read_screen(&s.rgba, &s.size);
        return s;
    }
    std::string save_path(int slot) { return state().slot_path(slot); }

    // --- Playing in the world, through the real input queue ---
    Player* player() { return dynamic_cast<Player*>(tree().first_node_in_group("player")); }
    // Needs a player with a live camera, since neither is checked here. The answer holds for the
    // current frame only, because the camera can move with the next one.
    glm::vec2 screen_of(const glm::vec3& point) {
        Player* pl = player();
        return pl->camera.get()->unproject_position(point, pl->viewport);
    }
    // Move, press and release each get a frame of their own, so the program sees the pointer in
    // place before the button goes down, and a press and release that are apart. One click costs
    // three frames.
    void click(glm::vec2 at, MouseButton button = MouseButton::LEFT) {
        Input::instance().parse_input_event(InputEvent::mouse_motion(at, glm::vec2(0.0f)));
        frames(1);
        Input::instance().parse_input_event(InputEvent::mouse_button(button, true, at));
        frames(1);
        Input::instance().parse_input_event(InputEvent::mouse_button(button, false, at));
        frames(1);
    }
    void key(KeyCode k) {
        Input::instance().parse_input_event(InputEvent::key(k, true));
        frames(1);
        Input::instance().parse_input_event(InputEvent::key(k, false));
        frames(1);
    }
    // Null when the scene has no child of that name or it is of another type, so callers check the
    // result before use.
    template <class T>
    T* window(const char* name) {
        return dynamic_cast<T*>(tree().current_scene()->find_child(name, true));
    }

    test_support::TempDir data_;
    std::unique_ptr<Program> program;
    std::string why;
    // Shared with the mob_killed handler, which holds its own copy and so never points into this
    // object.
    std::shared_ptr<int> kills = std::make_shared<int>(0);
    std::vector<ItemPtr> looted;  // items picked up from the ground
    std::string equipped_id;
};

// The nearest live level-1 or level-2 mob of the first ring past the village (far ones are hidden).
Mob* nearest_mob(Play& p) {
    Player* pl = p.player();
    Mob* best = nullptr;
    // Larger than any distance expected here, so the first mob that passes the filters becomes the
    // best so far. With none, the result is null and callers must handle it.
    float best_d = 1e9f;
    for (Node* n : p.tree().nodes_in_group("mobs")) {
        auto* m = dynamic_cast<Mob*>(n);
        if (!m || m->is_dead() || m->is_appearing() || m->is_boss() || m->level > 2) continue;
        if (Mob::is_safe(m->global_position(), 3.0f)) continue;
        const float d = glm::distance(m->global_position(), pl->global_position());
        if (d < best_d) best_d = d, best = m;
    }
    return best;
}

// The pointers are plain and a drop may vanish in any later frame, so check each with in_loot()
// before reading it.
std::vector<world::LootDrop*> drops_near(Play& p, const glm::vec3& point, float radius) {
    std::vector<world::LootDrop*> out;
    for (Node* n : p.tree().nodes_in_group("loot"))
        if (auto* d = dynamic_cast<world::LootDrop*>(n); d && glm::distance(d->global_position(), point) < radius)
            out.push_back(d);
    return out;
}

// Compares addresses and never reads through `drop`, so it can be asked about one that is already
// freed.
bool in_loot(Play& p, const world::LootDrop* drop) {
    for (Node* n : p.tree().nodes_in_group("loot"))
        if (n == drop) return true;
    return false;
}

// Waits out a death and its respawn.
void live_again(Play& p) {
    // 1200 frames are 20 seconds of game time. The result is not reported: callers go on even if
    // the player is still down.
    p.until([&] { return !p.player()->is_dead(); }, 1200);
    p.frames(10);
}

// Teleports next to a mob, clicks it and lets the attacks run until it dies.
bool kill_one(Play& p) {
    live_again(p);
    Mob* mob = nearest_mob(p);
    if (!mob) return false;
    // The mob can be freed in any frame below, so it is reached through the weak reference after
    // each wait.
    WeakRef<Mob> ref(mob);
    const glm::vec3 at = mob->global_position();
    // Direction from the mob towards the world origin, flattened. A mob at (30, 0, 40) gives
    // (-0.6, 0, -0.8), so the player lands at (28.5, 0, 38). Too near the origin there is no
    // direction to normalize, and +z is used.
    glm::vec3 back = glm::vec3(0.0f) - at;
    back.y = 0.0f;
    back = glm::length(back) > 0.1f ? glm::normalize(back) : glm::vec3(0, 0, 1);
    p.player()->teleport(at + back * 2.5f);
    p.frames(20);
    // Success is read from the mob_killed counter, so the "fight" step must have connected its
    // handler before this is called.
    const int before = *p.kills;
    // Up to 12 rounds. Each one targets the mob again if the target was lost, then waits up to 600
    // frames, 10 seconds, for something to change.
    for (int tries = 0; tries < 12 && ref.valid() && !ref.get()->is_dead(); ++tries) {
        if (p.player()->is_dead()) return false;
        Mob* m = ref.get();
        if (p.player()->target.get() != m) {
            // Heights above the mob's position to click at, tried in turn until one click makes it
            // the target. One fixed height could miss a low or moving body.
            const float lifts[] = {0.4f, 0.7f, 0.2f, 1.0f};
            for (float lift : lifts) {
                p.click(p.screen_of(m->global_position() + glm::vec3(0, lift, 0)));
                // Each click runs three frames, so the mob may be gone by now; validity is tested
                // before the next pass reads `m`.
                if (!ref.valid() || p.player()->target.get() == ref.get()) break;
            }
        }
        // Also ends when the target is lost, which sends the loop round to click again, or when
        // the player dies, which makes the next round return false.
        p.until([&] { return !ref.valid() || ref.get()->is_dead() || p.player()->target.get() != ref.get() || p.player()->is_dead(); }, 600);
    }
    return *p.kills > before;
}

// Clicks every item dropped near the point and walks to it until it is taken (gold is
// taken by walking over it on the way).
void pick_loot(Play& p, const glm::vec3& point) {
    p.frames(40);  // the drops fall and settle
    for (world::LootDrop* d : drops_near(p, point, 8.0f)) {
        // Walking to one drop can take others on the way, so membership is checked before `d` is
        // read. Drops that carry no item are passed over.
        if (!in_loot(p, d) || !d->item) continue;
        // Copied before the click, because the drop no longer exists once it is taken.
        const ItemPtr item = d->item;
        p.click(p.screen_of(d->global_position() + glm::vec3(0, 0.2f, 0)));
        // Only a drop that leaves the group within 300 frames, 5 seconds, is noted. The
        // "inventory" step later picks its piece from this list.
        if (p.until([&] { return !in_loot(p, d); }, 300)) p.looted.push_back(item);
    }
}


// One named stage of the play-through. Steps share a program, so each relies on the state the
// previous ones left.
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
             // Skips the menu's intro, so that the creator and the pictures after it find the
             // stage at rest.
             p.send(InputEvent::key(key::SPACE, true));
             p.send(InputEvent::key(key::SPACE, false));
             p.frames(50);
             EXPECT_FALSE(p.menu()->stage()->intro_running());
             // With no save there is no character to name. The Spanish text also shows that the
             // language chosen above took effect.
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
             // No frame runs after confirm(), so the mode and the taken slot must change within
             // the call itself. The plaque is read only after some frames.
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
             if (Weather::instance) {
                 // Seeded weather rolls from here on.
                 auto gen = std::make_shared<std::mt19937_64>(7u);
                 // The generator sits behind a shared pointer, so copies of the function draw from
                 // one sequence instead of each repeating it.
                 Weather::instance->roll = [gen] { return std::uniform_real_distribution<double>(0.0, 1.0)(*gen); };
             }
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
             // The action is held for 60 frames, one second, and released before measuring. Left
             // pressed, it would keep the player walking through the later steps.
             Input::instance().press_action("move_forward");
             p.frames(60);
             Input::instance().release_action("move_forward");
             p.frames(10);
             EXPECT_GT(glm::distance(player->global_position(), from), 0.5f);
             p.shot("play_06_walk");
         }},
        {"fight",
         [](Play& p) {
             Player* pl = p.player();
             ASSERT_TRUE(pl && pl->combat && pl->camera.get());
             // Seeded rolls for the hits; the loot and the mobs seed their own.
             auto gen = std::make_shared<std::mt19937>(20261231u);
             pl->combat->roll = [gen] { return std::uniform_real_distribution<double>(0.0, 1.0)(*gen); };
             // Connected before the first kill_one(), which judges success by this counter. The
             // handler stays for the rest of the run, so the "level" step counts with it too.
             auto kills = p.kills;
             EventBus::instance->mob_killed.connect([kills](Node*) { ++*kills; });
             Mob* mob = nearest_mob(p);
             ASSERT_TRUE(mob);
             // Taken before the fight, since the mob may be freed when it dies. pick_loot() then
             // looks within 8 units of this place.
             const glm::vec3 at = mob->global_position();
             ASSERT_TRUE(kill_one(p));
             p.frames(20);
             p.shot("play_07_kill");
             pick_loot(p, at);
             p.shot("play_08_loot");
         }},
        {"level",
         [](Play& p) {
             // At most 30 rounds, ending early at level 2. A round in which the player dies
             // collects nothing, and the next kill_one() first waits for the respawn.
             for (int i = 0; i < 30 && p.state().character->level < 2; ++i) {
                 Mob* mob = nearest_mob(p);
                 if (!mob) {
                     p.frames(600);  // the spawners bring them back
                     continue;
                 }
                 const glm::vec3 at = mob->global_position();
                 if (kill_one(p)) pick_loot(p, at);
             }
             EXPECT_GE(p.state().character->level, 2);
             p.frames(30);
             p.shot("play_09_level");
         }},
        {"inventory",
         [](Play& p) {
             live_again(p);
             p.key(key::I);
             auto* inv = p.window<InventoryWindow>("Inventory");
             ASSERT_TRUE(inv);
             ASSERT_TRUE(inv->is_open());
             p.frames(5);
             CharacterState& c = *p.state().character;
             const ProgressionConfig* cfg = Mob::config();
             ASSERT_TRUE(cfg);
             // Narrows the bag to gear this character can put on now, given its upgrade.
             // Consumables, techniques and respec items are left out even if they count as
             // equippable.
             auto wearable = [&](const ItemPtr& it) {
                 const ItemDef* d = it ? it->def.get() : nullptr;
                 return d && d->is_equippable() && !d->is_consumable() && !d->is_technique() && !d->is_respec() &&
                        c.can_equip(*cfg, *d, it->upgrade);
             };
             // A piece picked up from the ground (the same piece, not one of the starting kit).
             auto looted = [&](const ItemPtr& it) {
                 // Matches the same object, or one equal in id, upgrade, rarity and number of
                 // qualities, provided it is upgraded. A separate +0 piece with the same id is
                 // refused, as it could come from the starting kit; an equal one at +2 is
                 // accepted.
                 for (const ItemPtr& l : p.looted)
                     if (l == it || (l->id() == it->id() && l->upgrade == it->upgrade && l->rarity == it->rarity &&
                                     l->qualities.size() == it->qualities.size() && it->upgrade > 0))
                         return true;
                 return false;
             };
             ASSERT_FALSE(p.looted.empty()) << "nothing was picked up";
             int pick = -1;
             for (int i = 0; i < int(c.inventory.bag.size()) && pick < 0; ++i)
                 if (wearable(c.inventory.bag[i]) && looted(c.inventory.bag[i])) pick = i;
             ASSERT_GE(pick, 0) << "no looted piece to wear";
             // Held by its own pointer, because wearing the piece can change what lies at this bag
             // index.
             const ItemPtr item = c.inventory.bag[pick];
             Control* cell = inv->cell(CellRef::bag(pick));
             ASSERT_TRUE(cell);
             const Rect2 r = cell->global_rect();
             p.click(r.position + r.size * 0.5f, MouseButton::RIGHT);
             p.frames(5);
             bool worn = false;
             for (const auto& [slot, it] : c.inventory.equipped) worn = worn || it == item;
             EXPECT_TRUE(worn) << item->id();
             // The "quit" step looks for this id in the save file.
             p.equipped_id = item->id();
             p.shot("play_10_inventory");
             p.key(key::I);
             EXPECT_FALSE(inv->is_open());
         }},
        {"talents",
         [](Play& p) {
             p.key(key::T);
             auto* talents = p.window<TalentWindow>("TalentWindow");
             ASSERT_TRUE(talents);
             EXPECT_TRUE(talents->is_open());
             p.frames(10);
             p.shot("play_11_talents");
             // Shuts the window again, so the next step's Esc presses start with none open.
             p.key(key::T);
         }},
        {"leave",
         [](Play& p) {
             // Noted before logging out, to compare with the level the menu shows afterwards.
             const int64_t level = p.state().character->level;
             live_again(p);
             // With a target held, Esc drops it first and leaves the menu shut.
             if (Mob* mob = nearest_mob(p)) {
                 p.player()->set_target(mob);
                 ASSERT_TRUE(p.player()->target.valid());
                 p.key(key::ESCAPE);
                 EXPECT_FALSE(p.player()->target.valid()) << "Esc drops the target";
                 // The window may not exist before it is first opened, so a missing one counts as
                 // shut.
                 auto* shut = p.window<GameMenu>("GameMenu");
                 EXPECT_TRUE(!shut || !shut->is_open()) << "the menu waits for the next Esc";
             }
             // Esc opens the game menu; "Cerrar sesión" saves and goes back to the fire.
             p.key(key::ESCAPE);
             auto* game_menu = p.window<GameMenu>("GameMenu");
             ASSERT_TRUE(game_menu);
             ASSERT_TRUE(game_menu->is_open());
             p.frames(10);
             p.shot("play_12_game_menu");
             // Found by its Spanish label, so it depends on the language picked in the first step.
             Button* logout = game_menu->button("Cerrar sesión");
             ASSERT_TRUE(logout);
             const Rect2 r = logout->global_rect();
             p.click(r.position + r.size * 0.5f);
             ASSERT_TRUE(p.until([&] { return p.menu() != nullptr; }, 10));
             EXPECT_FALSE(p.state().playing);
             EXPECT_TRUE(p.menu()->stage()->intro_running());  // the intro plays again
             p.send(InputEvent::key(key::SPACE, true));  // and any key skips it
             p.send(InputEvent::key(key::SPACE, false));
             EXPECT_FALSE(p.menu()->stage()->intro_running());
             p.frames(60);
             EXPECT_EQ(p.menu()->selected(), 0);
             EXPECT_EQ(p.menu()->plaque(0).line->text(), "Nivel " + std::to_string(level) + " · Gato");
             p.shot("play_13_menu");
         }},
        {"quit",
         [](Play& p) {
             p.program->loop().notify_close();
             p.frames(2);
             EXPECT_TRUE(p.tree().quit_requested());
             // Reads slot 0 as it lies on disk, which shows that the progress was written and not
             // just held in memory.
             std::ifstream in(p.save_path(0));
             std::stringstream text;
             text << in.rdbuf();
             // With exceptions off, a missing, empty or broken file gives a value that is not an
             // object, so the next check fails cleanly instead of throwing.
             const Json save = Json::parse(text.str(), nullptr, false);
             ASSERT_TRUE(save.is_object());
             EXPECT_EQ(save.value("name", ""), "Miso");
             EXPECT_EQ(save.value("level", 0), p.state().character->level);
             EXPECT_EQ(save.value("fur", ""), "naranja");
             EXPECT_GE(save.value("level", 0), 2);
             bool worn = false;
             // `save` is const, and indexing a const object by an absent key is not allowed in
             // this JSON library, so contains() has to come first.
             if (save.contains("inventory") && save["inventory"].contains("equipment"))
                 for (const auto& [slot, it] : save["inventory"]["equipment"].items())
                     worn = worn || it.value("id", "") == p.equipped_id;
             EXPECT_TRUE(worn) << p.equipped_id << " in " << (save.contains("inventory") ? save["inventory"].dump() : "");
         }},
    };
}

TEST(PlayThrough, FromTheFirstStartToQuitting) {
    Play p("through");
    if (!p.program) GTEST_SKIP() << p.why;
    for (const Step& s : steps()) {
        SCOPED_TRACE(s.name);
        s.run(p);
        // A failed ASSERT only leaves the step's own function. Without this check the later steps
        // would run on a broken state and could read null pointers.
        if (HasFatalFailure()) return;
    }
}

// Photographs the menu with no characters and again with five, then checks the colours of the
// scene and that the picture changed at each seat.
TEST(PlayThrough, FiveKittensAtTheCampfireAtDusk) {
    Play p("five");
    if (!p.program) GTEST_SKIP() << p.why;
    Lang::instance->chosen = true;
    // The empty clearing first.
    ASSERT_TRUE(p.until([&] { return p.menu() != nullptr; }, 10));
    // Loaded again so the menu is built with the language already chosen, without the first-start
    // picker over the picture.
    p.tree().change_scene(GameState::MENU);
    p.frames(2);
    p.menu()->skip_intro();
    p.frames(90);
    const test::Shot empty = p.shot("menu_campfire_empty");
    const char* furs[] = {"naranja", "gris", "blanco", "negro", "crema"};
    const char* names[] = {"Miso", "Tofu", "Pelusa", "Bigotes", "Canela"};
    // Fills slots 0 to 4 straight through the game state, without the creator. Sex alternates:
    // even slots are "macho", odd ones "hembra".
    for (int i = 0; i < 5; ++i) {
        CharacterPtr c = p.state().make_character(names[i], "gatito");
        c->fur = furs[i];
        c->sex = i % 2 ? "hembra" : "macho";
        ASSERT_TRUE(p.state().create_in_slot(i, c));
    }
    // The menu on screen was built while the slots were empty; loading it again builds it with the
    // five characters.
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
        // Height of the seat in pixels; screen y grows downwards, so the feet have the larger
        // value. With feet at (400, 500) and top at 300, h is 200 and the box runs from 350 to 450
        // across and 320 to 480 down, before division by the picture size turns it into fractions.
        const float h = feet.y - top.y;
        const glm::vec2 sz(five.size);
        const float x0 = (feet.x - 0.25f * h) / sz.x, x1 = (feet.x + 0.25f * h) / sz.x;
        const float y0 = (top.y + 0.1f * h) / sz.y, y1 = (feet.y - 0.1f * h) / sz.y;
        EXPECT_GT(test::difference(empty, five, x0, y0, x1, y1), 0.06f) << "seat " << i;
    }
}

}  // namespace
}  // namespace virla
