/*
 * Keeps one looping voice on the main mixer, swaps it between two songs and reports how far it has
 * played. set() records the song before it looks for a mixer, so the choice stands without sound,
 * and song_time() then runs on the caller's clock.
 */
#include "game/world/party_music.h"

#include "art/sound/party_songs.h"

namespace virla {

PartyMusic::~PartyMusic() {
    if (AudioMixer* mixer = AudioMixer::main(); mixer && voice_) mixer->stop(voice_);
}

PartyMusic::Song PartyMusic::wanted(bool fiesta, bool aboard, bool show_opening) {
    if (aboard && !show_opening) return Song::SAIL;
    return fiesta ? Song::PARTY : Song::NONE;
}

void PartyMusic::set(Song song) {
    // Asking again for the song already set changes nothing, so repeated calls don't restart it.
    if (song == song_) return;
    song_ = song;
    AudioMixer* mixer = AudioMixer::main();
    if (!mixer) return;
    if (voice_) mixer->stop(voice_);
    voice_ = 0;
    if (song == Song::NONE) return;
    VoiceParams params;
    params.bus = BUS;
    params.volume_db = VOLUME_DB;
    params.loop = true;
    voice_ = mixer->play(song == Song::PARTY ? art::songs::party_song() : art::songs::sail_song(), params);
}

double PartyMusic::position() const {
    AudioMixer* mixer = AudioMixer::main();
    if (!mixer || !voice_) return -1.0;
    return mixer->voice_seconds(voice_);
}

double PartyMusic::song_time(double since_entry) const {
    const double at = position();
    return at >= 0.0 ? at : since_entry;
}

}  // namespace virla
