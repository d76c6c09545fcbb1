/*
 * Sorts launch arguments into key/value pairs and switches held in function-local statics, which
 * are created on first use and shared by the whole program.
 */
#include "engine/platform/launch_args.h"

namespace virla {

std::map<std::string, std::string>& LaunchArgs::values_() {
    static std::map<std::string, std::string> v;
    return v;
}

std::set<std::string>& LaunchArgs::flags_() {
    static std::set<std::string> f;
    return f;
}

void LaunchArgs::set(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    set(args);
}

// Replaces earlier arguments. The first '=' splits, so "a=b=c" gives key "a" and value "b=c";
// "--a=b" and "=b" are kept whole as switches. A repeated key keeps its last value.
void LaunchArgs::set(const std::vector<std::string>& args) {
    values_().clear();
    flags_().clear();
    for (const auto& a : args) {
        auto eq = a.find('=');
        if (eq != std::string::npos && eq > 0 && a.rfind("--", 0) != 0)
            values_()[a.substr(0, eq)] = a.substr(eq + 1);
        else
            flags_().insert(a);
    }
}

std::string LaunchArgs::value(const std::string& key, const std::string& fallback) {
    auto it = values_().find(key);
    return it == values_().end() ? fallback : it->second;
}

bool LaunchArgs::has_value(const std::string& key) { return values_().count(key) > 0; }

bool LaunchArgs::flag(const std::string& name) { return flags_().count(name) > 0; }

}  // namespace virla
