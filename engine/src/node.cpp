/*
 * Keeps a tree of nodes in which each parent owns its children, and works out where they stand on
 * screen. Adding, removing and reparenting call onEnter() and onExit() as needed, and these pass
 * the running state down the tree. A removed node exits first, then loses its actions, timers and
 * listeners, and is then handed to the director for release. Those actions, timers and listeners
 * live in the director's managers, filed under the node's address, so most methods here only
 * forward to them. Siblings are sorted when children() is asked for, not on each change.
 */
#include "engine/node.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "action_manager.h"
#include "director_access.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "scheduler.h"

namespace engine {

namespace {

std::uint64_t gLastNodeId = 0;
// One counter serves the whole program, so a node moved from another parent still gets a higher
// number than its new siblings.
std::uint64_t gLastArrival = 0;

// Exact values for whole quarter turns, so a node turned by 90 degrees keeps exact boxes.
void sinCos(float degrees, float& s, float& c) {
    // fmod keeps the sign, so 450 becomes 90 but -450 becomes -90; hence each quarter turn is
    // tested in both forms.
    const float turn = std::fmod(degrees, 360.0f);
    if (turn == 0.0f) {
        s = 0.0f;
        c = 1.0f;
    } else if (turn == 90.0f || turn == -270.0f) {
        s = 1.0f;
        c = 0.0f;
    } else if (turn == 180.0f || turn == -180.0f) {
        s = 0.0f;
        c = -1.0f;
    } else if (turn == 270.0f || turn == -90.0f) {
        s = -1.0f;
        c = 0.0f;
    } else {
        const double r = double(degrees) * std::numbers::pi / 180.0;
        s = float(std::sin(r));
        c = float(std::cos(r));
    }
}

Size currentVisibleSize() {
    if (Director* d = currentDirectorOrNull()) return d->visibleSize();
    return kDesignSize;
}

// Stops what a node leaving the tree for good must no longer do, children included.
void cleanup(Node& node) {
    node.stopAllActions();
    node.unscheduleAllCallbacks();
    if (Director* d = currentDirectorOrNull()) d->eventDispatcher().removeListenersFor(&node);
    for (const auto& child : node.children()) cleanup(*child);
}

// Ownership goes to the director instead of ending here, since the node may be removed from within
// one of its own methods, as removeFromParent() does.
void release(std::unique_ptr<Node> node) {
    if (Director* d = currentDirectorOrNull()) {
        d->releaseLater(std::move(node));
    }
    // Without a director no frame is running, so the node can go at once.
}

}  // namespace

Node::Node() : id_(++gLastNodeId) {}

Node::~Node() {
    // Children go first, so none outlives its parent pointer.
    children_.clear();
    // Children destroyed along with their parent do not pass through removeChild(), so each node
    // clears its own entries here as well. Otherwise the managers could keep a dangling pointer.
    if (Director* d = currentDirectorOrNull()) {
        d->actionManager().removeAllFromTarget(this);
        d->scheduler().unscheduleAll(this);
        d->eventDispatcher().removeListenersFor(this);
    }
}

std::unique_ptr<Node> Node::create() {
    return std::make_unique<Node>();
}

void Node::addChildNode(std::unique_ptr<Node> child, int z) {
    if (!child) {
        log("addChild: no child given");
        return;
    }
    Node* raw = child.get();
    raw->parent_ = this;
    raw->z_ = z;
    raw->arrival_ = ++gLastArrival;
    children_.push_back(std::move(child));
    childrenDirty_ = true;
    // Entering comes last, when the child already has its parent and its place in the list,
    // because onEnter() may use both. In a parent that is not running, the child waits for the
    // parent's own onEnter().
    if (running_) raw->onEnter();
}

void Node::sortChildren() const {
    if (!childrenDirty_) return;
    // Arrival numbers are unique, so no two children tie and an unstable sort still gives one
    // fixed order. Children with (z, arrival) of (0, 5), (0, 7) and (-1, 9) end up as 9, 5, 7.
    std::sort(children_.begin(), children_.end(), [](const auto& l, const auto& r) {
        if (l->z_ != r->z_) return l->z_ < r->z_;
        return l->arrival_ < r->arrival_;
    });
    childrenDirty_ = false;
}

const std::vector<std::unique_ptr<Node>>& Node::children() const {
    sortChildren();
    return children_;
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::removeChild(Node* child) {
    if (!child) return;
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    // The child leaves the list before onExit() runs, so changes that call makes to children_
    // cannot upset the erase. parent_ stays set until exit and cleanup are done. A pointer that is
    // not among the children is ignored.
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    if (owned->running_) owned->onExit();
    cleanup(*owned);
    owned->parent_ = nullptr;
    release(std::move(owned));
}

void Node::removeAllChildren() {
    // The children move to a local list first, so an onExit() that adds or removes children of
    // this node does not disturb the loop.
    std::vector<std::unique_ptr<Node>> taken = std::move(children_);
    children_.clear();
    childrenDirty_ = false;
    for (auto& c : taken) {
        if (c->running_) c->onExit();
        cleanup(*c);
        c->parent_ = nullptr;
        release(std::move(c));
    }
}

void Node::reparent(Node* newParent, int z) {
    if (!parent_ || !newParent) {
        log("reparent: the node has no parent or no new parent was given");
        return;
    }
    // The walk starts at newParent itself, so moving a node under itself is caught along with
    // moving it under a descendant. Either would make a ring that owns itself, and walks up
    // through parent_ would not end.
    for (const Node* p = newParent; p; p = p->parent_) {
        if (p == this) {
            log("reparent: a node cannot move under itself");
            return;
        }
    }
    Node* old = parent_;
    auto it = std::find_if(old->children_.begin(), old->children_.end(),
                           [this](const auto& c) { return c.get() == this; });
    if (it == old->children_.end()) return;
    std::unique_ptr<Node> owned = std::move(*it);
    old->children_.erase(it);
    // No exit/enter pair when the node stays in the running tree: its actions keep going.
    const bool wasRunning = running_;
    owned->parent_ = newParent;
    owned->z_ = z;
    owned->arrival_ = ++gLastArrival;
    newParent->children_.push_back(std::move(owned));
    newParent->childrenDirty_ = true;
    // Only a change of running state calls for exit or enter. Moving within the same parent is
    // allowed too, and just gives the node its new z and the latest arrival.
    if (wasRunning && !newParent->running_) {
        onExit();
    } else if (!wasRunning && newParent->running_) {
        onEnter();
    }
}

// Looks at direct children only. If several share the tag, the one furthest back in drawing order
// is returned.
Node* Node::childByTag(int tag) const {
    for (const auto& c : children()) {
        if (c->tag_ == tag) return c.get();
    }
    return nullptr;
}

Node* Node::childByName(std::string_view name) const {
    for (const auto& c : children()) {
        if (c->name_ == name) return c.get();
    }
    return nullptr;
}

bool Node::isShown() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (!n->visible_) return false;
    }
    return true;
}

