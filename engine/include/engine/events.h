// Input: touches and keys, delivered to listeners bound to nodes.
//
// Touch listeners are one-by-one: each touch id is followed on its own. Listeners are asked in
// scene-graph order, the node drawn on top first. A listener that returns true from onBegan
// claims that touch and then receives its moves, its end or its cancellation; if it swallows,
// no listener after it is asked about that touch. A listener lives as long as its node, and
// only listeners of nodes in the running scene (and shown) are asked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math.h"

namespace engine {

class Node;

// The engine's key codes that the game relies on. Escape on a desktop keyboard maps to kBack.
namespace keycode {
inline constexpr int kNone = 0;
inline constexpr int kBack = 6;
inline constexpr int kMenu = 15;
inline constexpr int kSpace = 59;
inline constexpr int kEnter = 164;
}  // namespace keycode

struct Touch {
    int id = 0;
    // In view coordinates: design units with the origin at the top-left, y downwards.
    Vec2 locationInView;
    Vec2 startLocationInView;
    Vec2 previousLocationInView;
    // The location converted to design (GL) coordinates, origin bottom-left.
    Vec2 location() const;
};

struct TouchListener {
    bool swallowTouches = false;
    std::function<bool(const Touch&)> onBegan;
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };
// "began", "moved", "ended" or "cancelled", as the log writes it.
const char* touchPhaseName(TouchPhase phase);

class EventDispatcher {
  public:
    EventDispatcher();
    ~EventDispatcher();

    // Binds a touch listener to owner with scene-graph priority. Returns its id.
    std::uint64_t addTouchListener(Node* owner, TouchListener listener);
    // Binds a key-released listener to owner. Returns its id.
    std::uint64_t addKeyListener(Node* owner, std::function<void(int keyCode)> onReleased);
    void removeListener(std::uint64_t id);
    // Removes every listener bound to owner (called when a node is freed).
    void removeListenersFor(const Node* owner);

    // While disabled (during a scene transition) input is dropped.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Feeds one touch from the platform, at a point in view coordinates. Returns false (and
    // logs why) for a move, end or cancel of an id that is not down, or a began of an id
    // that already is.
    bool handleTouch(TouchPhase phase, int id, Vec2 viewPoint);
    // Feeds a released key.
    void handleKeyReleased(int keyCode);
    // Ids currently down.
    std::vector<int> touchesDown() const;
    // Whether touch id is down now (touchesDown without the list).
    bool isDown(int id) const;
    // Touch and key listeners bound now.
    std::size_t listenerCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool enabled_ = true;
};

}  // namespace engine
