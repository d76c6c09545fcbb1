// The party's cake, gift, letter and group photo: the letter's file and its defaults, the
// candles blown within 6 m and told to the others, the gift that falls and opens, the letter's
// buttons, and the photo's countdown, capture, file, folders and polaroid.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/util/log.h"
#include "engine/app/app_loop.h"
#include "engine/app/view_capture.h"
#include "engine/render/texture.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/character/character_model.h"
#include "support/temp_dir.h"
#include "game/world/lagoon_fixture.h"

namespace virla {
namespace {

namespace fs = std::filesystem;
using test::LagoonWorld;

// A folder of this test's own under one made for this run, so tests running at the same
// time never share (or empty) each other's folders.
std::string temp_dir(const std::string& name) {
    // Being a function-local static, the run's folder is made on the first call and shared by the
    // tests that follow in this process; a plain local would give each call its own.
    static const test_support::TempDir run("party_cake_test");
    const fs::path dir = fs::path(run.str()) / name;
    // Each SetUp asks for the same names, "letter" and "photos", so the folder is emptied first.
    // Otherwise a photo left by an earlier test would be counted by files().
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

void write(const std::string& dir, const std::string& text) {
    // The stream is a temporary: it closes at the end of the statement, so the text is on disk
    // before the caller goes on to read it.
    std::ofstream(fs::path(dir) / BirthdayParty::LETTER) << text;
}

// Starts each test inside the party with a known letter (Ana, Beto), a photo folder of its own and
// a capture that answers at once. The party's hooks are statics of BirthdayParty, so what SetUp
// puts there must be undone in TearDown.
class Party : public LagoonWorld {
protected:
    void SetUp() override {
        LagoonWorld::SetUp();
        log::set_sink([this](log::Level, const std::string& line) { logged.push_back(line); });
        BirthdayParty::letter_dir = temp_dir("letter");
        write(BirthdayParty::letter_dir, R"({"to": "Ana", "from": "Beto", "letter": "Hola"})");
        photos = temp_dir("photos");
        BirthdayParty::photo_folders = [this] { return std::vector<std::string>{photos}; };
        // Calls done before returning, so a photo finishes in the same step that asks for the
        // picture. A test that needs the capture spread over frames has to clear this hook.
        BirthdayParty::capture = [this](std::function<void(const ViewPicture&)> done) {
            ++captures;
            done(picture);
            return true;
        };
        // Two to one on purpose: the polaroid scales its picture to 380 px wide, which makes it
        // 190 px high. The pixels are 4 bytes each, 32 in all.
        picture.size = {4, 2};
        picture.rgba.assign(4 * 2 * 4, 200);
        party->enter(true);
        // Twelve metres out is beyond the 6 m at which the candles are blown, so tests begin with
        // them lit.
        player->teleport(BirthdayParty::CENTER + glm::vec3(0.0f, 0.1f, 12.0f));
        run(0.2);
    }
    // The photo hooks hold this fixture's pointer and outlive it as statics; left set, the next
    // photo in the process would call into a destroyed object.
    void TearDown() override {
        BirthdayParty::letter_dir.clear();
        BirthdayParty::photo_folders = nullptr;
        BirthdayParty::capture = nullptr;
        LagoonWorld::TearDown();
    }
    // The position is relative to the party's centre, as GIFT_AT is. The short run afterwards lets
    // the party notice where the player now stands.
    void walk_to(const glm::vec3& at) {
        player->teleport(BirthdayParty::CENTER + at + glm::vec3(0.0f, 0.1f, 0.0f));
        run(0.1);
    }
    // Compares whole lines, so a line with an added ending such as "(otro jugador)" does not match
    // the shorter one.
    bool logged_line(const std::string& line) const {
        return std::find(logged.begin(), logged.end(), line) != logged.end();
    }
    // Directory order is unspecified, so callers rely on the number of files, or on the entry when
    // there is exactly one.
    std::vector<fs::path> files() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(photos)) out.push_back(e.path());
        return out;
    }
    // Gives null when the parent is null, when no child has the name, and when the child is of
    // another type. So label() and button() may be asked while no letter is open, but their result
    // must not be used then.
    template <class T>
    T* find(Node* under, const char* name) const {
        return dynamic_cast<T*>(under ? under->find_child(name, true) : nullptr);
    }
    Label* label(const char* name) const { return find<Label>(party->letter(), name); }
    Button* button(const char* name) const { return find<Button>(party->letter(), name); }
    // Five metres is within blowing range. The wait covers the delay before the gift appears plus
    // 1.2 s for its fall, after which it rests at GIFT_AT.
    void blow_and_wait() {
        walk_to({0.0f, 0.0f, 5.0f});
        run(BirthdayParty::GIFT_DELAY + 1.2);
    }

