/*
 * Turns shader text into Shader objects and answers lookups of named uniform values.
 * Shader::load() checks a cache, resolves the file and hands its text to parse(), which works line
 * by line: it sorts the GLSL into a common, a vertex and a fragment text, and takes render flags
 * and uniform defaults out on the way. Failures throw nothing; the Shader is still returned, with
 * the message in error(). ShaderMaterial reads a value from its own params first and then from
 * those defaults, while ShaderGlobals is a separate process-wide table with a change counter.
 */
#include "engine/render/material.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "engine/io/files.h"

namespace virla {

namespace {

// Built on first use, so a load during another static's initialization also finds it. Keys are
// paths as given to load(), before resolving.
std::map<std::string, std::shared_ptr<Shader>>& shader_cache() {
    static std::map<std::string, std::shared_ptr<Shader>> c;
    return c;
}

// Strips '\r' too, so a section line in a file with CRLF endings still equals "#vertex" exactly.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Numbers inside "vec3(1.0, 0.5, 0.2)" or a bare "0.5".
std::vector<float> numbers_in(const std::string& text) {
    std::vector<float> out;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) {
            // No exceptions: the web build does not catch them.
            char* end = nullptr;
            errno = 0;
            const float v = std::strtof(cur.c_str(), &end);
            // Text that is no number, such as a lone "e", and values outside float's range are
            // left out rather than stored as 0 or infinity.
            if (end != cur.c_str() && errno != ERANGE) out.push_back(v);
            cur.clear();
        }
    };
    // Reading starts after the first '(' so that the 3 of "vec3" is not taken for a value.
    size_t start = text.find('(');
    std::string body = start == std::string::npos ? text : text.substr(start + 1);
    for (char ch : body) {
        if ((ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '+' || ch == 'e') {
            cur += ch;
        } else {
            flush();
        }
    }
    // The last number may end with the text, with no separator behind it to flush it.
    flush();
    return out;
}

// Leaves `out` untouched and returns false when there is no number or the type takes no default;
// parse() then declares the uniform without one.
bool default_value(const std::string& type, const std::string& expr, UniformValue* out) {
    std::vector<float> n = numbers_in(expr);
    if (n.empty()) return false;
    // One number fills all components, as in GLSL: vec3(0.5) gives (0.5, 0.5, 0.5). Otherwise
    // absent ones become 0, except a vec4's w, which becomes 1: vec4(1.0, 0.5, 0.2) gives (1, 0.5,
    // 0.2, 1).
    auto at = [&](size_t i) { return n.size() == 1 ? n[0] : (i < n.size() ? n[i] : 0.0f); };
    if (type == "float") {
        *out = n[0];
    } else if (type == "int" || type == "bool") {
        *out = static_cast<int>(n[0]);
    } else if (type == "vec2") {
        *out = glm::vec2(at(0), at(1));
    } else if (type == "vec3") {
        *out = glm::vec3(at(0), at(1), at(2));
    } else if (type == "vec4") {
        *out = glm::vec4(at(0), at(1), at(2), n.size() == 1 ? n[0] : (n.size() > 3 ? n[3] : 1.0f));
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Prefixed and absolute paths return at once, with no extension added. Other names get ".glsl" if
// they lack it and are tried under assets/shaders first, then under the root itself.
std::string Shader::resolve_path(const std::string& path) {
    std::string p = path;
    if (p.rfind(RESOURCE_PREFIX, 0) == 0) return Resources::global_path(p);
    if (!p.empty() && p[0] == '/') return p;
    std::string with_ext = p.size() > 5 && p.substr(p.size() - 5) == ".glsl" ? p : p + ".glsl";
    std::string root = Resources::root().empty() ? "." : Resources::root();
    std::string a = root + "/assets/shaders/" + with_ext;
    if (file_exists(a)) return a;
    std::string b = root + "/" + with_ext;
    if (file_exists(b)) return b;
    // Neither file exists: the preferred place is returned, so the read error in load() names it.
    return a;
}

// The result is never null. Two spellings of one file are two keys and give two separate Shaders.
std::shared_ptr<Shader> Shader::load(const std::string& path) {
    auto& cache = shader_cache();
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    auto sh = std::make_shared<Shader>();
    sh->path_ = path;
    std::string file = resolve_path(path);
    std::string text;
    if (!read_text_file(file, &text)) {
        sh->error_ = "no se pudo leer el shader " + file;
    } else {
        const size_t slash = file.find_last_of('/');
        sh->parse(text, slash == std::string::npos ? "." : file.substr(0, slash));
    }
    // Failed shaders are cached as well, so later loads return the same error without touching the
    // disk until clear_cache().
    cache[path] = sh;
    return sh;
}

// Skips the cache: each call makes a new Shader. The empty folder makes parse() look up includes
// by shader name.
std::shared_ptr<Shader> Shader::from_source(const std::string& name, const std::string& text) {
    auto sh = std::make_shared<Shader>();
    sh->path_ = name;
    sh->parse(text, "");
    return sh;
}

// Drops only the cache's references; materials that hold a Shader keep it, and the next load()
// reads the file anew.
void Shader::clear_cache() { shader_cache().clear(); }

bool Shader::parse(const std::string& text, const std::string& dir) {
    // Where GLSL lines go at the moment. It is shared by all nested read_lines calls, so an
    // included piece lands in the section that includes it.
    std::string* target = &common_;
    bool has_fragment = false;
    std::vector<std::string> open_files;  // the include chain, to refuse a cycle
    // One file's lines; `#include "name"` reads a shared piece (uniforms and functions, no
    // stages) from the including file's folder, or by shader name where there is no folder.
    std::function<bool(const std::string&, const std::string&, const std::string&)> read_lines =
        [&](const std::string& body, const std::string& file, const std::string& folder) -> bool {
        std::istringstream in(body);
        std::string line;
        int number = 0;
        // Only the outermost call starts with an empty chain; its own file is never pushed.
        const bool included = !open_files.empty();
        while (std::getline(in, line)) {
            ++number;
            std::string t = trim(line);
            const std::string where = file + ":" + std::to_string(number) + ": ";
            if (t.rfind("#include", 0) == 0) {
                size_t a = t.find('"'), b = t.rfind('"');
                if (a == std::string::npos || b <= a + 1) {
                    error_ = where + "#include sin nombre entre comillas";
                    return false;
                }
                const std::string name = t.substr(a + 1, b - a - 1);
                const std::string path = folder.empty() ? resolve_path(name) : folder + "/" + name;
                // Besides a path already in the chain, a ninth nested level is refused, with the
                // same message.
                if (open_files.size() >= 8 || std::find(open_files.begin(), open_files.end(), path) != open_files.end()) {
                    error_ = where + "inclusión circular de " + name;
                    return false;
                }
                std::string piece;
                if (!read_text_file(path, &piece)) {
                    error_ = where + "no se pudo leer " + path;
                    return false;
                }
                // Pushed before reading and popped after, so the same piece may be included twice
                // side by side, but not inside itself. An error skips the pop, which is harmless
                // since the whole parse ends there.
                open_files.push_back(path);
                *target += "#line 1\n";
                const size_t slash = path.find_last_of('/');
                if (!read_lines(piece, name, slash == std::string::npos ? "." : path.substr(0, slash))) return false;
                open_files.pop_back();
                *target += "#line " + std::to_string(number + 1) + "\n";
                continue;
            }
            if (t == "#vertex" || t == "#fragment") {
                if (included) {
                    error_ = where + "un archivo incluido no abre secciones";
                    return false;
                }
                const bool vertex = t == "#vertex";
                target = vertex ? &vertex_ : &fragment_;
                has_fragment = has_fragment || !vertex;
                *target += "#line " + std::to_string(number + 1) + "\n";
                continue;
            }
            // Flags add up over several #render lines. "additive" also sets transparent, and an
            // empty line replaces the directive to keep the line count.
            if (t.rfind("#render", 0) == 0) {
                std::istringstream words(t.substr(7));
                std::string w;
                while (words >> w) {
                    if (w == "transparent") flags_.transparent = true;
                    else if (w == "additive") flags_.additive = flags_.transparent = true;
                    else if (w == "two_sided") flags_.two_sided = true;
                    else if (w == "no_depth_write") flags_.no_depth_write = true;
                    else if (w == "no_depth_test") flags_.no_depth_test = true;
                    else if (w == "unshaded") flags_.unshaded = true;
                    else if (w == "no_fog") flags_.no_fog = true;
                    else if (w == "shadows_off") flags_.cast_shadows = false;
                    else if (w == "sky") flags_.sky = true;
                    else {
                        error_ = where + "opción de #render desconocida '" + w + "'";
                        return false;
                    }
                }
                *target += "\n";
                continue;
            }
            // GLSL ES 3.00 forbids initializers on uniforms, so the default moves to defaults_ and
            // a bare declaration is written in its place. Uniforms without '=' fall through and
            // are copied unchanged.
            if (t.rfind("uniform ", 0) == 0) {
                size_t eq = t.find('=');
                std::istringstream words(t.substr(8));
                std::string type, name;
                words >> type >> name;
                if (!name.empty() && (name.back() == ';')) name.pop_back();
                // Without spaces the name still holds the value: "speed=2.0;" has lost its ';' and
                // is cut here to "speed".
                size_t eq_in_name = name.find('=');
                if (eq_in_name != std::string::npos) name = name.substr(0, eq_in_name);
                if (eq != std::string::npos) {
                    UniformValue v;
                    std::string expr = t.substr(eq + 1);
                    if (!expr.empty() && expr.back() == ';') expr.pop_back();
                    if (default_value(type, expr, &v)) defaults_[name] = v;
                    *target += "uniform " + type + " " + name + ";\n";
                    continue;
                }
            }
            *target += line + "\n";
        }
        return true;
    };
    if (!read_lines(text, path_, dir)) return false;
    // Tests for the section line, not its content. On failure the texts gathered so far stay in
    // place, so error() is what tells success.
    if (!has_fragment) {
        error_ = path_ + ": falta la sección #fragment";
        return false;
    }
    return true;
}

// The pointer leads into the material's or the shader's map; it stays good only while that entry
// exists.
const UniformValue* ShaderMaterial::param(const std::string& name) const {
    auto it = params_.find(name);
    if (it != params_.end()) return &it->second;
    if (shader) {
        auto d = shader->defaults().find(name);
        if (d != shader->defaults().end()) return &d->second;
    }
    return nullptr;
}

namespace {
struct Globals {
    std::map<std::string, UniformValue> values;
    // Starts at 1, so a reader whose last seen version is 0 finds a difference the first time.
    uint64_t version = 1;
};
Globals& globals() {
    static Globals g;
    return g;
}
}  // namespace

// Counts as a change even when the value equals the old one.
void ShaderGlobals::set(const std::string& name, UniformValue value) {
    globals().values[name] = std::move(value);
    ++globals().version;
}
const UniformValue* ShaderGlobals::get(const std::string& name) {
    auto it = globals().values.find(name);
    return it == globals().values.end() ? nullptr : &it->second;
}
const std::map<std::string, UniformValue>& ShaderGlobals::all() { return globals().values; }
// The version goes on rising instead of restarting, so an earlier number cannot come back and hide
// the change.
void ShaderGlobals::clear() {
    globals().values.clear();
    ++globals().version;
}
uint64_t ShaderGlobals::version() { return globals().version; }

}  // namespace virla
