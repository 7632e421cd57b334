/*
 * Runs the per-frame updates and timers of nodes, and copes with call-backs that add or stop
 * entries while a frame is being run. During update() stepping_ is set: additions go to
 * newUpdates_ and newTimers_, and stopping only marks an entry and sets dirty_. The vectors being
 * walked therefore neither grow nor shrink, and references into them hold. After the walk
 * releaseStopped erases the marked entries, and the new ones are appended to run from the next
 * frame. Outside update() both happen at once.
 */
#include "scheduler.h"

#include <algorithm>

#include "engine/actions.h"
#include "engine/node.h"

namespace engine {

void Scheduler::scheduleUpdate(Node* target) {
    // A stopped entry does not count here, so a node may stop and restart its update within one
    // call-back; the restart is a fresh entry.
    if (isUpdateScheduled(target)) return;
    (stepping_ ? newUpdates_ : updates_).push_back({target, false});
}

void Scheduler::unscheduleUpdate(const Node* target) {
    for (auto* list : {&updates_, &newUpdates_}) {
        for (UpdateEntry& e : *list) {
            if (e.target == target && !e.stopped) {
                e.stopped = true;
                dirty_ = true;
            }
        }
    }
    if (!stepping_) releaseStopped();
}

bool Scheduler::isUpdateScheduled(const Node* target) const {
    for (const auto* list : {&updates_, &newUpdates_}) {
        for (const UpdateEntry& e : *list) {
            if (e.target == target && !e.stopped) return true;
        }
    }
    return false;
}

void Scheduler::schedule(Node* target, std::function<void(float)> fn, double interval,
                         std::string key, int repeat, double delay) {
    // The old timer goes first, or two would answer to one key. During update() it is only marked,
    // while its successor waits in newTimers_.
    unschedule(target, key);
    Timer t;
    t.target = target;
    t.fn = std::move(fn);
    t.key = std::move(key);
    // An interval too short to tell from the tolerance would catch up without end: such a
    // timer runs once per frame.
    t.interval = interval > kTimeEpsilon ? interval : 0.0;
    t.delay = delay > 0.0 ? delay : 0.0;
    t.repeat = repeat;
    t.delayDone = t.delay <= 0.0;
    (stepping_ ? newTimers_ : timers_).push_back(std::move(t));
}

void Scheduler::unschedule(const Node* target, std::string_view key) {
    for (auto* list : {&timers_, &newTimers_}) {
        for (Timer& t : *list) {
            if (t.target == target && !t.stopped && t.key == key) {
                t.stopped = true;
                dirty_ = true;
            }
        }
    }
    if (!stepping_) releaseStopped();
}

void Scheduler::unscheduleAll(const Node* target) {
    bool any = false;
    for (auto* list : {&timers_, &newTimers_}) {
        for (Timer& t : *list) {
            if (t.target == target && !t.stopped) {
                t.stopped = true;
                any = true;
            }
        }
    }
    for (auto* list : {&updates_, &newUpdates_}) {
        for (UpdateEntry& e : *list) {
            if (e.target == target && !e.stopped) {
                e.stopped = true;
                any = true;
            }
        }
    }
    if (!any) return;
    dirty_ = true;
    if (!stepping_) releaseStopped();
}

bool Scheduler::isScheduled(const Node* target, std::string_view key) const {
    for (const auto* list : {&timers_, &newTimers_}) {
        for (const Timer& t : *list) {
            if (t.target == target && !t.stopped && t.key == key) return true;
        }
    }
    return false;
}

void Scheduler::releaseStopped() {
    // The flag is cleared before anything is destroyed, so a nested call finds work only if it has
    // stopped something more.
    if (!dirty_) return;
    dirty_ = false;
    // Moved out first: destroying a call-back may free nodes, which come back here.
    std::vector<std::function<void(float)>> dead;
    for (auto* list : {&timers_, &newTimers_}) {
        for (Timer& t : *list) {
            if (t.stopped) dead.push_back(std::move(t.fn));
        }
        std::erase_if(*list, [](const Timer& t) { return t.stopped; });
    }
    for (auto* list : {&updates_, &newUpdates_}) {
        std::erase_if(*list, [](const UpdateEntry& e) { return e.stopped; });
    }
    dead.clear();
}

// Adds dt and makes the calls now due. With delay 1, interval 0.5 and 1.6 elapsed it calls with 1,
// then with 0.5, and keeps 0.1 for the next frame.
void Scheduler::runTimer(Timer& t, double dt) {
    t.elapsed += dt;
    auto fire = [&t](double reported) {
        t.fn(float(reported));
        ++t.calls;
        // The call that ends the delay counts too: repeat 2 stops the timer once calls reaches 3.
        if (!t.stopped && t.repeat >= 0 && t.calls > t.repeat) t.stopped = true;
        return !t.stopped;
    };
    if (!t.delayDone) {
        if (t.elapsed < t.delay - kTimeEpsilon) return;
        t.elapsed -= t.delay;
        t.delayDone = true;
        if (!fire(t.delay)) {
            dirty_ = true;
            return;
        }
        if (t.interval <= 0.0) {
            t.elapsed = 0.0;
            return;
        }
    }
    if (t.interval <= 0.0) {
        // Every frame, once.
        const double e = t.elapsed;
        t.elapsed = 0.0;
        if (!fire(e)) dirty_ = true;
        return;
    }
    // Catch up: one call per whole interval, stopping at once if unscheduled meanwhile.
    while (t.elapsed >= t.interval - kTimeEpsilon) {
        // What is left carries over, even a hair below zero thanks to the tolerance, so the timer
        // does not drift.
        t.elapsed -= t.interval;
        if (!fire(t.interval)) {
            dirty_ = true;
            return;
        }
    }
}

void Scheduler::update(double dt) {
    stepping_ = true;
    const std::size_t nu = updates_.size();
    for (std::size_t i = 0; i < nu; ++i) {
        UpdateEntry& e = updates_[i];
        // stopped is tested first, so the target of a stopped entry is not touched.
        if (e.stopped || !e.target->isRunning()) continue;
        e.target->update(float(dt));
    }
    const std::size_t nt = timers_.size();
    for (std::size_t i = 0; i < nt; ++i) {
        Timer& t = timers_[i];
        // A timer whose node is not running gathers no time.
        if (t.stopped || !t.target->isRunning()) continue;
        runTimer(t, dt);
    }
    // Lowered before the release, so that whatever the destroyed call-backs unschedule is erased
    // at once.
    stepping_ = false;
    releaseStopped();
    if (!newUpdates_.empty()) {
        for (UpdateEntry& e : newUpdates_) updates_.push_back(e);
        newUpdates_.clear();
    }
    if (!newTimers_.empty()) {
        for (Timer& t : newTimers_) timers_.push_back(std::move(t));
        newTimers_.clear();
    }
}

}  // namespace engine
