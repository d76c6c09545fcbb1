// The four-legged creatures: fox, wolf, deer and bear, and the ferret and boar pets.
#include <cmath>

#include "art/mobs/species.h"

namespace virla::art {

namespace {

using plans::Quad;

glm::vec3 mirror(const glm::vec3& p) { return {-p.x, p.y, p.z}; }

// A soft pointed cone (ears, snouts, antler tines) from `a` to `b`.
PatchFn cone(const glm::vec3& a, const glm::vec3& b, float ra, float rb, float flatten = 1.0f,
             const glm::vec3& width_axis = glm::vec3(1, 0, 0)) {
    // The middle ring sits at half the length but has done only 40% of the narrowing, so the sides
    // bulge a little. The fox's ear, from 0.05 to 0.004, is 0.0316 thick there, where a straight
    // cone would have 0.027.
    return tube({{a, ra, flatten}, {glm::mix(a, b, 0.5f), glm::mix(ra, rb, 0.4f), flatten}, {b, rb, flatten}}, true, true,
                width_axis);
}

// Spots: `spot` where a hashed grid cell's dot covers the point, above `min_y`.
Paint spotted(const Paint& base, const Color& spot, float cell, float min_y) {
    // The captures are copies, because the returned paint is called after the arguments of spotted
    // are gone.
    return [=](const glm::vec3& p) {
        if (p.y < min_y) return base(p);
        glm::vec3 g = p / cell;
        glm::vec3 c = glm::floor(g) + 0.5f;
        // The hash is taken from the cell's centre, not from the point, so all points of a cell
        // agree on whether it has a dot and how large that dot is.
        float h = std::fmod(std::abs(std::sin(glm::dot(c, glm::vec3(12.9898f, 78.233f, 37.719f))) * 43758.5453f), 1.0f);
        float d = glm::length(g - c);
        // Cells hashing to 0.35 or less stay plain. The others get a radius between 0.262 and 0.34
        // of a cell, about 0.024 to 0.031 at the deer's cell size of 0.09. Staying below half a
        // cell keeps a dot from being cut off at the border with the next cell.
        return d < 0.22f + 0.12f * h && h > 0.35f ? spot : base(p);
    };
}

// A pair of ears on the head: each a flattened cone from its base bone upward.
void ears(CreatureBody& b, const glm::vec3& left_base, const glm::vec3& left_tip, float r, const Paint& paint,
          const Paint& inner) {
    for (float side : {1.0f, -1.0f}) {
        // The rig must already hold both ear bones, so callers run add_pair("Ear", ...) before
        // they build the body.
        const std::string bone = side > 0 ? "LeftEar" : "RightEar";
        glm::vec3 a = left_base, t = left_tip;
        if (side < 0) {
            a = mirror(a);
            t = mirror(t);
        }
        // The width axis flips its x with the side, so the right ear is turned as the mirror image
        // of the left one rather than as a copy of it.
        b.rigid(bone, cone(a, t, r, r * 0.08f, 0.38f, glm::normalize(glm::vec3(side, 0, 0.25f))), paint, 12, 10);
        // The lining sits 0.012 further forward, has 60% of the radius and stops near 80% of the
        // height, which leaves a rim and the tip of the outer colour showing around it.
        b.rigid(bone, cone(a + glm::vec3(0, 0.01f, 0.012f), glm::mix(a, t, 0.8f) + glm::vec3(0, 0, 0.012f), r * 0.6f, r * 0.05f,
                          0.3f, glm::normalize(glm::vec3(side, 0, 0.25f))),
               inner, 10, 8);
    }
}

}  // namespace

// The rig inside b must come from the same Quad as q: joint positions are read from the rig, but
// the tail's bone count and its last step come from q. MobRig::at answers an unknown name with the
// origin, so a mismatch shows up as a stretched mesh and not as an error. Callers fill in the look
// first, then add the head and other details on top.
void quad_body(CreatureBody& b, const Quad& q, const QuadLook& look) {
    const MobRig& r = b.rig();
    const glm::vec3 hips = r.at("Hips"), spine = r.at("Spine"), chest = r.at("Chest");
    const glm::vec3 neck = r.at("Neck"), head = r.at("Head");
    // Torso from the rump to the breast.
    b.bend({b.segment("Hips", hips - glm::vec3(0, 0, look.rump_r), spine), b.segment("Spine", spine, chest),
            b.segment("Chest", chest, chest + glm::vec3(0, 0, look.chest_r))},
           tube({{hips - glm::vec3(0, -0.01f, look.rump_r * 0.3f), look.rump_r, look.flatten},
                 {spine, look.waist_r, look.flatten},
                 {chest, look.chest_r, look.flatten},
                 {chest + glm::vec3(0, 0.0f, look.chest_r * 0.35f), look.chest_r * 0.8f, look.flatten}}),
           look.torso, 20, 22);
    // Neck up into the head.
    b.bend({b.segment("Chest", chest, neck), b.segment("Neck", neck, head), b.segment("Head", head, head + glm::vec3(0, 0.02f, 0.05f))},
           tube({{chest + glm::vec3(0, 0.02f, 0), look.neck_r * 1.2f}, {neck, look.neck_r}, {head, look.neck_r * 0.9f}}),
           look.neck, 14, 12);
    // Legs to round paws.
    for (const char* side : {"Left", "Right"}) {
        for (const char* pair : {"Front", "Back"}) {
            // Side and pair make the prefix of the leg's three bones, for example
            // "LeftFrontUpper", "LeftFrontLower" and "LeftFrontFoot".
            const std::string s = std::string(side) + pair;
            const glm::vec3 up = r.at(s + "Upper"), lo = r.at(s + "Lower"), ft = r.at(s + "Foot");
            // The chain ends a little below and ahead of the foot joint, so that the last bone has
            // a length of its own. The tube in turn starts 0.04 above the upper joint, which sinks
            // the top of the leg into the torso.
            b.chain({s + "Upper", s + "Lower", s + "Foot"}, ft + glm::vec3(0, -0.02f, 0.02f),
                    tube({{up + glm::vec3(0, 0.04f, 0), look.upper_r * 1.25f},
                          {glm::mix(up, lo, 0.5f), look.upper_r},
                          {lo, look.lower_r * 1.1f},
                          {ft, look.lower_r}}),
                    look.legs, 12, 14);
            // The paw's centre height equals its vertical radius, so the sole meets y = 0 wherever
            // the ankle is. With the fox's paw_r of 0.032 both are 0.0224.
            b.rigid(s + "Foot", ellipsoid(glm::vec3(ft.x, look.paw_r * 0.7f, ft.z + look.paw_r * 0.3f),
                                         glm::vec3(look.paw_r, look.paw_r * 0.7f, look.paw_r * 1.3f)),
                   flat(look.paw), 12, 8);
        }
    }
    // Tail along its chain.
    if (q.tail_bones > 0) {
        std::vector<std::string> bones;
        std::vector<TubePoint> pts;
        for (int i = 1; i <= q.tail_bones; ++i) {
            bones.push_back("Tail" + std::to_string(i));
            // A radius list shorter than the chain repeats its last value. It needs at least one
            // entry, since the size minus one is unsigned and would wrap on an empty list.
            pts.push_back({r.at(bones.back()), look.tail_r[std::min<size_t>(i - 1, look.tail_r.size() - 1)]});
        }
        // The tail runs one more step past its last joint, so the last bone has skin to move and
        // even a tail of one bone gets the two points a tube is drawn between.
        const glm::vec3 end = r.at(bones.back()) + q.tail;
        pts.push_back({end, look.tail_r.back()});
        // The count along the tail grows with its bones, 32 for the fox's four and 8 for a single
        // one, so long tails still bend smoothly.
        b.chain(bones, end, tube(pts), look.tail, 12, 8 * q.tail_bones);
    }
}

namespace species {

// The steps here are shared by all the quad creatures: q shapes the rig, extra head bones are
// added, the look and quad_body cover the trunk, head parts follow, and finish and role_library
// fill the model. The same q goes to quad_rig, quad_body and quad_roles, so it must not change in
// between, or the mesh and the poses would no longer fit the rig.
CreatureModel fox() {
    Quad q;
    q.hip_h = 0.34f;
    q.shoulder_h = 0.36f;
    q.length = 0.4f;
    q.leg_x = 0.075f;
    q.neck = {0.0f, 0.13f, 0.11f};
    q.tail_bones = 4;
    q.tail = {0.0f, 0.025f, -0.12f};
    q.girth = 0.11f;
    q.stride = 1.1f;
    CreatureModel m{"Fox", plans::quad_rig(q), {}, {}};
    const glm::vec3 head = m.rig.at("Head");
    // The ear bones are placed from the head joint, so this has to follow quad_rig, and it comes
    // before the body is built on the rig.
    m.rig.add_pair("Ear", "Head", {0.06f, head.y + 0.07f, head.z - 0.02f});
    const Color orange(0.96f, 0.47f, 0.12f, 1), white(0.98f, 0.94f, 0.88f, 1), black(0.12f, 0.09f, 0.08f, 1);
    CreatureBody b(m.rig);
    QuadLook look;
    look.rump_r = 0.1f;
    look.waist_r = 0.085f;
    look.chest_r = 0.1f;
    look.flatten = 1.15f;
    look.neck_r = 0.065f;
    look.upper_r = 0.04f;
    look.lower_r = 0.022f;
    look.paw_r = 0.032f;
    // Five radii serve four bones: one at each joint and 0.025 at the end point. The swell to
    // 0.095 at the third joint makes the brush.
    look.tail_r = {0.045f, 0.075f, 0.095f, 0.085f, 0.025f};
    // The colour border hangs on the hip height, 0.34 - 0.04 = 0.30, so it moves along when the
    // legs are made longer or shorter.
    look.torso = belly(orange, white, q.hip_h - 0.04f, 0.05f);
    look.neck = tipped(orange, white, head + glm::vec3(0, -0.02f, 0), glm::vec3(0, -0.6f, 0.8f), 0.0f, 0.04f);
    look.legs = tipped(orange, black, {0, 0.2f, 0}, {0, -1, 0}, 0.0f, 0.04f);
    look.paw = black;
    // "Tail4" is the last bone at tail_bones = 4. With fewer bones the lookup would quietly return
    // the origin and the white tip would be measured from there.
    look.tail = tipped(orange, white, m.rig.at("Tail4"), {0, 0.1f, -1}, 0.02f, 0.05f);
    quad_body(b, q, look);
    // A round head with a long pointed snout, white cheeks and a black nose.
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.02f, 0.02f), {0.105f, 0.09f, 0.1f}),
           belly(orange, white, head.y - 0.01f, 0.03f), 20, 14);
    for (float s : {1.0f, -1.0f})
        b.rigid("Head", ellipsoid(head + glm::vec3(0.075f * s, -0.025f, 0.03f), {0.05f, 0.04f, 0.05f}), flat(white), 12, 8);
    b.rigid("Head", cone(head + glm::vec3(0, -0.005f, 0.07f), head + glm::vec3(0, -0.03f, 0.21f), 0.055f, 0.014f, 0.8f),
           belly(orange, white, head.y - 0.025f, 0.015f), 14, 10);
    b.rigid("Head", ellipsoid(head + glm::vec3(0, -0.025f, 0.215f), {0.018f, 0.015f, 0.014f}), flat(black), 10, 6);
    b.eyes("Head", head + glm::vec3(0.045f, 0.035f, 0.09f), 0.02f, {0.45f, 0.1f, 1.0f}, Color(0.16f, 0.1f, 0.06f, 1));
    ears(b, {0.06f, head.y + 0.06f, head.z - 0.02f}, {0.085f, head.y + 0.21f, head.z - 0.03f}, 0.05f,
         tipped(orange, black, {0, head.y + 0.16f, 0}, {0, 1, 0}, 0.0f, 0.02f), flat(white));
    // finish follows the last part added, so new shapes belong above this line.
    m.body = b.finish("fox", mob_body_material());
    m.clips = role_library(m.rig, plans::quad_roles(q), mob_anims());
    return m;
}

