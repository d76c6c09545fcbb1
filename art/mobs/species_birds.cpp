// Birds: the night owl, the hen and the goose, and the chick, owlet and phoenix pets.
#include <algorithm>
#include <cmath>

#include "art/mobs/species.h"

namespace virla::art {

namespace {

using plans::Bird;

// Builds a tapering, closed tube through three rings. The middle ring takes 45% of the way from ra
// to rb, so the sides bulge a little: an owl ear tuft going from 0.06 to 0.006 has 0.0357 halfway
// instead of 0.033. A flatten below 1 makes the section a blade, and width_axis says which way its
// broad side runs.
PatchFn cone(const glm::vec3& a, const glm::vec3& b, float ra, float rb, float flatten = 1.0f,
             const glm::vec3& width_axis = glm::vec3(1, 0, 0)) {
    return tube({{a, ra, flatten}, {glm::mix(a, b, 0.5f), glm::mix(ra, rb, 0.45f), flatten}, {b, rb, flatten}}, true, true,
                width_axis);
}

// A pale breast with dark flecks, the back in the main colour.
Paint spotted_breast(const Color& main, const Color& breast) {
    // Captures both colours by value, because the paint is called long after this function has
    // returned and its reference arguments may be gone.
    return [=](const glm::vec3& q) {
        if (q.z < 0.02f) return main;
        // The product of the two waves is high where both are near 1 or both near -1, so the
        // flecks fall in staggered rows. One peak lies at x = 0.0175, y = 0.0224, where both sines
        // are 1. Raising 0.7 towards 1 shrinks the flecks.
        return std::sin(q.x * 90.0f) * std::sin(q.y * 70.0f) > 0.7f ? main : breast;
    };
}

// The proportions and colours that bird_body turns into geometry; the bone positions come from the
// rig instead. The four paints have no default here, so a species has to set them before it calls
// bird_body.
struct BirdLook {
    glm::vec3 body_r{0.15f, 0.15f, 0.17f};
    float head_r = 0.09f;
    float neck_r = 0.0f;  // 0: the head sits on the body
    float beak_len = 0.06f;
    float wing_len = 0.18f;
    float leg_r = 0.012f;
    float tail_len = 0.1f;
    Paint body, head, wings, tail;
    Color beak, legs;
};

// Adds the parts shared by the birds, reading the pivots from the rig that b was made with. It
// looks bones up by the bird plan's names, so it has to run while the rig still carries them.
// Species add their own details to the same b afterwards.
void bird_body(CreatureBody& b, const BirdLook& l) {
    const MobRig& r = b.rig();
    const glm::vec3 body = r.at("Body"), head = r.at("Head"), neck = r.at("Neck"), hips = r.at("Hips");
    // The turn of -0.2 radians about x lifts the front of the body by about 11 degrees, so the
    // breast points slightly up. The hips and body segments share this one surface.
    b.bend({b.segment("Hips", hips, body), b.segment("Body", body, body + glm::vec3(0, l.body_r.y, 0))},
           ellipsoid(body + glm::vec3(0, -0.02f, 0), l.body_r, glm::angleAxis(-0.2f, glm::vec3(1, 0, 0))), l.body, 22, 14);
    // The neck starts inside the body at 1.4 times its radius, which hides the join, and it wears
    // the head's paint so that the two read as one piece. With neck_r at 0 the tube is skipped, as
    // it would have no thickness.
    if (l.neck_r > 0.0f)
        b.bend({b.segment("Body", body, neck), b.segment("Neck", neck, head), b.segment("Head", head, head + glm::vec3(0, 0.02f, 0))},
               tube({{body + glm::vec3(0, 0.04f, 0.04f), l.neck_r * 1.4f}, {neck, l.neck_r}, {head, l.neck_r * 0.9f}}), l.head, 12, 14);
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.02f, 0), glm::vec3(l.head_r, l.head_r * 0.95f, l.head_r)), l.head, 18, 12);
    // The beak's root sits at 0.8 of the head radius, inside the head, so no gap shows. What
    // sticks out is beak_len minus 0.2 * head_r: for the chicken 0.05 - 0.017 = 0.033. A beak_len
    // below that fifth would vanish in the head.
    b.rigid("Head", cone(head + glm::vec3(0, 0.0f, l.head_r * 0.8f), head + glm::vec3(0, -0.01f, l.head_r * 0.8f + l.beak_len),
                        l.head_r * 0.32f, 0.004f, 0.7f),
           flat(l.beak), 10, 8);
    // Left is on +x, so s mirrors the offsets and the roll while the side string picks the
    // matching bones. The two have to stay in step.
    for (float s : {1.0f, -1.0f}) {
        const std::string side = s > 0 ? "Left" : "Right";
        const glm::vec3 w = r.at(side + "Wing");
        // The folded wing hangs from its pivot: the centre is 0.45 wing_len below it and the half
        // height is 0.55, so before tilting it runs from 0.1 above to 1.0 below. The roll of 0.25
        // * s pushes the lower edge outward on both sides.
        b.rigid(side + "Wing", ellipsoid(w + glm::vec3(0.03f * s, -l.wing_len * 0.45f, -0.02f),
                                        glm::vec3(0.035f, l.wing_len * 0.55f, l.body_r.z * 0.7f),
                                        glm::angleAxis(0.25f * s, glm::vec3(0, 0, 1)) * glm::angleAxis(-0.3f, glm::vec3(1, 0, 0))),
               l.wings, 12, 10);
        const glm::vec3 leg = r.at(side + "Leg"), foot = r.at(side + "Foot");
        // The leg bends over two bones and narrows from 1.6 leg_r at the hip to leg_r at the foot.
        // The extra point just past the foot gives the last bone of the chain a length of its own.
        b.chain({side + "Leg", side + "Foot"}, foot + glm::vec3(0, -0.01f, 0.02f), tube({{leg, l.leg_r * 1.6f}, {foot, l.leg_r}}),
                flat(l.legs), 8, 8);
        // Three toes spread 0.02 to either side. Their heights are absolute (0.012 at the root,
        // 0.008 at the tip), not taken from the foot bone, so they lie near the ground at y = 0
        // whatever the rig's foot height is.
        for (float toe : {-0.5f, 0.0f, 0.5f})
            b.rigid(side + "Foot", cone(glm::vec3(foot.x, 0.012f, foot.z), glm::vec3(foot.x + toe * 0.04f, 0.008f, foot.z + 0.05f),
                                       l.leg_r * 0.9f, l.leg_r * 0.4f),
                   flat(l.legs), 6, 5);
    }
    const glm::vec3 tail = r.at("Tail");
    // tail_len is a half length here. The centre sits half of it behind the pivot, so the tail
    // reaches about 1.5 tail_len back and its front end is buried in the body. The turn of -0.5
    // radians makes the rear end droop.
    b.rigid("Tail", ellipsoid(tail + glm::vec3(0, 0.02f, -l.tail_len * 0.5f), glm::vec3(l.body_r.x * 0.6f, 0.03f, l.tail_len),
                             glm::angleAxis(-0.5f, glm::vec3(1, 0, 0))),
           l.tail, 12, 8);
}

}  // namespace

