/*
 * Polls the night source a few times a second, turns a change into the shared night flag, and
 * fades a shared glow towards it on each frame. The flag and the glow are static, so other code
 * reads them without finding the node; entering and leaving the tree both reset them. A change
 * reaches the mobs first and the event bus afterwards.
 */
#include "game/mobs/mob_night.h"

#include <algorithm>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/notices.h"
#include "game/mobs/boss_director.h"
#include "game/mobs/mob.h"
#include "game/services/event_bus.h"
#include "game/services/world_clock.h"

namespace virla {

bool MobNight::active = false;
float MobNight::glow = 0.0f;

MobNight::MobNight(std::string name) : Node(std::move(name)) {
    // Without a world clock this reads as day.
    clock_night = [] { return WorldClock::instance && WorldClock::instance->is_night(); };
}

void MobNight::enter_tree() {
    active = false;
    glow = 0.0f;
    first_ = true;
    check_in_ = 0.0;
    BossDirector::ensure(this);
    for (const auto& [name, make] : event_makers) make(this);
    // The banner that tells nightfall and dawn.
    if (!find_child("NightNotice")) make_child<NightNotice>()->night = this;
}

void MobNight::exit_tree() {
    active = false;
    glow = 0.0f;
}

void MobNight::process(double delta) {
    check_in_ -= delta;
    if (check_in_ <= 0.0) {
        check_in_ = CHECK_EVERY;
        bool night = enabled && clock_night && clock_night();
        if (night != active || first_) apply_(night);
    }
    float want = active ? 1.0f : 0.0f;
    // The step is linear: a 0.1 s frame moves the glow by 0.1 / 2.5 = 0.04, and the min and max
    // below stop it from passing the target.
    float step = static_cast<float>(delta / FADE);
    float next = glow < want ? std::min(want, glow + step) : std::max(want, glow - step);
    if (next != glow) {
        glow = next;
        if (tree())
            for (Node* n : tree()->nodes_in_group("mobs"))
                if (auto* m = dynamic_cast<Mob*>(n)) m->set_night_glow(glow);
    }
}

void MobNight::apply_(bool night) {
    bool first = first_;
    first_ = false;
    // A first check by day ends here, as the flag was already reset to false, so no dawn is
    // announced.
    if (night == active) return;
    active = night;
    // Entering a world where it is already night skips the fade and starts at full glow.
    if (first && night) glow = 1.0f;
    if (tree())
        for (Node* n : tree()->nodes_in_group("mobs"))
            if (auto* m = dynamic_cast<Mob*>(n)) {
                m->set_night(night);
                m->set_night_glow(glow);
            }
    log::info(strf("[night] %s: los enemigos de la región %s",
                   {night ? "cae la noche" : "amanece", night ? "son más fuertes" : "vuelven a la normalidad"}));
    // Emitted last, so listeners find the flag and the present mobs already switched.
    if (EventBus::instance) {
        if (night) EventBus::instance->night_fell.emit();
        else EventBus::instance->dawn_broke.emit();
    }
}

}  // namespace virla
