// Sectioned settings files ("settings.cfg" and the others): parse, write, parse again.
#include "engine/io/config_file.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    virla::fuzz::quiet_logs();
    virla::ConfigFile file("unused.cfg");
    file.parse(virla::fuzz::as_text(data, size));
    const std::string written = file.to_text();
    virla::ConfigFile again("unused.cfg");
    again.parse(written);
    // What was kept must survive a write and a read unchanged.
    if (again.to_text() != written) __builtin_trap();
    return 0;
}
