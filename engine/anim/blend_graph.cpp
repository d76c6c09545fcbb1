/*
 * Evaluates a tree of nodes from the root down, each node advancing its own clock and writing into
 * the pose its caller passes. Blends and fades evaluate a second child into a scratch pose of the
 * same size and mix the two against the skeleton's rest poses. A child that is not evaluated in a
 * frame does not advance either. Clip data enters only at ClipNode, through the driver's
 * sample_clip, and remaining() carries the end of a clip back up to the state machine.
 */
#include "engine/anim/blend_graph.h"

#include <algorithm>
#include <cmath>

namespace virla {

// ---- ClipNode ----

void ClipNode::set_clip(const std::string& clip) {
    if (clip != clip_name_) {
        clip_name_ = clip;
        clip_ = nullptr;
        // No real library version is expected to reach this value, so the next evaluation looks
        // the name up again.
        resolved_version_ = ~0ull;
    }
    // Runs for an unchanged name as well, so setting the same clip plays it from the start.
    restart();
}

ClipPtr ClipNode::resolve_(BlendGraph& graph) {
    // A failed lookup is cached too and tried again only after the driver's library list changes.
    // Replacing a clip inside a ClipLibrary does not change this version, so the node keeps the
    // clip it holds.
    if (resolved_version_ != graph.libraries_version()) {
        clip_ = graph.find_clip(clip_name_);
        resolved_version_ = graph.libraries_version();
    }
    return clip_;
}

bool ClipNode::loops_() const {
    if (loop == Loop::LOOP) return true;
    if (loop == Loop::ONCE) return false;
    return clip_ && clip_->loop;
}

// Clip seconds played per real second. A clip of length 2 with seconds at 0.5 and speed 1 gives 1
// * 2 / 0.5 = 4. The sign of speed is dropped; direction comes from backwards alone.
double ClipNode::rate_() const {
    if (!clip_) return 0.0;
    double r = std::abs(speed);
    if (seconds > 0.0 && clip_->length > 0.0) r *= clip_->length / seconds;
    return r;
}

double ClipNode::play_length(BlendGraph& graph) {
    resolve_(graph);
    double r = rate_();
    return clip_ && r > 0.0 ? clip_->length / r : 0.0;
}

void ClipNode::restart() {
    time_ = 0.0;
    started_ = false;
    done_ = false;
}

void ClipNode::evaluate(BlendGraph& graph, double delta, Pose* out) {
    ClipPtr clip = resolve_(graph);
    if (!clip) return;
    const double len = clip->length;
    // The first evaluation after a restart ignores delta, so the opening frame is shown whatever
    // the frame time.
    if (!started_) {
        started_ = true;
        time_ = 0.0;
    } else if (!done_) {
        time_ += delta * rate_();
    }
    if (loops_() && len > 0.0) {
        // Keeps the overshoot: 2.3 in a clip of length 2 goes on from 0.3.
        time_ = std::fmod(time_, len);
    } else if (time_ >= len) {
        time_ = len;
        done_ = true;
    }
    // time_ counts upward in both directions and only the sampled time is mirrored: length 2 at
    // 0.5 samples 1.5 when backwards.
    double t = backwards ? len - time_ : time_;
    graph.sample_clip(*clip, static_cast<float>(t), out);
}

double ClipNode::remaining() const {
    // Uses the clip from the last lookup, so the answer is infinite until the node has resolved
    // one.
    if (!clip_ || loops_()) return std::numeric_limits<double>::infinity();
    if (done_) return 0.0;
    double r = rate_();
    return r > 0.0 ? (clip_->length - time_) / r : std::numeric_limits<double>::infinity();
}

// ---- Blend1DNode ----

GraphNode* Blend1DNode::add_point(float pos, std::unique_ptr<GraphNode> node) {
    GraphNode* raw = node.get();
    // A point at an already used position goes after the existing ones.
    auto it = std::upper_bound(points_.begin(), points_.end(), pos,
                               [](float p, const Point& pt) { return p < pt.position; });
    points_.insert(it, Point{pos, std::move(node)});
    return raw;
}

void Blend1DNode::restart() {
    for (auto& p : points_) p.node->restart();
}

void Blend1DNode::evaluate(BlendGraph& graph, double delta, Pose* out) {
    if (points_.empty()) return;
    const float x = parameter.empty() ? position : static_cast<float>(graph.parameter(parameter));
    if (points_.size() == 1 || x <= points_.front().position) {
        points_.front().node->evaluate(graph, delta, out);
        return;
    }
    if (x >= points_.back().position) {
        points_.back().node->evaluate(graph, delta, out);
        return;
    }
    // Stops at the last point not beyond x, so the next position is strictly greater and the
    // division below cannot be by zero. With points at 0, 1 and 3, x = 2 picks the pair 1 and 3
    // and t = 0.5.
    size_t i = 0;
    while (i + 1 < points_.size() && points_[i + 1].position <= x) ++i;
    const Point& a = points_[i];
    if (a.position == x) {
        a.node->evaluate(graph, delta, out);
        return;
    }
    const Point& b = points_[i + 1];
    const float t = (x - a.position) / (b.position - a.position);
    a.node->evaluate(graph, delta, out);
    other_.reset(out->size());
    b.node->evaluate(graph, delta, &other_);
    blend_poses(*out, other_, t, graph.rest_poses(), out);
}

// ---- Blend2Node ----

void Blend2Node::restart() {
    a_->restart();
    b_->restart();
}

void Blend2Node::evaluate(BlendGraph& graph, double delta, Pose* out) {
    const float t = std::clamp(parameter.empty() ? amount : static_cast<float>(graph.parameter(parameter)), 0.0f, 1.0f);
    // At either end only one input is evaluated; the other's clock stands still until the amount
    // moves inward.
    if (t <= 0.0f) {
        a_->evaluate(graph, delta, out);
        return;
    }
    if (t >= 1.0f) {
        b_->evaluate(graph, delta, out);
        return;
    }
    a_->evaluate(graph, delta, out);
    other_.reset(out->size());
    b_->evaluate(graph, delta, &other_);
    blend_poses(*out, other_, t, graph.rest_poses(), out);
}

// ---- StateMachineNode ----

GraphNode* StateMachineNode::add_state(const std::string& name, std::unique_ptr<GraphNode> node) {
    GraphNode* raw = node.get();
    // Reusing a name destroys the earlier node, and pointers to it with it.
    states_[name] = std::move(node);
    if (start_.empty()) start_ = name;
    return raw;
}

GraphNode* StateMachineNode::state_node(const std::string& name) const {
    auto it = states_.find(name);
    return it == states_.end() ? nullptr : it->second.get();
}

void StateMachineNode::add_transition(const std::string& from, const std::string& to, double xfade, Switch mode) {
    transitions_.push_back(Transition{from, to, xfade, mode});
}

bool StateMachineNode::set_transition_xfade(const std::string& from, const std::string& to, double xfade) {
    bool found = false;
    // Updates every match, whichever its switch mode, as add_transition accepts duplicates.
    for (auto& t : transitions_) {
        if (t.from == from && t.to == to) {
            t.xfade = xfade;
            found = true;
        }
    }
    return found;
}

bool StateMachineNode::has_transition(const std::string& from, const std::string& to) const {
    for (const auto& t : transitions_)
        if (t.from == from && t.to == to) return true;
    return false;
}

const StateMachineNode::Transition* StateMachineNode::find_(const std::string& from, const std::string& to,
                                                            Switch mode) const {
    // An empty target matches any state, and the transition added first wins.
    for (const auto& t : transitions_)
        if (t.from == from && t.mode == mode && (to.empty() || t.to == to)) return &t;
    return nullptr;
}

void StateMachineNode::begin_(const Transition& t) {
    GraphNode* next = state_node(t.to);
    if (!next) return;
    // If a fade is still running, its outgoing state is dropped here and the current one takes its
    // place.
    previous_ = current_;
    current_ = t.to;
    next->restart();
    fade_total_ = fade_left_ = t.xfade;
    if (fade_left_ <= 0.0) previous_.clear();
}

void StateMachineNode::start(const std::string& name) {
    GraphNode* n = state_node(name);
    if (!n) return;
    current_ = name;
    previous_.clear();
    requested_.clear();
    fade_left_ = 0.0;
    n->restart();
}

void StateMachineNode::restart() {
    // With no current state, the next evaluation enters the start state, which restarts that node.
    current_.clear();
    previous_.clear();
    requested_.clear();
    fade_left_ = 0.0;
}

void StateMachineNode::evaluate(BlendGraph& graph, double delta, Pose* out) {
    if (current_.empty()) {
        if (!state_node(start_)) return;
        start(start_);
    }
    if (!requested_.empty()) {
        // Taken out before the lookup, so a request that has no transition, or names the current
        // state, is not tried again.
        std::string to = std::move(requested_);
        requested_.clear();
        if (to != current_)
            if (const Transition* t = find_(current_, to, Switch::ON_REQUEST)) begin_(*t);
    }
    // Not null: current_ is set only after its state was found, and states are never removed.
    GraphNode* cur = state_node(current_);
    cur->evaluate(graph, delta, out);
    if (fade_left_ > 0.0 && !previous_.empty()) {
        // The outgoing state keeps playing while it fades. With a fade of 0.2 and delta 0.05, 0.15
        // is left and the current state weighs 1 - 0.15 / 0.2 = 0.25.
        fade_left_ -= delta;
        if (fade_left_ > 0.0) {
            prev_pose_.reset(out->size());
            state_node(previous_)->evaluate(graph, delta, &prev_pose_);
            blend_poses(prev_pose_, *out, static_cast<float>(1.0 - fade_left_ / fade_total_), graph.rest_poses(),
                        out);
        } else {
            previous_.clear();
        }
    }
    // A state whose node ended leaves by its end transition; the next frame shows the fade.
    if (cur->remaining() <= 0.0)
        if (const Transition* t = find_(current_, "", Switch::AT_END)) begin_(*t);
}

double StateMachineNode::remaining() const {
    // Lets a nested machine end its outer state. Blend nodes keep the infinite default, so a state
    // holding one does not leave by an end transition.
    GraphNode* cur = state_node(current_);
    return cur ? cur->remaining() : std::numeric_limits<double>::infinity();
}

// ---- BlendGraph ----

double BlendGraph::parameter(const std::string& name) const {
    auto it = params_.find(name);
    return it == params_.end() ? 0.0 : it->second;
}

void BlendGraph::evaluate(double delta, Pose* out) {
    if (root_) root_->evaluate(*this, delta, out);
}

}  // namespace virla
