/*
 * Answers questions about the desktop from environment variables, the file system and SDL.
 * Failures come back as values, not dialogs: an empty string means nothing was found in the
 * lookups, but success in open_url.
 */
#include "engine/platform/platform.h"

#include <fstream>
#include <sstream>

#include "engine/platform/pictures_dir.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace virla::platform {

namespace fs = std::filesystem;

// A driver without a screen wins even when a display is set. Variables that are set but empty
// count as missing.
bool has_display() {
    const char* drv = std::getenv("SDL_VIDEODRIVER");
    if (drv) {
        std::string_view d(drv);
        if (d == "offscreen" || d == "dummy" || d == "evdev") return false;
    }
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

void show_alert(const std::string& title, const std::string& text) {
    if (!has_display()) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

std::string user_data_dir() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".local" / "share";
    } else {
        base = fs::temp_directory_path();
    }
    fs::path dir = base / "virla";
    std::error_code ec;
    // The error is not reported: the path is returned even when the folder could not be made, so
    // callers must handle a failing write.
    fs::create_directories(dir, ec);
    return dir.string();
}

std::string pictures_dir() {
    const char* home_env = std::getenv("HOME");
    const std::string home = home_env ? home_env : "";
    fs::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        config = xdg;
    } else if (!home.empty()) {
        config = fs::path(home) / ".config";
    }
    std::error_code ec;
    if (!config.empty()) {
        // A missing file leaves the text empty, which names no folder, and the search goes on to
        // "Pictures" under home.
        std::ifstream file(config / "user-dirs.dirs");
        std::stringstream text;
        text << file.rdbuf();
        const std::string named = pictures_dir_in(text.str(), home);
        if (!named.empty() && fs::is_directory(named, ec)) return named;
    }
    if (!home.empty() && fs::is_directory(fs::path(home) / "Pictures", ec)) return (fs::path(home) / "Pictures").string();
    return "";
}

bool is_release_build() {
#ifdef VIRLA_RELEASE_BUILD
    return true;
#else
    return false;
#endif
}

std::string offer_download(const std::string&, const std::string&, const std::vector<uint8_t>&) {
    return "solo en el navegador";
}

// Follows the Linux link to the running program, so the result does not depend on the working
// directory.
std::string executable_dir() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    return p.parent_path().string();
}

std::string open_url(const std::string& url) {
    // Only web addresses: a file path or another scheme could start a program.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return "dirección no web";
    if (SDL_OpenURL(url.c_str()) != 0) return SDL_GetError();
    return "";
}

// The first variable that names a real locale wins; "C" and "POSIX" are passed over. The value is
// returned unparsed, such as "es_ES.UTF-8".
std::string system_language() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v && std::string_view(v) != "C" && std::string_view(v) != "POSIX") return v;
    }
    return "";
}

}  // namespace virla::platform
