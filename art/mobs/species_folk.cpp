// The folk on two legs: goblin, orc, witch, moss golem and the old root.
#include <algorithm>
#include <cmath>

#include "art/mobs/species.h"

namespace virla::art {

namespace {

using plans::Biped;

PatchFn cone(const glm::vec3& a, const glm::vec3& b, float ra, float rb, float flatten = 1.0f) {
    return tube({{a, ra, flatten}, {glm::mix(a, b, 0.5f), glm::mix(ra, rb, 0.45f), flatten}, {b, rb, flatten}});
}

// Thicknesses and colours for biped_body; lengths and joint positions come from the rig. flatten
// applies to the torso alone. The three paints have no default here, so a species sets them first,
// while hands and feet take one plain colour.
struct BipedLook {
    float torso_r = 0.16f, hip_r = 0.14f, flatten = 0.85f;
    float upper_arm_r = 0.05f, fore_r = 0.045f, hand_r = 0.05f;
    float thigh_r = 0.06f, shin_r = 0.05f, foot_r = 0.055f;
    Paint torso, arms, legs;
    Color hands, feet;
};

// Torso, arms, legs, hands and feet on a biped rig.
void biped_body(CreatureBody& b, const BipedLook& l) {
    const MobRig& r = b.rig();
    const glm::vec3 hips = r.at("Hips"), spine = r.at("Spine"), chest = r.at("Chest"), neck = r.at("Neck");
    // The torso is one tube over three bones, so it bends at the waist without a seam. Its rings
    // go from hip_r through the average of the two radii to torso_r and close in to 0.55 of that
    // at the neck: for the orc 0.24, 0.27, 0.3 and 0.165. The hips segment begins below the tube's
    // lower end, so that end still lies along a bone.
    b.bend({b.segment("Hips", hips - glm::vec3(0, 0.1f, 0), spine), b.segment("Spine", spine, chest),
            b.segment("Chest", chest, neck)},
           tube({{hips - glm::vec3(0, 0.04f, 0), l.hip_r, l.flatten},
                 {spine, glm::mix(l.hip_r, l.torso_r, 0.5f), l.flatten},
                 {chest, l.torso_r, l.flatten},
                 {neck, l.torso_r * 0.55f, l.flatten}}),
           l.torso, 20, 20);
    for (const char* side : {"Left", "Right"}) {
        const std::string s = side;
        const glm::vec3 ua = r.at(s + "UpperArm"), la = r.at(s + "LowerArm"), hd = r.at(s + "Hand");
        // hd - la is the forearm's direction. The chain is extended by a fifth of it, so the hand
        // bone gets a length and points on along the arm.
        b.chain({s + "UpperArm", s + "LowerArm", s + "Hand"}, hd + (hd - la) * 0.2f,
                tube({{ua, l.upper_arm_r * 1.1f}, {la, l.fore_r}, {hd, l.fore_r * 0.9f}}), l.arms, 12, 14);
        // The hand sits a quarter of the forearm past the wrist, in line with the arm whatever way
        // the rig's arms hang.
        b.rigid(s + "Hand", ellipsoid(hd + (hd - la) * 0.25f, glm::vec3(l.hand_r)), flat(l.hands), 12, 8);
        const glm::vec3 ul = r.at(s + "UpperLeg"), ll = r.at(s + "LowerLeg"), ft = r.at(s + "Foot");
        // The thigh starts 0.03 above its pivot to sink into the hips. The ankle ring is kept at
        // least its own radius above the ground by the max: with the golem's shin_r of 0.15 it
        // can't be lower than 0.135, so thick shins don't poke through the floor.
        b.chain({s + "UpperLeg", s + "LowerLeg", s + "Foot"}, ft + glm::vec3(0, -0.03f, 0.04f),
                tube({{ul + glm::vec3(0, 0.03f, 0), l.thigh_r}, {ll, l.shin_r}, {glm::vec3(ft.x, std::max(ft.y + 0.02f, l.shin_r * 0.9f), ft.z), l.shin_r * 0.9f}}),
                l.legs, 12, 12);
        // Height and half height are both 0.6 * foot_r, so the sole lies exactly at y = 0. Along z
        // the foot runs from one foot_r behind the ankle to two ahead: for the orc 0.09 and 0.18.
        b.rigid(s + "Foot", ellipsoid(glm::vec3(ft.x, l.foot_r * 0.6f, ft.z + l.foot_r * 0.5f),
                                     glm::vec3(l.foot_r, l.foot_r * 0.6f, l.foot_r * 1.5f)),
               flat(l.feet), 12, 8);
    }
}

}  // namespace

namespace species {

// p gives both the rig and the roles their proportions, so a change there reaches the skeleton and
// its movement together. The offsets written out below, such as those of the face and belt, are
// tuned by hand and don't follow.
CreatureModel goblin() {
    Biped p;
    p.hip_h = 0.36f;
    p.chest_h = 0.6f;
    p.head_h = 0.74f;
    p.shoulder_x = 0.14f;
    p.arm_len = 0.34f;
    p.hip_x = 0.07f;
    p.girth = 0.14f;
    p.blow = Biped::Blow::THROW;
    p.stride = 1.1f;
    CreatureModel m{"Goblin", plans::biped_rig(p), {}, {}};
    const Color skin(0.62f, 0.74f, 0.28f, 1), tunic(0.62f, 0.28f, 0.16f, 1), belt(0.3f, 0.2f, 0.12f, 1);
    CreatureBody b(m.rig);
    BipedLook l;
    l.torso_r = 0.13f;
    l.hip_r = 0.13f;
    l.upper_arm_r = 0.032f;
    l.fore_r = 0.028f;
    l.hand_r = 0.04f;
    l.thigh_r = 0.04f;
    l.shin_r = 0.033f;
    l.foot_r = 0.045f;
    // The belt is a band 0.05 high around y = 0.42, between the hips at 0.36 and the chest at 0.6.
    // The height is fixed, so it has to be moved along with hip_h.
    l.torso = [=](const glm::vec3& q) { return std::abs(q.y - 0.42f) < 0.025f ? belt : tunic; };
    // Sleeves on the upper arm, bare skin below. The axis points straight down, so the left arm's
    // pivot serves both arms, and the small last value keeps the cuff's edge crisp.
    l.arms = tipped(tunic, skin, m.rig.at("LeftUpperArm"), {0, -1, 0}, 0.1f, 0.01f);
    l.legs = flat(shade(skin, 0.85f));
    l.hands = skin;
    l.feet = belt;
    biped_body(b, l);
    const glm::vec3 head = m.rig.at("Head");
    // A big head with a long nose and long drooping ears.
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.14f, 0.01f), {0.16f, 0.15f, 0.15f}), flat(skin), 20, 14);
    // The root lies at z = 0.12, inside the head, whose front is at 0.16; about 0.09 of the nose
    // stands out.
    b.rigid("Head", cone(head + glm::vec3(0, 0.13f, 0.12f), head + glm::vec3(0, 0.08f, 0.25f), 0.04f, 0.015f), flat(shade(skin, 0.9f)), 12, 8);
    // Each ear starts inside the head at x = 0.13, rises to 0.2 at the middle ring and sinks back
    // to 0.17 at the tip, which gives the droop. With z as the width axis the flattened ears are
    // broad from front to back.
    for (float s : {1.0f, -1.0f})
        b.rigid("Head", tube({{head + glm::vec3(0.13f * s, 0.17f, 0.0f), 0.045f, 0.3f},
                             {head + glm::vec3(0.24f * s, 0.2f, -0.03f), 0.03f, 0.3f},
                             {head + glm::vec3(0.34f * s, 0.17f, -0.06f), 0.004f, 0.3f}},
                            true, true, glm::vec3(0, 0, 1)),
               flat(skin), 10, 10);
    // A pointed hood flopping back.
    b.rigid("Head", tube({{head + glm::vec3(0, 0.2f, -0.02f), 0.155f, 1.0f},
                         {head + glm::vec3(0, 0.3f, -0.08f), 0.08f},
                         {head + glm::vec3(0, 0.3f, -0.22f), 0.015f}}),
           flat(shade(tunic, 0.85f)), 16, 14);
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.08f, 0.12f), {0.06f, 0.018f, 0.02f}), flat(Color(0.3f, 0.12f, 0.1f, 1)), 10, 5);
    b.eyes("Head", head + glm::vec3(0.06f, 0.17f, 0.12f), 0.028f, {0.35f, 0.05f, 1.0f}, Color(0.95f, 0.75f, 0.1f, 1));
    // A stone ready in the throwing hand, and a sling pouch of them at the hip.
    const glm::vec3 hand = m.rig.at("RightHand"), fore = m.rig.at("RightLowerArm");
    // Placed half a forearm past the wrist, beyond the centre of the hand, which is at a quarter.
    // Bound to the hand bone, it moves with the throwing arm.
    b.rigid("RightHand", ellipsoid(hand + (hand - fore) * 0.5f + glm::vec3(0, 0, 0.03f), {0.034f, 0.03f, 0.032f}),
           flat(Color(0.56f, 0.55f, 0.52f, 1)), 10, 6);
    // Negative x is the right side, the same side as the throwing hand. It hangs on the hips, so
    // the swinging legs don't drag it along.
    b.rigid("Hips", ellipsoid(m.rig.at("Hips") + glm::vec3(-0.12f, 0.02f, 0.04f), {0.05f, 0.06f, 0.05f}), flat(belt), 12, 8);
    m.body = b.finish("goblin", mob_body_material());
    m.clips = role_library(m.rig, plans::biped_roles(p), mob_anims());
    return m;
}