CreatureModel wolf() {
    Quad q;
    q.hip_h = 0.5f;
    q.shoulder_h = 0.56f;
    q.length = 0.58f;
    q.leg_x = 0.11f;
    q.neck = {0.0f, 0.15f, 0.15f};
    q.tail_bones = 3;
    q.tail = {0.0f, -0.06f, -0.14f};
    q.girth = 0.17f;
    CreatureModel m{"Wolf", plans::quad_rig(q), {}, {}};
    const glm::vec3 head = m.rig.at("Head");
    m.rig.add_pair("Ear", "Head", {0.07f, head.y + 0.08f, head.z - 0.04f});
    const Color grey(0.5f, 0.54f, 0.62f, 1), light(0.82f, 0.84f, 0.88f, 1), dark(0.26f, 0.28f, 0.34f, 1);
    CreatureBody b(m.rig);
    QuadLook look;
    look.rump_r = 0.13f;
    look.waist_r = 0.12f;
    look.chest_r = 0.16f;
    look.flatten = 1.3f;
    look.neck_r = 0.1f;
    look.upper_r = 0.058f;
    look.lower_r = 0.034f;
    look.paw_r = 0.045f;
    look.tail_r = {0.05f, 0.07f, 0.06f, 0.02f};
    // A dark saddle along the back over a light belly.
    Paint saddle = [=](const glm::vec3& p) {
        // Two blends are stacked by height. Light turns to grey from 0.44 to 0.52, and the next
        // line turns grey to dark from 0.63 to 0.68, so a point at 0.55 is plain grey. The bands
        // must not overlap, or the grey flank between belly and saddle would be lost.
        Color c = glm::mix(light, grey, smooth01((p.y - (q.hip_h - 0.06f)) / 0.08f));
        return glm::mix(c, dark, smooth01((p.y - (q.shoulder_h + 0.07f)) / 0.05f));
    };
    look.torso = saddle;
    look.neck = belly(grey, light, head.y - 0.08f, 0.05f);
    look.legs = flat(grey);
    look.paw = shade(grey, 0.8f);
    // The dark part starts from the middle bone of three, so this name depends on tail_bones as
    // well.
    look.tail = tipped(grey, dark, m.rig.at("Tail2"), {0, -0.4f, -1}, 0.05f, 0.05f);
    quad_body(b, q, look);
    // The ruff: a shaggy collar over the shoulders.
    const glm::vec3 chest = m.rig.at("Chest");
    // The collar is shared between the chest and neck bones, so it stretches when the neck turns
    // instead of tearing away from either. Its tilt of -0.5 radians about x leans the top back
    // towards the shoulders.
    b.bend({b.segment("Chest", chest, chest + glm::vec3(0, 0.1f, 0.05f)), b.segment("Neck", m.rig.at("Neck"), head)},
           ellipsoid(chest + glm::vec3(0, 0.07f, 0.06f), {0.17f, 0.17f, 0.13f}, glm::angleAxis(-0.5f, glm::vec3(1, 0, 0))),
           belly(grey, light, chest.y, 0.06f), 18, 12);
    // A broad head and a long square muzzle.
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.02f, 0.0f), {0.12f, 0.1f, 0.12f}), belly(grey, light, head.y - 0.03f, 0.04f), 20, 14);
    // Depth factors of 0.75 and 0.7 make the muzzle wider than it is tall. It ends 0.23 ahead of
    // the head joint, just behind the nose at 0.27.
    b.rigid("Head", tube({{head + glm::vec3(0, 0.0f, 0.07f), 0.07f, 0.75f}, {head + glm::vec3(0, -0.025f, 0.23f), 0.045f, 0.7f}}),
           belly(grey, light, head.y - 0.03f, 0.02f), 14, 10);
    b.rigid("Head", ellipsoid(head + glm::vec3(0, -0.01f, 0.27f), {0.025f, 0.02f, 0.018f}), flat(Color(0.1f, 0.1f, 0.12f, 1)), 10, 6);
    // Brows give the wolf its frown.
    for (float s : {1.0f, -1.0f})
        b.rigid("Head", ellipsoid(head + glm::vec3(0.05f * s, 0.065f, 0.085f), {0.04f, 0.015f, 0.025f},
                                 glm::angleAxis(0.35f * s, glm::vec3(0, 0, 1))),
               flat(dark), 10, 6);
    b.eyes("Head", head + glm::vec3(0.05f, 0.035f, 0.1f), 0.021f, {0.4f, 0.05f, 1.0f}, Color(0.9f, 0.75f, 0.2f, 1));
    ears(b, {0.07f, head.y + 0.07f, head.z - 0.04f}, {0.085f, head.y + 0.19f, head.z - 0.06f}, 0.05f, flat(dark),
         flat(Color(0.6f, 0.5f, 0.52f, 1)));
    m.body = b.finish("wolf", mob_body_material());
    m.clips = role_library(m.rig, plans::quad_roles(q), mob_anims());
    return m;
}

