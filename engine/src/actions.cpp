/*
 * Implements the engine's timed actions: changes to a node spread over a duration, one-off
 * effects, and combinations of both. ActionManager calls step() once a frame; an interval action
 * turns elapsed time into a progress value t and hands it to update(), and composites translate
 * that t into a local one for the pieces they own. Start values are read from the node in start(),
 * so the order in which pieces are started decides what they begin from. A t of exactly 1.0 means
 * finished, while eased time may run backwards or outside 0 to 1 in between. Composites check
 * actionStepInterrupted() after updating pieces, because a call-back may have stopped the action
 * or taken the node out of the running tree. The factory functions at the end are how other code
 * obtains these classes, which are local to this file.
 */
#include "engine/actions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "action_manager.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace engine {

Action::~Action() = default;

// Stores a plain pointer and does not own the node. ActionManager::add calls this at once, so
// subclasses take their start values when the action is added, not at its first step.
void Action::start(Node* target) {
    target_ = target;
}

// NaN, infinite, negative and zero durations all become 0, which makes an action that finishes on
// its first step.
IntervalAction::IntervalAction(double duration)
    : duration_(std::isfinite(duration) && duration > 0.0 ? duration : 0.0) {}

// Resets the clock so that the same object can run again; RepeatForever and the other composites
// rely on restarting their pieces.
void IntervalAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0.0;
}

void IntervalAction::step(double dt) {
    // Elapsed time is not clamped to the duration: RepeatForever reads the excess to begin its
    // next pass.
    elapsed_ += dt;
    // The end is reported as exactly 1.0, which the pieces compare against. A zero duration also
    // takes this branch, so the division below is not reached with 0.
    if (elapsed_ >= duration_ - kTimeEpsilon) {
        update(1.0);
    } else {
        update(std::min(1.0, elapsed_ / duration_));
    }
}

// Uses the same tolerance as step(), so an action is done in the very step that sent update(1.0).
// A zero-length action counts as done even before it is stepped; ActionManager asks only after
// stepping.
bool IntervalAction::isDone() const {
    return elapsed_ >= duration_ - kTimeEpsilon;
}

namespace {

// Returns the target itself at 1.0, free of rounding error. Other values of t are not clamped, so
// an elastic ease can overshoot: from 0 to 100 at t = 1.1 gives 110.
double lerp(double from, double to, double t) {
    return t == 1.0 ? to : from + (to - from) * t;
}

// Clamps before narrowing, since overshoot would otherwise wrap round in 8 bits: 280.5 becomes
// 255, not a small number. Halves round up, so 127.5 gives 128.
std::uint8_t toOpacity(double v) {
    return std::uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
}

class MoveTo final : public IntervalAction {
  public:
    MoveTo(double d, Vec2 dst) : IntervalAction(d), dst_(dst) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        from_ = target->position();
    }
    void update(double t) override {
        target_->setPosition(float(lerp(from_.x, dst_.x, t)), float(lerp(from_.y, dst_.y, t)));
    }
    // Copies only the settings; the start position is read afresh when the clone is started.
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<MoveTo>(duration_, dst_);
    }

  private:
    Vec2 dst_;
    Vec2 from_;
};

class ScaleTo final : public IntervalAction {
  public:
    ScaleTo(double d, float sx, float sy) : IntervalAction(d), dstX_(sx), dstY_(sy) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        fromX_ = target->scaleX();
        fromY_ = target->scaleY();
    }
    void update(double t) override {
        target_->setScale(float(lerp(fromX_, dstX_, t)), float(lerp(fromY_, dstY_, t)));
    }
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<ScaleTo>(duration_, dstX_, dstY_);
    }

  private:
    float dstX_, dstY_;
    float fromX_ = 1.0f, fromY_ = 1.0f;
};

