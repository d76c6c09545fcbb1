/*
 * Renders the mixer through a device that plays nothing and compares the returned samples with
 * values worked out by hand. Most tests feed samples of one constant value, so a level read from
 * the output is directly the gain that was applied. Output is interleaved stereo: frame n has its
 * left value at 2n and its right at 2n + 1. Time moves only as frames are rendered, except in the
 * last test, where a driver thread pulls them. Later tests cover decoding, the stream cache,
 * random sound choice and the player that combines a pool with a bus.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source3d.h"
#include "engine/audio/audio_streams.h"
#include "engine/audio/mixer.h"
#include "engine/audio/sound_player.h"
#include "engine/io/files.h"
#include "engine/scene/scene_tree.h"

#include <SDL.h>
#include <unistd.h>

namespace virla {
namespace {

constexpr int RATE = 1000;  // a small rate keeps the buffers readable

// Mono, so an unpanned voice gives the same value on the left and the right.
AudioSamplePtr constant(float value, int frames, int rate = RATE) {
    return AudioSample::mono(std::vector<float>(frames, value), rate);
}

// Decibels to factor: -6 gives about 0.501 and -12 about 0.251.
float db(float d) { return AudioMixer::db_to_linear(d); }

class MixerTest : public ::testing::Test {
protected:
    // The device is built from the mixer, so the mixer has to be declared first.
    MixerTest() : mixer(RATE), device(mixer) {}
    // Left and right of the first frame of the next render.
    std::pair<float, float> level(int frames = 10) {
        // Rendering moves the voices on: each call uses up that many frames, so a test that reads
        // often needs a long or looping sample.
        const auto& buf = device.render(frames);
        return {buf[0], buf[1]};
    }
    AudioMixer mixer;
    NullAudioDevice device;
};

TEST_F(MixerTest, BusVolumesMultiplyAlongTheRouteAndMuteSilences) {
    ASSERT_TRUE(mixer.add_bus("Efectos"));
    ASSERT_TRUE(mixer.add_bus("Golpes", "Efectos"));  // made at run time, routed to another bus
    EXPECT_FALSE(mixer.add_bus("Efectos"));
    EXPECT_EQ(mixer.bus_send("Golpes"), "Efectos");
    VoiceParams p;
    p.bus = "Golpes";
    p.loop = true;
    mixer.play(constant(0.5f, 100), p);
    struct Case {
        float master, effects, hits;
        bool mute_effects;
        float want;
    };
    // Decibels add along Golpes, Efectos and Master: three times -6 is -18, a factor of 0.126, so
    // 0.5 becomes 0.063. The +6 case gives 0.998, just below full scale, so clipping does not
    // disturb it.
    for (const Case& c : {Case{0, 0, 0, false, 0.5f}, Case{-6, 0, 0, false, 0.5f * db(-6)},
                          Case{-6, -6, -6, false, 0.5f * db(-18)}, Case{0, 6, 0, false, 0.5f * db(6)},
                          Case{0, 0, 0, true, 0.0f}, Case{0, 0, -80, false, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.master << " " << c.effects << " " << c.hits);
        mixer.set_bus_volume_db("Master", c.master);
        mixer.set_bus_volume_db("Efectos", c.effects);
        mixer.set_bus_volume_db("Golpes", c.hits);
        mixer.set_bus_mute("Efectos", c.mute_effects);
        auto [l, r] = level();
        EXPECT_NEAR(l, c.want, 1e-4f);
        EXPECT_NEAR(r, c.want, 1e-4f);
        EXPECT_NEAR(mixer.bus_chain_gain("Golpes"), c.want / 0.5f, 1e-4f);
    }
    // Unknown buses play on Master; routes that would loop are refused.
    EXPECT_FALSE(mixer.set_bus_send("Efectos", "Golpes"));
    EXPECT_FALSE(mixer.set_bus_send("Master", "Efectos"));
    EXPECT_TRUE(mixer.set_bus_send("Golpes", "Master"));
    // Master, Efectos and Golpes: the refused duplicate added nothing.
    EXPECT_EQ(mixer.bus_count(), 3);
    EXPECT_EQ(mixer.bus_name(0), "Master");
}

TEST_F(MixerTest, MixOfSeveralVoicesClipsAtFullScale) {
    VoiceParams p;
    mixer.play(constant(0.6f, 100), p);
    mixer.play(constant(0.6f, 100), p);
    // 0.6 + 0.6 is 1.2, held at 1.0.
    EXPECT_NEAR(level().first, 1.0f, 1e-6f);
}

TEST_F(MixerTest, GroupCapCutsTheOldestVoice) {
    VoiceParams p;
    p.group = mixer.new_group();
    p.max_voices = 4;
    std::vector<VoiceId> ids;
    // The fifth voice exceeds the cap of four. It is accepted, and the first one started is
    // stopped to make room.
    for (int i = 0; i < 5; ++i) ids.push_back(mixer.play(constant(0.1f, 1000), p));
    EXPECT_EQ(mixer.group_voice_count(p.group), 4);
    EXPECT_FALSE(mixer.is_playing(ids[0]));
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(mixer.is_playing(ids[i]));
    // Another group is not touched by this one's cap.
    VoiceParams other;
    VoiceId free_voice = mixer.play(constant(0.1f, 1000), other);
    // A sixth voice in the capped group pushes out ids[1], now the oldest there, although the free
    // voice was started in between.
    mixer.play(constant(0.1f, 1000), p);
    EXPECT_TRUE(mixer.is_playing(free_voice));
    EXPECT_FALSE(mixer.is_playing(ids[1]));
    EXPECT_NEAR(level().first, 0.5f, 1e-5f);  // four capped voices and the free one
}

TEST_F(MixerTest, PitchAndSampleRateSetHowFastASampleRuns) {
    struct Case {
        float pitch;
        int sample_rate;
        int lasts;  // output frames until it ends
    };
    // The length in output frames is 400 * RATE / (sample_rate * pitch): at double rate and double
    // pitch, 400 * 1000 / (2000 * 2) = 100.
    for (const Case& c : {Case{1.0f, RATE, 400}, Case{2.0f, RATE, 200}, Case{0.5f, RATE, 800},
                          Case{1.0f, RATE / 2, 800}, Case{2.0f, RATE * 2, 100}}) {
        SCOPED_TRACE(testing::Message() << c.pitch << " at " << c.sample_rate);
        VoiceParams p;
        p.pitch = c.pitch;
        VoiceId v = mixer.play(constant(0.25f, 400, c.sample_rate), p);
        // Stops ten frames short of the end and then renders twenty, so the end must fall inside
        // that window. Each voice has finished before the next case starts, which keeps the mix to
        // one voice.
        device.render(c.lasts - 10);
        EXPECT_TRUE(mixer.is_playing(v));
        EXPECT_NEAR(device.last().back(), 0.25f, 1e-6f);
        device.render(20);
        EXPECT_FALSE(mixer.is_playing(v));
        EXPECT_NEAR(device.last().back(), 0.0f, 1e-6f);
    }
    // Pitch reads between samples: a ramp played at half speed gives the in-between values.
    std::vector<float> ramp{0.0f, 0.2f, 0.4f, 0.6f};
    VoiceParams p;
    p.pitch = 0.5f;
    mixer.play(AudioSample::mono(ramp, RATE), p);
    const auto& out = device.render(4);
    // At half speed output frame 1 reads position 0.5, between 0.0 and 0.2, and frame 3 reads 1.5,
    // between 0.2 and 0.4. Indices 2 and 6 are the left values of those frames.
    EXPECT_NEAR(out[2], 0.1f, 1e-5f);
    EXPECT_NEAR(out[6], 0.3f, 1e-5f);
}

// The music's playback position: seconds into its sample, whatever the sample's own rate,
// starting over when a loop comes round; nothing for a voice that ended.
TEST_F(MixerTest, AVoiceTellsHowFarIntoItsSampleItIs) {
    VoiceParams looping;
    looping.loop = true;
    // 1000 frames at 500 per second last 2 s, so a position counted in output frames instead of
    // the sample's own would be off by a factor of two.
    const VoiceId song = mixer.play(constant(0.1f, 2 * RATE / 2, RATE / 2), looping);  // 2 s at half rate
    const VoiceId once = mixer.play(constant(0.1f, RATE / 2), VoiceParams{});            // 0.5 s
    EXPECT_DOUBLE_EQ(mixer.voice_seconds(song), 0.0);
    device.render(RATE / 4);
    EXPECT_NEAR(mixer.voice_seconds(song), 0.25, 1e-6);
    EXPECT_NEAR(mixer.voice_seconds(once), 0.25, 1e-6);
    device.render(2 * RATE);  // 2.25 s: the loop came round once
    EXPECT_NEAR(mixer.voice_seconds(song), 0.25, 1e-6);
    // -1 stands for no position, both for a voice that ended and for id 0.
    EXPECT_DOUBLE_EQ(mixer.voice_seconds(once), -1.0);
    EXPECT_DOUBLE_EQ(mixer.voice_seconds(VoiceId{0}), -1.0);
}

TEST_F(MixerTest, PositionalVoicesFallOffWithDistanceAndPanBySide) {
    // The second vector is the listener's right-hand side: a voice at +x is heard on the right and
    // one at -x on the left.
    mixer.set_listener({0, 0, 0}, {1, 0, 0});
    VoiceParams p;
    p.loop = true;
    p.positional = true;
    p.unit_size = 2.0f;
    p.max_distance = 10.0f;
    VoiceId v = mixer.play(constant(1.0f, 50), p);
    // A voice straight ahead gives each side the square root of one half, so the power of both
    // sides adds up to 1.
    const float centre = std::sqrt(0.5f);
    struct Case {
        glm::vec3 at;
        float left, right;
    };
    // The gain is unit_size / distance, at most 1: distance 1 gives 1, 4 gives 0.5 and 8 gives
    // 0.25. At max_distance the voice is silent, although 2 / 10 would still be 0.2. At x = 3 the
    // whole gain of 2 / 3 goes to the right.
    for (const Case& c : {Case{{0, 0, -1}, centre, centre}, Case{{0, 0, -2}, centre, centre},
                          Case{{0, 0, -4}, centre * 0.5f, centre * 0.5f}, Case{{0, 0, -8}, centre * 0.25f, centre * 0.25f},
                          Case{{0, 0, -10}, 0, 0}, Case{{3, 0, 0}, 0, 2.0f / 3.0f}, Case{{-2, 0, 0}, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.z);
        mixer.set_voice_position(v, c.at);
        auto [l, r] = level();
        EXPECT_NEAR(l, c.left, 1e-4f);
        EXPECT_NEAR(r, c.right, 1e-4f);
    }
}

TEST_F(MixerTest, LoopingSourceNodeFollowsItsPlaceAndStopsWhenItLeaves) {
    SceneTree tree;
    auto* ear = tree.root()->make_child<AudioListener3D>("Ear");
    // Both nodes are pointed at the fixture's mixer, so its device hears them.
    ear->mixer = &mixer;
    auto* src = tree.root()->make_child<AudioSource3D>("Fire");
    src->mixer = &mixer;
    src->stream = constant(1.0f, 30);
    src->max_distance = 5.0f;
    src->play();
    EXPECT_GT(level().first, 0.5f);
    src->set_position({0, 0, -6});
    // The tree frame carries the node's new place to its voice. Distance 6 is past the reach of 5,
    // so the level is exactly zero.
    tree.frame(1.0 / 60.0);
    EXPECT_EQ(level().first, 0.0f);
    device.render(100);
    EXPECT_TRUE(src->is_playing());  // it loops on while out of reach
    // Freeing the node must also end its voice, as a looping one would never end by itself.
    src->free_now();
    EXPECT_EQ(mixer.voice_count(), 0);
}

TEST_F(MixerTest, GeneratedStreamPlaysWhatWasPushedThenSilence) {
    // 0.1 s at 1000 frames per second makes room for 100 frames.
    auto gen = std::make_shared<PcmGenerator>(RATE, 1, 0.1);
    EXPECT_EQ(gen->frames_free(), 100);
    std::vector<float> block(150, 0.25f);
    EXPECT_EQ(gen->push_frames(block.data(), 150), 100);  // only what fits
    mixer.play_generator(gen, VoiceParams{});
    const auto& out = device.render(120);
    // Frame 99 is the last one pushed; from frame 100 on the generator has run dry and gives
    // silence.
    EXPECT_NEAR(out[2 * 99], 0.25f, 1e-6f);
    EXPECT_NEAR(out[2 * 100], 0.0f, 1e-6f);
    EXPECT_EQ(gen->frames_available(), 0);
    EXPECT_EQ(mixer.voice_count(), 1);  // a generator plays until stopped
}

TEST_F(MixerTest, PausedVoiceHoldsItsPlace) {
    VoiceId v = mixer.play(constant(0.5f, 20), VoiceParams{});
    mixer.set_voice_paused(v, true);
    // Five times the sample's length: without the pause the voice would be long over.
    device.render(100);
    EXPECT_TRUE(mixer.is_playing(v));
    mixer.set_voice_paused(v, false);
    device.render(30);
    EXPECT_FALSE(mixer.is_playing(v));
}

TEST(AudioDecodeTest, WavRoundTripAndFaults) {
    auto stereo = std::make_shared<AudioSample>();
    stereo->channels = 2;
    stereo->rate = 22050;
    stereo->data = {0.5f, -0.5f, 0.25f, -1.0f};
    auto bytes = encode_wav16(*stereo);
    std::string err;
    auto back = decode_wav(bytes.data(), bytes.size(), &err);
    ASSERT_TRUE(back) << err;
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->rate, 22050);
    ASSERT_EQ(back->frames(), 2);
    // Sixteen bits step by about 0.00003, so the tolerance leaves ample room for rounding.
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(back->data[i], stereo->data[i], 1e-3f);

    // A RIFF header with no chunks after it: the type is right, but there is neither a format nor
    // any data.
    std::vector<uint8_t> junk{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_FALSE(decode_wav(junk.data(), junk.size(), &err));
    EXPECT_FALSE(err.empty());
    std::vector<uint8_t> not_ogg(64, 7);
    // Cleared so that the message left by the WAV failure cannot satisfy the check below.
    err.clear();
    EXPECT_FALSE(decode_ogg(not_ogg.data(), not_ogg.size(), &err));
    EXPECT_FALSE(err.empty());
}

TEST(AudioStreamsTest, RealFileWinsOverTheStandInAndLoadsOnce) {
    namespace fs = std::filesystem;
    const std::string old_root = Resources::root();
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path root = fs::temp_directory_path() / ("virla_audio_" + std::to_string(::getpid()));
    fs::create_directories(root / "assets/sfx");
    Resources::set_root(root.string());
    int generated = 0;
    AudioStreams::add_generated("res://assets/sfx/a.wav", [&] {
        ++generated;
        return constant(0.1f, 10);
    });
    EXPECT_TRUE(AudioStreams::exists("res://assets/sfx/a.wav"));
    EXPECT_FALSE(AudioStreams::exists("res://assets/sfx/b.wav"));
    auto stand_in = AudioStreams::load("res://assets/sfx/a.wav");
    ASSERT_TRUE(stand_in);
    EXPECT_EQ(AudioStreams::load("assets/sfx/a.wav"), stand_in);
    EXPECT_EQ(generated, 1);

    auto bytes = encode_wav16(*constant(0.5f, 30, 8000));
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(root / "assets/sfx/a.wav", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                       static_cast<std::streamsize>(bytes.size()));
    AudioStreams::clear_cache();
    auto real = AudioStreams::load("res://assets/sfx/a.wav");
    ASSERT_TRUE(real);
    EXPECT_EQ(real->frames(), 30);
    EXPECT_EQ(real->rate, 8000);
    std::string err;
    EXPECT_FALSE(AudioStreams::load("res://assets/sfx/none.ogg", &err));
    EXPECT_FALSE(err.empty());
    // The generator refers to a local counter, and the resource root is shared by the whole
    // process, so both are undone before the test ends.
    AudioStreams::clear_generated();
    Resources::set_root(old_root);
    fs::remove_all(root);
}

TEST(SoundPoolTest, NeverRepeatsAndKeepsJitterInRange) {
    SoundPool pool;
    // A fixed seed gives the same picks on every run, so the limits on counts and spread below
    // cannot fail by chance.
    pool.seed(7);
    for (int i = 0; i < 3; ++i) pool.add(constant(0.1f, 10));
    pool.random_pitch = 1.08f;
    pool.random_volume_db = 1.5f;
    int last = -1;
    std::vector<int> seen(3, 0);
    float lo_pitch = 9, hi_pitch = 0, lo_db = 9, hi_db = -9;
    for (int i = 0; i < 600; ++i) {
        auto p = pool.pick();
        ASSERT_NE(p.index, last);
        last = p.index;
        ++seen[p.index];
        lo_pitch = std::min(lo_pitch, p.pitch);
        hi_pitch = std::max(hi_pitch, p.pitch);
        lo_db = std::min(lo_db, p.volume_db);
        hi_db = std::max(hi_db, p.volume_db);
    }
    // 600 picks over three sounds average 200 each; 150 leaves room for uneven draws.
    for (int n : seen) EXPECT_GT(n, 150);
    // Pitch varies by a ratio, from 1 / 1.08 (about 0.926) to 1.08, and volume by plus or minus
    // 1.5 dB. The outer limits must hold, and the inner ones show that the picks come close to
    // both ends.
    EXPECT_GE(lo_pitch, 1.0f / 1.08f);
    EXPECT_LT(lo_pitch, 0.94f);
    EXPECT_LE(hi_pitch, 1.08f);
    EXPECT_GT(hi_pitch, 1.06f);
    EXPECT_GE(lo_db, -1.5f);
    EXPECT_LE(hi_db, 1.5f);
    EXPECT_LT(lo_db, -1.3f);
    EXPECT_GT(hi_db, 1.3f);
    // One sound repeats, as it must.
    SoundPool one;
    one.add(constant(0.1f, 10));
    EXPECT_EQ(one.pick().index, 0);
    EXPECT_EQ(one.pick().index, 0);
    // An empty pool answers with index -1 instead of a sound.
    EXPECT_EQ(SoundPool().pick().index, -1);
}

TEST(SoundPlayerTest, PlaysOnItsBusWithItsCap) {
    AudioMixer mixer(RATE);
    NullAudioDevice device(mixer);
    mixer.add_bus("Efectos");
    mixer.set_bus_volume_db("Efectos", -6.0f);
    auto pool = std::make_shared<SoundPool>();
    pool->add(constant(0.1f, 500));
    SoundPlayer player(&mixer, pool);
    player.bus = "Efectos";
    player.volume_db = -6.0f;
    player.max_polyphony = 2;
    // The third play goes over the cap but still returns a voice, as 0 would mean that none was
    // started.
    for (int i = 0; i < 3; ++i) EXPECT_NE(player.play(), 0u);
    EXPECT_EQ(player.playing_count(), 2);
    // The player's -6 dB and the bus's -6 dB make -12 dB, so two voices of 0.1 give 2 * 0.1 *
    // 0.251, about 0.05.
    EXPECT_NEAR(device.render(1)[0], 2 * 0.1f * db(-12.0f), 1e-5f);
    player.stop();
    EXPECT_EQ(player.playing_count(), 0);
}

TEST(SdlAudioDeviceTest, OpensTheDummyDriverAndPullsFrames) {
    AudioMixer mixer(44100);
    SdlAudioDevice dev;
    std::string err = dev.open(mixer, 512);
    if (!err.empty()) GTEST_SKIP() << err;
    // Runs on the dummy driver alone, so the result does not depend on the sound hardware of the
    // machine.
    if (dev.driver() != "dummy") GTEST_SKIP() << "driver " << dev.driver();
    mixer.play(constant(0.2f, 44100, 44100), VoiceParams{});
    // The driver's own thread pulls; a generous bound only ends a run that never does.
    for (int i = 0; i < 2000 && mixer.frames_mixed() == 0; ++i) SDL_Delay(5);
    EXPECT_GT(mixer.frames_mixed(), 0u);
    dev.close();
    EXPECT_FALSE(dev.is_open());
}

}  // namespace
}  // namespace virla
