#pragma once
// The four ambience loops of the world, synthesised: the village's murmur of voices with a
// far hammer and cart, the forest's wind and birdsong, the night's crickets with an owl, and
// rain. Each is a seamless mono loop under the audio folder of the game.
#include <string>
#include <vector>

#include "engine/audio/audio_sample.h"

namespace virla::art {

inline constexpr const char* VILLAGE_LOOP = "res://assets/game/audio/village_loop.wav";
inline constexpr const char* FOREST_LOOP = "res://assets/game/audio/forest_loop.wav";
inline constexpr const char* NIGHT_LOOP = "res://assets/game/audio/night_loop.wav";
inline constexpr const char* RAIN_LOOP = "res://assets/game/audio/rain_loop.wav";
// Seconds of each loop.
inline constexpr float AMBIENCE_LOOP_SECONDS = 8.0f;

const std::vector<std::string>& ambience_loop_paths();
// The synthesised loop of one of the paths above (null for any other path).
AudioSamplePtr make_ambience_loop(const std::string& path);
// Registers the four loops for existence queries and loading.
void install_ambience_loops();

}  // namespace virla::art
