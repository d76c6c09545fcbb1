// The main menu: reading the slots (damaged ones marked), the notebook and plaques, the
// modes and their moves, creating, deleting with its question, and entering the world.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/io/atomic_file.h"
#include "engine/platform/launch_args.h"
#include "game/net/version_check.h"
#include "game/ui/contact_window.h"
#include "game/world/pack_reader.h"
#include "game/world/world_pack.h"
#include "game/ui/online_window.h"
#include "menu_fixture.h"

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "support/temp_dir.h"

namespace virla {
namespace {

using Mode = MainMenu::Mode;

// It adds nothing to the shared fixture. Tests here write their slot files before open_menu(); one
// that changes a file from outside afterwards frees the menu and opens another to see the change.
class MainMenuTest : public test::MenuFixture {};

// With an empty save folder the selection is -1, which is what disables entering and deleting,
// while creating stays open.
TEST_F(MainMenuTest, NoSavesSelectsNothingAndOffersOnlyCreating) {
    open_menu();
    EXPECT_EQ(menu->selected(), -1);
    EXPECT_EQ(menu->info_name()->text(), "Todavía no hay virlistas");
    EXPECT_TRUE(menu->enter_button()->is_disabled());
    EXPECT_TRUE(menu->delete_button()->is_disabled());
    EXPECT_FALSE(menu->create_button()->is_disabled());
    EXPECT_TRUE(menu->plaque(0).panel->is_visible());
    EXPECT_EQ(menu->plaque(0).title->text(), "Alguien podría acampar acá");
    // The invitation is shown on slot 0 alone, so the other four free slots have no plaque at all.
    for (int i = 1; i < 5; ++i) EXPECT_FALSE(menu->plaque(i).panel->is_visible()) << i;
    // logged() compares whole lines, so the wording and both numbers must match exactly.
    EXPECT_TRUE(logged("[menu] ranuras con personaje: 0 de 5"));
}

TEST_F(MainMenuTest, TheAccountButtonTogglesTheOnlineWindowInItsMenuForm) {
    open_menu();
    // The button is looked up by its node name, so renaming the node breaks this test before any
    // behaviour is checked.
    auto* account = dynamic_cast<Button*>(menu->find_child("Account", true));
    ASSERT_NE(account, nullptr);
    EXPECT_FALSE(account->is_disabled());
    OnlineWindow* window = nullptr;
    // Just the menu's direct children are searched; a window moved deeper into the tree would
    // leave the pointer null.
    for (const auto& c : menu->children())
        if (auto* w = dynamic_cast<OnlineWindow*>(c.get())) window = w;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->menu);
    EXPECT_FALSE(window->is_open());
    EXPECT_EQ(window->title_label()->text(), "Cuenta");
    // Emitting the signal runs the button's handler without a pointer position, so layout plays no
    // part. The same signal must open the window and then close it.
    account->pressed.emit();
    EXPECT_TRUE(window->is_open());
    account->pressed.emit();
    EXPECT_FALSE(window->is_open());
}

TEST_F(MainMenuTest, DamagedSlotsAreMarkedNeitherTakenNorFree) {
    save(1, "Miso", 3);
    // Slot 0 is not JSON at all, while slot 2 parses but holds a number as its name. Version 12 is
    // the one the game understands, so the version is not what fails there. Slot 3 has no file and
    // counts as free.
    write_raw(0, "{ esto no es json");
    write_raw(2, R"({"schema_version": 12, "name": 5})");
    open_menu();
    EXPECT_TRUE(menu->damaged(0));
    EXPECT_TRUE(menu->damaged(2));
    EXPECT_TRUE(menu->taken(1));
    EXPECT_TRUE(menu->free(3));
    EXPECT_EQ(menu->problem(0), "El guardado está dañado (no es un JSON válido)");
    // rfind with position 0 matches only at the start, so this is a prefix test and the reason
    // after the colon is left open.
    EXPECT_EQ(menu->problem(2).rfind("El guardado tiene errores:", 0), 0u);
    EXPECT_EQ(menu->plaque(0).title->text(), "Partida dañada");
    // Slots are numbered from 0 in code and from 1 in texts, so slot 0 reads "Ranura 1".
    EXPECT_EQ(menu->plaque(0).line->text(), "Ranura 1");
    // The damaged seat shows no body.
    EXPECT_FALSE(menu->stage()->has_body(0));
    EXPECT_TRUE(menu->stage()->has_body(1));
    menu->select_slot(0);
    EXPECT_EQ(menu->info_name()->text(), "Partida dañada");
    EXPECT_EQ(menu->info_detail()->text(), "El guardado está dañado (no es un JSON válido). Borrala para usar la ranura.");
    // A damaged slot can't be entered but can be deleted, which is the way to make it usable
    // again.
    EXPECT_TRUE(menu->enter_button()->is_disabled());
    EXPECT_FALSE(menu->delete_button()->is_disabled());
}

TEST_F(MainMenuTest, ADamagedSlotsNotebookNamesTheFirstProblem) {
    const std::string tail = ". Borrala para usar la ranura.";
    // Starting from a valid character leaves the added 300-letter key as the one thing wrong with
    // this save.
    Json unknown = state->make_character("Miso", "gatito")->to_dict();
    unknown[std::string(300, 'x')] = 1;  // a key of any length named by the reader
    // Two faults go into one save, an unknown field and a negative amount of gold; the notebook is
    // expected to name just the unknown field.
    Json two = state->make_character("Tofu", "gatito")->to_dict();
    two["zz"] = 1;
    two["gold"] = -1;
    // A folder standing where the slot's file belongs exists but can't be read as a file, which
    // gives a different reason from text that is not JSON.
    std::filesystem::create_directories(state->slot_path(3));
    write_raw(4, dump_json_sorted(two));
    write_raw(0, "{ esto no es json");
    write_raw(1, R"({"schema_version": 13})");
    write_raw(2, dump_json_sorted(unknown));
    open_menu();
    // The text for slot 2 is cut. Its prefix takes 52 characters, so DAMAGE_REASON_LIMIT - 52
    // letters of the key fit before the ellipsis, and the tail follows uncut. The limit must not
    // fall below 52, or the unsigned subtraction wraps round.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "El guardado está dañado (no es un JSON válido)" + tail},
        {1, "El guardado tiene errores: save: schema_version 13 es más nueva que la que entiende el juego (12)" + tail},
        {2, "El guardado tiene errores: save: campo desconocido '" +
                std::string(MainMenu::DAMAGE_REASON_LIMIT - std::string("El guardado tiene errores: save: campo desconocido '").size(), 'x') +
                "…" + tail},
        {3, "El guardado está dañado (no se puede leer el archivo)" + tail},
        {4, "El guardado tiene errores: save: campo desconocido 'zz'" + tail},  // the first of two
    };
    for (const auto& [slot, text] : cases) {
        ASSERT_TRUE(menu->damaged(slot)) << slot;
        menu->select_slot(slot);
        EXPECT_EQ(menu->info_detail()->text(), text) << slot;
    }
}

