// The party's guests (their rings, the beat they hop to, the dances after the candles), the
// music the area plays where, and the lake show: when it starts and how it runs.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <set>

#include "art/art_registry.h"
#include "engine/anim/clip.h"
#include "engine/anim/clip_player.h"
#include "engine/app/view_capture.h"
#include "engine/ui/label.h"
#include "game/character/character_model.h"
#include "engine/render/nodes.h"
#include "game/mobs/mob.h"
#include "game/scenery/day_night.h"
#include "game/world/lagoon_fixture.h"
#include "game/world/lake_show.h"
#include "game/world/npc_character.h"
#include "game/world/party_guests.h"
#include "game/world/party_music.h"

namespace virla {
namespace {

using test::LagoonWorld;
using Kind = PartyGuests::Kind;
using Song = PartyMusic::Song;
constexpr float PI = 3.14159265359f;

float angle_of(const glm::vec3& p) {
    float a = std::atan2(p.x, p.z) * 180.0f / PI;
    return a < 0.0f ? a + 360.0f : a;
}

TEST(PartyGuestsRules, RingsLeaveTheirOpeningTowardTheArrival) {
    const auto six = PartyGuests::ring(6, 6.0f);
    ASSERT_EQ(six.size(), 6u);
    EXPECT_NEAR(angle_of(six.front()), 25.0f + 310.0f / 12.0f, 1e-3f);
    EXPECT_NEAR(angle_of(six.back()), 360.0f - 25.0f - 310.0f / 12.0f, 1e-3f);
    for (const glm::vec3& p : six) EXPECT_NEAR(glm::length(p), 6.0f, 1e-4f);
    // One place alone stands opposite the opening.
    EXPECT_NEAR(angle_of(PartyGuests::ring(1, 9.5f)[0]), 180.0f, 1e-3f);
    EXPECT_TRUE(PartyGuests::ring(0, 6.0f).empty());
    // A guest faces the cake.
    const glm::vec3 p = six[2];
    const float yaw = PartyGuests::facing(p);
    EXPECT_NEAR(std::sin(yaw) * glm::length(p), -p.x, 1e-3f);
    EXPECT_NEAR(std::cos(yaw) * glm::length(p), -p.z, 1e-3f);
}

TEST(PartyGuestsRules, OneHopABeatLandingOnTheBeat) {
    const double b = PartyGuests::BEAT;
    EXPECT_NEAR(PartyGuests::hop(0.0), 0.0, 1e-9);
    EXPECT_NEAR(PartyGuests::hop(b / 2), 1.0, 1e-9);
    EXPECT_NEAR(PartyGuests::hop(b), 0.0, 1e-9);
    EXPECT_NEAR(PartyGuests::hop(3 * b + b / 2), 1.0, 1e-9);
    EXPECT_NEAR(PartyGuests::hop(b / 4), std::sin(PI / 4), 1e-6);
}

TEST(PartyGuestsRules, TheNotePictureHasItsHeadStemAndFlag) {
    EXPECT_TRUE(PartyGuests::note_pixel(11, 38));   // head
    EXPECT_TRUE(PartyGuests::note_pixel(3, 38));    // its left rim
    EXPECT_FALSE(PartyGuests::note_pixel(11, 46));  // below it
    EXPECT_TRUE(PartyGuests::note_pixel(18, 20));   // stem
    EXPECT_TRUE(PartyGuests::note_pixel(24, 12));   // flag
    EXPECT_FALSE(PartyGuests::note_pixel(2, 2));
    EXPECT_FALSE(PartyGuests::note_pixel(30, 30));
    auto t = PartyGuests::note_picture();
    EXPECT_EQ(t->width(), 32);
    EXPECT_EQ(t->height(), 48);
    EXPECT_EQ(t.get(), PartyGuests::note_picture().get());
}

TEST(PartyMusicRule, WhichSongWhere) {
    struct Case {
        bool fiesta, aboard, opening;
        Song song;
    };
    const Case cases[] = {
        {true, false, false, Song::PARTY}, {true, true, false, Song::SAIL},  {true, true, true, Song::PARTY},
        {true, false, true, Song::PARTY},  {false, false, false, Song::NONE}, {false, true, false, Song::SAIL},
        {false, true, true, Song::NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PartyMusic::wanted(c.fiesta, c.aboard, c.opening), c.song) << c.fiesta << c.aboard << c.opening;
}

TEST(PartyMusicPlayer, PlaysOneLoopingSongOnItsBusAndStopsWhenGone) {
    AudioMixer mixer(16000);
    AudioMixer::set_main(&mixer);
    {
        PartyMusic music;
        EXPECT_EQ(music.position(), -1.0);
        EXPECT_EQ(music.song_time(3.5), 3.5);
        music.set(Song::PARTY);
        EXPECT_EQ(mixer.voice_count(), 1);
        std::vector<float> out(2 * 8000);
        mixer.mix(out.data(), 8000);
        EXPECT_NEAR(music.position(), 0.5, 0.01);
        EXPECT_NEAR(music.song_time(3.5), 0.5, 0.01);
        // The same song keeps its place; another starts from its beginning.
        music.set(Song::PARTY);
        EXPECT_NEAR(music.position(), 0.5, 0.01);
        music.set(Song::SAIL);
        EXPECT_EQ(mixer.voice_count(), 1);
        EXPECT_NEAR(music.position(), 0.0, 0.01);
        music.stop();
        EXPECT_EQ(mixer.voice_count(), 0);
        music.set(Song::PARTY);
    }
    EXPECT_EQ(mixer.voice_count(), 0);
    AudioMixer::set_main(nullptr);
}

class PartyShow : public LagoonWorld {
protected:
    void SetUp() override {
        LagoonWorld::SetUp();
        // A cat is a kitten body with its model, as the campfire stage makes them.
        PartyGuests::make_body = [](const std::string&) {
            auto cat = std::make_unique<Node3D>("Gato");
            auto* model = cat->make_child<CharacterModel>("Model");
            model->add_child(art::ArtRegistry::instantiate(art::KittenBody::SCENE));
            return cat;
        };
        camp = std::make_shared<ClipLibrary>();
        camp->add("Dance", std::make_shared<Clip>("Dance", 2.6f));
        PartyGuests::camp_libraries = [this] { return std::map<std::string, ClipLibraryPtr>{{"camp", camp}}; };
        dance = std::make_shared<ClipLibrary>();
        dance->add("rolvex_take", std::make_shared<Clip>("rolvex_take", 1.0f));
        PartyGuests::dances = [this] { return std::vector<std::pair<std::string, ClipLibraryPtr>>{{"baile", dance}}; };
    }
    void TearDown() override {
        PartyGuests::make_body = nullptr;
        PartyGuests::camp_libraries = nullptr;
        PartyGuests::dances = nullptr;
        BirthdayParty::capture = nullptr;
        BirthdayParty::photo_folders = nullptr;
        LagoonWorld::TearDown();
    }
    static CharacterModel* model_of(const PartyGuests::Dancer* d) {
        return dynamic_cast<CharacterModel*>(d->object->find_child("Model"));
    }
    // The townsfolk copy plays its celebration.
    static bool celebrating(const PartyGuests::Dancer* d) {
        auto* npc = static_cast<NpcCharacter*>(d->object.get());
        return npc->celebration && npc->anim() &&
               npc->anim()->current() == npc->library_name(npc->celebration) + "/" + npc->celebration->first_name();
    }
    std::vector<const PartyGuests::Dancer*> of(Kind kind) const {
        std::vector<const PartyGuests::Dancer*> out;
        for (const auto& d : party->guests()->dancers())
            if (d.kind == kind) out.push_back(&d);
        return out;
    }
    // The party's boat sailing with the local player at its helm, `d` m from the lake's centre.
    Sailboat* sail_at(float d) {
        Sailboat* b = party->party_boat() ? party->party_boat() : party->reveal_party_boat();
        if (!b->is_aboard()) b->board();
        b->set_global_position(BirthdayParty::CENTER + BirthdayParty::LAKE + glm::vec3(d, 0.0f, 0.0f));
        return b;
    }
    std::shared_ptr<ClipLibrary> camp, dance;
};

TEST_F(PartyShow, GuestsSitOnTheirRingsFacingTheCake) {
    for (const char* id : {"abuela_miel", "vigia_nieve"}) {
        auto* npc = world->make_child<NpcCharacter>(std::string("Npc_") + id);
        npc->greeting = "hola";
    }
    party->enter(true);
    run(0.1);
    ASSERT_TRUE(party->guests());
    const auto folk = of(Kind::NPC), cats = of(Kind::CAT);
    ASSERT_EQ(folk.size(), 2u);
    ASSERT_EQ(cats.size(), 4u);
    // Townsfolk first, then the cats: six places 6 m out.
    const glm::vec3 c = BirthdayParty::CENTER;
    EXPECT_NEAR(angle_of(folk[0]->base - c), 25.0f + 310.0f / 12.0f, 1e-2f);
    EXPECT_NEAR(angle_of(cats[3]->base - c), 360.0f - 25.0f - 310.0f / 12.0f, 1e-2f);
    for (const auto* d : folk) {
        EXPECT_NEAR(ground_to(d->base, c), PartyGuests::INNER, 1e-3f);
        auto* npc = dynamic_cast<NpcCharacter*>(d->object.get());
        ASSERT_TRUE(npc);
        EXPECT_EQ(npc->greeting, "¡Feliz cumple, Dorquel!");
    }
    // Every land mob once on the middle ring, as a puppet nobody targets.
    const auto mobs = of(Kind::MOB);
    int on_middle = 0, goose = 0;
    for (const auto* d : mobs) {
        auto* m = dynamic_cast<Mob*>(d->object.get());
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->puppet);
        EXPECT_FALSE(m->is_in_group("mobs"));
        EXPECT_FALSE(registry->progression->sea_points.contains(m->mob_id)) << m->mob_id;
        if (std::abs(ground_to(d->base, c) - PartyGuests::MIDDLE) < 1e-3f) ++on_middle;
        if (!m->is_boss()) EXPECT_EQ(m->level, 1) << m->mob_id;
        if (m->is_boss()) {
            ++goose;
            EXPECT_EQ(m->mob_id, "gansito");
            EXPECT_NEAR(ground_to(d->base, c + glm::vec3(0.0f, 0.0f, -4.4f)), 0.0f, 1e-3f);
        }
    }
    int land = 0;
    for (const auto& [id, def] : registry->mobs)
        if (!registry->progression->sea_points.contains(id)) ++land;
    EXPECT_EQ(on_middle, land);
    EXPECT_EQ(goose, 1);
    EXPECT_EQ(static_cast<int>(mobs.size()), land + 1 + PartyGuests::GOSLINGS);
    for (const auto* d : of(Kind::BOB)) EXPECT_NEAR(ground_to(d->base, c), PartyGuests::OUTER, 1e-3f);
    // Each faces the centre.
    for (const auto& d : party->guests()->dancers()) {
        const glm::vec3 to = c - d.base;
        if (glm::length(glm::vec2(to.x, to.z)) < 1e-3f) continue;
        EXPECT_NEAR(d.yaw, std::atan2(-(d.base - c).x, -(d.base - c).z), 1e-4f);
    }
}

TEST_F(PartyShow, GuestsHopToTheSongAndTownsfolkStay) {
    world->make_child<NpcCharacter>("Npc_abuela_miel");
    party->enter(true);
    run(0.3);
    for (double t : {0.0, 0.1, 0.2}) {
        run(t);
        const double hop = PartyGuests::hop(party->song_time());
        for (const auto* d : of(Kind::CAT)) EXPECT_NEAR(d->object->global_position().y, d->base.y + 0.3 * hop, 1e-4);
        for (const auto* d : of(Kind::BOB)) EXPECT_NEAR(d->object->global_position().y, d->base.y + 0.45 * hop, 1e-4);
        for (const auto* d : of(Kind::NPC)) EXPECT_NEAR(d->object->global_position().y, d->base.y, 1e-4);
    }
}

TEST_F(PartyShow, TownsfolkDanceOnlyOnceTheCandlesAreOut) {
    for (const char* id : {"abuela_miel", "vigia_nieve"}) world->make_child<NpcCharacter>(std::string("Npc_") + id);
    party->enter(true);
    run(0.2);
    // Stay away from the cake while the candles burn.
    player->teleport(BirthdayParty::CENTER + glm::vec3(0.0f, 0.1f, 10.5f));
    const auto folk = of(Kind::NPC);
    ASSERT_EQ(folk.size(), 2u);
    auto danced = [&] {
        int n = 0;
        for (const auto* d : folk)
            if (!static_cast<NpcCharacter*>(d->object.get())->library_name(dance).empty()) ++n;
        return n;
    };
    run(30.0);
    EXPECT_TRUE(party->candles_lit());
    EXPECT_EQ(danced(), 0);
    party->blow(false);
    run(30.0);
    EXPECT_GT(danced(), 0);
}

// The cats break into the camp's dances only once the player has blown the candles out at
// the cake; before that they only power up now and then.
TEST_F(PartyShow, CatsDanceOnlyAfterThePlayerBlowsTheCandles) {
    party->enter(true);
    run(0.2);
    player->teleport(BirthdayParty::CENTER + glm::vec3(0.0f, 0.1f, 10.5f));
    const auto cats = of(Kind::CAT);
    ASSERT_EQ(cats.size(), 4u);
    std::set<const PartyGuests::Dancer*> danced;
    int powered = 0;
    auto watch = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / DT); ++i) {
            run(DT);
            for (const auto* d : cats) {
                CharacterModel* m = model_of(d);
                ASSERT_TRUE(m);
                if (m->current_action() == "clip" && m->action_clip() == "camp/Dance") danced.insert(d);
                if (m->current_action() == "power_up") ++powered;
            }
        }
    };
    watch(20.0);
    EXPECT_TRUE(party->candles_lit());
    EXPECT_TRUE(danced.empty());
    EXPECT_GT(powered, 0);
    // Walking up to the cake blows the candles; then every cat dances.
    player->teleport(BirthdayParty::CENTER + glm::vec3(0.0f, 0.1f, 5.0f));
    watch(0.2);
    ASSERT_FALSE(party->candles_lit());
    watch(20.0);
    EXPECT_EQ(danced.size(), cats.size());
}

