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
// The line every program starts with on this build.
const char* version_line();

}  // namespace virla::gl_shaders
