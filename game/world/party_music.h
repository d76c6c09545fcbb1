#pragma once
// The birthday area's one music player: the party song ashore at the party and through the
// opening of the lake show, the sailing song at sea, silence in the lagoon ashore. The song
// time (what the guests hop to) is the playing voice's position, else the seconds since the
// last entry.
#include <cstdint>

#include "engine/audio/mixer.h"

namespace virla {

class PartyMusic {
public:
    enum class Song { NONE, PARTY, SAIL };
    static constexpr const char* BUS = "Musica";
    static constexpr float VOLUME_DB = -4.0f;

    PartyMusic() = default;
    ~PartyMusic();
    PartyMusic(const PartyMusic&) = delete;
    PartyMusic& operator=(const PartyMusic&) = delete;

    // What should sound each frame once there is a boat: the sailing song aboard unless the
    // lake show is in its opening, else the party song at the party, else nothing.
    static Song wanted(bool fiesta, bool aboard, bool show_opening);

    // Sets the song, playing it from its start when it differs from the one set.
    void set(Song song);
    void stop() { set(Song::NONE); }
    Song song() const { return song_; }
    // Seconds into the playing song; -1 when nothing plays (or there is no mixer).
    double position() const;
    // The time the guests hop to: the playing position, else `since_entry`.
    double song_time(double since_entry) const;

private:
    Song song_ = Song::NONE;
    VoiceId voice_ = 0;
};

}  // namespace virla
