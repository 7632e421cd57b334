// Actions: changes of a node over time, built from small pieces and run with Node::runAction.
//
// Timing. Time is in seconds, kept as double. Every frame each running action is stepped by the
// frame's delta. An interval action of duration D maps its elapsed time to progress
// t = elapsed / D (1 when D is 0) and is done when elapsed reaches D; comparisons against a
// boundary allow kTimeEpsilon, so N frames of 1/60 s finish an action of N/60 s exactly in the
// N-th frame. Time left over at the end of one piece of a sequence or a repeat carries into
// the next piece in the same frame, so long loops do not drift. A piece of duration 0 (a jump,
// a call-back, a flip) runs in the frame in which it is reached.
//
// Safety. Actions may stop actions, start actions or remove nodes from inside their
// call-backs: stopped actions are released after the step, and no call-back ever runs on a
// node that has left the tree or been freed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

class Node;

inline constexpr double kTimeEpsilon = 1e-6;

class Action {
  public:
    virtual ~Action();

    // Binds the action to its node and resets it to its beginning (also used on restart).
    virtual void start(Node* target);
    // Advances by dt seconds.
    virtual void step(double dt) = 0;
    virtual bool isDone() const = 0;
    // Duration in seconds; infinite for repeatForever.
    virtual double duration() const = 0;
    virtual std::unique_ptr<Action> clone() const = 0;

    Node* target() const { return target_; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

  protected:
    Node* target_ = nullptr;
    int tag_ = -1;
};

// An action of finite duration driven by a progress t from 0 to 1.
class IntervalAction : public Action {
  public:
    explicit IntervalAction(double duration);
    void start(Node* target) override;
    void step(double dt) override;
    bool isDone() const override;
    double duration() const override { return duration_; }
    double elapsed() const { return elapsed_; }
    // Applies progress t. Eased wrappers may pass t outside [0, 1].
    virtual void update(double t) = 0;

  protected:
    double duration_ = 0.0;
    double elapsed_ = 0.0;
};

using ActionPtr = std::unique_ptr<Action>;
using IntervalPtr = std::unique_ptr<IntervalAction>;

// Moves to p (in the parent's space) in d seconds, from wherever the node is when it starts.
IntervalPtr moveTo(double d, Vec2 p);
// Scales uniformly / per axis to the given scale.
IntervalPtr scaleTo(double d, float s);
IntervalPtr scaleTo(double d, float sx, float sy);
// Turns to `degrees` the shortest way from the current angle taken modulo 360.
IntervalPtr rotateTo(double d, float degrees);
// Opacity to 255 / to 0.
IntervalPtr fadeIn(double d);
IntervalPtr fadeOut(double d);
IntervalPtr fadeTo(double d, std::uint8_t opacity);
// Does nothing for d seconds.
IntervalPtr delayTime(double d);
// Instant pieces (duration 0).
IntervalPtr callFunc(std::function<void()> fn);
IntervalPtr flipX(bool flipped);
IntervalPtr show();
IntervalPtr hide();
IntervalPtr place(Vec2 p);
IntervalPtr setRotationTo(float degrees);
// Takes the node out of its parent (freed at the end of the frame).
IntervalPtr removeSelf();

// Runs the pieces one after the other.
IntervalPtr sequence(std::vector<IntervalPtr> pieces);
template <class... A>
IntervalPtr sequence(A&&... pieces) {
    std::vector<IntervalPtr> v;
    (v.push_back(std::forward<A>(pieces)), ...);
    return sequence(std::move(v));
}
// Runs the pieces together; done when the longest is done.
IntervalPtr spawn(std::vector<IntervalPtr> pieces);
template <class... A>
IntervalPtr spawn(A&&... pieces) {
    std::vector<IntervalPtr> v;
    (v.push_back(std::forward<A>(pieces)), ...);
    return spawn(std::move(v));
}
// Runs the piece n times.
IntervalPtr repeat(IntervalPtr piece, unsigned n);
// Runs the piece again and again, carrying left-over time into the next pass.
ActionPtr repeatForever(IntervalPtr piece);

// Elastic in-out easing over the whole of `inner` (period 0.3 by default).
IntervalPtr easeElasticInOut(IntervalPtr inner, float period = 0.3f);
// The elastic in-out curve itself: 0 -> 0, 1 -> 1, overshooting in between.
float elasticInOut(float t, float period = 0.3f);

// Frame animation for a sprite: shows each frame for delay seconds. A frame is a sprite-frame
// name from a loaded sheet, or a picture file name when no frame of that name is loaded.
struct Animation {
    std::vector<std::string> frames;
    double delayPerFrame = 0.1;
    bool restoreOriginalFrame = false;
};
IntervalPtr animate(Animation animation);

}  // namespace engine
