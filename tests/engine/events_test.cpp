/*
 * Drives the engine's input path end to end: touches and keys are fed through rt, and the tests
 * check which listeners, layers and menu buttons hear them, and in what order. Callbacks append to
 * vectors and counters held by the fixtures, so one list shows the order across several nodes. A
 * touch must go Began, then Moved, then Ended or Cancelled under one id. Removed nodes lose their
 * listeners once a frame has run, which is why several tests step frames between touches. The menu
 * tests use the same dispatcher, with a plain listener underneath counting what the menu lets
 * through.
 */
#include <algorithm>

#include "core_fixture.h"

namespace {

using coretest::CoreTest;
using coretest::LogCapture;
using engine::TouchPhase;
using engine::Vec2;

// Nodes registered through listen share one log, so comparing that vector checks both who was
// called and the order between nodes.
class EventsTest : public CoreTest {
  protected:
    // A listener on n that records "name:phase" and claims when claim is true.
    void listen(engine::Node* n, const std::string& name, bool claim, bool swallow) {
        engine::TouchListener l;
        l.swallowTouches = swallow;
        // name and claim are captured by value because the callback runs long after listen has
        // returned. The callback does not look at the touch's position, so claim alone decides the
        // answer.
        l.onBegan = [this, name, claim](const engine::Touch& t) {
            log.push_back(name + ":began" + std::to_string(t.id));
            return claim;
        };
        l.onMoved = [this, name](const engine::Touch& t) {
            log.push_back(name + ":moved" + std::to_string(t.id));
        };
        l.onEnded = [this, name](const engine::Touch& t) {
            log.push_back(name + ":ended" + std::to_string(t.id));
            // Holds only the latest ended touch, converted to design space by location().
            lastEnd = t.location();
        };
        l.onCancelled = [this, name](const engine::Touch& t) {
            log.push_back(name + ":cancelled" + std::to_string(t.id));
        };
        dir().eventDispatcher().addTouchListener(n, std::move(l));
    }
    std::vector<std::string> log;
    Vec2 lastEnd;
};

// Under is asked only if top did not both claim and swallow. In the third case top has swallowing
// on but declines, so the touch passes on and top gets no Ended either.
TEST_F(EventsTest, TheNodeDrawnOnTopIsAskedFirstAndSwallowingStopsTheRest) {
    const struct {
        const char* what;
        bool topClaims, topSwallows;
        std::vector<std::string> expected;
    } cases[] = {
        {"claims and swallows", true, true, {"top:began0", "top:ended0"}},
        {"claims, lets through",
         true,
         false,
         {"top:began0", "under:began0", "top:ended0", "under:ended0"}},
        {"does not claim", false, true, {"top:began0", "under:began0", "under:ended0"}},
    };
    for (const auto& c : cases) {
        // The cases share one fixture, so the log of the previous case has to go first.
        log.clear();
        engine::Node* under = addNode({0, 0}, {100, 100}, 1);
        engine::Node* top = addNode({50, 50}, {100, 100}, 1);  // same z, added later: on top
        listen(under, "under", true, true);
        listen(top, "top", c.topClaims, c.topSwallows);
        EXPECT_TRUE(rt.touch(TouchPhase::Began, {75, 75}));
        EXPECT_TRUE(rt.touch(TouchPhase::Ended, {75, 75}));
        EXPECT_EQ(log, c.expected) << c.what;
        under->removeFromParent();
        top->removeFromParent();
        // The removed nodes are freed during this frame. Without it their listeners could still
        // answer in the next case and add lines to its log.
        frames(1);
    }
}

// Every listener declines, so one Began visits all the eligible nodes and the log shows the
// complete asking order.
TEST_F(EventsTest, SceneGraphOrderIsTheReverseOfDrawing) {
    // Drawn: back (z -1 under parent), parent, front, front's child; then sibling (z 2).
    engine::Node* parent = addNode({0, 0}, {10, 10}, 0);
    engine::Node* front = addNode({0, 0}, {10, 10}, 1, parent);
    engine::Node* back = addNode({0, 0}, {10, 10}, -1, parent);
    engine::Node* frontChild = addNode({0, 0}, {10, 10}, 0, front);
    engine::Node* sibling = addNode({0, 0}, {10, 10}, 2);
    engine::Node* hidden = addNode({0, 0}, {10, 10}, 3);
    hidden->setVisible(false);
    // This child is visible itself, yet it must stay silent because its parent is hidden.
    engine::Node* hiddenChild = addNode({0, 0}, {10, 10}, 0, hidden);
    auto loose = engine::Node::create();  // not in the scene
    for (auto [n, name] : {std::pair{parent, "parent"},
                           {front, "front"},
                           {back, "back"},
                           {frontChild, "frontChild"},
                           {sibling, "sibling"},
                           {hidden, "hidden"},
                           {hiddenChild, "hiddenChild"},
                           {loose.get(), "loose"}}) {
        listen(n, name, false, false);
    }
    // The scene is added to the log last and also asked last: its children here have z 0 or more
    // and are drawn over it.
    listen(scene, "scene", false, false);
    rt.touch(TouchPhase::Began, {5, 5});
    EXPECT_EQ(log, (std::vector<std::string>{"sibling:began0", "frontChild:began0", "front:began0",
                                             "parent:began0", "back:began0", "scene:began0"}));
}

// Ties touch order to forEachInDrawOrder: the drawing walk is checked against a written list, then
// reversed to give the expected touch order.
TEST_F(EventsTest, TouchesFollowTheDrawingWalkBackwards) {
    // Added in this order; parent is an index into rows, -1 for the scene.
    // clang-format off
    const struct { const char* name; int parent; int z; bool visible; } rows[] = {
        {"mid",       -1,  0, true},
        {"high",      -1,  1, true},
        {"low",       -1, -1, true},
        {"mid2",      -1,  0, true},
        {"midFront",   0,  0, true},
        {"midBack",    0, -1, true},
        {"lowKid",     2,  1, true},
        {"highBack",   1, -3, true},
        {"hidden",    -1,  2, false},
        {"hiddenKid",  8,  0, true},
    };
    // clang-format on
    std::vector<engine::Node*> nodes;
    for (const auto& r : rows) {
        // A row may only name a parent from an earlier row, since nodes holds just those built so
        // far. Row 9, hiddenKid, names 8, which is hidden.
        engine::Node* parent = r.parent < 0 ? nullptr : nodes[std::size_t(r.parent)];
        // The x offset grows by 3 a row, so nodes do not share one position and a transform taken
        // from the wrong node shows up in the walk's check.
        engine::Node* n = addNode({3.0f * float(nodes.size()), 7.0f}, {10, 10}, r.z, parent);
        n->setName(r.name);
        n->setVisible(r.visible);
        listen(n, r.name, false, false);
        nodes.push_back(n);
    }
    // The walk reports n.name() while the log uses the name given to listen, so the scene needs
    // the same name in both lists.
    scene->setName("scene");
    listen(scene, "scene", false, false);

    const auto walk = [this](engine::HiddenNodes hidden) {
        std::vector<std::string> names;
        engine::forEachInDrawOrder(
            *scene, hidden, [&](const engine::Node& n, const engine::Affine& w) {
                names.push_back(n.name());
                // The transform handed to the callback must agree with the node's own conversion,
                // here for the local point (1, 2).
                EXPECT_EQ(w.apply(Vec2{1, 2}), n.convertToWorldSpace({1, 2})) << n.name();
            });
        return names;
    };
    const std::vector<std::string> drawn = walk(engine::HiddenNodes::Skip);
    // z only ranks siblings: highBack has -3 but still comes after mid2, because it is placed
    // within high's part of the walk. A negative z puts a whole subtree before the parent, so low
    // and lowKid precede the scene.
    EXPECT_EQ(drawn, (std::vector<std::string>{"low", "lowKid", "scene", "midBack", "mid",
                                               "midFront", "mid2", "highBack", "high"}));
    std::vector<std::string> all = drawn;
    // With Visit the two hidden names come at the end because hidden has z 2, the highest among
    // the scene's children.
    all.insert(all.end(), {"hidden", "hiddenKid"});
    EXPECT_EQ(walk(engine::HiddenNodes::Visit), all);

    // highBack sits at x 21 inside high and is 10 wide, so this point misses it, yet it is
    // expected in the log. The dispatcher asks listeners without testing their bounds.
    rt.touch(TouchPhase::Began, {5, 5});
    std::vector<std::string> expected;
    // The last node drawn is asked first, so the list opens with high and closes with low.
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) expected.push_back(*it + ":began0");
    EXPECT_EQ(log, expected);
}

