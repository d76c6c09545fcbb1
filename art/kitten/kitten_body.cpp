/*
 * Builds the kitten's skinned mesh by appending patches to one Surface, each patch pairing a shape
 * function with a style that gives it grid size, texture coordinates and bone weights. Bone
 * positions and bind indices come from KittenRig, so the shapes placed from bones, and all the
 * weights, follow the rig's rest pose. The public functions wrap the finished surface with the
 * shared material and a meta block that tells users how to bind it. install() gives the registry
 * functions that build these assets, and scene() asks that registry for the male body before it
 * builds one itself.
 */
#include "art/kitten/kitten_body.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "art/kitten/kitten_paint.h"
#include "art/kitten/kitten_rig.h"
#include "art/mesh_kit.h"

namespace virla::art {

namespace {

using R = KittenRig;

// The rest position of a bone in body space, the same space the vertices are written in, so it can
// be used directly as a shape's control point.
glm::vec3 at(const char* bone) { return R::bone(bone).global_position; }
int bi(const std::string& bone) { return R::bind_index(bone); }

glm::vec3 mirror(glm::vec3 p, float side) { return glm::vec3(p.x * side, p.y, p.z); }
// Side +1 is Left and lies at positive x, side -1 is Right. The loops over sides depend on this
// agreeing with mirror(), or a limb would be bound to the opposite bones.
const char* side_name(float side) { return side > 0 ? "Left" : "Right"; }

// Style for parts that bend: every vertex is weighted by segment_weights() against the given bone
// segments. The lambdas capture by value because the returned style outlives this call's
// parameters.
PatchStyle fur_style(FurRegion region, int cols, int rows, std::vector<BoneSegment> segs, bool flip_a = false) {
    PatchStyle st;
    st.cols = cols;
    st.rows = rows;
    st.uv = [region, flip_a](float a, float s, const glm::vec3&) {
        return KittenPaint::uv(region, flip_a ? 1.0f - a : a, s);
    };
    st.skin = [segs](const glm::vec3& p, float, float, glm::u16vec4* b, glm::vec4* w) { segment_weights(p, segs, b, w); };
    return st;
}

// Style for parts that follow a single bone. The first slot carries the full weight of 1; the
// other slots also hold index 0, but their zero weight keeps that bind from pulling on the vertex.
PatchStyle rigid(FurRegion region, int cols, int rows, int bind) {
    PatchStyle st;
    st.cols = cols;
    st.rows = rows;
    st.uv = [region](float a, float s, const glm::vec3&) { return KittenPaint::uv(region, a, s); };
    st.skin = [bind](const glm::vec3&, float, float, glm::u16vec4* b, glm::vec4* w) {
        *b = glm::u16vec4(static_cast<uint16_t>(bind), 0, 0, 0);
        *w = glm::vec4(1, 0, 0, 0);
    };
    return st;
}

BoneSegment seg(const char* bone, const glm::vec3& a, const glm::vec3& b) { return {bi(bone), a, b}; }

// A half turn about y, so what ellipsoid() builds towards its local +z ends up facing -z, the
// kitten's back. The torso and head get the same half turn by adding pi to their angle.
const glm::quat BACK_SEAM = glm::angleAxis(3.14159265f, glm::vec3(0, 1, 0));

// The torso's height and radii are fixed numbers, y from 0.2 to 0.67, while its bone segments come
// from the rig. If the rig's spine is moved or rescaled, these numbers have to be adjusted with
// it.
void add_torso(Surface* s) {
    auto profile = [](float t) {
        static const float keys[][2] = {{0.0f, 0.0f},   {0.06f, 0.1f}, {0.18f, 0.152f}, {0.36f, 0.176f},
                                        {0.56f, 0.168f}, {0.76f, 0.14f}, {0.9f, 0.112f},  {1.0f, 0.095f}};
        for (int i = 0; i < 7; ++i)
            if (t <= keys[i + 1][0]) {
                float u = (t - keys[i][0]) / (keys[i + 1][0] - keys[i][0]);
                return glm::mix(keys[i][1], keys[i + 1][1], smooth01(u));
            }
        return keys[7][1];
    };
    PatchFn fn = [profile](float a, float t) {
        float r = profile(t);
        // Rounds the bottom end like a quarter circle instead of a cone. Halfway through the cap,
        // at t = 0.03, the factor is sqrt(1 - 0.5 * 0.5), about 0.87, and it reaches 1 at t =
        // 0.06, where the plain profile takes over without a step.
        if (t < 0.06f) r *= std::sqrt(std::max(0.0f, 1.0f - (1.0f - t / 0.06f) * (1.0f - t / 0.06f)));
        // The added pi puts a = 0 and a = 1, where the patch meets itself, at -z on the back; a =
        // 0.5 is the middle of the belly.
        float th = a * 6.2831853f + 3.14159265f;
        float y = 0.2f + 0.47f * t;
        float zc = 0.012f * std::sin(3.14159265f * t);
        return glm::vec3(std::sin(th) * r, y, zc + std::cos(th) * r * 0.9f);
    };
    std::vector<BoneSegment> segs = {
        seg("Hips", at("Hips") - glm::vec3(0, 0.08f, 0), at("Spine")), seg("Spine", at("Spine"), at("Chest")),
        seg("Chest", at("Chest"), at("UpperChest")),                  seg("UpperChest", at("UpperChest"), at("Neck")),
        seg("Neck", at("Neck"), at("Head")),
    };
    add_patch(s, fn, fur_style(FurRegion::TORSO, 24, 18, segs));
}

void add_head(Surface* s, bool feminine) {
    const glm::vec3 c(0.0f, 0.86f, 0.02f);
    const glm::vec3 rad(0.25f, 0.215f, 0.22f);
    PatchFn fn = [c, rad](float a, float t) {
        float phi = t * 3.14159265f;
        float th = a * 6.2831853f + 3.14159265f;
        glm::vec3 u(std::sin(th) * std::sin(phi), -std::cos(phi), std::cos(th) * std::sin(phi));
        glm::vec3 r = rad;
        // Widens the cheeks: a bell curve adds up to 10% to the x radius at u.y = -0.25, a little
        // below the head's centre, and fades towards the crown.
        r.x *= 1.0f + 0.1f * std::exp(-((u.y + 0.25f) / 0.32f) * ((u.y + 0.25f) / 0.32f));
        return c + u * r;
    };
    add_patch(s, fn, rigid(FurRegion::HEAD, 24, 16, bi("Head")));
    // Muzzle: two cheek puffs and a chin, light fur; a small pink nose.
    for (float side : {1.0f, -1.0f})
        add_patch(s, ellipsoid({0.043f * side, 0.8f, 0.205f}, {0.058f, 0.045f, 0.042f}, BACK_SEAM),
                  rigid(FurRegion::MUZZLE, 14, 8, bi("Head")));
    add_patch(s, ellipsoid({0.0f, 0.768f, 0.188f}, {0.042f, 0.03f, 0.035f}, BACK_SEAM), rigid(FurRegion::MUZZLE, 12, 6, bi("Head")));
    add_patch(s, ellipsoid({0.0f, 0.834f, 0.244f}, {0.026f, 0.017f, 0.014f}, BACK_SEAM), rigid(FurRegion::NOSE, 12, 6, bi("Head")));
    // Eyes: lenses on the head's surface, painted with pupil, iris and two highlights.
    for (float side : {1.0f, -1.0f}) {
        const std::string eye = std::string(side_name(side)) + "Eye";
        // On the head's surface in front of the eye bone, facing along the surface normal.
        const glm::vec3 bone_at = at(eye.c_str());
        // Finds the point of the head's ellipsoid straight in front of the eye bone by keeping the
        // bone's x and y and solving for z. The 1.02 allows roughly for the cheek widening. The
        // max() below keeps the root real if the bone lies outside the outline, in which case z
        // falls back to the head's centre plane.
        glm::vec2 xy((bone_at.x - c.x) / (rad.x * 1.02f), (bone_at.y - c.y) / rad.y);
        float zn = std::sqrt(std::max(0.0f, 1.0f - glm::dot(xy, xy)));
        glm::vec3 surf = c + glm::vec3(bone_at.x - c.x, bone_at.y - c.y, zn * rad.z);
        glm::vec3 q = surf - c;
        // The normal of an ellipsoid is the offset divided by the squared radius on each axis; the
        // plain offset would tilt the lens, because the three radii differ.
        glm::vec3 n = glm::normalize(glm::vec3(q.x / (rad.x * rad.x), q.y / (rad.y * rad.y), q.z / (rad.z * rad.z)));
        glm::quat turn = shortest_arc(glm::vec3(0, 0, 1), n);
        glm::vec3 er(feminine ? 0.066f : 0.064f, feminine ? 0.078f : 0.075f, 0.024f);
        // The lens sinks 0.006 along the normal. With a half depth of 0.024 it still stands 0.018
        // proud of the surface.
        const glm::vec3 centre = surf - n * 0.006f;
        // Bound to the eye bone rather than the head, so that the blink tracks, which scale that
        // bone, squash the lens.
        PatchStyle st = rigid(FurRegion::EYE, 20, 10, bi(eye));
        // Projects the painted eye flat onto the lens from the front, in the lens's own axes. The
        // centre maps to 0.5, and a point halfway to the side maps to 0.5 + 0.25 * 1.02 = 0.755.
        // The half facing into the head collapses to one point at the picture's edge, so no second
        // pupil is painted there.
        st.uv = [centre, turn, er](float, float, const glm::vec3& p) {
            glm::vec3 l = glm::inverse(turn) * (p - centre);
            if (l.z < 0.0f) return KittenPaint::uv(FurRegion::EYE, 1.0f, 0.5f);
            return KittenPaint::uv(FurRegion::EYE, 0.5f + 0.5f * l.x / er.x * 1.02f, 0.5f + 0.5f * l.y / er.y * 1.02f);
        };
        add_patch(s, ellipsoid(centre, er, turn), st);
        if (feminine) {
            // Three lashes at the outer top of the eye.
            for (int k = 0; k < 3; ++k) {
                // Angles of 20, 42 and 64 degrees up from the horizontal; multiplying x by side
                // fans them outwards on both eyes. They are bound to the head, so a blink leaves
                // them in place.
                float ang = glm::radians(20.0f + 22.0f * k);
                glm::vec3 root = centre + turn * glm::vec3(std::cos(ang) * er.x * side, std::sin(ang) * er.y, 0.004f);
                glm::vec3 tip = root + turn * glm::vec3(std::cos(ang) * 0.03f * side, std::sin(ang) * 0.03f + 0.008f, 0.006f);
                PatchStyle ls = rigid(FurRegion::LASH, 6, 3, bi("Head"));
                add_patch(s, tube({{root, 0.007f, 0.5f}, {tip, 0.002f, 0.5f}}), ls);
            }
        }
    }
}

void add_ears(Surface* s) {
    for (float side : {1.0f, -1.0f}) {
        const std::string ear = std::string(side_name(side)) + "Ear";
        const glm::vec3 base = at(ear.c_str());
        auto skin = [base, ear](const glm::vec3& p, float, float, glm::u16vec4* b, glm::vec4* w) {
            // Blends from the head at 0.02 below the ear bone to the ear bone at 0.04 above it, so
            // the ear turns without tearing off the skull. The two weights add up to 1.
            float k = smooth01((p.y - (base.y - 0.02f)) / 0.06f);
            *b = glm::u16vec4(static_cast<uint16_t>(bi(ear)), static_cast<uint16_t>(bi("Head")), 0, 0);
            *w = glm::vec4(k, 1.0f - k, 0, 0);
        };
        std::vector<TubePoint> outer = {{base + mirror({-0.005f, -0.03f, -0.01f}, side), 0.08f, 0.42f},
                                        {base + mirror({0.02f, 0.07f, -0.012f}, side), 0.052f, 0.45f},
                                        {base + mirror({0.045f, 0.165f, -0.02f}, side), 0.006f, 0.6f}};
        // Bind 0 is only a filler here, since the next line replaces the whole skin function. Both
        // ear shells use that same function and therefore move together.
        PatchStyle so = rigid(FurRegion::EAR, 14, 10, 0);
        so.skin = skin;
        add_patch(s, tube(outer, true, true), so);
        std::vector<TubePoint> inner = {{base + mirror({-0.002f, -0.01f, 0.02f}, side), 0.058f, 0.22f},
                                        {base + mirror({0.02f, 0.07f, 0.016f}, side), 0.036f, 0.22f},
                                        {base + mirror({0.04f, 0.145f, 0.006f}, side), 0.005f, 0.3f}};
        PatchStyle si = rigid(FurRegion::EAR_INNER, 12, 8, 0);
        si.skin = skin;
        add_patch(s, tube(inner, true, true), si);
    }
}

void add_limbs(Surface* s) {
    for (float side : {1.0f, -1.0f}) {
        const std::string sd = side_name(side);
        auto b = [&](const char* part) { return at((sd + part).c_str()); };
        // Arm: from inside the shoulder to a round paw.
        glm::vec3 ua = b("UpperArm"), la = b("LowerArm"), hand = b("Hand");
        // Extends the arm 0.05 past the hand bone along the forearm. This gives the paw its round
        // end and the Hand segment a length.
        glm::vec3 end = hand + glm::normalize(hand - la) * 0.05f;
        std::vector<TubePoint> arm = {{mirror({0.085f, 0.57f, 0.0f}, side), 0.05f},
                                      {ua, 0.052f},
                                      {la, 0.045f},
                                      {hand, 0.046f},
                                      {end, 0.054f}};
        // The order matters: the two adjustments after the list address Shoulder as entry 0 and
        // UpperChest as entry 4.
        std::vector<BoneSegment> asg = {
            {bi(sd + "Shoulder"), b("Shoulder"), ua}, {bi(sd + "UpperArm"), ua, la}, {bi(sd + "LowerArm"), la, hand},
            {bi(sd + "Hand"), hand, end},            {bi("UpperChest"), at("UpperChest"), at("Neck")},
        };
        asg[0].a += glm::vec3(0, 0.05f, 0);  // keep the shoulder from taking the upper arm
        asg[4].a += glm::vec3(0, 0.1f, 0);
        add_patch(s, tube(arm, true, true), fur_style(FurRegion::ARM, 14, 18, asg));
        // Leg: a round thigh to the ankle.
        glm::vec3 ul = b("UpperLeg"), ll = b("LowerLeg"), foot = b("Foot"), toes = b("Toes");
        std::vector<TubePoint> leg = {{ul + glm::vec3(0, 0.03f, 0), 0.074f}, {ll, 0.062f}, {foot, 0.05f}};
        // The Hips segment lets the top of the thigh share the pelvis's movement instead of
        // following the leg alone.
        std::vector<BoneSegment> lsg = {{bi(sd + "UpperLeg"), ul, ll}, {bi(sd + "LowerLeg"), ll, foot},
                                        {bi("Hips"), at("Hips") + glm::vec3(0, 0.1f, 0), at("Spine")}};
        add_patch(s, tube(leg, true, true), fur_style(FurRegion::LEG, 14, 14, lsg));
        // Foot: a round paw reaching forward.
        std::vector<BoneSegment> fsg = {{bi(sd + "Foot"), foot, toes},
                                        {bi(sd + "Toes"), toes, toes + glm::vec3(0, 0, 0.05f)},
                                        {bi(sd + "LowerLeg"), ll, foot + glm::vec3(0, 0.03f, 0)}};
        // The paw is placed by fixed numbers, not from the foot bone. It reaches from z = -0.053
        // to 0.123, and its sole lies at y = 0.045 - 0.047 = -0.002, about ground level.
        add_patch(s, ellipsoid(mirror({0.085f, 0.045f, 0.035f}, side), {0.06f, 0.047f, 0.088f}, BACK_SEAM),
                  fur_style(FurRegion::FOOT, 16, 10, fsg));
    }
}

void add_tail(Surface* s) {
    std::vector<TubePoint> pts;
    std::vector<BoneSegment> segs;
    const auto& names = R::tail_names();
    // One radius per tail bone, indexed by the loop below, so tail_names() must not hold more than
    // six names. The tip's radius is given separately.
    const float radii[] = {0.044f, 0.04f, 0.038f, 0.038f, 0.041f, 0.047f};
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& b = R::bone(names[i]);
        pts.push_back({b.global_position, radii[i]});
        // A tail bone points along its own +y axis, so its end is one TAIL_SEGMENT along that axis
        // after its rest rotation. Only the last bone adds this end as a tube point; the others
        // end where the next one starts.
        glm::vec3 next = b.global_position + b.global_rotation * glm::vec3(0, R::TAIL_SEGMENT, 0);
        segs.push_back({bi(names[i]), b.global_position, next});
        if (i + 1 == names.size()) pts.push_back({next, 0.052f});
    }
    pts.front().at += glm::vec3(0, 0.02f, 0.05f);  // root sunk into the body
    segs.push_back({bi("Hips"), at("Hips") + glm::vec3(0, 0.12f, 0.02f), at("Spine") + glm::vec3(0, 0.1f, 0.02f)});
    add_patch(s, tube(pts, true, true), fur_style(FurRegion::TAIL, 12, 36, segs));
}

// Everything goes into a single surface, so one material and one skin serve the whole body. The
// feminine flag only affects the head: slightly larger eyes and the lashes.
Surface build_body(bool feminine) {
    Surface s;
    add_torso(&s);
    add_head(&s, feminine);
    add_ears(&s);
    add_limbs(&s);
    add_tail(&s);
    s.name = "fur";
    return s;
}

// glm stores matrices by column, so the translation ends up in numbers 12 to 14.
Json mat_json(const glm::mat4& m) {
    Json out = Json::array();
    const float* p = glm::value_ptr(m);
    for (int i = 0; i < 16; ++i) out.push_back(p[i]);
    return out;
}

Json tail_meta() {
    Json bones = Json::array(), binds = Json::array();
    for (const auto& name : R::tail_names()) {
        const auto& b = R::bone(name);
        bones.push_back({{"name", b.name}, {"parent", b.parent}, {"rest", mat_json(b.rest)}});
        // The bind pose is the inverse of the bone's global rest transform, built from position
        // and rotation only. It takes a vertex from body space into the bone's space, so the bone
        // at rest leaves the vertex where it was modelled.
        glm::mat4 global = glm::translate(glm::mat4(1.0f), b.global_position) * glm::mat4_cast(b.global_rotation);
        binds.push_back({{"name", b.name}, {"pose", mat_json(glm::inverse(global))}});
    }
    return Json{{"bones", bones},
                {"binds", binds},
                {"bind_base", R::bind_base()},
                {"length", R::TAIL_SEGMENT * R::TAIL_BONES}};
}

// Tufts: small tufts of fur on the crown, bound to the head.
Surface tuft_surface(const std::string& id) {
    Surface s;
    // Bind 0 here is an index into the tuft's own "bind_names" list, whose only entry is Head, and
    // not into the body's skin. An id that matches no branch returns a surface without patches.
    PatchStyle st = rigid(FurRegion::TUFT, 10, 6, 0);
    auto spike = [&](glm::vec3 root, glm::vec3 tip, float r, float flat = 0.6f) {
        glm::vec3 mid = glm::mix(root, tip, 0.45f) + glm::vec3(0, 0.01f, 0);
        add_patch(&s, tube({{root, r, flat}, {mid, r * 0.7f, flat}, {tip, r * 0.12f, flat}}), st);
    };
    // The crown of the head: centre y 0.86 plus vertical radius 0.215. Change it together with
    // add_head(), or the tufts will float or sink.
    const float top = 1.075f;
    if (id == "colita") {
        add_patch(&s, ellipsoid({0, top - 0.03f, -0.16f}, {0.05f, 0.045f, 0.045f}), st);
        add_patch(&s, tube({{{0, top - 0.04f, -0.19f}, 0.034f}, {{0, top - 0.1f, -0.25f}, 0.028f}, {{0, top - 0.18f, -0.27f}, 0.012f}}), st);
    } else if (id == "flequillo") {
        for (float x : {-0.07f, 0.0f, 0.07f})
            spike({x, top - 0.02f, 0.1f}, {x * 1.15f, top - 0.075f, 0.19f}, 0.04f, 0.45f);
    } else if (id == "despeinado") {
        const glm::vec3 dirs[] = {{0.3f, 1, 0.2f}, {-0.4f, 1, 0.1f}, {0.1f, 1, -0.4f}, {-0.2f, 0.9f, 0.5f}, {0.5f, 0.8f, -0.2f}};
        const glm::vec3 roots[] = {{0.03f, 0, 0.03f}, {-0.04f, 0, 0.0f}, {0.0f, 0, -0.05f}, {-0.02f, 0, 0.06f}, {0.06f, 0, -0.02f}};
        for (int i = 0; i < 5; ++i) {
            // The root table gives only x and z; the height is added here. Normalizing the
            // direction makes each spike 0.075 long, whatever the size of its table entry.
            glm::vec3 r = roots[i] + glm::vec3(0, top - 0.015f, 0);
            spike(r, r + glm::normalize(dirs[i]) * 0.075f, 0.026f, 0.7f);
        }
    } else if (id == "rulo") {
        std::vector<TubePoint> curl;
        // A spiral in the y-z plane: over 5.2 radians, not quite a full turn, its radius shrinks
        // from 0.045 to 0.018 while the strand thins to half.
        for (int i = 0; i <= 14; ++i) {
            float t = i / 14.0f, ang = t * 5.2f, rr = 0.045f * (1.0f - 0.6f * t);
            curl.push_back({{0.0f, top + 0.01f + std::sin(ang) * rr, 0.06f + std::cos(ang) * rr - 0.02f}, 0.018f * (1.0f - 0.5f * t)});
        }
        add_patch(&s, tube(curl), st);
    } else if (id == "cresta") {
        for (int i = 0; i < 4; ++i) {
            float z = 0.1f - i * 0.075f;
            // Follows the curve of the skull by dropping with distance from z = -0.02. The first
            // spike, at z = 0.1, starts 0.12 * 0.2 = 0.024 lower than one at the peak would.
            float y = top - 0.01f - std::abs(z + 0.02f) * 0.2f;
            spike({0, y, z}, {0, y + 0.085f - i * 0.01f, z - 0.035f}, 0.03f, 0.35f);
        }
    }
    return s;
}

}  // namespace

