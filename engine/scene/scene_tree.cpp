/*
 * Flattens the node hierarchy into two arrays, order_ and passed_, and walks them for input and
 * for the frame callbacks. While a pass runs the arrays are not rebuilt: an exiting node only
 * blanks its slot, and an entering one waits for a later rebuild. Deferred calls, scene changes
 * and frees are queued, and frame() works them off after the passes, in that order. Deferred
 * calls, tweens and frees are swapped into a second list before they run, so that callbacks can
 * keep adding more.
 */
#include "engine/scene/scene_tree.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"

namespace virla {

namespace {
SceneTree* g_current = nullptr;
}

SceneTree::SceneTree() {
    previous_current_ = g_current;
    g_current = this;
    input_ = &Input::instance();
    root_ = std::make_unique<Node>("root");
    root_->propagate_enter_(this);
    root_->propagate_ready_();
}

SceneTree::~SceneTree() {
    tweens_.clear();
    timers_.clear();
    deferred_.clear();
    if (root_ && root_->tree_) root_->propagate_exit_();
    // root_ is declared first and would otherwise be destroyed last, after the order and group
    // lists that node_exiting_ uses.
    root_.reset();
    next_scene_.reset();
    if (g_current == this) g_current = previous_current_;
}

SceneTree* SceneTree::current() { return g_current; }

void SceneTree::set_physics_ticks_per_second(int ticks) { step_ = 1.0 / std::max(1, ticks); }

void SceneTree::set_paused(bool paused) { paused_ = paused; }

// --- Order of processing ---

void SceneTree::rebuild_order_() {
    order_.clear();
    passed_.clear();
    struct Walker {
        std::vector<Node*>& out;
        void walk(Node* n, ProcessMode inherited) {
            // The walk starts from PAUSABLE, so an effective mode is never INHERIT: an INHERIT
            // child becomes ALWAYS under an ALWAYS parent, and PAUSABLE under a root left at
            // INHERIT.
            ProcessMode m = n->mode_ == ProcessMode::INHERIT ? inherited : n->mode_;
            n->effective_mode_ = m;
            // The exact type has to match; a class derived from the quiet one may override the
            // callbacks and stays in the passes.
            n->quiet_ = n->quiet_class_ && typeid(*n) == *n->quiet_class_;
            n->order_index_ = static_cast<int>(out.size());
            out.push_back(n);
            for (const auto& c : n->children_)
                if (c->tree_) walk(c.get(), m);
        }
    };
    Walker{order_}.walk(root_.get(), ProcessMode::PAUSABLE);
    for (Node* n : order_) {
        n->pass_index_ = n->quiet_ ? -1 : static_cast<int>(passed_.size());
        if (!n->quiet_) passed_.push_back(n);
    }
    order_dirty_flag_ = false;
}


void SceneTree::node_entered_(Node* node) {
    // No slot yet: a node added by a callback is not visited by the running pass, only after the
    // next rebuild.
    node->order_index_ = -1;
    node->pass_index_ = -1;
    order_dirty_flag_ = true;
    for (const auto& g : node->groups_) groups_[g].push_back(node);
}

void SceneTree::node_exiting_(Node* node) {
    int i = node->order_index_;
    // Blanks the slot instead of erasing it, since a pass may be walking the array by index and
    // would lose its place.
    if (i >= 0 && i < static_cast<int>(order_.size()) && order_[i] == node) order_[i] = nullptr;
    node->order_index_ = -1;
    const int k = node->pass_index_;
    if (k >= 0 && k < static_cast<int>(passed_.size()) && passed_[k] == node) passed_[k] = nullptr;
    node->pass_index_ = -1;
    order_dirty_flag_ = true;
    for (const auto& g : node->groups_) group_removed_(node, g);
}

namespace {
// The node, or one above it, waits to be freed at the end of the frame.
bool going(const Node* node) {
    for (const Node* n = node; n; n = n->parent())
        if (n->is_queued_for_deletion()) return true;
    return false;
}
}  // namespace

void SceneTree::group_added_(Node* node, const std::string& group) {
    if (!going(node)) groups_[group].push_back(node);
}

void SceneTree::group_removed_(Node* node, std::string_view group) {
    auto it = groups_.find(group);
    if (it == groups_.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), node), v.end());
}

