/*
 * Runs the installer of each art group in one fixed sequence, so a single call to install() covers
 * the whole set. Program::start and Program::check_data both make that call before they load the
 * game data, which gives the check the same registered paths as a real start.
 */
#include "art/art.h"

#include "art/companions/companion_bodies.h"
#include "art/fauna/sea_fauna.h"
#include "art/gear/gear_meshes.h"
#include "art/icons/talent_icons.h"
#include "art/kitten/kitten_body.h"
#include "art/kitten/camp_clips.h"
#include "art/kitten/kitten_clips.h"
#include "art/mobs/mob_bodies.h"
#include "art/props/fire_props.h"
#include "art/props/lagoon_plants.h"
#include "art/props/goose_art.h"
#include "art/props/props.h"
#include "art/sound/forest_loop.h"
#include "art/sound/guide_sounds.h"
#include "art/sound/sound_set.h"

namespace virla::art {

void install() {
    install_sounds();
    KittenBody::install();
    KittenClips::install();
    CampClips::install();
    install_forest_loop();
    GearMeshes::install();
    MobBodies::install();
    CompanionBodies::install();
    Props::install();
    FireProps::install();
    LagoonPlants::install();
    SeaFauna::install();
    GooseArt::install();
    TalentIcons::install();
    install_guide_sounds();
}

}  // namespace virla::art
