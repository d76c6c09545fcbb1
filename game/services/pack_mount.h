#pragma once
// Whether the world region can be loaded: it ships with the program, or its package was
// mounted during this run. The world pack sets it; the data check and the menus read it.
namespace virla {

class PackMount {
public:
    PackMount() = delete;
    static bool available() { return loaded_ || shipped_; }
    // Whether this build ships the region (desktop: yes).
    static void set_shipped(bool shipped) { shipped_ = shipped; }
    // Whether a package bringing the region is mounted now.
    static void set_loaded(bool loaded) { loaded_ = loaded; }

private:
#ifdef __EMSCRIPTEN__
    // The web build leaves the world region out of its first download.
    static inline bool shipped_ = false;
#else
    // Desktop builds ship the world region with the program.
    static inline bool shipped_ = true;
#endif
    static inline bool loaded_ = false;
};

}  // namespace virla