void Node::setLocalZOrder(int z) {
    // Setting the same z again must not renew the arrival number, or the node would jump above its
    // equals.
    if (z == z_) return;
    z_ = z;
    // As when re-added: the node goes above its new peers of equal z-order.
    arrival_ = ++gLastArrival;
    if (parent_) parent_->childrenDirty_ = true;
}

Affine Node::nodeToParentTransform() const {
    float s = 0.0f, c = 1.0f;
    sinCos(rotation_, s, c);
    // Clockwise on screen with y up: x' = x cos + y sin, y' = -x sin + y cos.
    Affine t;
    t.a = c * scaleX_;
    t.b = -s * scaleX_;
    t.c = s * scaleY_;
    t.d = c * scaleY_;
    const float ax = anchor_.x * contentSize_.width;
    const float ay = anchor_.y * contentSize_.height;
    // Shifts the origin so that the anchor point lands on position_. A 100 by 40 node with anchor
    // (0.5, 0.5), scale 2 and no rotation at (200, 100) gets tx = 200 - 100 = 100 and ty = 100 -
    // 40 = 60.
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // The node's own step is applied first, then each parent's in turn up to the root; another
    // order would give a different place.
    for (const Node* p = parent_; p; p = p->parent_) t = t.then(p->nodeToParentTransform());
    return t;
}