// Two fingers are interleaved to show that a claim binds one id to one listener.
TEST_F(EventsTest, EachTouchIdIsFollowedOnItsOwn) {
    engine::Node* left = addNode({0, 0}, {100, 100});
    engine::Node* right = addNode({200, 0}, {100, 100});
    auto claimInside = [this](engine::Node* n, const std::string& name) {
        engine::TouchListener l;
        l.swallowTouches = true;
        l.onBegan = [this, n, name](const engine::Touch& t) {
            // The hit test belongs to the listener: returning false here lets the touch go on to
            // the other node.
            if (!n->worldBoundingBox().containsPoint(t.location())) return false;
            log.push_back(name + ":began" + std::to_string(t.id));
            return true;
        };
        l.onMoved = [this, name](const engine::Touch& t) {
            log.push_back(name + ":moved" + std::to_string(t.id));
        };
        l.onEnded = [this, name](const engine::Touch& t) {
            log.push_back(name + ":ended" + std::to_string(t.id));
        };
        dir().eventDispatcher().addTouchListener(n, std::move(l));
    };
    claimInside(left, "left");
    claimInside(right, "right");
    // Right was added later and is asked first. It declines this point without logging, so the log
    // starts with left.
    rt.touch(TouchPhase::Began, {50, 50}, 0);
    rt.touch(TouchPhase::Began, {250, 50}, 1);
    // Moves go to the claimer of the id, whatever the order in which the fingers went down: id 1
    // reaches right alone, id 0 left alone.
    rt.touch(TouchPhase::Moved, {260, 60}, 1);
    rt.touch(TouchPhase::Moved, {60, 60}, 0);
    rt.touch(TouchPhase::Ended, {260, 60}, 1);
    engine::TouchListener watch;
    watch.onBegan = [](const engine::Touch&) { return true; };
    std::vector<engine::Touch> seen;
    watch.onMoved = [&seen](const engine::Touch& t) { seen.push_back(t); };
    // Id 0 is still down at this point, but its claimers were settled at its Began.
    dir().eventDispatcher().addTouchListener(scene, std::move(watch));
    rt.touch(TouchPhase::Moved, {70, 60}, 0);
    ASSERT_EQ(seen.size(), 0u);  // listeners added later do not get touches already down
    EXPECT_EQ(log, (std::vector<std::string>{"left:began0", "right:began1", "right:moved1",
                                             "left:moved0", "right:ended1", "left:moved0"}));
    auto down = dir().eventDispatcher().touchesDown();
    // Id 1 has ended and id 0 has not, so only 0 remains.
    EXPECT_EQ(down, std::vector<int>{0});
}

