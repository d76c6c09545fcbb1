#include "game/ui/touch_controls.h"

#include "engine/platform/launch_args.h"

namespace virla {

bool TouchControls::wanted() {
#if defined(__ANDROID__)
    return true;
#else
    // Desktop builds (and the web build until it can ask the browser) decide by the argument alone.
    return LaunchArgs::value("touch") == "1";
#endif
}

}  // namespace virla
