#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "art/sound/sound_set.h"
#include "core/util/log.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_streams.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/sfx.h"

namespace virla {
namespace {

// Collects the log while alive.
struct LogCapture {
    LogCapture() {
        log::set_sink([this](log::Level level, const std::string& line) {
            if (level == log::Level::Warning) warnings.push_back(line);
            lines.push_back(line);
        });
    }
    // The sink holds a pointer to this object, so it has to be cleared here; a message logged
    // later would otherwise write into destroyed vectors.
    ~LogCapture() { log::set_sink(nullptr); }
    std::vector<std::string> warnings;
    std::vector<std::string> lines;
};

class SfxTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the mixer exists before the device and sfx take
    // it. The effects bus is added here, before a test can call start and create players.
    SfxTest() : mixer(8000), device(mixer) {
        mixer.add_bus(Settings::BUS_EFFECTS);
        sfx.set_seed(11);
    }
    // Only the given pack files exist; each loads as a short tone of its own level.
    void with_files(std::set<std::string> rel) {
        files = std::move(rel);
        // Drops the PACK_DIR prefix so that tests can list short relative names. A path shorter
        // than the prefix would make substr throw. The set is read at each call through the
        // captured fixture, so the fixture must outlive sfx's use of it.
        sfx.set_asset_access(
            [this](const std::string& p) { return files.count(p.substr(std::string(Sfx::PACK_DIR).size())) > 0; },
            [](const std::string&, std::string*) { return AudioSample::mono(std::vector<float>(4000, 0.1f), 8000); });
    }
    // Both ends are included and numbers are padded to three digits: prefix "x_" with 0 and 2
    // gives x_000.ogg, x_001.ogg and x_002.ogg. If first is above last, the set is empty.
    static std::set<std::string> numbered(const std::string& prefix, int first, int last) {
        std::set<std::string> out;
        for (int n = first; n <= last; ++n) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%03d", n);
            out.insert(prefix + buf + ".ogg");
        }
        return out;
    }

    AudioMixer mixer;
    NullAudioDevice device;
    Sfx sfx{&mixer};
    std::set<std::string> files;
};

TEST(SfxSpecTest, PatternsFillZeroToTwelve) {
    auto padded = Sfx::expand("a/click_%03d.ogg");
    ASSERT_EQ(padded.size(), 13u);
    EXPECT_EQ(padded.front(), "a/click_000.ogg");
    EXPECT_EQ(padded.back(), "a/click_012.ogg");
    auto plain = Sfx::expand("cloth%d.ogg");
    EXPECT_EQ(plain[0], "cloth0.ogg");
    EXPECT_EQ(plain[12], "cloth12.ogg");
    // A name without a number pattern comes back as a list of one, so callers can treat fixed
    // names and patterns alike.
    EXPECT_EQ(Sfx::expand("bong_001.ogg"), std::vector<std::string>{"bong_001.ogg"});
    EXPECT_EQ(Sfx::SOUNDS.size(), 24u);
}

TEST_F(SfxTest, PoolTakesTheExistingNumberedFilesInOrder) {
    auto clicks = numbered("interface-sounds/Audio/click_", 0, 4);
    clicks.insert("interface-sounds/Audio/click_013.ogg");  // past the pattern's range
    // The set itself sorts beltHandle1, cloth10, cloth2. The order expected below is cloth2,
    // cloth10, beltHandle1, so it can only come from the cue's own list and from counting the
    // numbers up, not from the order of the available files.
    auto cloth = std::set<std::string>{"rpg-audio/Audio/cloth2.ogg", "rpg-audio/Audio/beltHandle1.ogg",
                                       "rpg-audio/Audio/cloth10.ogg"};
    clicks.insert(cloth.begin(), cloth.end());
    with_files(clicks);
    sfx.start(nullptr, nullptr);
    auto got = sfx.files_of("click");
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], std::string(Sfx::PACK_DIR) + "interface-sounds/Audio/click_000.ogg");
    EXPECT_EQ(got[4], std::string(Sfx::PACK_DIR) + "interface-sounds/Audio/click_004.ogg");
    // Sound lists in order, each pattern over 0..12.
    EXPECT_EQ(sfx.files_of("equip"), (std::vector<std::string>{std::string(Sfx::PACK_DIR) + "rpg-audio/Audio/cloth2.ogg",
                                                              std::string(Sfx::PACK_DIR) + "rpg-audio/Audio/cloth10.ogg",
                                                              std::string(Sfx::PACK_DIR) + "rpg-audio/Audio/beltHandle1.ogg"}));
    SoundPlayer* p = sfx.player("click");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->bus, "Efectos");
    EXPECT_FLOAT_EQ(p->volume_db, -8.0f);
    EXPECT_EQ(p->max_polyphony, Sfx::MAX_OVERLAP);
}

