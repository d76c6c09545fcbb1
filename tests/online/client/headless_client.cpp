// The headless player the online tests start as other processes: the shipped data, the world
// named by the fourth argument (a session without a world when none is named) and the
// conversation of client/headless.h.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "art/art.h"
#include "client/headless.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "game/services/data_registry.h"
#include "game/world/goose_event.h"

int main(int argc, char** argv) {
    using namespace virla;
    const std::string world = argc > 4 ? argv[4] : "session";
    if (argc < 4 || (world != "session" && world != "mirror" && world != "shared" && world != "goose" &&
                      world != "lagoon")) {
        std::fprintf(stderr, "uso: %s <dirección> <clave> <carpeta> [session|mirror|shared|goose|lagoon]\n", argv[0]);
        return 2;
    }
    std::ios::sync_with_stdio(false);
    Resources::set_root(VIRLA_SOURCE_DIR);
    if (world == "shared" || world == "goose" || world == "lagoon") art::install();
    DataRegistry data;
    {
        log::Quiet quiet;
        if (!data.load_all(std::string(VIRLA_SOURCE_DIR) + "/data")) {
            std::cerr << data.error_report() << "\n";
            return 1;
        }
    }
    DataRegistry::instance = &data;
    if (world == "goose") GooseEvent::install();
    std::unique_ptr<headless::Headless> player;
    if (world == "mirror") player = headless::mirror_world(data, argv[1], argv[2], argv[3]);
    else if (world == "shared") player = headless::shared_world(data, argv[1], argv[2], argv[3]);
    else if (world == "goose") player = headless::goose_world(data, argv[1], argv[2], argv[3]);
    else if (world == "lagoon") player = headless::lagoon_world(data, argv[1], argv[2], argv[3]);
    else player = headless::session_world(data, argv[1], argv[2], argv[3]);
    headless::serve(*player);
    return 0;
}
