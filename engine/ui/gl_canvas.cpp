/*
 * Draws a Canvas, a list of vertices, indices and commands, with OpenGL, either into the bound
 * framebuffer or into textures for the tree's off-screen 2D views. render_ is the core: it uploads
 * the glyph atlas and the geometry, then walks the commands, choosing clip, program and texture
 * for each. Impl owns the GL objects and caches them by id, so a GL context must be current for
 * each call and for destruction. Views have to be drawn before the interface that shows them, an
 * order kept by both the window loop and the render-to-pixels helper.
 */
#include "engine/ui/gl_canvas.h"

#include "engine/render/gl_backend.h"

#include <epoxy/gl.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "engine/platform/window.h"
#include "engine/render/gl_program.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/png.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_view.h"
#include "engine/ui/gui.h"

namespace virla {

namespace {

// The canvas vertex layout's attribute locations.
constexpr std::initializer_list<std::pair<GLuint, const char*>> UI_ATTRIBUTES = {
    {0, "a_pos"}, {1, "a_uv"}, {2, "a_color"}, {3, "a_size"}};

// Maps pixels with y down to clip space. On an 800 x 600 screen, pixel (0, 0) gives p = (-1, -1)
// and y = 1, the top left. With u_flip -1 it gives y = -1, GL's row 0, so the top row is stored
// first. An unset u_flip is 0 and counts as 1.
const char* VERTEX_BODY = R"(
in vec2 a_pos;
in vec2 a_uv;
in vec4 a_color;
in vec2 a_size;
uniform vec2 u_screen;
uniform float u_flip;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_size;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_size = a_size;
    vec2 p = a_pos / u_screen * 2.0 - 1.0;
    // Off-screen views store their top row first, as the 3D views do (u_flip -1).
    gl_Position = vec4(p.x, -p.y * (u_flip == 0.0 ? 1.0 : u_flip), 0.0, 1.0);
}
)";

// Shared start of the built-in and material fragment shaders. It has no version line because that
// must come first in the source and is prepended when the program is built.
const char* FRAGMENT_HEAD = R"(
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_size;
out vec4 frag_color;
uniform float u_time;
)";

// UVs arrive in texels and are divided by the texture size here, so glyph positions stay right
// when the atlas grows. Mode 0 reads the one-channel atlas as coverage that scales alpha; the
// other mode multiplies the colour by the texel.
const char* BUILTIN_FRAGMENT = R"(
uniform sampler2D u_texture;
uniform int u_mode;
void main() {
    vec2 ts = vec2(textureSize(u_texture, 0));
    vec4 t = texture(u_texture, v_uv / ts);
    if (u_mode == 0) frag_color = vec4(v_color.rgb, v_color.a * t.r);
    else frag_color = v_color * t;
}
)";

}  // namespace

// Holds every GL name the renderer creates for itself. The destructor deletes them, so the context
// that made them must still be current then.
struct GlCanvasRenderer::Impl {
    GLuint program = 0, vao = 0, vbo = 0, ibo = 0;
    GLint loc_screen = -1, loc_texture = -1, loc_mode = -1, loc_flip = -1;
    // The pictures of the 2D off-screen views, by their texture's target id.
    struct View {
        GLuint fbo = 0, color = 0;
        glm::ivec2 size{0};
    };
    // Filled by draw_views and looked up by texture(), which is how a drawn view becomes an
    // ordinary picture for later commands.
    std::unordered_map<std::uint64_t, View> views;
    GLuint atlas = 0;
    std::uint64_t atlas_version = 0;
    glm::ivec2 atlas_size{0};
    struct Tex {
        GLuint id = 0;
        std::uint64_t version = 0;
        // Value of `frame` when the texture was last asked for; render_ uses it to drop idle ones.
        std::uint64_t last_frame = 0;
    };
    std::unordered_map<std::uint64_t, Tex> textures;
    struct Prog {
        GLuint id = 0;
        std::map<std::string, GLint> locs;
    };
    // An entry with id 0 records a shader that failed to link. A std::map keeps its nodes in
    // place, so the pointers material_program returns survive later insertions.
    std::map<std::uint64_t, Prog> materials;  // by shader id
    std::uint64_t frame = 0;

