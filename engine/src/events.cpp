/*
 * Passes touches and key releases to listeners owned by nodes of the active scene. A beginning
 * touch is offered to listeners from the front node to the back; those that accept it claim it,
 * and its later phases go to the claimers alone. Call-backs may add or remove listeners and
 * dispatch further input: each dispatch works from a list of ids and looks an id up again before
 * calling it, and removed entries are freed only once the outermost dispatch is over.
 */
#include "engine/events.h"

#include <algorithm>
#include <string>

#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"

namespace engine {

Vec2 Touch::location() const {
    // Converts with the current director's visible height at the time of the call, so it needs a
    // director.
    return director().convertToGL(locationInView);
}

const char* touchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "?";
}

namespace {

struct TouchEntry {
    std::uint64_t id = 0;
    // Not owned, and followed during dispatch: a node's listeners must be removed before the node
    // is freed.
    Node* owner = nullptr;
    TouchListener listener;
    bool removed = false;
};

struct KeyEntry {
    std::uint64_t id = 0;
    Node* owner = nullptr;
    std::function<void(int)> onReleased;
    bool removed = false;
};

struct Down {
    Touch touch;
    // Ids of the listeners that accepted the touch, in the order they did. An id may outlive its
    // listener, so it is looked up before use.
    std::vector<std::uint64_t> claimers;
};

// Climbs to the topmost parent and compares that, so a node in a detached tree or in the outgoing
// scene is not in it.
bool inScene(const Node* n, const Scene* scene) {
    if (!scene) return false;
    while (n->parent()) n = n->parent();
    return n == scene;
}

}  // namespace

struct EventDispatcher::Impl {
    // Entries are held by pointer so a listener called now survives others being added.
    std::vector<std::unique_ptr<TouchEntry>> touch;
    std::vector<std::unique_ptr<KeyEntry>> keys;
    std::vector<Down> down;
    // Kept from touch to touch so that a touch allocates nothing once these have grown: the
    // claim lists of touches that ended, and the lists a dispatch at the outermost level
    // fills (one dispatched from inside a listener uses its own).
    std::vector<std::vector<std::uint64_t>> spareClaimers;
    std::vector<const Node*> drawn;
    std::vector<std::uint64_t> asked;
    // Counted up for touch and key listeners together, so an id names one listener of either kind.
    // The first is 1, as 0 is returned when adding fails.
    std::uint64_t lastId = 0;
    // Number of dispatches now running, one inside the other. Above 0 no entry is freed, as its
    // call-back may be executing.
    int depth = 0;
    // Set when an entry is marked removed, so compact() can return without a search when there is
    // nothing to free.
    bool dirty = false;

    // The pointer holds only until down grows or loses an element.
    Down* find(int id) {
        for (Down& d : down) {
            if (d.touch.id == id) return &d;
        }
        return nullptr;
    }
    // Null for a removed entry too, which is how a listener removed earlier in the same dispatch
    // is passed over.
    TouchEntry* touchEntry(std::uint64_t id) {
        for (auto& e : touch) {
            if (e->id == id && !e->removed) return e.get();
        }
        return nullptr;
    }
    void compact() {
        if (depth > 0 || !dirty) return;
        // Cleared before anything is destroyed: the dead lists go at the end of this function, and
        // a removal they cause sets it anew and runs its own compact() on lists already in order.
        dirty = false;
        // Moved out first: destroying a call-back may free nodes that remove their listeners.
        std::vector<std::unique_ptr<TouchEntry>> deadTouch;
        std::vector<std::unique_ptr<KeyEntry>> deadKeys;
        for (auto& e : touch) {
            if (e->removed) deadTouch.push_back(std::move(e));
        }
        // Moving entries out left null pointers behind, which the other loops would follow.
        std::erase(touch, nullptr);
        for (auto& e : keys) {
            if (e->removed) deadKeys.push_back(std::move(e));
        }
        std::erase(keys, nullptr);
    }
};

EventDispatcher::EventDispatcher() : impl_(std::make_unique<Impl>()) {}

EventDispatcher::~EventDispatcher() = default;