// An overlong name does not make a save damaged: the slot counts as taken and the name is cut to
// NAME_LIMIT on loading, so the plaque and the notebook show the same short form.
TEST_F(MainMenuTest, ANameTooLongForTheCreatorIsShownCut) {
    Json d = state->make_character("Miso", "gatito")->to_dict();
    d["name"] = std::string(10'000'000, 'M');
    write_raw(0, dump_json_sorted(d));
    open_menu();
    ASSERT_TRUE(menu->taken(0));
    const std::string cut(CharacterCreator::NAME_LIMIT, 'M');
    EXPECT_EQ(menu->plaque(0).title->text(), cut);
    EXPECT_EQ(menu->info_name()->text(), cut);
    // The log line carries the cut name and the old length as a number, so it stays short even for
    // ten million letters.
    EXPECT_TRUE(logged("[save] " + cut + " tenía un nombre de 10000000 letras: queda en las primeras " +
                       std::to_string(CharacterCreator::NAME_LIMIT)));
}

TEST_F(MainMenuTest, TheLastPlayedSlotIsSelectedUnlessDamaged) {
    save(3, "Tofu");
    save(4, "Miso", 2);
    // Both files are written moments apart, so slot 4 is pushed ten seconds ahead to make it
    // clearly the newest.
    touch(4, 10);
    open_menu();
    EXPECT_EQ(menu->selected(), 4);
    EXPECT_EQ(menu->pending().size(), 0u);
    EXPECT_EQ(menu->info_name()->text(), "Miso");
    EXPECT_EQ(menu->info_line()->text(), "Gato · Nivel 2");
    // The fixture holds a single menu pointer, and open_menu() overwrites it. The old menu is
    // freed first, or TearDown could no longer reach it.
    menu->free_now();
    menu = nullptr;
    // An empty array is valid JSON but not a save. Slot 4 is still the newest file, yet the
    // selection must pass over it to slot 3.
    write_raw(4, "[]");  // now the newest file, and damaged
    touch(4, 20);
    open_menu();
    EXPECT_EQ(menu->selected(), 3);
}

