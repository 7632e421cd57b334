// Per-frame updates and timers of nodes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Node;

class Scheduler {
  public:
    // Calls target->update(dt) every frame from the next one on; a second call is a no-op.
    void scheduleUpdate(Node* target);
    // Stops target's per-frame update.
    void unscheduleUpdate(const Node* target);
    // A timer; repeat < 0 runs forever, else repeat + 1 calls. Replaces a timer of the same key.
    void schedule(Node* target, std::function<void(float)> fn, double interval, std::string key,
                  int repeat, double delay);
    // Stops target's timer of that key at once, even between catch-up calls of one frame.
    void unschedule(const Node* target, std::string_view key);
    // Timers and the per-frame update of target.
    void unscheduleAll(const Node* target);
    // True while target has a timer of that key that has not stopped.
    bool isScheduled(const Node* target, std::string_view key) const;
    // True while target's per-frame update is scheduled.
    bool isUpdateScheduled(const Node* target) const;

    // Per-frame updates, then timers, of running nodes.
    void update(double dt);

  private:
    struct UpdateEntry {
        Node* target = nullptr;
        bool stopped = false;
    };
    struct Timer {
        Node* target = nullptr;
        std::function<void(float)> fn;
        std::string key;
        double interval = 0.0;
        double delay = 0.0;
        double elapsed = 0.0;
        int repeat = -1;
        std::int64_t calls = 0;
        bool delayDone = false;
        bool stopped = false;
    };
    void runTimer(Timer& t, double dt);
    void releaseStopped();

    std::vector<UpdateEntry> updates_;
    std::vector<UpdateEntry> newUpdates_;
    std::vector<Timer> timers_;
    std::vector<Timer> newTimers_;
    bool stepping_ = false;
    bool dirty_ = false;
};

}  // namespace engine
