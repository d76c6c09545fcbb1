// Upgrade glow tiers, the player's silhouette, and the batched fires.
#include <gtest/gtest.h>

#include <cmath>

#include "art/sound/sound_set.h"
#include "core/util/log.h"
#include "engine/audio/audio_streams.h"
#include "game/services/settings.h"
#include "game/services/world_clock.h"
#include "game/vfx/fire_batch.h"
#include "game/vfx/target_ring.h"
#include "game/vfx/upgrade_glow.h"
#include "vfx_fixture.h"

namespace virla {
namespace {

using test::FxScene;
using test::param_f;

// Adds a box mesh under the parent, which owns it; the returned pointer is valid only as long as
// the parent keeps the node.
MeshInstance3D* add_mesh(Node* parent, const std::string& name = "Mesh") {
    auto* m = parent->make_child<MeshInstance3D>(name);
    m->mesh = Mesh::from_surface(primitives::box());
    return m;
}

TEST(UpgradeGlow, TierColours) {
    const Color violet(0.62f, 0.5f, 1.0f, 1.0f), gold(1.0f, 0.76f, 0.3f, 1.0f);
    struct Case {
        // DEFAULT_COLOR means that the tier picks the colour: CELESTE at 1 and 7, violet at 8,
        // gold at 9 and still at 14. Another colour wins over the tier, as EMBER does at tier 4.
        int tier;
        Color given, expected;
    } cases[] = {
        {1, UpgradeGlow::DEFAULT_COLOR, UpgradeGlow::CELESTE}, {7, UpgradeGlow::DEFAULT_COLOR, UpgradeGlow::CELESTE},
        {8, UpgradeGlow::DEFAULT_COLOR, violet},               {9, UpgradeGlow::DEFAULT_COLOR, gold},
        {14, UpgradeGlow::DEFAULT_COLOR, gold},                {4, FxKit::EMBER, FxKit::EMBER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tier);
        EXPECT_EQ(UpgradeGlow::_tier_color(c.tier, c.given), c.expected);
    }
}

TEST(UpgradeGlow, MaterialsByTierAreSharedAndCarryTheirRow) {
    auto m8 = UpgradeGlow::material_for(8);
    EXPECT_EQ(std::get<glm::vec4>(*m8->param("glow_color")), Color(0.62f, 0.5f, 1.0f, 1.0f));
    EXPECT_NEAR(param_f(m8.get(), "sweep"), 0.7f, 1e-6f);
    EXPECT_NEAR(param_f(m8.get(), "pulse_speed"), 2.2f, 1e-6f);
    auto m7 = UpgradeGlow::material_for(7);
    EXPECT_NEAR(param_f(m7.get(), "intensity"), 1.25f, 1e-6f);
    EXPECT_EQ(param_f(m7.get(), "sweep"), 0.0f);
    // The row holds 0 for lighten, and the parameter is left unset instead of being written as 0.
    EXPECT_EQ(m7->param("lighten"), nullptr);
    // Tiers above 9 share the top row, down to the very same material object, while tier 0 has no
    // material at all.
    EXPECT_EQ(UpgradeGlow::material_for(12), UpgradeGlow::material_for(9));
    EXPECT_EQ(UpgradeGlow::material_for(0), nullptr);
    // A custom colour gets a material of its own for that tier, which is also cached: asking twice
    // returns the same object, and the plain tier 4 material keeps its colour.
    auto custom = UpgradeGlow::material_for(4, FxKit::EMBER);
    EXPECT_NE(custom, UpgradeGlow::material_for(4));
    EXPECT_EQ(custom, UpgradeGlow::material_for(4, FxKit::EMBER));
    EXPECT_EQ(std::get<glm::vec4>(*custom->param("glow_color")), FxKit::EMBER);
}

TEST(UpgradeGlow, EveryTierCarriesItsRow) {
    // intensity, base emission, pulse amount, pulse speed, flow, sparkle, rim power, sweep
    const float rows[9][8] = {
        {0.14f, 0, 0, 0, 0, 0, 3.4f, 0.0f},         {0.22f, 0, 0, 0, 0, 0, 3.1f, 0.0f},
        {0.3f, 0, 0, 0, 0, 0, 2.9f, 0.15f},         {0.4f, 0, 0, 0, 0, 0, 2.7f, 0.22f},
        {0.5f, 0, 0, 0, 0, 0, 2.5f, 0.3f},          {0.62f, 0, 0, 0, 0, 0, 2.3f, 0.4f},
        {1.25f, 0.01f, 0, 0, 0, 0, 2.1f, 0.0f},     {1.5f, 0, 0.25f, 2.2f, 0.7f, 0.5f, 1.9f, 0.7f},
        {1.7f, 0, 0.3f, 2.8f, 0.9f, 1.0f, 1.7f, 1.2f},
    };
    const char* names[8] = {"intensity", "base_emission", "pulse_amount", "pulse_speed",
                            "flow",      "sparkle",       "rim_power",    "sweep"};
    // Tiers count from 1 and the rows from 0, hence the tier - 1 below.
    for (int tier = 1; tier <= 9; ++tier) {
        auto m = UpgradeGlow::material_for(tier);
        ASSERT_NE(m, nullptr);
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(param_f(m.get(), names[k]), rows[tier - 1][k], 1e-6f) << tier << " " << names[k];
        EXPECT_EQ(UpgradeGlow::TIERS[static_cast<std::size_t>(tier - 1)].lighten, 0.0f) << tier;
    }
}

TEST(UpgradeGlow, ApplyCoversEveryMeshButTheTrailAndLevelZeroTakesItOff) {
    auto piece = std::make_unique<MeshInstance3D>("Sword");
    // A mesh inside a mesh inside the piece, so apply has to walk the whole subtree and not just
    // direct children.
    auto* inner = add_mesh(add_mesh(piece.get()));
    // Stands for particles left on the piece; apply must remove the node with this name.
    piece->make_child<Node3D>(UpgradeGlow::PARTICLES_NAME);
    // The trail is a mesh too and has an overlay slot, but it must be passed over.
    auto* trail = piece->add_child(std::make_unique<WeaponTrail>());
    UpgradeGlow::apply(piece.get(), 5);
    EXPECT_EQ(piece->material_overlay, UpgradeGlow::material_for(5));
    EXPECT_EQ(inner->material_overlay, UpgradeGlow::material_for(5));
    EXPECT_EQ(trail->material_overlay, nullptr);
    EXPECT_EQ(piece->find_child(UpgradeGlow::PARTICLES_NAME), nullptr);
    UpgradeGlow::apply(piece.get(), 0);
    EXPECT_EQ(piece->material_overlay, nullptr);
    EXPECT_EQ(inner->material_overlay, nullptr);

    auto aura = UpgradeGlow::ground_aura();
    EXPECT_EQ(aura->name(), "UpgradeAura");
    EXPECT_NEAR(aura->scale().x, 2.6f, 1e-6f);
    EXPECT_NEAR(aura->position().y, 0.04f, 1e-6f);
    EXPECT_FALSE(aura->cast_shadow);
    // A second aura uses the same material object, so changing a parameter through one aura
    // changes them all.
    EXPECT_EQ(aura->material_override, UpgradeGlow::ground_aura()->material_override);
    EXPECT_TRUE(UpgradeGlow::aura_material()->shader->error().empty()) << UpgradeGlow::aura_material()->shader->error();
}

// Both a node in the tree and the camera interface the silhouette reads. Tests write framing and
// show directly, and the silhouette picks them up in the next frame.
struct FakeCamera : Node3D, FxFramingCamera {
    Node3D* fx_node() override { return this; }
    float boss_framing() const override { return framing; }
    bool showcase() const override { return show; }
    float framing = 0.0f;
    bool show = false;
};

// Lets a test announce an equipment change by emitting refreshed_ itself.
struct FakeView : Node, FxEquipmentView {
    Node* fx_node() override { return this; }
    Signal<>& refreshed() override { return refreshed_; }
    Signal<> refreshed_;
};

// A player model with the three situations a mesh can be in: no overlay (plain), an upgrade glow
// (glowing) and an overlay from some other effect (fury). The silhouette may dress the first two
// and must leave the third alone.
class Silhouette : public ::testing::Test {
protected:
    void SetUp() override {
        log::set_sink([this](log::Level, const std::string& line) { lines.push_back(line); });
        player = s.world->make_child<Node3D>("Player");
        camera = s.world->make_child<FakeCamera>();
        view = player->make_child<FakeView>();
        model = player->make_child<Node3D>("Model");
        plain = add_mesh(model, "Body");
        glowing = add_mesh(model, "Helmet");
        // Worn before the silhouette exists, so the glow is what it finds and has to give back
        // later.
        UpgradeGlow::apply(glowing, 8);
        fury = add_mesh(model, "Paws");
        fury_mat = FxKit::shader_material(FxKit::RIM);
        fury->material_overlay = fury_mat;
        sil = player->make_child<PlayerSilhouette>();
        sil->set_model(model);
        sil->set_view(view);
        sil->set_camera(camera);
    }
    // The sink writes into lines, which is destroyed before the scene s. It has to go now, or a
    // message logged while the scene is torn down would reach a dead vector.
    void TearDown() override { log::set_sink(nullptr); }
    FxScene s;
    std::vector<std::string> lines;
    Node3D* player = nullptr;
    FakeCamera* camera = nullptr;
    FakeView* view = nullptr;
    Node3D* model = nullptr;
    MeshInstance3D *plain = nullptr, *glowing = nullptr, *fury = nullptr;
    MaterialPtr fury_mat;
    PlayerSilhouette* sil = nullptr;
};

TEST_F(Silhouette, FollowsTheBossFramingAboveTheThreshold) {
    // Framing of 0.005 is under the threshold and counts as nothing, 1.7 is cut to 1, and a false
    // second argument gives 0 whatever the framing.
    EXPECT_EQ(PlayerSilhouette::strength_for(0.005f, true), 0.0f);
    EXPECT_EQ(PlayerSilhouette::strength_for(1.7f, true), 1.0f);
    EXPECT_EQ(PlayerSilhouette::strength_for(0.5f, false), 0.0f);
    camera->framing = 0.005f;
    // The strength is taken from the camera during the frame, so each change needs one frame
    // before it can be checked.
    s.tree.frame(1.0 / 60.0);
    EXPECT_FALSE(sil->is_shown());
    camera->framing = 0.3f;
    s.tree.frame(1.0 / 60.0);
    EXPECT_TRUE(sil->is_shown());
    EXPECT_NEAR(param_f(sil->material(), "strength"), 0.3f, 1e-6f);
    camera->show = true;  // showcase mode frames no boss
    s.tree.frame(1.0 / 60.0);
    EXPECT_FALSE(sil->is_shown());
}

TEST_F(Silhouette, LeavesOtherOverlaysAndDrawsAfterTheGlow) {
    MaterialPtr glow = glowing->material_overlay;
    sil->set_strength(0.5f);
    // Two of the three meshes: plain and glowing. The overlay on fury is not a glow, so it is not
    // counted.
    EXPECT_EQ(sil->dressed_count(), 2);
    EXPECT_EQ(plain->material_overlay.get(), sil->material());
    EXPECT_EQ(fury->material_overlay, fury_mat);
    // The tier 8 material is shared by all that wear it, so the silhouette must not be chained
    // onto it directly. The mesh gets a copy with the same shader, and the silhouette hangs on the
    // copy as its next pass.
    ASSERT_NE(glowing->material_overlay, glow);
    EXPECT_EQ(glowing->material_overlay->next_pass.get(), sil->material());
    EXPECT_EQ(static_cast<ShaderMaterial*>(glowing->material_overlay.get())->shader,
              static_cast<ShaderMaterial*>(glow.get())->shader);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[vfx] silueta del jugador puesta (2 mallas)");
    sil->set_strength(0.0f);
    EXPECT_EQ(plain->material_overlay, nullptr);
    // The very same shared material comes back, not another copy.
    EXPECT_EQ(glowing->material_overlay, glow);
    EXPECT_EQ(fury->material_overlay, fury_mat);
    EXPECT_FALSE(sil->is_shown());
}

TEST_F(Silhouette, NewPiecesGetItAndForeignChangesStay) {
    sil->set_strength(1.0f);
    plain->material_overlay = fury_mat;  // someone else changed it meanwhile
    auto* cape = add_mesh(model, "Cape");
    // The refresh dresses the new cape, but does not take plain back: its overlay is no longer the
    // silhouette's, so it now belongs to someone else.
    view->refreshed_.emit();
    EXPECT_EQ(cape->material_overlay.get(), sil->material());
    EXPECT_EQ(plain->material_overlay, fury_mat);
    sil->set_strength(0.0f);
    EXPECT_EQ(cape->material_overlay, nullptr);
}

TEST_F(Silhouette, OnlyTheViewItFollowsNowReDressesIt) {
    auto* other = player->make_child<FakeView>();
    // Switching views must also drop the connection to the first one, otherwise its signal would
    // still dress new pieces.
    sil->set_view(other);
    sil->set_strength(1.0f);
    auto* cape = add_mesh(model, "Cape");
    view->refreshed_.emit();  // the view it followed before
    EXPECT_EQ(cape->material_overlay, nullptr);
    other->refreshed_.emit();
    EXPECT_EQ(cape->material_overlay.get(), sil->material());
    // A view that is gone is let go without being touched.
    other->free_now();
    sil->set_view(view);
    auto* boots = add_mesh(model, "Boots");
    // Returning to the first view connects it again, so its signal now has an effect once more.
    view->refreshed_.emit();
    EXPECT_EQ(boots->material_overlay.get(), sil->material());
}

TEST(FireBatch, PresetsMakeTheirPieces) {
    auto torches = FireBatch::create("torch", {{0, 0, 0}, {2, 0, 0}, {4, 1, 0}});
    ASSERT_NE(torches, nullptr);
    EXPECT_EQ(torches->name(), "TorchFires");
    torches->build();
    // Three spots with eight pieces each.
    EXPECT_EQ(torches->multimesh()->instance_count(), 24);
    // The x of the custom data tells what a piece is: 0 a glow, 0.2 smoke, 0.4 a flame, 0.6 an
    // ember, 0.8 a wisp and 1 a ground glow. The torch preset has neither smoke nor ground glows.
    int smoke = 0, ground = 0;
    for (const auto& inst : torches->multimesh()->instances()) {
        smoke += std::abs(inst.custom.x - 0.2f) < 1e-5f ? 1 : 0;
        ground += std::abs(inst.custom.x - 1.0f) < 1e-5f ? 1 : 0;
    }
    EXPECT_EQ(smoke, 0);
    EXPECT_EQ(ground, 0);
    // An unknown preset name yields null instead of an empty batch.
    EXPECT_EQ(FireBatch::create("bonfire", {{0, 0, 0}}), nullptr);

    // Campfire preset: ground glows first, then glows, smoke, back flames, wisps, front flames, embers.
    auto camp = FireBatch::create("campfire", {{0, 0, 0}});
    camp->build();
    const auto& inst = camp->multimesh()->instances();
    // The terms follow the order of the pieces and give the indices used below: ground glow 0,
    // glows 1 and 2, smoke 3 to 13, back flame 14, wisps 15 to 23, front flame 24, embers 25 to
    // 46. A changed count shifts all indices after it.
    ASSERT_EQ(inst.size(), 1u + 2u + 11u + 1u + 9u + 1u + 22u);
    EXPECT_NEAR(inst[0].custom.x, 1.0f, 1e-6f);
    EXPECT_NEAR(inst[1].custom.x, 0.0f, 1e-6f);
    EXPECT_NEAR(inst[1].custom.z, 1.0f, 1e-6f);
    EXPECT_NEAR(inst[1].custom.y, 0.13f, 1e-5f);
    // The two glows sit half a cycle apart, 0.13 and 0.63, so they do not pulse together.
    EXPECT_NEAR(inst[2].custom.y, 0.63f, 1e-5f);
    EXPECT_NEAR(inst[1].transform[3].y, 0.55f, 1e-5f);
    EXPECT_NEAR(inst[1].transform[0].x, 2.8f, 1e-5f);
    EXPECT_NEAR(inst[3].custom.x, 0.2f, 1e-6f);
    EXPECT_NEAR(inst[14].custom.x, 0.4f, 1e-6f);   // back flames
    EXPECT_NEAR(inst[14].transform[1].y, 1.75f, 1e-5f);
    EXPECT_NEAR(inst[15].custom.x, 0.8f, 1e-6f);   // wisps
    EXPECT_NEAR(inst[24].custom.z, 0.5f, 1e-6f);   // front flames
    EXPECT_NEAR(inst.back().custom.x, 0.6f, 1e-6f);
    for (const auto& i : inst) {
        // The phase is a fraction of a cycle, so it has to wrap below 1 however many pieces there
        // are.
        EXPECT_GE(i.custom.y, 0.0f);
        EXPECT_LT(i.custom.y, 1.0f);
    }
}

TEST(FireBatch, SmokeOnlyNightValuesAndRebuilds) {
    FxScene s;
    auto* batch = s.world->make_child<FireBatch>();
    // The fourth number of a spot is its width W. The batch is already in the scene, so these
    // values take effect with the build call below.
    batch->spots = {{0, 0, 0, 1}, {3, 0, 0, 1}, {6, 0, 0, 2}};
    batch->flames = false;
    batch->smoke_puffs = 4;
    batch->night_only = true;
    // Two entries for three spots: the last spot has none and counts as 0.
    batch->ignite_at = {0.1f, 0.3f};
    batch->shader_overrides = {{"smoke_opacity", 0.7f}};
    batch->build();
    const auto& inst = batch->multimesh()->instances();
    ASSERT_EQ(inst.size(), 12u);
    // With four puffs for each spot, instances 0, 4 and 8 are the first of their spots. Their w is
    // the ignite time plus 0.02 times W: 0.1 + 0.02 = 0.12, 0.3 + 0.02 = 0.32, and 0 + 0.04 = 0.04
    // for the spot without an entry.
    EXPECT_NEAR(inst[0].custom.w, 0.12f, 1e-6f);
    EXPECT_NEAR(inst[4].custom.w, 0.32f, 1e-6f);
    EXPECT_NEAR(inst[8].custom.w, 0.04f, 1e-6f);
    EXPECT_NEAR(param_f(batch->material.get(), "smoke_opacity"), 0.7f, 1e-6f);
    // Culling box: 3 W around, 0.5 W below and 6.5 W above with smoke.
    Aabb box = batch->multimesh()->aabb();
    // The largest W, here 2, pads all sides. In x the spots span 0 to 6, so the box runs from 0 -
    // 6 to 6 + 6; in y it runs from -0.5 * 2 to 6.5 * 2.
    EXPECT_NEAR(box.position.x, -6.0f, 1e-4f);
    EXPECT_NEAR(box.end().x, 12.0f, 1e-4f);
    EXPECT_NEAR(box.position.y, -1.0f, 1e-4f);
    EXPECT_NEAR(box.end().y, 13.0f, 1e-4f);
    int meshes = 0;
    for (const auto& c : batch->children()) meshes += dynamic_cast<MultiMeshInstance3D*>(c.get()) ? 1 : 0;
    EXPECT_EQ(meshes, 1);  // built on entering and once more, one mesh object
    EXPECT_FALSE(batch->mesh_object()->cast_shadow);
}

TEST(Campfire, LightBurnsBrighterAtNight) {
    FxScene s;
    WorldClock clock;
    WorldClock::instance = &clock;
    auto* fire = s.world->make_child<Campfire>();
    ASSERT_NE(fire->light(), nullptr);
    EXPECT_NEAR(fire->light()->range, 7.0f, 1e-6f);
    EXPECT_NEAR(fire->light()->position().y, 0.6f, 1e-6f);
    EXPECT_NEAR(param_f(fire->material.get(), "smoke_rise"), 3.2f, 1e-6f);
    // Runs ten seconds at a fixed time of day and returns the mean energy, so the flicker evens
    // out. The extremes are reset at the start, so they describe the latest call only.
    auto average = [&](double time_of_day, float* lo, float* hi) {
        clock.time_of_day = time_of_day;
        double sum = 0.0;
        *lo = 1e9f;
        *hi = 0.0f;
        for (int i = 0; i < 600; ++i) {
            s.tree.frame(1.0 / 60.0);
            float e = fire->light()->energy;
            sum += e;
            *lo = std::min(*lo, e);
            *hi = std::max(*hi, e);
        }
        return sum / 600.0;
    };
    float lo, hi;
    EXPECT_NEAR(average(0.5, &lo, &hi), 0.5, 0.03);
    EXPECT_NEAR(average(0.0, &lo, &hi), 1.7, 0.08);
    // The bounds come from the midnight run: the flicker stays within 29 percent of 1.7, roughly
    // 1.21 to 2.19.
    EXPECT_LE(hi, 1.7f * 1.29f + 1e-3f);
    EXPECT_GE(lo, 1.7f * 0.71f - 1e-3f);
    WorldClock::instance = nullptr;
}

TEST(Campfire, CracklesFromItsPlaceOnTheAmbienceBus) {
    art::install_sounds();
    AudioMixer mixer(8000);
    mixer.add_bus(Settings::BUS_AMBIENCE);
    // The sounds, the bus and the main mixer have to be in place before the campfire is made,
    // because its crackle starts playing on its own.
    AudioMixer::set_main(&mixer);
    {
        // The scene lives in an inner block, so it is destroyed while the mixer still exists and
        // its voices can be counted afterwards.
        FxScene s;
        auto* fire = s.world->make_child<Campfire>();
        fire->set_position({4.0f, 0.0f, -2.0f});
        AudioSource3D* crackle = fire->crackle();
        ASSERT_NE(crackle, nullptr);
        EXPECT_EQ(crackle->parent(), fire);
        EXPECT_EQ(crackle->bus, "Ambiente");
        EXPECT_FLOAT_EQ(crackle->unit_size, 2.5f);
        EXPECT_FLOAT_EQ(crackle->max_distance, 20.0f);
        EXPECT_TRUE(crackle->loop);
        ASSERT_NE(crackle->stream, nullptr);
        EXPECT_EQ(crackle->stream, AudioStreams::load(Campfire::SOUND));
        EXPECT_TRUE(crackle->is_playing());
        s.tree.frame(1.0 / 60.0);
        EXPECT_EQ(crackle->global_position(), glm::vec3(4.0f, 0.0f, -2.0f));
    }
    EXPECT_EQ(mixer.voice_count(), 0);  // it stops with its fire
    // The mixer is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    AudioMixer::set_main(nullptr);
}

TEST(Campfire, CrackleIsASeamlessLoopOfPopsOverASoftBed) {
    const AudioSamplePtr a = art::make_campfire_loop();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->channels, 1);
    EXPECT_GE(a->seconds(), 2.0);
    EXPECT_EQ(a->data, art::make_campfire_loop()->data);  // the same every run
    const std::vector<float>& d = a->data;
    // With one channel, as checked above, the number of samples is also the number of frames.
    const int n = static_cast<int>(d.size()), rate = a->rate;
    double energy = 0.0, mean = 0.0;
    float peak = 0.0f;
    for (float v : d) {
        energy += static_cast<double>(v) * v;
        mean += v;
        peak = std::max(peak, std::abs(v));
    }
    // The root mean square is the yardstick for the pops and the bed below, so those checks do not
    // depend on the overall volume.
    const float rms = static_cast<float>(std::sqrt(energy / n));
    EXPECT_LE(peak, 0.71f);
    // A mean near zero: the sound carries no constant offset.
    EXPECT_LT(std::abs(mean / n), 0.01);
    // The wrap from the last frame to the first is no bigger a step than the sound makes anyway.
    float typical = 0.0f;
    for (int i = 1; i < n; ++i) typical += std::abs(d[i] - d[i - 1]);
    typical /= static_cast<float>(n - 1);
    // Played in a loop, the first sample follows the last. A jump much larger than the usual step
    // between neighbours would be heard as a click on each round.
    EXPECT_LT(std::abs(d[0] - d[n - 1]), 6.0f * typical);
    // Pops stand well above the bed, and every second has some.
    for (int sec = 0; sec + 1 <= static_cast<int>(a->seconds()); ++sec) {
        int pops = 0;
        // A sample counts as part of a pop above 3.5 times the overall level. Only whole seconds
        // are looked at; a shorter rest at the end is skipped.
        for (int i = sec * rate; i < (sec + 1) * rate; ++i) pops += std::abs(d[i]) > 3.5f * rms ? 1 : 0;
        EXPECT_GT(pops, 0) << "second " << sec;
    }
    // The bed never drops out: every tenth of a second carries sound.
    for (int i = 0; i + rate / 10 <= n; i += rate / 10) {
        double e = 0.0;
        for (int k = i; k < i + rate / 10; ++k) e += static_cast<double>(d[k]) * d[k];
        // Each window's own level must exceed a tenth of the overall one, so a gap cannot hide
        // behind loud pops elsewhere.
        EXPECT_GT(std::sqrt(e / (rate / 10)), 0.1 * rms) << "at " << i;
    }
}

}  // namespace
}  // namespace virla
