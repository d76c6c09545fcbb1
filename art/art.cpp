#include "art/art.h"

#include "art/sound/sound_set.h"

namespace virla::art {

void install() {
    install_sounds();
}

}  // namespace virla::art