CreatureModel orc() {
    Biped p;
    p.hip_h = 0.58f;
    p.chest_h = 1.0f;
    p.head_h = 1.28f;
    p.shoulder_x = 0.3f;
    p.arm_len = 0.62f;
    p.hip_x = 0.13f;
    p.girth = 0.26f;
    p.blow = Biped::Blow::CLUB;
    p.stride = 0.85f;
    CreatureModel m{"Orc", plans::biped_rig(p), {}, {}};
    const Color skin(0.36f, 0.52f, 0.34f, 1), leather(0.48f, 0.32f, 0.2f, 1), metal(0.62f, 0.62f, 0.66f, 1);
    CreatureBody b(m.rig);
    BipedLook l;
    l.torso_r = 0.3f;
    l.hip_r = 0.24f;
    l.flatten = 0.8f;
    l.upper_arm_r = 0.09f;
    l.fore_r = 0.085f;
    l.hand_r = 0.09f;
    l.thigh_r = 0.1f;
    l.shin_r = 0.08f;
    l.foot_r = 0.09f;
    // Leather up to y = 0.78, about halfway between the hips at 0.58 and the chest at 1.0, and
    // bare skin above.
    l.torso = [=](const glm::vec3& q) { return q.y < 0.78f ? leather : skin; };
    l.arms = flat(skin);
    // The darker boot colour starts at the fixed height of 0.3 and goes down; with a distance of 0
    // the change lies right at that point.
    l.legs = tipped(leather, shade(leather, 0.6f), {0, 0.3f, 0}, {0, -1, 0}, 0.0f, 0.02f);
    l.hands = skin;
    l.feet = shade(leather, 0.6f);
    biped_body(b, l);
    const glm::vec3 head = m.rig.at("Head"), chest = m.rig.at("Chest");
    // Shoulders like boulders, with a pauldron on the left.
    for (float s : {1.0f, -1.0f})
        b.rigid("Chest", ellipsoid(chest + glm::vec3(0.25f * s, 0.14f, 0), {0.15f, 0.13f, 0.15f}), flat(skin), 16, 10);
    // Bound to the upper arm, while the shoulders belong to the chest, so the plate lifts with the
    // arm. The x offset of 0.03 points outward on the left side only; a copy for the right would
    // need it negated.
    b.rigid("LeftUpperArm", ellipsoid(m.rig.at("LeftUpperArm") + glm::vec3(0.03f, 0.06f, 0), {0.16f, 0.09f, 0.16f}), flat(metal), 16, 8);
    // A small head set low, jaw forward with tusks.
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.08f, 0.05f), {0.14f, 0.14f, 0.13f}), flat(skin), 18, 12);
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.01f, 0.11f), {0.12f, 0.07f, 0.09f}), flat(shade(skin, 0.92f)), 14, 8);
    for (float s : {1.0f, -1.0f}) {
        b.rigid("Head", cone(head + glm::vec3(0.06f * s, 0.02f, 0.17f), head + glm::vec3(0.08f * s, 0.1f, 0.2f), 0.02f, 0.004f),
               flat(Color(0.96f, 0.92f, 0.8f, 1)), 8, 6);
        b.rigid("Head", cone(head + glm::vec3(0.12f * s, 0.1f, 0.02f), head + glm::vec3(0.22f * s, 0.14f, -0.02f), 0.035f, 0.005f, 0.4f),
               flat(skin), 8, 8);
    }
    // A brow ridge reaching to z = 0.18, level with the eyes' fronts, which shades them from
    // above.
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.15f, 0.14f), {0.11f, 0.025f, 0.04f}), flat(shade(skin, 0.7f)), 12, 6);
    b.eyes("Head", head + glm::vec3(0.05f, 0.12f, 0.16f), 0.022f, {0.3f, 0.0f, 1.0f}, Color(0.85f, 0.15f, 0.1f, 1));
    // A big spiked club in the right hand, hanging down.
    const glm::vec3 hand = m.rig.at("RightHand");
    // In the rest pose the head of the club is 0.55 in front of the hand and 0.1 below it. The
    // spikes are placed from this point as well, so they follow if the club is made longer.
    const glm::vec3 tip = hand + glm::vec3(-0.02f, -0.1f, 0.55f);
    b.rigid("RightHand", tube({{hand + glm::vec3(0, -0.02f, -0.05f), 0.035f}, {glm::mix(hand, tip, 0.5f), 0.05f}, {tip, 0.1f}}),
           flat(Color(0.5f, 0.34f, 0.2f, 1)), 12, 12);
    // Four spikes a quarter turn apart, in a ring around the club's length, which runs mostly
    // along z. k = 0 points to +x and k = 1 straight up, both leaning forward by 0.2. They start
    // at 0.07, inside the club's radius of 0.1, and end at about 0.15.
    for (int k = 0; k < 4; ++k) {
        const float a = k * 1.5708f;
        const glm::vec3 d(std::cos(a), std::sin(a), 0.2f);
        b.rigid("RightHand", cone(tip + d * 0.07f, tip + d * 0.15f, 0.025f, 0.003f), flat(metal), 6, 5);
    }
    m.body = b.finish("orc", mob_body_material());
    // Taken into a variable so that the timings can be changed before role_library reads them;
    // setting them afterwards would not alter clips already made. The longer attack gives the club
    // its weight.
    RoleSet roles = plans::biped_roles(p);
    roles.lengths.attack = 1.2f;
    roles.lengths.walk = 1.15f;
    roles.lengths.run = 0.7f;
    m.clips = role_library(m.rig, roles, mob_anims());
    return m;
}

