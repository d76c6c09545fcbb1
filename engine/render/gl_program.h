#pragma once
// Compiling and linking GLSL programs, shared by the 3D backend and the UI canvas.
#include <epoxy/gl.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace virla {

// One shader stage; 0 and the driver's log on failure.
GLuint gl_compile_shader(GLenum type, const std::string& source, std::string* log);

// A linked program from a vertex and a fragment source, with attribute locations bound
// before linking; 0 and the driver's log on failure.
GLuint gl_link_program(const std::string& vertex, const std::string& fragment, std::string* log,
                       std::initializer_list<std::pair<GLuint, const char*>> attributes = {});

}  // namespace virla
