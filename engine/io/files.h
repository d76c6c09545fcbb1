#pragma once
// Plain file access and the resource root that asset paths resolve against.
#include <functional>
#include <string>

namespace virla {

bool read_text_file(const std::string& path, std::string* out);
bool file_exists(const std::string& path);

// Asset paths begin with this prefix and name a file from the game's root.
inline constexpr const char* RESOURCE_PREFIX = "res://";

class Resources {
public:
    // The folder holding data/ and assets/.
    static void set_root(const std::string& root);
    static const std::string& root();
    // Finds the root: the "root=PATH" switch, else the executable's folder or one of
    // its parents, else the current folder, whichever holds data/.
    static std::string find_root(const std::string& switch_value, const std::string& exe_dir);

    // "res://assets/x.png" -> "<root>/assets/x.png"; other paths are returned as they are.
    static std::string global_path(const std::string& path);

    // Whether a loadable asset exists at a path: a file under the root, or a
    // stand-in registered by the art layer.
    static bool exists(const std::string& path);
    using Provider = std::function<bool(const std::string&)>;
    static void add_provider(Provider provider);
    static void clear_providers();
};

}  // namespace virla
