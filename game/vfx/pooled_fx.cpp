/*
 * Runs the life cycle of pooled effects: idle, active, draining while leftover particles die, then
 * idle again. CombatFx owns the instances as children and keeps borrowed pointers to them by type,
 * handing out the first inactive one.
 */
#include "game/vfx/pooled_fx.h"

#include "engine/render/nodes.h"

namespace virla {

PooledFx::PooledFx(std::string name) : Node3D(std::move(name)) { set_idle_(true); }

void PooledFx::set_idle_(bool idle) {
    set_visible(!idle);
    set_process(!idle);
    set_physics_process(false);
    // Children (particles) rest with the effect.
    set_process_mode(idle ? ProcessMode::DISABLED : ProcessMode::INHERIT);
}

// Undoes only what finish hid, so children an effect had hidden itself stay hidden.
void PooledFx::show_hidden_() {
    for (Node3D* n : hidden_) n->set_visible(true);
    hidden_.clear();
}

bool PooledFx::particles_alive_() const {
    for (const auto& c : children())
        if (auto* p = dynamic_cast<const CpuParticles3D*>(c.get()); p && p->visible() && p->system.alive_count() > 0)
            return true;
    return false;
}

void PooledFx::start() {
    active = true;
    draining_ = false;
    show_hidden_();
    set_idle_(false);
}

void PooledFx::finish() {
    active = false;
    show_hidden_();
    draining_ = false;
    // Meshes are hidden one by one because hiding the root would also hide the particles still in
    // the air.
    for (const auto& c : children()) {
        auto* n = dynamic_cast<Node3D*>(c.get());
        if (!n || !n->visible()) continue;
        if (auto* p = dynamic_cast<CpuParticles3D*>(n); p && p->system.alive_count() > 0) {
            p->set_emitting(false);
            draining_ = true;
            continue;
        }
        n->set_visible(false);
        hidden_.push_back(n);
    }
    if (draining_) {
        // Only the particles' own update runs on; this one waits for the last to die.
        set_process(true);
        set_physics_process(false);
        return;
    }
    // With nothing left to drain, the children get their visibility back under a hidden root,
    // ready for the next play.
    show_hidden_();
    set_idle_(true);
}

void PooledFx::process(double delta) {
    if (!active) {
        if (draining_ && !particles_alive_()) {
            draining_ = false;
            show_hidden_();
            set_idle_(true);
        }
        return;
    }
    // The age grows first, so tick sees the current frame's time and may call finish.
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
