/*
 * Checks the geometry of nodes and the bookkeeping of their children: boxes, conversions between
 * node and world space, sorting, reparenting and removal. The node tests build small trees in the
 * fixture's scene with addNode and step time with frames where actions or freeing matter; the
 * rectangle and affine tests work on plain values. Positions have y up, while positive rotation
 * turns clockwise. A removed node leaves the tree at once but lives until the frame ends, so
 * pointers to it may be used only up to the next call of frames.
 */
#include <cmath>
#include <limits>

#include "core_fixture.h"
#include "engine/src/action_manager.h"

namespace {

using coretest::CoreTest;
using engine::Rect;
using engine::Size;
using engine::Vec2;

class NodeTest : public CoreTest {};

// size is the content before scaling, and box is the expected result in the parent's space as x,
// y, width, height.
struct BoxCase {
    const char* what;
    Vec2 pos, anchor;
    Size size;
    float sx, sy, rotation;
    Rect box;
};

TEST_F(NodeTest, BoundingBoxFollowsAnchorScaleAndRotation) {
    // In "scaled", 40 by 20 doubles to 80 by 40 around the centre (100, 50), which puts the corner
    // at (60, 30). In "quarter turn corner" the 40 long side points down from y 50 to y 10 and the
    // 20 side points right. A negative scale moves the corner, but the width stays positive.
    const BoxCase cases[] = {
        {"plain", {100, 50}, {0, 0}, {40, 20}, 1, 1, 0, {100, 50, 40, 20}},
        {"centred", {100, 50}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, {80, 40, 40, 20}},
        {"scaled", {100, 50}, {0.5f, 0.5f}, {40, 20}, 2, 2, 0, {60, 30, 80, 40}},
        {"per axis", {100, 50}, {0, 0}, {40, 20}, 0.5f, 3, 0, {100, 50, 20, 60}},
        {"mirrored", {100, 50}, {0, 0}, {40, 20}, -1, 1, 0, {60, 50, 40, 20}},
        {"quarter turn centred", {100, 50}, {0.5f, 0.5f}, {40, 20}, 1, 1, 90, {90, 30, 20, 40}},
        {"quarter turn corner", {100, 50}, {0, 0}, {40, 20}, 1, 1, 90, {100, 10, 20, 40}},
        {"half turn", {100, 50}, {0, 0}, {40, 20}, 1, 1, 180, {60, 30, 40, 20}},
        {"back quarter", {100, 50}, {0, 0}, {40, 20}, 1, 1, -90, {80, 50, 20, 40}},
        {"scale zero", {100, 50}, {0.5f, 0.5f}, {40, 20}, 0, 0, 0, {100, 50, 0, 0}},
    };
    for (const BoxCase& c : cases) {
        engine::Node* n = addNode(c.pos, c.size);
        n->setAnchorPoint(c.anchor);
        n->setScale(c.sx, c.sy);
        n->setRotation(c.rotation);
        EXPECT_EQ(n->boundingBox(), c.box) << c.what;
        // Flipping must not move the box, unlike a negative scale: with the anchor at the corner,
        // a scale of -1 shifts the box from x 100 to x 60.
        n->setFlippedX(true);
        EXPECT_EQ(n->boundingBox(), c.box) << c.what << " (flipped)";
    }

    engine::Node* diamond = addNode({100, 50}, {10, 10});
    diamond->setAnchorPoint({0.5f, 0.5f});
    diamond->setRotation(45);
    const Rect b = diamond->boundingBox();
    // Half the diagonal of a 10 by 10 square, about 7.07. Turned by 45 degrees around its centre,
    // the square reaches that far each way, from x 92.93 up to y 57.07.
    const float half = 5.0f * std::sqrt(2.0f);
    EXPECT_NEAR(b.minX(), 100 - half, 1e-4f);
    EXPECT_NEAR(b.maxY(), 50 + half, 1e-4f);
}

TEST_F(NodeTest, RotationIsClockwiseOnScreen) {
    engine::Node* n = addNode({0, 0}, {10, 10});
    n->setRotation(90);
    // The content's +x axis points down the screen (-y) after a clockwise quarter turn.
    const Vec2 p = n->convertToWorldSpace({10, 0});
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, -10.0f, 1e-6f);
}

TEST_F(NodeTest, WorldBoxAndConversionsThroughNestedParents) {
    engine::Node* parent = addNode({200, 100}, {100, 100});
    parent->setScale(2.0f);
    parent->setRotation(30);
    engine::Node* child = addNode({10, 20}, {30, 10}, 0, parent);
    child->setAnchorPoint({0.5f, 0.5f});
    child->setRotation(-15);
    child->setScale(1.5f, 0.5f);
    // The points include both corners, the middle and one outside the content, since conversion is
    // not limited to the node's own area. The tolerance covers float rounding through two nested
    // transforms and back.
    for (Vec2 p : {Vec2{0, 0}, Vec2{15, 5}, Vec2{30, 10}, Vec2{-7, 3}}) {
        const Vec2 w = child->convertToWorldSpace(p);
        const Vec2 back = child->convertToNodeSpace(w);
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
    }
    // (15, 5) is the middle of the 30 by 10 content and also the anchor, so it must lie in the
    // world box whatever the turn and scale.
    const Vec2 mid = child->convertToWorldSpace({15, 5});
    EXPECT_TRUE(child->worldBoundingBox().containsPoint(mid));

    // With no scale or turn on the way up, the world box is just the node's own box shifted by the
    // parent's position.
    engine::Node* plain = addNode({0, 0}, {10, 10}, 0, addNode({300, 200}, {50, 50}));
    EXPECT_EQ(plain->worldBoundingBox(), (Rect{300, 200, 10, 10}));
}

