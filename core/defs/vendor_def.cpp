#include "core/defs/vendor_def.h"

#include "core/util/format.h"

namespace virla {

namespace {
std::string id_of(const Json& d) {
    if (d.is_object()) {
        auto it = d.find("id");
        if (it != d.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
            return it->get<std::string>();
    }
    return "?";
}
}  // namespace

std::shared_ptr<VendorDef> VendorDef::from_dict(const Json& d, ErrorList& errors) {
    const size_t before = errors.size();
    DictReader r(d, strf("vendor '%s'", {id_of(d)}), errors);
    r.only_keys(std::vector<std::string>(KEYS.begin(), KEYS.end()));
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
