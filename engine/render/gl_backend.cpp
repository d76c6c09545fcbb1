/*
 * Draws a sorted frame with OpenGL: an optional shadow map first, then opaque batches, the sky and
 * transparent batches into an off-screen target, which present copies to the window. Each batch
 * picks a cached program, sets uniforms and blend state that differ from the last ones, then draws
 * its mesh instanced from one shared instance buffer. GPU copies of meshes and textures are made
 * on first use and refreshed when their version changes. draw creates the GL objects on demand, so
 * a current context is needed from the first call until destruction. The cached GL state holds
 * within one draw and is reset by the next.
 */
#include "engine/render/gl_backend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/gl_program.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/skinning.h"

namespace virla {

namespace {

// GL objects of one surface. Zero names mean that upload has not created them yet; ebo stays zero
// until the surface first has indices, so indexed, not ebo, decides which draw call is used.
struct GpuSurface {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
    GLenum mode = GL_TRIANGLES;
    bool indexed = false;
};

// Version is the mesh version last uploaded. A fresh entry has no surfaces, so the surface count
// check in mesh_for catches a new mesh with surfaces even if its version is also 0.
struct GpuMesh {
    uint64_t version = 0;
    std::vector<GpuSurface> surfaces;
};

struct GpuTexture {
    GLuint id = 0;
    uint64_t version = 0;
};

// The fbo, with its colour texture, is what gets sampled, presented and read back. The
// multisampled buffers exist only when samples is above 1, and drawing then goes to msaa_fbo
// instead.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    // Multisampled drawing buffers, resolved into `color` after each drawing.
    GLuint msaa_fbo = 0, msaa_color = 0, msaa_depth = 0;
    int samples = 1;
    glm::ivec2 size{0};
};

// GL rows run bottom up; images top down.
void flip_rows(std::vector<uint8_t>* rgba, glm::ivec2 size) {
    // Four bytes a pixel, so a row of a 640 pixel wide image takes 2560 bytes.
    size_t row = static_cast<size_t>(size.x) * 4;
    // Rows are swapped in pairs from the outside in. With a height of 5, row 0 swaps with 4 and 1
    // with 3, while row 2 is the middle and stays.
    for (int y = 0; y < size.y / 2; ++y)
        std::swap_ranges(rgba->begin() + static_cast<long>(y * row), rgba->begin() + static_cast<long>((y + 1) * row),
                         rgba->begin() + static_cast<long>((size.y - 1 - y) * row));
}

// GL names of the views' colour targets by render target id, for 2D drawers on the context.
std::unordered_map<uint64_t, GLuint>& view_textures() {
    // One map for the whole process, so a lookup needs no backend object. Entries are added in
    // ensure_target and must be erased wherever a view's target is freed, or a drawer would bind a
    // deleted name.
    static std::unordered_map<uint64_t, GLuint> names;
    return names;
}

// Texture units: 0 the shadow map, 1 the albedo texture, 2 to 7 a material's textures,
// 8 to 14 the global textures, 15 the skin palette. Textures past their range stay unbound.
constexpr int FIRST_GLOBAL_UNIT = 8;
constexpr int LAST_GLOBAL_UNIT = 14;

// What set_value needs to pick the right glUniform call: the declared type can differ from the
// type of the value given. A location of -1 means there is nothing to set.
struct UniformInfo {
    GLint location = -1;
    GLenum type = 0;
    GLint size = 0;
};

// Built-in uniforms, looked up once per program.
enum BuiltinUniform {
    U_ADDITIVE,
    U_ALBEDO,
    U_ALBEDO_TEX,
    U_ALPHA_SCISSOR,
    U_AMBIENT,
    U_BONES,
    U_BONE_COUNT,
    U_BONE_ROWS,
    U_CAMERA_POS,
    U_CURVE,
    U_DIFFUSE_TOON,
    U_EMISSION,
    U_EMISSION_ENERGY,
    U_EMISSION_TEX,
    U_FOG,
    U_FOG_COLOR,
    U_FOG_ON,
    U_GROUND,
    U_HAS_SUN,
    U_HFOG,
    U_HORIZON,
    U_INV_VP,
    U_LIGHT_VP,
    U_METALLIC,
    U_MOON,
    U_MOON_COLOR,
    U_OMNI_COLOR,
    U_OMNI_COUNT,
    U_OMNI_POS,
    U_PROJ,
    U_RIM,
    U_ROUGHNESS,
    U_SHADOW_BIAS,
    U_SHADOW_MAP,
    U_SHADOW_ON,
    U_SHADOW_OPACITY,
    U_SHADOW_TEXEL,
    U_SPECULAR_MODE,
    U_SKY_FOG,
    U_SUN,
    U_SUN_COLOR,
    U_SUN_DIR,
    U_TIME,
    U_TOP,
    U_USE_VERTEX_COLOR,
    U_VIEW,
    U_COUNT
};
// Indexed by BuiltinUniform, so both lists must keep the same order: an entry inserted in one
// alone shifts the names after it and sends values to the wrong uniforms.
const char* const BUILTIN_NAMES[U_COUNT] = {
    "u_additive",
    "u_albedo",
    "u_albedo_tex",
    "u_alpha_scissor",
    "u_ambient",
    "u_bones",
    "u_bone_count",
    "u_bone_rows",
    "u_camera_pos",
    "u_curve",
    "u_diffuse_toon",
    "u_emission",
    "u_emission_energy",
    "u_emission_tex",
    "u_fog",
    "u_fog_color",
    "u_fog_on",
    "u_ground",
    "u_has_sun",
    "u_hfog",
    "u_horizon",
    "u_inv_vp",
    "u_light_vp",
    "u_metallic",
    "u_moon",
    "u_moon_color",
    "u_omni_color",
    "u_omni_count",
    "u_omni_pos",
    "u_proj",
    "u_rim",
    "u_roughness",
    "u_shadow_bias",
    "u_shadow_map",
    "u_shadow_on",
    "u_shadow_opacity",
    "u_shadow_texel",
    "u_specular_mode",
    "u_sky_fog",
    "u_sun",
    "u_sun_color",
    "u_sun_dir",
    "u_time",
    "u_top",
    "u_use_vertex_color",
    "u_view"};

// A linked program with its uniform table. Failed entries stay in the cache so that a broken
// shader is not compiled again on each frame.
struct Program {
    GLuint id = 0;
    bool failed = false;
    std::unordered_map<std::string, UniformInfo> uniforms;
    // The frame_no for which the frame uniforms were last set. The counter is at least 1 while
    // drawing, so 0 means they are due.
    uint64_t frame = 0;
    uint64_t omni_frame = 0;
    // Starts at -2 because -1 is a real value, a draw with no light set.
    int omni_set = -2;
    bool is_custom = false;
    // Filled by read_uniforms after a successful link; it has no meaning before that, so check
    // failed first.
    GLint builtin[U_COUNT];
    // Gives -1 for a uniform the linked program does not have. GL ignores glUniform calls on
    // location -1, so most callers pass the result on without a test.
    GLint loc(BuiltinUniform u) const { return builtin[u]; }
};

// Lists the active uniforms by name and then resolves the built-in ones, so that setting those
// while drawing costs an array read and not a string lookup.
void read_uniforms(Program& prog) {
    GLint count = 0;
    glGetProgramiv(prog.id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(prog.id, static_cast<GLuint>(i), sizeof(name), &len, &size, &type, name);
        std::string n(name, static_cast<size_t>(len));
        // GL reports an array under its first element, so "u_omni_pos[0]" is stored as
        // "u_omni_pos" to match BUILTIN_NAMES and the names materials use.
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
        prog.uniforms[n] = UniformInfo{glGetUniformLocation(prog.id, name), type, size};
    }
    // Uniforms the linker dropped as unused are not in the table and get -1 here.
    for (int u = 0; u < U_COUNT; ++u) {
        auto it = prog.uniforms.find(BUILTIN_NAMES[u]);
        prog.builtin[u] = it == prog.uniforms.end() ? -1 : it->second.location;
    }
}

// The fixed-function state a draw needs. The defaults describe a plain opaque surface, and
// state_of changes the fields that differ.
struct BlendState {
    bool blend = false;
    bool additive = false;
    bool depth_write = true;
    bool depth_test = true;
    bool cull = true;
};

}  // namespace

