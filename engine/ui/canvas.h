#pragma once
// The drawing list of the interface: controls and draw callbacks add shapes, images
// and text in their own coordinates; everything is tessellated on the CPU into one
// vertex list with as few commands (texture, material and clip changes) as possible.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/ui/font.h"
#include "engine/ui/geometry.h"

namespace virla {

class StyleBox;

// A shader that draws a control (or any rect of a canvas). The file format is the
// renderer's: uniforms first, then "#fragment" with `vec4 ui_fragment()`, which reads
// v_uv (0..1 over the rect), v_size (the rect's size in interface pixels), v_color
// (the drawing colour: the control's modulate, a handy way to pass per-control state)
// and u_time; parameters go in by name, arrays of vec4 included.
class CanvasMaterial {
public:
    using Value = std::variant<float, int, glm::vec2, glm::vec3, glm::vec4, glm::mat4, TexturePtr,
                               std::vector<glm::vec4>>;

    // "ui_orb" -> <root>/assets/shaders/ui_orb.glsl (as Shader::load resolves it).
    static std::shared_ptr<CanvasMaterial> load(const std::string& path);
    static std::shared_ptr<CanvasMaterial> from_source(const std::string& name, const std::string& text);

    const std::shared_ptr<Shader>& shader() const { return shader_; }
    const std::string& error() const;

    void set_param(const std::string& name, Value value) {
        params_[name] = std::move(value);
        ++version_;
    }
    void set_param(const std::string& name, double value) { set_param(name, Value(static_cast<float>(value))); }
    // The set value, else the shader's default, else null (defaults are read as the renderer reads them).
    const Value* param(const std::string& name) const;
    const std::map<std::string, Value>& params() const { return params_; }
    std::uint64_t id() const { return id_; }
    std::uint64_t version() const { return version_; }

private:
    std::shared_ptr<Shader> shader_;
    std::map<std::string, Value> params_;
    mutable std::map<std::string, Value> defaults_;
    std::uint64_t id_ = next_render_id();
    std::uint64_t version_ = 1;
};

using CanvasMaterialPtr = std::shared_ptr<CanvasMaterial>;

struct CanvasVertex {
    glm::vec2 pos;   // target pixels
    glm::vec2 uv;    // texels of the texture (or 0..1 over the rect for materials)
    Color color;
    glm::vec2 size;  // materials: the rect's size in interface pixels
};

struct CanvasCommand {
    const Texture* texture = nullptr;  // null: the glyph atlas
    CanvasMaterialPtr material;        // null: the built-in program
    bool clip = false;
    Rect2 clip_rect;  // target pixels
    std::uint32_t first = 0;
    std::uint32_t count = 0;  // indices
};

class Canvas {
public:
    explicit Canvas(glm::vec2 target_size = glm::vec2(1.0f));
    // Empties the list for a new frame on a target of that size (in pixels).
    void reset(glm::vec2 target_size);
    glm::vec2 target_size() const { return target_size_; }
    double time = 0.0;  // seconds, for materials

    // --- State (each push is undone by its pop) ---
    // Composes a local transform onto the current one.
    void push_transform(const Xform2& local);
    void pop_transform();
    const Xform2& transform() const { return xforms_.back(); }
    // Turns everything drawn until the pop by `radians` (clockwise on screen) about a local
    // point; turns nest. A clip inside a turn keeps to the turned rect's bounding box.
    void push_rotation(glm::vec2 local_pivot, float radians);
    void pop_rotation();
    // The turn in force, in target pixels.
    const Turn2& rotation() const { return turns_.back(); }
    // Multiplies every colour drawn until the pop.
    void push_modulate(const Color& c);
    void pop_modulate();
    const Color& modulate() const { return modulates_.back(); }
    // Limits drawing to a local rect (intersected with the current clip).
    void push_clip(const Rect2& local_rect);
    void pop_clip();

