// The ambience mix by distance, daylight and rain, silent inside the birthday area, and the four
// synthesised loops: seamless, quiet enough, each with its own character.
#include <gtest/gtest.h>

#include <cmath>

#include "art/sound/ambience_loops.h"
#include "engine/audio/audio_streams.h"
#include "engine/scene/scene_tree.h"
#include "game/scenery/ambience.h"
#include "game/scenery/weather.h"
#include "game/services/settings.h"

namespace virla {
namespace {

using A = Ambience;

TEST(Ambience, MixByDistanceDaylightAndRain) {
    struct Case {
        const char* what;
        float distance, day, rain;
        A::Levels want;
    } cases[] = {
        {"noon at the origin", 0.0f, 1.0f, 0.0f, {-12.0f, -72.0f, -72.0f, -72.0f}},
        {"noon at 26 m", 26.0f, 1.0f, 0.0f, {-18.02f, -18.02f, -72.0f, -72.0f}},
        {"midnight in the village", 5.0f, 0.0f, 0.0f, {-72.0f, -72.0f, -16.44f, -72.0f}},
        {"midnight in the forest", 60.0f, 0.0f, 0.0f, {-72.0f, -72.0f, -12.0f, -72.0f}},
        {"full rain at noon in the village", 0.0f, 1.0f, 1.0f, {-22.46f, -72.0f, -72.0f, -12.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const A::Levels l = A::mix(c.distance, c.day, c.rain);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(l[i], c.want[i], 0.02f) << i;
    }
}

struct Rig {
    AudioMixer mixer;  // outlives the tree and the ambience's voices
    SceneTree tree;
    Node3D* player = nullptr;
    Weather* weather = nullptr;
    Ambience* amb = nullptr;
    double day = 1.0;
    Rig() {
        art::install_ambience_loops();
        mixer.add_bus(Settings::BUS_AMBIENCE);
        weather = tree.root()->make_child<Weather>();
        player = tree.root()->make_child<Node3D>("Player");
        player->add_to_group("player");
        auto a = std::make_unique<Ambience>();
        a->mixer = &mixer;
        a->weather = weather;
        a->day_amount = [this] { return day; };
        amb = tree.root()->add_child(std::move(a));
    }
    ~Rig() { Ambience::party_holds_player = nullptr; }
};

TEST(Ambience, FourLoopsPlayOnTheAmbienceBusAndFollowThePlayer) {
    Rig r;
    for (int i = 0; i < 4; ++i) {
        const VoiceId v = r.amb->voice(static_cast<A::Loop>(i));
        ASSERT_NE(v, 0u) << i;
        EXPECT_TRUE(r.mixer.is_playing(v));
    }
    r.player->set_position({26.0f, 0.0f, 0.0f});
    r.tree.frame(0.016);
    EXPECT_NEAR(r.amb->levels()[A::VILLAGE], -18.02f, 0.02f);
    EXPECT_NEAR(r.amb->levels()[A::FOREST], -18.02f, 0.02f);
    r.weather->rain = 1.0f;
    r.player->set_position({0.0f, 0.0f, 3.0f});
    r.tree.frame(0.016);
    EXPECT_NEAR(r.amb->levels()[A::RAIN], -12.0f, 1e-3f);
    EXPECT_NEAR(r.amb->levels()[A::VILLAGE], -22.46f, 0.02f);
}

TEST(Ambience, TheBirthdayAreaSilencesAllFourUntilThePlayerLeaves) {
    Rig r;
    bool inside = true;
    Ambience::party_holds_player = [&] { return inside; };
    r.tree.frame(0.016);
    for (float l : r.amb->levels()) EXPECT_EQ(l, A::SILENT_DB);
    inside = false;
    r.tree.frame(0.016);
    EXPECT_NEAR(r.amb->levels()[A::VILLAGE], -12.0f, 1e-3f);
}

TEST(Ambience, WithoutAPlayerNothingChanges) {
    Rig r;
    r.player->remove_from_group("player");
    r.tree.frame(0.016);
    for (float l : r.amb->levels()) EXPECT_EQ(l, A::SILENT_DB);
}

// Spectral share of a band, by counting zero crossings of a band-limited look: crude, enough to
// tell crickets (high, tonal) from wind (low) from rain (broad noise).
float crossings_per_second(const AudioSample& s) {
    int n = 0;
    for (size_t i = 1; i < s.data.size(); ++i) n += (s.data[i - 1] < 0.0f) != (s.data[i] < 0.0f);
    return n / static_cast<float>(s.seconds());
}

TEST(AmbienceLoops, EachLoopIsSeamlessQuietAndItsOwnSound) {
    art::install_ambience_loops();
    std::vector<float> rates;
    for (const std::string& path : art::ambience_loop_paths()) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(AudioStreams::exists(path));
        std::string error;
        AudioSamplePtr s = AudioStreams::load(path, &error);
        ASSERT_NE(s, nullptr) << error;
        ASSERT_NE(s, nullptr);
        EXPECT_NEAR(s->seconds(), art::AMBIENCE_LOOP_SECONDS, 0.01);
        float peak = 0.0f;
        double sum = 0.0;
        for (float v : s->data) {
            peak = std::max(peak, std::abs(v));
            sum += v;
        }
        EXPECT_LE(peak, 0.61f);  // no clipping
        EXPECT_GT(peak, 0.3f);
        EXPECT_NEAR(sum / s->data.size(), 0.0, 1e-3);
        // The wrap from the last sample to the first is no bigger than ordinary steps.
        float typical = 0.0f;
        for (size_t i = 1; i < s->data.size(); ++i) typical = std::max(typical, std::abs(s->data[i] - s->data[i - 1]));
        EXPECT_LE(std::abs(s->data.front() - s->data.back()), typical);
        EXPECT_EQ(art::make_ambience_loop(path)->data, s->data);  // the same every run
        rates.push_back(crossings_per_second(*s));
    }
    // village, forest, night, rain: the crickets are the highest-pitched, the village the lowest.
    EXPECT_GT(rates[2], rates[0]);
    EXPECT_GT(rates[2], rates[1]);
    EXPECT_GT(rates[3], rates[0]);
    EXPECT_EQ(art::make_ambience_loop("res://assets/game/audio/nothing.wav"), nullptr);
}

}  // namespace
}  // namespace virla
