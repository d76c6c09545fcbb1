// The maker's version file: JSON text, then the version and page fields.
#include "core/util/json.h"
#include "game/net/version_check.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    virla::fuzz::quiet_logs();
    const auto text = virla::fuzz::as_text(data, size);
    (void)virla::GameVersion::parse(text);
    (void)virla::GameVersion::is_newer(text, "1.2.3");
    const auto r = virla::parse_json(text);
    if (r.ok) {
        for (const char* lang : {"es", "pt", "en"}) (void)virla::GameVersion::read_info(r.value, lang);
    }
    return 0;
}