CreatureModel witch() {
    Biped p;
    p.hip_h = 0.5f;
    p.chest_h = 0.86f;
    p.head_h = 1.02f;
    p.shoulder_x = 0.15f;
    p.arm_len = 0.42f;
    p.hip_x = 0.08f;
    p.girth = 0.18f;
    p.blow = Biped::Blow::THRUST;
    CreatureModel m{"Witch", plans::biped_rig(p), {}, {}};
    const Color robe(0.42f, 0.22f, 0.62f, 1), trim(0.85f, 0.75f, 0.35f, 1), skin(0.78f, 0.82f, 0.92f, 1);
    const Color hair(0.18f, 0.16f, 0.3f, 1);
    CreatureBody b(m.rig);
    BipedLook l;
    l.torso_r = 0.14f;
    l.hip_r = 0.15f;
    l.upper_arm_r = 0.045f;
    l.fore_r = 0.055f;
    l.hand_r = 0.035f;
    l.thigh_r = 0.05f;
    l.shin_r = 0.04f;
    l.foot_r = 0.05f;
    l.torso = flat(robe);
    l.arms = flat(robe);
    l.legs = flat(shade(robe, 0.6f));
    l.hands = skin;
    l.feet = Color(0.15f, 0.1f, 0.12f, 1);
    biped_body(b, l);
    // A long robe flaring to the ground, with a gold hem.
    const glm::vec3 hips = m.rig.at("Hips");
    // The robe is spread over the hips and both legs down to the feet, so a stride pushes the
    // cloth instead of breaking through it. With the hips alone it would swing as a stiff bell.
    std::vector<BoneSegment> skirt = {b.segment("Hips", hips, hips + glm::vec3(0, 0.2f, 0)),
                                      b.segment("LeftUpperLeg", m.rig.at("LeftUpperLeg"), m.rig.at("LeftLowerLeg")),
                                      b.segment("RightUpperLeg", m.rig.at("RightUpperLeg"), m.rig.at("RightLowerLeg")),
                                      b.segment("LeftLowerLeg", m.rig.at("LeftLowerLeg"), m.rig.at("LeftFoot")),
                                      b.segment("RightLowerLeg", m.rig.at("RightLowerLeg"), m.rig.at("RightFoot"))};
    // The profile runs from the hem (s = 0, radius 0.27, height 0.06) to above the hips (s = 1,
    // radius 0.15). The power of 0.7 narrows it faster near the ground: halfway up the radius is
    // 0.196 instead of 0.21, which gives the flare. Points below 0.11 take the trim, a hem 0.05
    // high.
    b.bend(skirt, lathe({0, 0, 0}, [&](float s) {
               const float y = glm::mix(0.06f, hips.y + 0.12f, s);
               return glm::vec2(glm::mix(0.27f, 0.15f, std::pow(s, 0.7f)), y);
           }, 0.9f),
           [=](const glm::vec3& q) { return q.y < 0.11f ? trim : robe; }, 20, 10);
    const glm::vec3 head = m.rig.at("Head");
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.1f, 0.01f), {0.12f, 0.12f, 0.11f}), flat(skin), 18, 12);
    // The hair is wider than the face but set 0.04 further back. Its front ends at z = 0.09 while
    // the face reaches 0.12, so it frames the face without covering it.
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.12f, -0.03f), {0.135f, 0.12f, 0.12f}), flat(hair), 16, 10);
    b.rigid("Head", cone(head + glm::vec3(0, 0.09f, 0.1f), head + glm::vec3(0, 0.05f, 0.19f), 0.025f, 0.01f), flat(skin), 10, 6);
    // The hat: a wide brim and a crooked cone.
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.2f, 0), {0.27f, 0.02f, 0.27f}), flat(shade(robe, 0.7f)), 24, 6);
    // The trim forms a hat band from 0.218 to 0.262 above the head pivot, just over the brim,
    // which ends at 0.22. The last ring is 0.14 back, which bends the tip.
    b.rigid("Head", tube({{head + glm::vec3(0, 0.2f, 0), 0.13f}, {head + glm::vec3(0, 0.38f, -0.03f), 0.07f},
                         {head + glm::vec3(0.0f, 0.55f, -0.14f), 0.01f}}),
           [=](const glm::vec3& q) { return std::abs(q.y - (head.y + 0.24f)) < 0.022f ? trim : shade(robe, 0.7f); }, 16, 14);
    b.eyes("Head", head + glm::vec3(0.045f, 0.12f, 0.095f), 0.022f, {0.35f, 0.0f, 1.0f}, Color(0.75f, 0.55f, 1.0f, 1),
           EyeGlow::ALWAYS);
    // A staff with a moon crystal, held in the right hand ("RightHand" is where spells leave).
    const glm::vec3 hand = m.rig.at("RightHand");
    b.rigid("RightHand", tube({{hand + glm::vec3(0, -0.4f, 0.04f), 0.018f}, {hand + glm::vec3(0, 0.55f, 0.04f), 0.022f}}),
           flat(Color(0.45f, 0.3f, 0.18f, 1)), 8, 12);
    // The crystal's centre is 0.62 above the hand with a half height of 0.07, so its lower end
    // meets the staff's top at 0.55. Change the staff's length and this has to move too.
    b.rigid("RightHand", ellipsoid(hand + glm::vec3(0, 0.62f, 0.04f), {0.05f, 0.07f, 0.05f}), flat(Color(0.8f, 0.7f, 1.0f, 1)), 12, 8);
    m.body = b.finish("witch", mob_body_material());
    m.clips = role_library(m.rig, plans::biped_roles(p), mob_anims());
    return m;
}

