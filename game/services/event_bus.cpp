/*
 * Defines the shared bus pointer, null until something assigns it.
 */
#include "game/services/event_bus.h"

namespace virla {

EventBus* EventBus::instance = nullptr;

}  // namespace virla
