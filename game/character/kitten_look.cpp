/*
 * Turns a character's stored looks into the mesh and material its body shows. The apply method
 * keeps the mesh the body came with, builds each new look from it or from the mesh of the sex, and
 * ends by setting or clearing the material override. Ids are resolved through the loaded
 * appearance data; without that data the raw ids are used and colours fall back to the reference
 * values. Fur materials and sex meshes sit in two caches shared by every body in the process.
 */
#include "game/character/kitten_look.h"

#include <map>
#include <unordered_map>

#include "art/art_registry.h"
#include "core/defs/appearance_def.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/anim/skin.h"
#include "engine/io/files.h"
#include "game/character/character_model.h"
#include "game/character/tuft_tail.h"
#include "game/services/data_registry.h"
#include "game/services/toon_shading.h"

namespace virla {

namespace {

// Allocated once and never freed, so no destructor touches the materials during program exit.
// Entries are not evicted: one stays for each combination of ids asked for.
std::map<std::string, std::shared_ptr<ShaderMaterial>>& fur_cache() {
    static auto& c = *new std::map<std::string, std::shared_ptr<ShaderMaterial>>();
    return c;
}

// A cached mesh carries the materials of one particular body mesh; `own` records which, so the
// entry is not reused for a body that came with another.
struct SexMesh {
    std::weak_ptr<Mesh> own;
    MeshPtr mesh;
};

std::unordered_map<std::string, SexMesh>& sex_cache() {
    static auto& c = *new std::unordered_map<std::string, SexMesh>();
    return c;
}

// A static object, so a reference to it stays valid after the call.
const Json& empty_json() {
    static const Json e = Json::object();
    return e;
}

bool flag(const Json& option, const char* key) {
    return option.is_object() && option.contains(key) && option[key].is_boolean() && option[key].get<bool>();
}

bool has_color(const Json& option, const char* key) {
    return option.is_object() && option.contains(key) && option[key].is_array() && option[key].size() >= 3;
}

// A missing or too short colour gives the fallback. The alpha of a colour read from the data is
// fixed at 1, whatever a fourth entry holds.
Color color_of(const Json& option, const char* key, const Color& fallback) {
    if (!has_color(option, key)) return fallback;
    const auto& c = option[key];
    return Color(c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), 1.0f);
}

float number_of(const Json& option, const char* key, float fallback) {
    if (!option.is_object() || !option.contains(key) || !option[key].is_number()) return fallback;
    return option[key].get<float>();
}

glm::vec3 rgb3(const Color& c) { return glm::vec3(c.r, c.g, c.b); }

}  // namespace

KittenAppearance::KittenAppearance(std::string name) : Node(std::move(name)) {}

int KittenAppearance::material_count() { return static_cast<int>(fur_cache().size()); }

// The result is shared: changing a parameter on it changes every body with the same three ids. The
// key leaves out `albedo`, so callers passing equal ids are expected to pass the same painted
// texture.
std::shared_ptr<ShaderMaterial> KittenAppearance::fur_material(const std::string& fur_id, const std::string& pattern_id,
                                                               const std::string& eyes_id, const TexturePtr& albedo) {
    const std::string key = fur_id + "|" + pattern_id + "|" + eyes_id;
    auto& cache = fur_cache();
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const DataRegistry* reg = DataRegistry::instance;
    const AppearanceDef* app = reg ? reg->appearance.get() : nullptr;
    const Json& fur = app ? app->option("fur", BODY, fur_id) : empty_json();
    const Json& pattern = app ? app->option("pattern", BODY, pattern_id) : empty_json();
    const Json& eyes = app ? app->option("eyes", BODY, eyes_id) : empty_json();

    auto m = ShaderMaterial::make(art::ArtRegistry::shader(FUR_SHADER));
    m->name = "kitten_fur_" + key;
    if (albedo) m->set_param("albedo_tex", albedo);
    if (TexturePtr mask = art::ArtRegistry::texture(FUR_MASK)) m->set_param("mask_tex", mask);
    m->set_param("ref_dark", rgb3(REF_DARK));
    m->set_param("ref_light", rgb3(REF_LIGHT));
    m->set_param("ref_iris", rgb3(REF_IRIS));
    const Color dark = color_of(fur, "color", REF_DARK);
    m->set_param("fur_dark", rgb3(dark));
    m->set_param("fur_light", rgb3(color_of(fur, "light", REF_LIGHT)));
    m->set_param("detail", number_of(fur, "detail", 1.0f));
    // Fur without a stripe colour gets 45% of its dark colour: a dark of 0.19 per channel gives
    // about 0.086.
    const Color stripe = color_of(fur, "stripe", Color(dark.r * 0.45f, dark.g * 0.45f, dark.b * 0.45f, 1.0f));
    m->set_param("stripe_color", rgb3(stripe));
    m->set_param("stripes", number_of(pattern, "stripes", 0.0f));
    m->set_param("patches", number_of(pattern, "patches", 0.0f));
    Color patch = stripe;
    if (flag(pattern, "calico")) {
        // Calico patches must contrast with the fur, so they are chosen by its Rec. 709 luminance.
        // Grey fur at 0.19 has luminance 0.19, below 0.3, and gets orange patches; at 0.8 it gets
        // dark ones. Other patterns reuse the stripe colour.
        const float lum = 0.2126f * dark.r + 0.7152f * dark.g + 0.0722f * dark.b;
        patch = lum < 0.3f ? PATCH_ORANGE : PATCH_DARK;
    }
    m->set_param("patch_color", rgb3(patch));
    m->set_param("eye_color", rgb3(color_of(eyes, "color", REF_IRIS)));
    m->set_param("eye_tint", flag(eyes, "original") ? 0.0f : 1.0f);
    m->set_param("band_softness", ToonShading::BAND_SOFTNESS);
    m->set_param("rim_amount", ToonShading::RIM);
    m->set_param("rim_tint_amount", ToonShading::RIM_TINT);
    cache[key] = m;
    return m;
}