CreatureModel deer() {
    Quad q;
    q.hip_h = 0.76f;
    q.shoulder_h = 0.8f;
    q.length = 0.58f;
    q.leg_x = 0.09f;
    q.neck = {0.0f, 0.3f, 0.16f};
    q.tail_bones = 1;
    q.tail = {0.0f, -0.03f, -0.07f};
    q.girth = 0.16f;
    q.blow = Quad::Blow::CHARGE;
    q.stride = 0.9f;
    CreatureModel m{"Deer", plans::quad_rig(q), {}, {}};
    const glm::vec3 head = m.rig.at("Head");
    m.rig.add_pair("Ear", "Head", {0.07f, head.y + 0.04f, head.z - 0.03f});
    // The antlers get bones of their own under the head. Their rest position is the same offset
    // that the beams start from below, so a turn of the bone pivots at the antler's root; change
    // both together.
    m.rig.add_pair("Antler", "Head", {0.04f, head.y + 0.07f, head.z - 0.01f});
    const Color tan(0.74f, 0.5f, 0.28f, 1), cream(0.96f, 0.9f, 0.8f, 1), hoof(0.2f, 0.14f, 0.1f, 1);
    const Color antler(0.92f, 0.86f, 0.7f, 1);
    CreatureBody b(m.rig);
    QuadLook look;
    look.rump_r = 0.14f;
    look.waist_r = 0.12f;
    look.chest_r = 0.14f;
    look.flatten = 1.25f;
    look.neck_r = 0.06f;
    look.upper_r = 0.05f;
    look.lower_r = 0.022f;
    look.paw_r = 0.026f;
    look.tail_r = {0.04f, 0.045f};
    // The dots are laid over the finished belly paint and start at 0.76 + 0.04 = 0.80, which keeps
    // them on the back and off the pale underside.
    look.torso = spotted(belly(tan, cream, q.hip_h - 0.06f, 0.05f), cream, 0.09f, q.hip_h + 0.04f);
    look.neck = belly(tan, cream, q.shoulder_h + 0.05f, 0.1f);
    look.legs = flat(tan);
    look.paw = hoof;
    look.tail = flat(cream);
    quad_body(b, q, look);
    // A slender head with a soft muzzle.
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.02f, 0.02f), {0.075f, 0.075f, 0.09f}), flat(tan), 18, 12);
    b.rigid("Head", tube({{head + glm::vec3(0, 0.0f, 0.07f), 0.055f, 0.85f}, {head + glm::vec3(0, -0.035f, 0.19f), 0.035f, 0.8f}}),
           belly(tan, cream, head.y - 0.02f, 0.02f), 14, 10);
    b.rigid("Head", ellipsoid(head + glm::vec3(0, -0.03f, 0.225f), {0.022f, 0.018f, 0.014f}), flat(Color(0.12f, 0.08f, 0.07f, 1)), 10, 6);
    b.eyes("Head", head + glm::vec3(0.05f, 0.035f, 0.07f), 0.02f, {0.8f, 0.1f, 0.6f}, Color(0.12f, 0.07f, 0.05f, 1));
    // Broad ears out to the sides.
    ears(b, {0.06f, head.y + 0.05f, head.z - 0.03f}, {0.17f, head.y + 0.1f, head.z - 0.05f}, 0.045f, flat(tan),
         flat(Color(0.95f, 0.78f, 0.7f, 1)));
    // Antlers: a beam sweeping up and back with three tines.
    for (float s : {1.0f, -1.0f}) {
        const std::string bone = s > 0 ? "LeftAntler" : "RightAntler";
        // X mirrors an offset from the head, not a finished position, so it is applied before the
        // head is added.
        auto X = [s](glm::vec3 p) { return glm::vec3(p.x * s, p.y, p.z); };
        const glm::vec3 base = head + X({0.04f, 0.07f, -0.01f});
        const glm::vec3 mid = head + X({0.12f, 0.24f, -0.06f});
        const glm::vec3 top = head + X({0.16f, 0.42f, -0.02f});
        b.rigid(bone, tube({{base, 0.02f}, {mid, 0.016f}, {top, 0.007f}}), flat(antler), 8, 14);
        // The tines start on the lines between the beam's points, at 0.45 of the lower part, at
        // the bend and half way up the upper part. Each is thinner at its root than the beam
        // nearby, 0.011 against 0.016 at the bend, so the joint stays hidden inside the beam.
        b.rigid(bone, cone(glm::mix(base, mid, 0.45f), head + X({0.05f, 0.24f, 0.08f}), 0.012f, 0.004f), flat(antler), 8, 6);
        b.rigid(bone, cone(mid, head + X({0.08f, 0.38f, 0.06f}), 0.011f, 0.004f), flat(antler), 8, 6);
        b.rigid(bone, cone(glm::mix(mid, top, 0.5f), head + X({0.25f, 0.4f, -0.1f}), 0.01f, 0.003f), flat(antler), 8, 6);
    }
    m.body = b.finish("deer", mob_body_material());
    m.clips = role_library(m.rig, plans::quad_roles(q), mob_anims());
    return m;
}