    ~Impl() {
        for (auto& [k, v] : views) {
            glDeleteFramebuffers(1, &v.fbo);
            glDeleteTextures(1, &v.color);
        }
        for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
        for (auto& [k, p] : materials)
            if (p.id) glDeleteProgram(p.id);
        if (atlas) glDeleteTextures(1, &atlas);
        if (program) glDeleteProgram(program);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
        if (vao) glDeleteVertexArrays(1, &vao);
    }

    // Called once per render_, after the canvas has been filled, so glyphs rasterised while
    // painting are included. The whole image is specified again because the atlas may have grown
    // in height.
    void upload_atlas() {
        GlyphAtlas& a = GlyphAtlas::instance();
        if (atlas && atlas_version == a.version()) return;
        if (!atlas) glGenTextures(1, &atlas);
        glBindTexture(GL_TEXTURE_2D, atlas);
        // Atlas rows are tightly packed single bytes, so GL must not assume padding to 4 bytes.
        // The setting is global, which is why texture() sets its own.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, a.width(), a.height(), 0, GL_RED, GL_UNSIGNED_BYTE, a.pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        atlas_version = a.version();
        atlas_size = glm::ivec2(a.width(), a.height());
    }

    // Returns the GL name for a texture, uploading when it is new or its version changed. An
    // upload binds it on the active unit, so the caller must select the intended unit first.
    // Filter and wrap are applied during an upload only.
    GLuint texture(const Texture& t) {
        // An off-screen view: the picture the 3D renderer drew for it.
        if (t.render_target_id()) {
            // 2D views drawn by this renderer come first; an id not found here is looked up in the
            // 3D backend.
            auto v = views.find(t.render_target_id());
            return v != views.end() ? v->second.color : GlBackend::view_texture(t.render_target_id());
        }
        Tex& e = textures[t.id()];
        e.last_frame = frame;
        if (e.id && e.version == t.version()) return e.id;
        if (!e.id) glGenTextures(1, &e.id);
        glBindTexture(GL_TEXTURE_2D, e.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t.pixels().empty() ? nullptr : t.pixels().data());
        GLint filter = t.filter ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        GLint wrap = t.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        e.version = t.version();
        return e.id;
    }

    // Returns null when there is no shader, it has an error or it did not link. Programs are keyed
    // by shader id, so materials with the same shader share one and differ only in the uniforms
    // set per command.
    Prog* material_program(const CanvasMaterial& m) {
        if (!m.shader() || !m.shader()->error().empty()) return nullptr;
        auto it = materials.find(m.shader()->id());
        if (it != materials.end()) return it->second.id ? &it->second : nullptr;
        std::string vs = std::string(gl_shaders::version_line()) + "\n" + VERTEX_BODY;
        // The material's source must define ui_fragment(), whose result becomes the colour; main()
        // is generated around it. Common source goes before the fragment source so the latter can
        // use its declarations.
        std::string fs = std::string(gl_shaders::version_line()) + "\n" + FRAGMENT_HEAD + m.shader()->common_source() +
                         "\n" + m.shader()->fragment_source() + "\nvoid main() { frag_color = ui_fragment(); }\n";
        std::string err;
        Prog p;
        // Takes the same attribute table as the built-in program, since both draw through the one
        // vertex array.
        p.id = gl_link_program(vs, fs, &err, UI_ATTRIBUTES);
        if (!p.id) render_log::write("[ui] shader '" + m.shader()->path() + "' no compila: " + err);
        // Stored even when linking failed, so a broken shader is compiled and logged once instead
        // of on each frame.
        return (materials[m.shader()->id()] = p).id ? &materials[m.shader()->id()] : nullptr;
    }
};