TEST_F(MainMenuTest, ArrowsWalkTakenAndDamagedSeatsLeftToRightWithoutWrapping) {
    // With five damaged slots none is selected on opening, and none is free, so creating is
    // disabled too.
    for (int i = 0; i < 5; ++i) write_raw(i, "nope");
    open_menu();
    EXPECT_EQ(menu->selected(), -1);
    EXPECT_TRUE(menu->create_button()->is_disabled());
    // From no selection, a step to the right lands on the first seat in screen order, which is
    // slot 2 and not slot 0.
    action("ui_right");
    EXPECT_EQ(menu->selected(), 2);  // the leftmost seat on screen
    EXPECT_FALSE(menu->delete_button()->is_disabled());
    // These are slot numbers in screen order. The press above already reached order[0], so the
    // loop starts at 1 and walks 2, 0, 4, 1, 3.
    const std::vector<int> order = {2, 0, 4, 1, 3};
    for (size_t i = 1; i < order.size(); ++i) {
        action("ui_right");
        EXPECT_EQ(menu->selected(), order[i]);
    }
    // Earlier steps may have left cues, so the list is emptied to judge the next press alone: at
    // the right end the selection stays on 3 and no cue plays.
    cues.clear();
    action("ui_right");
    EXPECT_EQ(menu->selected(), 3);
    EXPECT_TRUE(cues.empty());
}

TEST_F(MainMenuTest, CreatingFillsTheClickedFreeSeat) {
    save(0, "Miso");
    open_menu();
    // Clicking a free seat opens the creator for that very slot, although slots 1 and 2 are free
    // as well and come earlier in number.
    click_at(seat_point(3));
    ASSERT_EQ(menu->mode(), Mode::CREATE);
    EXPECT_EQ(menu->creating_slot(), 3);
    EXPECT_FALSE(menu->select_screen()->is_visible());
    EXPECT_TRUE(menu->stage()->creating());
    menu->creator()->name_field()->set_text("Canela");
    // Confirming saves the character, returns to the slots and selects the new one, all within
    // this call, as no frame runs before the checks.
    menu->creator()->confirm();
    EXPECT_EQ(menu->mode(), Mode::SELECT);
    EXPECT_TRUE(menu->taken(3));
    EXPECT_EQ(menu->selected(), 3);
    EXPECT_EQ(menu->plaque(3).title->text(), "Canela");
    EXPECT_TRUE(menu->stage()->has_body(3));
    EXPECT_TRUE(logged("[menu] creado Canela (gatito) en la ranura 4"));
    EXPECT_EQ(cues.back(), "level_up");
}

TEST_F(MainMenuTest, CancellingTheCreatorWritesNothing) {
    open_menu();
    // Opened without a clicked seat, the creator picks a free slot by itself, here slot 0.
    menu->open_creator();
    EXPECT_EQ(menu->creating_slot(), 0);
    action("ui_cancel");
    EXPECT_EQ(menu->mode(), Mode::SELECT);
    // The slot still has no save, so opening the creator reserves nothing on disk.
    EXPECT_FALSE(state->has_slot(0));
    EXPECT_TRUE(menu->select_screen()->is_visible());
}