// Views measure y downwards from the top of a 640 high area, so design y 10, 20 and 25 become 630,
// 620 and 615.
TEST_F(EventsTest, ATouchKeepsWhereItStartedAndWhereItWasLast) {
    engine::TouchListener l;
    l.onBegan = [](const engine::Touch&) { return true; };
    std::vector<engine::Touch> moves;
    l.onMoved = [&moves](const engine::Touch& t) { moves.push_back(t); };
    dir().eventDispatcher().addTouchListener(scene, std::move(l));
    // The start stays at the first point through both moves, while the previous location advances
    // to the move just before. The drag also ends the touch, as the empty list of touches below
    // requires.
    rt.drag({10, 10}, {{20, 20}, {30, 25}});
    ASSERT_EQ(moves.size(), 2u);
    const engine::Touch& last = moves.back();
    EXPECT_EQ(last.startLocationInView, (Vec2{10, 630}));
    EXPECT_EQ(last.previousLocationInView, (Vec2{20, 620}));
    EXPECT_EQ(last.locationInView, (Vec2{30, 615}));
    EXPECT_EQ(last.location(), (Vec2{30, 25}));
    EXPECT_TRUE(dir().eventDispatcher().touchesDown().empty());
}

// The result of touch tells whether the id fits the phase, not whether a listener claimed it: the
// Began below succeeds although this test has added no listener.
TEST_F(EventsTest, UnknownAndRepeatedIdsAreRefusedWithALogLine) {
    LogCapture logs;
    EXPECT_FALSE(rt.touch(TouchPhase::Moved, {1, 1}, 4));
    EXPECT_FALSE(rt.touch(TouchPhase::Ended, {1, 1}, 4));
    EXPECT_FALSE(rt.touch(TouchPhase::Cancelled, {1, 1}, 4));
    EXPECT_TRUE(rt.touch(TouchPhase::Began, {1, 1}, 4));
    EXPECT_FALSE(rt.touch(TouchPhase::Began, {1, 1}, 4));
    // Cancelled releases the id just as Ended does, so the Ended that follows is unknown again.
    EXPECT_TRUE(rt.touch(TouchPhase::Cancelled, {1, 1}, 4));
    EXPECT_FALSE(rt.touch(TouchPhase::Ended, {1, 1}, 4));
    // One line for each refusal: three phases before any Began, the second Began, and the Ended
    // after the cancel. The two accepted events log nothing.
    EXPECT_EQ(logs.lines.size(), 5u);
    for (const std::string& line : logs.lines) EXPECT_NE(line.find("4"), std::string::npos);
}

