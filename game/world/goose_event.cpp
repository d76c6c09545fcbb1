#include "game/world/goose_event.h"

#include "game/mobs/mob_night.h"

namespace virla {

GooseEvent* GooseEvent::instance = nullptr;

GooseEvent::~GooseEvent() {
    if (instance == this) instance = nullptr;
}

void GooseEvent::exit_tree() {
    if (instance == this) instance = nullptr;
}

GooseEvent* GooseEvent::ensure(Node* parent) {
    if (instance && instance->is_inside_tree()) return instance;
    if (!parent) return nullptr;
    return parent->make_child<GooseEvent>();
}

void GooseEvent::install() {
    MobNight::event_makers["goose"] = [](Node* night) { ensure(night); };
}

}  // namespace virla