// --- Frames ---

namespace {
struct PassGuard {
    int& depth;
    explicit PassGuard(int& d) : depth(d) { ++depth; }
    ~PassGuard() { --depth; }
};
// Above zero while a pass walks the arrays. A pass started from a callback then keeps the existing
// order, because a rebuild would shift the outer loop's indices.
int g_pass_depth = 0;

}  // namespace

void SceneTree::frame(double delta) {
    // A broken clock (negative, infinite, not a number) would poison the accumulator for good.
    if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
    ++frames_;
    delta_ = delta;
    if (input_) {
        input_->begin_frame(frames_);
        input_->flush([this](InputEvent& e) { dispatch_input(e); });
    }

    accumulator_ += delta;
    int steps = 0;
    // The 1e-9 keeps rounding from delaying a step that is due. With a step of 1/60, a delta of
    // 0.04 from an empty accumulator runs two steps and leaves about 0.0067 for the next frame.
    while (accumulator_ + 1e-9 >= step_ && steps < max_steps_) {
        in_physics_ = true;
        physics_pass_(step_);
        in_physics_ = false;
        ++physics_frames_;
        accumulator_ -= step_;
        ++steps;
    }
    // At 60 ticks and a cap of 8, a 0.51 second frame holds 30.6 steps: 8 run, 22 are dropped and
    // 0.6 of a step is kept.
    if (accumulator_ >= step_) accumulator_ = std::fmod(accumulator_, step_);  // too slow: drop the backlog
    if (accumulator_ < 0.0) accumulator_ = 0.0;
    last_steps_ = steps;

    // Advances after the physics steps, so time() read inside one still gives the total before
    // this frame.
    time_ += delta;
    process_pass_(delta);
    run_timers_and_tweens_(delta);
    // Comes before the scene change, so a change asked for by a deferred call is applied in the
    // same frame.
    run_deferred_();
    apply_scene_change_();
    run_frees_();
}

// One walk of the tree order: every node whose flag is on and whose mode lets it run
// under the current pause state gets the call.
template <class Call>
void SceneTree::run_pass_(bool Node::*enabled, Call call) {
    if (order_dirty_flag_ && g_pass_depth == 0) rebuild_order_();
    PassGuard guard(g_pass_depth);
    for (std::size_t i = 0; i < passed_.size(); ++i) {
        Node* n = passed_[i];
        if (!n || !(n->*enabled)) continue;
        // The pause state is read at each node's turn, so a callback that pauses the tree silences
        // the pausable nodes after it in the same pass. Here continue skips to the next node,
        // while break leads to the call.
        switch (n->effective_mode_) {
            case ProcessMode::ALWAYS: break;
            case ProcessMode::DISABLED: continue;
            case ProcessMode::WHEN_PAUSED:
                if (!paused_) continue;
                break;
            default:
                if (paused_) continue;
        }
        Node::CallbackScope scope(n);
        call(n);
    }
}

void SceneTree::process_pass_(double delta) {
    run_pass_(&Node::process_on_, [delta](Node* n) { n->process(delta); });
}

void SceneTree::physics_pass_(double delta) {
    run_pass_(&Node::physics_on_, [delta](Node* n) { n->physics_process(delta); });
}

void SceneTree::dispatch_input(InputEvent& event) {
    if (order_dirty_flag_ && g_pass_depth == 0) rebuild_order_();
    PassGuard guard(g_pass_depth);
    // Saved because a callback may dispatch another event; set_input_as_handled acts on the
    // innermost one.
    InputEvent* outer = current_event_;
    current_event_ = &event;
    auto allowed = [this](const Node* n) {
        switch (n->effective_mode_) {
            case ProcessMode::ALWAYS: return true;
            case ProcessMode::DISABLED: return false;
            case ProcessMode::WHEN_PAUSED: return paused_;
            default: return !paused_;
        }
    };
    // Backwards through the pre-order, so children come before their parent and later siblings
    // before earlier ones: root, A, A1, B is visited as B, A1, A, root.
    for (std::size_t i = order_.size(); i-- > 0 && !event.consumed;) {
        if (i >= order_.size()) continue;
        Node* n = order_[i];
        if (n && n->input_on_ && allowed(n)) {
            Node::CallbackScope scope(n);
            n->input(event);
        }
    }
    if (!event.consumed && gui_handler_) gui_handler_(event);
    for (std::size_t i = order_.size(); i-- > 0 && !event.consumed;) {
        if (i >= order_.size()) continue;
        Node* n = order_[i];
        if (n && n->unhandled_on_ && allowed(n)) {
            Node::CallbackScope scope(n);
            n->unhandled_input(event);
        }
    }
    current_event_ = outer;
}

