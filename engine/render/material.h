#pragma once
// Materials as parameter sets: the standard material and shader materials from GLSL files.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/render/texture.h"
#include "engine/render/types.h"

namespace virla {

class Material;
using MaterialPtr = std::shared_ptr<Material>;

// A value a shader can receive by name.
using UniformValue = std::variant<float, int, glm::vec2, glm::vec3, glm::vec4, glm::mat4, TexturePtr>;

class Material {
public:
    enum class Kind { STANDARD, SHADER };
    virtual ~Material() = default;
    Kind kind() const { return kind_; }
    uint64_t id() const { return id_; }

    std::string name;
    // The file the material was read from; empty for materials made in code or embedded in a model.
    std::string resource_path;
    // Higher draws later within its pass (transparent objects sort by it before depth).
    int render_priority = 0;
    // Drawn again over the same geometry right after this material.
    MaterialPtr next_pass;

protected:
    explicit Material(Kind kind) : kind_(kind), id_(next_render_id()) {}

private:
    Kind kind_;
    uint64_t id_;
};

class StandardMaterial : public Material {
public:
    enum class Transparency { DISABLED, ALPHA, ALPHA_SCISSOR, ALPHA_DEPTH_PREPASS };
    enum class Blend { MIX, ADD };
    enum class Billboard { DISABLED, ENABLED, FIXED_Y, PARTICLES };
    enum class Diffuse { LAMBERT, TOON };
    enum class Specular { SCHLICK_GGX, TOON, DISABLED };
    // How the emission texture meets the emission colour.
    enum class EmissionOp { ADD, MULTIPLY };

    StandardMaterial() : Material(Kind::STANDARD) {}
    static std::shared_ptr<StandardMaterial> make(Color albedo = Color(1.0f)) {
        auto m = std::make_shared<StandardMaterial>();
        m->albedo = albedo;
        return m;
    }
    std::shared_ptr<StandardMaterial> duplicate() const { return std::make_shared<StandardMaterial>(*this); }

    Color albedo{1.0f};
    TexturePtr albedo_texture;
    bool vertex_color_use_as_albedo = false;
    bool emission_enabled = false;
    Color emission{0.0f, 0.0f, 0.0f, 1.0f};
    float emission_energy = 1.0f;
    // Sampled at the surface's uv; added to or multiplied into the emission colour.
    TexturePtr emission_texture;
    EmissionOp emission_op = EmissionOp::ADD;
    float metallic = 0.0f;
    float roughness = 1.0f;
    TexturePtr metallic_texture;
    TexturePtr roughness_texture;
    Transparency transparency = Transparency::DISABLED;
    float alpha_scissor_threshold = 0.5f;
    Blend blend = Blend::MIX;
    bool unshaded = false;
    bool two_sided = false;
    bool no_depth_write = false;
    bool no_depth_test = false;
    Billboard billboard = Billboard::DISABLED;
    bool billboard_keep_scale = false;
    bool no_fog = false;
    Diffuse diffuse_mode = Diffuse::LAMBERT;
    Specular specular_mode = Specular::SCHLICK_GGX;
    bool rim_enabled = false;
    float rim = 1.0f;
    float rim_tint = 0.5f;
    // Set by model loaders for materials that came embedded in an imported model file.
    bool imported = false;

    bool is_transparent() const {
        return transparency == Transparency::ALPHA || transparency == Transparency::ALPHA_DEPTH_PREPASS ||
               blend == Blend::ADD;
    }
};

// GLSL source of a shader material, read from our own shader file format:
//   #render transparent additive two_sided no_depth_write no_depth_test unshaded no_fog shadows_off sky
// A sky shader (`#render sky`) draws an environment's background instead: its fragment section
// defines `vec4 sky_main(vec3 eye_dir)` for the unit direction from the camera.
//   uniform vec4 color = vec4(1.0);        (defaults allowed on uniform lines)
//   #vertex
//   void vertex_main(inout vec3 position, inout vec3 normal) { ... }   (optional)
//   #fragment
//   void fragment_main(inout SurfaceOut s) { s.albedo = color.rgb; }
// Everything before the first section is shared by both stages.
class Shader {
public:
    struct Flags {
        bool transparent = false;
        bool additive = false;
        bool two_sided = false;
        bool no_depth_write = false;
        bool no_depth_test = false;
        bool unshaded = false;
        bool no_fog = false;
        bool cast_shadows = true;
        bool sky = false;
    };

    // Loads and caches a shader file: "res://..." or a name resolved under assets/shaders
    // ("game/vfx/burst" -> <root>/assets/shaders/game/vfx/burst.glsl). On failure the shader
    // carries the message in `error()` and draws nothing. A line `#include "piece.glsli"` reads
    // shared uniforms and functions from a file beside it (pieces open no stages).
    static std::shared_ptr<Shader> load(const std::string& path);
    static std::shared_ptr<Shader> from_source(const std::string& name, const std::string& text);
    static std::string resolve_path(const std::string& path);
    static void clear_cache();

    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }
    const std::string& common_source() const { return common_; }
    const std::string& vertex_source() const { return vertex_; }
    const std::string& fragment_source() const { return fragment_; }
    bool has_vertex() const { return !vertex_.empty(); }
    const Flags& flags() const { return flags_; }
    // Defaults written on uniform lines.
    const std::map<std::string, UniformValue>& defaults() const { return defaults_; }
    uint64_t id() const { return id_; }

private:
    // `dir` is the folder includes are read from; empty reads them by shader name.
    bool parse(const std::string& text, const std::string& dir);
    std::string path_;
    std::string error_;
    std::string common_, vertex_, fragment_;
    Flags flags_;
    std::map<std::string, UniformValue> defaults_;
    uint64_t id_ = next_render_id();
};

class ShaderMaterial : public Material {
public:
    ShaderMaterial() : Material(Kind::SHADER) {}
    static std::shared_ptr<ShaderMaterial> make(std::shared_ptr<Shader> shader) {
        auto m = std::make_shared<ShaderMaterial>();
        m->shader = std::move(shader);
        return m;
    }
    std::shared_ptr<Shader> shader;

    void set_param(const std::string& name, UniformValue value) { params_[name] = std::move(value); }
    void set_param(const std::string& name, double value) { params_[name] = static_cast<float>(value); }
    // The set value, else the shader's default, else null.
    const UniformValue* param(const std::string& name) const;
    const std::map<std::string, UniformValue>& params() const { return params_; }

private:
    std::map<std::string, UniformValue> params_;
};

// Values every shader may read by declaring a uniform of the same name.
class ShaderGlobals {
public:
    static void set(const std::string& name, UniformValue value);
    static const UniformValue* get(const std::string& name);
    static const std::map<std::string, UniformValue>& all();
    static void clear();
    static uint64_t version();
};

// Named values set on one drawn object, overriding its material's params for that object.
using InstanceUniforms = std::map<std::string, UniformValue>;

}  // namespace virla
