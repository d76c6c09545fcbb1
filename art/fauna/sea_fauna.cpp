/*
 * Builds the sea animals as rigged, skinned creatures and registers a scene for each. Most kinds
 * fill in a Form and pass through fish(), which makes the rig, has swimmer() lay body, tail, fins
 * and eyes on its bones, adds an optional dorsal fin and then the swim clip. The manta has its own
 * builder because its fin bones carry wings. model() checks the name, calls make() once per kind
 * and keeps the result; the functions that install() registers ask it for the creature. Bodies
 * face +z.
 */
#include "art/fauna/sea_fauna.h"

#include <cmath>
#include <map>

#include "art/mobs/mob_bodies.h"
#include "art/mobs/mob_clips.h"

namespace virla::art {

namespace {

constexpr float TAU = 6.28318530718f;

// The middle radius is 45% of the way from ra to rb, a little fuller than a straight taper: 0.3 to
// 0.06 passes through 0.192 instead of 0.18.
PatchFn cone(const glm::vec3& a, const glm::vec3& b, float ra, float rb, float flatten = 1.0f) {
    return tube({{a, ra, flatten}, {glm::mix(a, b, 0.5f), glm::mix(ra, rb, 0.45f), flatten}, {b, rb, flatten}});
}

// A thin triangular slab from a base line (front to back) out to a tip, `thick` through
// along `across`: an upright fin across x, a level fluke across y.
PatchFn slab(const glm::vec3& front, const glm::vec3& back, const glm::vec3& tip, float thick, const glm::vec3& across) {
    // The first half of a runs front to back on the +across face, the second half returns on the
    // other face. Thickness fades to zero at s = 1. Only the middle of the base line reaches the
    // tip; its two ends stop at 0.825 of the way, which leaves a blunt outer edge instead of a
    // point.
    return [=](float a, float s) {
        const float along = a < 0.5f ? a * 2.0f : 2.0f - a * 2.0f;
        const float side = (a < 0.5f ? 1.0f : -1.0f) * thick * (1.0f - s);
        const glm::vec3 base = glm::mix(front, back, along);
        return glm::mix(base, tip, s * (1.0f - 0.35f * std::abs(along - 0.5f))) + across * side;
    };
}

PatchFn blade(const glm::vec3& front, const glm::vec3& back, const glm::vec3& tip, float thick) {
    return slab(front, back, tip, thick, glm::vec3(1, 0, 0));
}

// The common swimming body: a bending tube along the rig's spine, a forked tail and side fins.
struct Form {
    plans::Fish plan;
    // swimmer() reads indices 0 to 5, so every Form needs all six values.
    std::vector<float> radii;  // nose, head, body, tail1, tail2, tail end
    float flatten = 1.0f;
    Color top, under;
    float tail_span = 0.3f;
    float fin_len = 0.2f;
    float eye = 0.04f;
    bool flukes = false;  // a whale's or dolphin's level tail, else a fish's upright one
};

// Lays the parts common to all Form animals on the rig. The tube bends over four overlapping bone
// segments from nose to tail end, while the tail and fins are rigid on one bone each. Sizes that
// are not in the Form scale with the plan's length, so a longer animal keeps its proportions.
void swimmer(CreatureBody& b, const MobRig& rig, const Form& f) {
    const glm::vec3 body = rig.at("Body"), head = rig.at("Head"), t1 = rig.at("Tail1"), t2 = rig.at("Tail2");
    const float h = f.plan.swim_h, len = f.plan.length;
    const glm::vec3 nose(0.0f, h - 0.02f * len, 0.5f * len), end = t2 + glm::vec3(0, 0, -0.1f * len);
    b.bend({b.segment("Head", head, nose), b.segment("Body", t1, head), b.segment("Tail1", t1, t2), b.segment("Tail2", t2, end)},
           tube({{nose, f.radii[0], f.flatten},
                 {head, f.radii[1], f.flatten},
                 {body, f.radii[2], f.flatten},
                 {t1, f.radii[3], f.flatten},
                 {t2, f.radii[4], f.flatten},
                 {end, f.radii[5], f.flatten}}),
           belly(f.top, f.under, h - 0.2f * f.radii[2], 0.3f * f.radii[2]), 18, 28);
    const Color fin = shade(f.top, 0.85f);
    // One pass per side: s mirrors flukes and side fins across x, but for an upright tail it makes
    // the upper and the lower lobe. A whale's tail_span of 3.4 puts its fluke tips 6.8 apart.
    for (float s : {1.0f, -1.0f}) {
        if (f.flukes)
            b.rigid("Tail2",
                    slab(end + glm::vec3(0, 0, 0.1f * f.tail_span), end + glm::vec3(0, 0, -0.3f * f.tail_span),
                         end + glm::vec3(f.tail_span * s, 0.05f * f.tail_span, -0.55f * f.tail_span), 0.012f * len,
                         glm::vec3(0, 1, 0)),
                    flat(fin), 10, 6);
        else
            b.rigid("Tail2", cone(end, end + glm::vec3(0, f.tail_span * s, -f.tail_span * 0.8f), 0.05f * len, 0.01f * len, 0.25f),
                    flat(fin), 8, 8);
        // The left side is +x, since the animal faces +z.
        const std::string side = s > 0 ? "LeftFin" : "RightFin";
        const glm::vec3 at = rig.at(side);
        b.rigid(side, cone(at, at + glm::vec3(f.fin_len * s, -0.4f * f.fin_len, -0.5f * f.fin_len), 0.03f * len, 0.006f * len, 0.3f),
               flat(fin), 8, 8);
    }
    b.eyes("Head", head + glm::vec3(f.radii[1] * 0.7f, f.radii[1] * 0.25f, 0.1f * len), f.eye, {1.0f, 0.1f, 0.3f},
           Color(0.05f, 0.05f, 0.08f, 1));
}

// Takes the role set's "walk" motion and names the clip "Swim", so a role set must supply "walk"
// to be animated here.
ClipLibraryPtr swim_clips(const MobRig& rig, const RoleSet& set) { return role_library(rig, set, {{"walk", "Swim"}}); }

// The rig comes first because the body parts are placed from its bones and the clips are made for
// the same rig. A dorsal height of 0 or less leaves the back fin out, as for the whale.
CreatureModel fish(const std::string& name, const Form& f, float dorsal) {
    CreatureModel m{name, plans::fish_rig(f.plan), {}, {}};
    CreatureBody b(m.rig);
    swimmer(b, m.rig, f);
    if (dorsal > 0.0f) {
        const glm::vec3 body = m.rig.at("Body");
        // The fin's base sits at 85% of the body radius so that it is sunk into the back and shows
        // no gap. For the shark that is 0.493 above the body bone.
        const float top = body.y + f.radii[2] * 0.85f, len = f.plan.length;
        b.rigid("Body", blade(glm::vec3(0, top, body.z + 0.12f * len), glm::vec3(0, top, body.z - 0.12f * len),
                              glm::vec3(0, top + dorsal, body.z - 0.16f * len), 0.02f * len),
               flat(shade(f.top, 0.9f)), 12, 6);
    }
    m.body = b.finish(name, mob_body_material());
    RoleSet set = plans::fish_roles(f.plan);
    m.clips = swim_clips(m.rig, set);
    return m;
}

CreatureModel whale() {
    Form f;
    f.plan.swim_h = 0.0f;
    f.plan.length = 14.0f;
    f.plan.fin_x = 1.3f;
    f.plan.girth = 1.6f;
    f.radii = {0.9f, 1.55f, 1.65f, 1.2f, 0.5f, 0.25f};
    f.flatten = 0.9f;
    f.top = Color(0.24f, 0.32f, 0.5f, 1);
    f.under = Color(0.8f, 0.84f, 0.88f, 1);
    f.tail_span = 3.4f;
    f.fin_len = 1.8f;
    f.eye = 0.12f;
    f.flukes = true;
    CreatureModel m = fish("Whale", f, 0.0f);
    return m;
}

CreatureModel shark() {
    Form f;
    f.plan.swim_h = 0.0f;
    f.plan.length = 6.0f;
    f.plan.fin_x = 0.45f;
    f.plan.girth = 0.55f;
    f.radii = {0.12f, 0.5f, 0.58f, 0.36f, 0.16f, 0.08f};
    f.top = Color(0.42f, 0.48f, 0.56f, 1);
    f.under = Color(0.9f, 0.9f, 0.92f, 1);
    f.tail_span = 0.9f;
    f.fin_len = 0.9f;
    f.eye = 0.06f;
    return fish("Shark", f, 1.7f);
}

CreatureModel dolphin() {
    Form f;
    f.plan.swim_h = 0.0f;
    f.plan.length = 6.0f;
    f.plan.fin_x = 0.4f;
    f.plan.girth = 0.5f;
    f.radii = {0.1f, 0.48f, 0.55f, 0.34f, 0.14f, 0.07f};
    f.top = Color(0.38f, 0.55f, 0.72f, 1);
    f.under = Color(0.88f, 0.92f, 0.96f, 1);
    f.tail_span = 1.2f;
    f.fin_len = 0.7f;
    f.eye = 0.07f;
    f.flukes = true;
    return fish("Dolphin", f, 0.7f);
}

CreatureModel manta() {
    plans::Fish p;
    p.swim_h = 0.0f;
    p.length = 3.0f;
    p.fin_x = 0.5f;
    p.girth = 0.3f;
    CreatureModel m{"Manta ray", plans::fish_rig(p), {}, {}};
    CreatureBody b(m.rig);
    const Color top(0.18f, 0.2f, 0.3f, 1), under(0.92f, 0.92f, 0.95f, 1);
    const glm::vec3 body = m.rig.at("Body"), head = m.rig.at("Head"), t1 = m.rig.at("Tail1"), t2 = m.rig.at("Tail2");
    b.bend({b.segment("Body", t1, head), b.segment("Tail1", t1, t2)},
           tube({{head + glm::vec3(0, 0, 0.2f), 0.25f, 0.4f}, {body, 0.45f, 0.45f}, {t1, 0.2f, 0.5f}}),
           belly(top, under, body.y - 0.02f, 0.05f), 16, 16);
    // The wings: wide flat diamonds on the fin bones, which flap.
    for (float s : {1.0f, -1.0f}) {
        const std::string side = s > 0 ? "LeftFin" : "RightFin";
        const glm::vec3 root(0.2f * s, body.y, 0.2f);
        b.rigid(side, [=](float a, float t) {
            const float ang = a * TAU;
            // Reach runs from 3 at a = 0, the wing tip, to 0 at a = 0.5, the inner edge. The last
            // term of z sweeps the wing back as it reaches out, by 0.4 at the full 3 units.
            const float reach = 3.0f * (0.5f + 0.5f * std::cos(ang));
            const glm::vec3 tip(s * reach, 0.0f, 0.9f * std::sin(ang) - 0.4f * reach / 3.0f);
            return root + tip * t + glm::vec3(0, 0.06f * (1.0f - t) * (a < 0.5f ? 1.0f : -1.0f), 0);
        }, belly(top, under, body.y, 0.02f), 16, 6);
    }
    b.rigid("Tail2", cone(t2, t2 + glm::vec3(0, 0, -1.1f), 0.05f, 0.01f), flat(top), 8, 8);
    for (float s : {1.0f, -1.0f})
        b.rigid("Head", cone(head + glm::vec3(0.22f * s, 0, 0.1f), head + glm::vec3(0.3f * s, -0.05f, 0.55f), 0.06f, 0.02f, 0.5f),
               flat(top), 8, 6);
    b.eyes("Head", head + glm::vec3(0.25f, 0.08f, 0.05f), 0.05f, {1.0f, 0.2f, 0.0f}, Color(0.05f, 0.05f, 0.08f, 1));
    m.body = b.finish("manta", mob_body_material());
    RoleSet set;
    set.lengths.walk = 2.4f;
    // The fins turn by opposite amounts about z because they lie on opposite sides, so both wings
    // rise and fall together. Every term has the period len, so the last pose meets the first: at
    // t = 0.6 of 2.4 the turns are 28 and -28. The tail trails the wings by 1 radian.
    set.roles["walk"] = [](float t, float len) {
        MobPose pose;
        const float ph = TAU * t / len;
        pose.add_turn("LeftFin", {0, 0, 28.0f * std::sin(ph)});
        pose.add_turn("RightFin", {0, 0, -28.0f * std::sin(ph)});
        pose.add_turn("Tail1", {0, 6.0f * std::sin(ph - 1.0f), 0});
        pose.add_move("Body", {0, 0.05f * std::sin(ph + 1.5f), 0});
        return pose;
    };
    m.clips = swim_clips(m.rig, set);
    return m;
}

// Any v other than 1 or 2 gives the third fish. The body radii are all fractions of g, so changing
// g thickens the whole fish evenly.
CreatureModel small_fish(int v) {
    Form f;
    f.plan.swim_h = 0.0f;
    f.plan.length = v == 1 ? 1.6f : v == 2 ? 1.4f : 1.2f;
    f.plan.fin_x = 0.12f;
    f.plan.girth = 0.2f;
    const float g = v == 1 ? 0.16f : v == 2 ? 0.26f : 0.2f;
    f.radii = {0.05f, g * 0.9f, g, g * 0.6f, g * 0.3f, g * 0.15f};
    f.flatten = v == 2 ? 1.9f : 1.3f;  // the second is a deep-bodied fish
    f.top = v == 1 ? Color(0.95f, 0.55f, 0.2f, 1) : v == 2 ? Color(0.98f, 0.82f, 0.25f, 1) : Color(0.3f, 0.72f, 0.78f, 1);
    f.under = v == 1 ? Color(1.0f, 0.95f, 0.88f, 1) : v == 2 ? Color(0.3f, 0.45f, 0.85f, 1) : Color(0.9f, 0.95f, 0.9f, 1);
    f.tail_span = 0.35f * f.plan.length;
    f.fin_len = 0.18f * f.plan.length;
    f.eye = 0.045f;
    return fish("Fish" + std::to_string(v), f, v == 3 ? 0.25f : 0.15f);
}

// The last line takes every name not matched above. model() lets only names from kinds() through,
// so just "Fish3" gets there; a kind added to kinds() also needs a line here, or it is built as
// the third fish.
CreatureModel make(const std::string& kind) {
    if (kind == "Whale") return whale();
    if (kind == "Shark") return shark();
    if (kind == "Dolphin") return dolphin();
    if (kind == "Manta ray") return manta();
    if (kind == "Fish1") return small_fish(1);
    if (kind == "Fish2") return small_fish(2);
    return small_fish(3);
}

}  // namespace

const std::vector<std::string>& SeaFauna::kinds() {
    static const std::vector<std::string> k = {"Whale", "Shark", "Dolphin", "Manta ray", "Fish1", "Fish2", "Fish3"};
    return k;
}

std::string SeaFauna::path(const std::string& kind) { return std::string("res://") + DIR + kind + ".gltf"; }

const CreatureModel* SeaFauna::model(const std::string& kind) {
    // Never freed, and map entries do not move, so returned pointers stay valid while other kinds
    // are added.
    static auto& built = *new std::map<std::string, CreatureModel>();
    auto it = built.find(kind);
    if (it != built.end()) return &it->second;
    bool known = false;
    for (const auto& k : kinds()) known = known || k == kind;
    if (!known) return nullptr;
    return &built.emplace(kind, make(kind)).first->second;
}

void SeaFauna::install() {
    // Each function keeps its own copy of the name. The dereference relies on the name coming from
    // kinds(), for which model() does not return null.
    for (const auto& k : kinds()) ArtRegistry::add_scene(path(k), [k] { return MobBodies::scene(*model(k)); });
}

}  // namespace virla::art