GlCanvasRenderer::GlCanvasRenderer() : impl_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is a complete type, because unique_ptr needs that to delete it.
GlCanvasRenderer::~GlCanvasRenderer() = default;

int GlCanvasRenderer::material_program_count() const {
    int n = 0;
    for (auto& [k, p] : impl_->materials)
        if (p.id) ++n;
    return n;
}

// Returns "" on success and does nothing once the program exists, so each entry point can call it.
// After a failure `program` is still 0 and the next call tries again.
std::string GlCanvasRenderer::init() {
    Impl& s = *impl_;
    if (s.program) return "";
    std::string err;
    std::string vs = std::string(gl_shaders::version_line()) + "\n" + VERTEX_BODY;
    std::string fs = std::string(gl_shaders::version_line()) + "\n" + FRAGMENT_HEAD + BUILTIN_FRAGMENT;
    s.program = gl_link_program(vs, fs, &err, UI_ATTRIBUTES);
    if (!s.program) return "el programa de la interfaz no compila: " + err;
    s.loc_screen = glGetUniformLocation(s.program, "u_screen");
    s.loc_texture = glGetUniformLocation(s.program, "u_texture");
    s.loc_mode = glGetUniformLocation(s.program, "u_mode");
    s.loc_flip = glGetUniformLocation(s.program, "u_flip");
    glGenVertexArrays(1, &s.vao);
    glGenBuffers(1, &s.vbo);
    glGenBuffers(1, &s.ibo);
    // The vertex array must be bound before the index buffer, since it records that binding. Each
    // glVertexAttribPointer call also captures the vertex buffer bound at that moment.
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
    const GLsizei stride = sizeof(CanvasVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(CanvasVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(CanvasVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(CanvasVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(CanvasVertex, size)));
    glBindVertexArray(0);
    return "";
}

std::string GlCanvasRenderer::render(const Canvas& canvas, glm::ivec2 size) { return render_(canvas, size, false); }

// `flip` is true for off-screen views, which store their top row first; it changes both the
// projection and the scissor rectangle. The framebuffer must be bound by the caller. Viewport,
// blend and depth settings are left changed on return.
std::string GlCanvasRenderer::render_(const Canvas& canvas, glm::ivec2 size, bool flip) {
    std::string err = init();
    if (!err.empty()) return err;
    Impl& s = *impl_;
    // Counts calls to this function, not window frames: off-screen views and empty canvases raise
    // it too.
    ++s.frame;
    draw_calls_ = 0;
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so the target gathers true coverage. Drawing alpha 0.5 over an
    // empty view stores 0.5, where GL_SRC_ALPHA would store 0.25 and make the picture too faint
    // when it is composited.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    if (canvas.indices().empty()) return "";
    s.upload_atlas();
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(canvas.vertices().size() * sizeof(CanvasVertex)),
                 canvas.vertices().data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(canvas.indices().size() * sizeof(std::uint32_t)),
                 canvas.indices().data(), GL_STREAM_DRAW);
    GLuint current = 0;
    for (const CanvasCommand& c : canvas.commands()) {
        if (c.count == 0) continue;
        if (c.clip) {
            glEnable(GL_SCISSOR_TEST);
            GLint x = static_cast<GLint>(c.clip_rect.position.x);
            GLint h = static_cast<GLint>(c.clip_rect.size.y);
            // GL measures the scissor from the bottom row: with height 600, a clip at y = 100 and
            // 50 tall starts at 600 - 100 - 50 = 450. In a flipped target the top row is row 0, so
            // y is used as it stands.
            GLint y = flip ? static_cast<GLint>(c.clip_rect.position.y) : size.y - static_cast<GLint>(c.clip_rect.position.y) - h;
            glScissor(x, y, static_cast<GLsizei>(c.clip_rect.size.x), h);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        Impl::Prog* mp = c.material ? s.material_program(*c.material) : nullptr;
        // A command whose material has no usable program is skipped, not drawn with the built-in
        // shader.
        if (c.material && !mp) continue;
        if (mp) {
            glUseProgram(mp->id);
            // Recorded so that the next built-in command sees a different program and binds its
            // own again.
            current = mp->id;
            // Caches uniform locations by name, including -1 for names the program does not use,
            // which GL ignores when they are set.
            auto loc = [&](const std::string& n) {
                auto it = mp->locs.find(n);
                if (it != mp->locs.end()) return it->second;
                return mp->locs[n] = glGetUniformLocation(mp->id, n.c_str());
            };
            glUniform2f(loc("u_screen"), static_cast<float>(size.x), static_cast<float>(size.y));
            glUniform1f(loc("u_flip"), flip ? -1.0f : 1.0f);
            glUniform1f(loc("u_time"), static_cast<float>(canvas.time));
            // Uniforms keep their values in the program, and materials can share one, so all are
            // set again for each command. A name in both lists is visited twice with the same
            // lookup; a texture then takes units 1 and 2 and the sampler ends on 2.
            std::vector<std::string> names;
            for (auto& [n, v] : c.material->params()) names.push_back(n);
            if (c.material->shader())
                for (auto& [n, v] : c.material->shader()->defaults()) names.push_back(n);
            // Unit 0 is left to the built-in program, so material textures start at 1.
            int unit = 1;
            for (const std::string& n : names) {
                const CanvasMaterial::Value* v = c.material->param(n);
                GLint l = loc(n);
                if (!v || l < 0) continue;
                if (auto* f = std::get_if<float>(v)) glUniform1f(l, *f);
                else if (auto* i = std::get_if<int>(v)) glUniform1i(l, *i);
                else if (auto* v2 = std::get_if<glm::vec2>(v)) glUniform2f(l, v2->x, v2->y);
                else if (auto* v3 = std::get_if<glm::vec3>(v)) glUniform3f(l, v3->x, v3->y, v3->z);
                else if (auto* v4 = std::get_if<glm::vec4>(v)) glUniform4f(l, v4->x, v4->y, v4->z, v4->w);
                else if (auto* m4 = std::get_if<glm::mat4>(v)) glUniformMatrix4fv(l, 1, GL_FALSE, &(*m4)[0][0]);
                else if (auto* arr = std::get_if<std::vector<glm::vec4>>(v)) {
                    // An empty array has no first element to take the address of, so the uniform
                    // keeps its previous value.
                    if (!arr->empty()) glUniform4fv(l, static_cast<GLsizei>(arr->size()), &(*arr)[0][0]);
                } else if (auto* t = std::get_if<TexturePtr>(v)) {
                    if (*t) {
                        // Selected before s.texture(), because an upload inside it binds to the
                        // active unit and would otherwise replace another sampler's texture.
                        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
                        glBindTexture(GL_TEXTURE_2D, s.texture(**t));
                        glUniform1i(l, unit);
                        ++unit;
                    }
                }
            }
            // Later uploads and built-in draws expect unit 0 to be active.
            glActiveTexture(GL_TEXTURE0);
        } else {
            // Size and flip are constant within one call, so these uniforms are needed only when
            // switching to this program.
            if (current != s.program) {
                glUseProgram(s.program);
                current = s.program;
                glUniform2f(s.loc_screen, static_cast<float>(size.x), static_cast<float>(size.y));
                glUniform1f(s.loc_flip, flip ? -1.0f : 1.0f);
                glUniform1i(s.loc_texture, 0);
            }
            glActiveTexture(GL_TEXTURE0);
            if (c.texture) {
                glBindTexture(GL_TEXTURE_2D, s.texture(*c.texture));
                glUniform1i(s.loc_mode, 1);
            } else {
                glBindTexture(GL_TEXTURE_2D, s.atlas);
                glUniform1i(s.loc_mode, 0);
            }
        }
        // `first` counts indices while GL wants a byte offset into the bound index buffer: first =
        // 6 gives 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(c.first) * sizeof(std::uint32_t)));
        ++draw_calls_;
    }
    // glClear obeys the scissor test, so leaving it on would clip the clear of the next view or
    // frame.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    // Textures unused for a while are dropped.
    for (auto it = s.textures.begin(); it != s.textures.end();) {
        // The limit is in render_ calls. With two views redrawn per window frame plus the
        // interface, three calls pass each time, so an idle texture lasts about 100 window frames.
        if (s.frame - it->second.last_frame > 300) {
            glDeleteTextures(1, &it->second.id);
            it = s.textures.erase(it);
        } else {
            ++it;
        }
    }
    GLenum e = glGetError();
    return e == GL_NO_ERROR ? "" : "error de GL " + std::to_string(static_cast<int>(e));
}

// Draws the views under `root` that want it, and returns "" or the first error. A null root or no
// due view is a success with a count of 0.
std::string GlCanvasRenderer::draw_views(Node* root) {
    views_drawn_ = 0;
    if (!root) return "";
    std::string err = init();
    if (!err.empty()) return err;
    Impl& s = *impl_;
    std::vector<CanvasView*> due;
    // Collects the due views before painting any. The stack visits a parent before its children
    // and the last child first, which is also the order the views are drawn in.
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* v = dynamic_cast<CanvasView*>(n); v && v->wants_draw()) due.push_back(v);
        for (const auto& c : n->children()) stack.push_back(c.get());
    }
    if (due.empty()) return "";
    GLint bound = 0;
    // Remembered so the caller's target is bound again at the end, including when the loop stops
    // on an error.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    for (CanvasView* v : due) {
        // A zero or negative size is raised to 1, since a framebuffer needs an attachment with
        // some area.
        const glm::ivec2 size = glm::max(v->size, glm::ivec2(1));
        Impl::View& t = s.views[v->texture()->render_target_id()];
        // Storage is made on first use or when the size changes. The texture name is reused, so
        // commands that show the view keep working after a resize.
        if (!t.fbo || t.size != size) {
            if (!t.fbo) glGenFramebuffers(1, &t.fbo);
            if (!t.color) glGenTextures(1, &t.color);
            glBindTexture(GL_TEXTURE_2D, t.color);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
            t.size = size;
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                err = "vista 2D fuera de pantalla: framebuffer incompleto";
                break;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glViewport(0, 0, size.x, size.y);
        // The view's own alpha is used, so a view cleared to transparent can be laid over other
        // content.
        glClearColor(v->clear.r, v->clear.g, v->clear.b, v->clear.a);
        glClear(GL_COLOR_BUFFER_BIT);
        Canvas canvas;
        v->paint(canvas);
        err = render_(canvas, size, true);
        v->drawn();
        ++views_drawn_;
        if (!err.empty()) break;
    }
    // Only the framebuffer is restored. The viewport and clear colour stay as the last view set
    // them, so callers must set their own before drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return err;
}