// Owns the GL objects and the state shared by the passes. The maps are node based, so a reference
// to an entry stays good while others are added, which lets draw_batches hold a Program while
// textures and meshes are created.
struct GlBackend::Impl {
    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::unordered_map<uint64_t, GpuTexture> textures;
    std::unordered_map<uint64_t, Target> targets;  // 0 = the scaled window buffer
    // Keyed by the batch's program key plus high bits for variants: 63 for the shadow pass, 62 for
    // a palette in a texture, 61 for sky shaders.
    std::unordered_map<uint64_t, Program> programs;
    // Shaders whose broken source was already told to the log (by id; 0 for a missing one).
    std::unordered_set<uint64_t> told_broken;
    // The gradient sky, linked in init and kept outside the programs map, so program_count leaves
    // it out.
    Program sky;
    GLuint sky_vao = 0;
    GLuint instance_vbo = 0;
    // Size of the instance buffer in bytes, not in instances. It only grows.
    size_t instance_capacity = 0;
    GLuint shadow_fbo = 0, shadow_tex = 0;
    int shadow_size = 0;
    // A single white pixel that stands in when there is no texture to bind, so multiplying by the
    // sample changes nothing.
    GLuint white_tex = 0;
    // Skinning: bones the uniform palette holds on this driver, and the palette
    // textures of this frame's skinned draws (one each, reused from frame to frame).
    int bone_uniforms = 0;
    // The driver's largest texture side. It bounds the rows of a skin palette and also the
    // requested size of a shadow map.
    int max_texture_rows = 0;
    // GPU timing of the window's drawing: a few time-elapsed queries in turn, each read
    // once its result is there (never waited for).
    static constexpr int TIMER_QUERIES = 4;
    GLuint timer_query[TIMER_QUERIES] = {};
    // Set when a query ends and cleared once its result has been read; a busy slot must not be
    // started again.
    bool timer_busy[TIMER_QUERIES] = {};
    int timer_next = 0;
    // Slot of the query begun and not yet ended, or -1. GL allows one time-elapsed query at a
    // time.
    int timer_running = -1;
    int timer_support = -1;  // -1 not asked yet, 0 none, 1 there
    double gpu_ms = -1.0;
    // Asks for availability before the result, because reading a result that is not ready would
    // stall the CPU until the GPU catches up. Slots still pending are left for a later call.
    void collect_timers() {
#ifndef __EMSCRIPTEN__
        for (int i = 0; i < TIMER_QUERIES; ++i) {
            if (!timer_busy[i]) continue;
            GLint available = 0;
            glGetQueryObjectiv(timer_query[i], GL_QUERY_RESULT_AVAILABLE, &available);
            if (!available) continue;
            GLuint64 ns = 0;
            glGetQueryObjectui64v(timer_query[i], GL_QUERY_RESULT, &ns);
            timer_busy[i] = false;
            // Nanoseconds to milliseconds: 16,600,000 becomes 16.6.
            gpu_ms = static_cast<double>(ns) / 1.0e6;
        }
#endif
    }
    // These two lists run in parallel, one slot per texture: palette_rows holds the height each
    // texture was last allocated with. palette_used counts the slots taken since draw began.
    std::vector<GLuint> palette_tex;
    std::vector<int> palette_rows;
    size_t palette_used = 0;
    std::vector<float> palette_scratch;
    bool palette_cut_logged = false;
    // Stamp compared with Program::frame and Program::omni_frame. Raising it makes each program's
    // frame and light uniforms due again, without walking the programs.
    uint64_t frame_no = 0;
    BlendState state;
    // False means that the GL state may differ from the cached one, so the next apply_state sets
    // everything.
    bool state_known = false;
    GLuint current_program = 0;
    // The material whose values the current program holds, or null when they must be sent again.
    const Material* current_material = nullptr;
    // Next texture unit for a material's own textures. Units 0 and 1 are taken by the shadow map
    // and the albedo, so it restarts at 2 for each material.
    int next_unit = 2;
    // The shader globals of the drawing under way.
    const std::map<std::string, UniformValue>* frame_globals = &ShaderGlobals::all();
    uint64_t last_target = 0;
    // Views are drawn upside down so that their texture's row 0 is the picture's top, like images.
    glm::mat4 view_flip{1.0f};
    bool ready = false;

    // Needs the GL context to be current. Ids are dropped from the shared map along with their
    // targets, so view_texture stops handing out names that no longer exist.
    ~Impl() {
        for (auto& m : meshes) free_mesh(m.second);
        // GL ignores the name 0 in its delete calls, so an entry without a texture does no harm.
        for (auto& t : textures) glDeleteTextures(1, &t.second.id);
        for (auto& t : targets) {
            view_textures().erase(t.first);
            free_target(t.second);
        }
        for (auto& p : programs) if (p.second.id) glDeleteProgram(p.second.id);
        if (sky.id) glDeleteProgram(sky.id);
        if (sky_vao) glDeleteVertexArrays(1, &sky_vao);
        if (instance_vbo) glDeleteBuffers(1, &instance_vbo);
        if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
        if (shadow_tex) glDeleteTextures(1, &shadow_tex);
        if (white_tex) glDeleteTextures(1, &white_tex);
        if (!palette_tex.empty()) glDeleteTextures(static_cast<GLsizei>(palette_tex.size()), palette_tex.data());
        // The queries exist only if begin_gpu_timer found support; before that the value is -1 and
        // there is nothing to delete.
        if (timer_support == 1) glDeleteQueries(TIMER_QUERIES, timer_query);  // never on the web build
    }