CreatureModel bear() {
    Quad q;
    q.hip_h = 0.52f;
    q.shoulder_h = 0.6f;
    q.length = 0.62f;
    q.leg_x = 0.16f;
    q.neck = {0.0f, 0.06f, 0.2f};
    q.tail_bones = 1;
    q.tail = {0.0f, 0.0f, -0.05f};
    q.girth = 0.3f;
    // The kind of blow travels in q and reaches the clips through quad_roles; the mesh is built
    // without reading it.
    q.blow = Quad::Blow::SWIPE;
    q.stride = 0.8f;
    CreatureModel m{"Bear", plans::quad_rig(q), {}, {}};
    const glm::vec3 head = m.rig.at("Head");
    m.rig.add_pair("Ear", "Head", {0.1f, head.y + 0.12f, head.z - 0.03f});
    const Color brown(0.45f, 0.28f, 0.15f, 1), muzzle(0.78f, 0.6f, 0.4f, 1), dark(0.25f, 0.15f, 0.09f, 1);
    CreatureBody b(m.rig);
    QuadLook look;
    look.rump_r = 0.27f;
    look.waist_r = 0.27f;
    look.chest_r = 0.3f;
    // The torso is as deep as it is wide, unlike the wolf's at 1.3, so the bulk comes from the
    // large radii alone.
    look.flatten = 1.0f;
    look.neck_r = 0.17f;
    look.upper_r = 0.11f;
    look.lower_r = 0.085f;
    look.paw_r = 0.09f;
    look.tail_r = {0.06f, 0.05f};
    look.torso = flat(brown);
    look.neck = flat(brown);
    look.legs = tipped(brown, dark, {0, 0.25f, 0}, {0, -1, 0}, 0.0f, 0.08f);
    look.paw = dark;
    look.tail = flat(brown);
    quad_body(b, q, look);
    // The shoulder hump.
    const glm::vec3 chest = m.rig.at("Chest");
    // The hump hangs on the chest bone alone and keeps its shape while the torso around it bends.
    b.rigid("Chest", ellipsoid(chest + glm::vec3(0, 0.2f, -0.06f), {0.22f, 0.16f, 0.22f}), flat(shade(brown, 1.05f)), 18, 12);
    // A round head, round ears, a pale muzzle.
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.03f, 0.03f), {0.17f, 0.15f, 0.16f}), flat(brown), 20, 14);
    b.rigid("Head", ellipsoid(head + glm::vec3(0, -0.03f, 0.17f), {0.09f, 0.07f, 0.08f}), flat(muzzle), 16, 10);
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.0f, 0.245f), {0.035f, 0.025f, 0.02f}), flat(Color(0.08f, 0.06f, 0.05f, 1)), 10, 6);
    b.eyes("Head", head + glm::vec3(0.075f, 0.07f, 0.14f), 0.022f, {0.4f, 0.15f, 1.0f}, Color(0.06f, 0.04f, 0.03f, 1));
    for (float s : {1.0f, -1.0f}) {
        const std::string bone = s > 0 ? "LeftEar" : "RightEar";
        b.rigid(bone, ellipsoid(head + glm::vec3(0.11f * s, 0.15f, -0.02f), {0.055f, 0.055f, 0.03f}), flat(brown), 12, 8);
        // The inner disc reaches 0.005 + 0.01 = 0.015 ahead of the head joint and the outer one
        // -0.02 + 0.03 = 0.01, so the pale centre stands 0.005 proud and does not flicker through
        // the brown.
        b.rigid(bone, ellipsoid(head + glm::vec3(0.11f * s, 0.15f, 0.005f), {0.032f, 0.032f, 0.01f}), flat(muzzle), 10, 6);
    }
    m.body = b.finish("bear", mob_body_material());
    // The role set is kept in a variable because role_library reads the lengths while it samples,
    // so changes have to be made before that call. The blow still lands at 45% of the clip, now
    // 0.5625 s in, where the default 1 s attack would land at 0.45 s. Roles not set here keep
    // their default lengths.
    RoleSet roles = plans::quad_roles(q);
    roles.lengths.attack = 1.25f;
    roles.lengths.walk = 1.2f;
    roles.lengths.run = 0.7f;
    m.clips = role_library(m.rig, roles, mob_anims());
    return m;
}

