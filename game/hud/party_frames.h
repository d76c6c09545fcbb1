#pragma once
// A column of small frames below the player's own, one per team mate whose avatar is in the
// world: name and level, hit and mana bars, and a head portrait re-taken every few seconds
// from the mate's avatar. It takes no input.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/weak_ref.h"
#include "engine/ui/control.h"

namespace virla {

class Camera3D;
class Label;
class RemotePlayer;
class ShaderRect;
class SubViewport;

class PartyFrames : public Control {
public:
    static constexpr double PHOTO_EVERY = 6.0;
    static constexpr double FIRST_PHOTO = 0.3;
    static constexpr double REFRESH = 0.25;
    static constexpr int PHOTO_SIZE = 96;
    static constexpr float PORTRAIT = 54.0f;
    static constexpr float BAR_WIDTH = 132.0f;
    static constexpr float ROW = 62.0f;
    static inline const Color HP_COLOR{0.86f, 0.2f, 0.22f, 1.0f};
    static inline const Color MP_COLOR{0.25f, 0.5f, 1.0f, 1.0f};

    PartyFrames();

    // The avatars of the team mates present now, in the session's order (the online
    // service's unless a test gives another).
    std::function<std::vector<RemotePlayer*>()> mates;

    struct Frame {
        WeakRef<RemotePlayer> mate;
        Control* box = nullptr;
        SubViewport* view = nullptr;
        Camera3D* camera = nullptr;
        ShaderRect* portrait = nullptr;
        Label* name = nullptr;
        Control* hp = nullptr;
        Control* mp = nullptr;
        double photo_left = FIRST_PHOTO;
        int photos = 0;
    };
    const std::map<std::string, Frame>& frames() const { return frames_; }
    // Where each frame stands, by user id, top to bottom.
    std::vector<std::string> order() const;
    // Keeps one frame per present mate (what happens every quarter second).
    void refresh();

protected:
    void process(double delta) override;

private:
    Frame make_frame_(RemotePlayer* mate);
    void take_photo_(Frame& f);
    std::map<std::string, Frame> frames_;
    double refresh_left_ = 0.0;
};

}  // namespace virla
