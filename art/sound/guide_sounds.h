#pragma once
// Stand-ins for the guide book's three sounds: opening, closing and turning a page.
#include <string>
#include <vector>

#include "engine/audio/audio_sample.h"

namespace virla::art {

// The book sounds' paths ("res://" form): open, close, page turn.
const std::vector<std::string>& guide_sound_paths();
// The synthesised sound of one of those paths (null for any other).
AudioSamplePtr make_guide_sound(const std::string& path);
void install_guide_sounds();

}  // namespace virla::art