CreatureModel ferret() {
    Quad q;
    q.hip_h = 0.15f;
    q.shoulder_h = 0.15f;
    q.length = 0.3f;
    q.leg_x = 0.045f;
    q.neck = {0.0f, 0.05f, 0.08f};
    q.tail_bones = 3;
    q.tail = {0.0f, 0.0f, -0.08f};
    q.girth = 0.05f;
    q.stride = 1.2f;
    CreatureModel m{"Huron", plans::quad_rig(q), {}, {}};
    const glm::vec3 head = m.rig.at("Head");
    m.rig.add_pair("Ear", "Head", {0.035f, head.y + 0.03f, head.z - 0.015f});
    const Color cream(0.95f, 0.88f, 0.74f, 1), sable(0.38f, 0.26f, 0.18f, 1), pink(0.95f, 0.65f, 0.65f, 1);
    CreatureBody b(m.rig);
    QuadLook look;
    look.rump_r = 0.06f;
    look.waist_r = 0.054f;
    look.chest_r = 0.058f;
    look.flatten = 1.0f;
    look.neck_r = 0.042f;
    look.upper_r = 0.028f;
    look.lower_r = 0.021f;
    look.paw_r = 0.025f;
    look.tail_r = {0.025f, 0.022f, 0.018f, 0.008f};
    // The direction points to -z, towards the tail, so the dark colour begins 0.05 behind the
    // origin and covers the rump while the breast stays cream.
    look.torso = tipped(cream, sable, {0, 0, 0}, {0, 0, -1}, 0.05f, 0.06f);
    look.neck = flat(cream);
    look.legs = flat(sable);
    look.paw = sable;
    look.tail = flat(sable);
    quad_body(b, q, look);
    // The skull's half-width of 0.042 is slightly less than the mask's 0.044, which lets the mask
    // show at the sides of the face.
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.005f, 0.015f), {0.042f, 0.036f, 0.05f}), flat(cream), 16, 10);
    // The bandit mask across the eyes.
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.012f, 0.03f), {0.044f, 0.016f, 0.04f}), flat(sable), 14, 6);
    b.rigid("Head", ellipsoid(head + glm::vec3(0, -0.005f, 0.066f), {0.012f, 0.01f, 0.008f}), flat(pink), 8, 5);
    b.eyes("Head", head + glm::vec3(0.022f, 0.015f, 0.052f), 0.01f, {0.4f, 0.1f, 1.0f}, Color(0.05f, 0.04f, 0.04f, 1));
    for (float s : {1.0f, -1.0f})
        b.rigid(s > 0 ? "LeftEar" : "RightEar", ellipsoid(head + glm::vec3(0.036f * s, 0.035f, -0.01f), {0.016f, 0.014f, 0.008f}),
               flat(cream), 8, 6);
    m.body = b.finish("huron", mob_body_material());
    RoleSet roles = plans::quad_roles(q);
    roles.lengths.walk = 0.6f;
    // At 0.8 s the bite of the shared timing falls at 0.36 s.
    roles.lengths.attack = 0.8f;
    // role_library goes through the names in pet_anims, so a role missing there gets no clip even
    // if the set can pose it.
    m.clips = role_library(m.rig, roles, pet_anims(false));
    return m;
}

