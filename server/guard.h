#pragma once
// What stands between the outside and an account: the allow-list as the server last read it,
// shared by the API thread and the channel relay, and the throttle of failed sign-ins.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace virla::server {

// The addresses that may play, reread from the database at most `max_age_ms` after the last
// read. Thread-safe.
class AllowList {
public:
    explicit AllowList(int64_t max_age_ms = 30'000) : max_age_ms_(max_age_ms) {}

    // true or false once the list was read; nullopt while it never was and the address is
    // not known from a sign-in.
    std::optional<bool> allowed(const std::string& email) const;
    bool stale(int64_t now_ms) const;
    void replace(std::set<std::string> lower_emails, int64_t now_ms);
    // One address as just read from the database (at a sign-in or refresh).
    void note(const std::string& email, bool allowed);
    // The next read should not wait (after a change to the allow-list tables).
    void expire();

private:
    mutable std::mutex mutex_;
    int64_t max_age_ms_;
    int64_t read_ms_ = -1;
    bool expired_ = false;
    std::set<std::string> emails_;
};

std::string lower_ascii(std::string s);

struct ThrottleOptions {
    int free_per_account = 5;     // failures before the account waits
    int free_per_address = 20;    // failures before the address waits
    int in_flight_per_address = 4;  // sign-ins of one address being checked at once
    int64_t first_wait_s = 1;     // the first wait; each further failure doubles it
    int64_t max_wait_s = 300;
    int64_t forget_after_s = 3600;  // a key with no failure for this long starts over
};

// Failed sign-ins per account and per address. An attempt counts as failed from the moment it
// is admitted until it succeeds, so a burst is throttled before any password is checked.
class SignInThrottle {
public:
    explicit SignInThrottle(ThrottleOptions options = {}) : options_(options) {}

    // 0 when the attempt may go on (it is then in flight), else the seconds to wait.
    int64_t admit(const std::string& account, const std::string& address, int64_t now_s);
    // The end of an admitted attempt. A success clears the account's failures; an abandoned
    // attempt (the password was never checked) counts neither way.
    enum class Outcome { Failed, Succeeded, Abandoned };
    void finish(const std::string& account, const std::string& address, Outcome outcome, int64_t now_s);
    // How many failures and attempts in flight these keys hold now (for ordering the checks).
    int suspicion(const std::string& account, const std::string& address) const;

private:
    struct Entry {
        int failures = 0;
        int in_flight = 0;
        int64_t last_s = 0;
    };
    int64_t wait_of(const Entry& e, int free, int64_t now_s) const;
    void forget_old(int64_t now_s);

    ThrottleOptions options_;
    std::map<std::string, Entry> accounts_, addresses_;
    int64_t last_cleanup_s_ = 0;
};

}  // namespace virla::server
