// Every definition record's reader through DictReader: the first byte picks the record,
// the rest is its JSON text.
#include "core/defs/appearance_def.h"
#include "core/defs/item_def.h"
#include "core/defs/loot_table_def.h"
#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/quest_def.h"
#include "core/defs/set_def.h"
#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/defs/vendor_def.h"
#include "core/util/json.h"
#include "fuzz/support/fuzz_support.h"

using namespace virla;

namespace {

// Both sides of the test are booleans, so it traps in two cases: a record returned along with
// messages, and a null record with no message to explain it. The list must hold only this reader's
// messages, or an older one would make a good record look wrong.
template <class Def>
void check(const std::shared_ptr<Def>& def, const ErrorList& errors) {
    // A reader yields a record exactly when it added no message.
    if ((def != nullptr) == !errors.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The selector byte is read below, so an empty input has to leave first.
    if (size < 1) return 0;
    fuzz::quiet_logs();
    const auto parsed = parse_json(fuzz::as_text(data + 1, size - 1));
    if (!parsed.ok) return 0;
    const Json& d = parsed.value;
    // Made anew for each input, which is what check() relies on.
    ErrorList errors;
    // The remainder runs from 0 to 13, and 13 lands in default: byte 27 gives 13, byte 28 gives 0
    // again.
    switch (data[0] % 14) {
        case 0: check(ItemDef::from_dict(d, errors), errors); break;
        case 1: check(SkillDef::from_dict(d, errors), errors); break;
        case 2: check(MobDef::from_dict(d, errors), errors); break;
        case 3: check(LootTableDef::from_dict(d, errors), errors); break;
        case 4: check(SetDef::from_dict(d, errors), errors); break;
        case 5: check(VendorDef::from_dict(d, errors), errors); break;
        case 6: check(QuestDef::from_dict(d, errors), errors); break;
        case 7: check(QuestGiverDef::from_dict(d, errors), errors); break;
        case 8: check(AppearanceDef::from_dict(d, errors), errors); break;
        case 9: check(TalentsDef::from_dict(d, errors), errors); break;
        // Bytes 11, 25 and 39 all reach this case and pass 2, 1 and 0.
        case 10: check(TalentTreeDef::from_dict(d, 1 + data[0] % 7, errors), errors); break;
        case 11: check(TalentPathDef::from_dict(d, data[0] % 3, errors), errors); break;
        case 12: check(TalentNodeDef::from_dict(d, "blade", 1 + data[0] % 7, errors), errors); break;
        default: check(ProgressionConfig::from_dict(d, errors), errors); break;
    }
    return 0;
}