class RotateTo final : public IntervalAction {
  public:
    RotateTo(double d, float dst) : IntervalAction(d), dst_(dst) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        // The start angle keeps its sign, so chained turns keep going the same way.
        const float current = target->rotation();
        from_ = current > 0.0f ? std::fmod(current, 360.0f) : std::fmod(current, -360.0f);
        // Picks the shorter way round: from 350 to 10 the difference is -340, which becomes +20,
        // so the turn ends by passing 370 to setRotation, not 10. The next RotateTo folds 370 back
        // to 10 if the node still reports it.
        diff_ = dst_ - from_;
        if (diff_ > 180.0f) diff_ -= 360.0f;
        if (diff_ < -180.0f) diff_ += 360.0f;
    }
    void update(double t) override { target_->setRotation(from_ + diff_ * float(t)); }
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<RotateTo>(duration_, dst_);
    }

  private:
    float dst_;
    float from_ = 0.0f;
    float diff_ = 0.0f;
};

class FadeTo final : public IntervalAction {
  public:
    FadeTo(double d, std::uint8_t to) : IntervalAction(d), to_(to) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        from_ = target->opacity();
    }
    void update(double t) override {
        // The exact end skips the arithmetic; in between, toOpacity rounds and absorbs overshoot.
        target_->setOpacity(t == 1.0 ? to_ : toOpacity(lerp(from_, to_, t)));
    }
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<FadeTo>(duration_, to_);
    }

  private:
    std::uint8_t to_;
    std::uint8_t from_ = 255;
};

class DelayTime final : public IntervalAction {
  public:
    explicit DelayTime(double d) : IntervalAction(d) {}
    // Changes nothing; the delay comes only from the duration that step() or an enclosing
    // composite counts.
    void update(double) override {}
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<DelayTime>(duration_);
    }
};

// A piece of duration 0: does its work once per start, however often it is updated.
class Instant : public IntervalAction {
  public:
    Instant() : IntervalAction(0.0) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        fired_ = false;
    }
    void update(double) override {
        // Composites may update a piece again after its end: Spawn does so on every later frame,
        // and Sequence once more when it moves on. Without this flag a call-back would run each
        // time.
        if (fired_) return;
        // Set before fire(), so an update arriving from within the call-back does not fire it
        // again.
        fired_ = true;
        fire();
    }

  protected:
    virtual void fire() = 0;

  private:
    bool fired_ = false;
};

class CallFunc final : public Instant {
  public:
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    // Each clone holds its own copy of the function, including whatever it captured by value.
    std::unique_ptr<Action> clone() const override { return std::make_unique<CallFunc>(fn_); }

  protected:
    void fire() override {
        // The call-back may stop this very action: during a step ActionManager only marks the
        // entry and frees it afterwards. An empty function is skipped.
        if (fn_) fn_();
    }

  private:
    std::function<void()> fn_;
};

class FlipX final : public Instant {
  public:
    explicit FlipX(bool f) : flipped_(f) {}
    std::unique_ptr<Action> clone() const override { return std::make_unique<FlipX>(flipped_); }

  protected:
    void fire() override { target_->setFlippedX(flipped_); }

  private:
    bool flipped_;
};

class SetVisible final : public Instant {
  public:
    explicit SetVisible(bool v) : visible_(v) {}
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<SetVisible>(visible_);
    }

  protected:
    void fire() override { target_->setVisible(visible_); }

  private:
    bool visible_;
};

class Place final : public Instant {
  public:
    explicit Place(Vec2 p) : p_(p) {}
    std::unique_ptr<Action> clone() const override { return std::make_unique<Place>(p_); }

  protected:
    void fire() override { target_->setPosition(p_); }

  private:
    Vec2 p_;
};

class SetRotation final : public Instant {
  public:
    explicit SetRotation(float deg) : deg_(deg) {}
    std::unique_ptr<Action> clone() const override { return std::make_unique<SetRotation>(deg_); }

  protected:
    void fire() override { target_->setRotation(deg_); }

  private:
    float deg_;
};

