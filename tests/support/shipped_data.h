#pragma once
// The shipped data folder, read once per test program and shared by its fixtures (each
// fixture puts back what its tests change in it).
#include <gtest/gtest.h>

#include <string>

#include "core/util/log.h"
#include "game/services/data_registry.h"

namespace virla::test_support {

inline DataRegistry* shipped_data() {
    static DataRegistry* shared = [] {
        auto* r = new DataRegistry();
        log::Quiet quiet;
        const bool ok = r->load_all(std::string(VIRLA_SOURCE_DIR) + "/data");
        EXPECT_TRUE(ok) << r->error_report();
        return r;
    }();
    return shared;
}

}  // namespace virla::test_support
