/*
 * Turns text into glyph bitmaps and measurements: FreeType rasterises a code point for a given
 * size and outline, the bitmap is packed into one process-wide byte atlas, and the font caches a
 * GlyphInfo saying where it landed. Fonts picks a file per style and caches one Font for each,
 * making bold or slant from the regular face when a style has no file. Measuring and rasterising
 * share one FT_Face whose selected size is mutable state, so both go through select_size_ first.
 * The atlas generation links the caches: once it changes, stored glyph positions are void.
 */
#include "engine/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/io/files.h"
#include "engine/render/text_raster.h"

namespace virla {

namespace {

// A failed start is remembered as null and not retried. The static is a bare pointer with no
// destructor, so faces held by the static family can still be closed at program exit.
FT_Library ft_library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// Packs the code point in the high 32 bits, then 16 bits of size and 16 of outline. 'A' (65) at
// size 16 with outline 2 gives 65 << 32 | 0x00100002. Sizes or outlines that differ by a multiple
// of 65536 would share a key.
std::uint64_t glyph_key(std::uint32_t cp, int size, int outline) {
    return (static_cast<std::uint64_t>(cp) << 32) | (static_cast<std::uint64_t>(size & 0xFFFF) << 16) |
           static_cast<std::uint64_t>(outline & 0xFFFF);
}

}  // namespace

// ---------------------------------------------------------------- atlas

GlyphAtlas& GlyphAtlas::instance() {
    static GlyphAtlas atlas;
    return atlas;
}

GlyphAtlas::GlyphAtlas() { clear(); }

// Empties the atlas but keeps the height it has grown to. The covered block is 3 x 3 because (1,
// 1) is the corner where four texels meet: linear filtering there blends texels 0 and 1 on both
// axes, and all must be 255. Packing restarts at x = 4, which leaves column 3 blank.
void GlyphAtlas::clear() {
    pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
    // The covered block for flat shapes.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) pixels_[static_cast<std::size_t>(y) * width_ + x] = 255;
    shelf_x_ = 4;
    shelf_y_ = 0;
    shelf_h_ = 4;
    ++version_;
    ++generation_;
}

// Shelf packing: blocks go left to right, and a full row starts a new shelf below the tallest
// block so far. On a fresh atlas a 10 x 12 block lands at (4, 0), then shelf_x_ is 15 and shelf_h_
// is 13.
bool GlyphAtlas::place(int w, int h, glm::ivec2* at) {
    constexpr int MAX_SIDE = 4096;
    if (w + 1 > width_ || h + 1 > MAX_SIDE) return false;
    if (shelf_x_ + w + 1 > width_) {
        shelf_y_ += shelf_h_;
        shelf_x_ = 0;
        shelf_h_ = 0;
    }
    while (shelf_y_ + h + 1 > height_) {
        // At the height cap all blocks are thrown away and packing starts over. The caller must
        // compare generation() after place(), since positions it stored earlier now point at other
        // content.
        if (height_ >= MAX_SIDE) {
            clear();
            return place(w, h, at);
        }
        // Only the height doubles (512, 1024, 2048, 4096). With the width fixed, row offsets stay
        // the same, so resize keeps existing glyphs in place and their texel positions stay right.
        height_ *= 2;
        pixels_.resize(static_cast<std::size_t>(width_) * height_, 0);
        ++version_;
    }
    *at = glm::ivec2(shelf_x_, shelf_y_);
    shelf_x_ += w + 1;
    shelf_h_ = std::max(shelf_h_, h + 1);
    return true;
}

// Does no bounds check, so `at`, `w` and `h` must come from a successful place(). `pitch` is the
// source row step in bytes and may exceed `w`; just `w` bytes of each row are copied.
void GlyphAtlas::write(glm::ivec2 at, int w, int h, const std::uint8_t* rows, int pitch) {
    for (int y = 0; y < h; ++y) {
        std::uint8_t* dst = pixels_.data() + static_cast<std::size_t>(at.y + y) * width_ + at.x;
        const std::uint8_t* src = rows + static_cast<std::ptrdiff_t>(y) * pitch;
        std::memcpy(dst, src, static_cast<std::size_t>(w));
    }
    ++version_;
}

// ---------------------------------------------------------------- font

Font::~Font() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

// Never returns null: on failure face_ stays null and the measuring methods use their fallbacks.
// `error` is written on failure only. The constructor is private, so make_shared could not be used
// here.
std::shared_ptr<Font> Font::load(const std::string& path, std::string* error) {
    std::shared_ptr<Font> font(new Font());
    font->path_ = path;
    FT_Library lib = ft_library();
    FT_Face face = nullptr;
    if (!lib) {
        if (error) *error = "FreeType no arrancó";
    } else if (path.empty() || FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        if (error) *error = "no se pudo leer la fuente '" + path + "'";
        face = nullptr;
    }
    font->face_ = face;
    if (face) font->has_kerning_ = FT_HAS_KERNING(face);
    return font;
}

// The selected size belongs to the shared face, so each method that reads or loads from it calls
// this first; repeating the same size costs nothing. Returns false when there is no face.
bool Font::select_size_(int size) const {
    if (!face_) return false;
    if (current_size_ != size) {
        FT_Face face = static_cast<FT_Face>(face_);
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(size, 1)));
        if (slant_) {
            // A shear in 16.16 fixed point: x' = x + 0.2 * y, so a point 10 pixels above the
            // baseline moves 2 to the right. Horizontal advances have y = 0 and keep their length.
            FT_Matrix m;
            m.xx = 0x10000;
            m.xy = static_cast<FT_Fixed>(0.2 * 0x10000);
            m.yx = 0;
            m.yy = 0x10000;
            FT_Set_Transform(face, &m, nullptr);
        }
        current_size_ = size;
    }
    return true;
}

