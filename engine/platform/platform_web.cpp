// Web build: the browser stands in for the operating system.
#include <emscripten.h>

#include <cstdlib>
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/platform.h"

namespace virla::platform {

namespace {
// Text from a JavaScript expression (the page's own values only).
std::string js_string(const char* code) {
    char* s = emscripten_run_script_string(code);
    return s ? std::string(s) : std::string();
}
}  // namespace

bool has_display() { return true; }

void show_alert(const std::string& title, const std::string& text) {
    const std::string msg = title + "\n\n" + text;
    EM_ASM({ console.error(UTF8ToString($0)); if (typeof alert === 'function') alert(UTF8ToString($0)); }, msg.c_str());
}

// The page mounts its file store (IDBFS) here before the program starts.
std::string user_data_dir() {
    const std::string dir = "/home/web_user/.local/share/virla";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

std::string executable_dir() { return ""; }

std::string pictures_dir() { return ""; }

bool is_release_build() {
#ifdef VIRLA_RELEASE_BUILD
    return true;
#else
    return false;
#endif
}

std::string offer_download(const std::string& file_name, const std::string& mime, const std::vector<uint8_t>& bytes) {
    if (file_name.empty() || bytes.empty()) return "nada que bajar";
    // The page's own helper when it has one (the web test watches it), else a plain link.
    EM_ASM(
        {
            const name = UTF8ToString($0);
            const type = UTF8ToString($1);
            const data = HEAPU8.slice($2, $2 + $3);
            if (Module.onDownload) Module.onDownload(name, type, data);
            const url = URL.createObjectURL(new Blob([data], {type: type}));
            const a = document.createElement('a');
            a.href = url;
            a.download = name;
            document.body.appendChild(a);
            a.click();
            a.remove();
            setTimeout(() => URL.revokeObjectURL(url), 10000);
        },
        file_name.c_str(), mime.c_str(), bytes.data(), bytes.size());
    return "";
}

std::string open_url(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return "dirección no web";
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
    return "";
}

// The browser's language ("es-AR") in the system's form ("es_AR").
std::string system_language() {
    std::string lang = js_string("(navigator.language || '')");
    for (char& c : lang)
        if (c == '-') c = '_';
    return lang;
}

}  // namespace virla::platform
