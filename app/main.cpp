// Virla: launch arguments, the data check, and the program with its first scene.
#include <cstdio>

#include "app/program.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/platform.h"

using namespace virla;

int main(int argc, char** argv) {
    // The arguments are stored first because the root lookup and the data check below read them
    // back.
    LaunchArgs::set(argc, argv);
    Resources::set_root(Resources::find_root(LaunchArgs::value("root"), platform::executable_dir()));

    if (LaunchArgs::flag("--check-data")) return Program::check_data(stdout, stderr);

    std::string why;
    // Stays 1 unless start sets it: 2 when no window can be shown, 1 for invalid data or a window
    // that fails to open.
    int code = 1;
    std::unique_ptr<Program> program = Program::start(Program::Options{}, &why, &code);
    if (!program) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return code;
    }
    return program->run();
}