void SceneTree::set_input_as_handled() {
    if (current_event_) current_event_->consumed = true;
}

void SceneTree::run_timers_and_tweens_(double delta) {
    // Timers added by a handler lie past this count and wait for the next run; erasing only after
    // the loop keeps the indices right.
    const std::size_t nt = timers_.size();
    for (std::size_t i = 0; i < nt; ++i) {
        SceneTimer* t = timers_[i].get();
        if (t->done_) continue;
        if (t->has_owner_) {
            const Node* owner = t->owner_.get();
            // The owner has died, so the timer is dropped without firing; has_owner_ tells this
            // from a timer that never had an owner.
            if (!owner) {
                t->done_ = true;
                continue;
            }
            if (!owner->can_process()) continue;
        } else if (!t->process_always_ && paused_) {
            continue;
        }
        t->left_ -= delta;
        // Taking 0.1 from 1.0 ten times leaves about 1.4e-16, not zero; the margin lets the timer
        // fire on the tenth frame, not the eleventh.
        if (t->left_ <= 1e-9) {
            t->done_ = true;
            auto keep = timers_[i];  // the handler may add timers
            Node::CallbackScope scope(keep->has_owner_ ? keep->owner_.get() : nullptr);
            keep->timeout.emit();
        }
    }
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->done_; }),
                  timers_.end());

    // Tweens created during a step go to tweens_, so the list being walked does not grow; they
    // take their first step in the next run.
    tweens_running_.swap(tweens_);
    for (std::size_t i = 0; i < tweens_running_.size(); ++i) {
        auto& tw = tweens_running_[i];
        bool keep = true;
        if (!tw->is_valid()) {
            keep = false;
        } else if (tw->is_bound()) {
            Node* n = tw->bound_node();
            if (!n) {
                tw->kill();
                keep = false;
            } else if (n->can_process()) {
                Node::CallbackScope scope(n);
                keep = tw->step(delta);
            }
        } else if (tw->process_always() || !paused_) {
            keep = tw->step(delta);
        }
        if (keep) tweens_.push_back(std::move(tw));
    }
    // Tweens made during the loop were added to tweens_ already; keep their order after the running ones.
    tweens_running_.clear();
}

std::shared_ptr<SceneTimer> SceneTree::create_timer(double seconds, bool process_always) {
    auto t = std::make_shared<SceneTimer>();
    t->left_ = seconds;
    t->process_always_ = process_always;
    timers_.push_back(t);
    return t;
}

std::shared_ptr<SceneTimer> SceneTree::after(double seconds, const Node* owner, std::function<void()> fn) {
    auto t = std::make_shared<SceneTimer>();
    t->left_ = seconds;
    if (owner) {
        t->has_owner_ = true;
        t->owner_.reset(const_cast<Node*>(owner));
        t->timeout.connect(owner, std::move(fn));
    } else {
        t->timeout.connect(std::move(fn));
    }
    timers_.push_back(t);
    return t;
}

std::shared_ptr<Tween> SceneTree::create_tween() {
    auto tw = std::make_shared<Tween>();
    tweens_.push_back(tw);
    return tw;
}

void SceneTree::add_tween(std::shared_ptr<Tween> tween) {
    if (tween) tweens_.push_back(std::move(tween));
}

// --- Deferred work ---

void SceneTree::call_deferred(std::function<void()> fn) {
    if (fn) deferred_.push_back(Deferred{std::move(fn), {}, false});
}

void SceneTree::defer_for_(Node* owner, std::function<void()> fn) {
    if (fn) deferred_.push_back(Deferred{std::move(fn), WeakRef<Node>(owner), true});
}