    std::vector<std::string> logged;
    std::string photos;
    ViewPicture picture;
    int captures = 0;
};

TEST_F(Party, TheLetterLaysTheFileOverTheDefaults) {
    struct Case {
        const char* file;  // null: no file
        const char* to;
        const char* from;
        const char* letter;
        bool warned;
    };
    // The rows show the merge field by field: unknown keys are dropped, missing ones keep their
    // default, and values that are not strings become text (7 gives "7"). Only a file that is
    // absent, broken or not an object gives the whole default letter and the warning.
    const Case cases[] = {
        {R"({"to": "Ana", "from": "Beto", "letter": "Hola\nchau", "x": 1})", "Ana", "Beto", "Hola\nchau", false},
        {R"({"letter": "Solo esto"})", "Ysna", "Talvino", "Solo esto", false},
        {R"({"to": 7, "from": true})", "7", "true", "¡Feliz cumpleaños!", false},
        {R"(["no", "es", "un", "objeto"])", "Ysna", "Talvino", "¡Feliz cumpleaños!", true},
        {"{ roto", "Ysna", "Talvino", "¡Feliz cumpleaños!", true},
        {nullptr, "Ysna", "Talvino", "¡Feliz cumpleaños!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(none)");
        // Removes the previous row's file; without this the row that has no file would read the
        // one before it.
        fs::remove(fs::path(BirthdayParty::letter_dir) / BirthdayParty::LETTER);
        if (c.file) write(BirthdayParty::letter_dir, c.file);
        logged.clear();
        const Json d = BirthdayParty::letter_data();
        EXPECT_EQ(d["to"], c.to);
        EXPECT_EQ(d["from"], c.from);
        EXPECT_EQ(d["letter"], c.letter);
        // Exactly three fields: the "x" of the first row must not come through.
        EXPECT_EQ(d.size(), 3u);
        const std::string path = (fs::path(BirthdayParty::letter_dir) / BirthdayParty::LETTER).string();
        EXPECT_EQ(logged_line("[cumple] no se pudo leer " + path + ": va la carta de reserva"), c.warned);
    }
    // The game's own letter is there and is an object with the three fields.
    BirthdayParty::letter_dir.clear();
    // The last row of the table left a warning behind, which would spoil the check that this read
    // warns of nothing.
    logged.clear();
    const Json shipped = BirthdayParty::letter_data();
    EXPECT_TRUE(logged.empty());
    EXPECT_FALSE(shipped["letter"].get<std::string>().empty());
}

TEST_F(Party, TheCakeStandsWithSevenLitCandlesAndTheHint) {
    Node3D* cake = find<Node3D>(party->party_root(), "Torta");
    ASSERT_TRUE(cake);
    int candles = 0, berries = 0;
    // rfind with position 0 matches only at the start of the name, and each comparison adds 0 or
    // 1. Numbered or suffixed names are counted too.
    for (const auto& c : cake->children()) {
        candles += c->name().rfind("Vela", 0) == 0;
        berries += c->name().rfind("Frutilla", 0) == 0;
    }
    EXPECT_EQ(candles, 7);
    EXPECT_EQ(berries, 26);
    EXPECT_TRUE(party->candles_lit());
    auto* hint = find<Label3D>(party->party_root(), "Pista");
    auto* title = find<Label3D>(party->party_root(), "Titulo");
    ASSERT_TRUE(hint && title);
    EXPECT_TRUE(hint->visible());
    EXPECT_FALSE(title->visible());
    // The cake is solid: standing on its plate edge puts nobody inside it.
    EXPECT_TRUE(find<Node>(cake, "Cuerpo"));
}

TEST_F(Party, WalkingWithin6mBlowsTheCandlesOnceAndTellsTheOthers) {
    join(false);
    // 6.3 m and then 5.8 m lie on either side of the 6 m limit, so the pair pins down the distance
    // as well as the event.
    walk_to({0.0f, 0.0f, 6.3f});
    EXPECT_TRUE(party->candles_lit());
    walk_to({0.0f, 0.0f, 5.8f});
    EXPECT_FALSE(party->candles_lit());
    EXPECT_EQ(session.of("cumple", "blow").size(), 1u);
    EXPECT_FALSE(find<Label3D>(party->party_root(), "Pista")->visible());
    EXPECT_TRUE(find<Label3D>(party->party_root(), "Titulo")->visible());
    // Another player's blow after ours changes nothing and places no second gift.
    party->on_net({{"k", "blow"}, {"id", "o"}}, "o");
    run(BirthdayParty::GIFT_DELAY + 1.2);
    EXPECT_EQ(session.of("cumple", "blow").size(), 1u);
    EXPECT_TRUE(logged_line("[cumple] ¡sopló las velas!"));
    EXPECT_TRUE(logged_line("[cumple] cae el regalo"));
    // Counted by name among the area's children, because gift() gives a single pointer and could
    // not reveal a second gift.
    int gifts = 0;
    for (const auto& c : party->area()->children()) gifts += c->name() == "Regalo";
    EXPECT_EQ(gifts, 1);
    ASSERT_TRUE(party->gift());
    EXPECT_NEAR(glm::distance(party->gift()->position(), BirthdayParty::GIFT_AT), 0.0f, 1e-3f);
}

TEST_F(Party, ARemoteBlowIsNotSentOnAndAnEventWithoutKindBlows) {
    join(false);
    // The message has no "k". The player still stands 12 m away, so the candles can only have gone
    // out because of it.
    party->on_net({{"id", "o"}}, "o");
    EXPECT_FALSE(party->candles_lit());
    EXPECT_TRUE(session.of("cumple", "blow").empty());
    run(BirthdayParty::GIFT_DELAY + 1.2);
    EXPECT_TRUE(logged_line("[cumple] ¡sopló las velas! (otro jugador)"));
    EXPECT_TRUE(party->gift());
}

TEST_F(Party, ABlowBeforeTheAreaIsBuiltDoesNothing) {
    // Never entered, so it has no area. The run past GIFT_DELAY shows that the ignored blow did
    // not leave a gift waiting to fall later.
    auto* other = world->make_child<BirthdayParty>("Otra");
    other->blow(true);
    EXPECT_TRUE(other->candles_lit());
    run(BirthdayParty::GIFT_DELAY + 1.0);
    EXPECT_FALSE(other->gift());
}

TEST_F(Party, TheGiftOpensOnceAndShowsTheLetterEachTimeItIsSteppedOn) {
    blow_and_wait();
    ASSERT_TRUE(party->gift());
    EXPECT_FALSE(party->gift_opened());
    walk_to(BirthdayParty::GIFT_AT);
    EXPECT_TRUE(party->gift_opened());
    ASSERT_TRUE(party->letter());
    EXPECT_EQ(label("Para")->text(), "Para Ana");
    EXPECT_EQ(label("Cuerpo")->text(), "Hola");
    EXPECT_EQ(label("Firma")->text(), "— Beto");
    EXPECT_TRUE(logged_line("[cumple] abre el regalo"));
    auto* gift_label = find<Label3D>(party->area(), "RegaloTexto");
    ASSERT_TRUE(gift_label);
    EXPECT_EQ(gift_label->text(), "Para Ana");
    // Gives the lid time to finish moving; the position checked next is where it comes to rest.
    run(1.0);
    // The lid lies beside the box.
    EXPECT_NEAR(glm::distance(find<Node3D>(party->gift(), "Tapa")->position(), glm::vec3(1.1f, 0.12f, 0.6f)), 0.0f, 1e-3f);

    // "Cerrar" leaves no letter; standing on the gift does not bring it back.
    button("Cerrar")->pressed.emit();
    run(0.1);
    EXPECT_FALSE(party->letter());
    // The player has not moved off the gift. The letter must be brought back by stepping on, not
    // by merely being there, or it could not be closed.
    run(0.5);
    EXPECT_FALSE(party->letter());
    // Stepping off and on again shows it again, without opening anew.
    logged.clear();
    // Three metres is far enough to count as having stepped off.
    walk_to(BirthdayParty::GIFT_AT + glm::vec3(3.0f, 0.0f, 0.0f));
    walk_to(BirthdayParty::GIFT_AT);
    EXPECT_TRUE(party->letter());
    EXPECT_FALSE(logged_line("[cumple] abre el regalo"));
    // Leaving the area closes it.
    party->leave();
    run(0.1);
    EXPECT_FALSE(party->letter());
}

TEST_F(Party, PhotoFileNameAndFolders) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so month 9 is printed as 10. One-digit
    // values are padded: 7:05:09 becomes 07-05-09.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 9;
    t.tm_mday = 19;
    t.tm_hour = 7;
    t.tm_min = 5;
    t.tm_sec = 9;
    EXPECT_EQ(BirthdayParty::photo_file_name(t), "cumple_2026-10-19_07-05-09.png");

