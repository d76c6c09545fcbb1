/*
 * Works out what a trade would leave behind before it is applied, and reduces its terms to one
 * number. The bag and gold checks only return a result, with nullptr or -1 as the refusal. The key
 * flattens both offers and the gold amounts into one canonical text and hashes it, so equal terms
 * give equal keys on both ends.
 */
#include "core/rules/trade.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/defs/item_def.h"
#include "core/util/numbers.h"

namespace virla {

namespace {

// A text form of a value that depends only on what it means: whole numbers are
// written alike whether held as integers or reals, object keys in sorted order.
void canonical(const Json& v, std::string& out) {
    switch (v.type()) {
        case Json::value_t::null:
            out += 'n';
            return;
        case Json::value_t::boolean:
            out += v.get<bool>() ? 't' : 'f';
            return;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: {
            int64_t whole = 0;
            // 3 and 3.0 both become "i3". A value like 2.5 takes the other branch, where 17
            // significant digits keep different finite doubles apart.
            if (DictReader::to_int64(v, &whole)) {
                out += 'i';
                out += std::to_string(whole);
            } else {
                char buf[40];
                std::snprintf(buf, sizeof buf, "d%.17g", v.get<double>());
                out += buf;
            }
            return;
        }
        case Json::value_t::string: {
            const auto& s = v.get_ref<const std::string&>();
            out += 's';
            // The length in front keeps separators inside a text from reading as structure: "a|b"
            // becomes "s3:a|b".
            out += std::to_string(s.size());
            out += ':';
            out += s;
            return;
        }
        case Json::value_t::array:
            out += '[';
            for (const auto& e : v) {
                canonical(e, out);
                out += ',';
            }
            out += ']';
            return;
        case Json::value_t::object: {
            std::vector<std::string> keys;
            for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
            // Sorting makes the order of keys in a record irrelevant; {"n": 3.0} comes out as
            // "{s1:n=i3;}".
            std::sort(keys.begin(), keys.end());
            out += '{';
            for (const auto& k : keys) {
                canonical(Json(k), out);
                out += '=';
                canonical(v[k], out);
                out += ';';
            }
            out += '}';
            return;
        }
        default:
            out += '?';
            return;
    }
}

// 32-bit FNV-1a.
uint32_t fnv1a(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

}  // namespace

InventoryPtr Trade::after(const Inventory& inventory, const std::vector<int64_t>& give,
                          const std::vector<ItemPtr>& take, const ItemDefs& items) {
    ErrorList errors;
    InventoryPtr copy = Inventory::from_dict(inventory.to_dict(), items, errors);
    if (!copy || !errors.empty()) return nullptr;
    for (int64_t index : give) {
        // Gives run before takes, so the cells freed here can hold received items. Testing right
        // before each removal also catches an index listed twice.
        if (!copy->get_item(index)) return nullptr;
        copy->remove(index);
    }
    for (const auto& item : take) {
        if (!item) return nullptr;
        if (copy->add(*item->copy()) > 0) return nullptr;
    }
    return copy;
}

int64_t Trade::gold_after(int64_t have, int64_t give, int64_t take) {
    // add_fits is reached only with 0 <= give <= have, so have - give cannot wrap. 100 held, 30
    // given and 50 received make 120.
    if (give < 0 || take < 0 || give > have || !add_fits(have - give, take)) return -1;
    return have - give + take;
}

int64_t Trade::key(const Json& mine, const Json& theirs, int64_t my_gold, int64_t their_gold) {
    std::string text;
    // Position matters: both players must pass the same side first, or their keys will normally
    // differ.
    canonical(mine, text);
    text += '|';
    canonical(theirs, text);
    text += '|';
    text += std::to_string(my_gold);
    text += '|';
    text += std::to_string(their_gold);
    return static_cast<int64_t>(fnv1a(text));
}

}  // namespace virla
