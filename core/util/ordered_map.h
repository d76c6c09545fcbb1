#pragma once
// Records by id, kept in the order they were added (the order of their data file).
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace virla {

// Hash that lets a map keyed by std::string be searched with a string_view.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <class T>
class OrderedMap {
public:
    using Ptr = std::shared_ptr<T>;

    // Adds under a new id; returns false (and keeps the first) when the id is taken.
    bool add(const std::string& id, Ptr value) {
        if (contains(id)) return false;
        index_.emplace(id, order_.size());
        order_.push_back({id, std::move(value)});
        return true;
    }
    // The record under an id, or nullptr.
    Ptr get(std::string_view id) const {
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : order_[it->second].second;
    }
    bool contains(std::string_view id) const { return index_.find(id) != index_.end(); }
    // The ids in file order.
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        out.reserve(order_.size());
        for (const auto& e : order_) out.push_back(e.first);
        return out;
    }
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
    std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> index_;
};

}  // namespace virla
