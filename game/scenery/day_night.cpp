#include "game/scenery/day_night.h"

#include "engine/render/material.h"

namespace virla {

void DayNight::set_snowy(float value) {
    snowy = value;
    ShaderGlobals::set("snowy", value);
}

}  // namespace virla
