#pragma once
// A graph of animation nodes evaluated every frame: clip slots, a 1D blend of
// points, a two-input blend and a state machine with cross-faded transitions.
// Blend positions and amounts can be read from named per-frame parameters.
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_driver.h"

namespace virla {

class BlendGraph;

class GraphNode {
public:
    virtual ~GraphNode() = default;
    // Back to the start (entering a state restarts its node).
    virtual void restart() {}
    // Advances by delta and writes the node's pose.
    virtual void evaluate(BlendGraph& graph, double delta, Pose* out) = 0;
    // Seconds until a one-shot content ends (infinite when it loops or never ends).
    virtual double remaining() const { return std::numeric_limits<double>::infinity(); }
};

// One clip: at its own rate, or stretched to fit `seconds`; forward or backward.
class ClipNode : public GraphNode {
public:
    enum class Loop { CLIP, LOOP, ONCE };  // CLIP: as the clip says

    explicit ClipNode(std::string clip = "") : clip_name_(std::move(clip)) {}

    // Changing the clip restarts the node.
    void set_clip(const std::string& clip);
    const std::string& clip() const { return clip_name_; }
    // 0: the clip's own length.
    double seconds = 0.0;
    bool backwards = false;
    double speed = 1.0;
    Loop loop = Loop::CLIP;

    // Position in the clip's seconds.
    double time() const { return time_; }
    // Length of one play in real seconds (0 without a clip).
    double play_length(BlendGraph& graph);

    void restart() override;
    void evaluate(BlendGraph& graph, double delta, Pose* out) override;
    double remaining() const override;

private:
    ClipPtr resolve_(BlendGraph& graph);
    bool loops_() const;
    double rate_() const;

    std::string clip_name_;
    ClipPtr clip_;
    uint64_t resolved_version_ = ~0ull;
    double time_ = 0.0;
    bool started_ = false;
    bool done_ = false;
};

// Points on a line; the pose mixes the two points around the position.
class Blend1DNode : public GraphNode {
public:
    // Keeps the points sorted by position; returns the node added.
    GraphNode* add_point(float position, std::unique_ptr<GraphNode> node);
    int point_count() const { return static_cast<int>(points_.size()); }
    GraphNode* point_node(int i) const { return points_[i].node.get(); }
    float point_position(int i) const { return points_[i].position; }

    // The position, or the graph parameter of that name when set.
    float position = 0.0f;
    std::string parameter;

    void restart() override;
    void evaluate(BlendGraph& graph, double delta, Pose* out) override;

private:
    struct Point {
        float position;
        std::unique_ptr<GraphNode> node;
    };
    std::vector<Point> points_;
    Pose other_;
};

// Input a mixed toward input b by the amount (0 = a only, 1 = b only).
class Blend2Node : public GraphNode {
public:
    Blend2Node(std::unique_ptr<GraphNode> a, std::unique_ptr<GraphNode> b) : a_(std::move(a)), b_(std::move(b)) {}
    GraphNode* input_a() const { return a_.get(); }
    GraphNode* input_b() const { return b_.get(); }

    float amount = 0.0f;
    std::string parameter;

    void restart() override;
    void evaluate(BlendGraph& graph, double delta, Pose* out) override;

private:
    std::unique_ptr<GraphNode> a_, b_;
    Pose other_;
};

// Named states, each a node; transitions start on request or at the end of the
// current state's node, each with its cross-fade. Requests take effect at the
// next evaluation.
class StateMachineNode : public GraphNode {
public:
    enum class Switch { ON_REQUEST, AT_END };

    GraphNode* add_state(const std::string& name, std::unique_ptr<GraphNode> node);
    GraphNode* state_node(const std::string& name) const;
    bool has_state(const std::string& name) const { return state_node(name) != nullptr; }
    // The state entered at the first evaluation.
    void set_start(const std::string& name) { start_ = name; }

    void add_transition(const std::string& from, const std::string& to, double xfade,
                        Switch mode = Switch::ON_REQUEST);
    // False when there is no such transition.
    bool set_transition_xfade(const std::string& from, const std::string& to, double xfade);
    bool has_transition(const std::string& from, const std::string& to) const;

    // Asks to go to a state by the direct transition from the current one; a
    // request without such a transition is dropped.
    void travel(const std::string& to) { requested_ = to; }
    const std::string& requested() const { return requested_; }
    // Jumps to a state now, without cross-fade, restarting its node.
    void start(const std::string& name);

    const std::string& current_state() const { return current_; }
    bool is_fading() const { return fade_left_ > 0.0; }

    void restart() override;
    void evaluate(BlendGraph& graph, double delta, Pose* out) override;
    double remaining() const override;

private:
    struct Transition {
        std::string from, to;
        double xfade = 0.0;
        Switch mode = Switch::ON_REQUEST;
    };
    const Transition* find_(const std::string& from, const std::string& to, Switch mode) const;
    void begin_(const Transition& t);

    std::map<std::string, std::unique_ptr<GraphNode>, std::less<>> states_;
    std::vector<Transition> transitions_;
    std::string start_;
    std::string current_;
    std::string previous_;
    std::string requested_;
    double fade_total_ = 0.0;
    double fade_left_ = 0.0;
    Pose prev_pose_;
};

class BlendGraph : public AnimDriver {
public:
    explicit BlendGraph(std::string name = "BlendGraph") : AnimDriver(std::move(name)) {}

    template <class T>
    T* set_root(std::unique_ptr<T> node) {
        T* raw = node.get();
        root_ = std::move(node);
        return raw;
    }
    GraphNode* root() const { return root_.get(); }

    // Per-frame parameters read by the nodes (0 when unset).
    void set_parameter(const std::string& name, double value) { params_[name] = value; }
    double parameter(const std::string& name) const;

    // Helpers for nodes.
    const std::vector<BonePose>& rest_poses() const { return rest(); }
    int bone_count() const { return target_bone_count(); }

protected:
    void evaluate(double delta, Pose* out) override;

private:
    std::unique_ptr<GraphNode> root_;
    std::map<std::string, double, std::less<>> params_;
};

}  // namespace virla