// The guests cheer the blow and pose at the photo's smile: the townsfolk celebrate both
// times, the cats power up with the player when the countdown says "¡Sonrían!".
TEST_F(PartyShow, GuestsCheerTheBlowAndPoseAtThePhotosSmile) {
    // Two townsfolk whose chores are not their celebration.
    for (const char* id : {"armera", "maestro_espada"}) world->make_child<NpcCharacter>(std::string("Npc_") + id);
    BirthdayParty::capture = [](std::function<void(const ViewPicture&)> done) {
        done(ViewPicture{});
        return true;
    };
    BirthdayParty::photo_folders = [] { return std::vector<std::string>{}; };
    party->enter(true);
    run(0.2);
    player->teleport(BirthdayParty::CENTER + glm::vec3(0.0f, 0.1f, 10.5f));
    run(0.2);
    const auto folk = of(Kind::NPC), cats = of(Kind::CAT);
    ASSERT_EQ(folk.size(), 2u);
    ASSERT_EQ(cats.size(), 4u);
    for (const auto* d : folk) ASSERT_TRUE(static_cast<NpcCharacter*>(d->object.get())->celebration);
    auto celebrating_folk = [&] {
        return std::count_if(folk.begin(), folk.end(), [](const auto* d) { return celebrating(d); });
    };
    auto posing_cats = [&] {
        return std::count_if(cats.begin(), cats.end(), [](const auto* d) {
            CharacterModel* m = model_of(d);
            return m->is_in_action() && m->current_action() == "power_up";
        });
    };

    // The photo's countdown: nobody poses before the smile, everyone on it.
    party->photo(true);
    run(BirthdayParty::PHOTO_COUNT - 0.1);
    auto count = dynamic_cast<Label*>(party->get_node("UI")->find_child("Cuenta", true));
    ASSERT_TRUE(count);
    ASSERT_EQ(count->text(), "1");
    EXPECT_EQ(celebrating_folk(), 0);
    EXPECT_LT(posing_cats(), 4);
    run(0.1 + DT);
    ASSERT_EQ(count->text(), "¡Sonrían!");
    EXPECT_EQ(celebrating_folk(), 2);
    EXPECT_EQ(posing_cats(), 4);
    EXPECT_EQ(player->model->current_action(), "power_up");

    // The blow: the townsfolk celebrate again; the cats do not pose (they are left to dance).
    run(8.0);
    EXPECT_EQ(celebrating_folk(), 0);
    player->teleport(BirthdayParty::CENTER + glm::vec3(0.0f, 0.1f, 5.0f));
    run(DT * 2);
    ASSERT_FALSE(party->candles_lit());
    EXPECT_EQ(celebrating_folk(), 2);
    EXPECT_LT(posing_cats(), 4);
}