    struct Case {
        bool release;
        const char* pictures;
        std::vector<std::string> dirs;
    };
    // A release with a pictures folder tries its Virla subfolder first and keeps the data folder
    // as a fallback. The last row has the same pictures folder but is not a release, so only the
    // data folder is used.
    const Case cases[] = {
        {true, "/home/a/Imágenes", {"/home/a/Imágenes/Virla", "/data/fotos"}},
        {true, "", {"/data/fotos"}},
        {false, "/home/a/Imágenes", {"/data/fotos"}},
    };
    for (const Case& c : cases) EXPECT_EQ(BirthdayParty::photo_dirs(c.release, c.pictures, "/data"), c.dirs);

    // A folder that cannot be made is skipped with a warning; the next one takes the picture.
    const std::string base = temp_dir("folders");
    // A plain file stands where a folder is needed, so making "Virla" beneath it fails whatever
    // the permissions are.
    const std::string blocked = base + "/archivo";
    std::ofstream(blocked) << "no soy una carpeta";
    // Neither of these two levels exists yet; saving has to make both.
    const std::string good = base + "/buena/fotos";
    const std::string saved = BirthdayParty::save_photo_in({blocked + "/Virla", good}, "f.png", {1, 2, 3});
    EXPECT_EQ(saved, fs::absolute(fs::path(good) / "f.png").string());
    EXPECT_TRUE(logged_line("[cumple] no se pudo guardar la foto en " + blocked + "/Virla"));
    EXPECT_TRUE(logged_line("[cumple] foto guardada: " + saved));
    EXPECT_EQ(fs::file_size(saved), 3u);
    EXPECT_EQ(BirthdayParty::save_photo_in({blocked + "/x"}, "f.png", {1}), "");
}

