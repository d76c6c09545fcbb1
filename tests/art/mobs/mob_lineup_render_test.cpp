// Draws every species of the mob data in a grid, by day and by night, under the offscreen
// driver (mob_lineup_day.png and mob_lineup_night.png in the build folder), and checks that
// each creature stands in its own cell in its own colour and that night darkens, cools and
// lights the eyes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "art/art.h"
#include "art/art_registry.h"
#include "art/companions/companion_bodies.h"
#include "art/mesh_kit.h"
#include "art/mobs/mob_bodies.h"
#include "core/util/json.h"
#include "engine/anim/clip_player.h"
#include "engine/anim/skin.h"
#include "engine/io/files.h"
#include "engine/render/camera_math.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"

namespace virla::art {
namespace {

// Builds a scene of creatures on a seven-column grid, renders it to pixels and judges each
// creature by the pixels inside its own cell. Lists of sitters, read from the mob data or made
// from scenes scaled to fill a cell, go through one render function that returns the image, the
// projected rectangle of each cell and the background colour. A measuring step then turns a
// rectangle into counts and averages for the tests to compare. A sitter's index is also its cell's
// index, so order must hold from list to check. The tests share one GL context and are skipped
// without it.
constexpr int COLS = 7;
constexpr float CELL_W = 3.4f;
constexpr float ROW_H = 4.2f;
// Measured from the cell's floor line. The two add up to ROW_H (0.8 + 3.4 = 4.2), so stacked cells
// meet without overlapping; change one and the others must follow.
constexpr float CELL_BELOW = 0.8f, CELL_ABOVE = 3.4f;
const glm::ivec2 VIEW(1750, 940);

// The colour a player tells each species by: a hue in degrees, or -1 for a pale or grey body
// (then `value` is its brightness).
struct Dominant {
    float hue;
    // Read only when the hue is negative, which is why the coloured species leave it at 0. Hue 0
    // itself is a real colour, red.
    float value;
};
// Keyed by the `id` of each entry in data/mobs.json. The lookup uses `at`, which throws for an
// unknown id, so a new species needs a row here.
const std::map<std::string, Dominant> DOMINANT = {
    {"rastrero", {105, 0}},  {"zorro", {25, 0}},         {"sombra", {255, 0}},         {"lanzador", {75, 0}},
    {"bruto", {115, 0}},     {"ciervo", {30, 0}},        {"alfa", {-1, 0.55f}},        {"espectro", {255, 0}},
    {"bruja_luna", {275, 0}}, {"lobo_escarcha", {-1, 0.55f}}, {"ciervo_escarcha", {30, 0}}, {"oso_hondo", {25, 0}},
    {"lechuzon", {275, 0}},  {"golem_musgo", {-1, 0.6f}}, {"raiz_antigua", {28, 0}},   {"gansito", {-1, 0.9f}},
    {"gallina", {25, 0}},    {"medusa", {305, 0}},       {"cangrejo", {12, 0}},        {"pez_espada", {220, 0}},
    {"ballena_abisal", {220, 0}},
};

struct Rgb {
    float r, g, b;
};

float hue_of(const Rgb& c, float* sat, float* val) {
    const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    *val = mx;
    *sat = mx > 0.0f ? (mx - mn) / mx : 0.0f;
    if (mx - mn < 1e-4f) return 0.0f;
    float h;
    if (mx == c.r) h = std::fmod((c.g - c.b) / (mx - mn), 6.0f);
    else if (mx == c.g) h = (c.b - c.r) / (mx - mn) + 2.0f;
    else h = (c.r - c.g) / (mx - mn) + 4.0f;
    h *= 60.0f;
    // With red strongest and blue above green the angle comes out negative: (0.8, 0.2, 0.4) gives
    // -20, returned as 340.
    return h < 0.0f ? h + 360.0f : h;
}

bool matches(const Dominant& d, const Rgb& c) {
    float s, v;
    const float h = hue_of(c, &s, &v);
    if (d.hue < 0.0f) return s < 0.28f && std::abs(v - d.value) < 0.3f;
    float dh = std::abs(h - d.hue);
    // Hue is a circle, so the shorter way round counts: 350 against 12 differs by 338 one way but
    // 22 the other, which is within the 32 allowed.
    dh = std::min(dh, 360.0f - dh);
    return s > 0.2f && v > 0.12f && dh < 32.0f;
}

// What one cell of a render shows.
struct CellLook {
    int pixels = 0;    // creature pixels (not background)
    int dominant = 0;  // of them, in the species' colour
    int hot_red = 0;   // glowing red
    int bright = 0;    // near white (glowing eyes at night)
    float luma = 0.0f, blue_share = 0.0f;
    float cx = 0.0f;   // mean x of the creature pixels, 0..1 across the cell
};

class MobLineup : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string err;
        // The fixture owns the context through a raw pointer from here until TearDownTestSuite
        // deletes it. When it is null, SetUp skips each test and shows the stored reason.
        context_ = GlContext::create(64, 64, false, "mob-lineup", &err).release();
        if (!context_) skip_reason_ = err;
        Resources::set_root(VIRLA_SOURCE_DIR);
        ArtRegistry::clear();
        install();
    }
    static void TearDownTestSuite() {
        delete context_;
        context_ = nullptr;
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
    }
    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
};