namespace species {

// The plan p is used twice, once for the rig and once for the movement roles, so both see the same
// proportions. In between, the parts are gathered in b and turned into the mesh by finish;
// anything added after that call would come too late for m.body.
CreatureModel owl() {
    Bird p;
    p.hip_h = 0.22f;
    p.body_h = 0.42f;
    p.neck = {0.0f, 0.22f, 0.02f};
    p.wing_x = 0.26f;
    p.leg_x = 0.08f;
    p.girth = 0.26f;
    p.blow = Bird::Blow::BUFFET;
    p.flies = true;
    CreatureModel m{"Owl", plans::bird_rig(p), {}, {}};
    const Color plum(0.34f, 0.28f, 0.42f, 1), face(0.82f, 0.76f, 0.66f, 1), chest(0.55f, 0.47f, 0.55f, 1);
    CreatureBody b(m.rig);
    BirdLook l;
    l.body_r = {0.27f, 0.3f, 0.25f};
    l.head_r = 0.2f;
    l.beak_len = 0.05f;
    l.wing_len = 0.36f;
    l.leg_r = 0.02f;
    l.tail_len = 0.12f;
    // Chevrons down the breast.
    l.body = [=](const glm::vec3& q) {
        // Keeps the pattern to the front of the breast; the sides and back stay plum.
        if (q.z < 0.1f) return plum;
        // The fractional part repeats a band every 1/14 of height, and the |x| term lowers it away
        // from the middle: at x = 0.1 a band sits 0.6/14 = 0.043 lower. On the centre line y = 0.5
        // gives 0 (plum) and y = 0.45 gives 0.3 (chest). The sum has to stay positive, since fmod
        // keeps the sign of its input.
        float v = std::fmod(q.y * 14.0f + std::abs(q.x) * 6.0f, 1.0f);
        return v < 0.25f ? plum : chest;
    };
    l.head = flat(plum);
    l.wings = flat(shade(plum, 0.85f));
    l.tail = flat(shade(plum, 0.8f));
    l.beak = Color(0.9f, 0.75f, 0.3f, 1);
    l.legs = Color(0.85f, 0.7f, 0.35f, 1);
    bird_body(b, l);
    const glm::vec3 head = m.rig.at("Head");
    // The facial disc, big amber eyes and ear tufts.
    for (float s : {1.0f, -1.0f}) {
        // Each disc is 0.1 in radius but only 0.075 off centre, so the two overlap by 0.05 in the
        // middle and merge into one face.
        b.rigid("Head", ellipsoid(head + glm::vec3(0.075f * s, 0.03f, 0.13f), {0.1f, 0.1f, 0.06f}), flat(face), 14, 8);
        b.rigid("Head", cone(head + glm::vec3(0.11f * s, 0.15f, 0.0f), head + glm::vec3(0.2f * s, 0.32f, -0.04f), 0.06f, 0.006f, 0.4f),
               flat(plum), 8, 8);
    }
    // The eye centre lies at z = 0.17, just behind the disc's front at 0.19, so a ball of radius
    // 0.05 stands out by 0.03. Moving the disc forward means moving the eyes with it.
    b.eyes("Head", head + glm::vec3(0.075f, 0.04f, 0.17f), 0.05f, {0.2f, 0.0f, 1.0f}, Color(1.0f, 0.7f, 0.15f, 1),
           EyeGlow::ALWAYS);
    m.body = b.finish("owl", mob_body_material());
    m.clips = role_library(m.rig, plans::bird_roles(p), mob_anims());
    return m;
}

CreatureModel chicken() {
    Bird p;
    p.hip_h = 0.2f;
    p.body_h = 0.34f;
    p.neck = {0.0f, 0.2f, 0.12f};
    p.wing_x = 0.14f;
    p.leg_x = 0.06f;
    p.girth = 0.16f;
    CreatureModel m{"Chicken", plans::bird_rig(p), {}, {}};
    const Color hen(0.78f, 0.46f, 0.2f, 1), cream(0.95f, 0.82f, 0.6f, 1), red(0.9f, 0.16f, 0.12f, 1);
    CreatureBody b(m.rig);
    BirdLook l;
    l.body_r = {0.16f, 0.15f, 0.2f};
    l.head_r = 0.085f;
    l.neck_r = 0.05f;
    l.beak_len = 0.05f;
    l.wing_len = 0.18f;
    l.tail_len = 0.12f;
    // The colour line is tied to body_h: 0.34 - 0.08 = 0.26, which is 0.06 below the body's centre
    // at 0.32. It follows along if the hen is made taller.
    l.body = belly(hen, cream, p.body_h - 0.08f, 0.05f);
    l.head = flat(hen);
    l.wings = flat(shade(hen, 0.85f));
    l.tail = flat(shade(hen, 0.6f));
    l.beak = Color(0.98f, 0.75f, 0.2f, 1);
    l.legs = Color(0.98f, 0.75f, 0.2f, 1);
    bird_body(b, l);
    // The comb's three knobs are placed from this pivot at z = 0.04, 0 and -0.04; the k == 1 term
    // adds 0.01 to the height of the middle one.
    const glm::vec3 head = m.rig.at("Head");
    // Comb and wattle.
    for (int k = 0; k < 3; ++k)
        b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.1f + 0.01f * (k == 1), 0.04f - 0.04f * k), {0.012f, 0.035f, 0.025f}), flat(red), 8, 6);
    b.rigid("Head", ellipsoid(head + glm::vec3(0, -0.055f, 0.07f), {0.015f, 0.03f, 0.015f}), flat(red), 8, 6);
    // Tail feathers raised high.
    const glm::vec3 tail = m.rig.at("Tail");
    // The feathers fan out by 0.06 to either side and rise 0.22. They are flattened to 0.3 with
    // the broad side across, so the fan shows from behind. They come on top of the drooping tail
    // that bird_body made.
    for (float a : {-0.3f, 0.0f, 0.3f})
        b.rigid("Tail", cone(tail, tail + glm::vec3(a * 0.2f, 0.22f, -0.1f), 0.035f, 0.01f, 0.3f, glm::vec3(1, 0, 0)),
               flat(shade(hen, 0.55f)), 8, 8);
    b.eyes("Head", head + glm::vec3(0.06f, 0.03f, 0.045f), 0.016f, {1.0f, 0.1f, 0.4f}, Color(0.05f, 0.04f, 0.03f, 1));
    m.body = b.finish("chicken", mob_body_material());
    // The library has to exist before the alias below can be taken from it. Both names then share
    // one clip, and if there is no "Idle" the alias is left out.
    m.clips = role_library(m.rig, plans::bird_roles(p), mob_anims());
    // The corral's audience plays this idle under the name "MonsterArmature|Idle" as well.
    if (ClipPtr idle = m.clips->get("Idle")) m.clips->add("MonsterArmature|Idle", idle);
    return m;
}

