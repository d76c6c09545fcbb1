/*
 * Answers who is on the allow-list and slows down repeated sign-in attempts. AllowList locks its
 * mutex in each method and keeps addresses in lower case. SignInThrottle takes no lock, so its
 * calls must not overlap. Each attempt that admit lets in with 0 needs one finish with the same
 * account and address, or it stays in flight and keeps holding back later ones.
 */
#include "server/guard.h"

#include <algorithm>

namespace virla::server {

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::optional<bool> AllowList::allowed(const std::string& email) const {
    std::lock_guard lock(mutex_);
    // Looked up before the age test, so an address added by note is known even before the first
    // full read.
    if (emails_.count(lower_ascii(email))) return true;
    if (read_ms_ < 0) return std::nullopt;
    return false;
}

bool AllowList::stale(int64_t now_ms) const {
    std::lock_guard lock(mutex_);
    return expired_ || read_ms_ < 0 || now_ms - read_ms_ >= max_age_ms_;
}

// The whole set is swapped, including what note added. The addresses must already be in lower
// case, as lookups convert only their own side.
void AllowList::replace(std::set<std::string> lower_emails, int64_t now_ms) {
    std::lock_guard lock(mutex_);
    emails_ = std::move(lower_emails);
    read_ms_ = now_ms;
    expired_ = false;
}

// read_ms_ is left alone: one address says nothing about the age of the rest.
void AllowList::note(const std::string& email, bool allowed) {
    std::lock_guard lock(mutex_);
    if (allowed) emails_.insert(lower_ascii(email));
    else emails_.erase(lower_ascii(email));
}

void AllowList::expire() {
    std::lock_guard lock(mutex_);
    expired_ = true;
}

int64_t SignInThrottle::wait_of(const Entry& e, int free, int64_t now_s) const {
    // With 5 free, the fifth failure makes over 0 and the wait 1 s; the seventh makes it 2 and the
    // wait 4 s.
    int over = e.failures + e.in_flight - free;
    if (over < 0) return 0;
    int64_t wait = options_.first_wait_s;
    // Stopping at the maximum also keeps the doubling from overflowing after many failures.
    for (int i = 0; i < over && wait < options_.max_wait_s; ++i) wait *= 2;
    wait = std::min(wait, options_.max_wait_s);
    // Attempts in flight hold the next one back until they are answered.
    if (e.in_flight > 0) return std::max<int64_t>(wait - std::max<int64_t>(now_s - e.last_s, 0), 1);
    return std::max<int64_t>(e.last_s + wait - now_s, 0);
}

void SignInThrottle::forget_old(int64_t now_s) {
    if (now_s - last_cleanup_s_ < 60) return;
    last_cleanup_s_ = now_s;
    for (auto* table : {&accounts_, &addresses_})
        for (auto it = table->begin(); it != table->end();)
            it = it->second.in_flight == 0 && now_s - it->second.last_s >= options_.forget_after_s ? table->erase(it)
                                                                                                 : std::next(it);
}

int64_t SignInThrottle::admit(const std::string& account, const std::string& address, int64_t now_s) {
    forget_old(now_s);
    std::string key = lower_ascii(account);
    // The sweep above must come first, since it could erase these entries; later insertions leave
    // std::map references valid.
    Entry& a = accounts_[key];
    Entry& d = addresses_[address];
    // The sweep runs at most once a minute, so an outdated entry can still be here and is reset by
    // hand.
    for (Entry* e : {&a, &d})
        if (e->in_flight == 0 && e->failures > 0 && now_s - e->last_s >= options_.forget_after_s) e->failures = 0;
    int64_t wait = std::max(wait_of(a, options_.free_per_account, now_s), wait_of(d, options_.free_per_address, now_s));
    if (d.in_flight >= options_.in_flight_per_address) wait = std::max<int64_t>(wait, 1);
    // A refused attempt leaves last_s unchanged, so asking again does not lengthen the wait.
    if (wait > 0) return wait;
    ++a.in_flight;
    ++d.in_flight;
    a.last_s = d.last_s = now_s;
    return 0;
}

void SignInThrottle::finish(const std::string& account, const std::string& address, Outcome outcome,
                            int64_t now_s) {
    Entry& a = accounts_[lower_ascii(account)];
    Entry& d = addresses_[address];
    for (Entry* e : {&a, &d}) {
        e->in_flight = std::max(e->in_flight - 1, 0);
        if (outcome == Outcome::Failed) {
            ++e->failures;
            e->last_s = now_s;
        }
    }
    // Only the account is cleared; the address keeps its failures, which may belong to other
    // accounts.
    if (outcome == Outcome::Succeeded) a.failures = 0;
}

int SignInThrottle::suspicion(const std::string& account, const std::string& address) const {
    int n = 0;
    // find is used because [] would add an entry for each key asked about.
    if (auto it = accounts_.find(lower_ascii(account)); it != accounts_.end())
        n += it->second.failures + it->second.in_flight;
    if (auto it = addresses_.find(address); it != addresses_.end()) n += it->second.failures + it->second.in_flight;
    return n;
}

}  // namespace virla::server
