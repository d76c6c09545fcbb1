#pragma once
// GLSL of the built-in programs, written to what both GLSL 3.30 and GLSL ES 3.00 accept.
#include <string>

namespace virla::gl_shaders {

constexpr int MAX_BONES = 56;
constexpr int MAX_OMNI = 8;

// `defines` are "#define X" lines; `user_common`, `user_vertex`, `user_fragment` come from a shader file.
std::string vertex(const std::string& defines, const std::string& user_common, const std::string& user_vertex);
std::string fragment(const std::string& defines, const std::string& user_common, const std::string& user_fragment);
std::string sky_vertex();
std::string sky_fragment();
// The line every program starts with: GLSL 3.30 core, or GLSL ES 3.00 on the web build
// and on an ES context (switch it before the first draw).
const char* version_line();
void set_es(bool es);
bool is_es();

}  // namespace virla::gl_shaders