// The goose's bones carry the names `GooseFrenzy` turns (wing tips included); the body is built
// on the bird plan's names and renamed afterwards (the bone order stays, so the skin holds).
const std::map<std::string, std::string>& goose_bone_names() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. No two plan names share a target; if they did, renaming a pose would drop one of the
    // two entries.
    static const std::map<std::string, std::string> n = {
        {"Root", "rolvexrig_Root"},          {"Hips", "rolvexrig_Hips"},
        {"Body", "rolvexrig_Spine1"},        {"Neck", "rolvexrig_Neck"},
        {"Head", "rolvexrig_Head"},          {"LeftWing", "rolvexrig_LeftArm"},
        {"RightWing", "rolvexrig_RightArm"}, {"LeftWingTip", "rolvexrig_LeftForeArm"},
        {"RightWingTip", "rolvexrig_RightForeArm"}, {"Tail", "rolvexrig_Tail"},
        {"LeftLeg", "rolvexrig_LeftUpLeg"},  {"RightLeg", "rolvexrig_RightUpLeg"},
        {"LeftFoot", "rolvexrig_LeftFoot"},  {"RightFoot", "rolvexrig_RightFoot"}};
    return n;
}

std::string goose_bone(const std::string& plan_name) {
    // The two calls return the same map, which is what makes comparing the iterator with end()
    // valid. A name that isn't in the map comes back unchanged, so a bone added to the goose
    // without an entry here keeps its plan name in the rig and in the poses alike.
    auto it = goose_bone_names().find(plan_name);
    return it == goose_bone_names().end() ? plan_name : it->second;
}

