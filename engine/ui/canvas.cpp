/*
 * Turns drawing calls into one vertex array, one index array and a list of commands that each
 * cover a run of indices with the same texture, material and clip. A shape is mapped to pixels by
 * the top of the transform stack and tinted by the top of the modulate stack; begin_ then opens or
 * reuses a command, vertex_ applies the current rotation and triangle_ records the indices. The
 * helpers with px_ in their names take points already in pixels and colours already modulated, so
 * callers must do both first. reset empties the output and returns the stacks to one base entry,
 * which the pops leave in place.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/ui/style_box.h"

namespace virla {

namespace {

constexpr float PI = 3.14159265358979f;

float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Shoelace sum; the sign tells the winding. With y down, (0,0), (2,0), (2,1) gives 0.5 * 2 = 1,
// positive for clockwise on screen. An empty list gives 0.
float signed_area(const std::vector<glm::vec2>& p) {
    float a = 0.0f;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) a += cross2(p[i], p[(i + 1) % n]);
    return a * 0.5f;
}

// Outward unit normals at each point (for either winding); repeated points borrow their neighbours'.
std::vector<glm::vec2> outward_normals(const std::vector<glm::vec2>& p) {
    const std::size_t n = p.size();
    std::vector<glm::vec2> out(n, glm::vec2(0.0f));
    if (n < 3) return out;
    // Flips the normals for the opposite winding, so callers may pass points in either order.
    float sign = signed_area(p) >= 0.0f ? 1.0f : -1.0f;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t a = i, b = i;
        // Walks back, and below forward, to the nearest point that is really apart from this one.
        // A zero-length edge has no direction, and rounded corners of radius 0 do produce repeated
        // points.
        for (std::size_t k = 1; k < n; ++k) {
            a = (i + n - k) % n;
            if (glm::length(p[a] - p[i]) > 1e-4f) break;
        }
        for (std::size_t k = 1; k < n; ++k) {
            b = (i + k) % n;
            if (glm::length(p[b] - p[i]) > 1e-4f) break;
        }
        glm::vec2 e0 = p[i] - p[a], e1 = p[b] - p[i];
        // Reached with a short edge when the points coincide; the normal stays zero, and normalize
        // is kept from dividing by zero.
        if (glm::length(e0) < 1e-6f || glm::length(e1) < 1e-6f) continue;
        e0 = glm::normalize(e0);
        e1 = glm::normalize(e1);
        // With y down and a positive area (clockwise on screen) the outside is to the left of each edge.
        glm::vec2 n0 = glm::vec2(e0.y, -e0.x) * sign;
        glm::vec2 n1 = glm::vec2(e1.y, -e1.x) * sign;
        glm::vec2 m = n0 + n1;
        float len = glm::length(m);
        // The two edges double back on each other, so their normals cancel and there is no
        // bisector to normalize.
        if (len < 1e-4f) {
            out[i] = n0;
            continue;
        }
        m /= len;
        float d = glm::dot(m, n0);
        // Dividing by the cosine of the half angle keeps the offset edges parallel to the
        // originals. At a square corner d is 0.707 and the result is (1, -1) long, about 1.41, not
        // 1. The floor of 0.3 stops sharp spikes from shooting out past 1 / 0.3, about 3.3.
        out[i] = m / std::max(d, 0.3f);  // miter, limited
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- material

std::shared_ptr<CanvasMaterial> CanvasMaterial::load(const std::string& path) {
    // The result is non-null whatever becomes of the shader, so callers learn of a problem through
    // error(), not from the pointer.
    auto m = std::make_shared<CanvasMaterial>();
    m->shader_ = Shader::load(path);
    return m;
}

std::shared_ptr<CanvasMaterial> CanvasMaterial::from_source(const std::string& name, const std::string& text) {
    auto m = std::make_shared<CanvasMaterial>();
    m->shader_ = Shader::from_source(name, text);
    return m;
}

const std::string& CanvasMaterial::error() const {
    // Static because a reference is returned and there is no shader to own the text.
    static const std::string none = "sin shader";
    return shader_ ? shader_->error() : none;
}

// A value set on the material wins over the shader's default. Null means that neither exists, or
// that there is no shader to ask.
const CanvasMaterial::Value* CanvasMaterial::param(const std::string& name) const {
    auto it = params_.find(name);
    if (it != params_.end()) return &it->second;
    if (!shader_) return nullptr;
    auto d = shader_->defaults().find(name);
    if (d == shader_->defaults().end()) return nullptr;
    Value v;
    // The default is held in the shader's own variant type, so it is converted to Value and stored
    // in defaults_ to give the returned pointer something lasting to point at. The entry is
    // rewritten on each lookup, so it follows the shader's current default.
    std::visit([&v](const auto& x) { v = x; }, d->second);
    return &(defaults_[name] = v);
}

// ---------------------------------------------------------------- canvas state

Canvas::Canvas(glm::vec2 target_size) { reset(target_size); }

// Must run before a new set of drawing calls. The stacks get one neutral entry instead of being
// emptied, because the drawing code reads back() unchecked. The base clip is the whole target but
// is switched off, so it only bounds clips pushed later.
void Canvas::reset(glm::vec2 target_size) {
    target_size_ = target_size;
    vertices_.clear();
    indices_.clear();
    commands_.clear();
    keep_.clear();
    xforms_.assign(1, Xform2{});
    turns_.assign(1, Turn2{});
    modulates_.assign(1, Color(1.0f));
    clips_.assign(1, Rect2(glm::vec2(0.0f), target_size));
    clip_on_.assign(1, false);
}

// Each entry holds the full product down to the base, so drawing reads just the top and a pop
// restores the parent without any inverse.
void Canvas::push_transform(const Xform2& local) { xforms_.push_back(xforms_.back() * local); }
void Canvas::pop_transform() {
    if (xforms_.size() > 1) xforms_.pop_back();
}
// The pivot goes through the transform in force now, since turns act on pixel positions after the
// transform. Transforms pushed later do not move it.
void Canvas::push_rotation(glm::vec2 local_pivot, float radians) {
    turns_.push_back(turns_.back() * Turn2::about(transform().apply(local_pivot), radians));
}
void Canvas::pop_rotation() {
    if (turns_.size() > 1) turns_.pop_back();
}
void Canvas::push_modulate(const Color& c) { modulates_.push_back(modulates_.back() * c); }
void Canvas::pop_modulate() {
    if (modulates_.size() > 1) modulates_.pop_back();
}
// Intersecting with the parent means a nested clip can only narrow the area, and the base entry
// keeps it within the target.
void Canvas::push_clip(const Rect2& local_rect) {
    Rect2 r = transform().apply(local_rect);
    if (!turns_.back().identity()) {
        // The scissor is square to the screen: the turned rect's bounds.
        const Turn2& t = turns_.back();
        glm::vec2 lo(INFINITY), hi(-INFINITY);
        for (glm::vec2 p : {r.position, glm::vec2(r.end().x, r.position.y), r.end(), glm::vec2(r.position.x, r.end().y)}) {
            lo = glm::min(lo, t.apply(p));
            hi = glm::max(hi, t.apply(p));
        }
        r = Rect2(lo, hi - lo);
    }
    // Whole pixels, as the scissor test has them.
    glm::vec2 a = glm::floor(r.position + 0.5f), b = glm::floor(r.end() + 0.5f);
    clips_.push_back(clips_.back().intersection(Rect2(a, glm::max(b - a, glm::vec2(0.0f)))));
    clip_on_.push_back(true);
}
// clips_ and clip_on_ grow and shrink together; begin_ reads the top of both as one state.
void Canvas::pop_clip() {
    if (clips_.size() > 1) {
        clips_.pop_back();
        clip_on_.pop_back();
    }
}

Color Canvas::mod_(const Color& c) const { return c * modulates_.back(); }
// One scale for lengths without a direction, such as radii and line widths: the mean of both axes.
// A scale of (2, 1) gives 1.5, so circles stay round under an uneven scale.
float Canvas::px_scale_() const { return 0.5f * (std::abs(transform().scale.x) + std::abs(transform().scale.y)); }

// Must come before the triangle_ calls of a shape. Consecutive shapes with equal state extend the
// last command, which keeps the number of commands low while preserving the drawing order. The
// clip rect is compared only when clipping is on.
void Canvas::begin_(const Texture* texture, const CanvasMaterialPtr& material) {
    bool clip = clip_on_.back();
    const Rect2& cr = clips_.back();
    if (!commands_.empty()) {
        CanvasCommand& last = commands_.back();
        if (last.texture == texture && last.material == material && last.clip == clip &&
            (!clip || last.clip_rect == cr))
            return;
        // A command that got no triangles, such as a line whose points coincide, is taken over for
        // the new state. Its first index is still right, because indices are added only together
        // with count.
        if (last.count == 0) {
            last.texture = texture;
            last.material = material;
            last.clip = clip;
            last.clip_rect = cr;
            return;
        }
    }
    CanvasCommand c;
    c.texture = texture;
    c.material = material;
    c.clip = clip;
    c.clip_rect = cr;
    c.first = static_cast<std::uint32_t>(indices_.size());
    commands_.push_back(c);
}

// The single place where rotation is applied, so callers pass unturned pixels. Returns the index
// to give to triangle_.
std::uint32_t Canvas::vertex_(glm::vec2 pos, glm::vec2 uv, const Color& color, glm::vec2 size) {
    if (turns_.size() > 1) pos = turns_.back().apply(pos);
    vertices_.push_back(CanvasVertex{pos, uv, color, size});
    return static_cast<std::uint32_t>(vertices_.size() - 1);
}

// Counts into the last command, so begin_ must have run since reset; with commands_ empty, back()
// would be undefined.
void Canvas::triangle_(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
    commands_.back().count += 3;
}

// Fills with a fan from the first point, which covers the outline correctly only when it is
// convex. Nothing is recorded for fewer than three points or a fully transparent colour.
void Canvas::fill_convex_px_(const std::vector<glm::vec2>& pts, const Color& color, bool aa) {
    if (pts.size() < 3 || color.a <= 0.0f) return;
    begin_(nullptr, nullptr);
    glm::vec2 w = GlyphAtlas::instance().white_uv();
    if (!aa) {
        std::uint32_t base = static_cast<std::uint32_t>(vertices_.size());
        for (auto& p : pts) vertex_(p, w, color);
        for (std::uint32_t i = 1; i + 1 < pts.size(); ++i) triangle_(base, base + i, base + i + 1);
        return;
    }
    // The edge is softened over one pixel centred on the outline: solid up to half a pixel inside,
    // then fading to zero alpha half a pixel outside. The shape therefore keeps its apparent size.
    std::vector<glm::vec2> nrm = outward_normals(pts);
    std::vector<glm::vec2> inner(pts.size()), outer(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        inner[i] = pts[i] - nrm[i] * 0.5f;
        outer[i] = pts[i] + nrm[i] * 0.5f;
    }
    std::uint32_t base = static_cast<std::uint32_t>(vertices_.size());
    for (auto& p : inner) vertex_(p, w, color);
    for (std::uint32_t i = 1; i + 1 < inner.size(); ++i) triangle_(base, base + i, base + i + 1);
    band_px_(inner, outer, color, Color(color.r, color.g, color.b, 0.0f));
}

// Joins two loops of matching points with two triangles per step, blending from ic to oc. The last
// step wraps to the first point, so the band is closed.
void Canvas::band_px_(const std::vector<glm::vec2>& inner, const std::vector<glm::vec2>& outer, const Color& ic,
                      const Color& oc) {
    const std::size_t n = std::min(inner.size(), outer.size());
    if (n < 2) return;
    begin_(nullptr, nullptr);
    glm::vec2 w = GlyphAtlas::instance().white_uv();
    std::uint32_t base = static_cast<std::uint32_t>(vertices_.size());
    // Inner and outer points alternate, so point i of the loops sits at base + 2 * i and base + 2
    // * i + 1.
    for (std::size_t i = 0; i < n; ++i) {
        vertex_(inner[i], w, ic);
        vertex_(outer[i], w, oc);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t j = static_cast<std::uint32_t>((i + 1) % n);
        std::uint32_t a = base + 2 * i, b = base + 2 * i + 1, c = base + 2 * j, d = base + 2 * j + 1;
        triangle_(a, b, d);
        triangle_(a, d, c);
    }
}

// Adds the fade wholly outside the outline, for shapes already filled up to their exact edge.
// fill_convex_px_ instead splits it between inside and outside.
void Canvas::fringe_px_(const std::vector<glm::vec2>& pts, const Color& color) {
    std::vector<glm::vec2> nrm = outward_normals(pts);
    std::vector<glm::vec2> outer(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) outer[i] = pts[i] + nrm[i];
    band_px_(pts, outer, color, Color(color.r, color.g, color.b, 0.0f));
}

// ---------------------------------------------------------------- shapes

std::vector<glm::vec2> rounded_rect_points(const Rect2& rect, const std::array<float, 4>& radius,
                                           const std::array<int, 4>& segments) {
    std::vector<glm::vec2> out;
    const glm::vec2 p = rect.position, e = rect.end();
    // A radius may take at most half the shorter side, or opposite corners would overlap. In a 100
    // by 30 rect a radius of 20 becomes 15.
    float maxr = 0.5f * std::min(rect.size.x, rect.size.y);
    const glm::vec2 corners[4] = {{p.x, p.y}, {e.x, p.y}, {e.x, e.y}, {p.x, e.y}};
    const glm::vec2 dirs[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    // Corners run top left, top right, bottom right, bottom left. With y down, the top left arc
    // starts at PI, its leftmost point, and turns a quarter to its topmost one, so the outline
    // runs clockwise on screen.
    const float start[4] = {PI, 1.5f * PI, 0.0f, 0.5f * PI};
    for (int c = 0; c < 4; ++c) {
        float r = std::clamp(radius[c], 0.0f, std::max(maxr, 0.0f));
        if (segments[c] <= 0) {
            out.push_back(corners[c]);
            continue;
        }
        glm::vec2 centre = corners[c] + dirs[c] * r;
        // Both ends of the arc are included, so 4 segments give 5 points; the straight sides arise
        // between one corner's last point and the next one's first.
        for (int s = 0; s <= segments[c]; ++s) {
            float a = start[c] + 0.5f * PI * static_cast<float>(s) / static_cast<float>(segments[c]);
            out.push_back(centre + r * glm::vec2(std::cos(a), std::sin(a)));
        }
    }
    return out;
}

void Canvas::draw_rect(const Rect2& rect, const Color& color, bool filled, float width) {
    if (!filled) {
        glm::vec2 a = rect.position, b = rect.end();
        // The line is centred on the rect's edge, so half of its width lies outside the rect.
        draw_polyline({a, {b.x, a.y}, b, {a.x, b.y}}, color, width, true);
        return;
    }
    draw_rect_colors(rect, color, color, color, color);
}

// No soft edge is added here, so rects that share an edge meet without a translucent seam. Colours
// blend across the two triangles split along the top left to bottom right diagonal.
void Canvas::draw_rect_colors(const Rect2& rect, const Color& tl, const Color& tr, const Color& br, const Color& bl) {
    Rect2 r = transform().apply(rect);
    begin_(nullptr, nullptr);
    glm::vec2 w = GlyphAtlas::instance().white_uv();
    std::uint32_t a = vertex_(r.position, w, mod_(tl));
    std::uint32_t b = vertex_({r.end().x, r.position.y}, w, mod_(tr));
    std::uint32_t c = vertex_(r.end(), w, mod_(br));
    std::uint32_t d = vertex_({r.position.x, r.end().y}, w, mod_(bl));
    triangle_(a, b, c);
    triangle_(a, c, d);
}

void Canvas::draw_rounded_rect(const Rect2& rect, float radius, const Color& color) {
    Rect2 r = transform().apply(rect);
    float rr = radius * px_scale_();
    // Segments follow the radius in pixels, not in local units, so curves stay smooth when scaled
    // up. A radius of 10 gives 5 per corner, 30 is capped at 12, and half a pixel or less leaves
    // square corners.
    int seg = rr > 0.5f ? std::clamp(static_cast<int>(std::ceil(rr * 0.5f)), 2, 12) : 0;
    fill_convex_px_(rounded_rect_points(r, {rr, rr, rr, rr}, {seg, seg, seg, seg}), mod_(color), true);
}

void Canvas::draw_line(glm::vec2 from, glm::vec2 to, const Color& color, float width) {
    draw_polyline({from, to}, color, width, false);
}

void Canvas::draw_polyline(const std::vector<glm::vec2>& points, const Color& color, float width, bool closed) {
    if (points.size() < 2) return;
    const Xform2& xf = transform();
    // Half the width in pixels, with the drawn line at least one pixel wide. At scale 1 a width of
    // 0.4 gives hw 0.5 and, below, 0.4 of the alpha.
    float hw = std::max(width * px_scale_(), 1.0f) * 0.5f;
    Color c = mod_(color);
    Color clear(c.r, c.g, c.b, 0.0f);
    // Thin lines fade their alpha instead of shrinking below a pixel.
    if (width * px_scale_() < 1.0f) c.a *= width * px_scale_();
    std::size_t n = points.size();
    // A closed line has one more segment, from the last point back to the first; the modulo below
    // picks that end point.
    std::size_t segs = closed ? n : n - 1;
    begin_(nullptr, nullptr);
    glm::vec2 wuv = GlyphAtlas::instance().white_uv();
    for (std::size_t i = 0; i < segs; ++i) {
        glm::vec2 a = xf.apply(points[i]), b = xf.apply(points[(i + 1) % n]);
        glm::vec2 d = b - a;
        float len = glm::length(d);
        // Coinciding points have no direction, and dividing by len would spread invalid numbers
        // into the vertices.
        if (len < 1e-5f) continue;
        d /= len;
        glm::vec2 nrm(-d.y, d.x);
        // Extend each end a little so joints close.
        glm::vec2 ext = d * (hw * 0.5f);
        a -= ext;
        b += ext;
        // Across the line there are four vertices: clear, solid, solid, clear. For a width of 3
        // the solid part reaches 1 pixel from the middle and the fade ends at 2, so the half-alpha
        // point falls at 1.5.
        glm::vec2 core = nrm * std::max(hw - 0.5f, 0.0f), edge = nrm * (hw + 0.5f);
        std::uint32_t v0 = vertex_(a + edge, wuv, clear), v1 = vertex_(a + core, wuv, c), v2 = vertex_(a - core, wuv, c),
                      v3 = vertex_(a - edge, wuv, clear);
        std::uint32_t w0 = vertex_(b + edge, wuv, clear), w1 = vertex_(b + core, wuv, c), w2 = vertex_(b - core, wuv, c),
                      w3 = vertex_(b - edge, wuv, clear);
        triangle_(v0, w0, w1);
        triangle_(v0, w1, v1);
        triangle_(v1, w1, w2);
        triangle_(v1, w2, v2);
        triangle_(v2, w2, w3);
        triangle_(v2, w3, v3);
    }
}

void Canvas::draw_circle(glm::vec2 center, float radius, const Color& color) {
    const Xform2& xf = transform();
    glm::vec2 c = xf.apply(center);
    float r = radius * px_scale_();
    // A radius of 50 pixels gives 60 points, while 5 would give 6 and is raised to 12. The first
    // point is not repeated at the end, since the outline is closed by the fill.
    int seg = std::clamp(static_cast<int>(r * 1.2f), 12, 96);
    std::vector<glm::vec2> pts(static_cast<std::size_t>(seg));
    for (int i = 0; i < seg; ++i) {
        float a = 2.0f * PI * static_cast<float>(i) / static_cast<float>(seg);
        pts[static_cast<std::size_t>(i)] = c + r * glm::vec2(std::cos(a), std::sin(a));
    }
    fill_convex_px_(pts, mod_(color), true);
}

// radius is the outer edge and width grows inward; a width beyond the radius leaves an inner
// radius of 0.
void Canvas::draw_ring(glm::vec2 center, float radius, float width, const Color& color) {
    const Xform2& xf = transform();
    glm::vec2 c = xf.apply(center);
    float r = radius * px_scale_(), w = width * px_scale_();
    int seg = std::clamp(static_cast<int>(r * 1.2f), 12, 96);
    std::vector<glm::vec2> in(static_cast<std::size_t>(seg)), out(static_cast<std::size_t>(seg)),
        in2(static_cast<std::size_t>(seg)), out2(static_cast<std::size_t>(seg));
    float ri = std::max(r - w, 0.0f);
    for (int i = 0; i < seg; ++i) {
        float a = 2.0f * PI * static_cast<float>(i) / static_cast<float>(seg);
        glm::vec2 d(std::cos(a), std::sin(a));
        auto k = static_cast<std::size_t>(i);
        // For radius 20 and width 4 the solid band runs from 16.5 to 19.5, with one-pixel fades
        // down to 15.5 and up to 20.5. The inner fade is clamped at the centre so it cannot cross
        // to the other side.
        in[k] = c + (ri + 0.5f) * d;
        out[k] = c + (r - 0.5f) * d;
        in2[k] = c + std::max(ri - 0.5f, 0.0f) * d;
        out2[k] = c + (r + 0.5f) * d;
    }
    Color m = mod_(color), clear(m.r, m.g, m.b, 0.0f);
    band_px_(in, out, m, m);
    band_px_(out, out2, m, clear);
    band_px_(in, in2, m, clear);
}

void Canvas::draw_arc(glm::vec2 center, float radius, float start, float end, const Color& color, float width) {
    // Only the segment count uses pixels; the points stay local because draw_polyline transforms
    // them itself. Half a turn at radius 100 and scale 1 gives 94 segments. An end below start
    // simply runs the other way.
    int seg = std::clamp(static_cast<int>(std::abs(end - start) * radius * px_scale_() * 0.3f), 4, 128);
    std::vector<glm::vec2> pts;
    for (int i = 0; i <= seg; ++i) {
        float a = start + (end - start) * static_cast<float>(i) / static_cast<float>(seg);
        pts.push_back(center + radius * glm::vec2(std::cos(a), std::sin(a)));
    }
    draw_polyline(pts, color, width, false);
}

// Handles concave outlines too, of either winding, as long as the edges do not cross. For n points
// a full triangulation takes n - 2 triangles.
void Canvas::draw_polygon(const std::vector<glm::vec2>& points, const Color& color) {
    if (points.size() < 3) return;
    const Xform2& xf = transform();
    std::vector<glm::vec2> p(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) p[i] = xf.apply(points[i]);
    Color c = mod_(color);
    begin_(nullptr, nullptr);
    glm::vec2 wuv = GlyphAtlas::instance().white_uv();
    // idx holds positions in p; adding base turns them into positions in the shared vertex array.
    // Clipping an ear drops an index only, so the vertices are uploaded once and stay put.
    std::uint32_t base = static_cast<std::uint32_t>(vertices_.size());
    for (auto& q : p) vertex_(q, wuv, c);
    // Ear clipping.
    std::vector<std::uint32_t> idx(p.size());
    for (std::uint32_t i = 0; i < idx.size(); ++i) idx[i] = i;
    float sign = signed_area(p) >= 0.0f ? 1.0f : -1.0f;
    std::size_t guard = 0;
    while (idx.size() > 3 && guard++ < p.size() * p.size()) {
        bool clipped = false;
        for (std::size_t i = 0; i < idx.size(); ++i) {
            std::uint32_t a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c2 = idx[(i + 1) % idx.size()];
            // sign makes a convex corner positive for both windings. Corners on a straight line
            // give 0 and are passed over as well, as they would add an empty triangle.
            if (cross2(p[b] - p[a], p[c2] - p[b]) * sign <= 0.0f) continue;  // reflex
            bool inside = false;
            for (std::uint32_t k : idx) {
                if (k == a || k == b || k == c2) continue;
                float d1 = cross2(p[b] - p[a], p[k] - p[a]) * sign, d2 = cross2(p[c2] - p[b], p[k] - p[b]) * sign,
                      d3 = cross2(p[a] - p[c2], p[k] - p[c2]) * sign;
                // On the inner side of all three edges, borders included: cutting this ear would
                // cover ground the remaining outline still needs.
                if (d1 >= 0 && d2 >= 0 && d3 >= 0) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            triangle_(base + a, base + b, base + c2);
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        // No corner qualified, so another pass over the same indices would find nothing either.
        if (!clipped) break;
    }
    if (idx.size() == 3) triangle_(base + idx[0], base + idx[1], base + idx[2]);
    fringe_px_(p, c);
}

// A fan from the first point, so the outline should be convex, and there is no soft edge. Points
// beyond the end of colors count as white, still tinted by the modulate stack.
void Canvas::draw_polygon_colors(const std::vector<glm::vec2>& points, const std::vector<Color>& colors) {
    if (points.size() < 3) return;
    const Xform2& xf = transform();
    begin_(nullptr, nullptr);
    glm::vec2 wuv = GlyphAtlas::instance().white_uv();
    std::uint32_t base = static_cast<std::uint32_t>(vertices_.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        vertex_(xf.apply(points[i]), wuv, mod_(i < colors.size() ? colors[i] : Color(1.0f)));
    for (std::uint32_t i = 1; i + 1 < points.size(); ++i) triangle_(base, base + i, base + i + 1);
}

// ---------------------------------------------------------------- images

void Canvas::draw_texture(const TexturePtr& texture, glm::vec2 position, const Color& modulate) {
    if (!texture) return;
    draw_texture_rect(texture, Rect2(position, glm::vec2(texture->width(), texture->height())), modulate);
}

void Canvas::draw_texture_rect(const TexturePtr& texture, const Rect2& rect, const Color& modulate, bool tile) {
    if (!texture) return;
    // Source rects are in texels, not in the 0 to 1 range; this one covers the whole texture.
    Rect2 src(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    if (tile) src.size = rect.size;  // the backend repeats for tiled textures
    draw_texture_rect_region(texture, rect, src, modulate);
}

void Canvas::draw_texture_rect_region(const TexturePtr& texture, const Rect2& rect, const Rect2& source,
                                      const Color& modulate) {
    if (!texture) return;
    // The command stores only a raw pointer, so the texture is held here until reset drops both;
    // otherwise a caller releasing it early would leave the command dangling.
    keep_.push_back(texture);
    Rect2 r = transform().apply(rect);
    begin_(texture.get(), nullptr);
    Color c = mod_(modulate);
    glm::vec2 s0 = source.position, s1 = source.end();
    std::uint32_t a = vertex_(r.position, s0, c);
    std::uint32_t b = vertex_({r.end().x, r.position.y}, {s1.x, s0.y}, c);
    std::uint32_t d = vertex_(r.end(), s1, c);
    std::uint32_t e = vertex_({r.position.x, r.end().y}, {s0.x, s1.y}, c);
    triangle_(a, b, d);
    triangle_(a, d, e);
}

void Canvas::draw_nine_patch(const TexturePtr& texture, const Rect2& rect, const Rect2& source,
                             const std::array<float, 4>& m, bool draw_center, const Color& modulate) {
    if (!texture) return;
    Rect2 src = source;
    // An empty source rect stands for the whole texture.
    if (src.size.x <= 0 || src.size.y <= 0)
        src = Rect2(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    // Margins shrink together when the rect is smaller than both margins.
    float l = m[SIDE_LEFT], t = m[SIDE_TOP], r = m[SIDE_RIGHT], b = m[SIDE_BOTTOM];
    // With left and right margins of 20 in a rect 30 wide, fx is 0.75: each side takes 15 and the
    // middle column has no width and is skipped. The source margins are not scaled, so corners are
    // squeezed, not cropped.
    float fx = (l + r) > rect.size.x && (l + r) > 0 ? rect.size.x / (l + r) : 1.0f;
    float fy = (t + b) > rect.size.y && (t + b) > 0 ? rect.size.y / (t + b) : 1.0f;
    float dx[4] = {rect.position.x, rect.position.x + l * fx, rect.end().x - r * fx, rect.end().x};
    float dy[4] = {rect.position.y, rect.position.y + t * fy, rect.end().y - b * fy, rect.end().y};
    float sx[4] = {src.position.x, src.position.x + l, src.end().x - r, src.end().x};
    float sy[4] = {src.position.y, src.position.y + t, src.end().y - b, src.end().y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Only the middle cell is optional; the frame is drawn either way.
            if (i == 1 && j == 1 && !draw_center) continue;
            Rect2 d(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
            Rect2 s(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]);
            if (d.size.x <= 0 || d.size.y <= 0) continue;
            draw_texture_rect_region(texture, d, s, modulate);
        }
}

void Canvas::draw_style_box(const StyleBox& box, const Rect2& rect) { box.draw(*this, rect); }

// ---------------------------------------------------------------- text

void Canvas::text_run_(const Font& font, glm::vec2 baseline, std::string_view text, int size, int outline,
                       const Color& color, float* advance) {
    const Xform2& xf = transform();
    float s = std::abs(xf.scale.y);
    // Glyphs are requested at their size on screen, so size 16 under a scale of 2 asks for
    // 32-pixel glyphs instead of stretching small ones. An outline that was asked for keeps at
    // least one pixel.
    int rsize = static_cast<int>(std::lround(static_cast<float>(size) * s));
    int routline = outline > 0 ? std::max(1, static_cast<int>(std::lround(static_cast<float>(outline) * s))) : 0;
    glm::vec2 origin = xf.apply(baseline);
    glm::vec2 pen = glm::floor(origin + 0.5f);
    float start = pen.x;
    if (rsize <= 0) {
        if (advance) *advance = 0.0f;
        return;
    }
    Color c = mod_(color);
    std::uint32_t prev = 0;
    for (std::uint32_t cp : utf8_decode(text)) {
        if (prev) pen.x += font.kerning(prev, cp, rsize);
        prev = cp;
        const GlyphInfo& g = font.glyph(cp, rsize, routline);
        // Glyphs without an image, such as spaces, and fully transparent text add no quads but
        // still move the pen, so the advance stays right.
        if (g.size.x > 0 && c.a > 0.0f) {
            begin_(nullptr, nullptr);
            // Only the drawn position is rounded. The pen keeps its fraction, so rounding errors
            // do not add up along the line.
            glm::vec2 p0 = glm::vec2(std::round(pen.x), pen.y) + g.offset;
            glm::vec2 p1 = p0 + g.size;
            std::uint32_t a = vertex_(p0, g.uv, c);
            std::uint32_t b = vertex_({p1.x, p0.y}, {g.uv.x + g.size.x, g.uv.y}, c);
            std::uint32_t d = vertex_(p1, g.uv + g.size, c);
            std::uint32_t e = vertex_({p0.x, p1.y}, {g.uv.x, g.uv.y + g.size.y}, c);
            triangle_(a, b, d);
            triangle_(a, d, e);
        }
        pen.x += font.advance(cp, rsize);
    }
    // The pen moved in pixels, so this turns the distance back into the caller's local units; the
    // lower bound avoids dividing by a zero scale.
    if (advance) *advance = (pen.x - start) / std::max(std::abs(xf.scale.x), 1e-6f);
}

float Canvas::draw_string(const Font& font, glm::vec2 baseline, std::string_view text, int size, const Color& color) {
    float adv = 0.0f;
    text_run_(font, baseline, text, size, 0, color, &adv);
    return adv;
}

// Takes the same pen path as draw_string, so both line up when given the same baseline, text and
// size.
void Canvas::draw_string_outline(const Font& font, glm::vec2 baseline, std::string_view text, int size, int outline,
                                 const Color& color) {
    if (outline <= 0) return;
    text_run_(font, baseline, text, size, outline, color, nullptr);
}

// ---------------------------------------------------------------- materials

void Canvas::draw_material_rect(const CanvasMaterialPtr& material, const Rect2& rect, const Color& color) {
    if (!material) return;
    Rect2 r = transform().apply(rect);
    begin_(nullptr, material);
    Color c = mod_(color);
    // Here uv runs from 0 to 1 across the rect, unlike the texel coordinates of images. The last
    // argument is the rect's size in local units, before the transform, repeated on each corner so
    // it stays constant across the quad.
    std::uint32_t a = vertex_(r.position, {0, 0}, c, rect.size);
    std::uint32_t b = vertex_({r.end().x, r.position.y}, {1, 0}, c, rect.size);
    std::uint32_t d = vertex_(r.end(), {1, 1}, c, rect.size);
    std::uint32_t e = vertex_({r.position.x, r.end().y}, {0, 1}, c, rect.size);
    triangle_(a, b, d);
    triangle_(a, d, e);
}

}  // namespace virla