TEST_F(MainMenuTest, NoFreeSlotRefusesTheCreator) {
    for (int i = 0; i < 5; ++i) save(i, "Gato" + std::to_string(i));
    open_menu();
    EXPECT_TRUE(menu->create_button()->is_disabled());
    EXPECT_EQ(menu->create_button()->tooltip_text, "Las 5 ranuras están ocupadas");
    // The button is disabled, so the method is called directly. It must refuse by itself: the mode
    // stays SELECT, the status line gives the reason and the error cue plays.
    menu->open_creator();
    EXPECT_EQ(menu->mode(), Mode::SELECT);
    EXPECT_EQ(menu->status()->text(), "Las 5 ranuras están ocupadas: borrá un personaje para crear otro.");
    EXPECT_EQ(cues.back(), "error");
}

TEST_F(MainMenuTest, DeletingAsksFirstAndThenSelectsTheNewestRemaining) {
    save(0, "Miso");
    save(2, "Tofu");
    open_menu();
    menu->select_slot(2);
    menu->ask_delete();
    ASSERT_EQ(menu->mode(), Mode::CONFIRM);
    EXPECT_EQ(menu->question_title()->text(), "¿Borrar a Tofu?");
    EXPECT_EQ(menu->question_text()->text(), "Gato, nivel 1. Se borra para siempre, con su bolsa y su baúl.");
    // Cancelling drops the question and keeps the save, so ask_delete() has to be called again
    // before the confirm button is pressed.
    action("ui_cancel");
    EXPECT_EQ(menu->mode(), Mode::SELECT);
    EXPECT_TRUE(state->has_slot(2));
    menu->ask_delete();
    menu->confirm_delete_button()->press();
    EXPECT_EQ(menu->mode(), Mode::SELECT);
    EXPECT_FALSE(state->has_slot(2));
    EXPECT_TRUE(menu->free(2));
    EXPECT_FALSE(menu->stage()->has_body(2));
    // Without its body the seat's height drops to 0.8. seat_point() works out the middle of the
    // picking box from this height, so clicks on the seat follow it.
    EXPECT_EQ(menu->stage()->spot(2).head, 0.8f);
    EXPECT_EQ(menu->selected(), 0);
    EXPECT_EQ(cues.back(), "drop");
}

TEST_F(MainMenuTest, DeletingADamagedSlotAsksAboutTheSlot) {
    write_raw(1, "broken");
    open_menu();
    menu->select_slot(1);
    menu->ask_delete();
    // There is no readable name to ask about, so the question speaks of the slot instead, counted
    // from 1: index 1 becomes "ranura 2".
    EXPECT_EQ(menu->question_title()->text(), "¿Borrar la partida dañada?");
    EXPECT_EQ(menu->question_text()->text(), "La ranura 2 queda libre para un personaje nuevo.");
}

TEST_F(MainMenuTest, EnteringLoadsTheSlotFadesAndChangesToTheWorld) {
    save(1, "Miso", 4);
    // Set to -1 so that the 1 checked below must come from entering and can't be left over from
    // creating the save.
    state->slot = -1;
    open_menu();
    // The one save was selected on opening, so accepting enters it without choosing first.
    action("ui_accept");
    EXPECT_EQ(menu->mode(), Mode::LEAVING);
    EXPECT_TRUE(state->playing);
    EXPECT_EQ(state->slot, 1);
    EXPECT_EQ(state->character->name, "Miso");
    EXPECT_EQ(menu->loading()->text(), "Entrando a la aldea…");
    // The scene changes only after the fade; 40 frames are two thirds of a second, enough for it
    // to finish.
    frames(40);
    ASSERT_EQ(changed_to.size(), 1u);
    EXPECT_EQ(changed_to[0], GameState::REGION);
    // Nothing else is taken while leaving.
    action("ui_left");
    EXPECT_EQ(menu->mode(), Mode::LEAVING);
}