    // --- Shapes (local coordinates) ---
    void draw_rect(const Rect2& rect, const Color& color, bool filled = true, float width = 1.0f);
    // Corners coloured top-left, top-right, bottom-right, bottom-left (gradients).
    void draw_rect_colors(const Rect2& rect, const Color& tl, const Color& tr, const Color& br, const Color& bl);
    void draw_rounded_rect(const Rect2& rect, float radius, const Color& color);
    void draw_line(glm::vec2 from, glm::vec2 to, const Color& color, float width = 1.0f);
    void draw_polyline(const std::vector<glm::vec2>& points, const Color& color, float width = 1.0f,
                       bool closed = false);
    void draw_circle(glm::vec2 center, float radius, const Color& color);
    // A ring `width` wide whose outer edge is at `radius`.
    void draw_ring(glm::vec2 center, float radius, float width, const Color& color);
    // Angles in radians, 0 to the right, growing clockwise on screen.
    void draw_arc(glm::vec2 center, float radius, float start, float end, const Color& color, float width = 1.0f);
    // Any simple polygon (convex or not), filled.
    void draw_polygon(const std::vector<glm::vec2>& points, const Color& color);
    // A convex polygon with a colour per point.
    void draw_polygon_colors(const std::vector<glm::vec2>& points, const std::vector<Color>& colors);

    // --- Images ---
    void draw_texture(const TexturePtr& texture, glm::vec2 position, const Color& modulate = Color(1.0f));
    void draw_texture_rect(const TexturePtr& texture, const Rect2& rect, const Color& modulate = Color(1.0f),
                           bool tile = false);
    void draw_texture_rect_region(const TexturePtr& texture, const Rect2& rect, const Rect2& source,
                                  const Color& modulate = Color(1.0f));
    // Margins by Side, in texels of `source` (empty source: the whole image).
    void draw_nine_patch(const TexturePtr& texture, const Rect2& rect, const Rect2& source,
                         const std::array<float, 4>& margins, bool draw_center = true,
                         const Color& modulate = Color(1.0f));
    void draw_style_box(const StyleBox& box, const Rect2& rect);

    // --- Text (position: the left end of the baseline) ---
    // Returns the advance in local units.
    float draw_string(const Font& font, glm::vec2 baseline, std::string_view text, int size, const Color& color);
    // The outline ring of each glyph only, `outline` pixels wide; draw it before the fill.
    void draw_string_outline(const Font& font, glm::vec2 baseline, std::string_view text, int size, int outline,
                             const Color& color);

    // --- Shaders ---
    void draw_material_rect(const CanvasMaterialPtr& material, const Rect2& rect, const Color& color = Color(1.0f));

    // --- Output ---
    const std::vector<CanvasVertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    const std::vector<CanvasCommand>& commands() const { return commands_; }
    std::size_t draw_call_count() const { return commands_.size(); }

    // Low level (target pixels): used by the tessellators and open to custom code.
    void begin_(const Texture* texture, const CanvasMaterialPtr& material);
    std::uint32_t vertex_(glm::vec2 pos, glm::vec2 uv, const Color& color, glm::vec2 size = glm::vec2(0.0f));
    void triangle_(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Fills a convex polygon given in target pixels, with a soft one-pixel edge when `aa`.
    void fill_convex_px_(const std::vector<glm::vec2>& pts, const Color& color, bool aa);
    // The band between two point lists of equal length: colour `inner_c` on `inner`, `outer_c` on `outer`.
    void band_px_(const std::vector<glm::vec2>& inner, const std::vector<glm::vec2>& outer, const Color& inner_c,
                  const Color& outer_c);
    // One-pixel transparent fringe outside a closed outline (antialiasing).
    void fringe_px_(const std::vector<glm::vec2>& pts, const Color& color);
    Color mod_(const Color& c) const;
    float px_scale_() const;

private:
    void text_run_(const Font& font, glm::vec2 baseline, std::string_view text, int size, int outline,
                   const Color& color, float* advance);

    glm::vec2 target_size_;
    std::vector<CanvasVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<CanvasCommand> commands_;
    std::vector<Xform2> xforms_;
    std::vector<Turn2> turns_;
    std::vector<Color> modulates_;
    std::vector<Rect2> clips_;  // target pixels; the first covers everything
    std::vector<bool> clip_on_;
    std::vector<TexturePtr> keep_;  // textures referenced by commands stay alive
};

// Points of a rounded rect, clockwise on screen from the top-left corner; `segments`
// per corner (a corner of radius 0 gives one point).
std::vector<glm::vec2> rounded_rect_points(const Rect2& rect, const std::array<float, 4>& radius,
                                           const std::array<int, 4>& segments);

}  // namespace virla
