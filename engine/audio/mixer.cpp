/*
 * Mixes playing voices into interleaved stereo floats. play and play_generator add a voice, whose
 * gain is multiplied by that of its bus and of the buses it sends to; mix() adds the voices up,
 * drops finished ones and clamps the sum. One mutex guards buses, voices and listener, so that
 * game code and an audio callback can work at once; the helpers ending in an underscore, except
 * start_, expect it to be held. PcmGenerator is a ring buffer with its own mutex, filled by
 * push_frames and emptied by the mixer.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace virla {

namespace {
AudioMixer* g_main = nullptr;
constexpr float HALF_PI_F = 1.57079632679f;
}  // namespace

// ---- PcmGenerator ----

PcmGenerator::PcmGenerator(int rate, int channels, double buffer_seconds)
    : rate_(std::max(1, rate)), channels_(channels == 2 ? 2 : 1) {
    // At least one frame is kept, so the modulo on the ring's size never divides by zero. Half a
    // second at 44100 Hz in stereo makes 44100 floats.
    ring_.resize(static_cast<size_t>(std::max(1.0, buffer_seconds * rate_)) * channels_);
}

int PcmGenerator::frames_free() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>((ring_.size() - size_) / channels_);
}

int PcmGenerator::frames_available() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(size_ / channels_);
}

// Takes only what fits and returns that count without waiting, so the caller must offer the rest
// again later.
int PcmGenerator::push_frames(const float* frames, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int fit = std::min(count, static_cast<int>((ring_.size() - size_) / channels_));
    const size_t n = static_cast<size_t>(fit) * channels_;
    // The write position follows from the other two: in a ring of 10, read_ 8 and size_ 4 give 2.
    size_t w = (read_ + size_) % ring_.size();
    for (size_t i = 0; i < n; ++i) {
        ring_[w] = frames[i];
        w = (w + 1) % ring_.size();
    }
    size_ += n;
    return fit;
}

void PcmGenerator::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    read_ = size_ = 0;
}

// Leaves out untouched past the frames it returns; mix_voice_ zeroes its buffer beforehand so that
// a shortage is heard as silence.
int PcmGenerator::pull(float* out, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int got = std::min(count, static_cast<int>(size_ / channels_));
    const size_t n = static_cast<size_t>(got) * channels_;
    for (size_t i = 0; i < n; ++i) {
        out[i] = ring_[read_];
        read_ = (read_ + 1) % ring_.size();
    }
    size_ -= n;
    return got;
}

// ---- AudioMixer ----

AudioMixer::AudioMixer(int rate) : rate_(std::max(1, rate)) { buses_.push_back(Bus{MASTER, 0.0f, false, -1}); }

AudioMixer* AudioMixer::main() { return g_main; }
void AudioMixer::set_main(AudioMixer* mixer) { g_main = mixer; }

// -80 dB and below count as full silence; -20 dB gives 0.1 and 0 dB gives 1.
float AudioMixer::db_to_linear(float db) { return db <= -80.0f ? 0.0f : std::pow(10.0f, db / 20.0f); }

// Takes no lock: callers already hold mutex_, which must not be locked twice on one thread. -1
// means no such bus.
int AudioMixer::bus_index_(const std::string& name) const {
    for (size_t i = 0; i < buses_.size(); ++i)
        if (buses_[i].name == name) return static_cast<int>(i);
    return -1;
}

int AudioMixer::bus_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(buses_.size());
}

bool AudioMixer::has_bus(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bus_index_(name) >= 0;
}

std::string AudioMixer::bus_name(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index >= 0 && index < static_cast<int>(buses_.size()) ? buses_[index].name : std::string();
}

bool AudioMixer::add_bus(const std::string& name, const std::string& send) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (name.empty() || bus_index_(name) >= 0) return false;
    int s = bus_index_(send);
    buses_.push_back(Bus{name, 0.0f, false, s < 0 ? 0 : s});
    return true;
}

bool AudioMixer::set_bus_send(const std::string& name, const std::string& send) {
    std::lock_guard<std::mutex> lock(mutex_);
    int b = bus_index_(name), s = bus_index_(send);
    // Index 0 is refused as well as -1, so the master keeps send -1 and each chain ends there.
    if (b <= 0 || s < 0) return false;
    // Follows the chain up from the new target; meeting b would close a loop, and the gain walks
    // would never end. With A sending to B, pointing B at A is refused.
    for (int p = s; p >= 0; p = buses_[p].send)
        if (p == b) return false;
    buses_[b].send = s;
    return true;
}

std::string AudioMixer::bus_send(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int b = bus_index_(name);
    return b > 0 ? buses_[buses_[b].send].name : std::string();
}

void AudioMixer::set_bus_volume_db(const std::string& name, float db) {
    std::lock_guard<std::mutex> lock(mutex_);
    int b = bus_index_(name);
    if (b >= 0) buses_[b].volume_db = db;
}

float AudioMixer::bus_volume_db(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int b = bus_index_(name);
    return b >= 0 ? buses_[b].volume_db : 0.0f;
}

void AudioMixer::set_bus_mute(const std::string& name, bool mute) {
    std::lock_guard<std::mutex> lock(mutex_);
    int b = bus_index_(name);
    if (b >= 0) buses_[b].mute = mute;
}

bool AudioMixer::is_bus_mute(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int b = bus_index_(name);
    return b >= 0 && buses_[b].mute;
}

float AudioMixer::bus_chain_gain(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int b = bus_index_(name);
    if (b < 0) b = 0;
    float g = 1.0f;
    // A -20 dB bus under a -20 dB master gives 0.1 * 0.1 = 0.01; one muted bus makes the whole
    // chain 0.
    for (int p = b; p >= 0; p = buses_[p].send) g *= buses_[p].mute ? 0.0f : db_to_linear(buses_[p].volume_db);
    return g;
}

void AudioMixer::set_listener(const glm::vec3& position, const glm::vec3& right) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = position;
    float len = glm::length(right);
    // positional_gains_ needs a unit vector; one too short to have a direction becomes +X.
    listener_right_ = len > 1e-6f ? right / len : glm::vec3(1, 0, 0);
}

VoiceId AudioMixer::start_(Voice v, const VoiceParams& p) {
    std::lock_guard<std::mutex> lock(mutex_);
    int b = bus_index_(p.bus);
    v.bus = b < 0 ? 0 : b;
    v.gain = db_to_linear(p.volume_db);
    // The floor keeps the cursor moving forward, so a sample without loop does come to its end.
    v.pitch = std::max(0.01f, p.pitch);
    v.loop = p.loop;
    v.positional = p.positional;
    v.position = p.position;
    v.unit_size = std::max(1e-3f, p.unit_size);
    v.max_distance = p.max_distance;
    v.group = p.group;
    // Group 0 means no group and has no limit. With max_voices 3 and three playing, the oldest
    // goes and the new one makes three again.
    if (p.group != 0 && p.max_voices > 0) {
        int count = 0;
        for (const auto& o : voices_) count += o.group == p.group ? 1 : 0;
        // Oldest first: cut from the front until there is room for one more.
        for (auto it = voices_.begin(); it != voices_.end() && count >= p.max_voices;) {
            if (it->group == p.group) {
                it = voices_.erase(it);
                --count;
            } else {
                ++it;
            }
        }
    }
    v.id = ++next_voice_;
    voices_.push_back(std::move(v));
    return next_voice_;
}

VoiceId AudioMixer::play(AudioSamplePtr sample, const VoiceParams& params) {
    // A sample with no frames is refused here, as mix_voice_ wraps its cursor by the frame count.
    if (!sample || sample->frames() == 0) return 0;
    Voice v;
    v.sample = std::move(sample);
    return start_(std::move(v), params);
}

VoiceId AudioMixer::play_generator(PcmGeneratorPtr generator, const VoiceParams& params) {
    if (!generator) return 0;
    Voice v;
    v.generator = std::move(generator);
    return start_(std::move(v), params);
}

AudioMixer::Voice* AudioMixer::find_(VoiceId id) {
    for (auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const AudioMixer::Voice* AudioMixer::find_(VoiceId id) const {
    for (const auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

void AudioMixer::stop(VoiceId voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; }),
                  voices_.end());
}

void AudioMixer::stop_group(uint64_t group) {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.group == group; }),
                  voices_.end());
}

void AudioMixer::stop_all() {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.clear();
}

bool AudioMixer::is_playing(VoiceId voice) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return find_(voice) != nullptr;
}

void AudioMixer::set_voice_position(VoiceId voice, const glm::vec3& position) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = find_(voice)) v->position = position;
}

void AudioMixer::set_voice_volume_db(VoiceId voice, float db) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = find_(voice)) v->gain = db_to_linear(db);
}

void AudioMixer::set_voice_pitch(VoiceId voice, float pitch) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = find_(voice)) v->pitch = std::max(0.01f, pitch);
}

void AudioMixer::set_voice_paused(VoiceId voice, bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = find_(voice)) v->paused = paused;
}

double AudioMixer::voice_seconds(VoiceId voice) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Voice* v = find_(voice);
    // Generators have no position to report, so they give -1, as does a voice that has ended.
    if (!v || !v->sample || v->sample->rate <= 0) return -1.0;
    const double frames = static_cast<double>(v->sample->frames());
    // A looping cursor may rest past the end until the next mix: 103 in a sample of 100 frames
    // reads as 3.
    const double cursor = frames > 0.0 ? std::fmod(v->cursor, frames) : 0.0;
    return cursor / v->sample->rate;
}

int AudioMixer::voice_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(voices_.size());
}

int AudioMixer::group_voice_count(uint64_t group) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& v : voices_) n += v.group == group ? 1 : 0;
    return n;
}

uint64_t AudioMixer::new_group() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ++next_group_;
}

uint64_t AudioMixer::frames_mixed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_mixed_;
}

void AudioMixer::positional_gains_(const Voice& v, float* left, float* right) const {
    glm::vec3 to = v.position - listener_;
    float d = glm::length(to);
    float att = 1.0f;
    // Full volume up to unit_size, then falling with distance: unit_size 2 at distance 8 gives
    // 0.25. A max_distance of 0 or less sets no cut-off.
    if (v.max_distance > 0.0f && d >= v.max_distance)
        att = 0.0f;
    else if (d > v.unit_size)
        att = v.unit_size / d;
    // The cosine between the direction and the listener's right: 1 on the right, -1 on the left. A
    // voice at the listener's own spot has no direction and is centred.
    float pan = d > 1e-4f ? std::clamp(glm::dot(to / d, listener_right_), -1.0f, 1.0f) : 0.0f;
    // Constant power: both sides at 1/sqrt(2) in front, one side alone at the far left or right.
    float angle = (pan + 1.0f) * 0.5f * HALF_PI_F;
    *left = att * std::cos(angle);
    *right = att * std::sin(angle);
}

// Adds one voice into the output; false once it has ended.
bool AudioMixer::mix_voice_(Voice& v, float gl, float gr, float* out, int frames) {
    if (v.generator) {
        const int ch = v.generator->channels();
        scratch_.assign(static_cast<size_t>(frames) * ch, 0.0f);
        v.generator->pull(scratch_.data(), frames);
        for (int f = 0; f < frames; ++f) {
            float l = scratch_[static_cast<size_t>(f) * ch];
            float r = ch == 2 ? scratch_[static_cast<size_t>(f) * ch + 1] : l;
            out[2 * f] += l * gl;
            out[2 * f + 1] += r * gr;
        }
        // A generator that runs dry plays silence and stays until it is stopped, as more frames
        // may be pushed.
        return true;
    }
    const AudioSample& s = *v.sample;
    const int n = s.frames();
    const int ch = s.channels;
    // Sample frames per output frame, which also converts the rate: 22050 Hz in a 44100 Hz mixer
    // steps by 0.5 at pitch 1.
    const double step = static_cast<double>(v.pitch) * s.rate / rate_;
    for (int f = 0; f < frames; ++f) {
        if (v.cursor >= n) {
            if (!v.loop) return false;
            // Keeping the overshoot holds the loop in time: 100.5 in 100 frames goes on at 0.5.
            v.cursor = std::fmod(v.cursor, static_cast<double>(n));
        }
        const int i0 = static_cast<int>(v.cursor);
        const float t = static_cast<float>(v.cursor - i0);
        int i1 = i0 + 1;
        // The last frame blends into the first when looping and otherwise into itself, which keeps
        // the read in range.
        if (i1 >= n) i1 = v.loop ? 0 : i0;
        float l = s.data[static_cast<size_t>(i0) * ch] * (1.0f - t) + s.data[static_cast<size_t>(i1) * ch] * t;
        float r = l;
        if (ch == 2)
            r = s.data[static_cast<size_t>(i0) * 2 + 1] * (1.0f - t) + s.data[static_cast<size_t>(i1) * 2 + 1] * t;
        out[2 * f] += l * gl;
        out[2 * f + 1] += r * gr;
        v.cursor += step;
    }
    // Reports the end in the same call that reaches it, so is_playing() doesn't wait for the next
    // mix.
    return v.loop || v.cursor < n;
}

void AudioMixer::mix(float* out, int frames) {
    // Voices add to the buffer, so it must start at zero.
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<float> chain(buses_.size(), 1.0f);
    // Worked out once per call and not through bus_chain_gain(), which would lock mutex_ again.
    for (size_t b = 0; b < buses_.size(); ++b) {
        float g = 1.0f;
        for (int p = static_cast<int>(b); p >= 0; p = buses_[p].send)
            g *= buses_[p].mute ? 0.0f : db_to_linear(buses_[p].volume_db);
        chain[b] = g;
    }
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = *it;
        // Skipped before mixing, so the cursor stays where it was.
        if (v.paused) {
            ++it;
            continue;
        }
        // Gains hold for the whole call; a new position or volume is heard from the next one.
        float gl = v.gain * chain[v.bus], gr = gl;
        if (v.positional) {
            float pl, pr;
            positional_gains_(v, &pl, &pr);
            gl *= pl;
            gr *= pr;
        }
        // Silent voices still move on, so they end on time.
        if (mix_voice_(v, gl, gr, out, frames))
            ++it;
        else
            it = voices_.erase(it);
    }
    for (size_t i = 0; i < static_cast<size_t>(frames) * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    frames_mixed_ += static_cast<uint64_t>(frames);
}

}  // namespace virla