// The world package while entering: two failed downloads send the kitten back to the slots
// with the message each time, and the third entry, whose download works, changes the scene
// once: the handlers of the failed entries are gone.
TEST_F(MainMenuTest, EachEntryWaitsForItsOwnDownloadAndFailuresGoBackToTheSlots) {
    test_support::TempDir pack_dir{"menu_pack"};
    const std::string good = pack_dir.str() + "/mundo.pck";
    // A package with a single small entry is enough for the download to succeed.
    ASSERT_EQ(write_file_atomic(good, PackReader::write({{"scenes/world/region_01.scene", "{}"}})), "");
    save(0, "Miso");
    // The package state is static and outlives this test. It is marked unmounted so that entering
    // has to download, and marked mounted again at the end for the tests that follow.
    WorldPack::set_mounted(false);
    WorldPack::reset();
    LaunchArgs::set(std::vector<std::string>{"virla"});
    open_menu();
    // Runs frames until the downloader is idle and the menu has left LEAVING, or there is no
    // downloader, or 480 frames (8 s) have passed. The bound matters on success, where the menu
    // need not leave LEAVING. The 30 frames after it leave time for follow-up work.
    const auto wait_for_pack = [&] {
        for (int i = 0; i < 60 * 8 && WorldPack::downloader() && (WorldPack::downloader()->busy() || menu->mode() == MainMenu::Mode::LEAVING); ++i)
            frame();
        frames(30);
    };
    // No "mundo=" argument is set during these two turns, and both downloads are expected to fail.
    // Each failure must undo the entry fully: no scene change, the slots back and playing false
    // again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        action("ui_accept");
        frames(40);
        wait_for_pack();
        EXPECT_TRUE(changed_to.empty()) << attempt;
        EXPECT_EQ(menu->mode(), MainMenu::Mode::SELECT) << attempt;
        EXPECT_FALSE(state->playing);
    }
    LaunchArgs::set(std::vector<std::string>{"virla", "mundo=" + good});
    action("ui_accept");
    frames(40);
    wait_for_pack();
    // Comparing the whole list also proves that the scene changed once; a handler left from a
    // failed entry would add a second item.
    EXPECT_EQ(changed_to, std::vector<std::string>{GameState::REGION});
    if (WorldPack* w = WorldPack::downloader()) w->free_now();
    WorldPack::reset();
    WorldPack::set_mounted(true);
    LaunchArgs::set(std::vector<std::string>{"virla"});
}

TEST_F(MainMenuTest, DoubleClickEntersOnlyTheSelectedSeat) {
    save(0, "Miso");
    save(1, "Tofu");
    // Slot 1 is made the newest so that it is the one selected, which leaves slot 0 as the seat
    // not yet selected.
    touch(1, 10);
    open_menu();
    ASSERT_EQ(menu->selected(), 1);
    click_at(seat_point(0), true);  // first press selects
    EXPECT_EQ(menu->selected(), 0);
    EXPECT_EQ(menu->mode(), Mode::SELECT);
    // The same event as before now enters, because seat 0 is already selected when it arrives.
    click_at(seat_point(0), true);
    EXPECT_EQ(menu->mode(), Mode::LEAVING);
}

TEST_F(MainMenuTest, ClickingBesideTheSeatsChangesNothing) {
    save(0, "Miso");
    open_menu();
    // A point near the lower left corner hits no seat. A miss keeps the current selection instead
    // of clearing it to -1.
    click_at(glm::vec2(5.0f, 700.0f));
    EXPECT_EQ(menu->selected(), 0);
    EXPECT_EQ(menu->mode(), Mode::SELECT);
}

// One value of the "entrar=" argument, with the slot expected to be selected after opening and
// whether the menu goes on to enter it.
struct EntrarCase {
    const char* value;
    int selected;
    bool leaves;
    // Named by its value, so the case keeps its name from build to build.
    friend void PrintTo(const EntrarCase& c, std::ostream* os) { *os << "entrar=" << c.value; }
};

