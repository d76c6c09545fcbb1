#pragma once
// Launch arguments: "key=value" pairs and bare switches ("--check-data").
#include <map>
#include <set>
#include <string>
#include <vector>

namespace virla {

class LaunchArgs {
public:
    static void set(int argc, char** argv);
    static void set(const std::vector<std::string>& args);
    // The value of "key=value", or the fallback when the key was not given.
    static std::string value(const std::string& key, const std::string& fallback = "");
    static bool has_value(const std::string& key);
    // Whether a bare switch was given.
    static bool flag(const std::string& name);

private:
    static std::map<std::string, std::string>& values_();
    static std::set<std::string>& flags_();
};

}  // namespace virla