// Copies the turns, moves and scales under the goose's bone names. Nothing else is carried over,
// so a new kind of channel in MobPose would need its own loop here.
MobPose renamed(const MobPose& p) {
    MobPose out;
    for (const auto& [k, v] : p.turn) out.turn[goose_bone(k)] = v;
    for (const auto& [k, v] : p.move) out.move[goose_bone(k)] = v;
    for (const auto& [k, v] : p.scale) out.scale[goose_bone(k)] = v;
    return out;
}

// The goose's spells and its fall: a honk gathered low and thrown up (SpellArea), wings
// flung wide (SpellBlast), a call with the neck stretched high (SpellSummon) and the
// tired goose sprawled on its belly, breathing (FallenIdle).
void goose_spells(RoleSet& set, const Bird& b) {
    set.roles["spell_area"] = [](float t, float len) {
        MobPose p;
        // t / len turns seconds into progress from 0 to 1. The poses below treat k as signed,
        // negative while gathering and positive on release: k = -0.5 turns the neck by +15
        // degrees, down, and k = 1 by -30, up.
        const float k = spell(t / len, 0.55f);
        p.add_turn("Body", {-18.0f * k, 0, 0});
        p.add_turn("Neck", {-30.0f * k, 0, 0});
        p.add_turn("Head", {-25.0f * k, 0, 0});
        // The absolute value opens the wings in both phases; a signed k would press them into the
        // body while the goose gathers.
        p.add_turn("LeftWing", {0, 0, 25.0f * std::abs(k)});
        p.add_turn("RightWing", {0, 0, -25.0f * std::abs(k)});
        return p;
    };
    set.roles["spell_blast"] = [](float t, float len) {
        MobPose p;
        const float k = spell(t / len, 0.5f);
        const float open = std::max(0.0f, k);
        // On release the wing opens by 80 degrees times k. While gathering, open is 0 and the
        // second term lifts it slightly: k = -0.5 gives +5 degrees on the left and -5 on the
        // right.
        p.add_turn("LeftWing", {0, -20.0f * open, 80.0f * open - 10.0f * std::min(0.0f, k)});
        p.add_turn("RightWing", {0, 20.0f * open, -80.0f * open + 10.0f * std::min(0.0f, k)});
        p.add_turn("LeftWingTip", {0, 0, 40.0f * open});
        p.add_turn("RightWingTip", {0, 0, -40.0f * open});
        // Leans forward while gathering (+6 degrees at k = -0.5) and back on release (-10 at k =
        // 1).
        p.add_turn("Body", {-10.0f * open + 12.0f * std::max(0.0f, -k), 0, 0});
        return p;
    };
    set.roles["spell_summon"] = [b](float t, float len) {
        MobPose p;
        const float u = t / len;
        // One rise and fall that ends early: the peak is at u = 0.417 and the neck is back at rest
        // by u = 0.833. Without the clamp the sine would go on below zero, to about -0.59 at the
        // end, and bend the neck the other way.
        const float up = std::sin(3.14159265f * std::clamp(u * 1.2f, 0.0f, 1.0f));
        p.add_turn("Neck", {-35.0f * up, 0, 0});
        p.add_turn("Head", {-30.0f * up, 10.0f * std::sin(u * 25.0f) * up, 0});
        p.add_move("Hips", {0, 0.04f * up, 0});
        // The flutter varies between 0.4 and 1 of the lift, so at full stretch the wings beat
        // between 20 and 50 degrees. Multiplying by up brings them to rest at both ends.
        p.add_turn("LeftWing", {0, 0, 50.0f * up * (0.7f + 0.3f * std::sin(u * 30.0f))});
        p.add_turn("RightWing", {0, 0, -50.0f * up * (0.7f + 0.3f * std::sin(u * 30.0f))});
        (void)b;
        return p;
    };
    set.roles["fallen_idle"] = [b](float t, float len) {
        MobPose p;
        // Runs between 0 and 1 twice per clip. The factor 2 has to stay a whole number: the clip
        // loops, and only then do its first and last pose agree, here both at 0.5.
        const float breathe = 0.5f + 0.5f * std::sin(6.2831853f * t / len * 2.0f);
        // Lowers the hips by 90% of the gap between hip height and girth. For the goose that is
        // (0.26 - 0.2) * 0.9 = 0.054, which lays the belly near the ground without pushing it far
        // under.
        p.add_move("Hips", {0, -(b.hip_h - b.girth) * 0.9f, 0});
        p.add_turn("Hips", {0, 0, 12.0f});
        p.add_turn("Body", {8.0f + 3.0f * breathe, 0, 0});
        p.add_turn("Neck", {55.0f, 0, 0});
        p.add_turn("Head", {20.0f, 15.0f, 0});
        p.add_turn("LeftWing", {0, 0, 35.0f});
        p.add_turn("RightWing", {0, 0, -20.0f});
        p.add_turn("LeftWingTip", {0, 0, 15.0f});
        p.add_turn("LeftLeg", {70.0f, 0, 0});
        p.add_turn("RightLeg", {70.0f, 0, 0});
        // The chest widens while it gets lower, so it seems to swell rather than grow. The scale
        // is set outright instead of added to, unlike the turns and moves.
        p.scale["Body"] = glm::vec3(1.0f + 0.03f * breathe, 1.0f - 0.02f * breathe, 1.0f);
        return p;
    };
    set.lengths.cast = 1.3f;
}

