#pragma once
// A reference that answers whether its object still lives.
#include <memory>

#include "engine/scene/signal.h"

namespace virla {

template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* object) { reset(object); }  // NOLINT: implicit on purpose

    void reset(T* object = nullptr) {
        ptr_ = object;
        life_ = object ? static_cast<const Trackable*>(object)->life_token() : std::weak_ptr<void>();
    }
    WeakRef& operator=(T* object) {
        reset(object);
        return *this;
    }

    // The object, or null once it has died (or nothing was set).
    T* get() const { return life_.expired() ? nullptr : ptr_; }
    bool valid() const { return !life_.expired(); }
    explicit operator bool() const { return valid(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool operator==(const T* other) const { return get() == other; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> life_;
};

}  // namespace virla