TEST_F(PartyShow, NotesFloatUpEveryBeatAndGo) {
    party->enter(true);
    run(0.2);
    auto notes = [&] {
        int n = 0;
        for (const auto& c : party->guests()->children())
            if (c->name().rfind("Nota", 0) == 0 && !c->is_queued_for_deletion()) ++n;
        return n;
    };
    run(3.0);
    // A note lives 1.6 s and one comes every 0.55 s: two or three at once.
    EXPECT_GE(notes(), 2);
    EXPECT_LE(notes(), 3);
}

TEST_F(PartyShow, MusicFollowsTheShoreTheSeaAndTheShow) {
    party->enter(false);
    EXPECT_EQ(party->music().song(), Song::NONE);
    run(0.2);
    Sailboat* mine = party->boat_of("yo");
    ASSERT_TRUE(mine);
    mine->board();
    run(0.2);
    EXPECT_EQ(party->music().song(), Song::SAIL);
    party->leave();
    EXPECT_EQ(party->music().song(), Song::NONE);

    date = {10, 19};
    party->enter(true);
    EXPECT_EQ(party->music().song(), Song::PARTY);
    run(0.2);
    // At sea, far from the middle: the sailing song.
    sail_at(80.0f);
    run(0.2);
    EXPECT_EQ(party->music().song(), Song::SAIL);
    // The show's opening brings the party song back, even at sea, for 31.5 s.
    sail_at(30.0f);
    run(0.1);
    ASSERT_TRUE(party->show()->running());
    EXPECT_EQ(party->music().song(), Song::PARTY);
    run(31.0);
    EXPECT_EQ(party->music().song(), Song::PARTY);
    run(1.0);
    EXPECT_EQ(party->music().song(), Song::SAIL);
}

