// What another player sends: the first byte picks an item (trade, drop) or a whole
// character (hello), read through the peer-bounded readers. What they accept must
// write out in a form they accept again.
#include "core/rules/character_state.h"
#include "core/rules/item_instance.h"
#include "core/util/json.h"
#include "game/services/data_registry.h"
#include "fuzz/support/fuzz_support.h"

using namespace virla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const DataRegistry& reg = fuzz::shipped_data();
    const bool character = data[0] & 1;
    const auto parsed = parse_json(fuzz::as_text(data + 1, size - 1));
    if (!parsed.ok) return 0;
    ErrorList errors;
    if (character) {
        auto ch = CharacterState::from_peer(parsed.value, *reg.progression, reg.items, errors);
        if (!ch) return 0;
        const auto again = parse_json(dump_json_sorted(ch->to_dict()));
        ErrorList errors2;
        if (!again.ok || !CharacterState::from_peer(again.value, *reg.progression, reg.items, errors2))
            __builtin_trap();
    } else {
        auto item = ItemInstance::from_peer(parsed.value, reg.items, errors, "trade", *reg.progression);
        if (!item) return 0;
        const auto again = parse_json(dump_json_sorted(item->to_dict()));
        ErrorList errors2;
        if (!again.ok || !ItemInstance::from_peer(again.value, reg.items, errors2, "trade", *reg.progression))
            __builtin_trap();
    }
    return 0;
}