CreatureModel golem() {
    Biped p;
    p.hip_h = 0.45f;
    p.chest_h = 1.0f;
    p.head_h = 1.3f;
    p.shoulder_x = 0.42f;
    p.arm_len = 0.75f;
    p.hip_x = 0.18f;
    p.girth = 0.35f;
    p.blow = Biped::Blow::SLAM;
    p.stride = 0.7f;
    p.waddle = true;
    CreatureModel m{"Golem", plans::biped_rig(p), {}, {}};
    const Color stone(0.6f, 0.6f, 0.56f, 1), moss(0.36f, 0.62f, 0.22f, 1), rune(0.55f, 1.0f, 0.5f, 1);
    // Moss on everything that faces up.
    auto mossy = [=](float top) {
        // The inner function keeps copies of the height and both colours, so a paint can outlive
        // the mossy call that made it.
        return [=](const glm::vec3& q) {
            // h lies between -1 and 1 and shifts the moss line by up to 0.05, which makes its edge
            // ragged. For the torso, with top = 1.12, it wanders between 1.07 and 1.17.
            float h = std::sin(q.x * 21.0f) * std::sin(q.z * 17.0f + q.y * 9.0f);
            return q.y > top + 0.05f * h ? moss : stone;
        };
    };
    CreatureBody b(m.rig);
    BipedLook l;
    l.torso_r = 0.38f;
    l.hip_r = 0.3f;
    l.flatten = 0.75f;
    l.upper_arm_r = 0.13f;
    l.fore_r = 0.16f;
    l.hand_r = 0.17f;
    l.thigh_r = 0.14f;
    l.shin_r = 0.15f;
    l.foot_r = 0.15f;
    l.torso = mossy(1.12f);
    l.arms = mossy(0.95f);
    l.legs = flat(shade(stone, 0.9f));
    l.hands = shade(stone, 0.9f);
    l.feet = shade(stone, 0.85f);
    biped_body(b, l);
    const glm::vec3 head = m.rig.at("Head"), chest = m.rig.at("Chest");
    // Boulder shoulders with moss caps, a small blocky head sunk between them.
    for (float s : {1.0f, -1.0f}) {
        // The moss line is given in model height, so it is worked out from the chest. The
        // boulder's top is at chest.y + 0.37, and a line at + 0.28 leaves a cap of about 0.09.
        b.rigid("Chest", ellipsoid(chest + glm::vec3(0.36f * s, 0.2f, 0), {0.2f, 0.17f, 0.2f}), mossy(chest.y + 0.28f), 14, 10);
    }
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.06f, 0.08f), {0.15f, 0.13f, 0.14f}), mossy(head.y + 0.14f), 10, 8);
    // A darker ledge whose front reaches z = 0.2, right above the eyes, so that they look out from
    // under it.
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.13f, 0.14f), {0.13f, 0.03f, 0.06f}), flat(shade(stone, 0.7f)), 10, 5);
    b.eyes("Head", head + glm::vec3(0.06f, 0.08f, 0.2f), 0.028f, {0.2f, 0.0f, 1.0f}, rune, EyeGlow::ALWAYS);
    // A glowing rune on the chest.
    b.rigid("Chest", ellipsoid(chest + glm::vec3(0, 0.02f, 0.28f), {0.06f, 0.06f, 0.02f}), flat(rune), 10, 6);
    m.body = b.finish("golem", mob_body_material());
    // Longer steps in time suit the weight: walk and attack take 1.4 where the orc takes 1.15 and
    // 1.2. The changes have to come before the clips are made.
    RoleSet roles = plans::biped_roles(p);
    roles.lengths.attack = 1.4f;
    roles.lengths.walk = 1.4f;
    roles.lengths.run = 0.9f;
    roles.lengths.death = 1.6f;
    m.clips = role_library(m.rig, roles, mob_anims());
    return m;
}

