/*
 * Runs the frames and owns the scenes and the shared facilities. replaceScene() only stores a
 * request; the next free mainLoop() takes it up, swapping the scenes at once or, for a transition,
 * keeping both alive until its time has run, with input turned off meanwhile. Nodes handed to
 * releaseLater() are freed at the end of a frame, after actions and scheduled calls have returned.
 * Code elsewhere reaches the current director through gCurrent, which does not own it.
 */
#include "engine/director.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "action_manager.h"
#include "director_access.h"
#include "engine/actions.h"
#include "engine/assets.h"
#include "engine/audio.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/texture.h"
#include "engine/view.h"
#include "scheduler.h"

namespace engine {

namespace {
Director* gCurrent = nullptr;
}  // namespace

Director* currentDirectorOrNull() {
    return gCurrent;
}

Director& director() {
    if (!gCurrent) {
        std::fputs("engine: director() called with no director; make a runtime first\n", stderr);
        std::abort();
    }
    return *gCurrent;
}

void setCurrentDirector(Director* d) {
    gCurrent = d;
}

std::string_view transitionKindName(TransitionKind kind) {
    switch (kind) {
        case TransitionKind::None:
            return "none";
        case TransitionKind::ProgressVertical:
            return "progressVertical";
        case TransitionKind::CrossFade:
            return "crossFade";
        case TransitionKind::FadeTilesBottomLeft:
            return "fadeTilesBottomLeft";
    }
    return "none";
}

float TransitionState::progress() const {
    // Written as a negation so that a NaN duration also counts as complete, like zero or a
    // negative one.
    if (!(duration > 0.0f)) return 1.0f;
    return float(std::clamp(elapsed / double(duration), 0.0, 1.0));
}

Director::Director()
    : events_(std::make_unique<EventDispatcher>()),
      scheduler_(std::make_unique<Scheduler>()),
      actions_(std::make_unique<ActionManager>()),
      textures_(std::make_unique<TextureCache>()),
      frames_cache_(std::make_unique<SpriteFrameCache>()),
      audio_(std::make_unique<Audio>()),
      assets_(std::make_unique<AssetSource>()) {}

Director::~Director() {
    // Nodes reach back to the facilities while they are freed: free them first, with this
    // director current.
    Director* previous = gCurrent;
    gCurrent = this;
    pending_.reset();
    incoming_.reset();
    running_.reset();
    // Each pass moves the list into a local that is destroyed at the end of the pass. A destructor
    // that calls releaseLater() then adds to the emptied member, not to the list being destroyed,
    // and the next pass frees it.
    while (!releasePool_.empty()) {
        std::vector<std::unique_ptr<Node>> pool = std::move(releasePool_);
        releasePool_.clear();
    }
    // Another director that was current stays so; this one must not remain reachable.
    gCurrent = previous == this ? nullptr : previous;
}

void Director::setView(std::unique_ptr<GLView> view) {
    view_ = std::move(view);
}

Size Director::visibleSize() const {
    return view_ ? view_->visibleSize() : kDesignSize;
}

Vec2 Director::convertToGL(Vec2 viewPoint) const {
    // The view counts y downwards and the scene upwards: at height 320, y 20 becomes 300.
    // convertToUI() is the same flip, so one undoes the other.
    return {viewPoint.x, visibleSize().height - viewPoint.y};
}

Vec2 Director::convertToUI(Vec2 glPoint) const {
    return {glPoint.x, visibleSize().height - glPoint.y};
}

void Director::runWithScene(std::unique_ptr<Scene> scene) {
    if (!scene) {
        log("runWithScene: no scene given");
        return;
    }
    if (running_) {
        // Unlike a first scene, which enters at once, this one waits for mainLoop().
        log("runWithScene: a scene is already running; replacing it instead");
        replaceScene(std::move(scene));
        return;
    }
    running_ = std::move(scene);
    running_->onEnter();
}

void Director::replaceScene(std::unique_ptr<Scene> scene, TransitionKind kind, float duration) {
    if (!scene) {
        log("replaceScene: no scene given");
        return;
    }
    // Sent while the scene is still owned here. If a listener requests another scene, that one
    // becomes pending_ first and is then dropped below in favour of this one.
    replaceRequested.emit(*scene, kind, duration);
    // An earlier request not yet taken up is dropped unused.
    if (pending_) releaseLater(std::move(pending_));
    pending_ = std::move(scene);
    pendingKind_ = kind;
    // A duration of 0 lets a transition start and finish within the same mainLoop().
    pendingDuration_ = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
}

Scene* Director::activeScene() const {
    // During a transition the incoming scene already counts as active, while running_ still holds
    // the old one.
    return inTransition_ ? incoming_.get() : running_.get();
}

const TransitionState* Director::transition() const {
    return inTransition_ ? &transition_ : nullptr;
}

void Director::pause() {
    if (paused_) return;
    paused_ = true;
    paused.emit();
}

void Director::resume() {
    if (!paused_) return;
    paused_ = false;
    resumed.emit();
}

void Director::end() {
    if (ended_) return;
    ended_ = true;
    ended.emit();
}

void Director::releaseLater(std::unique_ptr<Node> node) {
    if (node) releasePool_.push_back(std::move(node));
}

// Needs a pending scene and no transition under way; mainLoop() checks both.
void Director::applyPendingScene() {
    std::unique_ptr<Scene> next = std::move(pending_);
    // With nothing to change from, the requested transition is ignored.
    if (!running_) {
        running_ = std::move(next);
        running_->onEnter();
        return;
    }
    if (pendingKind_ == TransitionKind::None) {
        std::unique_ptr<Scene> old = std::move(running_);
        // Without a transition the old scene exits before the new one enters. With one the order
        // is reversed: the new scene enters now and the old one exits in finishTransition().
        old->onExit();
        releaseLater(std::move(old));
        running_ = std::move(next);
        running_->onEnter();
        return;
    }
    incoming_ = std::move(next);
    incoming_->onEnter();
    events_->setEnabled(false);
    transition_ = TransitionState{};
    transition_.kind = pendingKind_;
    transition_.duration = pendingDuration_;
    // These plain pointers hold as long as running_ and incoming_ keep their scenes;
    // finishTransition() clears them in the same call that moves the scenes on.
    transition_.from = running_.get();
    transition_.to = incoming_.get();
    inTransition_ = true;
}

void Director::finishTransition() {
    std::unique_ptr<Scene> old = std::move(running_);
    old->onExit();
    releaseLater(std::move(old));
    running_ = std::move(incoming_);
    transition_ = TransitionState{};
    inTransition_ = false;
    events_->setEnabled(true);
}

void Director::mainLoop(double dt) {
    // While not animating the whole frame is skipped, so pending scenes and the release pool wait
    // too.
    if (!animating_) return;
    // A bad time step becomes 0 and the frame still runs.
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    ++frames_;
    // A request made during a transition waits until that has finished.
    if (pending_ && !inTransition_) applyPendingScene();
    // Pausing stops actions and the scheduler, but not scene changes or a transition.
    if (!paused_) {
        actions_->update(dt);
        scheduler_->update(dt);
    }
    if (inTransition_) {
        transition_.elapsed += dt;
        // The tolerance absorbs rounding: ten steps of 0.1 add up to slightly less than 1.0 and
        // would otherwise cost another frame.
        if (transition_.elapsed >= double(transition_.duration) - kTimeEpsilon) finishTransition();
    }
    // Freeing may free more (children, call-backs owning nodes): until nothing is left.
    while (!releasePool_.empty()) {
        std::vector<std::unique_ptr<Node>> pool = std::move(releasePool_);
        releasePool_.clear();
    }
}

}  // namespace engine