TEST_F(Party, ThePhotoCountsDownPosesCapturesSavesAndShowsThePolaroid) {
    join(false);
    auto& said = messages();
    blow_and_wait();
    walk_to(BirthdayParty::GIFT_AT);
    ASSERT_TRUE(party->letter());
    int cheers = 0, poses = 0;
    // Hooked only now, after the gift has been opened, so that reactions to earlier events are not
    // counted.
    party->guests_cheer = [&](BirthdayParty&, bool posing) { posing ? ++poses : ++cheers; };
    // "Foto de grupo", pressed twice quickly, takes one photo and closes the letter.
    button("Foto")->pressed.emit();
    // The second request comes while the first is running and is dropped: one "photo" message is
    // sent and, further down, one file is written.
    party->photo(true);
    run(0.05);
    EXPECT_FALSE(party->letter());
    EXPECT_TRUE(party->photo_busy());
    EXPECT_EQ(session.of("cumple", "photo").size(), 1u);
    // Looked up afresh on each call, since the label is gone once the countdown ends and a kept
    // pointer would dangle.
    auto count = [&] { return find<Label>(party->get_node("UI"), "Cuenta"); };
    ASSERT_TRUE(count());
    // The checks fall just after each change: "3" at 0.05 s, "2" at 1.05 s, "1" at 2.05 s, the
    // smile at 3.05 s, and the picture taken by 3.80 s.
    EXPECT_EQ(count()->text(), "3");
    run(1.0);
    EXPECT_EQ(count()->text(), "2");
    run(1.0);
    EXPECT_EQ(count()->text(), "1");
    run(1.0);
    EXPECT_EQ(count()->text(), "¡Sonrían!");
    EXPECT_EQ(player->model->current_action(), "power_up");
    EXPECT_EQ(poses, 1);
    // The pose comes before the picture, so at this point the player and guests are posing but
    // nothing has been captured.
    EXPECT_EQ(captures, 0);
    run(0.75);
    EXPECT_FALSE(count());
    EXPECT_EQ(captures, 1);
    EXPECT_FALSE(party->photo_busy());

    const auto written = files();
    ASSERT_EQ(written.size(), 1u);
    const std::string name = written[0].filename().string();
    EXPECT_EQ(name.rfind("cumple_", 0), 0u);
    // The name carries the real time of the run, so only its prefix and length can be compared.
    EXPECT_EQ(name.size(), std::string("cumple_2026-10-19_07-05-09.png").size());
    EXPECT_EQ(std::count(said.begin(), said.end(), "Foto guardada: " + fs::absolute(written[0]).string()), 1);

    Control* polaroid = party->polaroid();
    ASSERT_TRUE(polaroid);
    auto* image = find<TextureRect>(polaroid, "Foto");
    ASSERT_TRUE(image && image->texture());
    EXPECT_EQ(image->custom_minimum_size(), glm::vec2(380.0f, 190.0f));
    EXPECT_NE(find<Label>(polaroid, "Pie")->text().find("¡Feliz cumpleaños, Dorquel! · "), std::string::npos);
    EXPECT_EQ(polaroid->mouse_filter(), MouseFilter::IGNORE);

    // The first photo brings the party's boat 1.5 s later.
    EXPECT_FALSE(party->party_boat());
    run(1.6);
    ASSERT_TRUE(party->party_boat());
    // The boat takes its name from the letter's "to" field.
    EXPECT_EQ(party->party_boat()->boat_name, "Ana");
    // It stays, then fades and goes.
    run(BirthdayParty::PHOTO_SHOW - 2.0);
    // 1.6 s had already passed since the polaroid was first checked, so this is PHOTO_SHOW less
    // 0.4 s. The next run reaches 1.6 s beyond PHOTO_SHOW, which leaves room for the fade.
    EXPECT_TRUE(party->polaroid());
    run(2.0);
    EXPECT_FALSE(party->polaroid());
}

