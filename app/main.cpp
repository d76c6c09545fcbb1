// Virla: launch arguments, the data check, and the program with its first scene.
#include <cstdio>

#include "app/program.h"
#include "art/art.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/platform.h"
#include "game/services/data_registry.h"
#include "game/services/lang.h"

using namespace virla;

int main(int argc, char** argv) {
    LaunchArgs::set(argc, argv);
    Resources::set_root(Resources::find_root(LaunchArgs::value("root"), platform::executable_dir()));

    if (LaunchArgs::flag("--check-data")) {
        art::install();
        DataRegistry registry;
        Lang lang;
        lang.start();
        lang.attach(registry);
        const bool ok = registry.load_all();
        if (ok) {
            std::printf("%s\n", registry.summary_line().c_str());
            std::printf("[data] datos correctos (%zu avisos)\n", registry.warnings.size());
        } else {
            std::fprintf(stderr, "[data] %s\n", registry.error_report().c_str());
        }
        return ok ? 0 : 1;
    }

    std::string why;
    int code = 1;
    std::unique_ptr<Program> program = Program::start(Program::Options{}, &why, &code);
    if (!program) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return code;
    }
    return program->run();
}
