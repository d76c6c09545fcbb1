// Armour part meshes, each modelled around the joint (plus the data's offset) it is
// placed on, sized for the kitten rig's standing pose. Palette channel by u cell,
// shade in the vertex colour's red.
#include <cmath>

#include "art/gear/gear_meshes.h"
#include "art/kitten/kitten_rig.h"
#include "art/mesh_kit.h"

namespace virla::art {

namespace {

constexpr float PI = 3.14159265f;
using R = KittenRig;

// Skeleton-space position of a bone. Pieces worked out in skeleton space subtract it so that their
// vertices end up relative to the joint that carries them.
glm::vec3 joint(const char* b) { return R::bone(b).global_position; }

// Torso radius of the body at a height (matches the body's profile closely enough to fit).
float torso_radius(float y) {
    // Pairs of height and radius, in rising height order, which the search below depends on. Its
    // seven steps match the eight rows, so a new row also needs the loop bound and the last index
    // changed. At y = 0.37 the result is 0.176; above 0.67 it stays at 0.095.
    static const float keys[][2] = {{0.2f, 0.0f},   {0.228f, 0.1f}, {0.285f, 0.152f}, {0.37f, 0.176f},
                                    {0.463f, 0.168f}, {0.557f, 0.14f}, {0.623f, 0.112f}, {0.67f, 0.095f}};
    if (y <= keys[0][0]) return 0.0f;
    for (int i = 0; i < 7; ++i)
        if (y <= keys[i + 1][0]) {
            float u = (y - keys[i][0]) / (keys[i + 1][0] - keys[i][0]);
            return keys[i][1] + (keys[i + 1][1] - keys[i][1]) * smooth01(u);
        }
    return keys[7][1];
}

// Collects the patches of one piece into a single surface. A bending piece sets bones and skin
// before its first add(), because add() attaches weights only when skin is already set; done()
// comes last and empties the surface.
struct Piece {
    Surface s;
    std::vector<std::string> bones;  // for bending pieces
    std::function<void(const glm::vec3&, glm::u16vec4*, glm::vec4*)> skin;

