#pragma once
// The scene tree: owns the root, runs frames (input, fixed physics steps, the
// per-frame update, timers and tweens, deferred calls, frees) and holds groups.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/timer.h"
#include "engine/scene/tween.h"

namespace virla {

class Input;

class SceneTree {
public:
    static constexpr int PHYSICS_TICKS_PER_SECOND = 60;
    static constexpr int MAX_PHYSICS_STEPS_PER_FRAME = 8;

    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // The tree made last that still lives (null when none).
    static SceneTree* current();

    Node* root() const { return root_.get(); }

    // --- Frames ---
    // One frame of `delta` seconds: pending input events, as many fixed physics
    // steps as the accumulated time holds (at most the cap), the per-frame update,
    // timers and tweens, deferred calls, then the queued frees.
    void frame(double delta);
    void set_physics_ticks_per_second(int ticks);
    double physics_step() const { return step_; }
    void set_max_physics_steps_per_frame(int n) { max_steps_ = n; }
    int last_physics_steps() const { return last_steps_; }
    // How far the accumulator is into the next physics step (0..1), for smoothing.
    double physics_interpolation_fraction() const { return accumulator_ / step_; }
    std::uint64_t frame_count() const { return frames_; }
    std::uint64_t physics_frame_count() const { return physics_frames_; }
    // Seconds of frames run so far.
    double time() const { return time_; }
    // The delta of the frame running now (or the last one).
    double frame_delta() const { return delta_; }
    bool in_physics_step() const { return in_physics_; }

    // --- Pause ---
    void set_paused(bool paused);
    bool paused() const { return paused_; }

    // --- Input ---
    // The input state whose queued events each frame dispatches (Input::instance() by default).
    void set_input(Input* input) { input_ = input; }
    Input* input() const { return input_; }
    // Runs the input passes for one event now: raw input (last child first), the
    // interface hook, then unhandled input; each stops once the event is consumed.
    void dispatch_input(InputEvent& event);
    // Marks the event being dispatched as consumed.
    void set_input_as_handled();
    bool is_input_handled() const { return current_event_ && current_event_->consumed; }
    // Called between the raw and the unhandled pass (the interface's controls).
    void set_gui_input_handler(std::function<void(InputEvent&)> handler) { gui_handler_ = std::move(handler); }

    // --- Groups (members in the order they entered the tree; a node queued for freeing,
    // or inside one, is no longer listed) ---
    std::vector<Node*> nodes_in_group(std::string_view group) const;
    // The same without a copy, for loops that add, remove and free nothing while they run.
    const std::vector<Node*>& group_members(std::string_view group) const;
    Node* first_node_in_group(std::string_view group) const;
    std::size_t group_size(std::string_view group) const;
    void call_group(std::string_view group, const std::function<void(Node*)>& fn);

    // --- Deferred work ---
    // Runs at the end of the frame, in order; calls queued by these calls run too.
    void call_deferred(std::function<void()> fn);
    // Runs the deferred calls and frees now (tests, and code outside frames).
    void flush_deferred();

    // --- Timers and tweens ---
    // A one-shot timer; with process_always false it stops while the tree is paused.
    std::shared_ptr<SceneTimer> create_timer(double seconds, bool process_always = true);
    // Runs `fn` once after `seconds`, pausing with `owner` and dropped when the owner dies.
    std::shared_ptr<SceneTimer> after(double seconds, const Node* owner, std::function<void()> fn);
    // An unbound tween (stops while paused unless set_process_always).
    std::shared_ptr<Tween> create_tween();
    void add_tween(std::shared_ptr<Tween> tween);
    std::size_t tween_count() const { return tweens_.size(); }

    // --- Scenes ---
    // The scene under the root that change_scene swaps.
    Node* current_scene() const { return current_scene_.get(); }
    void set_current_scene(Node* scene) { current_scene_ = scene; }
    // Frees the current scene and adds the new one under the root, at the end of the frame.
    void change_scene(std::unique_ptr<Node> scene);
    void change_scene(std::nullptr_t) { change_scene(std::unique_ptr<Node>()); }
    // The same with a scene the registry builds for `path` (built now, swapped in at the
    // end of the frame). "" on success, else why nothing changes.
    std::string change_scene(std::string_view path);
    // The path of the running scene ("" when it was not changed to by path).
    const std::string& current_scene_path() const { return current_path_; }
    // The builders change_scene by path uses (SceneRegistry::instance() by default).
    void set_scene_registry(SceneRegistry* registry) { registry_ = registry ? registry : &SceneRegistry::instance(); }
    SceneRegistry& scene_registry() const { return *registry_; }

    // --- Window notices, relayed by the application loop ---
    Signal<> close_requested;
    Signal<bool> focus_changed;

    void quit(int exit_code = 0) {
        quit_ = true;
        exit_code_ = exit_code;
    }
    bool quit_requested() const { return quit_; }
    int exit_code() const { return exit_code_; }

    // Nodes inside the tree, root included.
    std::size_t node_count() const;

    // --- Used by Node ---
    void node_entered_(Node* node);
    void node_exiting_(Node* node);
    void group_added_(Node* node, const std::string& group);
    void group_removed_(Node* node, std::string_view group);
    void queue_free_(Node* node);
    void order_dirty_() { order_dirty_flag_ = true; }

private:
    friend class Node;
    void rebuild_order_();
    void process_pass_(double delta);
    void physics_pass_(double delta);
    template <class Call>
    void run_pass_(bool Node::*enabled, Call call);
    void run_timers_and_tweens_(double delta);
    void run_deferred_();
    // A deferred call that runs only while `owner` lives, inside its callback scope.
    void defer_for_(Node* owner, std::function<void()> fn);
    void run_frees_();
    void apply_scene_change_();

    std::unique_ptr<Node> root_;
    std::vector<Node*> order_;  // pre-order of the nodes in the tree
    std::vector<Node*> passed_;  // the same without the nodes that have no frame callbacks
    bool order_dirty_flag_ = true;
    std::map<std::string, std::vector<Node*>, std::less<>> groups_;

    struct Deferred {
        std::function<void()> fn;
        WeakRef<Node> owner;
        bool bound = false;
    };
    std::vector<Deferred> deferred_;
    std::vector<Deferred> deferred_running_;
    std::vector<WeakRef<Node>> frees_;
    std::vector<WeakRef<Node>> frees_running_;
    std::vector<std::shared_ptr<SceneTimer>> timers_;
    std::vector<std::shared_ptr<Tween>> tweens_;
    std::vector<std::shared_ptr<Tween>> tweens_running_;

    std::function<void(InputEvent&)> gui_handler_;
    InputEvent* current_event_ = nullptr;
    Input* input_ = nullptr;

    WeakRef<Node> current_scene_;
    std::unique_ptr<Node> next_scene_;
    bool scene_change_pending_ = false;
    SceneRegistry* registry_ = &SceneRegistry::instance();
    std::string current_path_;
    std::string next_path_;

    double step_ = 1.0 / PHYSICS_TICKS_PER_SECOND;
    int max_steps_ = MAX_PHYSICS_STEPS_PER_FRAME;
    int last_steps_ = 0;
    double accumulator_ = 0.0;
    double time_ = 0.0;
    double delta_ = 0.0;
    std::uint64_t frames_ = 0;
    std::uint64_t physics_frames_ = 0;
    bool in_physics_ = false;
    bool paused_ = false;
    bool quit_ = false;
    int exit_code_ = 0;
    SceneTree* previous_current_ = nullptr;
};

}  // namespace virla