class RemoveSelf final : public Instant {
  public:
    std::unique_ptr<Action> clone() const override { return std::make_unique<RemoveSelf>(); }

  protected:
    // Does not touch target_ after the call. The enclosing composite then sees through
    // actionStepInterrupted() that the node has left the running tree, and leaves the remaining
    // pieces alone.
    void fire() override { target_->removeFromParent(); }
};

std::vector<IntervalPtr> clonePieces(const std::vector<IntervalPtr>& pieces) {
    std::vector<IntervalPtr> out;
    out.reserve(pieces.size());
    for (const auto& p : pieces) {
        // The cast relies on every interval action's clone() returning an interval action again; a
        // new subclass must keep to that. Ownership passes straight from the clone to the new
        // pointer.
        out.emplace_back(static_cast<IntervalAction*>(p->clone().release()));
    }
    return out;
}

IntervalPtr cloneInterval(const IntervalAction& a) {
    return IntervalPtr(static_cast<IntervalAction*>(a.clone().release()));
}

double sumDurations(const std::vector<IntervalPtr>& pieces) {
    double d = 0.0;
    for (const auto& p : pieces) d += p->duration();
    return d;
}

double maxDuration(const std::vector<IntervalPtr>& pieces) {
    double d = 0.0;
    for (const auto& p : pieces) d = std::max(d, p->duration());
    return d;
}

class Sequence final : public IntervalAction {
  public:
    // The base class is initialised before pieces_, so the durations are summed while the argument
    // still holds the pieces. Null pieces would crash here; sequence() removes them.
    explicit Sequence(std::vector<IntervalPtr> pieces)
        : IntervalAction(sumDurations(pieces)), pieces_(std::move(pieces)) {
        ends_.reserve(pieces_.size());
        double end = 0.0;
        for (const auto& p : pieces_) {
            end += p->duration();
            // Running end times: durations 1, 0 and 2 give 1, 1 and 3.
            ends_.push_back(end);
        }
    }
    void start(Node* target) override {
        IntervalAction::start(target);
        // No piece is started yet. Each one starts when time reaches it, so it picks up the node
        // as its predecessors left it.
        last_ = -1;
    }
    // With durations 1, 0 and 2 and t = 0.5, tau is 1.5 and piece 2 is found. Coming from piece 0,
    // that piece is finished, piece 1 is started and finished, and piece 2 is started and updated
    // with (1.5 - 1) / 2 = 0.25.
    void update(double t) override {
        const int n = int(pieces_.size());
        if (n == 0) return;
        // The piece that time t falls in: the first that does not end at or before it.
        // Zero-length pieces end where they begin, so they are only passed through.
        const double tau = t * duration_;
        // Also the choice when the search finds nothing, because tau is at or beyond the last end.
        int found = n - 1;
        if (t != 1.0) {
            // Time mostly moves on: search from the current piece unless eased time went back.
            int i = last_ > 0 ? last_ : 0;
            if (i > 0 && tau < ends_[i - 1] - kTimeEpsilon) i = 0;
            for (; i < n; ++i) {
                if (tau < ends_[i] - kTimeEpsilon) {
                    found = i;
                    break;
                }
            }
        }
        if (found > last_) {
            if (last_ >= 0) {
                // A frame seldom lands exactly on a piece's end, so the piece being left is first
                // brought to its final state.
                pieces_[last_]->update(1.0);
                if (actionStepInterrupted()) return;
            }
            for (int i = last_ + 1; i < found; ++i) {
                // Advanced before the piece runs, so last_ names a started piece even when the
                // step breaks off below.
                last_ = i;
                pieces_[i]->start(target_);
                pieces_[i]->update(1.0);
                if (actionStepInterrupted()) return;
            }
            last_ = found;
            pieces_[found]->start(target_);
        } else if (found < last_) {
            // Eased time going back: undo the later pieces, latest first.
            for (int i = last_; i > found; --i) pieces_[i]->update(0.0);
            // The piece returned to is not started again and keeps the start values it captured
            // the first time.
            last_ = found;
        }
        const double begin = found > 0 ? ends_[found - 1] : 0.0;
        const double d = pieces_[found]->duration();
        double local = 1.0;
        if (t != 1.0 && d > 0.0) {
            // Snapped at both ends, so a piece reached on a frame boundary starts exactly.
            if (std::abs(tau - ends_[found]) <= kTimeEpsilon) {
                local = 1.0;
            } else if (std::abs(tau - begin) <= kTimeEpsilon) {
                local = 0.0;
            } else {
                local = (tau - begin) / d;
            }
        }
        pieces_[found]->update(local);
    }
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<Sequence>(clonePieces(pieces_));
    }

  private:
    std::vector<IntervalPtr> pieces_;
    std::vector<double> ends_;
    int last_ = -1;
};

