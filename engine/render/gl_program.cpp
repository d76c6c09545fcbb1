/*
 * Turns vertex and fragment source text into a linked GL program. Each failure path deletes the GL
 * objects made so far and returns 0, with the driver's log copied out if the caller gave a string.
 */
#include "engine/render/gl_program.h"

namespace virla {

GLuint gl_compile_shader(GLenum type, const std::string& source, std::string* log) {
    GLuint s = glCreateShader(type);
    const char* p = source.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[4096];
        GLsizei n = 0;
        glGetShaderInfoLog(s, sizeof(buf), &n, buf);
        // `n` leaves out the terminating zero; a log longer than the buffer is cut at 4095
        // characters.
        if (log) *log = std::string(buf, static_cast<size_t>(n));
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint gl_link_program(const std::string& vertex, const std::string& fragment, std::string* log,
                       std::initializer_list<std::pair<GLuint, const char*>> attributes) {
    GLuint v = gl_compile_shader(GL_VERTEX_SHADER, vertex, log);
    if (!v) return 0;
    GLuint f = gl_compile_shader(GL_FRAGMENT_SHADER, fragment, log);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    // Bindings take effect only at the next link, so they come before glLinkProgram.
    for (const auto& [location, name] : attributes) glBindAttribLocation(p, location, name);
    glLinkProgram(p);
    // While attached, the shaders are only flagged for deletion; GL frees them with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[4096];
        GLsizei n = 0;
        glGetProgramInfoLog(p, sizeof(buf), &n, buf);
        if (log) *log = std::string(buf, static_cast<size_t>(n));
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace virla
