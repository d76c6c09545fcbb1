#pragma once
// GLSL of the built-in programs, written to what both GLSL 3.30 and GLSL ES 3.00 accept.
#include <string>

namespace virla::gl_shaders {

// Bones the uniform palette (u_bones) holds at most; the driver's uniform budget may allow
// fewer. Longer palettes are read from a palette texture (SKIN_PALETTE_TEXTURE).
constexpr int MAX_BONES = 128;
constexpr int MAX_OMNI = 8;
// The texture unit of the palette texture (the vertex stage's only sampler).
constexpr int PALETTE_UNIT = 15;
// The standard material's emission texture.
constexpr int EMISSION_UNIT = 14;

// `defines` are "#define X" lines; `user_common`, `user_vertex`, `user_fragment` come from a shader file.
// A SKINNED program without SKIN_PALETTE_TEXTURE also needs "#define MAX_BONES n" in `defines`.
std::string vertex(const std::string& defines, const std::string& user_common, const std::string& user_vertex);
std::string fragment(const std::string& defines, const std::string& user_common, const std::string& user_fragment);
std::string sky_vertex();
std::string sky_fragment();
// The fragment stage of a sky shader file: its common part and fragment section define
// `vec4 sky_main(vec3 eye_dir)`.
std::string sky_material_fragment(const std::string& user_common, const std::string& user_fragment);
// The line every program starts with: GLSL 3.30 core, or GLSL ES 3.00 on the web build
// and on an ES context (switch it before the first draw).
const char* version_line();
void set_es(bool es);
bool is_es();

}  // namespace virla::gl_shaders
