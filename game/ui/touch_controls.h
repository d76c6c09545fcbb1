#pragma once
// On-screen touch controls. For now only the question whether the game should
// behave as on a touch device.

namespace virla {

class TouchControls {
public:
    // True on the phone build, in a phone's browser on the web build, or with the
    // launch argument "touch=1"; false otherwise.
    static bool wanted();
};

}  // namespace virla