// Order matters here: the body and the poses are made with plan names, then the poses are wrapped,
// then the rig is renamed, and only then are the clips made. Looking up a plan name such as "Head"
// in m.rig has to happen before the rename.
CreatureModel goose() {
    Bird p;
    p.hip_h = 0.26f;
    p.body_h = 0.42f;
    p.neck = {0.0f, 0.42f, 0.2f};
    p.wing_x = 0.17f;
    p.leg_x = 0.07f;
    p.girth = 0.2f;
    // Held in a variable of its own, because the wing tips have to be in the rig before the model
    // and CreatureBody take it.
    MobRig plan = plans::bird_rig(p);
    // Wing tips: the primaries hang from each wing.
    plan.add_pair("WingTip", "Wing", {p.wing_x + 0.05f, p.body_h - 0.06f, -0.12f});
    CreatureModel m{"Ganso", plan, {}, {}};
    const Color white(0.97f, 0.97f, 0.95f, 1), grey(0.82f, 0.84f, 0.86f, 1), orange(1.0f, 0.55f, 0.12f, 1);
    CreatureBody b(m.rig);
    BirdLook l;
    l.body_r = {0.19f, 0.17f, 0.28f};
    l.head_r = 0.075f;
    l.neck_r = 0.045f;
    l.beak_len = 0.1f;
    l.wing_len = 0.2f;
    l.leg_r = 0.014f;
    l.tail_len = 0.1f;
    l.body = belly(white, grey, p.body_h - 0.1f, 0.06f);
    l.head = flat(white);
    l.wings = flat(grey);
    l.tail = flat(grey);
    l.beak = orange;
    l.legs = orange;
    bird_body(b, l);
    for (float s : {1.0f, -1.0f}) {
        const std::string side = s > 0 ? "Left" : "Right";
        const glm::vec3 tip = m.rig.at(side + "WingTip");
        b.rigid(side + "WingTip",
                ellipsoid(tip + glm::vec3(0.01f * s, -0.02f, -0.06f), glm::vec3(0.025f, 0.06f, 0.11f),
                          glm::angleAxis(0.2f * s, glm::vec3(0, 0, 1))),
                flat(shade(grey, 0.8f)), 10, 8);
    }
    const glm::vec3 head = m.rig.at("Head");
    b.rigid("Head", ellipsoid(head + glm::vec3(0, 0.01f, 0.09f), {0.03f, 0.022f, 0.02f}), flat(shade(orange, 0.8f)), 8, 5);
    b.eyes("Head", head + glm::vec3(0.05f, 0.03f, 0.035f), 0.015f, {1.0f, 0.1f, 0.5f}, Color(0.05f, 0.05f, 0.08f, 1));
    // The head bone is passed under its final name, since the rig will have been renamed by the
    // time the model is used.
    m.body = b.finish("ganso", mob_body_material(), goose_bone("Head"));
    RoleSet roles = plans::bird_roles(p);
    goose_spells(roles, p);
    // Every pose names the goose's own bones.
    for (auto& [role, fn] : roles.roles) {
        // A copy is needed because fn is overwritten on the next line. A wrapper that referred to
        // fn itself would end up calling itself without end.
        RolePoseFn inner = fn;
        fn = [inner](float t, float len) { return renamed(inner(t, len)); };
    }
    // Works on a copy of the bones and keeps their order, as the finished mesh relies on it. Names
    // and parents change together; otherwise a bone would point at a parent that no longer exists.
    std::vector<RigBone> bones = m.rig.bones();
    for (RigBone& bone : bones) {
        bone.name = goose_bone(bone.name);
        bone.parent = bone.parent.empty() ? "" : goose_bone(bone.parent);
    }
    m.rig = MobRig(std::move(bones));
    m.clips = role_library(m.rig, roles, goose_anims());
    struct Extra {
        const char* role;
        const char* clip;
        float length;
        bool loop;
    };
    for (const Extra& e : {Extra{"spell_area", "SpellArea", 1.3f, false}, Extra{"spell_blast", "SpellBlast", 1.2f, false},
                           Extra{"spell_summon", "SpellSummon", 1.4f, false}, Extra{"fallen_idle", "FallenIdle", 2.0f, true}}) {
        // at() throws if the role is missing, so the names in this list have to match those set in
        // goose_spells. The pose and length are copied into the clip's function, which then
        // doesn't depend on the loop's variables.
        const RolePoseFn pose = roles.roles.at(e.role);
        const float len = e.length;
        m.clips->add(e.clip, sampled_clip(m.rig, e.clip, len, e.loop, [pose, len](float t) { return pose(t, len); }));
    }
    return m;
}

