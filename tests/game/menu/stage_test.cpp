// The campfire stage: the camera's views, the intro flight, fitting the lens, the notebook
// framing, picking seats by their projected boxes, and the dances and reactions.
#include <gtest/gtest.h>
#include "engine/render/multimesh.h"
#include "game/scenery/grass_field.h"

#include <cmath>
#include <set>

#include "art/art_registry.h"
#include "game/character/character_model.h"
#include "menu_fixture.h"

namespace virla {
namespace {

using Stage = CharacterSelectStage;

// Runs the stage alone in the fixture's tree, without a menu around it, and counts how often the
// intro reports its end.
class StageTest : public test::MenuFixture {
protected:
    void SetUp() override {
        // The base comes first because the services must exist before the stage is added.
        MenuFixture::SetUp();
        stage = tree.root()->add_child(std::make_unique<Stage>());
        intro_ends = 0;
        stage->intro_finished.connect([this] { ++intro_ends; });
    }
    void TearDown() override {
        // The stage is freed before the base clears the services. Its signal handler captures this
        // fixture, so it must not outlive it either.
        stage->free_now();
        MenuFixture::TearDown();
    }
    // The place where the camera really is, as opposed to stage->goal(), where it is heading.
    glm::vec3 cam_pos() const { return stage->camera()->global_position(); }
    Stage* stage = nullptr;
    int intro_ends = 0;
};

TEST_F(StageTest, TheLensKeepsA169SidewaysFieldOnNarrowScreens) {
    // The vertical field is 30 degrees at 16:9 and stays so on wider screens; only narrower ones
    // raise it.
    EXPECT_NEAR(Stage::fitted_fov({1280, 720}), 30.0f, 1e-4f);
    EXPECT_NEAR(Stage::fitted_fov({2560, 1080}), 30.0f, 1e-4f);  // 21:9
    const float v = Stage::fitted_fov({1024, 768});                 // 4:3
    // Turns the vertical field back into the sideways one with tan(h/2) = tan(v/2) * 4/3. At 16:9,
    // 30 degrees give 2 * atan(0.268 * 16/9) = 50.94, so 4:3 needs v of about 39.3 to show the
    // same width.
    const float h = 2.0f * std::atan(std::tan(v * 0.5f * 3.14159265f / 180.0f) * 4.0f / 3.0f) * 180.0f / 3.14159265f;
    EXPECT_NEAR(h, 50.94f, 0.02f);
}

TEST_F(StageTest, TheFramedOverviewPutsTheClearingLeftOfTheNotebook) {
    frame();
    stage->skip_intro();
    // Where the overview's looked-at point lands on screen.
    const glm::vec2 p = stage->camera()->unproject_position(Stage::OVERVIEW.at, stage->viewport());
    // 0.315 of 1280 is about 403 px, left of the middle at 640, while the height stays centred at
    // 360 px.
    EXPECT_NEAR(p.x / 1280.0f, 0.315f, 0.01f);
    EXPECT_NEAR(p.y / 720.0f, 0.5f, 0.01f);
}

TEST_F(StageTest, TheIntroFliesFromTheSkyToTheGoalAndEndsOnce) {
    frame();
    stage->play_intro();
    EXPECT_TRUE(stage->intro_running());
    EXPECT_NEAR(glm::distance(cam_pos(), Stage::SKY_VIEW.eye), 0.0f, 1e-4f);
    for (int i = 0; i < 78; ++i) frame();  // 1.3 s: half way, eased
    // Column 3 of the goal matrix is its position.
    const glm::vec3 goal(stage->goal()[3]);
    // The share of the straight way already covered, 0 at the sky and 1 at the goal.
    const float part = glm::distance(cam_pos(), Stage::SKY_VIEW.eye) / glm::distance(goal, Stage::SKY_VIEW.eye);
    EXPECT_NEAR(part, 0.5f, 0.05f);
    EXPECT_EQ(intro_ends, 0);
    // 158 frames make about 2.63 s in all, just past twice the halfway time of 1.3 s.
    for (int i = 0; i < 80; ++i) frame();
    EXPECT_FALSE(stage->intro_running());
    EXPECT_EQ(intro_ends, 1);
    EXPECT_NEAR(glm::distance(cam_pos(), goal), 0.0f, 1e-3f);
    stage->skip_intro();  // after the end: nothing
    EXPECT_EQ(intro_ends, 1);
}

TEST_F(StageTest, SkippingPutsTheCameraOnTheGoalAtOnce) {
    frame();
    stage->play_intro();
    frame();
    stage->skip_intro();
    // Skipping also reports the end of the intro, so a listener needs no separate case for it.
    EXPECT_EQ(intro_ends, 1);
    // No frame runs after the skip, so the camera must have jumped there and not eased.
    EXPECT_NEAR(glm::distance(cam_pos(), glm::vec3(stage->goal()[3])), 0.0f, 1e-4f);
}

TEST_F(StageTest, SeatsRunLeftToRightOnScreen) {
    // The left-to-right order is a list of slot numbers, and the loop below checks it against the
    // projected positions, so moving a seat in SPOTS can break it.
    EXPECT_EQ(stage->slots_left_to_right(), (std::vector<int>{2, 0, 4, 1, 3}));
    frame();
    // Lower than any screen position, so the first comparison passes.
    float last = -1e9f;
    for (int i : stage->slots_left_to_right()) {
        const float x = stage->camera()->unproject_position(Stage::SPOTS[i].pos, stage->viewport()).x;
        EXPECT_GT(x, last);
        last = x;
    }
}

TEST_F(StageTest, PickingFindsEachSeatByItsBoxAndNothingBeside) {
    frame();
    stage->skip_intro();
    for (int i = 0; i < 5; ++i) {
        Camera3D* cam = stage->camera();
        const glm::vec2 feet = cam->unproject_position(Stage::SPOTS[i].pos, stage->viewport());
        // Its own seat, or one nearer the camera whose box covers the same point.
        const int at = stage->slot_at(feet + glm::vec2(0.0f, -5.0f));
        // It has to stop here on a miss, because the result is used as an index into SPOTS.
        ASSERT_GE(at, 0) << i;
        if (at != i)
            EXPECT_LT(glm::distance(cam->global_position(), Stage::SPOTS[at].pos),
                      glm::distance(cam->global_position(), Stage::SPOTS[i].pos));
    }
    // Two points near opposite corners lie outside the boxes and must give -1.
    EXPECT_EQ(stage->slot_at({5.0f, 5.0f}), -1);
    EXPECT_EQ(stage->slot_at({1270.0f, 700.0f}), -1);
}

TEST_F(StageTest, WhereBoxesOverlapTheSeatNearerTheCameraWins) {
    frame();
    stage->skip_intro();
    Camera3D* cam = stage->camera();
    // Slot 0 (log) stands in front of slot 2 (tree) on screen's left: find a shared point.
    int found = 0;
    // Scans the screen in steps of 3 px and stops at the first point shared by two boxes; found
    // ends both loops.
    for (int y = 0; y < 720 && !found; y += 3)
        for (int x = 0; x < 1280; x += 3) {
            const glm::vec2 p(x, y);
            // Inside both boxes?
            auto inside = [&](int i) {
                const glm::vec3 a = Stage::SPOTS[i].pos;
                const glm::vec2 feet = cam->unproject_position(a, stage->viewport());
                const glm::vec2 top = cam->unproject_position(a + glm::vec3(0, stage->spot(i).head, 0), stage->viewport());
                // The box follows the projected height, with a floor of 24 px. Feet at y 500 and
                // top at 420 give h = 80, so it reaches 32 px to each side and from 420 down to
                // 514, which is 14 px below the feet.
                const float h = std::max(feet.y - top.y, 24.0f);
                return p.x >= feet.x - 0.4f * h && p.x <= feet.x + 0.4f * h && p.y >= top.y && p.y <= top.y + h + 14.0f;
            };
            // Pairs are visited in both orders, so one overlap is checked twice and adds 2 to
            // found.
            for (int a = 0; a < 5; ++a)
                for (int b = 0; b < 5; ++b)
                    if (a != b && inside(a) && inside(b)) {
                        const float da = glm::distance(cam->global_position(), Stage::SPOTS[a].pos);
                        const float db = glm::distance(cam->global_position(), Stage::SPOTS[b].pos);
                        EXPECT_EQ(stage->slot_at(p), da < db ? a : b);
                        ++found;
                    }
            if (found) break;
        }
    // Without a shared point nothing above would be compared and the test would pass for no
    // reason.
    EXPECT_GT(found, 0);
}

TEST_F(StageTest, AnEmptiedSeatIsPickedByALowerBox) {
    frame();
    // A seat has height 1.2 until it is told about its slot; showing a null character lowers it to
    // 0.8.
    EXPECT_FLOAT_EQ(stage->spot(1).head, 1.2f);
    stage->show_slot(1, nullptr);
    EXPECT_FLOAT_EQ(stage->spot(1).head, 0.8f);
}

TEST_F(StageTest, CreatingFramesTheDraftAndZoomIsHeldWithinOneAndZero) {
    frame();
    stage->skip_intro();
    stage->set_creating(true);
    // Values outside 0 to 1 are held at the nearer end: 1.7 becomes 1 and -2 becomes 0. The zoom
    // is left at 0, and that is the distance at which the camera stands at DRAFT_VIEW.
    stage->set_draft_zoom(1.7);
    EXPECT_DOUBLE_EQ(stage->draft_zoom(), 1.0);
    stage->set_draft_zoom(-2.0);
    EXPECT_DOUBLE_EQ(stage->draft_zoom(), 0.0);
    // Five seconds, because the camera eases towards the draft; the tolerance of 0.02 allows for
    // what remains of the way.
    for (int i = 0; i < 300; ++i) frame();
    EXPECT_NEAR(glm::distance(cam_pos(), Stage::DRAFT_VIEW.eye), 0.0f, 0.02f);
    // A resize while creating leaves the camera on the draft.
    stage->set_viewport({1024, 768});
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_NEAR(glm::distance(cam_pos(), Stage::DRAFT_VIEW.eye), 0.0f, 0.02f);
    stage->set_creating(false);
    for (int i = 0; i < 400; ++i) frame();
    // The resize above was made while creating, and framed() is asked after it, so the camera is
    // compared with the current framing and not the first one.
    EXPECT_NEAR(glm::distance(cam_pos(), glm::vec3(stage->framed(Stage::OVERVIEW)[3])), 0.0f, 0.02f);
}

TEST_F(StageTest, SelectingAnEmptySeatHidesTheGlow) {
    frame();
    // No body was ever shown on slot 2, so selecting it must leave the glow off, just like
    // selecting nothing.
    stage->set_selected(2);
    EXPECT_FALSE(stage->glow()->visible());
    stage->set_selected(-1);
    EXPECT_FALSE(stage->glow()->visible());
}

// A clip's length in seconds and the length expected after repeating it.
struct RepeatCase {
    float length;
    float repeated;
};

class DanceRepeat : public StageTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(DanceRepeat, ClipsAreRepeatedToAboutEightSeconds) {
    // The small clip has two keys, at the start and halfway, so copies are easy to count and the
    // peak of 2 marks the middle of each turn.
    Clip c("rolvex_take", GetParam().length);
    ClipTrack* t = c.add_track("Hips", TrackKind::POSITION);
    t->insert_key(0.0f, glm::vec3(0, 1, 0));
    t->insert_key(GetParam().length * 0.5f, glm::vec3(0, 2, 0));
    ClipPtr r = Stage::_repeated(c);
    EXPECT_NEAR(r->length, GetParam().repeated, 1e-4f);
    // Rounding is needed because a float quotient can come out just under the whole number, and a
    // plain cast would then lose a turn.
    const int times = static_cast<int>(std::lround(GetParam().repeated / GetParam().length));
    // Each turn brings its own two keys, so three turns have six.
    EXPECT_EQ(r->find_track("Hips", TrackKind::POSITION)->key_count(), 2 * times);
    // The second turn plays the first again.
    if (times > 1) EXPECT_NEAR(r->find_track("Hips", TrackKind::POSITION)->sample_vector(GetParam().length * 1.5f).y, 2.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Lengths, DanceRepeat,
                         ::testing::Values(RepeatCase{3.0f, 9.0f}, RepeatCase{5.0f, 10.0f}, RepeatCase{20.0f, 20.0f},
                                           RepeatCase{16.0f / 3.0f, 32.0f / 3.0f}));

TEST_F(StageTest, TwoDancesHaveTheirHipsFitted) {
    const auto& d = Stage::dances();
    ASSERT_EQ(d.size(), 5u);
    for (size_t i = 0; i < d.size(); ++i) {
        // The loaded dances keep the order of DANCE_FILES, and each library bears the name of its
        // entry.
        EXPECT_EQ(d[i].first, Stage::DANCE_FILES[i].first);
        EXPECT_EQ(d[i].second->name, d[i].first);
        ASSERT_TRUE(d[i].second->has("rolvex_take"));
        EXPECT_NEAR(d[i].second->get("rolvex_take")->length, Stage::DANCE_SECONDS, 2.0);
    }
    // The fitted height of a key is the source height times the scale plus the offset.
    for (const char* key : {"dance_hiphop", "dance_breakdance"}) {
        // The source file is loaded again by its path, to have the hips as they were before
        // fitting.
        ClipLibraryPtr source = art::ArtRegistry::clips(std::string(Stage::DANCE_DIR) + key + ".fbx");
        const ClipTrack* src = source->get("rolvex_take")->find_track("Hips", TrackKind::POSITION);
        const ClipTrack* fit = nullptr;
        for (const auto& [k, lib] : d)
            if (k == key) fit = lib->get("rolvex_take")->find_track("Hips", TrackKind::POSITION);
        // Both pointers are used below, so a missing track stops the test here.
        ASSERT_TRUE(src && fit);
        const glm::vec2 f = Stage::DANCE_HIPS.at(key);
        // f.x scales and f.y shifts: a source height of 1.0 with scale 0.4 and offset -0.1 would
        // land at 0.3. Key 1 is compared, so the track needs at least two keys.
        EXPECT_NEAR(fit->vector_key(1).y, src->vector_key(1).y * f.x + f.y, 1e-4f) << key;
        // Kept above the ground and below a standing kitten's hips.
        for (int k = 0; k < fit->key_count(); ++k) {
            EXPECT_GT(fit->vector_key(k).y, 0.1f) << key;
            EXPECT_LT(fit->vector_key(k).y, 0.45f) << key;
        }
        // Played in place: x and z held at the first key's.
        EXPECT_FLOAT_EQ(fit->vector_key(fit->key_count() - 1).x, fit->vector_key(0).x);
    }
}

TEST_F(StageTest, DanceClipsNameTheirLibraries) {
    const auto clips = Stage::dance_clips();
    ASSERT_EQ(clips.size(), 5u);
    // A clip is addressed as library name, slash, clip name, and the same names serve as keys in
    // the map of libraries.
    EXPECT_EQ(clips[1].first, "dance_rumba/rolvex_take");
    const auto libs = Stage::camp_libraries();
    // The five dances plus the "camp" library, which holds the sitting and gesture clips.
    EXPECT_EQ(libs.size(), 6u);
    for (const char* c : {"Dance", "Sitting_Idle", "Sitting_Talking", "Interact"}) EXPECT_TRUE(libs.at("camp")->has(c)) << c;
}

TEST_F(StageTest, ReactionsNeverRepeatAndTheFirstIsNoCampDance) {
    // A fixed seed makes the draws the same on each run.
    stage->rng().seed(3);
    auto first = stage->_next_reaction();
    EXPECT_NE(first.first, "camp/Dance");
    std::string last = first.first;
    std::set<std::string> seen{last};
    for (int i = 0; i < 200; ++i) {
        auto next = stage->_next_reaction();
        // Only two equal draws in a row are ruled out; a reaction may come back later.
        EXPECT_NE(next.first, last);
        last = next.first;
        seen.insert(last);
    }
    // 200 draws are enough to meet the whole set, so this also catches a reaction that can never
    // be drawn.
    EXPECT_EQ(seen.size(), 7u);
}

TEST_F(StageTest, BodiesSeatFreezeWhenIdleAndTheBareBodyHasNoCombat) {
    auto bare = Stage::make_body("zorro");  // not in the table: the first body
    ASSERT_TRUE(bare->find_child("Model"));
    EXPECT_TRUE(bare->find_child("EquipmentView"));
    // The menu's body has its model and equipment but neither combat nor a collision shape, since
    // it only sits and dances.
    EXPECT_FALSE(bare->find_child("Combat"));
    EXPECT_FALSE(bare->find_child("Shape"));

    frame();
    stage->skip_intro();
    CharacterPtr a = state->make_character("Miso", "gatito");
    CharacterPtr b = state->make_character("Tofu", "gatito");
    stage->show_slot(0, a.get());
    stage->show_slot(1, b.get());
    // With slot 0 selected, slot 1 becomes the idle body whose processing is watched below.
    stage->set_selected(0);
    EXPECT_GT(stage->spot(0).head, 0.5f);
    EXPECT_TRUE(stage->glow()->visible());
    // One second, twice the wait before an idle body freezes.
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_FALSE(stage->spot(1).body->is_processing());  // frozen after half a second
    EXPECT_TRUE(stage->spot(0).body->is_processing());   // the selected one never
    auto* model = dynamic_cast<CharacterModel*>(stage->spot(1).body->find_child("Model"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->rest_clip, "camp/Sitting_Talking");
    EXPECT_TRUE(model->sheathed);
    // A gesture wakes the other body for its clip; it freezes again after.
    for (int i = 0; i < 60 * 9 && !stage->spot(1).body->is_processing(); ++i) frame();
    // The loop ends when the body wakes or after nine seconds, so this tells the two outcomes
    // apart.
    EXPECT_TRUE(stage->spot(1).body->is_processing());
    // Three seconds leave room for the gesture to finish and for the body to freeze again.
    for (int i = 0; i < 60 * 3; ++i) frame();
    EXPECT_FALSE(stage->spot(1).body->is_processing());
}

}  // namespace
}  // namespace virla

namespace virla {
namespace {

class ClearingTest : public test::MenuFixture {};

// Pixels are stored row by row with four bytes each, alpha last. In a texture 64 wide, the point
// (32, 16) is read at (16 * 64 + 32) * 4 + 3 = 4227.
float alpha_at(const TexturePtr& t, int x, int y) { return t->pixels()[(static_cast<size_t>(y) * t->width() + x) * 4 + 3] / 255.0f; }

TEST_F(ClearingTest, EveryVisitBuildsTheSameClearing) {
    // Builds a stage, notes the turn of each backpack and the ground area of the trees, and frees
    // it before the next is built.
    auto build = [&] {
        auto* s = tree.root()->add_child(std::make_unique<CharacterSelectStage>());
        frame();
        std::vector<float> out;
        for (int i = 0; i < 5; ++i) out.push_back(s->spot(i).empty->rotation().y);
        const Aabb box = subtree_aabb(s->find_child("Trees"));
        out.insert(out.end(), {box.position.x, box.position.z, box.size.x, box.size.z});
        s->free_now();
        return out;
    };
    const auto a = build();
    const auto b = build();
    // Compared without tolerance: whatever is scattered must come from the same sequence on each
    // visit.
    EXPECT_EQ(a, b);
    // Backpacks are turned within their range, not all alike.
    for (int i = 0; i < 5; ++i) EXPECT_LE(std::abs(a[i]), 0.6f);
    EXPECT_NE(a[0], a[1]);
}

// The clearing is painted with the world's own shaders: the ground shader laid out for it (no
// plaza, no path, its pond a strip under the stream) also under the grass, the water shader on
// the stream, the light-shaft shader on the shafts; the backpack's bag is a capsule.
TEST_F(ClearingTest, GroundStreamAndShaftsUseTheWorldsShaders) {
    auto* s = tree.root()->add_child(std::make_unique<CharacterSelectStage>());
    frame();
    // Gives an empty path for a missing material or one without a shader, so the path checks fail
    // plainly and nothing is dereferenced.
    const auto shader_of = [](const MaterialPtr& m) -> std::string {
        return m && m->kind() == Material::Kind::SHADER ? static_cast<const ShaderMaterial&>(*m).shader->path() : "";
    };
    auto* ground = dynamic_cast<MeshInstance3D*>(s->find_child("Ground"));
    ASSERT_NE(ground, nullptr);
    const MaterialPtr gm = ground->mesh->surface_material(0);
    EXPECT_NE(shader_of(gm).find("region_ground"), std::string::npos);
    auto* gsm = static_cast<const ShaderMaterial*>(gm.get());
    // Zero sizes remove the plaza and the path. The pond becomes a strip along the stream, with
    // half its width plus 0.15 as a margin: a stream 3 wide would give 1.65.
    const struct {
        const char* name;
        UniformValue value;
    } layout[] = {{"plaza_radius", 0.0f},
                  {"path_half_width", 0.0f},
                  {"path_end", 0.0f},
                  {"pond_center", glm::vec2(0.0f, CharacterSelectStage::STREAM_Z)},
                  {"pond_radii", glm::vec2(80.0f, CharacterSelectStage::STREAM_WIDTH * 0.5f + 0.15f)}};
    for (const auto& l : layout) {
        const UniformValue* v = gsm->param(l.name);
        ASSERT_NE(v, nullptr) << l.name;
        EXPECT_EQ(*v, l.value) << l.name;
    }
    auto* grass = dynamic_cast<GrassField*>(s->find_child("Pasto"));
    ASSERT_NE(grass, nullptr);
    // The pointers are compared, so the grass must share the very material of the ground and not a
    // copy with the same values.
    EXPECT_EQ(grass->ground_material.get(), gm.get());
    // The stream and the shafts, batched.
    std::set<std::string> shaders;
    for (const char* batch : {"Camp", "Shafts"})
        for (const auto& c : s->find_child(batch)->children())
            if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(c.get())) {
                // A batch may carry its shader as an override or on the surfaces of its mesh, so
                // both places are gathered.
                shaders.insert(shader_of(mm->material_override));
                if (mm->multimesh && mm->multimesh->mesh)
                    for (int i = 0; i < mm->multimesh->mesh->surface_count(); ++i)
                        shaders.insert(shader_of(mm->multimesh->mesh->surface_material(i)));
            }
    const auto has = [&](const std::string& part) {
        return std::any_of(shaders.begin(), shaders.end(), [&](const std::string& p) { return p.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("shaders/water")) << "the stream";
    EXPECT_TRUE(has("character_select_shafts")) << "the shafts";
    // A capsule keeps its full radius along its middle; an ellipsoid would narrow there.
    auto* bag = dynamic_cast<MeshInstance3D*>(s->spot(0).empty->find_child("Bag", true));
    ASSERT_NE(bag, nullptr);
    const Surface& b = bag->mesh->surface(0);
    const Aabb box = bag->mesh->aabb();
    // The height of 0.5 includes the round ends. With a radius of 0.16 the straight part is 0.5 -
    // 0.32 = 0.18 long, from -0.09 to 0.09.
    EXPECT_NEAR(box.size.y, 0.5f, 0.01f);
    EXPECT_NEAR(box.size.x, 0.32f, 0.02f);
    float widest_high = 0.0f;
    for (const glm::vec3& p : b.positions)
        if (std::abs(p.y - 0.09f) < 0.02f) widest_high = std::max(widest_high, std::hypot(p.x, p.z));
    // At the upper end of the straight part a capsule still has the full 0.16. An ellipsoid of the
    // same size would be down to about 0.149 there, outside the tolerance.
    EXPECT_NEAR(widest_high, 0.16f, 0.005f);
    s->free_now();
}

TEST_F(ClearingTest, SoftDotsFadeFromTheirCore) {
    // The argument is the share of the radius that stays fully opaque before the fade begins; 0
    // fades right from the centre.
    const TexturePtr plain = CharacterSelectStage::_soft_dot(0.0f);
    const TexturePtr cored = CharacterSelectStage::_soft_dot(0.65f);
    // Half way out to the rim: half opaque plainly, still solid with a 0.65 core.
    EXPECT_NEAR(alpha_at(plain, 32, 16), 0.5f, 0.05f);
    // The point is 16 px from the centre of a 32 px radius, at 0.5, which lies inside the 0.65
    // core.
    EXPECT_NEAR(alpha_at(cored, 32, 16), 1.0f, 1e-3f);
    EXPECT_NEAR(alpha_at(cored, 32, 0), 0.0f, 0.1f);
    EXPECT_NEAR(alpha_at(plain, 32, 32), 1.0f, 0.05f);
}

}  // namespace
}  // namespace virla
