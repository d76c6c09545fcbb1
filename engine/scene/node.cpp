/*
 * Implements the ownership tree of nodes and the order in which they enter, become ready and
 * leave. A parent owns its children and keeps a name index beside the child list, so adding,
 * removing and renaming must update both. Entering runs from parent to children, while ready and
 * exit run children first. Callbacks may change the tree while it is being walked, so the walks
 * use indices and check tree_ again after calling out. A shared stack of running nodes lets
 * free_now defer a deletion that would destroy a node still executing.
 */
#include "engine/scene/node.h"

#include <algorithm>

#include "engine/scene/scene_tree.h"

namespace virla {

namespace {
std::uint64_t g_auto_name = 0;
std::vector<const Node*> g_running;  // nodes whose callbacks are on the stack
}  // namespace

// Scopes must end in the reverse order of their creation, as locals do, since the destructor pops
// the last entry whatever node it was made for.
Node::CallbackScope::CallbackScope(const Node* node) { g_running.push_back(node); }
Node::CallbackScope::~CallbackScope() { g_running.pop_back(); }

bool Node::is_in_callback() const {
    // Ancestors of a running node count as well, because deleting one would delete the running
    // node with it.
    for (const Node* r : g_running)
        if (r == this || is_ancestor_of(r)) return true;
    return false;
}

void Node::set_meta(const std::string& key, std::string value) {
    for (auto& [k, v] : meta_)
        if (k == key) {
            v = std::move(value);
            return;
        }
    meta_.emplace_back(key, std::move(value));
}

bool Node::has_meta(std::string_view key) const {
    for (const auto& [k, v] : meta_)
        if (k == key) return true;
    return false;
}

std::string Node::get_meta(std::string_view key, std::string_view fallback) const {
    for (const auto& [k, v] : meta_)
        if (k == key) return v;
    return std::string(fallback);
}

void Node::remove_meta(std::string_view key) {
    meta_.erase(std::remove_if(meta_.begin(), meta_.end(), [&](const auto& kv) { return kv.first == key; }), meta_.end());
}

Node::Node(std::string name) : name_(std::move(name)) {
    if (name_.empty()) name_ = "@Node" + std::to_string(++g_auto_name);
    set_no_frame_callbacks(typeid(Node));
}

Node::~Node() {
    // Reached outside the normal paths (the tree's teardown has already run the
    // exit notices): just make sure the tree forgets this node.
    if (tree_) tree_->node_exiting_(this);
    expire_life();
    children_.clear();
}

void Node::set_name(std::string name) {
    if (name.empty()) name = "@Node" + std::to_string(++g_auto_name);
    if (!parent_) {
        name_ = std::move(name);
        return;
    }
    // Passing this as the exception lets a node keep its own current name without getting a
    // suffix.
    std::string unique = parent_->unique_child_name_(name, this);
    // Must come before name_ changes, since the index entry is looked up by the old name.
    parent_->unindex_name_(this);
    name_ = std::move(unique);
    parent_->index_name_(this);
}

std::string Node::unique_child_name_(const std::string& wanted, const Node* except) {
    if (!names_) names_ = std::make_unique<NameIndex>();
    auto taken = [&](const std::string& n) {
        auto it = names_->by_name.find(n);
        return it != names_->by_name.end() && it->second != except;
    };
    if (!taken(wanted)) return wanted;
    int& next = names_->next_suffix[wanted];
    // Suffixes start at 2. With "Mob" and "Mob2" present, the next "Mob" becomes "Mob3" and 3 is
    // remembered, so a later one starts its search there instead of at 2.
    for (int i = std::max(next, 2);; ++i) {
        std::string candidate = wanted + std::to_string(i);
        if (!taken(candidate)) {
            next = i;
            return candidate;
        }
    }
}

void Node::index_name_(Node* child) {
    if (!names_) names_ = std::make_unique<NameIndex>();
    names_->by_name[child->name_] = child;
}

void Node::unindex_name_(Node* child) {
    if (!names_) return;
    auto it = names_->by_name.find(child->name_);
    // The entry is left alone if it belongs to another child, so a sibling cannot lose its place
    // in the index.
    if (it == names_->by_name.end() || it->second != child) return;
    names_->by_name.erase(it);
    // The freed name may be a suffixed one ("Mob12": "Mob" + 12 or "Mob1" + 2): lower
    // the remembered suffix of each base it can come from.
    const std::string& n = child->name_;
    std::size_t digits = n.size();
    while (digits > 0 && n[digits - 1] >= '0' && n[digits - 1] <= '9') --digits;
    // Tries each split inside the trailing digits, but at most the last nine characters, so that
    // stoi cannot overflow an int.
    for (std::size_t at = std::max(digits, n.size() > 9 ? n.size() - 9 : 0); at < n.size(); ++at) {
        // Generated suffixes have no leading zero, and a split at 0 would leave an empty base
        // name.
        if (n[at] == '0' || at == 0) continue;
        auto memo = names_->next_suffix.find(n.substr(0, at));
        if (memo == names_->next_suffix.end()) continue;
        const int k = std::stoi(n.substr(at));
        if (k >= 2 && k < memo->second) memo->second = k;
    }
}

std::string Node::path() const {
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
    std::string out = tree_ ? "/" : "";
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) out += '/';
        out += (*it)->name_;
    }
    return out;
}

bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* n = other ? other->parent_ : nullptr; n; n = n->parent_)
        if (n == this) return true;
    return false;
}

void Node::add_child_node_(std::unique_ptr<Node> child) {
    if (!child) return;
    Node* c = child.get();
    if (c == this || c->is_ancestor_of(this)) {
        child.release();  // a cycle: the node stays owned where it already is
        return;
    }
    c->parent_ = this;
    // The name is settled before the child is indexed; indexing a duplicate would overwrite the
    // sibling's entry.
    c->name_ = unique_child_name_(c->name_, c);
    index_name_(c);
    children_.push_back(std::move(child));
    c->parent_changed();
    // Under a parent outside any tree nothing runs yet; the child enters later, together with that
    // parent.
    if (tree_) {
        tree_->order_dirty_();
        c->propagate_enter_(tree_);
        // An enter callback may have taken the child out again, in which case ready is left for a
        // later entry.
        if (c->tree_) c->propagate_ready_();
    }
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    if (!child || child->parent_ != this) return nullptr;
    // Exit notices run while the child is still attached, so handlers can still reach its parent
    // and the tree.
    if (child->tree_) child->propagate_exit_();
    // The exit notices may have moved things around: look the child up again.
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& p) { return p.get() == child; });
    // A handler has already moved the child elsewhere, so there is nothing left here to hand back.
    if (it == children_.end()) return nullptr;
    std::unique_ptr<Node> out = std::move(*it);
    children_.erase(it);
    unindex_name_(out.get());
    out->parent_ = nullptr;
    out->parent_changed();
    if (tree_) tree_->order_dirty_();
    return out;
}

void Node::reparent(Node* new_parent) {
    // Moving under itself or one of its own descendants is refused, as it would form a cycle.
    if (!new_parent || new_parent == parent_ || new_parent == this || is_ancestor_of(new_parent)) return;
    if (!parent_) return;  // a node without a parent is owned elsewhere
    auto self = parent_->remove_child(this);
    // This is a full remove and add: exit and enter run even within one tree, and the name may
    // gain a suffix among its new siblings. ready does not run a second time.
    if (self) new_parent->add_child(std::move(self));
}

void Node::move_child(Node* c, int to_index) {
    int from = c ? c->index() : -1;
    if (from < 0 || c->parent_ != this) return;
    // to_index is the final position, counted after removal: moving A to 2 in A, B, C gives B, C,
    // A. Negative values clamp to the front and do not count from the end.
    to_index = std::clamp(to_index, 0, child_count() - 1);
    if (from == to_index) return;
    auto p = std::move(children_[from]);
    children_.erase(children_.begin() + from);
    children_.insert(children_.begin() + to_index, std::move(p));
    if (tree_) tree_->order_dirty_();
}

Node* Node::child(int i) const {
    // Negative indices count from the end: with three children -1 is the last one, and -4 becomes
    // -1 and yields null.
    if (i < 0) i += child_count();
    return (i >= 0 && i < child_count()) ? children_[i].get() : nullptr;
}

int Node::index() const {
    if (!parent_) return -1;
    for (int i = 0; i < parent_->child_count(); ++i)
        if (parent_->children_[i].get() == this) return i;
    return -1;
}

Node* Node::find_child(std::string_view name, bool recursive) const {
    // Direct children are checked before any subtree, so a direct match wins over a deeper one
    // under an earlier sibling.
    if (names_) {
        auto it = names_->by_name.find(std::string(name));
        if (it != names_->by_name.end()) return it->second;
    }
    if (recursive)
        for (const auto& c : children_)
            if (Node* n = c->find_child(name, true)) return n;
    return nullptr;
}

Node* Node::get_node(std::string_view p) const {
    const Node* at = this;
    // An absolute path starts at the topmost ancestor, even outside a tree, and its first part
    // must be that node's name. For "/root/a", "root" is checked here and "a" is left for the
    // loop.
    if (!p.empty() && p.front() == '/') {
        while (at->parent_) at = at->parent_;
        p.remove_prefix(1);
        auto slash = p.find('/');
        std::string_view first = p.substr(0, slash);
        if (first != at->name_) return nullptr;
        p = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
    }
    while (!p.empty()) {
        auto slash = p.find('/');
        std::string_view part = p.substr(0, slash);
        p = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
        // Empty parts are skipped, so "a//b" equals "a/b" and an empty path returns this node.
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            at = at->parent_;
        } else {
            at = at->find_child(part);
        }
        if (!at) return nullptr;
    }
    return const_cast<Node*>(at);
}

