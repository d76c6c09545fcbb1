/*
 * Turns two note tables into 16-bit songs and wraps them as audio samples. tune() sizes the buffer
 * from the beats of the notes plus the rest, then adds each note's decaying tone at its own start
 * time. party_song() and sail_song() run that chain on their first call and hand out the same
 * pointer afterwards.
 */
#include "art/sound/party_songs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace virla::art::songs {

const std::vector<Note>& melody() {
    static const std::vector<Note> notes = {
        {67, 0.75}, {67, 0.25}, {69, 1}, {67, 1}, {72, 1}, {71, 2},                //
        {67, 0.75}, {67, 0.25}, {69, 1}, {67, 1}, {74, 1}, {72, 2},                //
        {67, 0.75}, {67, 0.25}, {79, 1}, {76, 1}, {72, 1}, {71, 1}, {69, 2},       //
        {77, 0.75}, {77, 0.25}, {76, 1}, {72, 1}, {74, 1}, {72, 3},
    };
    return notes;
}

const std::vector<Note>& sail_melody() {
    static const std::vector<Note> notes = {
        {72, 3}, {72, 3}, {72, 2}, {74, 1}, {76, 3}, {76, 2}, {74, 1}, {76, 2}, {77, 1},
        {79, 6}, {84, 1}, {84, 1}, {84, 1}, {79, 1}, {79, 1}, {79, 1}, {76, 1}, {76, 1},
        {76, 1}, {72, 1}, {72, 1}, {72, 1}, {79, 2}, {77, 1}, {76, 2}, {74, 1}, {72, 6},
    };
    return notes;
}

std::vector<int16_t> tune(const std::vector<Note>& notes, double beat, double rest_beats) {
    double total_beats = rest_beats;
    for (const Note& n : notes) total_beats += n.beats;
    // The party tune has 26 beats and 3 of rest, so 29 * 0.55 s gives about 15.95 s.
    const auto length = static_cast<std::size_t>(std::floor(total_beats * beat * MIX_RATE));
    std::vector<double> mix(length, 0.0);
    double at = 0.0;
    for (const Note& n : notes) {
        // `at` stays in beats and is converted afresh for each note, so rounding down does not add
        // up along the tune.
        const auto start = static_cast<std::size_t>(std::floor(at * beat * MIX_RATE));
        at += n.beats;
        const double freq = 440.0 * std::pow(2.0, (n.midi - 69) / 12.0);
        // At 0.55 s a beat, a one-beat note rings for 1.45 s; a two-beat one would reach 2.0 s and
        // is held to 1.6 s.
        const double rings = std::min(1.6, n.beats * beat + 0.9);
        const auto count = static_cast<std::size_t>(rings * MIX_RATE);
        for (std::size_t i = 0; i < count && start + i < length; ++i) {
            const double t = static_cast<double>(i) / MIX_RATE;
            const double env = std::min(1.0, t / 0.004) * std::exp(-3.0 * t);
            const double phase = 2.0 * std::numbers::pi * freq * t;
            // One note alone stays below 0.45, but ringing notes stack up, hence the clamp before
            // the 16-bit conversion.
            mix[start + i] += env * (std::sin(phase) + 0.35 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase)) * 0.3;
        }
    }
    std::vector<int16_t> pcm(length);
    for (std::size_t i = 0; i < length; ++i)
        pcm[i] = static_cast<int16_t>(std::clamp(mix[i], -1.0, 1.0) * 32767.0);
    return pcm;
}

namespace {

AudioSamplePtr as_sample(const std::vector<int16_t>& pcm) {
    std::vector<float> frames(pcm.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) frames[i] = static_cast<float>(pcm[i]) / 32767.0f;
    return AudioSample::mono(std::move(frames), MIX_RATE);
}

}  // namespace

AudioSamplePtr party_song() {
    static const AudioSamplePtr song = as_sample(tune(melody(), BEAT, REST_BEATS));
    return song;
}

AudioSamplePtr sail_song() {
    static const AudioSamplePtr song = as_sample(tune(sail_melody(), SAIL_BEAT, SAIL_REST_BEATS));
    return song;
}

}  // namespace virla::art::songs
