/*
 * Exercises GameState against real save files in a temporary folder, with a fixture registry, a
 * fake player and a cloud that just records what it is asked. SetUp() builds that world, and
 * enter_world() then puts a played character live in a slot, which is where the saving, autosave
 * and leaving tests start. Outcomes are read from the files on disk, the captured log lines and
 * the recorded cloud calls. Write failures are injected through set_atomic_write_fault, whose hook
 * answers an errno for the step that should fail and 0 for the rest.
 */
#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/defs/item_def.h"
#include "core/rules/qualities.h"
#include "core/util/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/files.h"
#include "game/services/cloud_saves.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"

using namespace virla;
namespace fs = std::filesystem;

namespace {

Json read_json(const fs::path& p) {
    std::string text;
    read_text_file(p.string(), &text);
    return Json::parse(text);
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so a read right after this call sees the whole text.
void write_json(const fs::path& p, const Json& j) { std::ofstream(p, std::ios::trunc) << j.dump(1); }

// The fixture data plus the items and the one set of the starter kit.
fs::path make_data_folder(const fs::path& where, bool with_mp_potion = true) {
    fs::create_directories(where);
    // The fixtures are copied first and edited in the copy, so the source folder stays untouched
    // and two folders built in one test do not affect each other.
    for (const auto& e : fs::directory_iterator(fs::path(VIRLA_FIXTURES_DIR) / "data"))
        fs::copy_file(e.path(), where / e.path().filename(), fs::copy_options::overwrite_existing);
    Json items = read_json(where / "items.json");
    // Clones the first item with the id `from` under a new id and drops its stat requirements. The
    // clone keeps the remaining fields, so a copy of helm_t0 is still a head piece.
    auto copy_of = [&](const std::string& from, const std::string& to) {
        for (const auto& it : items)
            if (it["id"] == from) {
                Json c = it;
                c["id"] = to;
                c.erase("req_stats");
                return c;
            }
        return Json();
    };
    // The rapier and the leather pieces make up the starting kit; the two silver pieces are there
    // for the set added further down, which fills the stash.
    std::vector<Json> extra = {copy_of("rapier_t0", "rapier_t0_musketeer"), copy_of("helm_t0", "helm_t0_leather"),
                               copy_of("chest_t0", "chest_t0_leather"),     copy_of("legs_t0", "legs_t0_leather"),
                               copy_of("hands_t0", "hands_t0_leather"),     copy_of("feet_t0", "feet_t0_leather"),
                               copy_of("helm_t0", "helm_t1_silver"),        copy_of("chest_t0", "chest_t1_silver")};
    // Left out on request, so that a test can ask for a kit whose mana potion is not in
    // items.json.
    if (with_mp_potion) {
        Json mp = copy_of("potion_hp_sap", "potion_mp_moon");
        mp["values"] = {{"heal_mp", 40}};
        extra.push_back(mp);
    }
    for (auto& e : extra) items.push_back(e);
    write_json(where / "items.json", items);

    Json sets = read_json(where / "sets.json");
    // Starts from the first fixture set so that keys not replaced below keep a valid value. No
    // gold or diamond set is added, and NewCharacterGetsTheStarterKit relies on the two errors
    // that this causes.
    Json silver = sets[0];
    silver["id"] = "silver";
    silver["name"] = "Plata";
    silver["pieces"] = {"helm_t1_silver", "chest_t1_silver"};
    silver["bonuses"] = Json::array({{{"pieces", 2}, {"values", {{"armor", 4}}}}});
    sets.push_back(silver);
    write_json(where / "sets.json", sets);
    return where;
}

// A registry that answers yes to the asset and pack questions, so loading the tables does not
// depend on which asset files are present.
struct Registry : DataRegistry {
    Registry() {
        set_asset_query([](const std::string&) { return true; });
        set_pack_query([] { return true; });
    }
};

// Stands 50 m from the origin by default. That is outside the village, so ticking the autosave
// with an unmoved player triggers no save for walking in.
struct FakePlayer : PlayerLink {
    glm::vec3 at{50.0f, 0.0f, 0.0f};
    bool dead = false;
    glm::vec3 world_position() const override { return at; }
    bool is_dead() const override { return dead; }
};

// Keeps the calls in order as text, for example "upload 2", so a test can compare the whole
// sequence at once and also notice calls that should not have happened.
struct RecordingCloud : CloudSaves {
    std::vector<std::string> calls;
    void upload(int index) override { calls.push_back("upload " + std::to_string(index)); }
    void forget(int index) override { calls.push_back("forget " + std::to_string(index)); }
};

class GameStateTest : public ::testing::Test {
protected:
    // The environment variable is set before the GameState is built, so its slot paths land in the
    // temporary folder. The lines logged while the tables load are cleared, which leaves each test
    // with its own output.
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", (home_ / "user").c_str(), 1);
        log::set_sink([this](log::Level level, const std::string& line) { lines.emplace_back(level, line); });
        ASSERT_TRUE(registry.load_all(make_data_folder(home_ / "data").string()));
        DataRegistry::instance = &registry;
        lines.clear();
        state = std::make_unique<GameState>(&registry, &bus, &cloud);
        // The finder reads in_world at call time, so a test enters or leaves the world by flipping
        // the flag, without touching the GameState.
        state->set_player_finder([this]() -> PlayerLink* { return in_world ? &player : nullptr; });
    }
    // The state goes first, while the registry, the log sink and the environment it was built with
    // are still in place. The sink captures this fixture, so it has to be removed before the
    // fixture is destroyed.
    void TearDown() override {
        set_atomic_write_fault(nullptr);
        state.reset();
        DataRegistry::instance = nullptr;
        log::set_sink(nullptr);
        ::unsetenv("XDG_DATA_HOME");
    }

    // A character that has been played a little, live and playing in slot 0.
    void enter_world(int index = 0) {
        // create_in_slot leaves `playing` false and asks for an upload, so the flag is set by hand
        // afterwards and the recorded calls and lines are cleared. A test that enters the world
        // therefore starts with saves() at 0. Level 4, 321 gold and one kill are values the round
        // trip test looks for later.
        CharacterPtr c = state->make_character("Miso", "gatito");
        c->set_level(*registry.progression, 4);
        c->gold = 321;
        c->add_kill("rastrero");
        ASSERT_TRUE(state->create_in_slot(index, c));
        state->playing = true;
        in_world = true;
        cloud.calls.clear();
        lines.clear();
    }
    // Counts upload requests, which stand for successful saves: a failed write asks for none. With
    // "upload 2", "forget 3", "upload 2" the answer is 2.
    int saves() const {
        int n = 0;
        for (const auto& c : cloud.calls) n += c.rfind("upload", 0) == 0 ? 1 : 0;
        return n;
    }
    bool logged(log::Level level, const std::string& line) const {
        for (const auto& [l, text] : lines)
            if (l == level && text == line) return true;
        return false;
    }
    // For lines whose tail varies, such as a path or a system error text; logged() needs the exact
    // line.
    bool logged_prefix(log::Level level, const std::string& prefix) const {
        for (const auto& [l, text] : lines)
            if (l == level && text.rfind(prefix, 0) == 0) return true;
        return false;
    }
    static void put(const std::string& path, const std::string& text) {
        // The slot folder may not exist yet when a test plants a file before anything was saved.
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    static std::string get(const std::string& path) {
        std::string out;
        read_text_file(path, &out);
        return out;
    }

    test_support::TempDir tmp_{"state"};
    // A reference into tmp_, so tmp_ has to stay declared above it: members are initialised in
    // declaration order.
    const fs::path& home_ = tmp_.path();
    std::vector<std::pair<log::Level, std::string>> lines;
    Registry registry;
    EventBus bus;
    RecordingCloud cloud;
    FakePlayer player;
    bool in_world = false;
    std::unique_ptr<GameState> state;
};

// Lists the occupied cells in bag order and skips the empty ones. Comparisons therefore check ids,
// counts and order, but not at which index a stack lies.
std::vector<std::pair<std::string, int64_t>> cells(const Inventory& inv) {
    std::vector<std::pair<std::string, int64_t>> out;
    for (const auto& it : inv.bag)
        if (it) out.emplace_back(it->id(), it->count);
    return out;
}

}  // namespace

// ---- new characters

TEST_F(GameStateTest, NewCharacterGetsTheStarterKit) {
    CharacterPtr c = state->make_character("Miso", "gatito");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, "Miso");
    EXPECT_EQ(c->appearance, "gatito");
    EXPECT_EQ(c->level, 1);
    ItemPtr weapon = c->inventory.equipped_item("weapon");
    ASSERT_TRUE(weapon);
    EXPECT_EQ(weapon->id(), "rapier_t0_musketeer");
    // The weapon is worn and so is absent from this list; the leather armour starts in the bag,
    // not on the body.
    EXPECT_EQ(cells(c->inventory), (std::vector<std::pair<std::string, int64_t>>{
                                       {"helm_t0_leather", 1}, {"chest_t0_leather", 1}, {"legs_t0_leather", 1},
                                       {"hands_t0_leather", 1}, {"feet_t0_leather", 1}, {"potion_hp_sap", 3},
                                       {"potion_mp_moon", 2}}));
    for (const auto& it : c->inventory.bag) {
        if (it) {
            EXPECT_EQ(it->rarity, "common");
        }
    }
    // Of the sets asked for, silver is the one the test data has. The missing ones cost an error
    // line each and do not stop the rest of the stash from being filled.
    EXPECT_EQ(cells(c->stash),
              (std::vector<std::pair<std::string, int64_t>>{{"helm_t1_silver", 1}, {"chest_t1_silver", 1}}));
    EXPECT_TRUE(logged(log::Level::Error, "[save] el baúl inicial pide el set 'gold', que no está en sets.json"));
    EXPECT_TRUE(logged(log::Level::Error, "[save] el baúl inicial pide el set 'diamond', que no está en sets.json"));
}

