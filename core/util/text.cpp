/*
 * Trims, lower-cases and percent-encodes strings one byte at a time; each call returns a new
 * string and shares no changing state with the others.
 */
#include "core/util/text.h"

#include <cctype>

namespace virla::text {

std::string trimmed(const std::string& text) {
    size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    // For blank text a has reached b, so the result is empty.
    return text.substr(a, b - a);
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string percent_encoded(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The high four bits come first, so a space, 0x20, becomes %20. As c is unsigned, the
            // index stays within 0 to 15 for bytes above 127 too.
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

}  // namespace virla::text
