#include <cstdio>

#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/platform.h"

int main(int argc, char** argv) {
    virla::LaunchArgs::set(argc, argv);
    virla::Resources::set_root(
        virla::Resources::find_root(virla::LaunchArgs::value("root"), virla::platform::executable_dir()));
    return 0;
}
