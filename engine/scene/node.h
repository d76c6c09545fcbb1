#pragma once
// The scene tree's object: a named node with children, groups, per-frame and
// fixed-step callbacks, input callbacks and deferred freeing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/input/input_event.h"
#include "engine/scene/signal.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class SceneTree;
class Tween;

// Whether a node runs while the tree is paused.
enum class ProcessMode {
    INHERIT,      // as the parent (the root counts as PAUSABLE)
    PAUSABLE,     // only while not paused
    WHEN_PAUSED,  // only while paused
    ALWAYS,       // paused or not
    DISABLED,     // never
};

class Node : public Trackable {
public:
    explicit Node(std::string name = "");
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // --- Name and place ---
    const std::string& name() const { return name_; }
    // Renames; a name taken by a sibling gets a number appended ("Mob" -> "Mob2").
    void set_name(std::string name);
    Node* parent() const { return parent_; }
    SceneTree* tree() const { return tree_; }
    bool is_inside_tree() const { return tree_ != nullptr; }
    // "/root/World/Player" inside a tree, else the names up to the topmost ancestor.
    std::string path() const;
    bool is_ancestor_of(const Node* other) const;

    // --- Children ---
    // Takes ownership; a child that enters a tree gets enter_tree (parent first)
    // and then ready (children first, only the first time).
    template <class T>
    T* add_child(std::unique_ptr<T> child) {
        T* raw = child.get();
        add_child_node_(std::unique_ptr<Node>(std::move(child)));
        return raw;
    }
    template <class T, class... A>
    T* make_child(A&&... args) {
        return add_child(std::make_unique<T>(std::forward<A>(args)...));
    }
    // Detaches a direct child (exit_tree runs, children first) and hands it back.
    std::unique_ptr<Node> remove_child(Node* child);
    // Moves this node under another parent (exit and enter run when the tree changes).
    void reparent(Node* new_parent);
    void move_child(Node* child, int to_index);
    int child_count() const { return static_cast<int>(children_.size()); }
    Node* child(int i) const;
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    int index() const;  // place among the parent's children; -1 without a parent

    // A direct child by name; with `recursive`, the first match in tree order.
    Node* find_child(std::string_view name, bool recursive = false) const;
    // "a/b", "../x", "." relative to this node; "/root/a" from the tree's root. Null when missing.
    Node* get_node(std::string_view path) const;
    template <class T>
    T* get_node_as(std::string_view p) const {
        return dynamic_cast<T*>(get_node(p));
    }

    // --- Groups ---
    void add_to_group(const std::string& group);
    void remove_from_group(std::string_view group);
    bool is_in_group(std::string_view group) const;
    const std::vector<std::string>& groups() const { return groups_; }

    // --- Processing (all on by default) ---
    void set_process(bool on) { process_on_ = on; }
    bool is_processing() const { return process_on_; }
    void set_physics_process(bool on) { physics_on_ = on; }
    bool is_physics_processing() const { return physics_on_; }
    void set_process_input(bool on) { input_on_ = on; }
    bool is_processing_input() const { return input_on_; }
    void set_process_unhandled_input(bool on) { unhandled_on_ = on; }
    bool is_processing_unhandled_input() const { return unhandled_on_; }
    void set_process_mode(ProcessMode mode);
    ProcessMode process_mode() const { return mode_; }
    // The mode after resolving INHERIT up the parents.
    ProcessMode effective_process_mode() const;
    // Whether the callbacks run now, given the tree's pause state.
    bool can_process() const;

    // --- Lifetime ---
    // Freed at the end of the current frame (or at the next frame's end when
    // outside a tree that runs frames: call SceneTree::flush_frees or free_now).
    void queue_free();
    bool is_queued_for_deletion() const { return queued_free_; }
    // Detaches and deletes at once. While a callback of this node or of a node under it
    // is running, it becomes queue_free instead.
    void free_now();
    // Whether a callback of this node or of a node under it is running now.
    bool is_in_callback() const;
    // Runs at the end of the frame, skipped when this node has died by then.
    void call_deferred(std::function<void()> fn);
    // A tween bound to this node: it pauses with the node and dies with it.
    std::shared_ptr<Tween> create_tween();