TEST_F(SfxTest, MissingPackWarnsOncePerCueAndStaysSilent) {
    with_files({});
    // Has to exist before start, because the warnings about empty cues are logged there and not at
    // the first play.
    LogCapture log;
    sfx.start(nullptr, nullptr);
    ASSERT_EQ(log.warnings.size(), 24u);
    EXPECT_EQ(log.warnings[0], "[sfx] 'swing' no tiene archivos (falta el pack de Pelmar)");
    EXPECT_EQ(log.warnings[23], "[sfx] 'block' no tiene archivos (falta el pack de Pelmar)");
    sfx.play("swing");
    EXPECT_EQ(mixer.voice_count(), 0);
}

TEST_F(SfxTest, FiveQuickHitsSoundFourAndUnknownCuesDoNothing) {
    with_files(numbered("impact-sounds/Audio/impactPunch_medium_", 0, 2));
    sfx.start(nullptr, nullptr);
    // Capturing begins after start on purpose: with only the punch files present, start warns
    // about the other cues. The empty log below therefore speaks for play alone.
    LogCapture log;
    for (int i = 0; i < 5; ++i) sfx.play("hit");
    // Nothing is rendered between the five plays, so no voice has ended and the limit of four is
    // what holds the count down.
    EXPECT_EQ(sfx.player("hit")->playing_count(), 4);
    EXPECT_EQ(mixer.voice_count(), 4);
    sfx.play("no_such_cue");
    sfx.play("swing");  // a cue without files
    EXPECT_EQ(mixer.voice_count(), 4);
    EXPECT_TRUE(log.lines.empty());
    // 8000 frames at 8000 Hz are one second, while each sample has 4000 values, or half a second.
    device.render(8000);  // the half-second tones have ended
    EXPECT_EQ(mixer.voice_count(), 0);
}

TEST_F(SfxTest, EveryPlayPicksAnotherFileWithPitchAndVolumeJitter) {
    with_files(numbered("impact-sounds/Audio/impactSoft_medium_", 0, 3));
    sfx.start(nullptr, nullptr);
    SoundPlayer* p = sfx.player("hurt");
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->pitch_scale, 0.9f);
    // No index is -1, so the first pick passes. Afterwards last keeps a copy of the index, since
    // the next play replaces the stored pick.
    int last = -1;
    for (int i = 0; i < 200; ++i) {
        sfx.play("hurt");
        const auto& pick = p->last_pick();
        ASSERT_NE(pick.index, last);
        last = pick.index;
        // The range, about 0.926 to 1.08, covers the jitter alone. With the base pitch of 0.9
        // multiplied in, picks could drop to about 0.833, so the pick must not include
        // pitch_scale.
        ASSERT_GE(pick.pitch, 1.0f / 1.08f);
        ASSERT_LE(pick.pitch, 1.08f);
        ASSERT_GE(pick.volume_db, -1.5f);
        ASSERT_LE(pick.volume_db, 1.5f);
    }
}