class Spawn final : public IntervalAction {
  public:
    explicit Spawn(std::vector<IntervalPtr> pieces)
        : IntervalAction(maxDuration(pieces)), pieces_(std::move(pieces)) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        // All pieces start together and therefore see the same initial state of the node.
        for (auto& p : pieces_) p->start(target);
    }
    void update(double t) override {
        const double tau = t * duration_;
        for (auto& p : pieces_) {
            const double d = p->duration();
            double local = 1.0;
            if (t != 1.0 && d > 0.0) {
                if (d >= duration_) {
                    local = t;  // the longest piece takes eased time as it is
                } else {
                    // Shorter pieces run at their own pace and then hold their end. With durations
                    // 1 and 4 at t = 0.5, tau is 2: the short piece gets 1.0 and the long one 0.5.
                    local = tau >= d - kTimeEpsilon ? 1.0 : tau / d;
                }
            }
            p->update(local);
            if (actionStepInterrupted()) return;
        }
    }
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<Spawn>(clonePieces(pieces_));
    }

  private:
    std::vector<IntervalPtr> pieces_;
};

class Repeat final : public IntervalAction {
  public:
    Repeat(IntervalPtr inner, unsigned n)
        : IntervalAction(inner->duration() * double(n)), inner_(std::move(inner)), times_(n) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        done_ = 0;
        inner_->start(target);
    }
    // Catches up on whole passes, then updates the current one. For 3 passes of 2 seconds at t =
    // 0.75, tau is 4.5: two passes are completed and the third gets (4.5 - 4) / 2 = 0.25. A piece
    // of no length runs all its passes in the first update.
    void update(double t) override {
        if (times_ == 0) return;
        const double d = inner_->duration();
        unsigned passes = times_;
        if (t != 1.0 && d > 0.0) {
            const double tau = t * duration_;
            const double whole = std::floor((tau + kTimeEpsilon) / d);
            // Bounded on both sides before the conversion, because a negative or oversized double
            // does not convert to unsigned in a defined way.
            passes = whole <= 0.0 ? 0u : unsigned(std::min(whole, double(times_)));
        }
        while (done_ < passes) {
            inner_->update(1.0);
            if (actionStepInterrupted()) return;
            ++done_;
            // Not restarted after the last pass, so the node stays in its final state.
            if (done_ < times_) inner_->start(target_);
        }
        if (done_ < times_ && d > 0.0) {
            inner_->update((t * duration_ - double(done_) * d) / d);
        }
    }
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<Repeat>(cloneInterval(*inner_), times_);
    }

  private:
    IntervalPtr inner_;
    unsigned times_;
    unsigned done_ = 0;
};