    // --- Notices ---
    Signal<> tree_entered;          // after enter_tree
    Signal<> ready_done;            // after ready
    Signal<> tree_exiting;          // before exit_tree
    Signal<Node*> child_entered;    // a direct child entered the tree
    Signal<Node*> child_exiting;    // a direct child is leaving the tree

    // A fast check for the 3D node type.
    bool is_3d() const { return is_3d_; }
    // Class marks a family of node classes sets in its constructors (one bit per class it
    // names), so that walks over a whole tree can pick them out without casting every node.
    uint32_t kinds() const { return kinds_; }

    // --- Metadata: free key -> value marks ("visual", "no_minimap") ---
    void set_meta(const std::string& key, std::string value = "true");
    bool has_meta(std::string_view key) const;
    // The value, or `fallback` when the key is not set.
    std::string get_meta(std::string_view key, std::string_view fallback = "") const;
    void remove_meta(std::string_view key);
    const std::vector<std::pair<std::string, std::string>>& meta() const { return meta_; }

    // Marks a node as running one of its callbacks, so freeing it (or an ancestor)
    // meanwhile is deferred. The tree and the interface wrap their calls in it.
    class CallbackScope {
    public:
        explicit CallbackScope(const Node* node);
        ~CallbackScope();
        CallbackScope(const CallbackScope&) = delete;
        CallbackScope& operator=(const CallbackScope&) = delete;
    };

protected:
    virtual void enter_tree() {}
    virtual void ready() {}
    virtual void exit_tree() {}
    virtual void process(double /*delta*/) {}
    virtual void physics_process(double /*delta*/) {}
    // Raw input pass: every node, last child first, before the interface.
    virtual void input(InputEvent& /*event*/) {}
    // What no node or control consumed, in the same order.
    virtual void unhandled_input(InputEvent& /*event*/) {}

    // Called when this node got a new parent or left it (transforms hook here).
    virtual void parent_changed() {}

    // A class whose constructor names itself here overrides neither per-frame callback:
    // the passes skip nodes of exactly that class (a subclass still gets its calls).
    void set_no_frame_callbacks(const std::type_info& own_class) { quiet_class_ = &own_class; }

    bool is_3d_ = false;
    uint32_t kinds_ = 0;

private:
    friend class SceneTree;

    void add_child_node_(std::unique_ptr<Node> child);
    std::string unique_child_name_(const std::string& wanted, const Node* except);
    void propagate_enter_(SceneTree* tree);
    void propagate_ready_();
    void propagate_exit_();
    void mark_order_dirty_();
    void index_name_(Node* child);
    void unindex_name_(Node* child);

    // Direct children by name, and for each wanted name the lowest suffix that may still
    // be free (every suffix from 2 below it is taken), so same-named adds stay cheap.
    struct NameIndex {
        std::unordered_map<std::string, Node*> by_name;
        std::unordered_map<std::string, int> next_suffix;
    };

    std::string name_;
    Node* parent_ = nullptr;
    SceneTree* tree_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::string> groups_;
    std::vector<std::pair<std::string, std::string>> meta_;
    std::unique_ptr<NameIndex> names_;
    ProcessMode mode_ = ProcessMode::INHERIT;
    ProcessMode effective_mode_ = ProcessMode::PAUSABLE;  // cached by the tree
    int order_index_ = -1;                                 // place in the tree's processing order
    int pass_index_ = -1;                                  // place in the tree's list of nodes with callbacks
    const std::type_info* quiet_class_ = nullptr;
    bool quiet_ = false;  // exactly of `quiet_class_` (worked out with the order)
    bool process_on_ = true;
    bool physics_on_ = true;
    bool input_on_ = true;
    bool unhandled_on_ = true;
    bool ready_done_ = false;
    bool queued_free_ = false;
};

}  // namespace virla
