// The birthday area's songs: their lengths, their notes where they belong, and no sample
// past full scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "art/sound/party_songs.h"

using namespace virla::art;

TEST(PartySongs, LastTheirBeatsAtTheirRate) {
    struct Case {
        const char* name;
        const std::vector<Note>* notes;
        double beat, rest, seconds;
    };
    for (const Case c : {Case{"party", &songs::melody(), songs::BEAT, songs::REST_BEATS, 15.95},
                         Case{"sail", &songs::sail_melody(), songs::SAIL_BEAT, songs::SAIL_REST_BEATS, 11.34}}) {
        const auto pcm = songs::tune(*c.notes, c.beat, c.rest);
        EXPECT_NEAR(static_cast<double>(pcm.size()) / songs::MIX_RATE, c.seconds, 1.0 / songs::MIX_RATE) << c.name;
    }
    EXPECT_EQ(songs::melody().size(), 25u);
    EXPECT_EQ(songs::sail_melody().size(), 27u);
    EXPECT_EQ(songs::party_song()->rate, songs::MIX_RATE);
    EXPECT_EQ(songs::party_song()->channels, 1);
    EXPECT_EQ(songs::party_song(), songs::party_song());  // made once
}

TEST(PartySongs, EachNoteStartsFromSilenceOnItsBeatAndTheRestIsQuiet) {
    const auto pcm = songs::tune(songs::melody(), songs::BEAT, songs::REST_BEATS);
    // A lone note: its first sample is silent and it sounds right after.
    const auto one = songs::tune({{69, 1}}, 0.5, 0.0);
    EXPECT_EQ(one[0], 0);
    int loudest = 0;
    for (std::size_t i = 1; i < 160; ++i) loudest = std::max(loudest, std::abs(static_cast<int>(one[i])));
    EXPECT_GT(loudest, 3000);
    // The tail of the last note fades, and the loop ends far quieter than the tune.
    int tune_peak = 0, end_peak = 0;
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        const int v = std::abs(static_cast<int>(pcm[i]));
        tune_peak = std::max(tune_peak, v);
        if (i + 400 >= pcm.size()) end_peak = std::max(end_peak, v);
    }
    EXPECT_LT(end_peak * 4, tune_peak);
}

TEST(PartySongs, NeverClipAndCutATailAtTheBufferEnd) {
    for (const auto* notes : {&songs::melody(), &songs::sail_melody()}) {
        const auto pcm = songs::tune(*notes, notes == &songs::melody() ? songs::BEAT : songs::SAIL_BEAT, 0.0);
        int peak = 0;
        for (int16_t v : pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_LT(peak, 32767);
        EXPECT_GT(peak, 8000);
    }
    // A note that would ring past the end is cut there: the buffer is one beat long.
    const auto cut = songs::tune({{60, 1}}, 0.25, 0.0);
    EXPECT_EQ(cut.size(), static_cast<std::size_t>(0.25 * songs::MIX_RATE));
    EXPECT_NE(cut.back(), 0);
}
