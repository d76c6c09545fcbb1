// A save slot: JSON text through migration, the load-time repairs and the reader, then a
// round trip of what was accepted.
#include "core/rules/character_state.h"
#include "core/util/json.h"
#include "game/services/data_registry.h"
#include "fuzz/support/fuzz_support.h"

using namespace virla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const DataRegistry& reg = fuzz::shipped_data();
    const auto parsed = parse_json(fuzz::as_text(data, size));
    if (!parsed.ok) return 0;
    ErrorList errors;
    auto ch = CharacterState::from_dict(parsed.value, *reg.progression, reg.items, errors);
    if (!ch) return 0;
    // An accepted character is written in a form it reads back.
    const std::string written = dump_json_sorted(ch->to_dict());
    const auto again = parse_json(written);
    if (!again.ok) __builtin_trap();
    ErrorList errors2;
    if (!CharacterState::from_dict(again.value, *reg.progression, reg.items, errors2)) __builtin_trap();
    return 0;
}
