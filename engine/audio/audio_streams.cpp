/*
 * Finds a sound by path: the cache answers first, then a file under the resource root, then the
 * generator registered for that path. Two static maps hold the generators and the finished
 * samples, both keyed by the path without its prefix. Neither map is locked, so calls must not
 * overlap between threads.
 */
#include "engine/audio/audio_streams.h"

#include <map>

#include "engine/io/files.h"

namespace virla {

namespace {

std::map<std::string, AudioStreams::Generator, std::less<>>& generators() {
    static std::map<std::string, AudioStreams::Generator, std::less<>> g;
    return g;
}

std::map<std::string, AudioSamplePtr, std::less<>>& cache() {
    static std::map<std::string, AudioSamplePtr, std::less<>> c;
    return c;
}

std::string key_of(const std::string& path) {
    const std::string prefix = RESOURCE_PREFIX;
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

std::string file_of(const std::string& key) { return Resources::global_path(std::string(RESOURCE_PREFIX) + key); }

}  // namespace

void AudioStreams::add_generated(const std::string& path, Generator generator) {
    std::string key = key_of(path);
    // A sample cached earlier would hide the new generator.
    cache().erase(key);
    generators()[key] = std::move(generator);
}

bool AudioStreams::has_generated(const std::string& path) { return generators().count(key_of(path)) > 0; }

bool AudioStreams::exists(const std::string& path) {
    std::string key = key_of(path);
    return generators().count(key) > 0 || file_exists(file_of(key));
}

AudioSamplePtr AudioStreams::load(const std::string& path, std::string* error) {
    std::string key = key_of(path);
    auto it = cache().find(key);
    if (it != cache().end()) return it->second;
    AudioSamplePtr sample;
    const std::string file = file_of(key);
    if (file_exists(file)) {
        std::string why;
        sample = load_audio_file(file, &why);
        if (!sample && error) *error = why;
    }
    // Also reached when a file exists but can't be decoded; *error may then hold that reason
    // although the generator supplies a sound, so judge by the returned pointer.
    if (!sample) {
        auto g = generators().find(key);
        if (g != generators().end() && g->second) sample = g->second();
        if (!sample && error && error->empty()) *error = "no hay sonido en " + path;
    }
    // Failures aren't cached, so a later call tries again.
    if (sample) cache()[key] = sample;
    return sample;
}

void AudioStreams::clear_cache() { cache().clear(); }

void AudioStreams::clear_generated() {
    generators().clear();
    cache().clear();
}

}  // namespace virla
