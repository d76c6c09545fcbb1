#include "engine/io/files.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace virla {

namespace fs = std::filesystem;

bool read_text_file(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file still succeeds: it sets the fail bit on ss, not the bad bit on in.
    if (in.bad()) return false;
    *out = ss.str();
    return true;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

namespace {
std::string& root_ref() {
    static std::string r = ".";
    return r;
}
std::vector<Resources::Provider>& providers() {
    static std::vector<Resources::Provider> p;
    return p;
}
}  // namespace

void Resources::set_root(const std::string& root) { root_ref() = root; }
const std::string& Resources::root() { return root_ref(); }

std::string Resources::find_root(const std::string& switch_value, const std::string& exe_dir) {
    if (!switch_value.empty()) return switch_value;
    std::error_code ec;
    if (!exe_dir.empty()) {
        for (fs::path p = exe_dir; !p.empty(); p = p.parent_path()) {
            if (fs::is_directory(p / "data", ec)) return p.string();
            // A filesystem root is its own parent, so without this the climb would never end.
            if (p == p.parent_path()) break;
        }
    }
    return fs::current_path(ec).string();
}

std::string Resources::global_path(const std::string& path) {
    const std::string prefix = RESOURCE_PREFIX;
    if (path.rfind(prefix, 0) == 0) return (fs::path(root()) / path.substr(prefix.size())).string();
    return path;
}

bool Resources::exists(const std::string& path) {
    if (file_exists(global_path(path))) return true;
    for (const auto& p : providers())
        if (p(path)) return true;
    return false;
}

void Resources::add_provider(Provider provider) { providers().push_back(std::move(provider)); }
void Resources::clear_providers() { providers().clear(); }

}  // namespace virla