TEST_F(NodeTest, ConversionThroughAScaleOfZeroNeverHits) {
    engine::Node* parent = addNode({100, 100}, {50, 50});
    engine::Node* child = addNode({5, 5}, {20, 20}, 0, parent);
    // Wide enough to hold any sensible point, so only a NaN can fall outside it.
    const Rect everything{-1e9f, -1e9f, 2e9f, 2e9f};
    for (auto [sx, sy] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.0f}, std::pair{0.0f, 0.0f}}) {
        parent->setScale(sx, sy);
        // A zero on one axis is enough to leave the parent's transform without an inverse. Both
        // coordinates then become NaN, so that a collapsed node cannot be hit by a touch.
        const Vec2 p = child->convertToNodeSpace({105, 105});
        EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y));
        EXPECT_FALSE(everything.containsPoint(p));
    }
    parent->setScale(1.0f);
    // Now the parent is invertible again and the child's own transform is the one that is not.
    child->setScale(0.0f);
    EXPECT_FALSE(everything.containsPoint(child->convertToNodeSpace({0, 0})));
}

TEST(RectTest, ContainsPointIncludesEdgesAndCorners) {
    // Spans x 10 to 40 and y 20 to 60, with both ends counted as inside. A NaN coordinate is
    // outside, because comparisons with NaN are false.
    const Rect r{10, 20, 30, 40};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Vec2 p;
        bool inside;
    } cases[] = {
        {{10, 20}, true},       {{40, 60}, true},       {{10, 60}, true},
        {{40, 20}, true},       {{25, 20}, true},       {{40, 40}, true},
        {{25, 40}, true},       {{9.999f, 40}, false},  {{40.001f, 40}, false},
        {{25, 19.999f}, false}, {{25, 60.001f}, false}, {{nan, 40}, false},
        {{25, nan}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << ", " << c.p.y;
    }
}

TEST(RectTest, IntersectsWhenTouchingAlongAnEdgeOrACorner) {
    const Rect r{0, 0, 10, 10};
    const struct {
        Rect o;
        bool hit;
    } cases[] = {
        {{5, 5, 10, 10}, true},     {{10, 0, 5, 5}, true},      {{10, 10, 5, 5}, true},
        {{-5, -5, 5, 5}, true},     {{2, 2, 1, 1}, true},       {{10.01f, 0, 5, 5}, false},
        {{0, -5.01f, 5, 5}, false}, {{-20, -20, 50, 50}, true},
    };
    for (const auto& c : cases) {
        // Asked both ways round, because the answer must not depend on which rectangle makes the
        // call. A shared edge counts: a box starting at x 10 hits, one starting at 10.01 misses.
        EXPECT_EQ(r.intersectsRect(c.o), c.hit) << c.o.x << ", " << c.o.y;
        EXPECT_EQ(c.o.intersectsRect(r), c.hit);
    }
}

TEST(AffineTest, InverseIsEmptyOnlyWhenSingular) {
    // The determinant is 2 * 4 - 0 = 8, so an inverse exists. (3, 7) goes to (16, 48) and must
    // come back.
    engine::Affine t{2, 0, 0, 4, 10, 20};
    const auto inv = t.inverse();
    ASSERT_TRUE(inv.has_value());
    const Vec2 p = inv->apply(t.apply(Vec2{3, 7}));
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, 7);
    EXPECT_FALSE((engine::Affine{0, 0, 0, 1, 0, 0}.inverse().has_value()));
    // No entry of the linear part is zero, yet 1 * 4 - 2 * 2 = 0. Looking only for a zero scale
    // would miss this case.
    EXPECT_FALSE((engine::Affine{1, 2, 2, 4, 0, 0}.inverse().has_value()));
}

// Returns the names in the stored order of the children, which is what the sorting test compares.
std::vector<std::string> childNames(const engine::Node* n) {
    std::vector<std::string> names;
    for (const auto& c : n->children()) names.push_back(c->name());
    return names;
}