TEST_F(SfxTest, GameplayNoticesPlayTheirCues) {
    // Gives each of the eight cues counted below a file to play. Nothing is rendered in this test,
    // so a voice stays counted once it has started.
    with_files({"impact-sounds/Audio/impactPunch_medium_000.ogg", "impact-sounds/Audio/impactPunch_heavy_000.ogg",
                "rpg-audio/Audio/handleCoins.ogg", "rpg-audio/Audio/handleSmallLeather.ogg",
                "interface-sounds/Audio/pluck_001.ogg", "rpg-audio/Audio/drawKnife1.ogg",
                "interface-sounds/Audio/maximize_001.ogg", "impact-sounds/Audio/impactPlate_heavy_000.ogg"});
    DataRegistry data;
    // Skill ids and trees differ from one another, which shows that the cue follows the tree found
    // in the registry: "rain" in tree "bow" plays bow, and "bolt" in tree "staff" plays cast.
    auto arrow = std::make_shared<SkillDef>();
    arrow->id = "rain";
    arrow->tree = "bow";
    data.skills.add("rain", arrow);
    auto bolt = std::make_shared<SkillDef>();
    bolt->id = "bolt";
    bolt->tree = "staff";
    data.skills.add("bolt", bolt);
    EventBus bus;
    sfx.start(&bus, &data);
    auto count = [&](const char* cue) { return sfx.player(cue)->playing_count(); };

    // A positive amount selects the coin cue even though an item comes along with it; with 0 the
    // same call plays pickup.
    bus.loot_picked.emit(25, std::make_shared<ItemInstance>());
    EXPECT_EQ(count("coins"), 1);
    EXPECT_EQ(count("pickup"), 0);
    bus.loot_picked.emit(0, std::make_shared<ItemInstance>());
    EXPECT_EQ(count("pickup"), 1);
    bus.damage_dealt.emit(nullptr, 10, true);
    bus.damage_dealt.emit(nullptr, 10, false);
    EXPECT_EQ(count("crit"), 1);
    EXPECT_EQ(count("hit"), 1);
    bus.player_blocked.emit(3);
    EXPECT_EQ(count("block"), 1);
    bus.skill_used.emit("rain");
    EXPECT_EQ(count("bow"), 1);
    bus.skill_used.emit("bolt");
    EXPECT_EQ(count("cast"), 1);
    // An id the registry doesn't know falls back to the whirl cue instead of staying silent.
    bus.skill_used.emit("not_a_skill");
    EXPECT_EQ(count("whirl"), 1);
    EXPECT_EQ(sfx.skill_cue("bolt"), "cast");
}

TEST_F(SfxTest, StandInsGiveEveryCueSoftShortSounds) {
    art::install_sounds();
    // A separate Sfx that never gets the fixture's callbacks, so its sounds have to come from what
    // install_sounds set up beforehand.
    Sfx stand_in(&mixer);
    LogCapture log;
    stand_in.start(nullptr, nullptr);
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(log.warnings.empty()) << log.warnings.front();
    for (const auto& cue : Sfx::SOUNDS) {
        SCOPED_TRACE(cue.name);
        SoundPlayer* p = stand_in.player(cue.name);
        ASSERT_NE(p, nullptr);
        EXPECT_GE(p->pool().size(), 1);
        // A cue whose first entry is a pattern needs at least two sounds, or its plays could not
        // alternate between files.
        if (cue.files.front().find('%') != std::string::npos) {
            EXPECT_GE(p->pool().size(), 2);
        }
        for (int i = 0; i < p->pool().size(); ++i) {
            const AudioSample& s = *p->pool().sample(i);
            float peak = 0.0f;
            double energy = 0.0;
            for (float v : s.data) {
                peak = std::max(peak, std::abs(v));
                energy += static_cast<double>(v) * v;
            }
            EXPECT_LE(peak, 0.71f);  // headroom, never clipping
            // This is the root mean square: a constant level of 0.1 would give 0.1, ten times the
            // limit.
            EXPECT_GT(std::sqrt(energy / s.data.size()), 0.01);  // not silent
            EXPECT_LT(s.seconds(), 2.5);
            EXPECT_NEAR(s.data.back(), 0.0f, 1e-3f);  // ends rounded off
        }
    }
    // Variants differ from each other.
    const auto& pool = stand_in.player("hit")->pool();
    EXPECT_NE(pool.sample(0)->data, pool.sample(1)->data);
}

}  // namespace
}  // namespace virla
