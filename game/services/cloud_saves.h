#pragma once
// Cloud copies of the save slots. Until the online service exists this is the
// signed-out form: every call does nothing, as it does outside a sign-in.
#include <functional>

namespace virla {

class CloudSaves {
public:
    // The cloud copies of the run; null when nobody set them up.
    static CloudSaves* instance;

    virtual ~CloudSaves() = default;

    // Sends the slot's file to the backend in the background; nothing outside a
    // sign-in or for a negative index.
    virtual void upload(int index);
    // Drops the slot's cloud copy; nothing outside a sign-in.
    virtual void forget(int index);

    // Whether an account is signed in (the online service answers; false without it).
    bool logged_in() const { return logged_in_ ? logged_in_() : false; }
    void set_sign_in_query(std::function<bool()> query) { logged_in_ = std::move(query); }

private:
    std::function<bool()> logged_in_;
};

}  // namespace virla
