/*
 * Reads one shop from JSON and gives access to its translatable name in place.
 */
#include "core/defs/vendor_def.h"

#include "core/util/format.h"

namespace virla {

std::shared_ptr<VendorDef> VendorDef::from_dict(const Json& d, ErrorList& errors) {
    // Messages from earlier records may already be in the list, so only growth from here rejects
    // this vendor.
    const size_t before = errors.size();
    DictReader r(d, DictReader::record_context("vendor", d), errors);
    r.only_keys(KEYS);
    auto v = std::make_shared<VendorDef>();
    v->id = r.string("id");
    v->name = r.string("name");
    v->stock = r.string_array("stock");
    if (errors.size() != before) return nullptr;
    return v;
}

std::string* VendorDef::text_field(std::string_view field) {
    if (field == "name") return &name;
    return nullptr;
}

}  // namespace virla
