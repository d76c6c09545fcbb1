#pragma once
// Themes: named style boxes, colours, constants, font sizes, fonts and icons, each
// kept under a control type ("Button", "Label"...). A control takes an item from its
// own overrides, then from the nearest theme up its parents, then from the default.
#include <map>
#include <memory>
#include <string>

#include "engine/render/texture.h"
#include "engine/ui/font.h"
#include "engine/ui/style_box.h"

namespace virla {

class Theme {
public:
    // The toolkit's own warm look, used for anything a theme leaves out. Shared; do not change it.
    static std::shared_ptr<Theme> default_theme();

    void set_stylebox(const std::string& type, const std::string& name, StyleBoxPtr box);
    void set_color(const std::string& type, const std::string& name, Color c);
    void set_constant(const std::string& type, const std::string& name, int v);
    void set_font_size(const std::string& type, const std::string& name, int size);
    void set_font(const std::string& type, const std::string& name, FontPtr font);
    void set_icon(const std::string& type, const std::string& name, TexturePtr icon);

    // Null (or false) when this theme lacks the item.
    StyleBoxPtr stylebox(const std::string& type, const std::string& name) const;
    bool color(const std::string& type, const std::string& name, Color* out) const;
    bool constant(const std::string& type, const std::string& name, int* out) const;
    bool font_size(const std::string& type, const std::string& name, int* out) const;
    FontPtr font(const std::string& type, const std::string& name) const;
    TexturePtr icon(const std::string& type, const std::string& name) const;

    // Every item of `other` is copied over this theme's.
    void merge(const Theme& other);

    // Used when no type and no theme names a font size or a font.
    int default_font_size = 15;
    FontPtr default_font;  // null: Fonts::get()

private:
    static std::string key_(const std::string& type, const std::string& name) { return type + "/" + name; }
    std::map<std::string, StyleBoxPtr> boxes_;
    std::map<std::string, Color> colors_;
    std::map<std::string, int> constants_;
    std::map<std::string, int> font_sizes_;
    std::map<std::string, FontPtr> fonts_;
    std::map<std::string, TexturePtr> icons_;
};

using ThemePtr = std::shared_ptr<Theme>;

}  // namespace virla