TEST_F(GameStateTest, UnknownBodyStartsWithTheFirstBodysWeapon) {
    // The unknown appearance is kept on the character as given; only the choice of weapon falls
    // back. An empty name is accepted here too.
    CharacterPtr c = state->make_character("", "zorro");
    EXPECT_EQ(c->appearance, "zorro");
    ASSERT_TRUE(c->inventory.equipped_item("weapon"));
    EXPECT_EQ(c->inventory.equipped_item("weapon")->id(), "rapier_t0_musketeer");
    EXPECT_EQ(GameState::appearance_scene("zorro"), "game/player/player");
    EXPECT_EQ(GameState::appearance_scene("gatito"), "game/player/player");
}

TEST_F(GameStateTest, MissingStarterItemIsSkipped) {
    // DataRegistry::instance still points at the fixture's registry, which does have the potion.
    // The expected error thus also shows that the kit is taken from the registry handed to the
    // constructor.
    Registry partial;
    ASSERT_TRUE(partial.load_all(make_data_folder(home_ / "data_partial", false).string()));
    GameState gs(&partial);
    lines.clear();
    CharacterPtr c = gs.make_character("Miso", "gatito");
    EXPECT_TRUE(logged(log::Level::Error, "[save] el equipo inicial pide 'potion_mp_moon', que no está en items.json"));
    EXPECT_EQ(c->inventory.count_of("potion_hp_sap"), 3);
    EXPECT_EQ(c->inventory.count_of("potion_mp_moon"), 0);
}