// Made on the first call and then shared. The heap object is deliberately not destroyed, so it
// also stays valid while other statics are torn down at exit.
SkinPtr KittenBody::skin() {
    static SkinPtr& s = *new SkinPtr(R::make_skin());
    return s;
}

// Body and tufts share this one material, so changing it through any of them changes the look of
// all.
MaterialPtr KittenBody::material() {
    static MaterialPtr& m = *new MaterialPtr([] {
        auto mat = toon_material(Color(1.0f), 0.0f, 0.25f);
        mat->albedo_texture = KittenPaint::painted();
        mat->name = "chatte_fur";
        return mat;
    }());
    return m;
}

MeshAsset KittenBody::body(bool feminine) {
    Surface s = build_body(feminine);
    s.material = material();
    MeshAsset out;
    out.mesh = Mesh::from_surface(std::move(s));
    out.meta = Json{{"kitten_tail", tail_meta()}};
    return out;
}

MeshAsset KittenBody::tuft(const std::string& id) {
    Surface s = tuft_surface(id);
    s.material = material();
    MeshAsset out;
    out.mesh = Mesh::from_surface(std::move(s));
    out.meta = Json{{"bind_names", Json::array({"Head"})}};
    return out;
}

std::unique_ptr<Node3D> KittenBody::scene() {
    auto root = std::make_unique<Node3D>("chatte");
    auto* sk = root->add_child(R::make_skeleton());
    auto* body = sk->make_child<SkinnedMesh3D>(R::BODY);
    // Uses the registered male mesh when there is one, so the scene shares it, and builds a new
    // one only if the lookup returns null.
    const MeshAsset* m = ArtRegistry::mesh(MESH_MALE);
    body->mesh = m ? m->mesh : KittenBody::body(false).mesh;
    body->set_skin(skin());
    return root;
}

void KittenBody::install() {
    ArtRegistry::add_mesh(MESH_MALE, [] { return body(false); });
    ArtRegistry::add_mesh(MESH_FEMALE, [] { return body(true); });
    ArtRegistry::add_scene(SCENE, [] { return scene(); });
    ArtRegistry::add_texture(MASK, [] { return KittenPaint::mask(); });
    ArtRegistry::add_texture(PAINTED, [] { return KittenPaint::painted(); });
    ArtRegistry::add_shader(FUR_SHADER, "kitten_fur");
    // These ids must match the branches in tuft_surface(). Each lambda keeps its own copy of the
    // id.
    for (const char* id : {"colita", "flequillo", "despeinado", "rulo", "cresta"})
        ArtRegistry::add_mesh(std::string(TUFT_DIR) + id + ".mesh", [id = std::string(id)] { return tuft(id); });
}

}  // namespace virla::art