class EntrarArgument : public MainMenuTest, public ::testing::WithParamInterface<EntrarCase> {};

TEST_P(EntrarArgument, EntersOnlyATakenSlotNamedByAWholeNumber) {
    save(0, "Miso");
    save(2, "Tofu");
    write_raw(3, "x");
    args = {"virla", "--", std::string("entrar=") + GetParam().value};
    // SetUp has already passed on the default arguments, so changing args alone has no effect.
    // This must come before open_menu(), as the menu acts on the argument while it opens.
    UiTheme::set_command_line(args);
    open_menu();
    EXPECT_EQ(menu->selected(), GetParam().selected);
    EXPECT_EQ(menu->mode() == Mode::LEAVING, GetParam().leaves);
}

// Slots 0 and 2 are taken and enter. "9" is out of range and "abc" is no number, so the selection
// stays on 0. "4" is free and "3" is damaged: both get selected but not entered.
INSTANTIATE_TEST_SUITE_P(Values, EntrarArgument,
                         ::testing::Values(EntrarCase{"2", 2, true}, EntrarCase{"0", 0, true}, EntrarCase{"9", 0, false},
                                           EntrarCase{"abc", 0, false}, EntrarCase{"4", 4, false},
                                           EntrarCase{"3", 3, false}));

TEST_F(MainMenuTest, AnyKeyDuringTheIntroSkipsItAndShowsTheSelectScreen) {
    open_menu(false);
    EXPECT_TRUE(menu->stage()->intro_running());
    EXPECT_FALSE(menu->select_screen()->is_visible());
    send(InputEvent::key(key::SPACE, true));
    EXPECT_FALSE(menu->stage()->intro_running());
    EXPECT_TRUE(menu->select_screen()->is_visible());
    // The screen counts as visible at once but fades in, so its opacity is checked only after 40
    // frames.
    frames(40);
    EXPECT_NEAR(menu->select_screen()->opacity(), 1.0f, 1e-3f);
}

// "open=contacto" opens the contact form right after start-up; without it nothing opens.
TEST_F(MainMenuTest, TheOpenArgumentOpensTheContactForm) {
    open_menu();
    EXPECT_EQ(ContactWindow::instance(), nullptr);
    menu->free_now();
    menu = nullptr;
    UiTheme::set_command_line({"virla", "--", "open=contacto"});
    open_menu();
    ContactWindow* w = ContactWindow::instance();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->is_open());
}

// The loading line's second line on the web build, and the note that sends a phone's browser
// to the phone build (only there: not on a computer, a desktop browser or the phone build).
TEST_F(MainMenuTest, TheWebBuildWarnsOfTheFirstLoadAndPhoneBrowsersOfThePhoneBuild) {
    const std::string second = "La primera vez en el navegador puede tardar un rato.";
    const std::string note =
        "Esta es la versión para compu. En el celu anda mejor la versión para celu: entrá desde la página de inicio.";
    // Platform name, whether the second loading line appears, and whether the phone note exists.
    // Both phone browsers count as web builds, so a row with the note also has the line.
    const struct {
        const char* platform;
        bool second_line;
        bool phone_note;
    } cases[] = {{"", false, false}, {"web", true, false}, {"web_android", true, true}, {"web_ios", true, true}, {"celu", false, false}};
    for (const auto& c : cases) {
        // The hook is static and holds a reference to the loop's current case, so it must be
        // replaced on each turn and cleared after the loop.
        MainMenu::platform = [&c] { return std::string(c.platform); };
        // The menu is built by hand because open_menu() runs frames, and the loading text is read
        // here before the first one.
        auto m = std::make_unique<MainMenu>();
        m->change_scene = [](const std::string&) {};
        menu = tree.root()->add_child(std::move(m));
        EXPECT_EQ(menu->loading()->text(), c.second_line ? "Preparando el claro…\n" + second : "Preparando el claro…") << c.platform;
        ASSERT_EQ(menu->phone_note() != nullptr, c.phone_note) << c.platform;
        if (c.phone_note) {
            // A few frames give the wrapped label its final size before its rectangle is measured.
            frames(4);
            EXPECT_EQ(menu->phone_note()->text(), note);
            EXPECT_TRUE(menu->phone_note()->autowrap());
            const Rect2 r = menu->phone_note()->global_rect();
            // The note starts at 256 px and is 768 px wide, which leaves 256 px on the right, so
            // it is centred.
            EXPECT_NEAR(r.position.x, 0.2f * 1280.0f, 1.0f);
            EXPECT_NEAR(r.size.x, 0.6f * 1280.0f, 1.0f);
            const Rect2 row = menu->top_row()->global_rect();
            EXPECT_GE(r.position.y, row.position.y + row.size.y) << "under the top row";
            EXPECT_LT(r.position.y, 0.2f * 720.0f) << "near the top";
        }
        menu->free_now();
        menu = nullptr;
    }
    MainMenu::platform = nullptr;
}

