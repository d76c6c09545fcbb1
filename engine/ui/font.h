#pragma once
// Fonts of the interface through FreeType: glyphs at any pixel size packed into one
// shared atlas, kerning, measured advances, and outlines drawn with FreeType's stroker.
#include "engine/io/utf8.h"
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ui/geometry.h"

namespace virla {

// One coverage atlas (a byte a texel) shared by every font and size. Texel (0, 0) to
// (1, 1) is fully covered, so flat shapes draw from the same texture as text.
class GlyphAtlas {
public:
    static GlyphAtlas& instance();

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // Bumped on every change; `generation` only when the atlas was cleared (glyphs must be re-made).
    std::uint64_t version() const { return version_; }
    std::uint64_t generation() const { return generation_; }
    // The texel centre of the covered block.
    glm::vec2 white_uv() const { return glm::vec2(1.0f, 1.0f); }

    // Reserves a w x h block (with a one-texel gap); false only when it can never fit.
    bool place(int w, int h, glm::ivec2* at);
    void write(glm::ivec2 at, int w, int h, const std::uint8_t* rows, int pitch);
    void clear();

private:
    GlyphAtlas();
    int width_ = 1024;
    int height_ = 512;
    std::vector<std::uint8_t> pixels_;
    int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
    std::uint64_t version_ = 1;
    std::uint64_t generation_ = 1;
};

struct GlyphInfo {
    glm::vec2 uv{0.0f};      // top-left texel in the atlas
    glm::vec2 size{0.0f};    // texels (0 for blanks)
    glm::vec2 offset{0.0f};  // top-left relative to the pen on the baseline (y grows down)
    float advance = 0.0f;
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Opens a font file. Without a readable file the font still measures (a fixed
    // advance of 0.55 em) but draws nothing, and `error` says why.
    static std::shared_ptr<Font> load(const std::string& path, std::string* error = nullptr);
    // Synthetic styles for families that lack a file of their own.
    void set_embolden(bool on) { embolden_ = on; }
    void set_slant(bool on) { slant_ = on; }

    const std::string& path() const { return path_; }
    bool valid() const { return face_ != nullptr; }

    float ascent(int size) const;
    float descent(int size) const;  // positive, below the baseline
    float height(int size) const { return ascent(size) + descent(size); }
    float advance(std::uint32_t cp, int size) const;
    float kerning(std::uint32_t left, std::uint32_t right, int size) const;
    // Width of one line of UTF-8 text, kerning included.
    float text_width(std::string_view text, int size) const;
    // The glyph of a code point; `outline` > 0 gives the stroked ring of that width around it.
    const GlyphInfo& glyph(std::uint32_t cp, int size, int outline = 0) const;

private:
    Font() = default;
    struct SizeMetrics {
        float ascent = 0, descent = 0;
    };
    const SizeMetrics& metrics_(int size) const;
    bool select_size_(int size) const;
    void* face_ = nullptr;  // FT_Face
    std::string path_;
    bool embolden_ = false;
    bool slant_ = false;
    bool has_kerning_ = false;
    mutable int current_size_ = -1;
    mutable std::map<int, SizeMetrics> metrics_cache_;
    mutable std::unordered_map<std::uint64_t, float> advances_;
    mutable std::unordered_map<std::uint64_t, GlyphInfo> glyphs_;
    mutable std::uint64_t atlas_generation_ = 0;
};

using FontPtr = std::shared_ptr<Font>;

// The interface's font family, found at run time among the installed free fonts
// (DejaVu Sans from fonts-dejavu-core first) or set by the program.
class Fonts {
public:
    enum Style { REGULAR = 0, BOLD = 1, ITALIC = 2, BOLD_ITALIC = 3 };
    static FontPtr get(Style style = REGULAR);
    static FontPtr get(bool bold, bool italic) {
        return get(static_cast<Style>((bold ? 1 : 0) | (italic ? 2 : 0)));
    }
    // Points a style at another file ("" goes back to the search); fonts already handed out stay.
    static void set_path(Style style, const std::string& path);
    // The file a style uses: the set path, else the first installed candidate ("" when none).
    static std::string path(Style style);
};



}  // namespace virla
