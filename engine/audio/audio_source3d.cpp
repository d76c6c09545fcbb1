/*
 * Ties scene nodes to mixer voices: a source keeps the id of its one voice, starts it with its
 * current settings and then pushes its position to it, while the listener node sends its place and
 * right axis.
 */
#include "engine/audio/audio_source3d.h"

namespace virla {

AudioSource3D::~AudioSource3D() { stop(); }

void AudioSource3D::play() {
    AudioMixer* m = mixer_();
    if (!m || !stream) return;
    // Ends the earlier voice first, because its id is about to be overwritten.
    stop();
    VoiceParams p;
    p.bus = bus;
    p.volume_db = volume_db;
    p.pitch = pitch;
    p.loop = loop;
    p.positional = true;
    p.position = global_position();
    p.unit_size = unit_size;
    p.max_distance = max_distance;
    voice_ = m->play(stream, p);
}

void AudioSource3D::stop() {
    AudioMixer* m = mixer_();
    if (m && voice_) m->stop(voice_);
    voice_ = 0;
}

bool AudioSource3D::is_playing() const {
    AudioMixer* m = mixer_();
    return m && voice_ && m->is_playing(voice_);
}

void AudioSource3D::sync() {
    AudioMixer* m = mixer_();
    if (m && voice_) m->set_voice_position(voice_, global_position());
}

void AudioSource3D::enter_tree() {
    // exit_tree() resets the id, so a node that re-enters the tree starts again.
    if (autoplay && !voice_) play();
}

void AudioListener3D::sync() {
    AudioMixer* m = mixer ? mixer : AudioMixer::main();
    if (m) m->set_listener(global_position(), global_basis()[0]);
}

}  // namespace virla