TEST_F(PartyShow, TheShowStartsOnceWhenTheSailingBoatNearsTheMiddle) {
    date = {10, 19};
    party->enter(true);
    run(0.2);
    LakeShow* show = party->show();
    ASSERT_TRUE(show);
    // A boat drifting home with nobody at the helm starts nothing, even in the middle.
    Sailboat* b = party->reveal_party_boat();
    ASSERT_TRUE(b);
    b->set_global_position(BirthdayParty::CENTER + BirthdayParty::LAKE);
    EXPECT_FALSE(LakeShow::should_start(true, false, b));
    run(0.2);
    EXPECT_FALSE(show->running());
    // Not in the lagoon, not twice.
    b->driver = "k";
    EXPECT_TRUE(LakeShow::should_start(true, false, b));
    EXPECT_FALSE(LakeShow::should_start(false, false, b));
    EXPECT_FALSE(LakeShow::should_start(true, true, b));
    b->driver.clear();

    sail_at(50.0f);
    run(0.2);
    EXPECT_FALSE(show->running());
    EXPECT_FALSE(party->show_done);
    sail_at(44.0f);
    run(0.1);
    EXPECT_TRUE(show->running());
    EXPECT_TRUE(party->show_done);
    EXPECT_NEAR(show->left(), LakeShow::SHOW_SECONDS, 0.2);
    EXPECT_FLOAT_EQ(camera->ride_pitch_deg, 6.0f);
    ASSERT_TRUE(show->sky_text());
    EXPECT_EQ(show->sky_text()->text(), "¡Feliz cumpleaños, Dorquel!");
    EXPECT_LT(show->sky_alpha(), 0.01f);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& l) { return l.second == "[cumple] ¡farolitos al cielo!"; }));

    // Dusk moves over 14 s; the text fades in after 2 s over 4 s.
    run(7.0);
    EXPECT_GT(DayNight::shown_time, BirthdayParty::PARTY_TIME + 0.02);
    EXPECT_LT(DayNight::shown_time, BirthdayParty::SHOW_DUSK - 0.02);
    EXPECT_NEAR(show->sky_alpha(), 1.0f, 1e-3f);
    EXPECT_GT(show->fireworks(), 0);
    run(8.0);
    EXPECT_NEAR(DayNight::shown_time, BirthdayParty::SHOW_DUSK, 1e-9);
    // The text goes 25 s in, over 3 s; the camera rises again after 28 s.
    run(11.0);
    ASSERT_TRUE(show->sky_text());
    EXPECT_LT(show->sky_alpha(), 0.99f);
    run(3.0);
    EXPECT_FALSE(show->sky_text());
    EXPECT_FLOAT_EQ(camera->ride_pitch_deg, 20.0f);
    // Moving away and back does not start it again; it ends at 75 s.
    sail_at(80.0f);
    run(1.0);
    sail_at(10.0f);
    run(0.5);
    EXPECT_NEAR(show->left(), LakeShow::SHOW_SECONDS - 0.1 - 7 - 8 - 11 - 3 - 1.5, 0.1);
    run(show->left() + 0.1);
    EXPECT_FALSE(show->running());
    run(3.0);
    EXPECT_EQ(show->fireworks(), 0);
}