// FreeType gives these in 1/64 pixel with a negative descender, so 950 becomes 14.84 and rounds up
// to 15. Without a face, size 16 gives 15 and 4. References into the std::map stay valid as other
// sizes are added.
const Font::SizeMetrics& Font::metrics_(int size) const {
    auto it = metrics_cache_.find(size);
    if (it != metrics_cache_.end()) return it->second;
    SizeMetrics m;
    if (select_size_(size)) {
        FT_Face face = static_cast<FT_Face>(face_);
        m.ascent = std::ceil(face->size->metrics.ascender / 64.0f);
        m.descent = std::ceil(-face->size->metrics.descender / 64.0f);
    } else {
        m.ascent = std::ceil(size * 0.93f);
        m.descent = std::ceil(size * 0.24f);
    }
    return metrics_cache_.emplace(size, m).first->second;
}

float Font::ascent(int size) const { return metrics_(size).ascent; }
float Font::descent(int size) const { return metrics_(size).descent; }

// Cached with outline 0, as an outline does not change the pen step. If the face is missing or the
// load fails, the fallback stands: size 20 gives 11. A newline is 0 wide.
float Font::advance(std::uint32_t cp, int size) const {
    std::uint64_t key = glyph_key(cp, size, 0);
    auto it = advances_.find(key);
    if (it != advances_.end()) return it->second;
    float adv = size * 0.55f;
    if (cp == '\n') adv = 0.0f;
    if (select_size_(size) && cp != '\n') {
        FT_Face face = static_cast<FT_Face>(face_);
        if (FT_Load_Char(face, cp, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) == 0) {
            // Emboldening can widen the advance, so it has to happen before the advance is read.
            if (embolden_) FT_GlyphSlot_Embolden(face->glyph);
            adv = face->glyph->advance.x / 64.0f;
        }
    }
    advances_[key] = adv;
    return adv;
}

// Glyph index 0 means the font lacks the character, so such pairs get no kerning. The result is in
// pixels: a delta of -64 becomes -1.
float Font::kerning(std::uint32_t left, std::uint32_t right, int size) const {
    if (!has_kerning_ || !select_size_(size)) return 0.0f;
    FT_Face face = static_cast<FT_Face>(face_);
    FT_Vector delta{0, 0};
    FT_UInt a = FT_Get_Char_Index(face, left), b = FT_Get_Char_Index(face, right);
    if (a == 0 || b == 0) return 0.0f;
    if (FT_Get_Kerning(face, a, b, FT_KERNING_DEFAULT, &delta) != 0) return 0.0f;
    return delta.x / 64.0f;
}

float Font::text_width(std::string_view text, int size) const {
    float w = 0.0f;
    // Zero stands for no previous character, so the first one gets no kerning.
    std::uint32_t prev = 0;
    for (std::uint32_t cp : utf8_decode(text)) {
        if (prev) w += kerning(prev, cp, size);
        w += advance(cp, size);
        prev = cp;
    }
    return w;
}