// An entry counts as a hit only while its `own` is this body's mesh; otherwise the mesh is rebuilt
// and replaces the entry for that path.
MeshPtr KittenAppearance::sex_mesh_(const std::string& path) {
    if (path.empty()) return own_mesh_;
    auto& cache = sex_cache();
    auto it = cache.find(path);
    if (it != cache.end() && it->second.own.lock() == own_mesh_) return it->second.mesh;
    MeshPtr out;
    const art::MeshAsset* asset = Resources::exists(path) ? art::ArtRegistry::mesh(path) : nullptr;
    // Materials are paired with surfaces by index below, so both meshes need the same number of
    // surfaces.
    if (asset && asset->mesh && own_mesh_ && asset->mesh->surface_count() == own_mesh_->surface_count()) {
        auto copy = std::make_shared<Mesh>();
        for (int i = 0; i < asset->mesh->surface_count(); ++i) {
            // A copy of the surface, so giving it this body's material leaves the registry's
            // shared mesh as it was.
            Surface s = asset->mesh->surface(i);
            s.material = own_mesh_->surface_material(i);
            copy->add_surface(std::move(s));
        }
        art::ArtRegistry::set_mesh_meta(*copy, asset->meta);
        out = copy;
    } else {
        log::warning(strf("[look] no se puede usar la malla del cuerpo %s: queda la del modelo", {path}));
        out = own_mesh_;
    }
    // The fallback is stored too, so an unusable path logs its warning once and not on every
    // apply.
    cache[path] = SexMesh{own_mesh_, out};
    return out;
}

void KittenAppearance::apply(const CharacterState& character) {
    if (!model) return;
    auto* body = dynamic_cast<SkinnedMesh3D*>(model->body());
    if (!body) return;
    // Taken on the first call only, before the mesh is replaced below. Taking it again later would
    // make an already dressed mesh the base of the next look.
    if (!own_mesh_) own_mesh_ = body->mesh;
    const DataRegistry* reg = DataRegistry::instance;
    const AppearanceDef* app = reg ? reg->appearance.get() : nullptr;

    const Json& sex = app ? app->option("sex", BODY, character.sex) : empty_json();
    const std::string sex_path = sex.is_object() && sex.contains("mesh") && sex["mesh"].is_string() ? sex["mesh"].get<std::string>() : "";
    const MeshPtr sex_mesh = sex_mesh_(sex_path);
    const std::string sex_id = app ? app->pick("sex", BODY, character.sex) : character.sex;
    model->set_feminine(sex_id == "hembra");

    // Starts from the untufted sex mesh, not from what the body shows now, so repeated calls do
    // not pile tufts up.
    body->mesh = KittenTuft::with_tuft(sex_mesh, character, body);
    KittenTail::attach(body, sex_mesh);
    shaper_.apply(body, character);

    const std::string fur_id = app ? app->pick("fur", BODY, character.fur) : character.fur;
    // Picked after the fur, because the pattern choice takes the resolved fur id.
    const std::string pattern_id = app ? app->pick_pattern(BODY, fur_id, character.pattern) : character.pattern;
    const std::string eyes_id = app ? app->pick("eyes", BODY, character.eyes) : character.eyes;
    const Json& fur = app ? app->option("fur", BODY, fur_id) : empty_json();
    const Json& pattern = app ? app->option("pattern", BODY, pattern_id) : empty_json();
    const Json& eyes = app ? app->option("eyes", BODY, eyes_id) : empty_json();
    // With all three options original the mesh's own materials show, so an override left by an
    // earlier look has to be cleared. Without appearance data the flags read false and the fur
    // material is used.
    if (flag(fur, "original") && flag(pattern, "original") && flag(eyes, "original")) {
        body->material_override = nullptr;
        return;
    }
    TexturePtr albedo;
    if (body->mesh && body->mesh->surface_count() > 0) {
        const MaterialPtr& m0 = body->mesh->surface_material(0);
        // The kind check is what makes the static cast valid. For any other kind `albedo` stays
        // null and the fur material gets no painted texture.
        if (m0 && m0->kind() == Material::Kind::STANDARD) albedo = static_cast<const StandardMaterial*>(m0.get())->albedo_texture;
    }
    body->material_override = fur_material(fur_id, pattern_id, eyes_id, albedo);
}

}  // namespace virla