TEST_F(EventsTest, TouchLocationIsConvertedToDesignSpace) {
    engine::Node* n = addNode({0, 0}, {960, 640});
    listen(n, "n", true, true);
    rt.touch(TouchPhase::Began, {100, 600});
    rt.touch(TouchPhase::Ended, {120.5f, 30});
    // The fraction must survive the trip to view coordinates and back.
    EXPECT_EQ(lastEnd, (Vec2{120.5f, 30}));
    // The two conversions undo each other with y = 640 - y: 40 becomes 600 and 600 becomes 40,
    // while x is untouched.
    EXPECT_EQ(dir().convertToGL({10, 40}), (Vec2{10, 600}));
    EXPECT_EQ(dir().convertToUI({10, 600}), (Vec2{10, 40}));
}

// Both nodes claim without swallowing, so both follow touch 0 until b is freed in the middle of
// it. From then on only a may appear, for the old touch and for a new one.
TEST_F(EventsTest, ListenersOfFreedNodesAreGoneEvenWithATouchDown) {
    engine::Node* a = addNode({0, 0}, {100, 100});
    engine::Node* b = addNode({0, 0}, {100, 100});
    listen(a, "a", true, false);
    listen(b, "b", true, false);
    rt.touch(TouchPhase::Began, {10, 10});
    b->removeFromParent();
    frames(1);  // b is freed
    rt.touch(TouchPhase::Moved, {11, 11});
    rt.touch(TouchPhase::Ended, {11, 11});
    rt.tap({10, 10}, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"b:began0", "a:began0", "a:moved0", "a:ended0",
                                             "a:began1", "a:ended1"}));
}