    static void free_mesh(GpuMesh& m) {
        for (auto& s : m.surfaces) {
            glDeleteVertexArrays(1, &s.vao);
            glDeleteBuffers(1, &s.vbo);
            if (s.ebo) glDeleteBuffers(1, &s.ebo);
        }
        m.surfaces.clear();
    }
    // Deletes what exists and resets the struct, so ensure_target can fill it again and a second
    // call does nothing.
    static void free_target(Target& t) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.color) glDeleteTextures(1, &t.color);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        if (t.msaa_fbo) glDeleteFramebuffers(1, &t.msaa_fbo);
        if (t.msaa_color) glDeleteRenderbuffers(1, &t.msaa_color);
        if (t.msaa_depth) glDeleteRenderbuffers(1, &t.msaa_depth);
        t = Target{};
    }

    // Creates the objects each draw relies on, once; later calls return at the ready test. Returns
    // an empty string on success. If the sky program does not link it returns the log and leaves
    // ready false, so the next call tries again.
    std::string init() {
        if (ready) return "";
        std::string log;
        sky.id = gl_link_program(gl_shaders::sky_vertex(), gl_shaders::sky_fragment(), &log);
        if (!sky.id) return "cielo: " + log;
        read_uniforms(sky);
        glGenVertexArrays(1, &sky_vao);
        glGenBuffers(1, &instance_vbo);
        glGenTextures(1, &white_tex);
        glBindTexture(GL_TEXTURE_2D, white_tex);
        const uint8_t white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Constant values for attributes a surface leaves out.
        glVertexAttrib3f(1, 0.0f, 1.0f, 0.0f);
        glVertexAttrib2f(2, 0.0f, 0.0f);
        glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
        glVertexAttrib4f(4, 0.0f, 0.0f, 0.0f, 0.0f);
        // Full weight on the first bone: a surface without skin data that is drawn with a skinned
        // program follows bone 0 as a whole.
        glVertexAttrib4f(5, 1.0f, 0.0f, 0.0f, 0.0f);
        // The uniform palette takes four vectors a bone; the rest of the vertex stage's
        // uniforms (matrices, camera, a custom stage's own) stay within the reserve.
        constexpr int RESERVED_VECTORS = 64;
        GLint components = 0;
        glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &components);
        // A vector is four components. With 1024 components there are 256 vectors, less 64
        // reserved leaves 192, and at four each that is 48 bones. A driver with fewer than the
        // reserve would give a negative number, which the clamp turns into 0, so each skin with
        // bones then goes through a texture.
        bone_uniforms = std::clamp((components / 4 - RESERVED_VECTORS) / 4, 0, gl_shaders::MAX_BONES);
        GLint rows = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &rows);
        max_texture_rows = std::max(rows, 1);
        ready = true;
        return "";
    }

    // Keeps the same texture and framebuffer names and reallocates the storage only when the size
    // changes. Frames that alternate between two sizes pay for a reallocation at each switch.
    void ensure_shadow(int size) {
        if (shadow_fbo && shadow_size == size) return;
        if (!shadow_fbo) glGenFramebuffers(1, &shadow_fbo);
        if (!shadow_tex) glGenTextures(1, &shadow_tex);
        shadow_size = size;
        glBindTexture(GL_TEXTURE_2D, shadow_tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        // With comparison on, linear filtering blends the results of neighbouring depth tests,
        // which softens the shadow's edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Sampling returns the outcome of "reference depth <= stored depth" and not the depth
        // itself, so the texture has to be read through a shadow sampler.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
        // There is no colour attachment, so drawing and reading colour are switched off for this
        // framebuffer.
        glDrawBuffers(0, nullptr);
        glReadBuffer(GL_NONE);
    }

    // Returns the target as it is when size and sample count match, and otherwise rebuilds it from
    // nothing. A rebuild gives the colour texture a new name, so callers should look the name up
    // again and not keep it across draws.
    Target& ensure_target(uint64_t id, glm::ivec2 size, int samples) {
        Target& t = targets[id];
        if (t.fbo && t.size == size && t.samples == samples) return t;
        // On a new entry this frees nothing. It also resets the fields, so size and samples must
        // be stored after it.
        free_target(t);
        t.size = size;
        t.samples = samples;
        glGenFramebuffers(1, &t.fbo);
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        // The multisampled pair has to share size and sample count to form a complete framebuffer.
        // Its colour format matches the texture it is resolved into.
        if (samples > 1) {
            glGenFramebuffers(1, &t.msaa_fbo);
            glGenRenderbuffers(1, &t.msaa_color);
            glBindRenderbuffer(GL_RENDERBUFFER, t.msaa_color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
            glGenRenderbuffers(1, &t.msaa_depth);
            glBindRenderbuffer(GL_RENDERBUFFER, t.msaa_depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
            glBindFramebuffer(GL_FRAMEBUFFER, t.msaa_fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.msaa_color);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.msaa_depth);
        }
        // Published for drawers outside this class. The window's buffer, id 0, is reached through
        // present and stays out of the map.
        if (id != 0) view_textures()[id] = t.color;
        return t;
    }

    // Gives a GL name that can be bound in any case, falling back to the white pixel for a null
    // texture, an empty one or a view that has not been drawn yet. An upload leaves the texture
    // bound on whichever unit is active, so set_value selects the unit first.
    GLuint texture_for(const Texture* tex) {
        if (!tex) return white_tex;
        if (tex->render_target_id()) {
            auto it = targets.find(tex->render_target_id());
            return it == targets.end() ? white_tex : it->second.color;
        }
        if (tex->width() <= 0 || tex->height() <= 0) return white_tex;
        GpuTexture& g = textures[tex->id()];
        // The wrap, filter and mipmap settings are applied only along with an upload. Changing one
        // of them takes effect here once the texture's version changes too.
        if (g.id && g.version == tex->version()) return g.id;
        if (!g.id) glGenTextures(1, &g.id);
        g.version = tex->version();
        glBindTexture(GL_TEXTURE_2D, g.id);
        if (tex->is_half_float()) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            // The source values are full floats; GL converts them to half floats as it stores
            // them.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, tex->width(), tex->height(), 0, GL_RGBA, GL_FLOAT,
                         tex->values().data());
        } else {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         tex->pixels().data());
        }
        GLenum wrap = tex->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        // Has to follow the upload of the base level, from which the smaller levels are computed.
        if (tex->mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        // Smooth filtering uses the mipmaps when there are any; nearest filtering stays on the
        // base level.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        tex->filter ? (tex->mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, tex->filter ? GL_LINEAR : GL_NEAREST);
        return g.id;
    }

    // Brings the GPU copy up to date and returns it. A version change uploads each surface again,
    // since the version belongs to the mesh as a whole.
    GpuMesh& mesh_for(const Mesh* mesh) {
        GpuMesh& g = meshes[mesh->id()];
        if (g.version == mesh->version() && static_cast<int>(g.surfaces.size()) == mesh->surface_count()) return g;
        g.version = mesh->version();
        // Surfaces past the new count are freed one by one, because resize alone would forget
        // their GL names without deleting them.
        while (static_cast<int>(g.surfaces.size()) > mesh->surface_count()) {
            GpuSurface& s = g.surfaces.back();
            glDeleteVertexArrays(1, &s.vao);
            glDeleteBuffers(1, &s.vbo);
            if (s.ebo) glDeleteBuffers(1, &s.ebo);
            g.surfaces.pop_back();
        }
        g.surfaces.resize(static_cast<size_t>(mesh->surface_count()));
        for (int i = 0; i < mesh->surface_count(); ++i) upload(g.surfaces[i], mesh->surface(i));
        return g;
    }

    // Packs the surface's arrays one after another into a single buffer and records the layout in
    // the vertex array. Drawing then only has to bind the vertex array and point the instance
    // attributes.
    void upload(GpuSurface& gs, const Surface& s) {
        if (!gs.vao) {
            glGenVertexArrays(1, &gs.vao);
            glGenBuffers(1, &gs.vbo);
        }
        glBindVertexArray(gs.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gs.vbo);
        size_t n = s.positions.size();
        auto bytes = [n](size_t per, bool has) { return has ? n * per : 0; };
        // An optional array counts only if it has one entry per vertex; otherwise it is left out
        // and the attribute uses the constant set in init. Bones and weights are used together or
        // not at all.
        bool hn = s.normals.size() == n, hu = s.uvs.size() == n, hc = s.colors.size() == n;
        bool hb = s.bones.size() == n && s.weights.size() == n;
        // Byte offsets of each block; an absent one takes no space. With 100 vertices that have
        // normals and texture coordinates alone, normals start at 1200, coordinates at 2400, and
        // the total is 3200.
        size_t off_p = 0, off_n = off_p + n * 12, off_u = off_n + bytes(12, hn), off_c = off_u + bytes(8, hu);
        size_t off_b = off_c + bytes(16, hc), off_w = off_b + bytes(8, hb), total = off_w + bytes(16, hb);
        // At least 16 bytes, so that a surface without vertices still gets a buffer with storage.
        // The null data allocates only, and the blocks are filled in below.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<size_t>(total, 16)), nullptr, GL_DYNAMIC_DRAW);
        if (n) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * 12), s.positions.data());
        if (hn) glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(off_n), static_cast<GLsizeiptr>(n * 12), s.normals.data());
        if (hu) glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(off_u), static_cast<GLsizeiptr>(n * 8), s.uvs.data());
        if (hc) glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(off_c), static_cast<GLsizeiptr>(n * 16), s.colors.data());
        if (hb) {
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(off_b), static_cast<GLsizeiptr>(n * 8), s.bones.data());
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(off_w), static_cast<GLsizeiptr>(n * 16), s.weights.data());
        }
        auto attrib = [](GLuint loc, bool on, GLint comps, GLenum type, size_t off) {
            if (on) {
                glEnableVertexAttribArray(loc);
                glVertexAttribPointer(loc, comps, type, GL_FALSE, 0, reinterpret_cast<void*>(off));
            } else {
                // The vertex array remembers the enabled flag from an earlier upload, so an array
                // the surface has since lost must be turned off explicitly.
                glDisableVertexAttribArray(loc);
            }
        };
        attrib(0, true, 3, GL_FLOAT, off_p);
        attrib(1, hn, 3, GL_FLOAT, off_n);
        attrib(2, hu, 2, GL_FLOAT, off_u);
        attrib(3, hc, 4, GL_FLOAT, off_c);
        // Not normalised: bone index 7 reaches the shader as 7.0 and not as a fraction of 65535.
        attrib(4, hb, 4, GL_UNSIGNED_SHORT, off_b);
        attrib(5, hb, 4, GL_FLOAT, off_w);
        // Locations 6 to 11 advance once per instance. Their pointers are set in draw_batches,
        // because the offset depends on the batch.
        for (GLuint l = 6; l <= 11; ++l) {
            glEnableVertexAttribArray(l);
            glVertexAttribDivisor(l, 1);
        }
        if (!s.indices.empty()) {
            if (!gs.ebo) glGenBuffers(1, &gs.ebo);
            // The element buffer binding is part of the vertex array, so this must happen while
            // gs.vao is bound.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gs.ebo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.indices.size() * 4), s.indices.data(),
                         GL_DYNAMIC_DRAW);
        }
        gs.indexed = !s.indices.empty();
        gs.count = static_cast<GLsizei>(s.element_count());
        gs.mode = s.primitive == Surface::Primitive::TRIANGLE_STRIP ? GL_TRIANGLE_STRIP
                  : s.primitive == Surface::Primitive::LINES        ? GL_LINES
                                                                    : GL_TRIANGLES;
        // Unbound so that a later element buffer binding cannot slip into this vertex array.
        glBindVertexArray(0);
    }

    // Palettes longer than the uniform budget are read from a texture.
    bool palette_in_texture(const DrawBatch& b) const {
        // A palette that just fits stays in uniforms: with room for 48 bones, 48 use uniforms and
        // 49 the texture. The choice selects the program variant too, so program_for and
        // upload_palette have to agree on it.
        return b.bones && static_cast<int>(b.bones->size()) > bone_uniforms;
    }

    // Whether the material's shader loaded; a broken or missing one is skipped when drawn and
    // told to the log once, the first time anything tries to draw with it.
    bool usable(const ShaderMaterial* m) {
        // Later code reads the shader's flags and sources without a null test, so a shader
        // material must pass here first.
        if (m->shader && m->shader->error().empty()) return true;
        const uint64_t id = m->shader ? m->shader->id() : 0;
        // The insertion succeeds only for an id not seen before, which limits the log to one line
        // per shader. Materials with no shader share id 0 and so one line.
        if (told_broken.insert(id).second)
            render_log::write(m->shader ? "[render] " + m->shader->error() + "; lo que lo usa no se dibuja"
                                        : std::string("[render] un material de shader sin shader no se dibuja"));
        return false;
    }

    // Finds the program for a batch or builds it from the material's options, passed to the shader
    // sources as defines. The result is cached by key, so an option that changes the defines must
    // also be part of b.program_key; otherwise a program built for another material would be
    // reused.
    Program& program_for(const DrawBatch& b, bool shadow_pass) {
        // The two variant bits are combined with the batch's key, which therefore has to leave
        // bits 62 and 63 clear.
        uint64_t key = b.program_key | (shadow_pass ? (1ull << 63) : 0) | (palette_in_texture(b) ? (1ull << 62) : 0);
        auto it = programs.find(key);
        if (it != programs.end()) return it->second;
        Program& p = programs[key];
        std::string defines;
        std::string common, vtx, frag;
        int billboard = 0;
        if (b.material->kind() == Material::Kind::STANDARD) {
            auto* m = static_cast<const StandardMaterial*>(b.material);
            billboard = static_cast<int>(m->billboard);
            // The shadow pass writes depth alone, so defines for lighting and textures would only
            // create extra variants of the source.
            if (!shadow_pass) {
                if (m->unshaded) defines += "#define UNSHADED\n";
                if (m->albedo_texture) defines += "#define ALBEDO_TEX\n";
                if (m->emission_enabled && m->emission_texture) {
                    defines += "#define EMISSION_TEX\n";
                    if (m->emission_op == StandardMaterial::EmissionOp::MULTIPLY) defines += "#define EMISSION_TEX_MUL\n";
                }
                if (m->transparency == StandardMaterial::Transparency::ALPHA_SCISSOR) defines += "#define ALPHA_SCISSOR\n";
            }
        } else {
            auto* m = static_cast<const ShaderMaterial*>(b.material);
            p.is_custom = true;
            if (!usable(m)) {
                p.failed = true;
                return p;
            }
            common = m->shader->common_source();
            vtx = m->shader->vertex_source();
            // Kept for the shadow pass too, because a vertex stage that moves vertices has to move
            // the shadow with them.
            if (m->shader->has_vertex()) defines += "#define CUSTOM_VERTEX\n";
            if (!shadow_pass) {
                frag = m->shader->fragment_source();
                defines += "#define CUSTOM\n";
                if (m->shader->flags().unshaded) defines += "#define UNSHADED\n";
            }
        }
        if (b.bones) {
            defines += "#define SKINNED\n";
            if (palette_in_texture(b))
                defines += "#define SKIN_PALETTE_TEXTURE\n";
            else
                defines += "#define MAX_BONES " + std::to_string(std::max(bone_uniforms, 1)) + "\n";
        }
        defines += "#define BILLBOARD " + std::to_string(billboard) + "\n";
        std::string log;
        if (shadow_pass) {
            // Depth only: the fragment stage keeps only what the shared head needs.
            std::string fs = std::string(gl_shaders::version_line()) + "precision highp float;\nout vec4 frag_color;\nvoid main() { frag_color = vec4(1.0); }\n";
            p.id = gl_link_program(gl_shaders::vertex(defines, common, vtx), fs, &log);
        } else {
            p.id = gl_link_program(gl_shaders::vertex(defines, common, vtx), gl_shaders::fragment(defines, common, frag), &log);
        }
        if (!p.id) {
            // The entry stays in the map as failed, so the log gets this message once for this key
            // and draw_batches skips the batch from then on.
            p.failed = true;
            std::string name = b.material->kind() == Material::Kind::SHADER
                                   ? static_cast<const ShaderMaterial*>(b.material)->shader->path()
                                   : std::string("estándar");
            render_log::write("[render] el shader " + name + " no compila: " + log);
            return p;
        }
        read_uniforms(p);
        // glUniform calls act on the program in use. The sampler units set below are stored in the
        // program and last for its lifetime. current_program is not updated here, so draw_batches
        // sees a different id and binds the program itself.
        glUseProgram(p.id);
        // A 2D sampler that nothing sets would read unit 0, where the shadow map's depth texture
        // sits for a shadow sampler: WebGL refuses any draw that mixes the two on one unit. Until
        // a value comes it reads the albedo unit, which only ever holds 2D textures.
        for (const auto& [name, u] : p.uniforms)
            if (u.type == GL_SAMPLER_2D && u.location >= 0) glUniform1i(u.location, 1);
        // These follow the loop on purpose, since it has just pointed each 2D sampler at unit 1.
        if (GLint l = p.loc(U_SHADOW_MAP); l >= 0) glUniform1i(l, 0);
        if (GLint l = p.loc(U_ALBEDO_TEX); l >= 0) glUniform1i(l, 1);
        if (GLint l = p.loc(U_EMISSION_TEX); l >= 0) glUniform1i(l, gl_shaders::EMISSION_UNIT);
        if (GLint l = p.loc(U_BONE_ROWS); l >= 0) glUniform1i(l, gl_shaders::PALETTE_UNIT);
        return p;
    }

    // Changes GL state only when it differs from what was last applied. Code that sets depth mask,
    // blending or culling directly must clear state_known, or the next call may take the old cache
    // for the truth.
    void apply_state(const BlendState& s) {
        if (state_known && s.blend == state.blend && s.additive == state.additive && s.depth_write == state.depth_write &&
            s.depth_test == state.depth_test && s.cull == state.cull)
            return;
        if (s.blend) {
            glEnable(GL_BLEND);
            if (s.additive) {
                // Adds the source scaled by its alpha and leaves the target's alpha alone: 0.5 at
                // alpha 0.5 over 0.2 gives 0.45.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            } else {
                // Colour is mixed by alpha, while alpha itself accumulates: 0.5 over 0.5 gives
                // 0.75. This keeps the coverage right in a target with a transparent background.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            }
        } else {
            glDisable(GL_BLEND);
        }
        glDepthMask(s.depth_write ? GL_TRUE : GL_FALSE);
        if (s.depth_test) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
        if (s.cull) glEnable(GL_CULL_FACE); else glDisable(GL_CULL_FACE);
        state = s;
        state_known = true;
    }

    // Texture values take the unit `*unit` (and move it on); null: the material's next unit.
    void set_value(const UniformInfo& u, const UniformValue& v, int* unit_counter = nullptr) {
        if (u.location < 0) return;
        std::visit(
            [&](auto&& x) {
                using T = std::decay_t<decltype(x)>;
                // GL rejects a call whose type does not fit the declared uniform, so numbers are
                // converted to the declared type. A float sent to an integer uniform is truncated:
                // 2.9 becomes 2.
                if constexpr (std::is_same_v<T, float>) {
                    if (u.type == GL_INT || u.type == GL_BOOL) glUniform1i(u.location, static_cast<int>(x));
                    else glUniform1f(u.location, x);
                } else if constexpr (std::is_same_v<T, int>) {
                    if (u.type == GL_FLOAT) glUniform1f(u.location, static_cast<float>(x));
                    else glUniform1i(u.location, x);
                } else if constexpr (std::is_same_v<T, glm::vec2>) {
                    glUniform2fv(u.location, 1, glm::value_ptr(x));
                } else if constexpr (std::is_same_v<T, glm::vec3>) {
                    // A three-component value in a four-component uniform gets 1 as its last
                    // component, which is full opacity for a colour.
                    if (u.type == GL_FLOAT_VEC4) glUniform4f(u.location, x.x, x.y, x.z, 1.0f);
                    else glUniform3fv(u.location, 1, glm::value_ptr(x));
                } else if constexpr (std::is_same_v<T, glm::vec4>) {
                    if (u.type == GL_FLOAT_VEC3) glUniform3fv(u.location, 1, glm::value_ptr(x));
                    else glUniform4fv(u.location, 1, glm::value_ptr(x));
                } else if constexpr (std::is_same_v<T, glm::mat4>) {
                    glUniformMatrix4fv(u.location, 1, GL_FALSE, glm::value_ptr(x));
                } else if constexpr (std::is_same_v<T, TexturePtr>) {
                    // Global textures count with the caller's counter and material textures with
                    // next_unit, so the two ranges do not overlap. A texture past the end of its
                    // range is dropped, and the sampler keeps the unit it had.
                    int unit = unit_counter ? (*unit_counter)++ : next_unit++;
                    if (unit_counter ? unit > LAST_GLOBAL_UNIT : unit >= FIRST_GLOBAL_UNIT) return;
                    glActiveTexture(GL_TEXTURE0 + unit);
                    glBindTexture(GL_TEXTURE_2D, texture_for(x.get()));
                    glUniform1i(u.location, unit);
                    // Unit 0 is the active one between calls; code that binds without choosing a
                    // unit relies on it.
                    glActiveTexture(GL_TEXTURE0);
                }
            },
            v);
    }

    // Sets what is the same for each draw of a pass, at most once per program and frame_no. The
    // program must already be in use.
    void frame_uniforms(Program& p, const FrameData& f, bool shadow_pass) {
        if (p.frame == frame_no) return;
        p.frame = frame_no;
        glm::mat4 view = shadow_pass ? glm::mat4(1.0f) : f.view;
        glm::mat4 proj = shadow_pass ? f.sun.shadow_view_proj : view_flip * f.projection;
        if (shadow_pass) {
            // Billboards in the shadow pass face the light.
            glm::vec3 dir = f.sun.direction;
            // lookAt needs an up vector that is not parallel to the direction. A sun straight
            // overhead, (0, -1, 0), exceeds 0.99 and takes the z axis.
            glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
            view = glm::lookAt(glm::vec3(0.0f), dir, up);
            // The light's matrix already contains its view. Undoing this view first makes proj *
            // view come out as shadow_view_proj again, while the shader still gets a view matrix
            // for its billboards.
            proj = f.sun.shadow_view_proj * glm::inverse(view);
        }
        glUniformMatrix4fv(p.loc(U_VIEW), 1, GL_FALSE, glm::value_ptr(view));
        glUniformMatrix4fv(p.loc(U_PROJ), 1, GL_FALSE, glm::value_ptr(proj));
        glUniform3fv(p.loc(U_CAMERA_POS), 1, glm::value_ptr(f.camera_position));
        glUniform1f(p.loc(U_TIME), f.time);
        // Restarts for each program; only textures the program declares take a unit.
        int global_unit = FIRST_GLOBAL_UNIT;
        frame_globals = f.globals ? f.globals : &ShaderGlobals::all();
        for (const auto& g : *frame_globals) {
            auto it = p.uniforms.find(g.first);
            if (it != p.uniforms.end()) set_value(it->second, g.second, &global_unit);
        }
        // The remaining values feed lighting and fog, which the depth-only fragment stage does not
        // compute.
        if (shadow_pass) return;
        const Environment& e = f.environment;
        // The ambient colour is converted and scaled by its energy here, whereas the sun's colour
        // arrives linear with its energy included and needs only the exposure.
        glm::vec3 amb = srgb_to_linear(e.ambient_color) * (e.ambient_energy * e.exposure);
        glUniform3fv(p.loc(U_AMBIENT), 1, glm::value_ptr(amb));
        glUniform1i(p.loc(U_HAS_SUN), f.sun.present ? 1 : 0);
        glUniform3fv(p.loc(U_SUN_DIR), 1, glm::value_ptr(f.sun.direction));
        glm::vec3 sc = glm::vec3(f.sun.color) * e.exposure;
        glUniform3fv(p.loc(U_SUN_COLOR), 1, glm::value_ptr(sc));
        glUniform1i(p.loc(U_SHADOW_ON), f.sun.shadow ? 1 : 0);
        glUniform1f(p.loc(U_SHADOW_OPACITY), f.sun.shadow_opacity);
        glUniform1f(p.loc(U_SHADOW_BIAS), f.sun.shadow_bias);
        // The size of one shadow map pixel in texture coordinates, 1/2048 for a 2048 map. The
        // maximum avoids a division by zero before a shadow map exists.
        glUniform2f(p.loc(U_SHADOW_TEXEL), 1.0f / std::max(1, shadow_size), 1.0f / std::max(1, shadow_size));
        glm::mat4 lvp = f.sun.shadow_view_proj;
        glUniformMatrix4fv(p.loc(U_LIGHT_VP), 1, GL_FALSE, glm::value_ptr(lvp));
        // The last component carries the on/off switch for the fog, and likewise for the height
        // fog below.
        glUniform4f(p.loc(U_FOG), e.fog_begin, e.fog_end, e.fog_max, e.fog_enabled ? 1.0f : 0.0f);
        glUniform4f(p.loc(U_HFOG), e.fog_height_top, e.fog_height_bottom, e.fog_height_amount,
                    e.fog_height_enabled ? 1.0f : 0.0f);
        glUniform3f(p.loc(U_FOG_COLOR), e.fog_color.r, e.fog_color.g, e.fog_color.b);
    }

    // The omni lights the renderer picked for the draw.
    void omni_uniforms(Program& p, const FrameData& f, int light_set) {
        // Neighbouring batches often share a light set, so the arrays are sent again only when the
        // set, the frame or the program differs.
        if (p.omni_frame == frame_no && p.omni_set == light_set) return;
        p.omni_frame = frame_no;
        p.omni_set = light_set;
        glm::vec4 pos[gl_shaders::MAX_OMNI], col[gl_shaders::MAX_OMNI];
        int n = 0;
        // An index of -1 or one out of range leaves n at 0, and the count alone then switches the
        // lights off.
        if (light_set >= 0 && light_set < static_cast<int>(f.light_sets.size())) {
            const LightSet& ls = f.light_sets[static_cast<size_t>(light_set)];
            // Stops at the shader's array size. The indices come nearest first, so the lights cut
            // off are the farthest.
            for (int k = 0; k < ls.count && n < gl_shaders::MAX_OMNI; ++k) {
                const OmniLightData& o = f.omni[ls.index[k]];
                // Position and range share one vector, and colour and attenuation the other, which
                // halves the number of uniform arrays.
                pos[n] = glm::vec4(o.position, o.range);
                col[n] = glm::vec4(glm::vec3(o.color) * f.environment.exposure, o.attenuation);
                ++n;
            }
        }
        glUniform1i(p.loc(U_OMNI_COUNT), n);
        if (n) {
            glUniform4fv(p.loc(U_OMNI_POS), n, glm::value_ptr(pos[0]));
            glUniform4fv(p.loc(U_OMNI_COLOR), n, glm::value_ptr(col[0]));
        }
    }

    // Translates a material's options into GL state. A shader material must have passed usable,
    // since its flags are read without a test.
    BlendState state_of(const Material* m, bool shadow_pass) {
        BlendState s;
        if (shadow_pass) {
            // Faces turned from the light lie behind the lit ones: only two-sided ones are needed.
            s.cull = m->kind() == Material::Kind::STANDARD
                         ? !static_cast<const StandardMaterial*>(m)->two_sided
                         : !static_cast<const ShaderMaterial*>(m)->shader->flags().two_sided;
            // The other fields keep their defaults, so even transparent casters write depth
            // without blending.
            return s;
        }
        if (m->kind() == Material::Kind::STANDARD) {
            auto* sm = static_cast<const StandardMaterial*>(m);
            s.blend = sm->is_transparent();
            s.additive = sm->blend == StandardMaterial::Blend::ADD;
            // Blended surfaces leave depth alone unless they ask for a depth pre-pass.
            s.depth_write = !sm->no_depth_write &&
                            (!s.blend || sm->transparency == StandardMaterial::Transparency::ALPHA_DEPTH_PREPASS);
            s.depth_test = !sm->no_depth_test;
            s.cull = !sm->two_sided;
        } else {
            auto* sh = static_cast<const ShaderMaterial*>(m);
            const auto& f = sh->shader->flags();
            s.blend = f.transparent;
            s.additive = f.additive;
            // Unlike a standard material, a transparent shader writes depth unless it says
            // otherwise.
            s.depth_write = !f.no_depth_write;
            s.depth_test = !f.no_depth_test;
            s.cull = !f.two_sided;
        }
        return s;
    }

    // Sends a material's values, then the per-object ones, so that an object's value replaces the
    // material's under the same name. Uniforms live in the program and not in the material, so
    // each value has to be written even when it is a default, or the previous material's would
    // remain.
    void material_uniforms(Program& p, const Material* m, const InstanceUniforms* per_object) {
        next_unit = 2;
        if (m->kind() == Material::Kind::STANDARD) {
            auto* sm = static_cast<const StandardMaterial*>(m);
            glUniform4fv(p.loc(U_ALBEDO), 1, glm::value_ptr(sm->albedo));
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, texture_for(sm->albedo_texture.get()));
            glActiveTexture(GL_TEXTURE0);
            glUniform1i(p.loc(U_USE_VERTEX_COLOR), sm->vertex_color_use_as_albedo ? 1 : 0);
            // Emission that is off is sent as black, since the program may still hold another
            // material's colour.
            glm::vec3 em = sm->emission_enabled ? glm::vec3(sm->emission) * sm->emission_energy : glm::vec3(0.0f);
            glUniform3fv(p.loc(U_EMISSION), 1, glm::value_ptr(em));
            if (sm->emission_enabled && sm->emission_texture) {
                glActiveTexture(GL_TEXTURE0 + gl_shaders::EMISSION_UNIT);
                glBindTexture(GL_TEXTURE_2D, texture_for(sm->emission_texture.get()));
                glActiveTexture(GL_TEXTURE0);
                // The colour above already includes the energy; the texture's share is scaled by
                // this separate value.
                glUniform1f(p.loc(U_EMISSION_ENERGY), sm->emission_energy);
            }
            glUniform1f(p.loc(U_ROUGHNESS), sm->roughness);
            glUniform1f(p.loc(U_METALLIC), sm->metallic);
            glUniform1i(p.loc(U_DIFFUSE_TOON), sm->diffuse_mode == StandardMaterial::Diffuse::TOON ? 1 : 0);
            glUniform1i(p.loc(U_SPECULAR_MODE), static_cast<int>(sm->specular_mode));
            glUniform3f(p.loc(U_RIM), sm->rim_enabled ? 1.0f : 0.0f, sm->rim, sm->rim_tint);
            glUniform1f(p.loc(U_ALPHA_SCISSOR), sm->alpha_scissor_threshold);
            glUniform1i(p.loc(U_FOG_ON), sm->no_fog ? 0 : 1);
            glUniform1i(p.loc(U_ADDITIVE), sm->blend == StandardMaterial::Blend::ADD ? 1 : 0);
        } else {
            auto* sh = static_cast<const ShaderMaterial*>(m);
            const auto& f = sh->shader->flags();
            glUniform1i(p.loc(U_FOG_ON), f.no_fog ? 0 : 1);
            glUniform1i(p.loc(U_ADDITIVE), f.additive ? 1 : 0);
            // A shader material has no fields for these, so fixed values are sent; a shader that
            // does not declare them has location -1 and ignores them.
            glUniform1i(p.loc(U_DIFFUSE_TOON), 1);
            glUniform1i(p.loc(U_SPECULAR_MODE), 2);
            glUniform3f(p.loc(U_RIM), 0.0f, 0.0f, 0.0f);
            for (const auto& d : sh->shader->defaults()) {
                // A global value wins over the shader's own default.
                if (sh->params().count(d.first) || frame_globals->count(d.first)) continue;
                auto it = p.uniforms.find(d.first);
                if (it != p.uniforms.end()) set_value(it->second, d.second);
            }
            for (const auto& v : sh->params()) {
                auto it = p.uniforms.find(v.first);
                if (it != p.uniforms.end()) set_value(it->second, v.second);
            }
        }
        if (per_object) {
            for (const auto& v : *per_object) {
                auto it = p.uniforms.find(v.first);
                if (it != p.uniforms.end()) set_value(it->second, v.second);
            }
        }
    }

    // Software GL shades nothing of what was sent until it is flushed; handing it the main
    // pass a few draws at a time lets it shade the first while the rest are still being set up.
    static constexpr int DRAWS_PER_FLUSH = 8;

    // Draws a list in the order given, changing program, state and material only where neighbours
    // differ, so the sorting decides how much is saved. The instance buffer must already hold the
    // frame's instances and the target must be bound.
    void draw_batches(const std::vector<DrawBatch>& list, const FrameData& f, bool shadow_pass) {
        current_material = nullptr;
        frame_globals = f.globals ? f.globals : &ShaderGlobals::all();
        int unflushed = 0;
        for (const DrawBatch& b : list) {
            if (!shadow_pass && unflushed >= DRAWS_PER_FLUSH) {
                glFlush();
                unflushed = 0;
            }
            if (b.material->kind() == Material::Kind::SHADER) {
                // Tested before anything else because program_for, state_of and material_uniforms
                // read the shader.
                if (!usable(static_cast<const ShaderMaterial*>(b.material))) continue;
            }
            Program& p = program_for(b, shadow_pass);
            if (p.failed) continue;
            if (current_program != p.id) {
                glUseProgram(p.id);
                current_program = p.id;
                // The new program may hold another material's values, so the material is sent even
                // if it is the same as before.
                current_material = nullptr;
            }
            frame_uniforms(p, f, shadow_pass);
            if (!shadow_pass) omni_uniforms(p, f, b.light_set);
            apply_state(state_of(b.material, shadow_pass));
            if (!shadow_pass && (current_material != b.material || b.uniforms)) {
                material_uniforms(p, b.material, b.uniforms);
                // Per-object values have overwritten some of the material's, so after such a batch
                // the material counts as unknown. Otherwise the next object of the same material
                // would inherit them.
                current_material = b.uniforms ? nullptr : b.material;
            } else if (shadow_pass && p.is_custom && current_material != b.material) {
                // Only custom programs need their material in the shadow pass, because their
                // vertex stage may read its parameters. For a standard material the stage is fixed
                // by the defines.
                material_uniforms(p, b.material, b.uniforms);
                current_material = b.material;
            }
            if (b.bones) upload_palette(p, *b.bones, palette_in_texture(b));
            GpuMesh& gm = mesh_for(b.mesh);
            // The batch may name a surface the mesh no longer has.
            if (b.surface >= static_cast<int>(gm.surfaces.size())) continue;
            GpuSurface& gs = gm.surfaces[b.surface];
            if (gs.count == 0) continue;
            glBindVertexArray(gs.vao);
            // glVertexAttribPointer records the buffer bound at that moment, and mesh_for may have
            // left a mesh's buffer bound.
            glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
            // The offset does the work of a base instance argument: a batch starting at instance
            // 10 reads from 10 * sizeof(InstanceData).
            size_t base = static_cast<size_t>(b.first_instance) * sizeof(InstanceData);
            // A matrix attribute takes one location per column, 16 bytes each. Locations 10 and 11
            // read the two vectors behind it, so these offsets must follow the layout of
            // InstanceData.
            for (GLuint c = 0; c < 4; ++c)
                glVertexAttribPointer(6 + c, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                      reinterpret_cast<void*>(base + c * 16));
            glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(base + 64));
            glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(base + 80));
            if (gs.indexed) {
                glDrawElementsInstanced(gs.mode, gs.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.instance_count));
            } else {
                glDrawArraysInstanced(gs.mode, 0, gs.count, static_cast<GLsizei>(b.instance_count));
            }
            ++unflushed;
        }
        glBindVertexArray(0);
    }

    // Sends a skin's matrices to the program in use, either as a uniform array or as a texture
    // with one row per bone. The flag must match the variant that program_for chose.
    void upload_palette(const Program& p, const std::vector<glm::mat4>& bones, bool in_texture) {
        int n = static_cast<int>(bones.size());
        if (!in_texture) {
            glUniform1i(p.loc(U_BONE_COUNT), n);
            // The array has room for n, as longer palettes take the texture path.
            if (GLint l = p.loc(U_BONES); l >= 0 && n > 0) glUniformMatrix4fv(l, n, GL_FALSE, glm::value_ptr(bones[0]));
            return;
        }
        if (n > max_texture_rows) {
            if (!palette_cut_logged)
                render_log::write("[render] una paleta de " + std::to_string(n) + " huesos supera las " +
                                  std::to_string(max_texture_rows) + " filas de textura: los demás quedan en reposo");
            palette_cut_logged = true;
            // The count sent below is lowered as well, so the shader can tell which bones have no
            // row.
            n = max_texture_rows;
        }
        glUniform1i(p.loc(U_BONE_COUNT), n);
        skinning::pack_palette_rows(bones, &palette_scratch);
        // Each skinned draw takes a texture of its own, as rewriting one that an earlier draw
        // still reads could make the driver wait or copy. The list grows to the largest number
        // used in one draw call.
        if (palette_used == palette_tex.size()) {
            GLuint t = 0;
            glGenTextures(1, &t);
            glBindTexture(GL_TEXTURE_2D, t);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            palette_tex.push_back(t);
            palette_rows.push_back(0);
        }
        size_t slot = palette_used++;
        glActiveTexture(GL_TEXTURE0 + gl_shaders::PALETTE_UNIT);
        glBindTexture(GL_TEXTURE_2D, palette_tex[slot]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Storage is allocated only when the number of bones changes, otherwise the pixels are
        // replaced in place. A row is 3 texels of 4 floats, so 60 bones send 720 floats.
        if (palette_rows[slot] != n) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, n, 0, GL_RGBA, GL_FLOAT, palette_scratch.data());
            palette_rows[slot] = n;
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, n, GL_RGBA, GL_FLOAT, palette_scratch.data());
        }
        glActiveTexture(GL_TEXTURE0);
    }

    // The program of a sky shader, built on first use; null when it fails.
    Program* sky_program(const Shader& shader) {
        // The id is shifted up to make room for the low bits, and bit 61 keeps sky programs apart
        // from the same shader's mesh programs.
        uint64_t key = (shader.id() << 8) | 3u | (1ull << 61);
        auto it = programs.find(key);
        // A failure is remembered, so it is logged once and later frames go straight to the
        // gradient sky.
        if (it != programs.end()) return it->second.failed ? nullptr : &it->second;
        Program& p = programs[key];
        p.is_custom = true;
        std::string log;
        p.id = gl_link_program(gl_shaders::sky_vertex(),
                               gl_shaders::sky_material_fragment(shader.common_source(), shader.fragment_source()), &log);
        if (!p.id) {
            p.failed = true;
            render_log::write("[render] el cielo " + shader.path() + " no compila: " + log);
            return nullptr;
        }
        read_uniforms(p);
        return &p;
    }

    // A sky drawn by a shader material; false when it cannot draw (the gradient sky is drawn then).
    bool draw_sky_material(const FrameData& f, const ShaderMaterial& m) {
        if (!m.shader || !m.shader->error().empty() || !m.shader->flags().sky) return false;
        Program* p = sky_program(*m.shader);
        if (!p) return false;
        glUseProgram(p->id);
        current_program = p->id;
        // Fields in order: no blending, not additive, no depth write, depth test on, no culling.
        // The sky is tested against the opaque surfaces but leaves no depth for the transparent
        // ones to fail against.
        apply_state(BlendState{false, false, false, true, false});
        // Takes clip space back to world space so the shader can find a view direction per pixel.
        // The flip is included because a view's sky has to be turned over along with its geometry.
        glm::mat4 inv = glm::inverse(view_flip * f.projection * f.view);
        glUniformMatrix4fv(p->loc(U_INV_VP), 1, GL_FALSE, glm::value_ptr(inv));
        glUniform3fv(p->loc(U_CAMERA_POS), 1, glm::value_ptr(f.camera_position));
        glUniform1f(p->loc(U_TIME), f.time);
        int global_unit = FIRST_GLOBAL_UNIT;
        frame_globals = f.globals ? f.globals : &ShaderGlobals::all();
        for (const auto& g : *frame_globals) {
            auto it = p->uniforms.find(g.first);
            if (it != p->uniforms.end()) set_value(it->second, g.second, &global_unit);
        }
        // Same order as for mesh materials: globals first, then defaults that nothing overrides,
        // then the material's own parameters.
        next_unit = 2;
        for (const auto& d : m.shader->defaults()) {
            if (m.params().count(d.first) || frame_globals->count(d.first)) continue;
            auto it = p->uniforms.find(d.first);
            if (it != p->uniforms.end()) set_value(it->second, d.second);
        }
        for (const auto& v : m.params()) {
            auto it = p->uniforms.find(v.first);
            if (it != p->uniforms.end()) set_value(it->second, v.second);
        }
        // The vertex array has no attributes enabled; the vertex stage makes the three corners
        // itself, but a vertex array must still be bound to draw.
        glBindVertexArray(sky_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        p->frame = 0;  // the frame uniforms of a shared program are set again
        return true;
    }

    // Prefers the environment's sky material and falls back to the built-in gradient when that
    // cannot draw.
    void draw_sky(const FrameData& f) {
        const Environment& e = f.environment;
        if (e.sky_material && draw_sky_material(f, *e.sky_material)) return;
        glUseProgram(sky.id);
        current_program = sky.id;
        apply_state(BlendState{false, false, false, true, false});
        glm::mat4 view_rot = f.view;
        glm::mat4 inv = glm::inverse(view_flip * f.projection * f.view);
        (void)view_rot;
        glUniformMatrix4fv(sky.loc(U_INV_VP), 1, GL_FALSE, glm::value_ptr(inv));
        glUniform3fv(sky.loc(U_CAMERA_POS), 1, glm::value_ptr(f.camera_position));
        glUniform3f(sky.loc(U_TOP), e.sky_top.r, e.sky_top.g, e.sky_top.b);
        glUniform3f(sky.loc(U_HORIZON), e.sky_horizon.r, e.sky_horizon.g, e.sky_horizon.b);
        glUniform3f(sky.loc(U_GROUND), e.sky_ground.r, e.sky_ground.g, e.sky_ground.b);
        glUniform1f(sky.loc(U_CURVE), e.sky_curve);
        glm::vec3 to_sun = -f.sun.direction;
        // The light's direction is turned round to point at the sun. The disc is switched off
        // through the last component when the scene has no sun.
        glUniform4f(sky.loc(U_SUN), to_sun.x, to_sun.y, to_sun.z, (e.sun_disc && f.sun.present) ? 1.0f : 0.0f);
        // The shader gets the cosine of the disc's half angle, which can be compared with a dot
        // product: a 2 degree disc gives cos(1°), about 0.99985.
        glUniform4f(sky.loc(U_SUN_COLOR), e.sun_color.r, e.sun_color.g, e.sun_color.b,
                    std::cos(glm::radians(e.sun_size_degrees * 0.5f)));
        glUniform4f(sky.loc(U_MOON), e.moon_direction.x, e.moon_direction.y, e.moon_direction.z, e.moon_disc ? 1.0f : 0.0f);
        glUniform4f(sky.loc(U_MOON_COLOR), e.moon_color.r, e.moon_color.g, e.moon_color.b,
                    std::cos(glm::radians(e.moon_size_degrees * 0.5f)));
        glUniform4f(sky.loc(U_SKY_FOG), e.fog_color.r, e.fog_color.g, e.fog_color.b, e.fog_enabled ? e.fog_max : 0.0f);
        glBindVertexArray(sky_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
    }
};

// Makes no GL calls, so a backend can be built before a context exists.
GlBackend::GlBackend() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr can only destroy Impl where its full type is known.
GlBackend::~GlBackend() = default;

// Counts cached entries: shadow and skinning variants, sky shaders and failed builds included.
int GlBackend::program_count() const { return static_cast<int>(impl_->programs.size()); }

// Returns 0, GL's name for no texture, until the view has been drawn once. The name changes when
// the view is resized.
uint32_t GlBackend::view_texture(uint64_t render_target_id) {
    auto it = view_textures().find(render_target_id);
    return it == view_textures().end() ? 0u : it->second;
}

// Unlike texture_for this returns 0 and not the white pixel when there is nothing to show, so the
// caller can tell the difference. It may upload the texture, which changes the binding of the
// active unit.
uint32_t GlBackend::gl_texture_of(const Texture& texture) {
    Impl& d = *impl_;
    if (texture.render_target_id()) {
        auto it = d.targets.find(texture.render_target_id());
        return it == d.targets.end() ? 0u : it->second.color;
    }
    if (texture.width() <= 0 || texture.height() <= 0) return 0;
    if (!d.init().empty()) return 0;
    return d.texture_for(&texture);
}

// Starts timing if it can and otherwise does nothing; end_gpu_timer then has nothing to end, so
// callers may pair the two calls without checking.
void GlBackend::begin_gpu_timer() {
    Impl& d = *impl_;
    if (d.timer_running >= 0 || !d.init().empty()) return;
    if (d.timer_support < 0) {
#ifdef __EMSCRIPTEN__
        d.timer_support = 0;
#else
        // Timer queries are core from desktop GL 3.3, which epoxy reports as 33; older contexts
        // need the extension.
        d.timer_support = epoxy_gl_version() >= 33 || epoxy_has_gl_extension("GL_ARB_timer_query") ? 1 : 0;
        if (d.timer_support) glGenQueries(Impl::TIMER_QUERIES, d.timer_query);
#endif
    }
    if (!d.timer_support) return;
#ifndef __EMSCRIPTEN__
    // Results are gathered first, since that may free the very slot wanted next.
    d.collect_timers();
    const int i = d.timer_next;
    if (d.timer_busy[i]) return;  // every query still on its way: this frame goes untimed
    glBeginQuery(GL_TIME_ELAPSED, d.timer_query[i]);
    d.timer_running = i;
#endif
}

void GlBackend::end_gpu_timer() {
    Impl& d = *impl_;
    if (d.timer_running < 0) return;
#ifndef __EMSCRIPTEN__
    glEndQuery(GL_TIME_ELAPSED);
#endif
    d.timer_busy[d.timer_running] = true;
    // Slots are used in rotation, 0, 1, 2, 3 and then 0 again, which gives each result the longest
    // time to arrive. An untimed frame does not advance it.
    d.timer_next = (d.timer_running + 1) % Impl::TIMER_QUERIES;
    d.timer_running = -1;
}

// Stays at -1 until the first query has been read, then keeps the last value until another
// arrives.
double GlBackend::gpu_ms() const { return impl_->gpu_ms; }

// Draws one frame into the target named by the description and returns an empty string, or an
// error text. Nothing reaches the window until present is called.
std::string GlBackend::draw(const FrameData& f, const RenderTargetDesc& target) {
    Impl& d = *impl_;
    if (std::string err = d.init(); !err.empty()) return err;
    ++d.frame_no;
    // Other code may have used the context since the last call, so the cached state and program no
    // longer count. The palette textures are free again too.
    d.state_known = false;
    d.current_program = 0;
    d.palette_used = 0;
    // Objects that were destroyed hand over their ids, and the GL copies are deleted here, where
    // the context is current.
    for (uint64_t id : Mesh::take_released()) {
        auto it = d.meshes.find(id);
        if (it != d.meshes.end()) {
            Impl::free_mesh(it->second);
            d.meshes.erase(it);
        }
    }
    for (uint64_t id : Texture::take_released()) {
        auto it = d.textures.find(id);
        if (it != d.textures.end()) {
            glDeleteTextures(1, &it->second.id);
            d.textures.erase(it);
        }
        // A view's texture shares its id with the render target, so one release list serves both.
        // Id 0 is the window's buffer and is kept.
        auto t = d.targets.find(id);
        if (t != d.targets.end() && id != 0) {
            view_textures().erase(id);
            Impl::free_target(t->second);
            d.targets.erase(t);
        }
    }
    // The frame's instance stream, uploaded once for every pass.
    size_t bytes = f.instances.size() * sizeof(InstanceData);
    glBindBuffer(GL_ARRAY_BUFFER, d.instance_vbo);
    if (bytes > d.instance_capacity) {
        // At least doubles, so a slowly growing scene does not reallocate each frame: from 1000
        // bytes, a need of 1200 gives 2000 and a need of 3000 gives 3000.
        d.instance_capacity = std::max(bytes, d.instance_capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.instance_capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), f.instances.data());
    glDepthFunc(GL_LESS);
    if (f.sun.shadow) {
        // A positive size in the frame wins over the backend's own setting, limited to what the
        // driver can allocate.
        d.ensure_shadow(f.sun.shadow_map_size > 0 ? std::min(f.sun.shadow_map_size, d.max_texture_rows) : shadow_map_size);
        glBindFramebuffer(GL_FRAMEBUFFER, d.shadow_fbo);
        glViewport(0, 0, d.shadow_size, d.shadow_size);
        // glClear obeys the depth mask, so a mask left off by an earlier transparent draw would
        // keep the old depths.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths away from the light, more so on steep faces, so that a lit
        // surface does not shade itself through rounding.
        glPolygonOffset(1.5f, 2.0f);
        d.draw_batches(f.shadow, f, true);
        glDisable(GL_POLYGON_OFFSET_FILL);
        ++d.frame_no;  // the main pass sets its own frame uniforms
    }
    // Any request above 1 becomes 4 samples, so 2 and 8 give the same. The window's buffer has a
    // single sample, which lets present stretch it: GL does not scale a multisampled blit.
    int samples = target.id != 0 && target.samples > 1 ? 4 : 1;
    Target& t = d.ensure_target(target.id, target.size, samples);
    d.last_target = target.id;
    glBindFramebuffer(GL_FRAMEBUFFER, t.msaa_fbo ? t.msaa_fbo : t.fbo);
    d.view_flip = target.id != 0 ? glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f)) : glm::mat4(1.0f);
    // Mirroring the picture vertically reverses the winding of each triangle, so clockwise counts
    // as front in a view. Without this, culling would remove the visible faces.
    glFrontFace(target.id != 0 ? GL_CW : GL_CCW);
    glViewport(0, 0, target.size.x, target.size.y);
    const Environment& e = f.environment;
    Color clear = e.background_color;
    if (target.transparent || e.background == Environment::Background::TRANSPARENT) clear = Color(0.0f);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The depth mask was set directly above, behind the cache's back.
    d.state_known = false;
    // Equal depth passes: overlays and next passes cover the surface they were drawn over.
    glDepthFunc(GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0);
    // The map is read from unit 0 throughout the main pass. Without a shadow the unit is left
    // empty.
    glBindTexture(GL_TEXTURE_2D, f.sun.shadow ? d.shadow_tex : 0);
    d.draw_batches(f.opaque, f, false);
    // Drawn after the opaque surfaces so that the depth test can spare hidden pixels, and before
    // the transparent ones, which have to blend over it. A transparent target skips it, or the sky
    // would fill the background.
    if (!target.transparent && e.background == Environment::Background::SKY) d.draw_sky(f);
    d.current_program = 0;
    d.draw_batches(f.transparent, f, false);
    // From here on the context goes back to common settings, so that 2D drawing after this does
    // not inherit the last batch's state or a view's reversed winding.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glFrontFace(GL_CCW);
    d.view_flip = glm::mat4(1.0f);
    if (t.msaa_fbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, t.msaa_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.fbo);
        // Averages the samples into the texture that others read. Source and destination
        // rectangles are the same size, as a multisampled blit requires. Depth is not copied.
        glBlitFramebuffer(0, 0, t.size.x, t.size.y, 0, 0, t.size.x, t.size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Reads one recorded error, which can also stem from a GL call made before this draw. The text
    // shows the code in decimal: an invalid operation reads 1282.
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) return "error de GL " + std::to_string(err);
    return "";
}

