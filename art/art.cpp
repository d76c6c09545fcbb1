#include "art/art.h"

#include "art/gear/gear_meshes.h"
#include "art/kitten/kitten_body.h"
#include "art/kitten/kitten_clips.h"
#include "art/sound/sound_set.h"

namespace virla::art {

void install() {
    install_sounds();
    KittenBody::install();
    KittenClips::install();
    GearMeshes::install();
}

}  // namespace virla::art