TEST_F(NodeTest, ChildrenSortByZThenArrival) {
    engine::Node* p = addNode({0, 0});
    // Nodes of equal z arrive with others between them, so the result shows that sorting keeps the
    // order of arrival within one z.
    const std::pair<const char*, int> added[] = {{"1a", 1}, {"0a", 0},  {"1b", 1},
                                                 {"0b", 0}, {"-1", -1}, {"0c", 0}};
    for (auto [name, z] : added) addNode({0, 0}, {1, 1}, z, p)->setName(name);
    EXPECT_EQ(childNames(p), (std::vector<std::string>{"-1", "0a", "0b", "0c", "1a", "1b"}));

    p->childByName("0a")->setLocalZOrder(0);  // same z: stays where it is
    EXPECT_EQ(childNames(p), (std::vector<std::string>{"-1", "0a", "0b", "0c", "1a", "1b"}));
    p->childByName("0a")->setLocalZOrder(1);  // new z: above its new peers
    EXPECT_EQ(childNames(p), (std::vector<std::string>{"-1", "0b", "0c", "1a", "1b", "0a"}));
    p->childByName("1a")->setTag(7);
    EXPECT_EQ(p->childByTag(7)->name(), "1a");
    EXPECT_EQ(p->childByTag(99), nullptr);
    EXPECT_EQ(p->childByName("none"), nullptr);
}

TEST_F(NodeTest, DefaultsOfTheNodeKinds) {
    auto n = engine::Node::create();
    EXPECT_EQ(n->anchorPoint(), (Vec2{0, 0}));
    EXPECT_EQ(n->opacity(), 255);
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(n->tag(), -1);
    EXPECT_EQ(scene->contentSize(), (Size{960, 640}));
    EXPECT_EQ(scene->anchorPoint(), (Vec2{0, 0}));
    // The size is already there before init is called, so it comes from construction.
    engine::Layer layer;
    EXPECT_EQ(layer.contentSize(), (Size{960, 640}));
    EXPECT_TRUE(layer.init());
    auto m = engine::Node::create();
    // Ids grow with creation, so a later node has the larger one.
    EXPECT_GT(m->id(), n->id());
}

// Both hooks call the base version, since an override replaces it and the node would otherwise
// skip its own entering and leaving.
class CountingNode : public engine::Node {
  public:
    void onEnter() override {
        Node::onEnter();
        ++enters;
    }
    void onExit() override {
        ++exits;
        Node::onExit();
    }
    int enters = 0;
    int exits = 0;
};

TEST_F(NodeTest, ReparentKeepsTheNodeAndItsRunningActions) {
    engine::Node* a = addNode({0, 0});
    engine::Node* b = addNode({500, 0});
    auto* n = a->addChild(std::make_unique<CountingNode>());
    // One second is 60 frames, so the node changes parents half-way through the move.
    n->runAction(engine::moveTo(1.0, {60, 0}));
    frames(30);
    n->reparent(b, 3);
    EXPECT_EQ(n->parent(), b);
    EXPECT_EQ(n->localZOrder(), 3);
    EXPECT_TRUE(a->children().empty());
    // Between two running parents the node neither exits nor enters again, and so its action
    // carries on.
    EXPECT_EQ(n->enters, 1);
    EXPECT_EQ(n->exits, 0);
    frames(30);
    // Positions are relative to the parent, so the move still ends at (60, 0) although b itself
    // stands at x 500.
    EXPECT_EQ(n->position(), (Vec2{60, 0}));

    n->reparent(n, 0);  // refused: a node cannot go under itself
    EXPECT_EQ(n->parent(), b);
}

TEST_F(NodeTest, RemovedNodesLeaveAtOnceAndAreFreedAtTheEndOfTheFrame) {
    engine::ActionManager& actions = dir().actionManager();
    // The manager may already hold actions, so the test compares with this count and not with
    // zero.
    const std::size_t before = actions.size();
    bool freed = false;
    struct Watched : CountingNode {
        explicit Watched(bool& f) : flag(f) {}
        // The flag belongs to the test and outlives the node, so it can still be read once the
        // node is gone.
        ~Watched() override { flag = true; }
        bool& flag;
    };
    auto* n = scene->addChild(std::make_unique<Watched>(freed));
    engine::Node* child = addNode({0, 0}, {1, 1}, 0, n);
    n->runAction(engine::repeatForever(engine::delayTime(1.0)));
    child->runAction(engine::repeatForever(engine::delayTime(1.0)));
    int ticks = 0;
    // An interval of 0 fires every frame, so a child that was still scheduled would tick in the
    // single frame run below.
    child->schedule([&](float) { ++ticks; }, 0.0f, "tick");
    n->removeFromParent();
    EXPECT_EQ(n->exits, 1);
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(freed);  // still there until the frame ends
    // After this frame n and child are dangling; only the flag, the counter and the manager may be
    // looked at.
    frames(1);
    EXPECT_TRUE(freed);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(actions.size(), before);

    engine::Node* p = addNode({0, 0});
    for (int i = 0; i < 3; ++i) addNode({0, 0}, {1, 1}, i, p);
    p->removeAllChildren();
    EXPECT_TRUE(p->children().empty());
    frames(1);
    p->removeFromParent();
    // p is still alive for this call because no frame has run since the first one.
    p->removeFromParent();  // no parent any more: nothing happens
    frames(1);
}

}  // namespace