TEST_F(Party, AReceivedPhotoRunsInsideOnlyAndWritesAtMostOnceAMinute) {
    join(false);
    party->on_net({{"k", "photo"}, {"id", "o"}}, "o");
    EXPECT_TRUE(party->photo_busy());
    // A received photo is not sent on; if it were, players would keep setting off each other's
    // photos.
    EXPECT_TRUE(session.of("cumple", "photo").empty());
    // A second one while it runs is ignored.
    party->on_net({{"k", "photo"}, {"id", "o"}}, "o");
    run(4.0);
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(files().size(), 1u);
    // Another within the minute takes the picture but writes none.
    party->on_net({{"k", "photo"}, {"id", "o"}}, "o");
    // About 8 s after the first request, well within the minute: the capture count rises while the
    // file count stays.
    run(4.0);
    EXPECT_EQ(captures, 2);
    EXPECT_EQ(files().size(), 1u);
    run(60.0);
    party->on_net({{"k", "photo"}, {"id", "o"}}, "o");
    run(4.0);
    EXPECT_EQ(files().size(), 2u);
    // Outside the area nothing happens.
    party->leave();
    party->on_net({{"k", "photo"}, {"id", "o"}}, "o");
    EXPECT_FALSE(party->photo_busy());
}

TEST_F(Party, TheWebBuildOffersADownloadAndWritesNothing) {
    BirthdayParty::photo_download = true;
    auto& said = messages();
    party->photo(true);
    run(4.0);
    // TearDown does not reset this static, so it is put back here, before the checks, to keep it
    // from reaching later tests.
    BirthdayParty::photo_download = false;
    EXPECT_TRUE(files().empty());
    // This desktop build downloads nothing: the reason is warned and nothing is told to the
    // player, who would otherwise look for a file that never came.
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& l) {
        return l.rfind("[cumple] no se pudo bajar la foto: ", 0) == 0;
    }));
    EXPECT_TRUE(said.empty());
    // The polaroid does not depend on the picture having been saved or downloaded.
    EXPECT_TRUE(party->polaroid());
}

