// Soft, floating and sea creatures: slime, ghost, jellyfish, crab, swordfish and whale.
#include <algorithm>
#include <cmath>

#include "art/mobs/species.h"

namespace virla::art {

namespace {

// The middle ring blends 45% of the way from ra to rb, so a narrowing spike stays slightly fuller
// than a straight cone. From 0.035 to 0.004, for example, the middle radius is 0.021, where a
// straight taper would give 0.0195.
PatchFn cone(const glm::vec3& a, const glm::vec3& b, float ra, float rb, float flatten = 1.0f,
             const glm::vec3& width_axis = glm::vec3(1, 0, 0)) {
    return tube({{a, ra, flatten}, {glm::mix(a, b, 0.5f), glm::mix(ra, rb, 0.45f), flatten}, {b, rb, flatten}}, true, true,
                width_axis);
}

}  // namespace

namespace species {

// The plan p feeds both blob_rig and blob_roles, so skeleton and clips come from the same numbers.
// Set its fields before the rig is built: a later change would reach the clips but not the bones.
// The other species functions keep the same order of plan, rig, body pieces, finish and clips.
CreatureModel slime() {
    plans::Blob p;
    p.height = 0.72f;
    p.girth = 0.42f;
    CreatureModel m{"Slime", plans::blob_rig(p), {}, {}};
    const Color green(0.42f, 0.84f, 0.3f, 1), light(0.7f, 0.96f, 0.5f, 1), deep(0.24f, 0.58f, 0.2f, 1);
    CreatureBody b(m.rig);
    const glm::vec3 body = m.rig.at("Body");
    // A drop shape: a flat round base with a soft rim, narrowing to a small curled peak.
    auto drop = lathe(body, [&](float s) {
        const float rim = 0.1f;
        if (s < rim) {
            // Maps s from 0 to 0.1 onto a quarter turn. At its end the radius is (0.8 + 0.2) *
            // 0.42 = 0.42 and the height 0.06 * 0.72 = 0.043, exactly where the upper part starts
            // at u = 0, so the two formulas meet without a step.
            const float a = s / rim * 1.5708f;
            return glm::vec2(p.girth * (0.8f * std::sin(a) + 0.2f * (1.0f - std::cos(a))), 0.06f * p.height * (1.0f - std::cos(a)));
        }
        const float u = (s - rim) / (1.0f - rim);
        // The side closes slowly at first and fast near the peak: the radius is still 0.35 at u =
        // 0.5 and reaches 0 at u = 1. The max keeps rounding from handing sqrt a negative number.
        const float r = p.girth * (1.0f - 0.1f * u) * std::sqrt(std::max(0.0f, 1.0f - std::pow(u, 2.2f)));
        // The height terms add up to p.height - body.y at the peak, and the test on s closes the
        // tip to exactly 0.
        return glm::vec2(s >= 1.0f ? 0.0f : r, 0.06f * p.height + u * (p.height * 0.94f - body.y));
    });
    // The skin follows Body and Top only. Head merely helps to place the end of the second
    // segment; the face pieces ride on it rigidly.
    b.bend({b.segment("Body", body, m.rig.at("Top")), b.segment("Top", m.rig.at("Top"), m.rig.at("Head") + glm::vec3(0, 0.1f, 0))},
           drop, belly(green, deep, 0.1f, 0.12f), 24, 18);
    b.rigid("Top", cone(body + glm::vec3(0, p.height * 0.86f, 0), body + glm::vec3(0, p.height * 1.0f, -0.06f), 0.06f, 0.02f),
           flat(green), 10, 6);
    // A glossy highlight on the upper side, and drips flowing down the skirt.
    b.rigid("Top", ellipsoid(body + glm::vec3(-0.12f, 0.42f, 0.2f), {0.07f, 0.05f, 0.035f},
                            glm::angleAxis(0.6f, glm::vec3(1, 0, 0))),
           flat(light), 10, 6);
    for (int k = 0; k < 5; ++k) {
        // Five steps of 1.25 radians make 6.25, just short of a full turn, so the drips are spaced
        // almost evenly. At 0.93 of the girth their centres lie just inside the skin.
        const float a = 0.7f + k * 1.25f;
        b.rigid("Body", ellipsoid(body + glm::vec3(std::sin(a) * p.girth * 0.93f, 0.035f, std::cos(a) * p.girth * 0.93f),
                                 {0.075f, 0.035f, 0.075f}),
               flat(deep), 10, 6);
    }
    // The eyes and mouth are placed at fixed coordinates, not as offsets from a joint or from p,
    // so a new height or girth means placing them again by hand.
    b.eyes("Head", glm::vec3(0.1f, 0.42f, 0.33f), 0.055f, {0.3f, 0.05f, 1.0f}, Color(0.05f, 0.12f, 0.05f, 1));
    b.rigid("Head", ellipsoid({0.0f, 0.31f, 0.36f}, {0.06f, 0.025f, 0.02f}), flat(Color(0.15f, 0.35f, 0.12f, 1)), 10, 5);
    m.body = b.finish("slime", mob_body_material());
    m.clips = role_library(m.rig, plans::blob_roles(p), mob_anims());
    return m;
}

CreatureModel ghost() {
    plans::Floater p;
    p.float_h = 0.45f;
    p.head_up = 0.32f;
    p.arm_x = 0.27f;
    // The bend list below names Tail1 to Tail3, so this count and that list have to change
    // together.
    p.tail_bones = 3;
    p.tail_len = 0.42f;
    p.girth = 0.3f;
    CreatureModel m{"Ghost", plans::floater_rig(p), {}, {}};
    const Color veil(0.34f, 0.3f, 0.52f, 1), hem(0.2f, 0.17f, 0.34f, 1), eye(0.65f, 0.9f, 1.0f, 1);
    CreatureBody b(m.rig);
    const glm::vec3 body = m.rig.at("Body"), head = m.rig.at("Head");
    // A hooded sheet: round crown, shoulders widening into a wavy hem that trails into the tail.
    b.bend({b.segment("Head", head, head + glm::vec3(0, 0.2f, 0)), b.segment("Body", body, head),
            b.segment("Tail1", m.rig.at("Tail1"), m.rig.at("Tail2")), b.segment("Tail2", m.rig.at("Tail2"), m.rig.at("Tail3")),
            b.segment("Tail3", m.rig.at("Tail3"), m.rig.at("Tail3") + glm::vec3(0, -0.1f, -0.05f))},
           [=](float a, float s) {
               // One turn round the sheet for a in 0 to 1, with angle 0 facing +z, the side the
               // face is on. s runs from the crown at 0 down to the hem at 1.
               const float th = a * 6.2831853f;
               const float y = glm::mix(head.y + 0.3f, body.y - 0.28f, s);
               // The first 30% opens like a dome, reaching 0.21 at s = 0.15 and 0.3 at s = 0.3,
               // where the straight widening to 0.34 takes over at the same radius. The floor of
               // 0.02 keeps the topmost ring from collapsing to a point.
               float r = s < 0.3f ? 0.3f * std::sin(std::max(0.02f, s / 0.3f) * 1.5708f) : glm::mix(0.3f, 0.34f, (s - 0.3f) / 0.7f);
               // The five waves fade in from zero at s = 0.75, which avoids a visible step in the
               // sheet.
               const float wave = s > 0.75f ? 0.05f * std::sin(th * 5.0f) * (s - 0.75f) / 0.25f : 0.0f;
               // Uses the same sine as the wave, so the parts that flare outward also hang lowest:
               // at the hem a crest has radius 0.39 and drops 0.08, while a trough has radius 0.29
               // and does not drop.
               const float drop = s > 0.8f ? (0.5f + 0.5f * std::sin(th * 5.0f)) * 0.08f * (s - 0.8f) / 0.2f : 0.0f;
               // The cosine weight is 0 at the front and 1 at the back, so only the rear is drawn
               // out, by up to 0.18, and the front of the sheet stays under the face.
               const float back = s > 0.5f ? -0.18f * smooth01((s - 0.5f) / 0.5f) * (0.5f - 0.5f * std::cos(th)) : 0.0f;
               return glm::vec3(std::sin(th) * (r + wave), y - drop, std::cos(th) * (r + wave) * 0.9f + back);
           },
           belly(veil, hem, body.y - 0.1f, 0.15f), 24, 18);
    // Little arms.
    for (const char* side : {"Left", "Right"}) {
        const std::string s = side;
        b.chain({s + "Arm", s + "Hand"}, m.rig.at(s + "Hand") + glm::vec3(0, -0.03f, 0.03f),
                tube({{m.rig.at(s + "Arm"), 0.07f}, {m.rig.at(s + "Hand"), 0.04f}}), flat(veil), 10, 8);
    }
    // The ghost alone passes a glow mode; the other species here leave that argument at its
    // default.
    b.eyes("Head", head + glm::vec3(0.09f, 0.1f, 0.24f), 0.045f, {0.3f, 0.0f, 1.0f}, eye, EyeGlow::ALWAYS);
    b.rigid("Head", ellipsoid(head + glm::vec3(0, -0.02f, 0.265f), {0.05f, 0.04f, 0.02f}), flat(Color(0.06f, 0.04f, 0.1f, 1)), 10, 6);
    m.body = b.finish("ghost", mob_body_material());
    m.clips = role_library(m.rig, plans::floater_roles(p), mob_anims());
    return m;
}

CreatureModel jellyfish() {
    plans::Floater p;
    p.float_h = 0.75f;
    p.head_up = 0.2f;
    p.arm_x = 0.1f;
    p.tail_bones = 0;
    p.tail_len = 0.6f;
    p.tentacles = 6;
    p.tentacle_r = 0.2f;
    p.girth = 0.35f;
    CreatureModel m{"Jellyfish", plans::floater_rig(p), {}, {}};
    const Color bell(0.92f, 0.48f, 0.88f, 1), rim(0.72f, 0.28f, 0.75f, 1), spots(1.0f, 0.82f, 1.0f, 1);
    CreatureBody b(m.rig);
    const glm::vec3 body = m.rig.at("Body"), head = m.rig.at("Head");
    // The bell: a dome with a scalloped rim.
    b.rigid("Head", [=](float a, float s) {
        const float th = a * 6.2831853f;
        // A quarter turn from the pole at s = 0 to the rim at s = 1, which takes the height from
        // body.y + 0.29 down to body.y - 0.05.
        const float phi = s * 1.5708f;
        // Eight scallops of 5% switch on beyond s = 0.85, so the rim radius swings between 0.361
        // and 0.399 while the dome above stays round. The floor on phi keeps the ring at the pole
        // from having zero radius.
        const float r = 0.38f * std::sin(std::max(phi, 0.001f)) * (1.0f + 0.05f * std::sin(th * 8.0f) * (s > 0.85f ? 1.0f : 0.0f));
        return glm::vec3(std::sin(th) * r, body.y + 0.34f * std::cos(phi) - 0.05f, std::cos(th) * r);
    }, [=](const glm::vec3& q) {
        // The product passes 0.85 only where both sines are near 1 or both near -1, which gives
        // separate dots. One sits at x = z = 0.052, where both sines are 1.
        float d = std::sin(q.x * 30.0f) * std::sin(q.z * 30.0f);
        // The height test comes first, so spots never show on the rim band. That band begins at
        // about s = 0.87, close to where the scallops start.
        return q.y < body.y + 0.02f ? rim : d > 0.85f ? spots : bell;
    }, 24, 12);
    // The dome surface ends at its rim, so this flattened piece fills the underside.
    b.rigid("Head", ellipsoid(body + glm::vec3(0, -0.02f, 0), {0.34f, 0.06f, 0.34f}), flat(rim), 20, 6);
    for (int k = 0; k < p.tentacles; ++k) {
        // Turns the index into a letter: k = 0 gives TentacleA and k = 5 gives TentacleF, each
        // with joints numbered 1 to 3.
        const std::string base = std::string("Tentacle") + static_cast<char>('A' + k);
        const glm::vec3 a = m.rig.at(base + "1"), c = m.rig.at(base + "3");
        // The chain and the tube both run 0.2 below the third joint. Keep the two end points equal
        // when changing the length.
        b.chain({base + "1", base + "2", base + "3"}, c + glm::vec3(0, -0.2f, 0),
                tube({{a, 0.045f}, {m.rig.at(base + "2"), 0.035f}, {c, 0.025f}, {c + glm::vec3(0, -0.2f, 0), 0.008f}}),
                flat(k % 2 ? bell : rim), 8, 16);
    }
    b.eyes("Head", head + glm::vec3(0.1f, -0.03f, 0.3f), 0.04f, {0.25f, 0.0f, 1.0f}, Color(0.2f, 0.05f, 0.25f, 1));
    m.body = b.finish("jellyfish", mob_body_material());
    m.clips = role_library(m.rig, plans::floater_roles(p), mob_anims());
    return m;
}

CreatureModel crab() {
    plans::Crab p;
    p.body_h = 0.28f;
    p.width = 0.36f;
    p.girth = 0.14f;
    CreatureModel m{"Crab", plans::crab_rig(p), {}, {}};
    const Color shell(0.9f, 0.32f, 0.16f, 1), under(0.98f, 0.78f, 0.6f, 1), tip(0.3f, 0.12f, 0.08f, 1);
    CreatureBody b(m.rig);
    const glm::vec3 body = m.rig.at("Body"), head = m.rig.at("Head");
    // A wide flat shell.
    b.rigid("Body", ellipsoid(body + glm::vec3(0, 0.04f, 0), {0.36f, 0.14f, 0.27f}), belly(shell, under, body.y, 0.04f), 24, 12);
    for (const char* side : {"Left", "Right"}) {
        const std::string s = side;
        // Left is +x. Multiplying the x offsets by sx mirrors one set of numbers to both sides.
        const float sx = s == "Left" ? 1.0f : -1.0f;
        // Legs: two bends each down to a point.
        for (int i = 1; i <= 3; ++i) {
            const std::string leg = s + "Leg" + std::to_string(i);
            const glm::vec3 a = m.rig.at(leg);
            // The -a.y term cancels the height of the hip, so the foot ends at y = 0.01 whatever
            // body_h is.
            const glm::vec3 knee = a + glm::vec3(sx * 0.18f, 0.08f, 0.0f), foot = a + glm::vec3(sx * 0.3f, -a.y + 0.01f, -0.02f);
            // The whole leg hangs on one bone. The knee is only a shape in the tube and does not
            // bend in a clip.
            b.rigid(leg, tube({{a, 0.035f}, {knee, 0.03f}, {foot, 0.008f}}), tipped(shell, tip, foot, a - foot, -0.1f, 0.05f), 8, 12);
        }
        // Big claws: an arm and a two-fingered pincer.
        const glm::vec3 arm = m.rig.at(s + "ClawArm"), claw = m.rig.at(s + "Claw");
        b.rigid(s + "ClawArm", tube({{arm, 0.05f}, {claw, 0.045f}}), flat(shell), 10, 10);
        b.rigid(s + "Claw", ellipsoid(claw + glm::vec3(0, 0.0f, 0.08f), {0.09f, 0.07f, 0.12f}), flat(shell), 14, 10);
        // Both fingers ride on the Claw bone, so the pincer turns as one piece with a fixed gap.
        // The paint limits 0.25 and 0.22 lie 0.05 short of the finger ends at 0.3 and 0.27; shift
        // them if a finger changes length.
        b.rigid(s + "Claw", cone(claw + glm::vec3(sx * 0.02f, 0.03f, 0.16f), claw + glm::vec3(0, 0.03f, 0.3f), 0.045f, 0.008f),
               tipped(shell, tip, claw, {0, 0, 1}, 0.25f, 0.04f), 8, 8);
        b.rigid(s + "Claw", cone(claw + glm::vec3(sx * 0.02f, -0.03f, 0.16f), claw + glm::vec3(sx * 0.02f, -0.03f, 0.27f), 0.035f, 0.008f),
               tipped(shell, tip, claw, {0, 0, 1}, 0.22f, 0.04f), 8, 8);
        // Eyes on stalks.
        const glm::vec3 stalk = head + glm::vec3(sx * 0.08f, 0.0f, 0.0f);
        b.rigid("Head", tube({{stalk, 0.02f}, {stalk + glm::vec3(0, 0.12f, 0.02f), 0.018f}}), flat(shell), 8, 6);
    }
    // The x of 0.08 matches the stalks above and the height is 0.03 over their tops, so eyes and
    // stalks have to move together.
    b.eyes("Head", head + glm::vec3(0.08f, 0.15f, 0.03f), 0.035f, {0.2f, 0.2f, 1.0f}, Color(0.06f, 0.04f, 0.04f, 1));
    m.body = b.finish("crab", mob_body_material());
    m.clips = role_library(m.rig, plans::crab_roles(p), mob_anims());
    return m;
}

CreatureModel swordfish() {
    plans::Fish p;
    p.swim_h = 0.55f;
    p.length = 1.3f;
    p.fin_x = 0.12f;
    p.girth = 0.2f;
    CreatureModel m{"Swordfish", plans::fish_rig(p), {}, {}};
    const Color blue(0.16f, 0.34f, 0.72f, 1), silver(0.85f, 0.88f, 0.94f, 1), dark(0.1f, 0.18f, 0.42f, 1);
    CreatureBody b(m.rig);
    const glm::vec3 body = m.rig.at("Body"), head = m.rig.at("Head"), t1 = m.rig.at("Tail1"), t2 = m.rig.at("Tail2");
    const float h = p.swim_h;
    // The Body segment starts at Tail1 instead of the Body joint, so the four segments cover the
    // fish from nose to tail without a gap. The ring radii in the tube are plain numbers: changing
    // p.girth alone does not resize the skin.
    b.bend({b.segment("Head", head, head + glm::vec3(0, 0, 0.2f)), b.segment("Body", t1, head), b.segment("Tail1", t1, t2),
            b.segment("Tail2", t2, t2 + glm::vec3(0, 0, -0.2f))},
           tube({{glm::vec3(0, h, 0.58f), 0.06f, 1.2f},
                 {head, 0.17f, 1.25f},
                 {body, 0.2f, 1.25f},
                 {t1, 0.15f, 1.2f},
                 {t2, 0.07f, 1.3f},
                 {t2 + glm::vec3(0, 0, -0.12f), 0.035f, 1.4f}}),
           belly(blue, silver, h - 0.04f, 0.05f), 18, 30);
    // The sword.
    b.rigid("Head", cone(glm::vec3(0, h + 0.01f, 0.6f), glm::vec3(0, h + 0.02f, 1.25f), 0.035f, 0.004f, 0.5f), flat(dark), 10, 10);
    // A tall sail along the back, a forked tail, side fins.
    b.rigid("Body", [=](float a, float s) {
        // The first half of a runs along the sail from front to back and the second half returns,
        // giving a thin sheet with two sides. Both a = 0.25 and a = 0.75 land on z = 0.025.
        const float z = glm::mix(0.3f, -0.25f, a < 0.5f ? a * 2.0f : 2.0f - a * 2.0f);
        // The sine runs from 0.2 at the rear to 2.6 at the front, so the sail is 0.08 high at the
        // back, 0.42 at its peak near z = 0.06 and 0.22 at the front.
        const float top = 0.42f * std::sin(glm::clamp((z + 0.25f) / 0.55f, 0.0f, 1.0f) * 2.4f + 0.2f);
        // Each side stands 0.012 off the centre at the base and 0 at the top, where the two meet
        // in a sharp edge.
        const float side = (a < 0.5f ? 1.0f : -1.0f) * 0.012f * (1.0f - s);
        return glm::vec3(side, h + 0.15f + top * s, z);
    }, flat(dark), 16, 6);
    // One sign serves two pairs: it flips y for the tail lobes and x for the side fins, with +1
    // being LeftFin.
    for (float s : {1.0f, -1.0f}) {
        b.rigid("Tail2", cone(t2 + glm::vec3(0, 0, -0.12f), t2 + glm::vec3(0, 0.3f * s, -0.32f), 0.05f, 0.006f, 0.25f,
                             glm::vec3(0, 0, 1)),
               flat(dark), 8, 8);
        b.rigid(s > 0 ? "LeftFin" : "RightFin",
               cone(m.rig.at(s > 0 ? "LeftFin" : "RightFin"), m.rig.at(s > 0 ? "LeftFin" : "RightFin") + glm::vec3(0.2f * s, -0.1f, -0.12f),
                    0.04f, 0.006f, 0.3f, glm::vec3(0, 0, 1)),
               flat(dark), 8, 8);
    }
    b.eyes("Head", head + glm::vec3(0.12f, 0.05f, 0.12f), 0.03f, {1.0f, 0.0f, 0.3f}, Color(0.05f, 0.05f, 0.08f, 1));
    m.body = b.finish("swordfish", mob_body_material());
    m.clips = role_library(m.rig, plans::fish_roles(p), mob_anims());
    return m;
}

CreatureModel whale() {
    plans::Fish p;
    p.swim_h = 0.75f;
    p.length = 3.0f;
    p.fin_x = 0.55f;
    p.girth = 0.7f;
    p.blow = plans::Fish::Blow::SLAM;
    CreatureModel m{"Whale", plans::fish_rig(p), {}, {}};
    const Color navy(0.24f, 0.32f, 0.5f, 1), belly_c(0.78f, 0.82f, 0.86f, 1), groove(0.62f, 0.66f, 0.72f, 1);
    CreatureBody b(m.rig);
    const glm::vec3 body = m.rig.at("Body"), head = m.rig.at("Head"), t1 = m.rig.at("Tail1"), t2 = m.rig.at("Tail2");
    const float h = p.swim_h;
    Paint skin = [=](const glm::vec3& q) {
        // Everything above y = 0.5 is navy, so the groove test below applies to the underside
        // only.
        if (q.y > h - 0.25f) return navy;
        // Stripes repeat every 0.157 in x, and a sine above 0.5 fills a third of that, so each
        // groove is about 0.05 wide. The z test keeps them to the front half.
        return std::sin(q.x * 40.0f) > 0.5f && q.z > 0.0f ? groove : belly_c;
    };
    b.bend({b.segment("Head", head, head + glm::vec3(0, 0, 0.6f)), b.segment("Body", t1, head), b.segment("Tail1", t1, t2),
            b.segment("Tail2", t2, t2 + glm::vec3(0, 0, -0.5f))},
           tube({{glm::vec3(0, h - 0.05f, 1.45f), 0.42f, 0.95f},
                 {head, 0.7f, 0.95f},
                 {body, 0.72f, 0.95f},
                 {t1, 0.55f, 1.0f},
                 {t2, 0.2f, 1.1f},
                 {t2 + glm::vec3(0, 0.05f, -0.4f), 0.1f, 1.2f}}),
           skin, 24, 32);
    // Flukes, flippers, a blowhole and small eyes low on the head.
    for (float s : {1.0f, -1.0f}) {
        // The flukes start at the very point where the body tube ends; if that last ring moves,
        // move this point too or they come apart.
        b.rigid("Tail2", cone(t2 + glm::vec3(0, 0.05f, -0.4f), t2 + glm::vec3(0.65f * s, 0.12f, -0.8f), 0.16f, 0.03f, 0.2f,
                             glm::vec3(0, 0, 1)),
               flat(navy), 10, 8);
        const std::string fin = s > 0 ? "LeftFin" : "RightFin";
        b.rigid(fin, cone(m.rig.at(fin), m.rig.at(fin) + glm::vec3(0.6f * s, -0.3f, -0.25f), 0.16f, 0.04f, 0.3f, glm::vec3(0, 0, 1)),
               flat(navy), 10, 8);
    }
    // The 0.66 is chosen against the head ring's radius of 0.7 in the tube above, so it must
    // follow a change there.
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.66f, -0.05f), {0.07f, 0.03f, 0.05f}), flat(Color(0.1f, 0.12f, 0.2f, 1)), 10, 6);
    b.eyes("Head", head + glm::vec3(0.58f, -0.1f, 0.35f), 0.06f, {1.0f, 0.0f, 0.4f}, Color(0.05f, 0.05f, 0.1f, 1));
    m.body = b.finish("whale", mob_body_material());
    m.clips = role_library(m.rig, plans::fish_roles(p), mob_anims());
    return m;
}