CreatureModel chick() {
    Bird p;
    p.hip_h = 0.07f;
    p.body_h = 0.12f;
    p.neck = {0.0f, 0.09f, 0.02f};
    p.wing_x = 0.07f;
    p.leg_x = 0.03f;
    p.girth = 0.07f;
    CreatureModel m{"Pollito", plans::bird_rig(p), {}, {}};
    const Color yellow(1.0f, 0.86f, 0.22f, 1), light(1.0f, 0.95f, 0.6f, 1), orange(1.0f, 0.55f, 0.15f, 1);
    CreatureBody b(m.rig);
    BirdLook l;
    l.body_r = {0.075f, 0.07f, 0.08f};
    l.head_r = 0.06f;
    l.beak_len = 0.025f;
    l.wing_len = 0.06f;
    l.leg_r = 0.006f;
    l.tail_len = 0.03f;
    // The colour line is a fixed height, just under the body's centre at 0.1. It isn't tied to
    // body_h, so it has to be moved by hand if the chick's height changes.
    l.body = belly(yellow, light, 0.09f, 0.03f);
    l.head = flat(yellow);
    l.wings = flat(shade(yellow, 0.9f));
    l.tail = flat(yellow);
    l.beak = orange;
    l.legs = orange;
    bird_body(b, l);
    const glm::vec3 head = m.rig.at("Head");
    // A little tuft on top.
    b.rigid("Head", cone(head + glm::vec3(0, 0.06f, 0), head + glm::vec3(0, 0.1f, -0.02f), 0.015f, 0.003f), flat(yellow), 6, 5);
    b.eyes("Head", head + glm::vec3(0.03f, 0.03f, 0.045f), 0.012f, {0.5f, 0.1f, 1.0f}, Color(0.05f, 0.04f, 0.03f, 1));
    m.body = b.finish("pollito", mob_body_material());
    // The flag given to pet_anims agrees with p.flies: false for this walker, true for the owlet
    // and the phoenix.
    m.clips = role_library(m.rig, plans::bird_roles(p), pet_anims(false));
    return m;
}

