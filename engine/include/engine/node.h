// The scene graph: Node and the plain node kinds Scene and Layer.
//
// Ownership: a parent owns its children (std::unique_ptr). Everything else holds plain,
// non-owning pointers. Removing a node from its parent does not free it at once: it leaves the
// tree (onExit, its actions, timers and listeners stop) and is freed at the end of the current
// frame, so a call-back may remove its own node safely. Re-parenting with reparent() keeps the
// node and its running actions alive.
//
// Coordinates: a child's position is relative to its parent's lower-left corner (the parent's
// content rectangle origin); y grows upwards. Rotation is in degrees, positive turns clockwise
// on screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine {

class Action;

enum class NodeKind { Node, Scene, Layer, Sprite, Menu, Button, Particles };

class Node {
  public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::unique_ptr<Node> create();

    virtual NodeKind kind() const { return NodeKind::Node; }
    // Unique among all nodes ever made in this process, counting from 1.
    std::uint64_t id() const { return id_; }

    // The class name automation shows for a screen's layer (e.g. "AnimalScene"); empty otherwise.
    const std::string& className() const { return className_; }
    void setClassName(std::string name) { className_ = std::move(name); }

    // --- tree -----------------------------------------------------------------------------

    // Adds child with local z-order z and returns it. Among equal z-orders, children draw in
    // the order they were added. Adding to a running node makes the child enter too.
    template <class T>
    T* addChild(std::unique_ptr<T> child, int z = 0) {
        T* raw = child.get();
        addChildNode(std::unique_ptr<Node>(std::move(child)), z);
        return raw;
    }
    // Takes the node out of its parent; it is freed at the end of the frame. No-op without parent.
    void removeFromParent();
    void removeChild(Node* child);
    void removeAllChildren();
    // Moves this node, with its actions and children, under newParent at z-order z.
    void reparent(Node* newParent, int z);

    Node* parent() const { return parent_; }
    // Children sorted for drawing: by z-order, then by order of arrival.
    const std::vector<std::unique_ptr<Node>>& children() const;
    Node* childByTag(int tag) const;
    Node* childByName(std::string_view name) const;

    // --- properties -----------------------------------------------------------------------

    Vec2 position() const { return position_; }
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    // Normalised anchor: (0, 0) lower-left, (0.5, 0.5) centre.
    Vec2 anchorPoint() const { return anchor_; }
    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // The uniform scale; equals scaleX().
    float scale() const { return scaleX_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
    }
    void setScaleX(float sx) { scaleX_ = sx; }
    void setScaleY(float sy) { scaleY_ = sy; }
    // Degrees, positive clockwise on screen.
    float rotation() const { return rotation_; }
    void setRotation(float degrees) { rotation_ = degrees; }
    // Mirrors the node's own picture left to right; geometry and children are unaffected.
    bool isFlippedX() const { return flippedX_; }
    void setFlippedX(bool f) { flippedX_ = f; }
    std::uint8_t opacity() const { return opacity_; }
    void setOpacity(std::uint8_t o) { opacity_ = o; }
    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    // Visible, and so are all ancestors.
    bool isShown() const;
    int localZOrder() const { return z_; }
    void setLocalZOrder(int z);
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    Size contentSize() const { return contentSize_; }
    virtual void setContentSize(Size s) { contentSize_ = s; }

    // --- geometry -------------------------------------------------------------------------

    // Content space -> parent space: translate(position) * rotate * scale * translate(-anchor).
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    // The content rectangle (0, 0, w, h) carried into the parent's space, axis-aligned.
    Rect boundingBox() const;
    // The content rectangle carried into design (world) space, axis-aligned.
    Rect worldBoundingBox() const;
    // World point -> this node's content space. If any transform on the way is singular
    // (a scale of 0), returns (NaN, NaN), which no rectangle contains.
    Vec2 convertToNodeSpace(Vec2 world) const;
    Vec2 convertToWorldSpace(Vec2 local) const;

    // --- actions --------------------------------------------------------------------------

