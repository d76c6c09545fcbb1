// Virla: start-up of the global services and the first scene.
#include <cstdio>

#include "art/art.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/platform.h"
#include "game/services/data_registry.h"

using namespace virla;

int main(int argc, char** argv) {
    LaunchArgs::set(argc, argv);
    Resources::set_root(Resources::find_root(LaunchArgs::value("root"), platform::executable_dir()));
    art::install();

    static DataRegistry registry;
    DataRegistry::instance = &registry;
    const bool check_only = LaunchArgs::flag("--check-data");
    if (check_only) {
        const bool ok = registry.load_all();
        if (ok) {
            std::printf("%s\n", registry.summary_line().c_str());
            std::printf("[data] datos correctos (%zu avisos)\n", registry.warnings.size());
        } else {
            std::fprintf(stderr, "[data] %s\n", registry.error_report().c_str());
        }
        return ok ? 0 : 1;
    }
    if (!registry.start()) return 1;
    return 0;
}