TEST_F(EventsTest, AListenerMayRemoveItsOwnNodeFromItsCallBack) {
    engine::Node* a = addNode({0, 0}, {100, 100});
    engine::TouchListener l;
    l.onBegan = [a](const engine::Touch&) {
        // The node leaves the scene while its own listener is still being called, and the callback
        // then claims the touch all the same.
        a->removeFromParent();
        return true;
    };
    l.onEnded = [this](const engine::Touch&) { log.push_back("ended after removal"); };
    dir().eventDispatcher().addTouchListener(a, std::move(l));
    rt.touch(TouchPhase::Began, {10, 10});
    // The frame lets the removal finish, so the claim made above has no listener left to receive
    // the Ended.
    frames(1);
    rt.touch(TouchPhase::Ended, {10, 10});
    EXPECT_TRUE(log.empty());
}

TEST_F(EventsTest, KeysReachRunningLayersOfTheActiveScene) {
    struct KeyLayer : engine::Layer {
        void onKeyReleased(int code) override { codes.push_back(code); }
        std::vector<int> codes;
    };
    auto* layer = scene->addChild(std::make_unique<KeyLayer>());
    layer->setKeyboardEnabled(true);
    // A layer registered twice would record each key twice.
    layer->setKeyboardEnabled(true);  // once only
    // Enabled but never put in the scene, so it is not running and must get no keys.
    auto loose = std::make_unique<KeyLayer>();
    loose->setKeyboardEnabled(true);
    rt.keyReleased(engine::keycode::kBack);
    rt.keyReleased(engine::keycode::kMenu);
    layer->setKeyboardEnabled(false);
    rt.keyReleased(engine::keycode::kSpace);
    // Only the back and menu codes arrive, once each and in order; the space key came after the
    // layer was switched off.
    EXPECT_EQ(layer->codes, (std::vector<int>{6, 15}));
    EXPECT_TRUE(loose->codes.empty());
}

// Follows three touches: id 0 begins before the transition and id 1 during it, and neither may
// reach the new scene, while id 2 begins after it and must.
TEST_F(EventsTest, NoInputReachesScenesDuringATransition) {
    engine::Node* n = addNode({0, 0}, {960, 640});
    listen(n, "old", true, true);
    rt.touch(TouchPhase::Began, {10, 10}, 0);  // claimed before the transition
    auto next = engine::Scene::create();
    // next is moved into the director below, so a plain pointer is kept for adding the key layer
    // later.
    engine::Scene* incoming = next.get();
    auto fresh = engine::Node::create();
    fresh->setContentSize({960, 640});
    engine::Node* f = incoming->addChild(std::move(fresh));
    listen(f, "new", true, true);
    dir().replaceScene(std::move(next), engine::TransitionKind::CrossFade, 0.5f);
    frames(1);
    ASSERT_NE(dir().transition(), nullptr);
    EXPECT_FALSE(dir().eventDispatcher().isEnabled());
    // The phases are still accepted while delivery is off, so the ids stay in step and their Ended
    // events are not refused afterwards.
    EXPECT_TRUE(rt.touch(TouchPhase::Moved, {20, 20}, 0));
    EXPECT_TRUE(rt.touch(TouchPhase::Began, {30, 30}, 1));
    EXPECT_TRUE(rt.touch(TouchPhase::Moved, {31, 31}, 1));
    struct KeyLayer : engine::Layer {
        void onKeyReleased(int code) override { codes.push_back(code); }
        std::vector<int> codes;
    };
    auto* keys = incoming->addChild(std::make_unique<KeyLayer>());
    keys->setKeyboardEnabled(true);
    rt.keyReleased(engine::keycode::kBack);
    EXPECT_TRUE(keys->codes.empty());
    // Together with the earlier frame this makes 30, which is 0.5 s at 60 frames a second.
    frames(29);
    ASSERT_EQ(dir().transition(), nullptr);
    EXPECT_TRUE(dir().eventDispatcher().isEnabled());
    EXPECT_TRUE(rt.touch(TouchPhase::Ended, {20, 20}, 0));
    EXPECT_TRUE(rt.touch(TouchPhase::Ended, {31, 31}, 1));
    // Both late Ended events are accepted but reach nobody: the old scene is gone, and id 1 was
    // never offered to the new one.
    EXPECT_EQ(log, std::vector<std::string>{"old:began0"});
    rt.tap({40, 40}, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"old:began0", "new:began2", "new:ended2"}));
    rt.keyReleased(engine::keycode::kBack);
    EXPECT_EQ(keys->codes, std::vector<int>{engine::keycode::kBack});
}