// Copies the window's buffer to the default framebuffer, stretching it to the window with linear
// filtering when the sizes differ. Does nothing until a frame has been drawn with target id 0.
void GlBackend::present(glm::ivec2 window_size) {
    Impl& d = *impl_;
    auto it = d.targets.find(0);
    if (it == d.targets.end()) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, it->second.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, it->second.size.x, it->second.size.y, 0, 0, window_size.x, window_size.y,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Copies a target's last picture into memory as RGBA bytes with the top row first. An unknown id
// returns false and leaves both outputs as they were. The call waits for the GPU to finish
// drawing, so it is costly in the middle of a frame.
bool GlBackend::read_pixels(uint64_t target_id, std::vector<uint8_t>* rgba, glm::ivec2* size) {
    Impl& d = *impl_;
    auto it = d.targets.find(target_id);
    if (it == d.targets.end()) return false;
    glm::ivec2 s = it->second.size;
    // Four bytes a pixel: 640 by 480 needs 1,228,800.
    rgba->resize(static_cast<size_t>(s.x) * s.y * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, it->second.fbo);
    // Rows are written without padding, which is the layout flip_rows expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s.x, s.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows run bottom up; views are drawn upside down already.
    if (target_id != 0) {
        *size = s;
        return true;
    }
    // Only the window's buffer is stored the right way up for GL and so needs turning over.
    flip_rows(rgba, s);
    *size = s;
    return true;
}

}  // namespace virla
