#pragma once
// Stand-ins for the sound-effect pack: every file the sound cues name gets a
// few synthesised variants, registered under the pack's paths.
#include <string>
#include <vector>

#include "engine/audio/audio_sample.h"

namespace virla::art {

// The pack's folder, as the sound cues name it.
inline constexpr const char* SOUND_PACK_DIR = "res://assets/third_party/pelmar_audio/";

// The campfire's crackle, a seamless loop.
inline constexpr const char* CAMPFIRE_LOOP = "res://assets/game/audio/campfire_loop.wav";
AudioSamplePtr make_campfire_loop();

// Every stand-in path (with the "res://" prefix), in a fixed order.
const std::vector<std::string>& sound_stand_in_paths();
// The synthesised sound of a stand-in path (null for a path that is none).
AudioSamplePtr make_stand_in_sound(const std::string& path);
// Registers the stand-ins for existence queries and for loading.
void install_sounds();

}  // namespace virla::art
