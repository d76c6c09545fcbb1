#pragma once
// Text drawn into an RGBA image with FreeType, with an outline from its stroker.
#include <memory>
#include <string>

#include "engine/render/texture.h"

namespace virla {

class TextRaster {
public:
    // The font used when a caller names none; DejaVu Sans from fonts-dejavu-core by default.
    static void set_default_font(const std::string& path);
    static const std::string& default_font();

    // Renders one line (UTF-8) at `size_px` with an outline of `outline_px` around it.
    // Null with `error` filled when the font cannot be read.
    static TexturePtr render(const std::string& text, int size_px, int outline_px, const Color& fill,
                             const Color& outline, const std::string& font_path = "", std::string* error = nullptr);
};

}  // namespace virla
