/*
 * Lays text out in lines and rasterises it through FreeType into an RGBA texture. Each call finds
 * its face in a shared cache, sets the pixel size on it, and only then measures and wraps, because
 * advances depend on that size. Fill and outline coverage of all glyphs gather in two masks of
 * equal size, which are blended into colours once the last glyph is drawn.
 */
#include "engine/render/text_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/io/utf8.h"

namespace virla {

namespace {

std::string& default_path() {
    static std::string p = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return p;
}

// Owns the FreeType library and the opened faces, keyed by path. Faces are released first because
// they belong to the library.
struct FtState {
    FT_Library lib = nullptr;
    std::map<std::string, FT_Face> faces;
    FtState() { FT_Init_FreeType(&lib); }
    ~FtState() {
        for (auto& f : faces) FT_Done_Face(f.second);
        if (lib) FT_Done_FreeType(lib);
    }
};

FtState& ft() {
    static FtState s;
    return s;
}

// Returns the cached face or opens the file's first one; null on failure, which is not cached, so
// a later call tries again. A cached face keeps the pixel size of its last user, so callers set
// theirs before measuring.
FT_Face face_for(const std::string& path) {
    auto& s = ft();
    auto it = s.faces.find(path);
    if (it != s.faces.end()) return it->second;
    FT_Face face = nullptr;
    if (!s.lib || FT_New_Face(s.lib, path.c_str(), 0, &face) != 0) return nullptr;
    s.faces[path] = face;
    return face;
}

// Coverage mask of one layer (fill or stroke), placed on a shared canvas.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> a;
};

// Merges a glyph's 8-bit coverage into the mask as 0 to 1, clipped to the canvas. Taking the
// maximum keeps overlapping glyphs from adding up beyond full coverage.
void blit(Mask& m, const FT_Bitmap& bm, int x0, int y0) {
    for (unsigned int y = 0; y < bm.rows; ++y) {
        for (unsigned int x = 0; x < bm.width; ++x) {
            int px = x0 + static_cast<int>(x), py = y0 + static_cast<int>(y);
            if (px < 0 || py < 0 || px >= m.w || py >= m.h) continue;
            float v = bm.buffer[y * bm.pitch + x] / 255.0f;
            float& dst = m.a[static_cast<size_t>(py) * m.w + px];
            dst = std::max(dst, v);
        }
    }
}

}  // namespace

void TextRaster::set_default_font(const std::string& path) { default_path() = path; }
const std::string& TextRaster::default_font() { return default_path(); }

namespace {

// Advances come in 1/64 pixel, so the shift yields whole pixels. A character that fails to load
// counts as 0, matching the drawing loop, which skips it without moving the pen.
int advance_of(FT_Face face, uint32_t cp) {
    if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) != 0) return 0;
    return static_cast<int>(face->glyph->advance.x >> 6);
}

int width_of(FT_Face face, const std::vector<uint32_t>& cps) {
    int w = 0;
    for (uint32_t cp : cps) w += advance_of(face, cp);
    return w;
}

// The text's lines: its own line breaks, then words wrapped to the width (a word wider than
// the width stands alone on its line).
std::vector<std::vector<uint32_t>> break_lines(FT_Face face, const std::vector<uint32_t>& cps, float wrap_width) {
    std::vector<std::vector<uint32_t>> out;
    std::vector<uint32_t> para;
    auto flush_para = [&] {
        // Without wrapping the paragraph stays as typed, spaces included; the wrapping path below
        // drops leading spaces and joins words with a single one.
        if (wrap_width <= 0.0f) {
            out.push_back(para);
            para.clear();
            return;
        }
        std::vector<uint32_t> line, word;
        int line_w = 0;
        const int space_w = advance_of(face, ' ');
        size_t i = 0;
        bool any = false;
        // Runs one step past the last character so that the end of the paragraph closes the final
        // word just as a space does.
        while (i <= para.size()) {
            if (i == para.size() || para[i] == ' ') {
                if (!word.empty() || i == para.size()) {
                    const int word_w = width_of(face, word);
                    // With a width of 100, a line of 60 and a space of 5, a word of 35 still fits
                    // at exactly 100 and one of 36 starts a new line. The empty-line test lets an
                    // overlong word through instead of breaking before it.
                    if (!line.empty() && line_w + space_w + word_w > wrap_width) {
                        out.push_back(line);
                        line.clear();
                        line_w = 0;
                    }
                    if (!line.empty()) {
                        line.push_back(' ');
                        line_w += space_w;
                    }
                    line.insert(line.end(), word.begin(), word.end());
                    line_w += word_w;
                    word.clear();
                    any = true;
                }
            } else {
                word.push_back(para[i]);
            }
            ++i;
        }
        if (!line.empty() || !any) out.push_back(line);
        para.clear();
    };
    for (uint32_t cp : cps) {
        // Carriage returns are dropped, so "\r\n" counts as one break.
        if (cp == '\n') flush_para();
        else if (cp != '\r') para.push_back(cp);
    }
    // The last paragraph has no line break after it to trigger the flush.
    flush_para();
    return out;
}

}  // namespace