// The returned reference lives in glyphs_ and holds until a later glyph() call finds the atlas
// cleared and empties the map. Blanks and glyphs that fail to load are cached too, with size 0 and
// just an advance, so they are not tried again.
const GlyphInfo& Font::glyph(std::uint32_t cp, int size, int outline) const {
    GlyphAtlas& atlas = GlyphAtlas::instance();
    if (atlas_generation_ != atlas.generation()) {
        glyphs_.clear();
        atlas_generation_ = atlas.generation();
    }
    std::uint64_t key = glyph_key(cp, size, outline);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    GlyphInfo info;
    // Done before the load below, because advance() may load the same character into the face's
    // single glyph slot.
    info.advance = advance(cp, size);
    if (select_size_(size) && cp != ' ' && cp != '\n' && cp != '\t') {
        FT_Face face = static_cast<FT_Face>(face_);
        if (FT_Load_Char(face, cp, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) == 0) {
            if (embolden_) FT_GlyphSlot_Embolden(face->glyph);
            FT_Glyph g = nullptr;
            if (FT_Get_Glyph(face->glyph, &g) == 0) {
                bool ok = true;
                if (outline > 0 && g->format == FT_GLYPH_FORMAT_OUTLINE) {
                    FT_Stroker stroker = nullptr;
                    if (FT_Stroker_New(ft_library(), &stroker) == 0) {
                        // The stroker takes a radius in 1/64 pixel, so outline * 32 is half the
                        // width: outline 4 gives 128, a radius of 2 pixels.
                        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(outline * 32), FT_STROKER_LINECAP_ROUND,
                                       FT_STROKER_LINEJOIN_ROUND, 0);
                        // The final 1 makes FreeType replace `g` and free the old glyph on
                        // success, as in the bitmap conversion below. On failure `g` keeps the old
                        // one, so a single FT_Done_Glyph fits both cases.
                        ok = FT_Glyph_Stroke(&g, stroker, 1) == 0;
                        FT_Stroker_Done(stroker);
                    }
                }
                if (ok && FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                    auto* bg = reinterpret_cast<FT_BitmapGlyph>(g);
                    const FT_Bitmap& bm = bg->bitmap;
                    int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
                    glm::ivec2 at;
                    if (w > 0 && h > 0 && atlas.place(w, h, &at)) {
                        if (atlas.generation() != atlas_generation_) {
                            // The atlas was just emptied: every other glyph is gone.
                            glyphs_.clear();
                            atlas_generation_ = atlas.generation();
                        }
                        atlas.write(at, w, h, bm.buffer, bm.pitch);
                        info.uv = glm::vec2(at);
                        info.size = glm::vec2(static_cast<float>(w), static_cast<float>(h));
                        // FreeType's `top` counts upwards from the baseline while the interface's
                        // y grows down, hence the sign: a glyph reaching 12 pixels up gets
                        // offset.y = -12.
                        info.offset = glm::vec2(static_cast<float>(bg->left), static_cast<float>(-bg->top));
                    }
                }
                FT_Done_Glyph(g);
            }
        }
    }
    return glyphs_.emplace(key, info).first->second;
}

// ---------------------------------------------------------------- family

namespace {

// Arrays are indexed by the Style value, 0 to 3, where bit 0 is bold and bit 1 is italic.
struct FamilyState {
    std::string set_paths[4];
    FontPtr fonts[4];
    std::string loaded_paths[4];
};

FamilyState& family() {
    static FamilyState s;
    return s;
}

const std::vector<std::string>& candidates(int style) {
    static const std::vector<std::string> lists[4] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
         "/usr/share/fonts/truetype/freefont/FreeSans.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
         "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
         "/usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf",
         "/usr/share/fonts/truetype/freefont/FreeSansOblique.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Italic.ttf"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
         "/usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf",
         "/usr/share/fonts/truetype/freefont/FreeSansBoldOblique.ttf",
         "/usr/share/fonts/truetype/noto/NotoSans-BoldItalic.ttf"},
    };
    return lists[style & 3];
}

}  // namespace

// A set path is returned without checking that it exists. Just the regular style has the extra
// TextRaster fallback; the others return "", which tells get() to synthesise them.
std::string Fonts::path(Style style) {
    int s = static_cast<int>(style) & 3;
    if (!family().set_paths[s].empty()) return family().set_paths[s];
    for (const auto& p : candidates(s))
        if (file_exists(p)) return p;
    if (s == REGULAR && file_exists(TextRaster::default_font())) return TextRaster::default_font();
    return "";
}

void Fonts::set_path(Style style, const std::string& p) {
    int s = static_cast<int>(style) & 3;
    family().set_paths[s] = p;
    family().fonts[s].reset();
}

FontPtr Fonts::get(Style style) {
    int s = static_cast<int>(style) & 3;
    FamilyState& f = family();
    if (f.fonts[s]) return f.fonts[s];
    std::string p = path(style);
    bool synth_bold = false, synth_slant = false;
    if (p.empty() && s != REGULAR) {
        // No file for this style: the regular face made bold or slanted.
        p = path(REGULAR);
        // For BOLD_ITALIC (3) both bits are set, so the regular face is emboldened and slanted.
        synth_bold = (s & BOLD) != 0;
        synth_slant = (s & ITALIC) != 0;
    }
    FontPtr font = Font::load(p);
    // Both flags are set before the font is handed out, since advances and glyphs are cached with
    // the style already applied.
    font->set_embolden(synth_bold);
    font->set_slant(synth_slant);
    f.fonts[s] = font;
    return font;
}

// ---------------------------------------------------------------- UTF-8


}  // namespace virla