// Returns false, leaving `rgba` alone, if the view has not been drawn by this renderer. The size
// is that of the last drawing, which can differ from the view's current one.
bool GlCanvasRenderer::read_view(const CanvasView& view, std::vector<std::uint8_t>* rgba) {
    auto it = impl_->views.find(view.texture()->render_target_id());
    if (it == impl_->views.end() || !it->second.fbo) return false;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, it->second.fbo);
    const glm::ivec2 size = it->second.size;
    rgba->resize(static_cast<std::size_t>(size.x) * size.y * 4);
    // Rows are written without padding, matching a buffer of exactly width * height * 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Stored top row first already.
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return true;
}

namespace {
// The bound framebuffer's pixels, flipped to rows top first.
void read_bound_pixels(glm::ivec2 size, std::vector<std::uint8_t>* rgba) {
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(size.x) * size.y * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba->resize(raw.size());
    const std::size_t row = static_cast<std::size_t>(size.x) * 4;
    // GL returns the bottom row first, so rows are copied in reverse: with height 3, output row 0
    // comes from raw row 2.
    for (int y = 0; y < size.y; ++y)
        std::memcpy(rgba->data() + static_cast<std::size_t>(y) * row,
                    raw.data() + static_cast<std::size_t>(size.y - 1 - y) * row, row);
}
}  // namespace

