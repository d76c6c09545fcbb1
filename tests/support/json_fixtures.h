#pragma once
// Small JSON helpers shared by the reader tests.
#include <fstream>
#include <sstream>
#include <string>

#include "core/util/json.h"

namespace virla::test_support {

// Applies a patch: objects merge key by key, "<del>" removes a key, anything else
// (null too) replaces the value.
inline void apply_patch(Json& target, const Json& patch) {
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it->is_string() && it->get<std::string>() == "<del>") {
            target.erase(it.key());
        } else if (it->is_object() && target.contains(it.key()) && target[it.key()].is_object()) {
            apply_patch(target[it.key()], *it);
        } else {
            target[it.key()] = *it;
        }
    }
}

// A file of tests/fixtures/records parsed.
inline Json record_fixture(const std::string& file) {
    std::ifstream in(std::string(VIRLA_FIXTURES_DIR) + "/records/" + file);
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}

}  // namespace virla::test_support