std::uint64_t EventDispatcher::addTouchListener(Node* owner, TouchListener listener) {
    if (!owner) {
        log("addTouchListener: no node given");
        return 0;
    }
    auto e = std::make_unique<TouchEntry>();
    e->id = ++impl_->lastId;
    e->owner = owner;
    e->listener = std::move(listener);
    impl_->touch.push_back(std::move(e));
    return impl_->lastId;
}

std::uint64_t EventDispatcher::addKeyListener(Node* owner, std::function<void(int)> onReleased) {
    if (!owner) {
        log("addKeyListener: no node given");
        return 0;
    }
    auto e = std::make_unique<KeyEntry>();
    e->id = ++impl_->lastId;
    e->owner = owner;
    e->onReleased = std::move(onReleased);
    impl_->keys.push_back(std::move(e));
    return impl_->lastId;
}

// Only marks the entry, as the call may come from a listener. compact() frees it now or, during a
// dispatch, afterwards. An unknown id changes nothing.
void EventDispatcher::removeListener(std::uint64_t id) {
    for (auto& e : impl_->touch) {
        if (e->id == id && !e->removed) {
            e->removed = true;
            impl_->dirty = true;
        }
    }
    for (auto& e : impl_->keys) {
        if (e->id == id && !e->removed) {
            e->removed = true;
            impl_->dirty = true;
        }
    }
    impl_->compact();
}

void EventDispatcher::removeListenersFor(const Node* owner) {
    for (auto& e : impl_->touch) {
        if (e->owner == owner && !e->removed) {
            e->removed = true;
            impl_->dirty = true;
        }
    }
    for (auto& e : impl_->keys) {
        if (e->owner == owner && !e->removed) {
            e->removed = true;
            impl_->dirty = true;
        }
    }
    impl_->compact();
}

std::size_t EventDispatcher::listenerCount() const {
    std::size_t n = 0;
    for (const auto& e : impl_->touch) n += e->removed ? 0 : 1;
    for (const auto& e : impl_->keys) n += e->removed ? 0 : 1;
    return n;
}

std::vector<int> EventDispatcher::touchesDown() const {
    std::vector<int> ids;
    for (const Down& d : impl_->down) ids.push_back(d.touch.id);
    return ids;
}

bool EventDispatcher::isDown(int id) const {
    return impl_->find(id) != nullptr;
}

