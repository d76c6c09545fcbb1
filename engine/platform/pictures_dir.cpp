#include "engine/platform/pictures_dir.h"

#include <sstream>

namespace virla::platform {

namespace {

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string pictures_dir_in(const std::string& user_dirs_text, const std::string& home) {
    std::istringstream lines(user_dirs_text);
    std::string line, found;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        if (line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) value.pop_back();
        // Only the quoted form is written by the desktop tools; anything else is not trusted.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) continue;
            value = home + value.substr(5);
        } else if (value.empty() || value.front() != '/') {
            continue;  // relative paths are not allowed in that file
        }
        found = value;  // the last line wins, as the desktop reads it
    }
    if (found.empty()) return "";
    found = without_trailing_slashes(found);
    if (!home.empty() && found == without_trailing_slashes(home)) return "";
    return found;
}

}  // namespace virla::platform
