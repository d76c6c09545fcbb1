#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Windows and sound without a display or a sound card, unless the caller chose a driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