TEST_F(GameStateTest, WithoutProgressionOnlyTheNameIsSet) {
    // A null registry still yields a character object, with its name set and nothing else filled
    // in, so callers get an error line and not a null pointer.
    GameState gs(nullptr);
    CharacterPtr c = gs.make_character("Miso", "gatito");
    EXPECT_EQ(c->name, "Miso");
    EXPECT_EQ(c->appearance, "");
    EXPECT_FALSE(c->inventory.equipped_item("weapon"));
    EXPECT_TRUE(logged(log::Level::Error, "[save] sin progression.json válido no se puede crear el personaje"));
}

TEST_F(GameStateTest, ShippedDataHoldsTheWholeStarterKit) {
    Registry shipped;
    ASSERT_TRUE(shipped.load_all((fs::path(VIRLA_SOURCE_DIR) / "data").string()));
    GameState gs(&shipped);
    lines.clear();
    CharacterPtr c = gs.make_character("Miso", "gatito");
    // Warnings and notes are allowed; an error line would mean that the shipped tables lack
    // something the kit or the stash asks for.
    for (const auto& [level, line] : lines) EXPECT_NE(level, log::Level::Error) << line;
    ASSERT_TRUE(c->inventory.equipped_item("weapon"));
    EXPECT_EQ(c->inventory.equipped_item("weapon")->id(), "rapier_t0_musketeer");
    EXPECT_EQ(c->inventory.count_of("potion_mp_moon"), 2);
    // The expected number is summed from the sets themselves, so the test keeps holding when a
    // shipped set gains or loses a piece. It assumes one cell for each piece.
    size_t stash_pieces = 0;
    for (std::string_view set_id : GameState::STARTER_STASH) stash_pieces += shipped.sets.get(set_id)->pieces.size();
    EXPECT_EQ(cells(c->stash).size(), stash_pieces);
}

TEST_F(GameStateTest, StartMovesTheOldSaveAndSavesOnLevelUpAndRespawn) {
    // The content is irrelevant here: the test looks at whether the file left its old place and
    // slot 0 became occupied, not at whether it can be loaded.
    put(state->legacy_save_path, "{}");
    state->start();
    EXPECT_TRUE(state->character);
    EXPECT_EQ(state->character->inventory.equipped_item("weapon")->id(), "rapier_t0_musketeer");
    EXPECT_FALSE(state->playing);
    EXPECT_EQ(state->slot, -1);
    EXPECT_TRUE(state->has_slot(0));
    EXPECT_FALSE(fs::exists(state->legacy_save_path));
    EXPECT_TRUE(cloud.calls.empty());  // the move uploads nothing

    // Slot 0 now holds the moved file, so play goes on in slot 1.
    enter_world(1);
    // Only the signal matters: the character stays at level 4, and the save comes from the
    // listener that start() attached to the bus. A test that expects a save from a bus event has
    // to call start() first.
    bus.level_up.emit(5);
    EXPECT_EQ(saves(), 1);
    bus.player_respawned.emit();
    EXPECT_EQ(saves(), 2);
}

// ---- slots