struct Shot {
    std::vector<uint8_t> rgba;
    glm::ivec2 size{0};
    std::vector<glm::vec4> cells;  // x0, y0, x1, y1 in pixels
    Rgb background{0, 0, 0};
};

// One creature of a lineup: its model scene, how it is scaled and lifted, and the clip shown.
struct Sitter {
    std::string path;
    float scale = 1.0f;
    float lift = 0.0f;
    std::string clip = "Idle";
    float share = 0.2f;  // of the clip's length
    std::map<std::string, UniformValue> looks = {};  // per-instance values on the body
    bool outline = false;  // dressed as a pet: a copy of its material with the outline pass
};

std::vector<Sitter> species_sitters(const Json& mobs) {
    std::vector<Sitter> out;
    for (const Json& def : mobs) {
        const Json& model = def.at("model");
        // Filled by position, so the order of Sitter's first three fields matters. A model without
        // `scale` or `lift` gets 1 and 0, and the remaining fields keep their defaults: Idle, a
        // fifth of the way through.
        out.push_back({model.at("scene").get<std::string>(), model.value("scale", 1.0f), model.value("lift", 0.0f)});
    }
    return out;
}

// Scaled to fill a cell and stood on its floor, to look at the shapes up close.
Sitter fitted(const std::string& path, const std::string& clip, float share) {
    std::unique_ptr<Node3D> scene = MobBodies::load(path);
    auto* body = dynamic_cast<SkinnedMesh3D*>(scene->find_child("Body", true));
    const Aabb box = body ? body->mesh->aabb() : Aabb{{0, 0, 0}, {1, 1, 1}};
    // The largest extent sets the scale, with width and depth counted at 0.85, so a long body may
    // reach 2.9 / 0.85 = 3.4 units, about CELL_W. A box 1 wide, 2 tall and 3 deep gives 2.9 / 2.55
    // = 1.14.
    const float k = 2.9f / std::max({box.size.y, box.size.z * 0.85f, box.size.x * 0.85f});
    // The lift is in scaled units because render_lineup scales the scene before placing it. A box
    // bottom at -0.1 with a scale of 1.14 is raised by 0.114, which puts it on the floor line.
    return {path, k, -box.position.y * k, clip, share};
}

