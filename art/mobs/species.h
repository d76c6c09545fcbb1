#pragma once
// The creatures of the art set: each a rig, one painted skinned body and its role clips.
#include <map>
#include <memory>
#include <string>

#include "art/art_registry.h"
#include "art/mobs/body_plans.h"
#include "art/mobs/creature_body.h"

namespace virla::art {

struct CreatureModel {
    std::string name;  // the scene root's name
    MobRig rig;
    MeshAsset body;
    ClipLibraryPtr clips;
};

// Role -> clip name of the mob models ("idle" -> "Idle", "hit" -> "HitReact", ...).
const std::map<std::string, std::string>& mob_anims();
// The same with the goose's own names ("attack" -> "Peck", "cast" -> "SpellCast").
const std::map<std::string, std::string>& goose_anims();
// The pets' clips: "Idle", "Walk" (or "Flying" for fliers) and "Attack".
std::map<std::string, std::string> pet_anims(bool flies);

namespace species {

// Forest beasts.
CreatureModel fox();
CreatureModel wolf();
CreatureModel deer();
CreatureModel bear();
// Folk on two legs.
CreatureModel goblin();
CreatureModel orc();
CreatureModel witch();
CreatureModel golem();
CreatureModel tree();
// Soft, floating and sea creatures.
CreatureModel slime();
CreatureModel ghost();
CreatureModel jellyfish();
CreatureModel crab();
CreatureModel swordfish();
CreatureModel whale();
// Birds.
CreatureModel owl();
CreatureModel chicken();
CreatureModel goose();
// The body used where a model is missing.
CreatureModel stand_in();
// Pets.
CreatureModel chick();
CreatureModel ferret();
CreatureModel boar();
CreatureModel owlet();
CreatureModel phoenix();

}  // namespace species

// What the four-legged bodies share: torso, neck, legs and tail on a quad rig.
struct QuadLook {
    float rump_r = 0.12f, waist_r = 0.11f, chest_r = 0.13f;
    float flatten = 1.1f;  // depth / width of the torso
    float neck_r = 0.07f;
    float upper_r = 0.055f, lower_r = 0.035f, paw_r = 0.045f;
    std::vector<float> tail_r = {0.05f, 0.06f, 0.05f, 0.02f};
    Paint torso, neck, legs, tail;
    Color paw;
};
void quad_body(CreatureBody& b, const plans::Quad& q, const QuadLook& look);

// The mob body material (the mob body shader over vertex colours), shared by every body.
MaterialPtr mob_body_material();

}  // namespace virla::art