// Leaves the window's framebuffer bound. With a double-buffered window it must run before the
// swap, after which the back buffer's content is undefined.
bool read_window_pixels(glm::ivec2 size, std::vector<std::uint8_t>* rgba) {
    if (size.x <= 0 || size.y <= 0) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    read_bound_pixels(size, rgba);
    return true;
}

std::string render_gui_to_pixels(Gui& gui, GlCanvasRenderer& renderer, glm::ivec2 size, const Color& clear,
                                 std::vector<std::uint8_t>* rgba) {
    // The tree's off-screen views first, so the interface shows their new pictures.
    std::string view_err = gui.tree() ? renderer.draw_views(gui.tree()->root()) : "";
    GLuint fbo = 0, color = 0;
    glGenFramebuffers(1, &fbo);
    // A renderbuffer is enough because the picture is only read back, not sampled.
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    std::string err;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) err = "framebuffer incompleto";
    if (err.empty()) {
        glViewport(0, 0, size.x, size.y);
        glClearColor(clear.r, clear.g, clear.b, clear.a);
        glClear(GL_COLOR_BUFFER_BIT);
        // Set before update and draw so that both work with the target's size and not the
        // window's.
        gui.set_screen_size(glm::vec2(size));
        Canvas canvas;
        gui.update(0.0);
        gui.draw(canvas);
        err = renderer.render(canvas, size);
        // A view error is reported only if the interface itself drew well, and the pixels are
        // still read. An error result therefore does not mean `rgba` is empty; just an incomplete
        // framebuffer leaves it untouched.
        if (err.empty()) err = view_err;
        read_bound_pixels(size, rgba);
    }
    // Binds the window's framebuffer, not whichever one the caller had bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &color);
    glDeleteFramebuffers(1, &fbo);
    return err;
}

