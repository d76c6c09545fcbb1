#pragma once
// Floating combat texts as the fight raises them: damage and blocks, gains (heals,
// experience, quest counts, skill names) and the ticks of a burn, each over the body it
// rises from. The world-text canvas registers itself as where they show; until one
// does they go nowhere.
#include <cstdint>
#include <string>

#include "engine/render/types.h"

namespace virla {

class Node3D;

struct CombatText {
    struct Sink {
        void (*damage)(Node3D* target, int64_t amount, bool crit, bool on_player);
        void (*block)(Node3D* target, int64_t amount);
        void (*gain)(Node3D* target, const std::string& text, Color color, double delay);
        void (*tick)(Node3D* target, int64_t amount, Color color);
    };
    static inline Sink sink{nullptr, nullptr, nullptr, nullptr};

    static void damage(Node3D* target, int64_t amount, bool crit, bool on_player) {
        if (sink.damage && target) sink.damage(target, amount, crit, on_player);
    }
    static void block(Node3D* target, int64_t amount) {
        if (sink.block && target) sink.block(target, amount);
    }
    static void gain(Node3D* target, const std::string& text, Color color, double delay = 0.0) {
        if (sink.gain && target) sink.gain(target, text, color, delay);
    }
    static void tick(Node3D* target, int64_t amount, Color color) {
        if (sink.tick && target) sink.tick(target, amount, color);
    }
};

}  // namespace virla