Shot render_lineup(const std::vector<Sitter>& sitters, bool night, const std::string& file) {
    Shot shot;
    SceneTree tree;
    auto* w = tree.root()->make_child<Node3D>("World");
    auto* env = w->make_child<WorldEnvironment>();
    env->environment->background = Environment::Background::COLOR;
    env->environment->background_color = night ? Color(0.05f, 0.07f, 0.14f, 1.0f) : Color(0.86f, 0.9f, 0.95f, 1.0f);
    env->environment->ambient_color = night ? Color(0.35f, 0.42f, 0.7f, 1.0f) : Color(0.62f, 0.66f, 0.78f, 1.0f);
    env->environment->ambient_energy = night ? 0.4f : 0.6f;
    auto* sun = w->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(0.4f, -1.0f, -0.7f))));
    sun->energy = night ? 0.35f : 0.95f;
    sun->color = night ? Color(0.6f, 0.7f, 1.0f, 1.0f) : Color(1.0f, 0.96f, 0.88f, 1.0f);

    // Division rounded up: 21 sitters make 3 rows, 22 make 4. The lens angle and the window height
    // below both grow with the rows, from 12 degrees and 940 pixels at three, so a creature covers
    // roughly the same number of pixels in a short lineup as in a full one.
    const int rows = (static_cast<int>(sitters.size()) + COLS - 1) / COLS;
    auto cell_origin = [&](int i) {
        const int c = i % COLS, r = i / COLS;
        // Columns are centred on x = 0 and the first row is the top one. With three rows, sitter 0
        // stands at (-10.2, 8.4) and sitter 8, second in the second row, at (-6.8, 4.2).
        return glm::vec3((c - (COLS - 1) * 0.5f) * CELL_W, (rows - 1 - r) * ROW_H, 0.0f);
    };
    const glm::vec3 centre(0.0f, (rows - 1) * ROW_H * 0.5f + 1.2f, 0.0f);
    auto* cam = w->make_child<Camera3D>();
    cam->set_transform(looking_at(centre + glm::vec3(0.0f, 6.0f, 68.0f), centre));
    cam->lens.fov_degrees = 12.0f * std::max(1, rows) / 3.0f;
    cam->current = true;

    for (size_t i = 0; i < sitters.size(); ++i) {
        const Sitter& st = sitters[i];
        std::unique_ptr<Node3D> scene = MobBodies::load(st.path);
        scene->set_scale(glm::vec3(st.scale));
        scene->set_position(cell_origin(static_cast<int>(i)) + glm::vec3(0.0f, st.lift, 0.0f));
        scene->set_rotation({0.0f, 0.55f, 0.0f});
        // The tree takes ownership here and leaves `scene` empty, so everything after this goes
        // through `placed`.
        Node3D* placed = w->add_child(std::move(scene));
        if (auto* player = dynamic_cast<ClipPlayer*>(placed->find_child("AnimationPlayer"))) {
            // EXPECT rather than ASSERT throughout this function: a fatal assertion returns
            // without a value, which a function returning Shot can't do.
            EXPECT_TRUE(player->play(st.clip)) << st.path << " " << st.clip;
            player->seek(player->length() * st.share, true);
            player->pause();
        }
        if (auto* body = dynamic_cast<SkinnedMesh3D*>(placed->find_child("Body", true))) {
            body->set_instance_uniform("night", night ? 1.0f : 0.0f);
            for (const auto& [k, v] : st.looks) body->set_instance_uniform(k, v);
            if (st.outline) {
                auto own = std::dynamic_pointer_cast<ShaderMaterial>(body->mesh->surface(0).material);
                EXPECT_NE(own, nullptr);
                if (own) {
                    // The outline pass goes on a copy, set as this body's override, so the
                    // material held by the mesh stays without it.
                    auto dressed = std::make_shared<ShaderMaterial>(*own);
                    dressed->next_pass = ArtRegistry::material(CompanionBodies::OUTLINE);
                    body->material_override = dressed;
                }
            }
        }
    }

    tree.frame(1.0 / 60.0);
    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size({VIEW.x, VIEW.y * std::max(1, rows) / 3});
    EXPECT_EQ(renderer.draw(tree.root(), cam, tree.time()), "");
    EXPECT_EQ(renderer.save_png(std::string(VIRLA_BUILD_DIR) + "/" + file), "");
    EXPECT_TRUE(renderer.read_window(&shot.rgba, &shot.size));
    const glm::mat4 ct = cam->global_transform();
    for (size_t i = 0; i < sitters.size(); ++i) {
        const glm::vec3 o = cell_origin(static_cast<int>(i));
        // `a` is the top left corner and `b` the bottom right, because screen y grows downwards
        // while world y grows upwards. look_at relies on that order for its loops.
        glm::vec2 a = world_to_screen(cam->lens, ct, glm::vec2(shot.size), o + glm::vec3(-CELL_W * 0.5f, CELL_ABOVE, 0));
        glm::vec2 b = world_to_screen(cam->lens, ct, glm::vec2(shot.size), o + glm::vec3(CELL_W * 0.5f, -CELL_BELOW, 0));
        shot.cells.push_back({a.x, a.y, b.x, b.y});
    }
    // Sampled from the picture's first pixel, so look_at compares rendered values with rendered
    // values. That corner has to stay clear of creatures.
    const uint8_t* px = &shot.rgba[0];
    shot.background = {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f};
    return shot;
}