CreatureModel boar() {
    Quad q;
    q.hip_h = 0.2f;
    q.shoulder_h = 0.22f;
    q.length = 0.26f;
    q.leg_x = 0.06f;
    q.neck = {0.0f, 0.02f, 0.1f};
    q.tail_bones = 1;
    q.tail = {0.0f, 0.03f, -0.04f};
    q.girth = 0.1f;
    q.blow = Quad::Blow::CHARGE;
    CreatureModel m{"Jabato", plans::quad_rig(q), {}, {}};
    const glm::vec3 head = m.rig.at("Head");
    m.rig.add_pair("Ear", "Head", {0.04f, head.y + 0.05f, head.z - 0.03f});
    const Color brown(0.55f, 0.36f, 0.22f, 1), stripe(0.82f, 0.66f, 0.44f, 1), snout(0.9f, 0.6f, 0.55f, 1);
    CreatureBody b(m.rig);
    QuadLook look;
    look.rump_r = 0.1f;
    look.waist_r = 0.105f;
    look.chest_r = 0.11f;
    look.flatten = 1.05f;
    look.neck_r = 0.08f;
    look.upper_r = 0.035f;
    look.lower_r = 0.022f;
    look.paw_r = 0.022f;
    look.tail_r = {0.012f, 0.008f};
    // The piglet's pale stripes along its back.
    Paint stripes = [=](const glm::vec3& p) {
        if (p.y < q.hip_h) return brown;
        // The absolute value makes both flanks match, and x counts stripe periods of 0.035
        // outwards from the spine.
        float x = std::abs(p.x) / 0.035f;
        // The first 40% of a period is pale, a band 0.014 wide: at 0.04 from the centre x is 1.14
        // and the point is striped, at 0.02 it is 0.57 and brown. The second test keeps a brown
        // line along the spine, so the innermost stripe runs only from 0.01 to 0.014.
        return x - std::floor(x) < 0.4f && std::abs(p.x) > 0.01f ? stripe : brown;
    };
    look.torso = stripes;
    look.neck = flat(brown);
    look.legs = flat(shade(brown, 0.8f));
    look.paw = Color(0.2f, 0.14f, 0.1f, 1);
    look.tail = flat(brown);
    quad_body(b, q, look);
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.0f, 0.02f), {0.075f, 0.07f, 0.08f}), flat(brown), 16, 12);
    b.rigid("Head", tube({{head + glm::vec3(0, -0.01f, 0.06f), 0.045f}, {head + glm::vec3(0, -0.02f, 0.12f), 0.035f}}, true, false),
           flat(brown), 12, 8);
    // The disc is centred 0.01 beyond the end of the snout tube and is slightly wider, 0.036
    // against 0.035, so from the front it hides the tube's end.
    b.rigid("Head", ellipsoid(head + glm::vec3(0, -0.02f, 0.13f), {0.036f, 0.03f, 0.012f}), flat(snout), 12, 6);
    for (float s : {1.0f, -1.0f})
        b.rigid("Head", cone(head + glm::vec3(0.03f * s, -0.04f, 0.1f), head + glm::vec3(0.045f * s, -0.005f, 0.125f), 0.008f, 0.002f),
               flat(Color(0.98f, 0.95f, 0.85f, 1)), 6, 5);
    b.eyes("Head", head + glm::vec3(0.035f, 0.025f, 0.06f), 0.012f, {0.5f, 0.1f, 1.0f}, Color(0.06f, 0.04f, 0.03f, 1));
    ears(b, {0.04f, head.y + 0.04f, head.z - 0.02f}, {0.07f, head.y + 0.1f, head.z - 0.0f}, 0.025f, flat(brown),
         flat(snout));
    m.body = b.finish("jabato", mob_body_material());
    // No lengths are changed, so the charge takes the default 1 s and lands at 0.45 s.
    m.clips = role_library(m.rig, plans::quad_roles(q), pet_anims(false));
    return m;
}

}  // namespace species
}  // namespace virla::art
