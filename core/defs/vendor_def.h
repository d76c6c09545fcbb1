#pragma once
// A village shop: its display name and the item ids it sells.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/defs/dict_reader.h"

namespace virla {

class VendorDef {
public:
    std::string id;
    std::string name;                 // translated by the registry
    std::vector<std::string> stock;   // item ids, in file order

    static constexpr std::array<std::string_view, 3> KEYS = {"id", "name", "stock"};

    // Reads one vendor object; nullptr when it added any message.
    static std::shared_ptr<VendorDef> from_dict(const Json& d, ErrorList& errors);

    // The translatable text field called `name`, or nullptr.
    std::string* text_field(std::string_view field);
};

}  // namespace virla
