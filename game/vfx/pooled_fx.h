#pragma once
// Pooled effects: an effect is taken from its pool by class, played, and
// switches itself off when its time is over, ready for the next play.
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/scene/node3d.h"

namespace virla {

class PooledFx : public Node3D {
public:
    explicit PooledFx(std::string name = "PooledFx");

    // Playing now.
    bool active = false;
    // Seconds since the current play started.
    double age() const { return age_; }

    // Shows the effect and runs its per-frame update (a play calls it last). The physics
    // step stays off: an effect that moves in it switches it on itself.
    void start();
    // Ends the play: hides the effect's meshes and stops its ageing. Particles already in
    // the air play out (no new ones are emitted); then the whole effect rests.
    void finish();
    // Finished but still drawing particles that have not died yet.
    bool draining() const { return draining_; }

protected:
    // One frame of a playing effect, after the age has grown by `delta`.
    virtual void tick(double delta) = 0;
    void process(double delta) final;
    void reset_age() { age_ = 0.0; }
    void set_age(double a) { age_ = a; }

private:
    void set_idle_(bool idle);
    void show_hidden_();
    bool particles_alive_() const;
    double age_ = 0.0;
    bool draining_ = false;
    std::vector<Node3D*> hidden_;
};

class CombatFx : public Node3D {
public:
    explicit CombatFx(std::string name = "CombatFx");

    // The first idle instance of T in creation order, else a new one added to the pool.
    // Not yet active: the caller plays it in the same step.
    template <class T>
    T* take() {
        static_assert(std::is_base_of_v<PooledFx, T>, "pooled effects derive from PooledFx");
        return static_cast<T*>(take_(std::type_index(typeid(T)), [] { return std::make_unique<T>(); }));
    }

    // Effects playing now and effects held.
    std::pair<int, int> counts() const;
    // Instances held for one class.
    template <class T>
    int held() const {
        auto it = pools_.find(std::type_index(typeid(T)));
        return it == pools_.end() ? 0 : static_cast<int>(it->second.size());
    }

private:
    PooledFx* take_(std::type_index type, const std::function<std::unique_ptr<PooledFx>()>& make);
    std::map<std::type_index, std::vector<PooledFx*>> pools_;
};

}  // namespace virla
