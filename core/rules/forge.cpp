/*
 * Decides whether a jewel can raise an item and carries out the attempt. apply repeats check
 * itself, so a refused attempt returns its code before the roll is looked at, and only success
 * writes to the item.
 */
#include "core/rules/forge.h"

#include <cmath>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/rules/formulas.h"
#include "core/rules/item_instance.h"

namespace virla {

std::string Forge::check(const ItemInstance* item, const ItemDef* jewel, const ProgressionConfig& cfg,
                         int64_t level) {
    if (!item || !item->def || !item->def->is_equippable()) return NOT_EQUIPPABLE;
    if (item->upgrade >= cfg.upgrade_max) return MAX;
    if (!jewel || !jewel->is_jewel()) return WRONG_JEWEL;
    // The jewel covers a half-open range of current levels: from 3 to 6 it works on items at 3, 4
    // and 5.
    const double from = std::trunc(jewel->value("upgrade_from"));
    const double to = std::trunc(jewel->value("upgrade_to"));
    const double at = static_cast<double>(item->upgrade);
    if (at < from || at >= to) return WRONG_JEWEL;
    if (level >= 0 && Formulas::upgrade_req_level(cfg, item->def->req_level, item->upgrade + 1) > level)
        return LEVEL_TOO_HIGH;
    return "";
}

std::string Forge::apply(ItemInstance* item, const ItemDef* jewel, const ProgressionConfig& cfg, double roll,
                         int64_t level) {
    const std::string code = check(item, jewel, cfg, level);
    if (!code.empty()) return code;
    // Written as a negated comparison so that a NaN roll counts as a failure.
    if (!(roll < Formulas::upgrade_success(cfg, item->upgrade))) return FAIL;
    item->upgrade += 1;
    return OK;
}

bool Forge::consumes(const std::string& code) { return code == OK || code == FAIL; }

}  // namespace virla
