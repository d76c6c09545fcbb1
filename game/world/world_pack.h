#pragma once
// The world package: the world region scene and its assets.
namespace virla {

class WorldPack {
public:
    // True when the world region scene can be loaded: it ships with the program
    // (desktop builds) or its package was mounted during this run.
    static bool available();
    static void set_mounted(bool mounted);
};

}  // namespace virla
