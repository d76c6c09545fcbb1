#pragma once
// Typed signals. A connection made with an owner is dropped once the owner dies,
// so handlers never run on a dead receiver.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace virla {

// Anything that can own connections or be held by a WeakRef.
class Trackable {
public:
    Trackable() = default;
    Trackable(const Trackable&) {}
    Trackable& operator=(const Trackable&) { return *this; }
    virtual ~Trackable() = default;

    // Expires when this object dies (made on first use).
    std::weak_ptr<void> life_token() const {
        if (!life_) life_ = std::make_shared<char>(0);
        return life_;
    }

protected:
    // Ends the life early (before the destructors run), so weak references and
    // connections see the object as gone while it is being torn down.
    void expire_life() { life_.reset(); }

private:
    mutable std::shared_ptr<char> life_;
};

using ConnectionId = std::uint64_t;

template <class... Args>
class Signal {
public:
    using Fn = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() {
        if (destroyed_flag_) *destroyed_flag_ = true;
    }

    // A connection that lasts as long as the signal.
    ConnectionId connect(Fn fn) { return add_(nullptr, std::move(fn), false); }
    // A connection dropped when the owner dies.
    ConnectionId connect(const Trackable* owner, Fn fn) { return add_(owner, std::move(fn), false); }
    // Runs once, then disconnects itself.
    ConnectionId connect_once(const Trackable* owner, Fn fn) { return add_(owner, std::move(fn), true); }
    // A member function of a trackable receiver.
    template <class T>
    ConnectionId connect(T* receiver, void (T::*method)(Args...)) {
        return add_(receiver, [receiver, method](Args... a) { (receiver->*method)(a...); }, false);
    }

    bool disconnect(ConnectionId id) {
        for (auto* list : {&slots_, &pending_})
            for (auto& s : *list)
                if (s.id == id && !s.dead) {
                    kill_(s);
                    return true;
                }
        return false;
    }
    void disconnect_all(const Trackable* owner) {
        if (!owner) return;
        auto token = owner->life_token();
        for (auto* list : {&slots_, &pending_})
            for (auto& s : *list)
                if (s.tracked && !s.owner.owner_before(token) && !token.owner_before(s.owner)) kill_(s);
    }
    void disconnect_all() {
        for (auto* list : {&slots_, &pending_})
            for (auto& s : *list) kill_(s);
    }
    bool is_connected(ConnectionId id) const {
        for (auto* list : {&slots_, &pending_})
            for (auto& s : *list)
                if (s.id == id) return alive_(s);
        return false;
    }
    // Live connections.
    std::size_t connection_count() const {
        std::size_t n = 0;
        for (auto* list : {&slots_, &pending_})
            for (auto& s : *list) n += alive_(s) ? 1 : 0;
        return n;
    }

    // Calls every live handler in connection order. Handlers connected during the
    // emission wait for the next one; the signal may be destroyed by a handler.
    void emit(Args... args) {
        bool destroyed = false;
        bool* outer_flag = destroyed_flag_;
        destroyed_flag_ = &destroyed;
        ++emitting_;
        const std::size_t n = slots_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Slot& s = slots_[i];
            if (s.dead) continue;
            if (s.tracked && s.owner.expired()) {
                kill_(s);
                continue;
            }
            if (s.once) kill_(s);
            // The handler may disconnect itself; keep it alive for the call.
            if (s.once) {
                Fn fn = std::move(s.fn);
                fn(args...);
            } else {
                s.fn(args...);
            }
            if (destroyed) {
                if (outer_flag) *outer_flag = true;
                return;
            }
        }
        --emitting_;
        destroyed_flag_ = outer_flag;
        if (emitting_ == 0) compact_();
    }
    void operator()(Args... args) { emit(args...); }

private:
    struct Slot {
        ConnectionId id = 0;
        Fn fn;
        std::weak_ptr<void> owner;
        bool tracked = false;
        bool once = false;
        bool dead = false;
    };

    static bool alive_(const Slot& s) { return !s.dead && !(s.tracked && s.owner.expired()); }

    void kill_(Slot& s) {
        s.dead = true;
        if (emitting_ == 0 && !s.once) s.fn = nullptr;
        dirty_ = true;
        if (emitting_ == 0) compact_();
    }

    ConnectionId add_(const Trackable* owner, Fn fn, bool once) {
        Slot s;
        s.id = ++next_id_;
        s.fn = std::move(fn);
        if (owner) {
            s.owner = owner->life_token();
            s.tracked = true;
        }
        s.once = once;
        if (emitting_ > 0) {
            pending_.push_back(std::move(s));
            dirty_ = true;
        } else {
            if (dirty_) compact_();
            slots_.push_back(std::move(s));
        }
        return next_id_;
    }

    void compact_() {
        if (!dirty_) return;
        std::size_t w = 0;
        for (std::size_t r = 0; r < slots_.size(); ++r) {
            if (!alive_(slots_[r])) continue;
            if (w != r) slots_[w] = std::move(slots_[r]);
            ++w;
        }
        slots_.resize(w);
        for (auto& p : pending_)
            if (alive_(p)) slots_.push_back(std::move(p));
        pending_.clear();
        dirty_ = false;
    }

    std::vector<Slot> slots_;
    std::vector<Slot> pending_;
    ConnectionId next_id_ = 0;
    int emitting_ = 0;
    bool dirty_ = false;
    bool* destroyed_flag_ = nullptr;
};

}  // namespace virla
