#pragma once
// Records by id, kept in the order they were added (the order of their data file).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace virla {

template <class T>
class OrderedMap {
public:
    using Ptr = std::shared_ptr<T>;

    // Adds under a new id; returns false (and keeps the first) when the id is taken.
    bool add(const std::string& id, Ptr value) {
        if (index_.count(id)) return false;
        index_.emplace(id, order_.size());
        order_.push_back({id, std::move(value)});
        return true;
    }
    // The record under an id, or nullptr.
    Ptr get(const std::string& id) const {
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : order_[it->second].second;
    }
    bool contains(const std::string& id) const { return index_.count(id) > 0; }
    size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    void clear() {
        order_.clear();
        index_.clear();
    }

    // Iterates (id, record) pairs in file order.
    auto begin() const { return order_.begin(); }
    auto end() const { return order_.end(); }

private:
    std::vector<std::pair<std::string, Ptr>> order_;
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace virla
