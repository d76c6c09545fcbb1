#pragma once
// Day and night of the world. Only the class-wide snow look lives here so far.

namespace virla {

class DayNight {
public:
    // Snow look of the world shaders, 0..1 (also written to the global shader value "snowy").
    static inline float snowy = 0.0f;
    static void set_snowy(float value);
};

}  // namespace virla
