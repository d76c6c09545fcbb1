#pragma once
// The birthday area's two songs, played by a little bell-like voice: the party song and
// the sailing song. Each is made once per run and shared.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/audio/audio_sample.h"

namespace virla::art {

struct Note {
    int midi;      // MIDI note number (69 is A 440 Hz)
    double beats;  // length in beats
};

namespace songs {

constexpr int MIX_RATE = 16000;
constexpr double BEAT = 0.55;
constexpr double REST_BEATS = 3.0;
constexpr double SAIL_BEAT = 0.21;
constexpr double SAIL_REST_BEATS = 6.0;

const std::vector<Note>& melody();
const std::vector<Note>& sail_melody();

// Signed 16-bit mono samples at MIX_RATE: every note rings on past its length (so notes
// overlap), the rest beats close the loop with silence.
std::vector<int16_t> tune(const std::vector<Note>& notes, double beat, double rest_beats);

// The shared, looping-ready sounds.
AudioSamplePtr party_song();
AudioSamplePtr sail_song();

}  // namespace songs
}  // namespace virla::art
