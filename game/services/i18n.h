#pragma once
// Texts are written in Spanish and are their own translation keys.
#include <string>

namespace virla {

class I18n {
public:
    // Marks a Spanish literal as a text to translate where it is shown; returns it unchanged.
    static constexpr const char* mark(const char* text) { return text; }
    static const std::string& mark(const std::string& text) { return text; }
    // The text in the active language; the text itself when it has no translation
    // (always in Spanish, and before the language service exists).
    static std::string t(const std::string& text);
};

}  // namespace virla