std::string render_gui_to_png(Gui& gui, GlCanvasRenderer& renderer, glm::ivec2 size, const Color& clear,
                              const std::string& path) {
    std::vector<std::uint8_t> rgba;
    std::string err = render_gui_to_pixels(gui, renderer, size, clear, &rgba);
    if (!err.empty()) return err;
    std::error_code ec;
    // The error_code form does not throw, and its result is ignored: a bare file name has no
    // parent to create, and the write should still be tried.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return write_png(path, size.x, size.y, rgba);
}

// Blocks until the window closes or the tree asks to quit. Each pass handles events, advances the
// tree, updates the interface, draws the off-screen views and then the window, so one frame shows
// the results of its own input.
void run_gui_window(Window& window, SceneTree& tree, Gui& gui, GlCanvasRenderer& renderer, const Color& clear) {
    FrameClock clock;
    Canvas canvas;
    while (!window.should_close() && !tree.quit_requested()) {
        window.poll_events();
        double dt = clock.tick();
        // Read again on each pass so a resize reaches the layout, the viewport and the projection
        // in the same frame.
        glm::ivec2 size = window.drawable_size();
        gui.set_screen_size(glm::vec2(size));
        tree.frame(dt);
        gui.update(dt);
        renderer.draw_views(tree.root());
        // The views and the tree's frame may have left other state, so the target and viewport are
        // set again before clearing.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.x, size.y);
        // Alpha is forced to 1 to keep the window opaque, unlike the off-screen helper, which uses
        // the given alpha.
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        gui.draw(canvas);
        renderer.render(canvas, size);
        window.present();
    }
}

}  // namespace virla
