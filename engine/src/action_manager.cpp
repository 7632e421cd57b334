#include "action_manager.h"

#include <algorithm>

#include "engine/actions.h"
#include "engine/node.h"

namespace engine {

namespace {
// The entry being stepped, for actionStepInterrupted().
const bool* gStepStopped = nullptr;
const Node* gStepTarget = nullptr;
}  // namespace

bool actionStepInterrupted() {
    if (!gStepStopped) return false;
    return *gStepStopped || !gStepTarget->isRunning();
}

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    // Call-backs held by actions may own nodes whose destructors come back here.
    std::vector<Entry> entries = std::move(entries_);
    std::vector<Entry> incoming = std::move(incoming_);
    entries_.clear();
    incoming_.clear();
}

Action* ActionManager::add(std::unique_ptr<Action> action, Node* target) {
    Action* raw = action.get();
    raw->start(target);
    Entry e;
    e.action = std::move(action);
    e.target = target;
    (stepping_ ? incoming_ : entries_).push_back(std::move(e));
    return raw;
}

void ActionManager::remove(const Action* action) {
    if (!action) return;
    for (auto* list : {&entries_, &incoming_}) {
        for (Entry& e : *list) {
            if (e.action.get() == action && !e.stopped) {
                e.stopped = true;
                dirty_ = true;
            }
        }
    }
    if (!stepping_) releaseStopped();
}

void ActionManager::removeAllFromTarget(const Node* target) {
    bool any = false;
    for (auto* list : {&entries_, &incoming_}) {
        for (Entry& e : *list) {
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

std::size_t ActionManager::runningCount(const Node* target) const {
    std::size_t n = 0;
    for (const auto* list : {&entries_, &incoming_}) {
        for (const Entry& e : *list) {
            if (e.target == target && !e.stopped) ++n;
        }
    }
    return n;
}

void ActionManager::releaseStopped() {
    if (!dirty_) return;
    dirty_ = false;
    // Moved out first: destroying an action may free nodes, which come back to remove theirs.
    std::vector<std::unique_ptr<Action>> dead;
    for (auto* list : {&entries_, &incoming_}) {
        for (Entry& e : *list) {
            if (e.stopped) dead.push_back(std::move(e.action));
        }
        std::erase_if(*list, [](const Entry& e) { return e.stopped; });
    }
    dead.clear();
}

void ActionManager::update(double dt) {
    stepping_ = true;
    // By index and without holding iterators: entries_ does not change size during the loop
    // (new actions wait in incoming_), but call-backs may mark any entry stopped.
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.stopped || !e.target->isRunning()) continue;
        gStepStopped = &e.stopped;
        gStepTarget = e.target;
        e.action->step(dt);
        gStepStopped = nullptr;
        gStepTarget = nullptr;
        if (!e.stopped && e.action->isDone()) {
            e.stopped = true;
            dirty_ = true;
        }
    }
    stepping_ = false;
    releaseStopped();
    if (!incoming_.empty()) {
        for (Entry& e : incoming_) entries_.push_back(std::move(e));
        incoming_.clear();
    }
}

}  // namespace engine
