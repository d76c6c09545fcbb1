#pragma once
// The forest ambience of the campfire clearing: soft wind in the leaves with a few bird
// calls, a seamless loop.
#include "engine/audio/audio_sample.h"

namespace virla::art {

inline constexpr const char* FOREST_LOOP = "res://assets/game/audio/forest_loop.wav";
AudioSamplePtr make_forest_loop();
// Registers the loop for loading and existence queries.
void install_forest_loop();

}  // namespace virla::art