    // Starts an action on this node and returns it (owned by the engine). The action is first
    // stepped in the next frame. Actions of a node that is not in the running tree wait.
    Action* runAction(std::unique_ptr<Action> action);
    void stopAction(Action* action);
    void stopAllActions();
    std::size_t numberOfRunningActions() const;

    // --- scheduling -----------------------------------------------------------------------

    // update(dt) is then called once every frame, after the actions of that frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);
    // A timer: fn(dt) is called once per interval of running time; a long frame gives several
    // calls. interval 0 means every frame. repeat < 0 repeats forever, else repeat+1 calls.
    // A second schedule() with the same key replaces the first.
    void schedule(std::function<void(float)> fn, float interval, std::string key, int repeat = -1,
                  float delay = 0.0f);
    void scheduleOnce(std::function<void(float)> fn, float delay, std::string key);
    void unschedule(std::string_view key);
    void unscheduleAllCallbacks();

    // --- life cycle -----------------------------------------------------------------------

    // Called when the node joins / leaves the running scene's tree (children too).
    virtual void onEnter();
    virtual void onExit();
    bool isRunning() const { return running_; }

  protected:
    void addChildNode(std::unique_ptr<Node> child, int z);

  private:
    void sortChildren() const;

    std::uint64_t id_ = 0;
    std::string className_;
    Node* parent_ = nullptr;
    mutable std::vector<std::unique_ptr<Node>> children_;
    mutable bool childrenDirty_ = false;
    std::uint64_t arrival_ = 0;
    Vec2 position_;
    Vec2 anchor_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    bool flippedX_ = false;
    std::uint8_t opacity_ = 255;
    bool visible_ = true;
    int z_ = 0;
    int tag_ = -1;
    std::string name_;
    Size contentSize_;
    bool running_ = false;
};

// The root of a screen. Its content size is the visible size, its anchor the lower-left corner.
class Scene : public Node {
  public:
    Scene();
    static std::unique_ptr<Scene> create();
    NodeKind kind() const override { return NodeKind::Scene; }
};

// A node that receives input. A screen is a Layer subclass added as the scene's only child.
// Its content size is the visible size, its anchor the lower-left corner.
class Layer : public Node {
  public:
    Layer();
    NodeKind kind() const override { return NodeKind::Layer; }

    // The layer set-up; subclasses call it first from their own init(). True on success.
    virtual bool init();

    // Registers (true) or removes (false) this layer's key listener: onKeyReleased() is then
    // called for every released key while the layer is in the running scene.
    void setKeyboardEnabled(bool enabled);
    virtual void onKeyReleased(int keyCode);

  private:
    std::uint64_t keyListener_ = 0;
};

// Whether forEachInDrawOrder walks into invisible nodes.
enum class HiddenNodes { Visit, Skip };

namespace detail {
template <class Visit>
void walkInDrawOrder(const Node& node, const Affine& parentWorld, HiddenNodes hidden,
                     Visit& visit) {
    if (hidden == HiddenNodes::Skip && !node.isVisible()) return;
    const Affine world = node.nodeToParentTransform().then(parentWorld);
    const auto& children = node.children();
    std::size_t i = 0;
    // Children with a negative z-order draw behind their parent.
    for (; i < children.size() && children[i]->localZOrder() < 0; ++i) {
        walkInDrawOrder(*children[i], world, hidden, visit);
    }
    visit(node, world);
    for (; i < children.size(); ++i) walkInDrawOrder(*children[i], world, hidden, visit);
}
}  // namespace detail

// Calls visit(node, world) for root and every node under it in the order they are drawn: a
// node's children with a negative z-order before it, its other children after it, children of
// equal z-order in the order they were added. world carries the node's content space into the
// space root sits in. With HiddenNodes::Skip an invisible node is left out with all under it.
// Touches are offered in the reverse of this order, the node drawn on top first.
template <class Visit>
void forEachInDrawOrder(const Node& root, HiddenNodes hidden, Visit&& visit) {
    detail::walkInDrawOrder(root, Affine{}, hidden, visit);
}

}  // namespace engine