void Node::add_to_group(const std::string& group) {
    if (group.empty() || is_in_group(group)) return;
    groups_.push_back(group);
    if (tree_) tree_->group_added_(this, group);
}

void Node::remove_from_group(std::string_view group) {
    auto it = std::find(groups_.begin(), groups_.end(), group);
    if (it == groups_.end()) return;
    // The tree is told before the erase because group may be a view of the very string being
    // removed.
    if (tree_) tree_->group_removed_(this, group);
    groups_.erase(it);
}

bool Node::is_in_group(std::string_view group) const {
    return std::find(groups_.begin(), groups_.end(), group) != groups_.end();
}

void Node::set_process_mode(ProcessMode mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    // Descendants that inherit resolve to this mode too, so the tree has to work out its cached
    // modes again.
    if (tree_) tree_->order_dirty_();
}

ProcessMode Node::effective_process_mode() const {
    for (const Node* n = this; n; n = n->parent_)
        if (n->mode_ != ProcessMode::INHERIT) return n->mode_;
    // Reached when every node up to the topmost one inherits.
    return ProcessMode::PAUSABLE;
}

bool Node::can_process() const {
    if (!tree_) return false;
    switch (effective_process_mode()) {
        case ProcessMode::ALWAYS: return true;
        case ProcessMode::DISABLED: return false;
        case ProcessMode::WHEN_PAUSED: return tree_->paused();
        default: return !tree_->paused();
    }
}

void Node::queue_free() {
    if (queued_free_) return;
    SceneTree* t = tree_ ? tree_ : SceneTree::current();
    // Without any tree the request is dropped and the flag stays clear, so a later call can still
    // succeed.
    if (!t) return;
    queued_free_ = true;
    t->queue_free_(this);
}

void Node::free_now() {
    if (!parent_) return;  // owned by whoever holds it
    if (is_in_callback()) {
        // Deleting now would pull the node out from under the running callback.
        SceneTree* t = tree_ ? tree_ : SceneTree::current();
        // With no tree to queue on, the node stays alive.
        if (!t) return;
        queued_free_ = true;
        t->queue_free_(this);
        return;
    }
    auto self = parent_->remove_child(this);
    // An exit handler took the node elsewhere, and its new holder now decides its lifetime.
    if (!self) return;
    self->expire_life();
    self.reset();
}

void Node::call_deferred(std::function<void()> fn) {
    SceneTree* t = tree_ ? tree_ : SceneTree::current();
    if (!t) {
        // With no tree to hold the call until the frame ends, it runs immediately.
        fn();
        return;
    }
    t->defer_for_(this, std::move(fn));
}

std::shared_ptr<Tween> Node::create_tween() {
    auto tw = std::make_shared<Tween>();
    tw->bind(this);
    SceneTree* t = tree_ ? tree_ : SceneTree::current();
    if (t) t->add_tween(tw);
    return tw;
}

void Node::propagate_enter_(SceneTree* tree) {
    tree_ = tree;
    tree->node_entered_(this);
    {
        CallbackScope scope(this);
        enter_tree();
        tree_entered.emit();
    }
    if (parent_ && tree_) parent_->child_entered.emit(this);
    // The size is read again on each pass because callbacks can add or remove children. A child
    // added by a callback has already entered and is skipped, and the loop stops if this node was
    // taken out.
    for (std::size_t i = 0; i < children_.size() && tree_; ++i)
        if (!children_[i]->tree_) children_[i]->propagate_enter_(tree);
}

void Node::propagate_ready_() {
    for (std::size_t i = 0; i < children_.size() && tree_; ++i)
        if (children_[i]->tree_) children_[i]->propagate_ready_();
    if (!ready_done_ && tree_) {
        // Set before the call, so re-entering the tree from within ready cannot start it again.
        ready_done_ = true;
        CallbackScope scope(this);
        ready();
        ready_done.emit();
    }
}

void Node::propagate_exit_() {
    for (std::size_t i = children_.size(); i-- > 0;)
        if (i < children_.size() && children_[i]->tree_) children_[i]->propagate_exit_();
    if (!tree_) return;
    {
        CallbackScope scope(this);
        tree_exiting.emit();
        exit_tree();
    }
    if (parent_) parent_->child_exiting.emit(this);
    if (tree_) tree_->node_exiting_(this);
    // Cleared last, so that tree() still works in exit_tree and in the handlers before it.
    tree_ = nullptr;
}

}  // namespace virla