// Derives from Action directly, having no end to measure progress against. The composites take
// interval pieces and so cannot contain it; it runs until ActionManager stops it.
class RepeatForever final : public Action {
  public:
    explicit RepeatForever(IntervalPtr inner) : inner_(std::move(inner)) {}
    void start(Node* target) override {
        Action::start(target);
        inner_->start(target);
    }
    void step(double dt) override {
        inner_->step(dt);
        // Left-over time runs the next pass within the same frame, so loops never drift.
        while (!actionStepInterrupted() && inner_->isDone()) {
            // With a 0.5 second piece and a step of 1.2, 0.7 is left over, then 0.2, so the third
            // pass stands at 0.2 when the frame ends.
            const double over = inner_->elapsed() - inner_->duration();
            inner_->start(target_);
            // A pass of no length would loop forever: one pass per frame then.
            if (inner_->duration() <= kTimeEpsilon) break;
            inner_->step(over);
        }
    }
    bool isDone() const override { return false; }
    double duration() const override { return std::numeric_limits<double>::infinity(); }
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<RepeatForever>(cloneInterval(*inner_));
    }

  private:
    IntervalPtr inner_;
};

class EaseElasticInOut final : public IntervalAction {
  public:
    EaseElasticInOut(IntervalPtr inner, float period)
        : IntervalAction(inner->duration()), inner_(std::move(inner)), period_(period) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        inner_->start(target);
    }
    // The curve can leave the range 0 to 1, so inner pieces must cope with overshoot: lerp
    // extrapolates, toOpacity clamps and Animate clamps its frame index.
    void update(double t) override { inner_->update(elasticInOut(float(t), period_)); }
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<EaseElasticInOut>(cloneInterval(*inner_), period_);
    }

  private:
    IntervalPtr inner_;
    float period_;
};

class Animate final : public IntervalAction {
  public:
    explicit Animate(Animation a)
        : IntervalAction(double(a.frames.size()) * std::max(0.0, a.delayPerFrame)),
          anim_(std::move(a)) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        shown_ = -1;
        // The cast is made only after kind() confirms it. For other nodes sprite_ stays null and
        // the action merely lets its time pass.
        sprite_ = target->kind() == NodeKind::Sprite ? static_cast<Sprite*>(target) : nullptr;
        if (!sprite_) {
            log("animate: the node is not a sprite; the animation shows nothing");
            return;
        }
        // Kept by name and looked up again in restore(); an empty name means the sprite showed no
        // sheet frame.
        originalFrame_ = sprite_->spriteFrame() ? sprite_->spriteFrame()->name : std::string();
        originalTexture_ = sprite_->texture();
        originalSize_ = sprite_->contentSize();
    }
    void update(double t) override {
        if (!sprite_ || anim_.frames.empty()) return;
        const int n = int(anim_.frames.size());
        if (t >= 1.0 && anim_.restoreOriginalFrame) {
            restore();
            return;
        }
        // With 4 frames, t = 0.5 shows index 2. The tolerance keeps a product just below a whole
        // number from showing the previous frame for longer, and the clamp maps t = 1 to the last
        // frame.
        const int index = std::clamp(int(std::floor(t * n + kTimeEpsilon)), 0, n - 1);
        if (index == shown_) return;
        shown_ = index;
        const std::string& name = anim_.frames[std::size_t(index)];
        // Names are tried as sheet frames first and as picture files second.
        if (sprite_->setSpriteFrame(name)) return;
        Texture* tex = director().textureCache().textureForFile(name);
        if (!tex) return;
        // setTexture leaves the content size alone, so the size is set separately.
        sprite_->setContentSize(tex->size());
        sprite_->setTexture(tex);
    }
    std::unique_ptr<Action> clone() const override { return std::make_unique<Animate>(anim_); }

  private:
    void restore() {
        // Forgets the shown frame, so a later update with an earlier t displays its frame again.
        shown_ = -1;
        if (!originalFrame_.empty() && sprite_->setSpriteFrame(originalFrame_)) return;
        if (originalTexture_) {
            sprite_->setTexture(originalTexture_);
            sprite_->setContentSize(originalSize_);
        }
    }

    Animation anim_;
    Sprite* sprite_ = nullptr;
    int shown_ = -1;
    std::string originalFrame_;
    Texture* originalTexture_ = nullptr;
    Size originalSize_;
};

}  // namespace