// The update notice sits 12 px under the top row, also in touch mode where the row is taller.
TEST_F(MainMenuTest, TheUpdateNoticeSitsUnderTheTopRowAlsoInTouchMode) {
    VersionCheck::set_current("1.0");
    // Inside this loop the name touch means the flag and hides the fixture's touch() method.
    for (bool touch : {false, true}) {
        // Version state is kept outside the menu, so it is cleared before each turn and after the
        // loop to keep one run's answer out of the next.
        VersionCheck::forget_run();
        VersionCheck check("test");
        ASSERT_TRUE(check.receive(R"({"version": "9.0"})"));
        LaunchArgs::set(std::vector<std::string>{"virla", touch ? "touch=1" : "touch=0"});
        open_menu();
        ASSERT_NE(menu->update_notice(), nullptr) << touch;
        frames(2);
        const Rect2 row = menu->top_row()->global_rect();
        const Rect2 card = menu->update_notice()->global_rect();
        EXPECT_GE(row.size.y, touch ? 52.0f : 36.0f);
        // For a row at 16 px that is 36 px high, the card would start at 64 px; with a height of
        // 52 px it moves down to 80 px.
        EXPECT_NEAR(card.position.y, row.position.y + row.size.y + 12.0f, 0.5f) << touch;
        EXPECT_NEAR(card.position.x, row.position.x, 0.5f) << touch;
        menu->free_now();
        menu = nullptr;
    }
    LaunchArgs::set(std::vector<std::string>{"virla"});
    VersionCheck::forget_run();
    VersionCheck::set_current("");
}

TEST_F(MainMenuTest, TheFirstFramesDrawNo3D) {
    // open_menu() would run nine frames and skip the intro, so the menu is added directly and
    // stepped one frame at a time.
    auto m = std::make_unique<MainMenu>();
    menu = tree.root()->add_child(std::move(m));
    EXPECT_FALSE(menu->stage()->visible());
    frame();
    EXPECT_FALSE(menu->stage()->visible());
    frame();
    EXPECT_TRUE(menu->stage()->visible());
    // The fade is still almost fully opaque when the stage first becomes visible.
    EXPECT_NEAR(menu->fade()->opacity(), 1.0f, 0.15f);
}

}  // namespace
}  // namespace virla

#include "engine/audio/audio_source3d.h"

namespace virla {
namespace {

class MenuAmbience : public test::MenuFixture {};

TEST_F(MenuAmbience, TheForestLoopsQuietlyOnTheAmbienceBus) {
    open_menu();
    // The source hangs from the stage's camera, so the sound moves with the view and keeps its
    // loudness during camera flights.
    auto* forest = dynamic_cast<AudioSource3D*>(menu->stage()->camera()->find_child("Forest"));
    ASSERT_TRUE(forest);
    EXPECT_EQ(forest->bus, Settings::BUS_AMBIENCE);
    // -18 dB is about one eighth of full amplitude, since 10^(-18/20) is roughly 0.126.
    EXPECT_FLOAT_EQ(forest->volume_db, -18.0f);
    EXPECT_TRUE(forest->loop);
    ASSERT_TRUE(forest->stream);
}

}  // namespace
}  // namespace virla