TEST_F(PartyShow, LeavingPausesTheShowAndTheDuskStaysAfterwards) {
    date = {10, 19};
    party->enter(true);
    run(0.2);
    sail_at(20.0f);
    run(0.1);
    LakeShow* show = party->show();
    ASSERT_TRUE(show->running());
    run(3.0);
    const double left = show->left();
    party->leave();
    EXPECT_FALSE(show->dusk_moving());
    EXPECT_EQ(DayNight::shown_time, -1.0);
    run(5.0);
    EXPECT_NEAR(show->left(), left, 1e-9);
    party->enter(true);
    EXPECT_EQ(DayNight::shown_time, BirthdayParty::SHOW_DUSK);
    run(1.0);
    EXPECT_NEAR(show->left(), left - 1.0, 0.05);
    // The lagoon ends a show still under way.
    party->leave();
    party->enter(false);
    EXPECT_FALSE(show->running());
    EXPECT_FALSE(show->sky_text());
}

TEST_F(PartyShow, FireworksOverThePartyOnlyAfterTheCandles) {
    date = {10, 19};
    party->enter(true);
    player->teleport(BirthdayParty::CENTER + glm::vec3(0.0f, 0.1f, 10.5f));
    run(5.0);
    EXPECT_EQ(party->show()->fireworks(), 0);
    // The blow itself sets off four at once.
    party->blow(false);
    EXPECT_EQ(party->show()->fireworks(), 4);
    run(2.0);
    EXPECT_GT(party->show()->fireworks(), 0);
    // Each burst is 70 sparks at once, over the party.
    for (const auto& c : party->show()->children())
        if (auto* p = dynamic_cast<CpuParticles3D*>(c.get())) {
            EXPECT_EQ(p->system.amount, 70);
            EXPECT_TRUE(p->system.one_shot);
            const glm::vec3 at = p->global_position() - BirthdayParty::CENTER;
            EXPECT_GE(at.y, 11.0f);
            EXPECT_LE(at.y, 16.0f);
            EXPECT_LE(std::abs(at.x), 10.0f);
            EXPECT_GE(at.z, -12.0f);
            EXPECT_LE(at.z, 4.0f);
        }
}

}  // namespace
}  // namespace virla
