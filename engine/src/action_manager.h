// Runs every node's actions, frame by frame, in the order they were started.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class Action;
class Node;

class ActionManager {
  public:
    // Holds no actions.
    ActionManager();
    // Frees every action still held.
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts action on target; it is first stepped in the next update.
    Action* add(std::unique_ptr<Action> action, Node* target);
    // Stops one action; a no-op for an action that is not running.
    void remove(const Action* action);
    // Stops every action of target.
    void removeAllFromTarget(const Node* target);
    // Actions of target that are neither stopped nor done.
    std::size_t runningCount(const Node* target) const;
    // All actions held, stopped ones not yet released included.
    std::size_t size() const { return entries_.size() + incoming_.size(); }

    // Steps every action whose node is running by dt seconds.
    void update(double dt);

  private:
    struct Entry {
        std::unique_ptr<Action> action;
        Node* target = nullptr;
        bool stopped = false;
    };
    void releaseStopped();

    std::vector<Entry> entries_;
    // Actions started during a step; they join entries_ after it.
    std::vector<Entry> incoming_;
    bool stepping_ = false;
    bool dirty_ = false;
};

// True while an action is being stepped and it has been stopped, or its node has left the
// running tree, since its step began. Composite actions stop stepping their pieces then.
bool actionStepInterrupted();

}  // namespace engine
