#pragma once
// Text drawn into an RGBA image with FreeType, with an outline from its stroker.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace virla {

enum class TextAlign { LEFT, CENTER, RIGHT };
// How several lines are laid out: wrapped at word boundaries to `wrap_width` pixels
// (0: only at line breaks), each aligned in the widest, `line_spacing` extra pixels apart.
struct TextLayout {
    float wrap_width = 0.0f;
    TextAlign align = TextAlign::CENTER;
    int line_spacing = 0;
};

class TextRaster {
public:
    using Align = TextAlign;
    using Layout = TextLayout;

    // The font used when a caller names none; DejaVu Sans from fonts-dejavu-core by default.
    static void set_default_font(const std::string& path);
    static const std::string& default_font();

    // Renders the text (UTF-8; "\n" starts a new line) at `size_px` with an outline of
    // `outline_px` around it. Null with `error` filled when the font cannot be read.
    static TexturePtr render(const std::string& text, int size_px, int outline_px, const Color& fill,
                             const Color& outline, const std::string& font_path = "", std::string* error = nullptr,
                             const Layout& layout = {});
    // The lines the text breaks into at that size and layout (empty when the font cannot be read).
    static std::vector<std::string> lines(const std::string& text, int size_px, const Layout& layout,
                                          const std::string& font_path = "");
};

}  // namespace virla