// --- menus ------------------------------------------------------------------------------

class MenuTest : public CoreTest {
  protected:
    MenuTest() {
        auto m = engine::Menu::create();
        // z 20 puts the menu above the listener node at z 0, so its buttons get the first say on a
        // touch.
        menu = scene->addChild(std::move(m), 20);
        button = addButton("a.png", {200, 200});
        // A scene-wide listener under the menu, to see which touches get through.
        auto back = engine::Node::create();
        back->setContentSize({960, 640});
        engine::TouchListener l;
        l.onBegan = [this](const engine::Touch&) {
            ++behind;
            return true;
        };
        dir().eventDispatcher().addTouchListener(scene->addChild(std::move(back), 0), std::move(l));
    }
    engine::MenuItemImage* addButton(const char* file, Vec2 pos) {
        // The same file serves as normal and pressed image. The callback records the sender, so a
        // test can tell which button fired.
        auto item = engine::MenuItemImage::create(
            file, file, [this](engine::MenuItemImage* s) { fired.push_back(s); });
        item->setPosition(pos);
        return menu->addChild(std::move(item));
    }
    // Taking the middle of the world box gives a point on the node whatever its anchor is.
    Vec2 centre(engine::Node* n) {
        const engine::Rect b = n->worldBoundingBox();
        return {b.midX(), b.midY()};
    }
    engine::Menu* menu = nullptr;
    engine::MenuItemImage* button = nullptr;
    std::vector<engine::MenuItemImage*> fired;
    // Counts the Began events that got past the menu; 0 after a touch means the menu swallowed it.
    int behind = 0;
};

// A press is decided by its start and its end: leaving and returning still fires once, while
// sliding on from outside never does.
TEST_F(MenuTest, AButtonFiresOnlyWhenTheTouchEndsWhereItBegan) {
    const engine::Rect box = button->worldBoundingBox();
    ASSERT_GT(box.width, 0.0f);
    const Vec2 on = centre(button);
    // The far corner counts as inside, so the edges of the box belong to the button.
    const Vec2 corner{box.maxX(), box.maxY()};
    const Vec2 off{box.maxX() + 50, box.maxY() + 50};
    const struct {
        const char* what;
        Vec2 begin;
        std::vector<Vec2> moves;
        Vec2 end;
        bool fires;
        int behind;
    } cases[] = {
        {"tap", on, {}, on, true, 0},
        {"tap on the corner", corner, {}, corner, true, 0},
        {"ends elsewhere", on, {off}, off, false, 0},
        {"leaves and comes back", on, {off, on}, on, true, 0},
        {"begins elsewhere", off, {on}, on, false, 1},
    };
    for (const auto& c : cases) {
        fired.clear();
        behind = 0;
        rt.touch(TouchPhase::Began, c.begin);
        for (Vec2 m : c.moves) rt.touch(TouchPhase::Moved, m);
        rt.touch(TouchPhase::Ended, c.end);
        EXPECT_EQ(fired.size(), c.fires ? 1u : 0u) << c.what;
        if (c.fires) {
            EXPECT_EQ(fired.front(), button) << c.what;
        }
        EXPECT_EQ(behind, c.behind) << c.what;
        EXPECT_FALSE(button->isSelected()) << c.what;
    }
}