TEST_F(GameStateTest, PlayedCharacterRoundTripsThroughItsSlot) {
    enter_world(2);
    // Holding the pointer keeps the old character alive for the comparisons after load_slot has
    // put another object in its place.
    CharacterPtr live = state->character;
    live->equip(*registry.progression, live->inventory.find("helm_t0_leather"));
    // These coordinates are exact in binary, so they can be compared for equality after passing
    // through a float, the text and back.
    player.at = {40.25f, 1.5f, -7.75f};
    ASSERT_TRUE(state->save_game());
    EXPECT_EQ(cloud.calls, (std::vector<std::string>{"upload 2"}));
    EXPECT_EQ(live->position, (CharacterState::Position{40.25f, 1.5f, -7.75f}));
    EXPECT_TRUE(logged(log::Level::Info, "[save] guardado (nivel 4)"));

    const std::string text = get(state->slot_path(2));
    EXPECT_EQ(text, dump_json_sorted(live->to_dict()));
    // Pins the layout of the file: keys sorted, so "appearance" comes first, and one tab of
    // indentation.
    EXPECT_EQ(text.rfind("{\n\t\"appearance\": \"gatito\",", 0), 0u) << text.substr(0, 60);

    std::vector<std::string> problems;
    CharacterPtr back = state->read_slot(2, problems);
    ASSERT_TRUE(back) << (problems.empty() ? "" : problems[0]);
    EXPECT_TRUE(problems.empty());
    // Comparing the dumps covers whatever to_dict() writes, including fields this test does not
    // name.
    EXPECT_EQ(dump_json_sorted(back->to_dict()), text);
    EXPECT_EQ(back->gold, 321);
    EXPECT_EQ(back->kills["rastrero"], 1);
    EXPECT_EQ(back->inventory.equipped_item("head")->id(), "helm_t0_leather");
    EXPECT_EQ(state->character, live);  // reading leaves the live character alone

    // Loading makes it live in its slot.
    state->slot = -1;
    lines.clear();
    EXPECT_EQ(state->load_slot(2), "");
    EXPECT_EQ(state->slot, 2);
    EXPECT_NE(state->character, live);
    EXPECT_EQ(dump_json_sorted(state->character->to_dict()), text);
    // Messages count slots from 1 while the code counts from 0, so slot 2 is announced as "ranura
    // 3".
    EXPECT_TRUE(logged(log::Level::Info, "[save] ranura 3: Miso, nivel 4"));
}

TEST_F(GameStateTest, SlotListingMarksDamagedSlots) {
    enter_world(0);
    // This is valid JSON but not an object. It gets the same message as text that does not parse
    // at all.
    put(state->slot_path(1), "[1, 2, 3]");
    put(state->slot_path(2), "esto no es json");
    // An object whose "level" has the wrong type. It passes the JSON check and fails on its
    // fields, which gives the other message, followed by details.
    put(state->slot_path(4), R"({"schema_version": 12, "name": "Roto", "level": "alto"})");
    struct Row {
        bool character;
        std::vector<std::string> problems;
    };
    std::vector<Row> rows;
    // Slot 0 holds a good save, 1, 2 and 4 are damaged in the ways planted above, and 3 has no
    // file.
    for (int i = 0; i < GameState::SLOT_COUNT; ++i) {
        Row r;
        r.character = state->read_slot(i, r.problems) != nullptr;
        rows.push_back(r);
    }
    EXPECT_TRUE(rows[0].character);
    EXPECT_TRUE(rows[0].problems.empty());
    for (int i : {1, 2}) {
        EXPECT_FALSE(rows[i].character);
        EXPECT_EQ(rows[i].problems, (std::vector<std::string>{"El guardado está dañado (no es un JSON válido)"}));
    }
    EXPECT_FALSE(rows[3].character);  // empty: no problem text
    EXPECT_TRUE(rows[3].problems.empty());
    EXPECT_FALSE(rows[4].character);
    ASSERT_EQ(rows[4].problems.size(), 1u);
    EXPECT_EQ(rows[4].problems[0].rfind("El guardado tiene errores:\n", 0), 0u);
    // The text has to go on after the heading, so at least one concrete error is listed for the
    // player.
    EXPECT_GT(rows[4].problems[0].size(), std::string("El guardado tiene errores:\n").size());
    EXPECT_TRUE(logged_prefix(log::Level::Error, "[save] "));
    // Damaged files stay as they were.
    EXPECT_EQ(get(state->slot_path(2)), "esto no es json");

    // Loading a damaged slot changes nothing and answers the problem.
    CharacterPtr live = state->character;
    EXPECT_EQ(state->load_slot(1), "El guardado está dañado (no es un JSON válido)");
    EXPECT_EQ(state->load_slot(3), "No hay partida guardada");
    EXPECT_EQ(state->character, live);
    EXPECT_EQ(state->slot, 0);
}