std::vector<std::string> TextRaster::lines(const std::string& text, int size_px, const Layout& layout,
                                           const std::string& font_path) {
    FT_Face face = face_for(font_path.empty() ? default_path() : font_path);
    if (!face) return {};
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, size_px)));
    std::vector<std::string> out;
    for (const auto& l : break_lines(face, utf8_decode(text), layout.wrap_width)) {
        std::string line;
        for (uint32_t cp : l) line += utf8_encode(cp);
        out.push_back(std::move(line));
    }
    return out;
}

TexturePtr TextRaster::render(const std::string& text, int size_px, int outline_px, const Color& fill,
                              const Color& outline, const std::string& font_path, std::string* error,
                              const Layout& layout) {
    std::string path = font_path.empty() ? default_path() : font_path;
    FT_Face face = face_for(path);
    if (!face) {
        if (error) *error = "no se pudo abrir la fuente " + path;
        return nullptr;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, size_px)));
    const std::vector<std::vector<uint32_t>> rows = break_lines(face, utf8_decode(text), layout.wrap_width);
    // Room on each side for the stroke, plus one spare pixel: an outline of 3 gives a pad of 4.
    int pad = std::max(0, outline_px) + 1;
    int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    // FreeType gives the descender as negative below the baseline; negating it makes a height that
    // can be added.
    int descent = static_cast<int>(-(face->size->metrics.descender >> 6));
    const int line_h = ascent + descent + layout.line_spacing;
    std::vector<int> widths;
    int width = 0;
    for (const auto& r : rows) {
        widths.push_back(width_of(face, r));
        width = std::max(width, widths.back());
    }
    int w = std::max(1, width + pad * 2);
    // Extra spacing applies between rows only. Ascent 19, descent 5, spacing 2, three rows and pad
    // 4 give 24 + 26 * 2 + 8 = 84.
    int h = std::max(1, ascent + descent + line_h * (static_cast<int>(rows.size()) - 1) + pad * 2);
    // Separate masks keep one glyph's outline from covering its neighbour's fill, whatever the
    // drawing order.
    Mask fill_mask{w, h, std::vector<float>(static_cast<size_t>(w) * h, 0.0f)};
    Mask line_mask = fill_mask;
    FT_Stroker stroker = nullptr;
    if (outline_px > 0) {
        FT_Stroker_New(ft().lib, &stroker);
        // The radius is in 1/64 pixel, like the glyph outlines: 3 pixels become 192.
        FT_Stroker_Set(stroker, outline_px * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    }
    for (size_t row = 0; row < rows.size(); ++row) {
        const int slack = width - widths[row];
        // The widest row has no slack. A row 41 pixels narrower starts 20 further right when
        // centred and 41 when right-aligned.
        int pen = pad + (layout.align == Align::CENTER ? slack / 2 : layout.align == Align::RIGHT ? slack : 0);
        const int baseline = pad + ascent + line_h * static_cast<int>(row);
        for (uint32_t cp : rows[row]) {
            if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) != 0) continue;
            FT_Glyph glyph = nullptr;
            if (FT_Get_Glyph(face->glyph, &glyph) == 0) {
                if (stroker) {
                    FT_Glyph stroked = glyph;
                    // Stroking replaces the glyph it is given, so it works on a copy and leaves
                    // the original for the fill. The flags ask for the outside border and for the
                    // replaced glyph to be freed.
                    FT_Glyph_Copy(glyph, &stroked);
                    if (FT_Glyph_StrokeBorder(&stroked, stroker, 0, 1) == 0 &&
                        FT_Glyph_To_Bitmap(&stroked, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                        auto* bg = reinterpret_cast<FT_BitmapGlyph>(stroked);
                        // The bitmap's top is measured upwards from the baseline while canvas rows
                        // run downwards, hence the subtraction.
                        blit(line_mask, bg->bitmap, pen + bg->left, baseline - bg->top);
                    }
                    FT_Done_Glyph(stroked);
                }
                if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                    auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
                    blit(fill_mask, bg->bitmap, pen + bg->left, baseline - bg->top);
                }
                FT_Done_Glyph(glyph);
            }
            // Uses the same truncated advance as the width measurement, so each row ends where its
            // alignment assumed.
            pen += static_cast<int>(face->glyph->advance.x >> 6);
        }
    }
    if (stroker) FT_Stroker_Done(stroker);
    auto tex = std::make_shared<Texture>();
    tex->resize(w, h);
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int i = 0; i < w * h; ++i) {
        float fa = fill_mask.a[i] * fill.a;
        // Outline coverage is at least the fill's, so soft glyph edges blend into the outline and
        // not into the background. Without an outline it is zero.
        float oa = std::max(line_mask.a[i], fill_mask.a[i]) * outline.a * (outline_px > 0 ? 1.0f : 0.0f);
        // Fill over outline.
        float a = fa + oa * (1.0f - fa);
        Color c(0.0f);
        // Dividing by the combined alpha gives straight, not premultiplied, colour. With fa and oa
        // both 0.5, a is 0.75 and the colour is two thirds fill, one third outline. Fully
        // transparent pixels skip the division and stay black.
        if (a > 0.0f) c = (fill * fa + outline * oa * (1.0f - fa)) / a;
        px[i * 4 + 0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
        px[i * 4 + 1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
        px[i * 4 + 2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
        px[i * 4 + 3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
    }
    tex->set_pixels(std::move(px));
    return tex;
}

}  // namespace virla