TEST_F(MenuTest, SelectionFollowsTheFingerAndCancelUnselects) {
    const Vec2 on = centre(button);
    // The shift of 500 is only sideways, to leave the button without ending the touch.
    const Vec2 off{on.x + 500, on.y};
    rt.touch(TouchPhase::Began, on);
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(button->currentTexture(), button->pressedTexture());
    rt.touch(TouchPhase::Moved, off);
    EXPECT_FALSE(button->isSelected());
    rt.touch(TouchPhase::Moved, on);
    EXPECT_TRUE(button->isSelected());
    // The finger is on the selected button here, where an Ended would have fired it.
    rt.touch(TouchPhase::Cancelled, on);
    EXPECT_FALSE(button->isSelected());
    EXPECT_TRUE(fired.empty());
}

TEST_F(MenuTest, DisabledOrHiddenButtonsTakeNoTouch) {
    const Vec2 on = centre(button);
    const struct {
        const char* what;
        bool enabled, visible, menuVisible;
    } cases[] = {
        {"disabled", false, true, true},
        {"hidden", true, false, true},
        {"menu hidden", true, true, false},
    };
    for (const auto& c : cases) {
        fired.clear();
        behind = 0;
        // All three flags are set in each case, so nothing carries over from the case before.
        button->setEnabled(c.enabled);
        button->setVisible(c.visible);
        menu->setVisible(c.menuVisible);
        rt.tap(on);
        EXPECT_TRUE(fired.empty()) << c.what;
        // A button that takes no touch must not swallow it either: the listener behind gets it.
        EXPECT_EQ(behind, 1) << c.what;
    }
    button->setEnabled(true);
    button->setVisible(true);
    menu->setVisible(true);
    rt.tap(on);
    EXPECT_EQ(fired.size(), 1u);

    // Disabled while the finger is down: it no longer fires.
    rt.touch(TouchPhase::Began, on);
    // Disabling drops the selection at once, before the finger lifts, and the count stays at 1
    // from the tap above.
    button->setEnabled(false);
    EXPECT_FALSE(button->isSelected());
    rt.touch(TouchPhase::Ended, on);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(MenuTest, OneTouchAtATimeAndTheTopButtonWins) {
    // Same position and same menu, but added later, so it lies on top of button.
    engine::MenuItemImage* over = addButton("b.png", button->position());
    const Vec2 on = centre(button);
    rt.touch(TouchPhase::Began, on, 0);
    rt.touch(TouchPhase::Began, on, 1);  // the menu is busy: goes to the listener behind
    rt.touch(TouchPhase::Ended, on, 1);
    rt.touch(TouchPhase::Ended, on, 0);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired.front(), over);
    // Only touch 1 came through; touch 0 was swallowed by the menu, which follows one touch until
    // it ends.
    EXPECT_EQ(behind, 1);
}

TEST_F(MenuTest, ACallBackMayRemoveTheWholeMenu) {
    auto item = engine::MenuItemImage::create("c.png", "", [this](engine::MenuItemImage*) {
        menu->removeFromParent();
        // Runs after the menu has left the scene, so the item and this callback must still be
        // alive until the call returns.
        ++behind;
    });
    item->setPosition({600, 300});
    engine::MenuItemImage* remover = menu->addChild(std::move(item));
    EXPECT_EQ(remover->pressedTexture(), remover->normalTexture());
    EXPECT_EQ(remover->contentSize(), remover->normalTexture()->size());
    EXPECT_EQ(remover->anchorPoint(), (Vec2{0.5f, 0.5f}));
    rt.tap(centre(remover));
    // This 1 comes from the button's callback, since the menu swallowed the tap.
    EXPECT_EQ(behind, 1);
    frames(1);
    EXPECT_EQ(scene->children().size(), 1u);
    rt.tap({600, 300});  // the menu is gone: the listener behind takes it
    EXPECT_EQ(behind, 2);
}

}  // namespace