CreatureModel owlet() {
    Bird p;
    p.hip_h = 0.1f;
    p.body_h = 0.18f;
    p.neck = {0.0f, 0.1f, 0.01f};
    p.wing_x = 0.11f;
    p.leg_x = 0.035f;
    p.girth = 0.1f;
    p.blow = Bird::Blow::BUFFET;
    p.flies = true;
    CreatureModel m{"Buho", plans::bird_rig(p), {}, {}};
    const Color tawny(0.72f, 0.5f, 0.28f, 1), face(0.96f, 0.9f, 0.78f, 1), dark(0.45f, 0.3f, 0.16f, 1);
    CreatureBody b(m.rig);
    BirdLook l;
    l.body_r = {0.11f, 0.12f, 0.1f};
    l.head_r = 0.09f;
    l.beak_len = 0.02f;
    l.wing_len = 0.14f;
    l.leg_r = 0.008f;
    l.tail_len = 0.05f;
    l.body = spotted_breast(tawny, face);
    l.head = flat(tawny);
    l.wings = flat(dark);
    l.tail = flat(dark);
    l.beak = Color(0.4f, 0.35f, 0.3f, 1);
    l.legs = Color(0.9f, 0.8f, 0.5f, 1);
    bird_body(b, l);
    const glm::vec3 head = m.rig.at("Head");
    // As on the big owl, the discs overlap in the middle: 0.045 in radius and 0.035 off centre.
    for (float s : {1.0f, -1.0f})
        b.rigid("Head", ellipsoid(head + glm::vec3(0.035f * s, 0.02f, 0.06f), {0.045f, 0.045f, 0.025f}), flat(face), 12, 8);
    b.eyes("Head", head + glm::vec3(0.035f, 0.025f, 0.078f), 0.022f, {0.2f, 0.0f, 1.0f}, Color(0.1f, 0.07f, 0.04f, 1));
    m.body = b.finish("buho", mob_body_material());
    m.clips = role_library(m.rig, plans::bird_roles(p), pet_anims(true));
    return m;
}

