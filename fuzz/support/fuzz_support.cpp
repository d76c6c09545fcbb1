/*
 * Silences the log and loads the source tree's data folder once, keeping that registry for the
 * life of the process so that later inputs reuse it; a failed load prints its report and aborts.
 */
#include "fuzz/support/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "core/util/log.h"
#include "game/services/data_registry.h"

namespace virla::fuzz {

void quiet_logs() {
    log::set_sink([](log::Level, const std::string&) {});
}

const DataRegistry& shipped_data() {
    static DataRegistry* reg = [] {
        quiet_logs();
        auto* r = new DataRegistry();
        r->set_asset_query([](const std::string&) { return true; });
        if (!r->load_all(std::string(VIRLA_SOURCE_DIR) + "/data")) {
            std::fprintf(stderr, "fuzz: the shipped data does not load\n%s\n", r->error_report().c_str());
            std::abort();
        }
        return r;
    }();
    return *reg;
}

}  // namespace virla::fuzz