TEST_F(GameStateTest, ASlotThatCannotBeReadSaysSoAndOneTooDeepIsDamaged) {
    std::filesystem::create_directories(state->slot_path(0));  // a folder where the file belongs
    // 3000 nested arrays are far beyond the 64 levels the parser accepts. It has to stop with an
    // error there, without descending further.
    put(state->slot_path(1), R"({"schema_version": 12, "x": )" + std::string(3000, '[') + std::string(3000, ']') + "}");
    std::vector<std::string> problems;
    // The same vector goes into both calls and ends up with both texts, so read_slot adds to the
    // list and does not clear it.
    EXPECT_FALSE(state->read_slot(0, problems));
    EXPECT_FALSE(state->read_slot(1, problems));
    EXPECT_EQ(problems, (std::vector<std::string>{"El guardado está dañado (no se puede leer el archivo)",
                                                  "El guardado está dañado (no es un JSON válido)"}));
    EXPECT_TRUE(logged(log::Level::Error, "[save] no se pudo leer " + state->slot_path(0) + " (Is a directory)"));
    EXPECT_TRUE(logged(log::Level::Warning, "[save] " + state->slot_path(1) +
                                                " no es un JSON válido (renglón 1: anidamiento de más de 64 niveles)"));
    EXPECT_EQ(state->load_slot(0), "El guardado está dañado (no se puede leer el archivo)");
}

TEST_F(GameStateTest, ReadingRepairsWhatTheDataNoLongerHas) {
    CharacterPtr c = state->make_character("Vieja", "gatito");
    Json d = c->to_dict();
    // The first file has an appearance the data does not know and no sex, so both get repaired;
    // the second differs in that its sex is already filled in.
    d["appearance"] = "elfa";
    d["sex"] = "";
    // "rastrero" exists in the data and keeps its count of 4, while the unknown "dragon_viejo" is
    // dropped without adding a problem.
    d["kills"] = {{"rastrero", 4}, {"dragon_viejo", 2}};
    put(state->slot_path(0), dump_json_sorted(d));
    d["appearance"] = "elfo";
    d["sex"] = "hembra";
    put(state->slot_path(1), dump_json_sorted(d));

    std::vector<std::string> problems;
    CharacterPtr a = state->read_slot(0, problems);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->appearance, "gatito");
    EXPECT_EQ(a->sex, "hembra");
    EXPECT_EQ(a->kills.count("dragon_viejo"), 0u);
    EXPECT_EQ(a->kills["rastrero"], 4);
    EXPECT_TRUE(logged(log::Level::Info, "[save] 'elfa' ya no está en el juego: Vieja pasa a ser gatito"));
    CharacterPtr b = state->read_slot(1, problems);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->appearance, "gatito");
    EXPECT_EQ(b->sex, "hembra");  // a sex already set is kept
    EXPECT_TRUE(problems.empty());
    // Repairs reach the disk only with the next save.
    EXPECT_NE(get(state->slot_path(0)).find("elfa"), std::string::npos);
}

TEST_F(GameStateTest, CreatingAndDeletingSlotsTellTheCloudCopies) {
    CharacterPtr c = state->make_character("Nube", "gatito");
    EXPECT_TRUE(state->create_in_slot(3, c));
    EXPECT_EQ(state->character, c);
    EXPECT_EQ(state->slot, 3);
    EXPECT_FALSE(state->playing);
    EXPECT_EQ(cloud.calls, (std::vector<std::string>{"upload 3"}));

    // Deleting the slot in use also clears the current slot, so a later save cannot bring the
    // deleted file back.
    EXPECT_TRUE(state->delete_slot(3));
    EXPECT_EQ(state->slot, -1);
    EXPECT_FALSE(state->has_slot(3));
    EXPECT_TRUE(state->delete_slot(1));  // an empty slot still asks to be forgotten
    EXPECT_EQ(cloud.calls, (std::vector<std::string>{"upload 3", "forget 3", "forget 1"}));
}

TEST_F(GameStateTest, FailedCreationKeepsTheCharacterLiveAndUploadsNothing) {
    CharacterPtr c = state->make_character("Nube", "gatito");
    // The rename is the step that puts the finished file in place, so failing there means that the
    // slot path never comes into existence.
    set_atomic_write_fault([](AtomicWriteStep s) { return s == AtomicWriteStep::RENAME ? EIO : 0; });
    EXPECT_FALSE(state->create_in_slot(0, c));
    // On failure the new character still becomes the live one with its slot chosen, so what was
    // created is not lost and a later save can try again.
    EXPECT_EQ(state->character, c);
    EXPECT_EQ(state->slot, 0);
    EXPECT_TRUE(cloud.calls.empty());
    EXPECT_FALSE(state->has_slot(0));
}

// ---- saving

TEST_F(GameStateTest, SaveGameNeedsAPlayedSlotAndALivingPlayer) {
    enter_world(0);
    // The one save that succeeds. Each block below breaks a single condition and restores it
    // before the next, so a refusal can be traced to that condition.
    EXPECT_TRUE(state->save_game());
    state->playing = false;
    EXPECT_FALSE(state->save_game());
    state->playing = true;
    state->slot = -1;
    EXPECT_FALSE(state->save_game());
    state->slot = 0;
    in_world = false;
    EXPECT_FALSE(state->save_game());
    in_world = true;
    player.dead = true;
    EXPECT_FALSE(state->save_game());
    EXPECT_EQ(saves(), 1);
}

