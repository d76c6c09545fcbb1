#include "game/world/world_pack.h"

namespace virla {

namespace {
// Desktop builds ship the world region with the program.
bool g_available = true;
}

bool WorldPack::available() { return g_available; }
void WorldPack::set_mounted(bool mounted) { g_available = mounted; }

}  // namespace virla
