#include "game/world/goose_event.h"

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

}  // namespace virla
