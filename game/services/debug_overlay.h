#pragma once
// Named values that services and world parts publish for the performance overlay.
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/util/format.h"

namespace virla {

class DebugOverlay {
public:
    // Stores the value's text form under the name; a known name is overwritten
    // in place (names keep the order they first came in).
    template <class T>
    static void set_value(const std::string& name, const T& value) {
        if constexpr (std::is_same_v<T, bool>)
            store_(name, value ? "true" : "false");
        else
            store_(name, FmtArg(value).text);
    }
    // The text stored under the name, "" when none.
    static std::string value(const std::string& name);
    // Every (name, text) pair, in first-publication order.
    static const std::vector<std::pair<std::string, std::string>>& values();

private:
    static void store_(const std::string& name, const std::string& text);
    static std::vector<std::pair<std::string, std::string>>& table_();
};

}  // namespace virla
