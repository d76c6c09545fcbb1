// What a host (or someone posing as one) reports about its mobs and its clock, and what a
// guest reports of its hits and effects: the first byte picks the reader. What the snapshot
// reader keeps must be within its bounds and read back the same after it is written out.
#include <cmath>

#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"
#include "core/net/mob_wire.h"
#include "core/rules/peer_bounds.h"
#include "core/util/json.h"
#include "fuzz/support/fuzz_support.h"
#include "game/services/data_registry.h"

using namespace virla;

namespace {

// Builds the reader's limits from the game data. The levels lookup keeps a reference to the
// registry, so the registry must outlive the rules; an unknown species gives nullopt.
MobWire::Rules rules(const DataRegistry& reg) {
    MobWire::Rules r;
    r.levels = [&reg](const std::string& species) -> std::optional<std::pair<int64_t, int64_t>> {
        auto d = reg.mobs.get(species);
        if (!d) return std::nullopt;
        return std::pair<int64_t, int64_t>{d->level_range.first, d->level_range.second};
    };
    r.rank_bonus = PeerBounds::largest_rank_bonus(*reg.progression);
    r.boss_level_cap = reg.progression->max_level;
    // At least 1, even if the configured number is zero or negative.
    r.max_entries = static_cast<std::size_t>(std::max<int64_t>(1, reg.progression->mobs_max_alive));
    return r;
}

// Checks the bounds of each kept entry, then writes it out and reads it back under the same rules.
// Optional fields are tested only when present, and h is held against H only when both are there.
void check_snapshot(const Json& data, const MobWire::Rules& r) {
    const auto entries = MobWire::read_mobs(data, r);
    if (entries.size() > r.max_entries) __builtin_trap();
    for (const auto& e : entries) {
        if (e.n <= 0 || (e.h && *e.h < 0) || (e.h && e.H && *e.h > *e.H)) __builtin_trap();
        if (e.s && (*e.s < 0 || *e.s > MobWire::MAX_STATE)) __builtin_trap();
        if (e.p && !MobWire::in_world(*e.p)) __builtin_trap();
        auto again = MobWire::read_entry(MobWire::write_entry(e), r);
        // Comparing optionals also catches a field that was present before the write and absent
        // after it, or the reverse.
        if (!again || again->n != e.n || again->m != e.m || again->l != e.l || again->s != e.s || again->h != e.h)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::quiet_logs();
    const DataRegistry& reg = fuzz::shipped_data();
    // Built on the first input that gets here and reused for later ones.
    static const MobWire::Rules r = rules(reg);
    JsonLimits limits;
    // Parses with the nesting limit for network data instead of the default limits.
    limits.max_depth = NETWORK_JSON_DEPTH;
    const auto parsed = parse_json(fuzz::as_text(data + 1, size - 1), limits);
    if (!parsed.ok) return 0;
    const Json& v = parsed.value;
    // Byte 6 picks the snapshot again, and a remainder of 5 goes to default.
    switch (data[0] % 6) {
        case 0: check_snapshot(v, r); break;
        case 1:
            if (auto c = MobWire::read_clock(v)) {
                // The range is written as a negated test so that NaN, which fails every ordered
                // comparison, traps too; 0.0 passes and 1.0 does not.
                if (c->t && !(*c->t >= 0.0 && *c->t < 1.0)) __builtin_trap();
                if (c->v && !(*c->v >= 0.0 && *c->v <= MobWire::MAX_CLOCK_SPEED)) __builtin_trap();
                if (c->w && (*c->w < 0 || *c->w > MobWire::MAX_WEATHER)) __builtin_trap();
                for (double x : {c->o, c->r, c->m})
                    if (!(x >= 0.0 && x <= 1.0)) __builtin_trap();
            }
            break;
        case 2:
            if (auto h = MobWire::read_hit(v); h && h->d < 0) __builtin_trap();
            break;
        case 3:
            // A null result is a refusal and passes; s may be infinite here, but not NaN or
            // negative.
            if (auto e = MobWire::read_effect(v); e && (!std::isfinite(e->a) || !(e->s >= 0.0))) __builtin_trap();
            break;
        case 4:
            if (auto s = MobWire::read_shot(v); s && !MobWire::in_world(s->p)) __builtin_trap();
            break;
        default:
            if (auto h = MobWire::read_hurt(v); h && (h->d < 0 || h->n < 0 || h->to.empty())) __builtin_trap();
            break;
    }
    return 0;
}