CreatureModel tree() {
    Biped p;
    p.hip_h = 0.42f;
    p.chest_h = 1.05f;
    p.head_h = 1.35f;
    p.shoulder_x = 0.3f;
    p.arm_len = 0.7f;
    p.hip_x = 0.15f;
    p.girth = 0.3f;
    p.blow = Biped::Blow::SWEEP;
    p.stride = 0.6f;
    p.waddle = true;
    CreatureModel m{"Tree", plans::biped_rig(p), {}, {}};
    const Color bark(0.46f, 0.31f, 0.18f, 1), dark(0.3f, 0.2f, 0.12f, 1), leaf(0.3f, 0.6f, 0.25f, 1);
    const Color leaf_light(0.5f, 0.75f, 0.3f, 1), glow(1.0f, 0.75f, 0.25f, 1);
    // Bark grooves running up the trunk.
    Paint grooves = [=](const glm::vec3& q) {
        // The angle around the trunk times 7 gives seven grooves, and the height term makes them
        // twist slowly. The 7 has to be whole: atan2 jumps by a full turn at the back, and only a
        // whole multiple of that leaves the sine unchanged, so no seam shows.
        float a = std::atan2(q.x, q.z) * 7.0f + q.y * 2.0f;
        // The sine is above 0.6 for about 30% of its cycle, so the grooves are narrower than the
        // bark between them. A lower limit widens them.
        return std::sin(a) > 0.6f ? dark : bark;
    };
    CreatureBody b(m.rig);
    BipedLook l;
    l.torso_r = 0.26f;
    l.hip_r = 0.3f;
    l.flatten = 0.9f;
    l.upper_arm_r = 0.075f;
    l.fore_r = 0.05f;
    l.hand_r = 0.06f;
    l.thigh_r = 0.12f;
    l.shin_r = 0.1f;
    l.foot_r = 0.13f;
    // The same paint covers the torso, the legs and the trunk piece on the head. It depends on
    // position alone, so the grooves carry on from one part to the next.
    l.torso = grooves;
    l.arms = flat(bark);
    l.legs = grooves;
    l.hands = bark;
    l.feet = dark;
    biped_body(b, l);
    const glm::vec3 head = m.rig.at("Head");
    // The trunk goes on up into the crown: three leafy lumps.
    b.rigid("Head", tube({{head + glm::vec3(0, -0.05f, 0), 0.2f}, {head + glm::vec3(0, 0.25f, 0), 0.16f}}, false, true), grooves, 16, 8);
    // The offsets and the radii below are matched by index. Adding a lump means extending both
    // arrays and the loop's limit of 4.
    const glm::vec3 lumps[] = {{0.0f, 0.52f, -0.02f}, {0.24f, 0.4f, 0.02f}, {-0.24f, 0.42f, -0.04f}, {0.05f, 0.42f, -0.24f}};
    const float radius[] = {0.3f, 0.22f, 0.23f, 0.22f};
    // Each lump has its own colour line, 0.05 below its centre, so every one is lit on top. A
    // single height for the whole crown would leave the lower lumps dark.
    for (int i = 0; i < 4; ++i)
        b.rigid("Head", ellipsoid(head + lumps[i], glm::vec3(radius[i], radius[i] * 0.85f, radius[i])),
               belly(leaf_light, leaf, head.y + lumps[i].y - 0.05f, 0.12f), 18, 12);
    // A face in the bark: glowing knot eyes and a mouth hollow.
    b.eyes("Head", head + glm::vec3(0.08f, 0.08f, 0.17f), 0.035f, {0.25f, 0.0f, 1.0f}, glow, EyeGlow::ALWAYS);
    b.rigid("Head", ellipsoid(head + glm::vec3(0, -0.04f, 0.175f), {0.07f, 0.03f, 0.02f}), flat(Color(0.12f, 0.07f, 0.04f, 1)), 10, 6);
    // Twigs out of the branch arms.
    for (const char* side : {"Left", "Right"}) {
        // Compared as a std::string, because == on two const char pointers would compare addresses
        // and not the text.
        const float s = std::string(side) == "Left" ? 1.0f : -1.0f;
        const glm::vec3 hand = m.rig.at(std::string(side) + "Hand");
        for (int k = 0; k < 3; ++k) {
            // The twigs fan out with k: the first goes by (0.1, -0.1, -0.05) and the last by (0.2,
            // -0.18, 0.05), each then stretched by 1.6. Only x takes the sign s, which mirrors the
            // two hands.
            const glm::vec3 d(s * (0.1f + 0.05f * k), -0.1f - 0.04f * k, 0.05f * (k - 1));
            b.rigid(std::string(side) + "Hand", cone(hand, hand + d * 1.6f, 0.025f, 0.004f), flat(bark), 6, 6);
        }
        // A tuft of leaves at the elbow, pushed outward by s. It is bound to the forearm and
        // swings with the sweep.
        b.rigid(std::string(side) + "LowerArm", ellipsoid(m.rig.at(std::string(side) + "LowerArm") + glm::vec3(0.06f * s, 0.02f, 0),
                                                       {0.08f, 0.07f, 0.08f}),
               flat(leaf), 10, 8);
    }
    m.body = b.finish("tree", mob_body_material());
    // The slowest walk of these folk, 1.5 per cycle, goes with their shortest stride, 0.6. If one
    // is changed, check the other, as together they set how the steps look.
    RoleSet roles = plans::biped_roles(p);
    roles.lengths.attack = 1.3f;
    roles.lengths.walk = 1.5f;
    roles.lengths.run = 1.0f;
    roles.lengths.death = 1.7f;
    m.clips = role_library(m.rig, roles, mob_anims());
    return m;
}

}  // namespace species
}  // namespace virla::art
