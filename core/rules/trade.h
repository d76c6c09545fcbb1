#pragma once
// Checks of a two-sided trade between players before it is applied: the bag and
// the gold afterwards, and the key both players compute to confirm the same deal.
#include <cstdint>
#include <vector>

#include "core/rules/inventory.h"

namespace virla {

class Trade {
public:
    // The bag after giving the whole cells `give` and receiving `take`, on a copy
    // (written and read back against `items`); nullptr when the copy fails, a given
    // cell is empty (or given twice, or invalid) or a received unit does not fit.
    // Worn items play no part; the inventory itself is never changed.
    static InventoryPtr after(const Inventory& inventory, const std::vector<int64_t>& give,
                              const std::vector<ItemPtr>& take, const ItemDefs& items);
    // held - given + received, or -1 when either amount is negative or more is given than held.
    static int64_t gold_after(int64_t have, int64_t give, int64_t take);
    // The key of a deal, 0 ... 2^32 - 1: the first side's offered item records (a
    // JSON list), the second side's, the first side's gold and the second side's.
    // Depends only on the values (a count 3 and 3.0 give the same key).
    static int64_t key(const Json& mine, const Json& theirs, int64_t my_gold, int64_t their_gold);
};

}  // namespace virla
