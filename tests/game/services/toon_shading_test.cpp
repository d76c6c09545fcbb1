/*
 * Checks how standard materials are turned into toon materials, which ones are left alone, and
 * when materials of meshes in a scene tree get their turn. The first tests call convert_material
 * directly; the last one calls start, lets nodes enter a tree and runs a frame, at whose end the
 * queued nodes are handled. ToonShading remembers which materials it has converted, and the tests
 * read that record through is_converted.
 */
#include "game/services/toon_shading.h"

#include <gtest/gtest.h>

#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"

namespace virla {
namespace {

std::shared_ptr<StandardMaterial> material(float metallic, float roughness) {
    auto m = StandardMaterial::make(Color(0.8f, 0.7f, 0.6f, 1.0f));
    m->metallic = metallic;
    m->roughness = roughness;
    return m;
}

// A material counts as metal from metallic 0.45 up, unless it has a metallic texture. Metal gets
// toon specular and its roughness is clamped to 0.18 to 0.45, so 0.9 becomes 0.45, 0.1 becomes
// 0.18 and 0.3 stays. Everything else gets roughness 0.2 and no specular, whatever it had before.
TEST(ToonShading, ConvertsMaterialsByMetalRule) {
    struct Case {
        const char* name;
        float metallic, roughness;
        bool metallic_texture;
        float want_roughness;
        StandardMaterial::Specular want_specular;
    };
    // The 0.45 and 0.44 rows share one roughness, so only the threshold separates them. The
    // textured row has metallic 0.5, above the threshold, so the texture alone makes it non-metal.
    const Case cases[] = {
        {"cloth", 0.0f, 0.9f, false, 0.2f, StandardMaterial::Specular::DISABLED},
        {"rough metal", 0.8f, 0.9f, false, 0.45f, StandardMaterial::Specular::TOON},
        {"polished metal", 0.8f, 0.1f, false, 0.18f, StandardMaterial::Specular::TOON},
        {"metal in range", 0.45f, 0.3f, false, 0.3f, StandardMaterial::Specular::TOON},
        {"just under the threshold", 0.44f, 0.3f, false, 0.2f, StandardMaterial::Specular::DISABLED},
        {"textured metal", 0.5f, 0.3f, true, 0.2f, StandardMaterial::Specular::DISABLED},
    };
    ToonShading toon;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = material(c.metallic, c.roughness);
        if (c.metallic_texture) m->metallic_texture = Texture::create(2, 2);
        // Set in every case, so the null check below shows that the texture is dropped for metal
        // and non-metal alike.
        m->roughness_texture = Texture::create(2, 2);
        toon.convert_material(m);
        EXPECT_EQ(m->diffuse_mode, StandardMaterial::Diffuse::TOON);
        EXPECT_EQ(m->specular_mode, c.want_specular);
        EXPECT_FLOAT_EQ(m->roughness, c.want_roughness);
        // Metal loses its metallic value too; afterwards only specular mode and roughness tell
        // that it was metal.
        EXPECT_FLOAT_EQ(m->metallic, 0.0f);
        EXPECT_EQ(m->metallic_texture, nullptr);
        EXPECT_EQ(m->roughness_texture, nullptr);
        EXPECT_TRUE(m->rim_enabled);
        EXPECT_FLOAT_EQ(m->rim, 0.3f);
        EXPECT_FLOAT_EQ(m->rim_tint, 0.6f);
        EXPECT_TRUE(toon.is_converted(m.get()));
    }
}

TEST(ToonShading, ConvertsEachMaterialOnceAndLeavesOthersAlone) {
    ToonShading toon;
    auto m = material(0.9f, 0.3f);
    toon.convert_material(m);
    // A second pass would see metallic 0 and take the metal look away.
    toon.convert_material(m);
    // Judged again as non-metal, the material would end with DISABLED and 0.2, so these two values
    // reveal a repeated conversion.
    EXPECT_EQ(m->specular_mode, StandardMaterial::Specular::TOON);
    EXPECT_FLOAT_EQ(m->roughness, 0.3f);

    // Unshaded and not marked as imported, so it must keep its look: still unlit, with the diffuse
    // mode it was made with and no rim.
    auto fx = StandardMaterial::make();
    fx->unshaded = true;
    fx->transparency = StandardMaterial::Transparency::ALPHA;
    fx->blend = StandardMaterial::Blend::ADD;
    toon.convert_material(fx);
    EXPECT_TRUE(fx->unshaded);
    EXPECT_EQ(fx->diffuse_mode, StandardMaterial::Diffuse::LAMBERT);
    EXPECT_FALSE(fx->rim_enabled);

    auto sh = ShaderMaterial::make(Shader::from_source("x", "#fragment\nvoid fragment_main(inout SurfaceOut s) {}\n"));
    toon.convert_material(sh);
    EXPECT_FALSE(toon.is_converted(sh.get()));
    // Null has to be accepted without a crash; there is no result to check.
    toon.convert_material(nullptr);
}

TEST(ToonShading, ImportedUnlitMaterialsGetLightOthersStayUnlit) {
    ToonShading toon;
    auto imported = StandardMaterial::make();
    imported->unshaded = true;
    imported->imported = true;
    toon.convert_material(imported);
    EXPECT_FALSE(imported->unshaded);
    EXPECT_EQ(imported->diffuse_mode, StandardMaterial::Diffuse::TOON);

    // Each of these three differs from the material above in one property only: a resource path, a
    // billboard mode or alpha transparency. Any one of them is enough to keep an imported material
    // unlit.
    auto with_file = StandardMaterial::make();
    with_file->unshaded = true;
    with_file->imported = true;
    with_file->resource_path = "res://assets/x.mat";
    auto billboard = StandardMaterial::make();
    billboard->unshaded = true;
    billboard->imported = true;
    billboard->billboard = StandardMaterial::Billboard::ENABLED;
    auto blended = StandardMaterial::make();
    blended->unshaded = true;
    blended->imported = true;
    blended->transparency = StandardMaterial::Transparency::ALPHA;
    for (auto& m : {with_file, billboard, blended}) {
        toon.convert_material(m);
        EXPECT_TRUE(m->unshaded);
        EXPECT_FALSE(m->rim_enabled);
    }
}

TEST(ToonShading, MeshesEnteringATreeAreConvertedAtTheEndOfTheirFrame) {
    SceneTree tree;
    ToonShading toon;
    toon.start();
    auto shared = material(0.0f, 0.8f);
    auto own = material(0.0f, 0.8f);
    auto per_surface = material(0.0f, 0.8f);
    auto field_mat = material(0.0f, 0.8f);

    auto a = std::make_unique<MeshInstance3D>("A");
    Surface s = primitives::box();
    s.material = shared;
    // The same instance carries a material in three places: on the mesh surface, as override for
    // the whole instance and as override for surface 0. All three have to be found.
    a->mesh = Mesh::from_surface(std::move(s));
    a->material_override = own;
    a->set_surface_override_material(0, per_surface);
    auto* a_ptr = tree.root()->add_child(std::move(a));
    // Materials set after adding, in the same frame, are still converted.
    auto late = material(0.0f, 0.8f);
    auto* b = tree.root()->make_child<MeshInstance3D>("B");
    // B uses A's mesh, so the shared material is reached through two nodes in one flush.
    b->mesh = a_ptr->mesh;
    b->material_override = late;

    auto* mm = tree.root()->make_child<MultiMeshInstance3D>("Field");
    // Here the material sits one step deeper, on the mesh inside the multimesh, and both are
    // assigned only after the node entered the tree.
    mm->multimesh = std::make_shared<MultiMesh>();
    mm->multimesh->mesh = Mesh::from_surface(primitives::box());
    mm->multimesh->mesh->set_surface_material(0, field_mat);

    // Added and removed within the frame: skipped.
    auto gone_mat = material(0.0f, 0.8f);
    auto* gone = tree.root()->make_child<MeshInstance3D>("Gone");
    gone->material_override = gone_mat;
    // Destroys the node at once, while gone_mat keeps the material alive, so its pointer can still
    // be looked up below.
    gone->free_now();

    // The four are A, B, Field and Gone: a freed node stays counted until the flush, which
    // therefore has to cope with entries whose node no longer exists.
    EXPECT_EQ(toon.pending_count(), 4u);
    EXPECT_FALSE(toon.is_converted(shared.get()));
    tree.frame(1.0 / 60.0);
    EXPECT_EQ(toon.pending_count(), 0u);
    for (auto* m : {shared.get(), own.get(), per_surface.get(), late.get(), field_mat.get()}) {
        EXPECT_TRUE(toon.is_converted(m));
        // All five started as non-metal with roughness 0.8, so 0.2 shows that the values changed
        // and not just the record.
        EXPECT_FLOAT_EQ(static_cast<StandardMaterial*>(m)->roughness, 0.2f);
    }
    EXPECT_FALSE(toon.is_converted(gone_mat.get()));

    // A later frame schedules its own flush.
    auto next = material(0.0f, 0.8f);
    tree.root()->make_child<MeshInstance3D>("C")->material_override = next;
    tree.frame(1.0 / 60.0);
    EXPECT_TRUE(toon.is_converted(next.get()));
}

}  // namespace
}  // namespace virla