TEST_F(GameStateTest, FailedSaveKeepsTheOldSlotAndSaysSo) {
    enter_world(0);
    const std::string before = get(state->slot_path(0));
    state->character->gold = 999;
    // Failing the flush stops the write before the new content replaces the old, which is why the
    // slot still equals `before`.
    set_atomic_write_fault([](AtomicWriteStep s) { return s == AtomicWriteStep::FSYNC ? EIO : 0; });
    EXPECT_FALSE(state->save_game());
    EXPECT_EQ(get(state->slot_path(0)), before);
    EXPECT_EQ(saves(), 0);
    EXPECT_FALSE(logged_prefix(log::Level::Info, "[save] guardado"));
    EXPECT_TRUE(logged_prefix(log::Level::Error, "[save] no se pudo escribir "));
    EXPECT_EQ(state->character->gold, 999);  // still in memory for the next save
    // The countdown restarts after a failed write too; otherwise a full disk would be tried again
    // on every tick.
    EXPECT_DOUBLE_EQ(state->autosave_in(), GameState::AUTOSAVE_EVERY);  // a full period before the retry
    set_atomic_write_fault(nullptr);
    EXPECT_TRUE(state->save_game());
    EXPECT_NE(get(state->slot_path(0)).find("999"), std::string::npos);
}