    void add(int channel, const PatchFn& fn, int cols, int rows, float shade_lo = 0.85f, float shade_hi = 1.0f) {
        PatchStyle st;
        st.cols = cols;
        st.rows = rows;
        // Takes the centre of one of eight palette cells, away from the neighbouring colours:
        // channel 2 gives u = 0.3125.
        st.uv = [channel](float, float s, const glm::vec3&) { return glm::vec2((channel + 0.5f) / 8.0f, s); };
        st.color = [shade_lo, shade_hi](float, float s, const glm::vec3&) {
            float k = shade_lo + (shade_hi - shade_lo) * s;
            return Color(k, k, k, 1.0f);
        };
        // The style calls back into this Piece, so it must not outlive it; it is used up within
        // this call.
        if (skin) st.skin = [this](const glm::vec3& p, float, float, glm::u16vec4* b, glm::vec4* w) { skin(p, b, w); };
        add_patch(&s, fn, st);
    }
    MeshAsset done() {
        MeshAsset out;
        Surface surf = std::move(s);
        surf.name = "piece";
        out.mesh = Mesh::from_surface(std::move(surf));
        // Written only for bending pieces; the joint indices in the vertices count into this list.
        if (!bones.empty()) out.meta = Json{{"bones", bones}};
        return out;
    }
};

// Part of an ellipsoid between two heights of its parameter (0 bottom .. 1 top), around
// the a range (seam at the back).
PatchFn cap_of(const glm::vec3& c, const glm::vec3& r, float s0, float s1, float a0 = 0.0f, float a1 = 1.0f) {
    // Adding PI puts a = 0 at the back (-z) and a = 0.5 at the front, so a narrow range around 0.5
    // selects a strip at the front: 0.35 to 0.65 covers 108 degrees. In height, s = 0.5 is the
    // widest level.
    return [=](float a, float s) {
        float phi = (s0 + (s1 - s0) * s) * PI;
        float th = (a0 + (a1 - a0) * a) * 2.0f * PI + PI;
        return c + glm::vec3(std::sin(th) * std::sin(phi), -std::cos(phi), std::cos(th) * std::sin(phi)) * r;
    };
}

// A ring tube around a vertical axis.
PatchFn ring(const glm::vec3& c, float rx, float rz, float thick) {
    std::vector<TubePoint> pts;
    // The last point falls on the first, which closes the ring.
    for (int i = 0; i <= 32; ++i) {
        float a = 2.0f * PI * i / 32;
        pts.push_back({c + glm::vec3(std::sin(a) * rx, 0, std::cos(a) * rz), thick});
    }
    return tube(pts, false, false, {0, 1, 0});
}

// A band around the torso between two heights (skeleton space), grown by `grow`.
PatchFn torso_band(float y0, float y1, float grow, const glm::vec3& origin, float flare = 0.0f) {
    // Works in skeleton space and subtracts origin at the end. `grow` multiplies the body radius,
    // so clothing keeps its clearance in proportion, while `flare` adds a fixed amount that is
    // full at the lower edge and gone at the upper.
    return [=](float a, float s) {
        float y = y0 + (y1 - y0) * s;
        // The clamp keeps bands that run past the torso from shrinking with it: a breastplate's
        // lower trim starts at 0.285 but takes the radius at 0.29.
        float r = torso_radius(std::clamp(y, 0.29f, 0.66f)) * grow + flare * (1.0f - s);
        float th = a * 2.0f * PI + PI;
        // Shifts the band forward by up to 0.012, most at y = 0.435, and not at all at 0.2 and
        // 0.67.
        float zc = 0.012f * std::sin(PI * (y - 0.2f) / 0.47f);
        return glm::vec3(std::sin(th) * r, y, zc + std::cos(th) * r * 0.92f) - origin;
    };
}

// Centred on the piece's origin and reaching `half` each way. The direction may have any length
// except zero, since it is normalized.
PatchFn sleeve(const glm::vec3& dir, float half, float radius) {
    glm::vec3 d = glm::normalize(dir);
    return tube({{-d * half, radius}, {d * half, radius}}, false, false);
}

// The head as an ellipsoid in skeleton space. Headgear scales HEAD_R for its clearance, so
// changing either value moves every helmet with it.
const glm::vec3 HEAD_C = glm::vec3(0.0f, 0.86f, 0.02f);
const glm::vec3 HEAD_R = glm::vec3(0.25f, 0.215f, 0.22f);

// Helmets leave the face free: their lower edge runs above the brow at the front and
// drops toward the nape at the sides and back.
// How much a direction around the head (th, 0 at the back) faces forward: 1 over the eyes.
float frontness(float th) { return smooth01(std::clamp(std::cos(th) / 0.7f, 0.0f, 1.0f)); }

// A head shell: the ellipsoid above a lower edge at s_back behind and s_front in front.
PatchFn shell(const glm::vec3& c, const glm::vec3& r, float s_back, float s_front) {
    // Each column starts at its own lower edge and all meet at the top pole at s = 1. For the cap,
    // edges of 0.52 and 0.71 lie about 0.014 above the centre at the back and 0.14 at the front.
    return [=](float a, float s) {
        const float th = a * 2.0f * PI + PI;
        const float s0 = s_back + (s_front - s_back) * frontness(th);
        const float phi = (s0 + (1.0f - s0) * s) * PI;
        return c + glm::vec3(std::sin(th) * std::sin(phi), -std::cos(phi), std::cos(th) * std::sin(phi)) * r;
    };
}

// A rolled band along a shell's lower edge.
PatchFn shell_edge(const glm::vec3& c, const glm::vec3& r, float s_back, float s_front, float thick) {
    // Samples the shell's own s = 0 line, so the band follows the edge only if it gets the same
    // centre, radii and edge values as the shell. The 1.015 lifts it just clear of the surface.
    const PatchFn edge = shell(c, r * 1.015f, s_back, s_front);
    std::vector<TubePoint> pts;
    for (int i = 0; i <= 40; ++i) pts.push_back({edge(static_cast<float>(i) / 40, 0.0f), thick});
    return tube(pts, false, false, {0, 1, 0});
}

// A slightly domed disc closing the end of a tube (axis: the way it faces out).
PatchFn end_cap(const glm::vec3& centre, const glm::vec3& axis, float radius) {
    const glm::vec3 n = glm::normalize(axis);
    // The helper axis must not be parallel to n, or the cross product would be zero and could not
    // be normalized. Caps that face straight up or down therefore use x.
    const glm::vec3 u = glm::normalize(std::abs(n.y) < 0.9f ? glm::cross(n, glm::vec3(0, 1, 0)) : glm::cross(n, glm::vec3(1, 0, 0)));
    const glm::vec3 v = glm::cross(n, u);
    return [=](float a, float s) {
        const float th = a * 2.0f * PI;
        // s runs from the centre to the rim. The dome is 0.18 of the radius high in the middle,
        // about 0.01 for a radius of 0.055, and flat at the rim so that it meets the tube.
        return centre + (u * std::cos(th) + v * std::sin(th)) * radius * s + n * (1.0f - s * s) * radius * 0.18f;
    };
}

// Picks the patches by piece name and returns them as one mesh. A name that matches no branch gets
// no patches. Limb pieces are modelled on the left side, where +x points outward.
MeshAsset build(const std::string& n) {
    using C = GearMeshes::Channel;
    Piece p;
    const glm::vec3 head = joint("Head");
    if (n == "cap" || n == "helm" || n == "circlet" || n == "crest" || n == "hood") {
        const float up = n == "cap" ? 0.08f : n == "helm" ? 0.06f : n == "circlet" ? 0.1f : n == "crest" ? 0.2f : 0.04f;
        const float back = (n == "crest" || n == "hood") ? -0.02f : 0.0f;
        // The head centre as seen from where the piece is placed: the joint plus this kind's up
        // and back offset. Those amounts have to agree with the placement offsets, or the shell
        // sits off the head by the difference.
        const glm::vec3 c = HEAD_C - (head + glm::vec3(0, up, back));
        if (n == "cap") {
            const glm::vec3 r = HEAD_R * 1.06f;
            p.add(C::PLATE, shell(c, r, 0.52f, 0.71f), 28, 10);
            p.add(C::TRIM, shell_edge(c, r, 0.52f, 0.71f, 0.02f), 8, 48);
            // The shell's top is about 0.228 above the centre, so this knob is half sunk into the
            // crown.
            p.add(C::TRIM, ellipsoid(c + glm::vec3(0, 0.235f, -0.02f), glm::vec3(0.04f)), 12, 6);
        } else if (n == "helm") {
            const glm::vec3 r = HEAD_R * glm::vec3(1.09f, 1.1f, 1.1f);
            p.add(C::PLATE, shell(c, r, 0.5f, 0.71f), 28, 10);
            p.add(C::TRIM, shell_edge(c, r, 0.5f, 0.71f, 0.024f), 8, 48);
            // A ridge from the brow over the top to the nape.
            p.add(C::TRIM, tube({{c + glm::vec3(0, 0.14f, 0.2f), 0.022f, 0.6f}, {c + glm::vec3(0, 0.225f, 0.1f), 0.03f, 0.6f},
                                 {c + glm::vec3(0, 0.23f, -0.1f), 0.028f, 0.6f}, {c + glm::vec3(0, 0.1f, -0.245f), 0.02f, 0.6f}},
                                true, true, {0, 0, 1}),
                  8, 18);
            p.add(C::GLOW, ellipsoid(c + glm::vec3(0, 0.135f, 0.222f), {0.026f, 0.026f, 0.015f}), 10, 5);
        } else if (n == "circlet") {
            const glm::vec3 r = HEAD_R * glm::vec3(0.99f, 1.0f, 0.97f);
            // There is no shell here, only the edge band. Its radii are just under the head's
            // because shell_edge() enlarges them by 1.015, which leaves the band's centre line
            // close to the skin.
            p.add(C::TRIM, shell_edge(c, r, 0.69f, 0.72f, 0.013f), 8, 48);
            p.add(C::GLOW, ellipsoid(c + glm::vec3(0, 0.14f, 0.175f), {0.025f, 0.03f, 0.014f}), 10, 5);
        } else if (n == "crest") {
            // A fin standing on the helm's ridge, from above the brow back over the crown.
            std::vector<TubePoint> fin;
            for (int i = 0; i <= 8; ++i) {
                float t = i / 8.0f;
                // The angle is 0 toward the face and 90 degrees at the crown, so the fin runs from
                // 62 in front to 182, just below centre height at the back. The 1.1 factors are
                // the helm's own height and depth scale and should change with them.
                float ang = glm::radians(62.0f + 120.0f * t);
                glm::vec3 surf = c + glm::vec3(0, std::sin(ang) * HEAD_R.y * 1.1f, std::cos(ang) * HEAD_R.z * 1.1f);
                glm::vec3 out = glm::normalize(glm::vec3(0, std::sin(ang), std::cos(ang)));
                // Both height and thickness swell in the middle: the centre line stands 0.035 off
                // the helm at the ends and 0.085 halfway, while the radius goes from 0.018 to
                // 0.063.
                fin.push_back({surf + out * (0.035f + 0.05f * std::sin(PI * t)), 0.045f * (0.4f + std::sin(PI * t)), 0.35f});
            }
            p.add(C::CLOTH, tube(fin, true, true, {0, 0, 1}), 10, 26);
            p.add(C::TRIM, cap_of(c, HEAD_R * 1.12f, 0.82f, 1.0f, 0.44f, 0.56f), 6, 8);
        } else {
            // A hood: low at the back and sides, open around the face, its rim above the brow.
            const glm::vec3 r = HEAD_R * glm::vec3(1.14f, 1.16f, 1.18f);
            p.add(C::CLOTH, shell(c, r, 0.18f, 0.72f), 26, 14, 0.75f, 1.0f);
            p.add(C::TRIM, shell_edge(c, r, 0.18f, 0.72f, 0.016f), 8, 48);
        }
    } else if (n == "horn") {
        p.add(C::PLATE, tube({{{0, 0.17f, 0}, 0.036f}, {{0.02f, 0.27f, -0.01f}, 0.024f}, {{0.06f, 0.34f, -0.03f}, 0.004f}}), 10, 12,
              0.8f, 1.0f);
        p.add(C::TRIM, ring({0, 0.195f, 0}, 0.036f, 0.036f, 0.008f), 6, 16);
    } else if (n == "breastplate" || n == "jerkin" || n == "vest" || n == "robe_top") {
        const glm::vec3 o = joint("UpperChest");
        const bool robe = n == "robe_top";
        // Heights are in skeleton space, and the trims below derive from them, so the hems follow
        // when a garment is made longer or shorter. Their larger grow factor keeps them outside
        // the cloth or plate they border.
        const float y0 = n == "vest" ? 0.34f : 0.29f, y1 = robe ? 0.64f : 0.62f;
        const int body_ch = n == "breastplate" ? C::PLATE : n == "jerkin" ? C::PLATE : C::CLOTH;
        p.add(body_ch, torso_band(y0, y1, n == "breastplate" ? 1.12f : 1.08f, o), 28, 12, 0.82f, 1.0f);
        p.add(C::TRIM, torso_band(y1 - 0.02f, y1 + 0.005f, n == "breastplate" ? 1.16f : 1.11f, o), 28, 2);
        p.add(C::TRIM, torso_band(y0 - 0.005f, y0 + 0.02f, n == "breastplate" ? 1.16f : 1.11f, o), 28, 2);
        if (n == "breastplate") {
            p.add(C::GLOW, ellipsoid(glm::vec3(0, 0.45f, 0.2f) - o, {0.04f, 0.04f, 0.015f}), 12, 6);
        } else if (n == "jerkin") {
            p.add(C::DARK, tube({{glm::vec3(0.13f, 0.6f, 0.08f) - o, 0.014f}, {glm::vec3(0.0f, 0.48f, 0.19f) - o, 0.014f},
                                 {glm::vec3(-0.15f, 0.33f, 0.12f) - o, 0.014f}}),
                  6, 16);
        } else if (n == "vest") {
            // The buttons sit at heights 0.4, 0.47 and 0.54 and step back by 0.01 each, following
            // the chest as it narrows upward.
            for (int i = 0; i < 3; ++i) p.add(C::TRIM, ellipsoid(glm::vec3(0, 0.4f + 0.07f * i, 0.19f - 0.01f * i) - o, glm::vec3(0.014f)), 8, 4);
        } else {
            p.add(C::TRIM, torso_band(0.4f, 0.43f, 1.13f, o), 28, 2);
        }
    } else if (n == "pauldron") {
        // Starts a little below the widest level and stays open underneath, where the arm comes
        // out.
        p.add(C::PLATE, cap_of({0.025f, 0.012f, 0}, {0.072f, 0.058f, 0.078f}, 0.38f, 1.0f), 18, 8);
        p.add(C::TRIM, ring({0.025f, 0.0f, 0}, 0.068f, 0.074f, 0.01f), 6, 24);
        p.add(C::TRIM, tube({{{0.03f, 0.05f, 0.05f}, 0.012f}, {{0.04f, 0.07f, -0.05f}, 0.012f}}), 6, 8);
    } else if (n == "bracer") {
        // The axis comes from the left forearm in the standing pose, so the tube follows the arm's
        // slant. The sleeve is 0.04 long each way, and the caps must use that same 0.04 and the
        // same radius to close it.
        glm::vec3 d = joint("LeftHand") - joint("LeftLowerArm");
        p.add(C::PLATE, sleeve(d, 0.04f, 0.055f), 18, 4);
        glm::vec3 u = glm::normalize(d);
        for (float k : {-1.0f, 1.0f}) p.add(C::DARK, end_cap(u * (0.04f * k), u * k, 0.055f), 18, 3);
        for (float k : {-1.0f, 1.0f})
            p.add(C::TRIM, [f = sleeve(d, 0.008f, 0.059f), u, k](float a, float s) { return f(a, s) + u * (0.036f * k); }, 18, 1);
    } else if (n == "gauntlet" || n == "glove") {
        glm::vec3 d = glm::normalize(joint("LeftHand") - joint("LeftLowerArm"));
        const bool metal = n == "gauntlet";
        p.add(metal ? C::PLATE : C::CLOTH, ellipsoid(d * 0.026f, glm::vec3(metal ? 0.062f : 0.058f)), 18, 10);
        // Moves the cuff back toward the forearm to cover -0.04 to -0.004 along the arm; the cap
        // on the next line closes it at exactly -0.04.
        p.add(C::TRIM, [f = sleeve(d, 0.018f, metal ? 0.056f : 0.052f), d](float a, float s) { return f(a, s) - d * 0.022f; }, 16, 2);
        p.add(C::DARK, end_cap(-d * 0.04f, -d, metal ? 0.056f : 0.052f), 16, 3);
        if (metal) p.add(C::DARK, ellipsoid(d * 0.06f + glm::vec3(-0.02f, 0, 0), {0.03f, 0.025f, 0.035f}), 10, 5);
    } else if (n == "boot" || n == "sabaton" || n == "sandal") {
        const glm::vec3 foot_c(0.0f, -0.03f, 0.035f), foot_r(0.06f, 0.047f, 0.088f);
        if (n == "sandal") {
            p.add(C::DARK, ellipsoid(foot_c + glm::vec3(0, -0.04f, 0), foot_r * glm::vec3(1.12f, 0.25f, 1.1f)), 16, 6);
            for (float z : {0.0f, 0.06f}) p.add(C::TRIM, ring(foot_c + glm::vec3(0, 0.0f, z), 0.064f, 0.03f, 0.008f), 6, 20);
        } else {
            const bool metal = n == "sabaton";
            p.add(C::PLATE, ellipsoid(foot_c, foot_r * 1.12f), 18, 10);
            // The shaft height, 0.05 for a sabaton and 0.08 for a boot, is repeated for the trim
            // ring and the cap below, and all three have to match.
            p.add(C::PLATE, tube({{{0, -0.02f, -0.005f}, 0.063f}, {{0, metal ? 0.05f : 0.08f, 0.0f}, 0.06f}}, false, false), 16, 4);
            p.add(C::TRIM, ring({0, metal ? 0.05f : 0.08f, 0.0f}, 0.063f, 0.063f, 0.013f), 6, 24);
            p.add(C::DARK, end_cap({0, metal ? 0.05f : 0.08f, 0.0f}, {0, 1, 0}, 0.062f), 16, 3);
            p.add(C::DARK, ellipsoid(foot_c + glm::vec3(0, -0.042f, 0), foot_r * glm::vec3(1.14f, 0.22f, 1.13f)), 16, 6);
            if (metal) p.add(C::TRIM, cap_of(foot_c + glm::vec3(0, 0, 0.01f), foot_r * 1.16f, 0.4f, 1.0f, 0.35f, 0.65f), 8, 6);
        }
    } else if (n == "greave" || n == "thigh_wrap") {
        const bool g = n == "greave";
        const float r = g ? 0.068f : 0.084f, h = g ? 0.05f : 0.038f;
        // The tube narrows to 95% at its lower end, which is why the bottom cap uses that radius
        // too.
        p.add(g ? C::PLATE : C::CLOTH, tube({{{0, h, 0}, r}, {{0, -h, 0}, r * 0.95f}}, false, false), 18, 4);
        p.add(C::TRIM, ring({0, h, 0}, r + 0.004f, r + 0.004f, 0.011f), 6, 24);
        if (!g) p.add(C::TRIM, ring({0, -h, 0}, r, r, 0.01f), 6, 24);
        p.add(C::DARK, end_cap({0, h, 0}, {0, 1, 0}, r), 18, 3);
        p.add(C::DARK, end_cap({0, -h, 0}, {0, -1, 0}, r * 0.95f), 18, 3);
    } else if (n == "knee") {
        // The a range of 0.25 to 0.75 keeps only the front half, leaving the back of the knee free
        // to bend.
        p.add(C::PLATE, cap_of({0, 0, 0.04f}, {0.05f, 0.05f, 0.035f}, 0.0f, 1.0f, 0.25f, 0.75f), 12, 8);
        p.add(C::TRIM, ellipsoid({0, 0, 0.075f}, glm::vec3(0.014f)), 8, 4);
    } else if (n == "belt") {
        // As with the headgear, the extra 0.05 stands for the placement offset above the joint.
        const glm::vec3 o = joint("Hips") + glm::vec3(0, 0.05f, 0);
        p.add(C::DARK, torso_band(0.36f, 0.4f, 1.08f, o), 28, 2);
        p.add(C::TRIM, ellipsoid(glm::vec3(0, 0.38f, 0.19f) - o, {0.03f, 0.026f, 0.012f}), 10, 5);
    } else if (n == "robe_skirt" || n == "tasset") {
        const glm::vec3 o = joint("Hips");
        const bool skirt = n == "robe_skirt";
        p.bones = {"Hips", "LeftUpperLeg", "RightUpperLeg"};
        p.skin = [](const glm::vec3& q, glm::u16vec4* b, glm::vec4* w) {
            // Weights shift from the hips to the legs going down: none at 0.02 below the joint,
            // 0.7 at 0.22 below. The hips keep the rest, so the cloth does not follow a leg
            // completely. Across x from -0.04 to 0.04 the leg share passes from right to left. At
            // (0.04, -0.22) the weights are 0.3, 0.7 and 0; they sum to 1 everywhere.
            float leg = smooth01((-q.y - 0.02f) / 0.2f) * 0.7f;
            float left = smooth01((q.x + 0.04f) / 0.08f);
            *b = glm::u16vec4(0, 1, 2, 0);
            *w = glm::vec4(1.0f - leg, leg * left, leg * (1.0f - left), 0.0f);
        };
        const float y1 = 0.37f, y0 = skirt ? 0.11f : 0.23f;
        // The waist radius is 0.19 for both pieces; the skirt widens by 0.11 at the hem and the
        // tasset by 0.05. The tasset also gets six ripples, which fade out toward the waist so
        // that the top still fits the trim.
        PatchFn band = [=](float a, float s) {
            float y = y0 + (y1 - y0) * s;
            float top = torso_radius(y1) * 1.08f;
            float r = top + (1.0f - s) * (skirt ? 0.11f : 0.05f);
            if (!skirt) r += 0.012f * std::cos(a * 2.0f * PI * 6.0f) * (1.0f - s);
            float th = a * 2.0f * PI + PI;
            return glm::vec3(std::sin(th) * r, y, std::cos(th) * r * 0.95f) - o;
        };
        p.add(skirt ? C::CLOTH : C::PLATE, band, 32, 8, 0.8f, 1.0f);
        p.add(C::TRIM, torso_band(y1 - 0.02f, y1 + 0.01f, 1.12f, o), 28, 2);
        if (skirt) {
            // Repeats the skirt's radius at the hem, so any change to the flare in the band
            // belongs here as well.
            float r = torso_radius(y1) * 1.08f + 0.11f;
            p.add(C::TRIM, ring(glm::vec3(0, y0, 0) - o, r, r * 0.95f, 0.012f), 6, 40);
        }
    }
    return p.done();
}

}  // namespace

// Every name here has a branch in build(); a new one needs both.
const std::vector<std::string>& GearMeshes::piece_names() {
    static const std::vector<std::string> n = {"belt",     "boot",      "bracer",    "breastplate", "cap",        "circlet",
                                               "crest",    "gauntlet",  "glove",     "greave",      "helm",       "hood",
                                               "horn",     "jerkin",    "knee",      "pauldron",    "robe_skirt", "robe_top",
                                               "sabaton",  "sandal",    "tasset",    "thigh_wrap",  "vest"};
    return n;
}

MeshAsset GearMeshes::piece(const std::string& name) { return build(name); }

MeshAsset GearMeshes::cape_reference() {
    // A long cape in the upper chest's frame: from the shoulders to just above the feet,
    // hanging behind the back and over the tail's root.
    const glm::vec3 o = joint("UpperChest");
    // The top is 0.1 above the joint. The lower edge is given as a height of 0.08 in skeleton
    // space and converted to the joint's frame.
    const float top = 0.1f, low = 0.08f - o.y;
    Surface s;
    PatchStyle st;
    st.cols = 16;
    st.rows = 20;
    // v runs downward. The half width grows from 0.17 to 0.29 and the sheet moves farther behind
    // the body as it falls. The squared term brings the sides forward by 0.05: along the top edge
    // z is -0.16 in the middle and -0.11 at the corners.
    PatchFn sheet = [=](float a, float v) {
        float y = top + (low - top) * v;
        float half = 0.17f + 0.12f * v;
        float x = (a * 2.0f - 1.0f) * half;
        float z = -0.16f - 0.15f * (top - y) + 0.05f * (x / half) * (x / half);
        return glm::vec3(x, y, z);
    };
    // An open sheet: built as a grid without wrapping.
    const int cols = st.cols, rows = st.rows;
    for (int r = 0; r <= rows; ++r)
        for (int i = 0; i <= cols; ++i) {
            float a = static_cast<float>(i) / cols, v = static_cast<float>(r) / rows;
            s.positions.push_back(sheet(a, v));
            // Only fills the array; generate_normals() below works out the real directions from
            // the triangles.
            s.normals.push_back(glm::vec3(0, 0, -1));
            s.uvs.push_back({a, v});
        }
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < cols; ++i) {
            // Each row holds cols + 1 = 17 vertices, so c is directly below a, and every cell
            // gives two triangles sharing the edge b to c.
            uint32_t a = r * (cols + 1) + i, b = a + 1, c = a + cols + 1, d = c + 1;
            s.indices.insert(s.indices.end(), {a, b, c, b, d, c});
        }
    s.generate_normals();
    // Turns any normal that points toward the body around, so the whole sheet is lit as seen from
    // behind. This has to follow generate_normals(), which would overwrite it.
    for (auto& n : s.normals)
        if (n.z > 0.0f) n = -n;
    s.material = toon_material(Color(0.7f, 0.2f, 0.22f, 1.0f));
    MeshAsset out;
    out.mesh = Mesh::from_surface(std::move(s));
    return out;
}

}  // namespace virla::art
