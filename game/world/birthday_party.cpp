#include "game/world/birthday_party.h"

#include "game/mobs/mob_night.h"

namespace virla {

BirthdayParty* BirthdayParty::instance = nullptr;

BirthdayParty::~BirthdayParty() {
    if (instance == this) instance = nullptr;
}

void BirthdayParty::exit_tree() {
    if (instance == this) instance = nullptr;
}

BirthdayParty* BirthdayParty::ensure(Node* parent) {
    if (instance && instance->is_inside_tree()) return instance;
    if (!parent) return nullptr;
    return parent->make_child<BirthdayParty>();
}

void BirthdayParty::install() {
    MobNight::event_makers["birthday"] = [](Node* night) { ensure(night); };
}

}  // namespace virla