TEST_F(GameStateTest, NonFiniteNumbersAreRepairedAndOnlyWhatReadsBackIsSaved) {
    enter_world(0);
    // Only x is not a number, yet the whole position goes back to the origin: z was 1 and is saved
    // as 0.
    player.at = {std::nanf(""), 0.0f, 1.0f};
    state->character->shape["ancho"] = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(state->save_game());
    Json saved = read_json(state->slot_path(0));
    EXPECT_EQ(saved["position"], Json::array({0.0, 0.0, 0.0}));
    EXPECT_EQ(saved["shape"]["ancho"], 0.0);
    EXPECT_EQ(state->load_from(state->slot_path(0)), "");

    // An older writer left nulls: read back with one warning each.
    saved["position"] = Json::array({nullptr, 0.0, 1.0});
    saved["shape"]["ancho"] = nullptr;
    write_json(state->slot_path(0), saved);
    lines.clear();
    EXPECT_EQ(state->load_from(state->slot_path(0)), "");
    EXPECT_EQ(state->character->position, (CharacterState::Position{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(state->character->shape["ancho"], 0.0f);
    EXPECT_TRUE(logged(log::Level::Warning, "[save] Miso tenía una posición no finita: vuelve a (0, 0, 0)"));
    EXPECT_TRUE(logged(log::Level::Warning, "[save] Miso tenía el deslizador 'ancho' sin valor: queda en 0"));

    // A record the reader would refuse is reported as failed and leaves the slot as it was.
    state->playing = true;
    const std::string before = get(state->slot_path(0));
    // Negative gold is something the reader rejects. The record is checked before the file is
    // replaced, so the earlier save survives.
    state->character->gold = -5;
    lines.clear();
    EXPECT_FALSE(state->save_game());
    EXPECT_EQ(get(state->slot_path(0)), before);
    EXPECT_FALSE(logged_prefix(log::Level::Info, "[save] guardado"));
    EXPECT_TRUE(logged_prefix(log::Level::Error, "[save] la partida no se podría volver a leer"));
}

TEST_F(GameStateTest, ANameThatIsNotUtf8IsSavedRepairedNotThrown) {
    enter_world(0);
    // Both bytes are invalid: 0xFF never occurs in UTF-8, and 0xC3 announces a second byte that
    // does not follow. Each becomes one U+FFFD, the three bytes EF BF BD, hence two of them in the
    // file.
    state->character->name = "Mi\xff\xc3";
    bool saved = false;
    ASSERT_NO_THROW(saved = state->save_game());
    EXPECT_TRUE(saved);
    EXPECT_EQ(read_json(state->slot_path(0))["name"], "Mi\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(GameStateTest, LeavingTheWorldReportsAFailedSave) {
    std::vector<int64_t> failed;
    // The signal carries the slot counted from 0, whereas the log line counts from 1: 2 here and
    // "ranura 3" there.
    bus.save_failed.connect([&](int64_t index) { failed.push_back(index); });
    std::vector<std::string> scenes;
    state->set_scene_changer([&](const std::string& s) { scenes.push_back(s); });

    enter_world(2);
    set_atomic_write_fault([](AtomicWriteStep s) { return s == AtomicWriteStep::WRITE ? ENOSPC : 0; });
    // False means the player stays in the world, so the caller can ask before anything is
    // discarded.
    EXPECT_FALSE(state->back_to_menu());
    EXPECT_EQ(failed, (std::vector<int64_t>{2}));
    EXPECT_TRUE(logged(log::Level::Error, "[save] la partida no se guardó al salir del mundo (ranura 3)"));
    // Nothing is lost until the player says so.
    EXPECT_TRUE(state->playing);
    EXPECT_EQ(state->slot, 2);
    EXPECT_TRUE(scenes.empty());
    // The argument says to leave without saving. The fault is still active, and `failed` staying
    // at one entry shows that no write was attempted.
    EXPECT_TRUE(state->back_to_menu(true));
    EXPECT_EQ(failed.size(), 1u);  // leaving unsaved does not try again
    EXPECT_TRUE(logged(log::Level::Warning, "[save] se sale del mundo sin guardar (ranura 3)"));
    EXPECT_FALSE(state->playing);
    EXPECT_EQ(state->slot, -1);
    EXPECT_EQ(scenes, (std::vector<std::string>{"scenes/ui/main_menu"}));

    // A save that is merely not due (the player lies dead) is no failure.
    set_atomic_write_fault(nullptr);
    enter_world(2);
    player.dead = true;
    // save_game() would refuse a dead player, but that refusal is not treated as a failed write:
    // leaving goes ahead and no signal is sent.
    EXPECT_TRUE(state->back_to_menu());
    EXPECT_EQ(failed.size(), 1u);
    player.dead = false;
    EXPECT_EQ(saves(), 0);

    // Closing the window.
    enter_world(1);
    set_atomic_write_fault([](AtomicWriteStep s) { return s == AtomicWriteStep::OPEN ? EACCES : 0; });
    // False keeps the window open after a failed save. Once the fault is gone, the same request
    // writes the slot and answers true.
    EXPECT_FALSE(state->window_close_requested());
    EXPECT_EQ(failed, (std::vector<int64_t>{2, 1}));
    EXPECT_TRUE(logged(log::Level::Error, "[save] la partida no se guardó al cerrar el juego (ranura 2)"));
    set_atomic_write_fault(nullptr);
    EXPECT_TRUE(state->window_close_requested());
    EXPECT_EQ(failed.size(), 2u);
    EXPECT_EQ(saves(), 1);  // the second close wrote
}

TEST_F(GameStateTest, WindowCloseAndFocusLossSave) {
    Signal<> close_requested;
    Signal<bool> focus_changed;
    state->watch_window(close_requested, focus_changed);
    enter_world(0);
    // Gaining focus saves nothing; losing it does.
    focus_changed.emit(true);
    EXPECT_EQ(saves(), 0);
    focus_changed.emit(false);
    EXPECT_EQ(saves(), 1);
    close_requested.emit();
    EXPECT_EQ(saves(), 2);
    state->playing = false;
    close_requested.emit();
    EXPECT_EQ(saves(), 2);
}

// ---- the autosave

TEST_F(GameStateTest, AutosaveEveryTwoMinutesOfPlay) {
    enter_world(0);
    // 119 seconds stay short of the two minute period, and the tick after the loop is the one that
    // reaches it. The player stands outside the village, so no other save mixes in.
    for (int i = 0; i < 119; ++i) state->autosave_tick(1.0);
    EXPECT_EQ(saves(), 0);
    state->autosave_tick(1.0);
    EXPECT_EQ(saves(), 1);
    EXPECT_DOUBLE_EQ(state->autosave_in(), GameState::AUTOSAVE_EVERY);
    // Outside the world the countdown stands still.
    in_world = false;
    for (int i = 0; i < 500; ++i) state->autosave_tick(1.0);
    EXPECT_DOUBLE_EQ(state->autosave_in(), GameState::AUTOSAVE_EVERY);
    in_world = true;
    // The time outside the world did not count, so this still leaves half a second. 119.5 and 0.5
    // are exact in binary, and the countdown reaches zero without rounding.
    state->autosave_tick(119.5);
    EXPECT_EQ(saves(), 1);
    state->autosave_tick(0.5);
    EXPECT_EQ(saves(), 2);
}

TEST_F(GameStateTest, WalkingIntoTheVillageSavesOnce) {
    enter_world(0);
    player.at = {0.0f, 0.0f, 10.0f};  // arriving inside saves nothing
    // The first tick only learns on which side of the rim the player is. A save needs a step from
    // outside to inside.
    state->autosave_tick(0.016);
    EXPECT_EQ(saves(), 0);
    player.at = {30.0f, 0.0f, 20.0f};  // 36 m out on the ground plane
    state->autosave_tick(0.016);
    EXPECT_FALSE(state->in_village());
    EXPECT_EQ(saves(), 0);
    // The ground distance is sqrt(20² + 20²), about 28.3. With the height of 80 included it would
    // be about 84.9, well outside.
    player.at = {20.0f, 80.0f, 20.0f};  // height does not count: 28 m, inside
    state->autosave_tick(0.016);
    EXPECT_EQ(saves(), 1);
    for (int i = 0; i < 100; ++i) state->autosave_tick(0.016);
    EXPECT_EQ(saves(), 1);
    // Leaving and coming back saves again.
    player.at = {33.0f, 0.0f, 0.0f};  // on the rim is outside
    state->autosave_tick(0.016);
    // 33 counted as outside and 32.9 counts as inside, so this tick is a fresh arrival.
    player.at = {32.9f, 0.0f, 0.0f};
    state->autosave_tick(0.016);
    EXPECT_EQ(saves(), 2);
}

TEST_F(GameStateTest, NoSaveWhileDeadUntilTheRespawn) {
    state->start();
    enter_world(0);
    player.dead = true;
    const CharacterState::Position before = state->character->position;
    player.at = {60.0f, 0.0f, 5.0f};
    // More than the 120 second period, so a save falls due while the player is dead.
    state->autosave_tick(130.0);
    for (int i = 0; i < 10; ++i) state->autosave_tick(0.016);
    EXPECT_EQ(saves(), 0);
    // Unlike a failed write, a save put off by death does not restart the countdown; it stays due.
    // The stored position is not moved to where the player died either.
    EXPECT_LE(state->autosave_in(), 0.0);
    EXPECT_EQ(state->character->position, before);
    // Revived: the respawn hook saves at once.
    player.dead = false;
    bus.player_respawned.emit();
    EXPECT_EQ(saves(), 1);
    EXPECT_DOUBLE_EQ(state->autosave_in(), GameState::AUTOSAVE_EVERY);
}

// ---- item helpers

TEST_F(GameStateTest, TreeWeaponComesFromTheBagOrTheTree) {
    CharacterPtr c = state->make_character("Arquera", "gatito");
    state->character = c;
    EXPECT_FALSE(state->owns_tree_weapon("bow"));
    // The starting rapier belongs to this tree, so a weapon in the hand counts as owned.
    EXPECT_TRUE(state->owns_tree_weapon("blade"));
    EXPECT_EQ(state->give_tree_weapon("blade", true), nullptr);  // already in the hand
    EXPECT_EQ(state->give_tree_weapon("nada", true), nullptr);

    lines.clear();
    // With false the bow goes into the bag and is not put on. The returned definition says that a
    // new weapon was handed out.
    ItemDefPtr given = state->give_tree_weapon("bow", false);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->id, "bow_t0");
    EXPECT_TRUE(state->owns_tree_weapon("bow"));
    EXPECT_TRUE(logged(log::Level::Info, "[talent] arma de la virla bow: Arco corto"));

    // The next call takes the bag's bow and puts it on.
    lines.clear();
    // Null does not mean that nothing happened: it says that no new weapon was created, though the
    // one in the bag was equipped. The count of 0 below shows that it moved and was not copied.
    EXPECT_EQ(state->give_tree_weapon("bow", true), nullptr);
    EXPECT_EQ(c->inventory.equipped_item("weapon")->id(), "bow_t0");
    EXPECT_EQ(c->inventory.count_of("bow_t0"), 0);
    EXPECT_TRUE(logged(log::Level::Info, "[talent] arma de la virla bow: la de la bolsa (puesta)"));
}

TEST_F(GameStateTest, TreeWeaponNeedsRoomInTheBag) {
    CharacterPtr c = state->make_character("Llena", "gatito");
    state->character = c;
    ItemDefPtr potion = registry.items.get("potion_hp_sap");
    // Fills the empty cells and leaves the kit in place, so there is no cell left for a new
    // weapon.
    for (auto& cell : c->inventory.bag)
        if (!cell) cell = ItemInstance::make(potion);
    const auto before = cells(c->inventory);
    EXPECT_EQ(state->give_tree_weapon("axe", true), nullptr);
    EXPECT_EQ(cells(c->inventory), before);
}

TEST_F(GameStateTest, RolledQualitiesComeFromTheItemsPool) {
    ItemDefPtr rapier = registry.items.get("rapier_t0");
    ASSERT_TRUE(rapier);
    std::vector<std::string> pool;
    for (const auto& q : Qualities::pool_for(*registry.progression, *rapier)) pool.push_back(q->key);
    ASSERT_FALSE(pool.empty());
    int rolled = 0;
    // The rolls are random, so the test does not expect a given result: each rolled key must come
    // from the pool, and fifty tries together must give at least one.
    for (int i = 0; i < 50; ++i)
        for (const QualityEntry& q : GameState::roll_qualities(*rapier, "legendary")) {
            ++rolled;
            EXPECT_NE(std::find(pool.begin(), pool.end(), q.key), pool.end()) << q.key;
        }
    EXPECT_GT(rolled, 0);
    // roll_qualities is static and finds its data through this pointer. Without a registry it
    // answers an empty list.
    DataRegistry::instance = nullptr;
    EXPECT_TRUE(GameState::roll_qualities(*rapier, "legendary").empty());
}