CreatureModel phoenix() {
    Bird p;
    p.hip_h = 0.12f;
    p.body_h = 0.2f;
    p.neck = {0.0f, 0.14f, 0.08f};
    p.wing_x = 0.1f;
    p.leg_x = 0.035f;
    p.girth = 0.09f;
    p.blow = Bird::Blow::BUFFET;
    p.flies = true;
    CreatureModel m{"Fenix", plans::bird_rig(p), {}, {}};
    const Color red(0.92f, 0.22f, 0.1f, 1), gold(1.0f, 0.72f, 0.2f, 1), flame(1.0f, 0.55f, 0.15f, 1);
    CreatureBody b(m.rig);
    BirdLook l;
    l.body_r = {0.085f, 0.08f, 0.11f};
    l.head_r = 0.055f;
    l.neck_r = 0.03f;
    l.beak_len = 0.035f;
    l.wing_len = 0.16f;
    l.leg_r = 0.007f;
    l.tail_len = 0.08f;
    l.body = belly(red, gold, p.body_h - 0.03f, 0.04f);
    l.head = flat(red);
    // One paint serves both wings. Its axis points straight down and has no x part, so the left
    // wing's pivot does for the right one too.
    l.wings = tipped(red, gold, m.rig.at("LeftWing"), {0, -1, 0}, 0.08f, 0.04f);
    l.tail = flat(gold);
    l.beak = gold;
    l.legs = gold;
    bird_body(b, l);
    // The crest's cones spread by (k - 1) * 0.03. The plumes drop to 0.1 below the tail pivot and
    // come back up to 0.07 at the tip, which makes the curl; their paint turns to flame around
    // 0.16 behind the pivot, out of a reach of 0.36.
    const glm::vec3 head = m.rig.at("Head"), tail = m.rig.at("Tail");
    // A crest and long tail plumes; the plumes' ends burn (they glow by day too).
    for (int k = 0; k < 3; ++k)
        b.rigid("Head", cone(head + glm::vec3(0, 0.04f, -0.02f), head + glm::vec3((k - 1) * 0.03f, 0.12f, -0.07f), 0.014f, 0.003f),
               flat(gold), 6, 5);
    // Three long plumes sweeping down and back, wide across and curling at the ends.
    for (float a : {-1.0f, 0.0f, 1.0f})
        b.rigid("Tail",
               tube({{tail, 0.03f, 0.45f},
                     {tail + glm::vec3(a * 0.05f, -0.05f, -0.14f), 0.042f, 0.4f},
                     {tail + glm::vec3(a * 0.09f, -0.1f, -0.27f), 0.036f, 0.4f},
                     {tail + glm::vec3(a * 0.1f, -0.07f, -0.36f), 0.012f, 0.5f}},
                    true, true, glm::normalize(glm::vec3(1.0f, a * 0.3f, 0.0f))),
               tipped(gold, flame, tail, {0, 0, -1}, 0.16f, 0.06f), 10, 14);
    b.eyes("Head", head + glm::vec3(0.032f, 0.02f, 0.035f), 0.012f, {0.8f, 0.1f, 0.5f}, Color(1.0f, 0.9f, 0.4f, 1), EyeGlow::ALWAYS);
    m.body = b.finish("fenix", mob_body_material());
    m.clips = role_library(m.rig, plans::bird_roles(p), pet_anims(true));
    return m;
}

}  // namespace species
}  // namespace virla::art
