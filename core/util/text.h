#pragma once
// Small text helpers for addresses, codes and typed fields (ASCII rules only).
#include <string>

namespace virla::text {

// Without the spaces (and tabs, line breaks) at both ends.
std::string trimmed(const std::string& text);
// ASCII letters in lower case; every other byte as it is.
std::string lowered(std::string text);
// For a URL's query or path: letters, digits and "-_.~" stay, every other byte is %XX.
std::string percent_encoded(const std::string& text);

}  // namespace virla::text