// Returns false only when the phase does not fit: a touch that begins twice, or one that moves or
// ends without being down. True does not mean that a listener took it.
bool EventDispatcher::handleTouch(TouchPhase phase, int id, Vec2 viewPoint) {
    Impl& m = *impl_;
    Down* d = m.find(id);
    if (phase == TouchPhase::Began && d) {
        log("touch " + std::to_string(id) + " began while it is already down");
        return false;
    }
    if (phase != TouchPhase::Began && !d) {
        log(std::string("touch ") + std::to_string(id) + " " + touchPhaseName(phase) +
            " but it is not down");
        return false;
    }
    // This covers all touches down, not just the one with this id.
    if (!enabled_) {
        // Input is dropped; touches in progress lose their claims so none stays held.
        for (Down& x : m.down) x.claimers.clear();
    }
    std::vector<std::uint64_t> ownAsked;
    // A nested dispatch must not refill m.asked, which the outer one is still going through.
    std::vector<std::uint64_t>& asked = m.depth == 0 ? m.asked : ownAsked;
    asked.clear();
    if (phase == TouchPhase::Began) {
        Down nd;
        nd.touch.id = id;
        nd.touch.locationInView = nd.touch.startLocationInView = nd.touch.previousLocationInView =
            viewPoint;
        if (!m.spareClaimers.empty()) {
            nd.claimers = std::move(m.spareClaimers.back());
            m.spareClaimers.pop_back();
        }
        m.down.push_back(std::move(nd));
        // The touch is recorded even with input off, so its later phases still find it.
        if (!enabled_) return true;
        Scene* scene = director().activeScene();
        if (!scene) return true;
        // Hidden nodes keep their place; their listeners are passed over below.
        std::vector<const Node*> ownDrawn;
        std::vector<const Node*>& drawn = m.depth == 0 ? m.drawn : ownDrawn;
        drawn.clear();
        forEachInDrawOrder(*scene, HiddenNodes::Visit,
                           [&drawn](const Node& n, const Affine&) { drawn.push_back(&n); });
        // The node drawn last is asked first; listeners of one node in the order added.
        for (auto n = drawn.rbegin(); n != drawn.rend(); ++n) {
            // With A drawn before B, A's listener a and B's listeners b1 and b2 are asked in the
            // order b1, b2, a. The ids are gathered before the first call, since a call-back may
            // change the nodes or this list.
            for (const auto& e : m.touch) {
                if (e->owner != *n || e->removed || !e->owner->isRunning() || !e->owner->isShown())
                    continue;
                asked.push_back(e->id);
            }
        }
        // A copy, because a call-back that begins or ends another touch can move the elements of
        // down.
        const Touch touch = m.down.back().touch;
        ++m.depth;
        for (const std::uint64_t lid : asked) {
            TouchEntry* e = m.touchEntry(lid);
            // Checked again, as an earlier call-back may have removed this listener or stopped its
            // node.
            if (!e || !e->owner->isRunning() || !e->listener.onBegan) continue;
            const bool swallow = e->listener.swallowTouches;
            // Swallowing needs a claim: a listener that returns false lets the touch go on to the
            // next, whatever its swallowTouches says.
            if (!e->listener.onBegan(touch)) continue;
            // Looked up anew: the call-back may have ended this very touch, and then there is
            // nothing to claim.
            if (Down* now = m.find(id)) now->claimers.push_back(lid);
            if (swallow) break;
        }
        --m.depth;
        m.compact();
        return true;
    }
    // Must come before the new location is stored: after moves to x 10 and x 15 the previous x is
    // 10.
    d->touch.previousLocationInView = d->touch.locationInView;
    d->touch.locationInView = viewPoint;
    // Copied because d no longer points to this touch once it is erased below.
    const Touch touch = d->touch;
    asked.assign(d->claimers.begin(), d->claimers.end());
    // The touch leaves down before its listeners hear of the end, so isDown() is already false in
    // their call-backs and the same id may begin again there.
    if (phase != TouchPhase::Moved) {
        // Clearing keeps the allocated memory, which the spare list passes on to a later touch.
        d->claimers.clear();
        m.spareClaimers.push_back(std::move(d->claimers));
        std::erase_if(m.down, [id](const Down& x) { return x.touch.id == id; });
    }
    // Placed after the bookkeeping, so a touch that ends while input is off does not stay down.
    if (!enabled_) return true;
    ++m.depth;
    for (std::uint64_t lid : asked) {
        TouchEntry* e = m.touchEntry(lid);
        if (!e || !e->owner->isRunning()) continue;
        const TouchListener& l = e->listener;
        if (phase == TouchPhase::Moved && l.onMoved) l.onMoved(touch);
        if (phase == TouchPhase::Ended && l.onEnded) l.onEnded(touch);
        if (phase == TouchPhase::Cancelled && l.onCancelled) l.onCancelled(touch);
    }
    --m.depth;
    m.compact();
    return true;
}

void EventDispatcher::handleKeyReleased(int keyCode) {
    if (!enabled_) return;
    Impl& m = *impl_;
    Scene* scene = director().activeScene();
    std::vector<std::uint64_t> ownIds;
    std::vector<std::uint64_t>& ids = m.depth == 0 ? m.asked : ownIds;
    ids.clear();
    for (const auto& e : m.keys) {
        // Chosen before the first call, so a listener added by a call-back does not get this key.
        if (!e->removed && e->owner->isRunning() && inScene(e->owner, scene)) ids.push_back(e->id);
    }
    ++m.depth;
    for (std::uint64_t id : ids) {
        for (auto& e : m.keys) {
            if (e->id != id) continue;
            if (!e->removed && e->owner->isRunning() && e->onReleased) e->onReleased(keyCode);
            // Leaves the loop directly after the call: the call-back may have added a key listener
            // and moved the array this loop runs over.
            break;
        }
    }
    --m.depth;
    // Frees what the call-backs removed, unless an outer dispatch is still running.
    m.compact();
}

}  // namespace engine