TEST_F(Party, TheCaptureHidesEveryLayerForTwoFramesAndShowsThemAgain) {
    // Without the stub the photo takes the engine's own route, where the request waits for the
    // loop to draw frames.
    BirthdayParty::capture = nullptr;
    auto* hud = world->add_child(std::make_unique<CanvasLayer>("HUD", 2));
    // A layer hidden beforehand must still be hidden at the end, so restoring has to bring back
    // only the layers that the capture itself hid.
    auto* hidden = world->add_child(std::make_unique<CanvasLayer>("Oculta", 3));
    hidden->hide();
    AppLoop loop(tree);
    party->photo(true);
    auto* ui = dynamic_cast<CanvasLayer*>(party->get_node("UI"));
    ASSERT_TRUE(ui);
    int frames = 0;
    // At 60 steps a second 400 frames are about 6.7 s, well past the countdown. The bound makes a
    // capture that is never requested fail the test instead of hanging it.
    while (loop.captures_pending() == 0 && frames < 400) {
        loop.step(1.0 / 60.0);
        ++frames;
    }
    ASSERT_EQ(loop.captures_pending(), 1);
    EXPECT_FALSE(hud->is_visible());
    EXPECT_FALSE(ui->is_visible());
    EXPECT_TRUE(party->photo_busy());
    // The frame of the request is the first drawn without them, the next one the second.
    loop.step(1.0 / 60.0);
    EXPECT_EQ(loop.captures_pending(), 0);
    EXPECT_TRUE(hud->is_visible());
    EXPECT_TRUE(ui->is_visible());
    EXPECT_FALSE(hidden->is_visible());
    EXPECT_FALSE(party->photo_busy());
    // Headless the picture is empty: nothing is written.
    EXPECT_TRUE(files().empty());
}

TEST_F(Party, AWholePartyBlowGiftLetterAndPhoto) {
    join(true);
    blow_and_wait();
    walk_to(BirthdayParty::GIFT_AT);
    ASSERT_TRUE(party->letter());
    button("Foto")->pressed.emit();
    // 4 s cover the countdown and the capture; the other 1.6 s cover the 1.5 s wait for the boat.
    run(4.0 + 1.6);
    EXPECT_FALSE(party->letter());
    EXPECT_EQ(files().size(), 1u);
    EXPECT_TRUE(party->polaroid());
    EXPECT_TRUE(party->party_boat());
    std::vector<std::string> kinds;
    for (const auto& [event, data] : session.sent)
        if (event == "cumple") kinds.push_back(data.value("k", ""));
    // Compares the whole list in order: the blow and the photo are each told once, and opening the
    // gift or reading the letter sends no "cumple" message.
    EXPECT_EQ(kinds, (std::vector<std::string>{"blow", "photo"}));
    // Lake mode: the candles light again and the gift goes.
    party->enter(false);
    // Entering with false puts the party back to its starting state, undoing the blow and removing
    // the gift it had brought.
    run(0.1);
    EXPECT_TRUE(party->candles_lit());
    EXPECT_FALSE(party->gift());
}

}  // namespace
}  // namespace virla