void SceneTree::run_deferred_() {
    // Each round runs what the one before it queued. A call that keeps queuing itself runs at most
    // 16 times here, and the rest waits for the next run instead of hanging this one.
    for (int round = 0; round < 16 && !deferred_.empty(); ++round) {
        deferred_running_.swap(deferred_);
        for (std::size_t i = 0; i < deferred_running_.size(); ++i) {
            Deferred d = std::move(deferred_running_[i]);
            if (!d.bound) {
                d.fn();
                continue;
            }
            Node* owner = d.owner.get();
            if (!owner) continue;
            Node::CallbackScope scope(owner);
            d.fn();
        }
        deferred_running_.clear();
    }
}

void SceneTree::queue_free_(Node* node) {
    frees_.emplace_back(node);
    // The node and everything under it leave their group lists now: nobody should pick a
    // node that is about to go.
    std::vector<Node*> stack{node};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->tree() == this)
            for (const std::string& g : n->groups_) group_removed_(n, g);
        for (const auto& c : n->children_) stack.push_back(c.get());
    }
}

void SceneTree::run_frees_() {
    for (int round = 0; round < 16 && !frees_.empty(); ++round) {
        frees_running_.swap(frees_);
        bool freed = false;
        for (auto& w : frees_running_) {
            Node* n = w.get();
            // A node without a parent, such as the root, is not freed here.
            if (n && n->parent_) n->free_now();
            freed = freed || !w.valid();
        }
        frees_running_.clear();
        if (!freed) break;  // all of them still busy in a callback: next frame
    }
}

void SceneTree::flush_deferred() {
    run_deferred_();
    apply_scene_change_();
    run_frees_();
}

// --- Scenes ---

void SceneTree::change_scene(std::unique_ptr<Node> scene) {
    next_scene_ = std::move(scene);
    next_path_.clear();
    // A flag of its own, because a null next_scene_ is a valid request: it removes the current
    // scene and puts nothing in its place.
    scene_change_pending_ = true;
}

std::string SceneTree::change_scene(std::string_view path) {
    if (!registry_->has(path)) return "no hay escena registrada en \"" + std::string(path) + "\"";
    // Built before the pending state is touched, so a failure keeps both the running scene and an
    // earlier request.
    std::unique_ptr<Node> scene = registry_->build(path);
    if (!scene) return "la escena \"" + std::string(path) + "\" no se pudo armar";
    change_scene(std::move(scene));
    next_path_ = std::string(path);
    return "";
}

void SceneTree::apply_scene_change_() {
    if (!scene_change_pending_) return;
    scene_change_pending_ = false;
    if (Node* old = current_scene_.get()) {
        if (old->parent_) old->free_now();
    }
    current_scene_.reset();
    current_path_ = std::move(next_path_);
    next_path_.clear();
    if (next_scene_) current_scene_.reset(root_->add_child(std::move(next_scene_)));
}

// --- Groups ---

std::vector<Node*> SceneTree::nodes_in_group(std::string_view group) const {
    auto it = groups_.find(group);
    return it == groups_.end() ? std::vector<Node*>() : it->second;
}

const std::vector<Node*>& SceneTree::group_members(std::string_view group) const {
    static const std::vector<Node*> none;
    auto it = groups_.find(group);
    return it == groups_.end() ? none : it->second;
}

Node* SceneTree::first_node_in_group(std::string_view group) const {
    auto it = groups_.find(group);
    return (it == groups_.end() || it->second.empty()) ? nullptr : it->second.front();
}

std::size_t SceneTree::group_size(std::string_view group) const {
    auto it = groups_.find(group);
    return it == groups_.end() ? 0 : it->second.size();
}

void SceneTree::call_group(std::string_view group, const std::function<void(Node*)>& fn) {
    // Weak references over a copied list: fn may change the group or free members, and freed ones
    // are skipped. A member that only left the group is still called.
    std::vector<WeakRef<Node>> members;
    for (Node* n : nodes_in_group(group)) members.emplace_back(n);
    for (auto& w : members)
        if (Node* n = w.get()) fn(n);
}

std::size_t SceneTree::node_count() const {
    std::size_t n = 0;
    // Counts through children_, because order_ can be outdated or hold blanked slots until the
    // next rebuild.
    std::vector<const Node*> stack{root_.get()};
    while (!stack.empty()) {
        const Node* at = stack.back();
        stack.pop_back();
        ++n;
        for (const auto& c : at->children_) stack.push_back(c.get());
    }
    return n;
}

}  // namespace virla