Rgb pixel(const Shot& s, int x, int y) {
    // Four bytes per pixel, rows packed without padding: in a picture 1750 wide, x = 10, y = 2
    // starts at byte (2 * 1750 + 10) * 4 = 14040.
    const uint8_t* p = &s.rgba[(static_cast<size_t>(y) * s.size.x + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// Scans the cell's rectangle, clipped to the picture. If nothing in it differs from the
// background, every field stays 0, and the centre checks fail as well as the pixel counts.
CellLook look_at(const Shot& s, size_t cell, const Dominant& d) {
    CellLook out;
    const glm::vec4 r = s.cells[cell];
    double luma = 0, blue = 0, cx = 0;
    for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(s.size.y, static_cast<int>(r.w)); ++y) {
        for (int x = std::max(0, static_cast<int>(r.x)); x < std::min(s.size.x, static_cast<int>(r.z)); ++x) {
            const Rgb c = pixel(s, x, y);
            // The three channel differences are summed, so about 15 steps of 255 in total still
            // count as background.
            if (std::abs(c.r - s.background.r) + std::abs(c.g - s.background.g) + std::abs(c.b - s.background.b) < 0.06f)
                continue;
            ++out.pixels;
            if (matches(d, c)) ++out.dominant;
            // Counted apart from `bright` because a strong red has low luma: (0.9, 0.2, 0.1) gives
            // only 0.4, well under the 0.6 asked for below.
            if (c.r > 0.75f && c.g < 0.5f && c.b < 0.45f) ++out.hot_red;
            if (0.3f * c.r + 0.59f * c.g + 0.11f * c.b > 0.6f) ++out.bright;
            luma += 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
            // Blue as a share of the channel sum, so plain dimming doesn't change it: (0.4, 0.4,
            // 0.2) and half of it both give 0.2. The floor of 0.02 avoids dividing by zero on
            // black pixels.
            blue += c.b / std::max(0.02f, c.r + c.g + c.b);
            cx += (x - r.x) / (r.z - r.x);
        }
    }
    if (out.pixels > 0) {
        out.luma = static_cast<float>(luma / out.pixels);
        out.blue_share = static_cast<float>(blue / out.pixels);
        out.cx = static_cast<float>(cx / out.pixels);
    }
    return out;
}

TEST_F(MobLineup, EverySpeciesByDayAndNightInItsOwnCellAndColour) {
    std::vector<std::string> render_errors;
    render_log::set_sink([&](const std::string& line) { render_errors.push_back(line); });
    std::string text;
    ASSERT_TRUE(read_text_file(std::string(VIRLA_SOURCE_DIR) + "/data/mobs.json", &text));
    const Json mobs = parse_json(text).value;
    ASSERT_TRUE(mobs.is_array());

    const Shot day = render_lineup(species_sitters(mobs), false, "mob_lineup_day.png");
    const Shot night = render_lineup(species_sitters(mobs), true, "mob_lineup_night.png");
    // The message after the macro is evaluated only on failure, when the list has at least one
    // line, so `front` is never called on an empty one.
    EXPECT_TRUE(render_errors.empty()) << render_errors.front();
    render_log::set_sink(nullptr);
    ASSERT_FALSE(day.rgba.empty());
    ASSERT_FALSE(night.rgba.empty());

    int night_species = 0;
    for (size_t i = 0; i < mobs.size(); ++i) {
        const std::string id = mobs[i].at("id");
        SCOPED_TRACE(id);
        const Dominant d = DOMINANT.at(id);
        const CellLook a = look_at(day, i, d), b = look_at(night, i, d);
        // Drawn, in the middle of its own cell, mostly in its own colour.
        EXPECT_GT(a.pixels, 300);
        EXPECT_NEAR(a.cx, 0.5f, 0.2f);
        EXPECT_GT(a.dominant, a.pixels / 4) << a.dominant << " of " << a.pixels;
        // Night: darker, bluer, with glowing eyes.
        EXPECT_LT(b.luma, a.luma * 0.85f);
        EXPECT_GT(b.blue_share, a.blue_share);
        if (mobs[i].value("night_only", false)) {
            ++night_species;
            EXPECT_GT(b.bright + b.hot_red, 3) << "night eyes";
        }
    }
    // Without a `night_only` species in the data the eye check above would never run, and the test
    // would pass without testing it.
    EXPECT_GT(night_species, 0);
}

TEST_F(MobLineup, EveryModelUpCloseAtTheMomentOfItsBlowAndEveryPet) {
    // Each model once, scaled to its cell, at the impact of its attack clip.
    std::vector<Sitter> close;
    for (const std::string& path : MobBodies::scene_paths())
        close.push_back(fitted(path, path == MobBodies::GOOSE_SCENE ? "Peck" : "Attack", 0.45f));
    std::vector<Sitter> pets;
    for (const std::string& id : CompanionBodies::ids()) {
        pets.push_back(fitted(CompanionBodies::scene_path(id), "Idle", 0.3f));
        pets.back().outline = true;
    }
    // Both pairs deduce to the same type, as the file names decay to `const char*` despite their
    // different lengths; the braced list needs that.
    for (const auto& [sitters, file] : {std::pair{close, "mob_blows.png"}, std::pair{pets, "pet_lineup.png"}}) {
        SCOPED_TRACE(file);
        const Shot shot = render_lineup(sitters, false, file);
        ASSERT_FALSE(shot.rgba.empty());
        for (size_t i = 0; i < sitters.size(); ++i) {
            // The colour is a filler here: only `pixels` and `cx` are checked, and neither depends
            // on it.
            const CellLook look = look_at(shot, i, Dominant{-1, 0.5f});
            EXPECT_GT(look.pixels, 3000) << sitters[i].path;
            EXPECT_NEAR(look.cx, 0.5f, 0.25f) << sitters[i].path;
        }
    }
}

TEST_F(MobLineup, TheBodyDissolvesAndGlowsWithItsBossAuraPerInstance) {
    // The same wolf whole, half dissolved, and with a red boss aura.
    std::string wolf;
    for (const std::string& p : MobBodies::scene_paths())
        if (p.find("/Wolf.") != std::string::npos) wolf = p;
    ASSERT_FALSE(wolf.empty());
    Sitter plain = fitted(wolf, "Idle", 0.2f);
    // Both are copied from the fitted wolf before their looks are set, so the three cells share
    // scale, pose and light and differ only in the per-instance values.
    Sitter gone = plain, boss = plain;
    gone.looks = {{"dissolve", 0.5f}};
    boss.looks = {{"aura", 1.0f}, {"aura_color", Color(1.0f, 0.1f, 0.1f, 1.0f)}};
    const Shot shot = render_lineup({plain, gone, boss}, false, "mob_looks.png");
    ASSERT_FALSE(shot.rgba.empty());
    const Dominant red{0, 0};
    const CellLook a = look_at(shot, 0, red), b = look_at(shot, 1, red), c = look_at(shot, 2, red);
    EXPECT_GT(a.pixels, 3000);
    // Together with the next check this brackets the half-dissolved wolf: if the whole one covers
    // 4000 pixels, it must cover between 400 and 3200, so neither an ignored value nor a vanished
    // body passes.
    EXPECT_LT(b.pixels, a.pixels * 0.8f);
    EXPECT_GT(b.pixels, a.pixels * 0.1f);
    // Measured against the plain wolf's own reddish pixels, so its fur can't pass for the aura;
    // the gain must exceed a twentieth of the body, 200 pixels in 4000.
    EXPECT_GT(c.dominant, a.dominant + a.pixels / 20);
}

}  // namespace
}  // namespace virla::art
