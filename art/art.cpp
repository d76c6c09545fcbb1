#include "art/art.h"

#include "art/companions/companion_bodies.h"
#include "art/gear/gear_meshes.h"
#include "art/kitten/kitten_body.h"
#include "art/kitten/kitten_clips.h"
#include "art/mobs/mob_bodies.h"
#include "art/props/props.h"
#include "art/sound/sound_set.h"

namespace virla::art {

void install() {
    install_sounds();
    KittenBody::install();
    KittenClips::install();
    GearMeshes::install();
    MobBodies::install();
    CompanionBodies::install();
    Props::install();
}

}  // namespace virla::art