Rect Node::boundingBox() const {
    return nodeToParentTransform().apply(Rect{0, 0, contentSize_.width, contentSize_.height});
}

Rect Node::worldBoundingBox() const {
    return nodeToWorldTransform().apply(Rect{0, 0, contentSize_.width, contentSize_.height});
}

Vec2 Node::convertToNodeSpace(Vec2 world) const {
    // Each step is inverted on its own, so one singular step anywhere on the way gives NaN.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The recursion reaches the root first, then undoes one step per level on the way back down. A
    // node with a zero scale cannot be undone, so it and everything below it answer NaN.
    const Vec2 p = parent_ ? parent_->convertToNodeSpace(world) : world;
    if (std::isnan(p.x) || std::isnan(p.y)) return {kNaN, kNaN};
    const auto inv = nodeToParentTransform().inverse();
    if (!inv) return {kNaN, kNaN};
    return inv->apply(p);
}

Vec2 Node::convertToWorldSpace(Vec2 local) const {
    return nodeToWorldTransform().apply(local);
}

Action* Node::runAction(std::unique_ptr<Action> action) {
    if (!action) {
        log("runAction: no action given");
        return nullptr;
    }
    return director().actionManager().add(std::move(action), this);
}

void Node::stopAction(Action* action) {
    // Stopping asks for a director that may be absent and then does nothing, so nodes can be torn
    // down after it has gone. Starting an action or a timer goes through director() instead.
    if (Director* d = currentDirectorOrNull()) d->actionManager().remove(action);
}

void Node::stopAllActions() {
    if (Director* d = currentDirectorOrNull()) d->actionManager().removeAllFromTarget(this);
}

std::size_t Node::numberOfRunningActions() const {
    if (Director* d = currentDirectorOrNull()) return d->actionManager().runningCount(this);
    return 0;
}

void Node::scheduleUpdate() {
    director().scheduler().scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    if (Director* d = currentDirectorOrNull()) d->scheduler().unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::schedule(std::function<void(float)> fn, float interval, std::string key, int repeat,
                    float delay) {
    if (!fn) {
        log("schedule: no call-back given for " + key);
        return;
    }
    director().scheduler().schedule(this, std::move(fn), interval, std::move(key), repeat, delay);
}

void Node::scheduleOnce(std::function<void(float)> fn, float delay, std::string key) {
    // Interval 0 with repeat 0 asks for a single call after delay. An empty fn is caught and
    // logged by schedule().
    schedule(std::move(fn), 0.0f, std::move(key), 0, delay);
}

void Node::unschedule(std::string_view key) {
    if (Director* d = currentDirectorOrNull()) d->scheduler().unschedule(this, key);
}

void Node::unscheduleAllCallbacks() {
    if (Director* d = currentDirectorOrNull()) d->scheduler().unscheduleAll(this);
}

void Node::onEnter() {
    // running_ is already true here, so a child added meanwhile is entered by addChildNode() at
    // once, and the check below keeps it from entering twice.
    running_ = true;
    // By index: a child's onEnter may add children to this node.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Node* c = children_[i].get();
        if (!c->running_) c->onEnter();
    }
}

void Node::onExit() {
    // Cleared before the children exit, so a node added during their onExit() is not started.
    running_ = false;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Node* c = children_[i].get();
        if (c->running_) c->onExit();
    }
}

Scene::Scene() {
    setContentSize(currentVisibleSize());
}

std::unique_ptr<Scene> Scene::create() {
    return std::make_unique<Scene>();
}

Layer::Layer() {
    setContentSize(currentVisibleSize());
}

bool Layer::init() {
    return true;
}

void Layer::setKeyboardEnabled(bool enabled) {
    EventDispatcher& events = director().eventDispatcher();
    // keyListener_ is 0 when no listener is held, so repeating the same setting changes nothing.
    if (enabled && keyListener_ == 0) {
        keyListener_ = events.addKeyListener(this, [this](int code) { onKeyReleased(code); });
    } else if (!enabled && keyListener_ != 0) {
        events.removeListener(keyListener_);
        keyListener_ = 0;
    }
}

void Layer::onKeyReleased(int) {}

}  // namespace engine