// Uses the same Blob plan as slime(), with the skin again bent over Body and Top.
CreatureModel stand_in() {
    plans::Blob p;
    p.height = 0.8f;
    p.girth = 0.34f;
    CreatureModel m{"StandIn", plans::blob_rig(p), {}, {}};
    const Color grey(0.62f, 0.6f, 0.66f, 1), dark(0.4f, 0.38f, 0.44f, 1);
    CreatureBody b(m.rig);
    const glm::vec3 body = m.rig.at("Body");
    // A plain rounded pebble: nobody mistakes it for a species.
    auto pebble = lathe(body, [&](float s) {
        // The square root of a half sine gives blunt ends, and the last factor slims the top: at s
        // = 0.5 the radius is 0.34 * 0.9 = 0.306.
        const float r = p.girth * std::sqrt(std::sin(std::clamp(s, 0.0f, 1.0f) * 3.14159265f)) * (1.0f - 0.2f * s);
        // The ends are tested on s and not on r, because the sine of the rounded pi at s = 1 can
        // fall just below zero and make r NaN. Between the ends the radius never drops under 0.02.
        return glm::vec2(s <= 0.0f || s >= 1.0f ? 0.0f : std::max(r, 0.02f), s * p.height);
    });
    b.bend({b.segment("Body", body, m.rig.at("Top")), b.segment("Top", m.rig.at("Top"), m.rig.at("Head") + glm::vec3(0, 0.1f, 0))},
           pebble, belly(grey, dark, 0.12f, 0.1f), 20, 14);
    b.eyes("Head", glm::vec3(0.09f, 0.55f, 0.27f), 0.05f, {0.3f, 0.0f, 1.0f}, Color(0.1f, 0.1f, 0.12f, 1));
    m.body = b.finish("stand_in", mob_body_material());
    m.clips = role_library(m.rig, plans::blob_roles(p), mob_anims());
    return m;
}

}  // namespace species
}  // namespace virla::art
