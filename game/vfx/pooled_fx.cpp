#include "game/vfx/pooled_fx.h"

namespace virla {

PooledFx::PooledFx(std::string name) : Node3D(std::move(name)) { set_idle_(true); }

void PooledFx::set_idle_(bool idle) {
    set_visible(!idle);
    set_process(!idle);
    set_physics_process(!idle);
    // Children (particles) rest with the effect.
    set_process_mode(idle ? ProcessMode::DISABLED : ProcessMode::INHERIT);
}

void PooledFx::start() {
    active = true;
    set_idle_(false);
}

void PooledFx::finish() {
    active = false;
    set_idle_(true);
}

void PooledFx::process(double delta) {
    if (!active) return;
    age_ += delta;
    tick(delta);
}

CombatFx::CombatFx(std::string name) : Node3D(std::move(name)) {}

PooledFx* CombatFx::take_(std::type_index type, const std::function<std::unique_ptr<PooledFx>()>& make) {
    auto& list = pools_[type];
    for (PooledFx* fx : list)
        if (!fx->active) return fx;
    PooledFx* fx = add_child(make());
    list.push_back(fx);
    return fx;
}

std::pair<int, int> CombatFx::counts() const {
    int playing = 0, held = 0;
    for (const auto& [type, list] : pools_) {
        held += static_cast<int>(list.size());
        for (const PooledFx* fx : list) playing += fx->active ? 1 : 0;
    }
    return {playing, held};
}

}  // namespace virla
