#pragma once
// The sounds the game names by path: a real file under the resource root wins;
// otherwise a stand-in generated in code under that path. Each is decoded or
// generated once and shared.
#include <functional>
#include <string>

#include "engine/audio/audio_sample.h"

namespace virla {

class AudioStreams {
public:
    using Generator = std::function<AudioSamplePtr()>;

    // Paths are taken with or without the "res://" prefix.
    static void add_generated(const std::string& path, Generator generator);
    static bool has_generated(const std::string& path);
    // A file at the path or a stand-in for it.
    static bool exists(const std::string& path);
    // Null (with the reason in *error) when neither gives a sound.
    static AudioSamplePtr load(const std::string& path, std::string* error = nullptr);
    static void clear_cache();
    static void clear_generated();
};

}  // namespace virla