IntervalPtr moveTo(double d, Vec2 p) {
    return std::make_unique<MoveTo>(d, p);
}
IntervalPtr scaleTo(double d, float s) {
    return std::make_unique<ScaleTo>(d, s, s);
}
IntervalPtr scaleTo(double d, float sx, float sy) {
    return std::make_unique<ScaleTo>(d, sx, sy);
}
IntervalPtr rotateTo(double d, float degrees) {
    return std::make_unique<RotateTo>(d, degrees);
}
// Starts from the node's current opacity, so a node that is already opaque shows no change.
IntervalPtr fadeIn(double d) {
    return std::make_unique<FadeTo>(d, 255);
}
IntervalPtr fadeOut(double d) {
    return std::make_unique<FadeTo>(d, 0);
}
IntervalPtr fadeTo(double d, std::uint8_t opacity) {
    return std::make_unique<FadeTo>(d, opacity);
}
IntervalPtr delayTime(double d) {
    return std::make_unique<DelayTime>(d);
}
IntervalPtr callFunc(std::function<void()> fn) {
    return std::make_unique<CallFunc>(std::move(fn));
}
IntervalPtr flipX(bool flipped) {
    return std::make_unique<FlipX>(flipped);
}
IntervalPtr show() {
    return std::make_unique<SetVisible>(true);
}
IntervalPtr hide() {
    return std::make_unique<SetVisible>(false);
}
IntervalPtr place(Vec2 p) {
    return std::make_unique<Place>(p);
}
IntervalPtr setRotationTo(float degrees) {
    return std::make_unique<SetRotation>(degrees);
}
IntervalPtr removeSelf() {
    return std::make_unique<RemoveSelf>();
}

IntervalPtr sequence(std::vector<IntervalPtr> pieces) {
    // Lets callers pass null for an optional piece. An empty list gives an action of no length
    // that does nothing.
    std::erase(pieces, nullptr);
    return std::make_unique<Sequence>(std::move(pieces));
}

IntervalPtr spawn(std::vector<IntervalPtr> pieces) {
    std::erase(pieces, nullptr);
    return std::make_unique<Spawn>(std::move(pieces));
}

IntervalPtr repeat(IntervalPtr piece, unsigned n) {
    // A null piece is replaced by an empty delay, since Repeat reads its duration at once. With n
    // = 0 the action ends immediately and never updates the piece.
    if (!piece) piece = delayTime(0.0);
    return std::make_unique<Repeat>(std::move(piece), n);
}

ActionPtr repeatForever(IntervalPtr piece) {
    if (!piece) piece = delayTime(0.0);
    return std::make_unique<RepeatForever>(std::move(piece));
}

IntervalPtr easeElasticInOut(IntervalPtr inner, float period) {
    if (!inner) inner = delayTime(0.0);
    return std::make_unique<EaseElasticInOut>(std::move(inner), period);
}

float elasticInOut(float t, float period) {
    // The ends are returned exactly: the formula leaves a small remainder there, and the inner
    // action needs a true 1.0 to finish.
    if (t == 0.0f || t == 1.0f) return t;
    // A period of 0 would divide by zero; the classic curve falls back to 0.45 then.
    if (period == 0.0f) period = 0.3f * 1.5f;
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    // A quarter period of shift makes the halves meet: at t = 0.5 the sine is -1 and both formulas
    // give 0.5, whatever the period.
    const float s = period / 4.0f;
    t = t * 2.0f - 1.0f;
    if (t < 0.0f) return -0.5f * std::pow(2.0f, 10.0f * t) * std::sin((t - s) * kTwoPi / period);
    return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * kTwoPi / period) * 0.5f + 1.0f;
}

IntervalPtr animate(Animation animation) {
    return std::make_unique<Animate>(std::move(animation));
}

}  // namespace engine
