/*
 * Drives the director one frame at a time and checks when timers, updates and actions run. The
 * expected counts treat a step of frames() as 1/60 s, while a direct mainLoop call makes one frame
 * of a chosen length. Callbacks write to locals of the test, which are then compared with counts
 * worked out from the elapsed time. The later tests cover the order within a frame, then pausing,
 * and finally a stop of the whole loop in the background.
 */
#include <limits>

#include "core_fixture.h"

namespace {

using coretest::CoreTest;

class SchedulerTest : public CoreTest {};

TEST_F(SchedulerTest, HundredthSecondTimerCatchesUpExactlyFrameByFrame) {
    engine::Node* n = addNode({0, 0});
    long ticks = 0;
    n->schedule([&](float) { ++ticks; }, 0.01f, "tick");
    for (long f = 1; f <= 721; ++f) {
        const long before = ticks;
        frames(1);
        // After f frames f/60 s have passed, which holds f * 100 / 60 whole intervals: 1, 3, 5, 6
        // for the first four frames. Every third frame ends right on an interval, where a small
        // rounding error would lose or add a call. Frame 721 gives 7210 / 6 = 1201.
        ASSERT_EQ(ticks, f * 10 / 6) << "after frame " << f;
        ASSERT_TRUE(ticks - before == 1 || ticks - before == 2) << "frame " << f;
    }
    EXPECT_EQ(ticks, 1201);
}

TEST_F(SchedulerTest, ALongFrameGivesSeveralCalls) {
    engine::Node* n = addNode({0, 0});
    std::vector<float> dts;
    n->schedule([&](float dt) { dts.push_back(dt); }, 0.01f, "tick");
    // One frame of 0.1 s holds ten intervals. Each call is given the interval, not the length of
    // the frame.
    dir().mainLoop(0.1);
    EXPECT_EQ(dts.size(), 10u);
    EXPECT_FLOAT_EQ(dts.front(), 0.01f);
}

TEST_F(SchedulerTest, IntervalsOfZeroOrBelowTheToleranceRunOncePerFrame) {
    engine::Node* n = addNode({0, 0});
    const float intervals[] = {0.0f, -1.0f, 1e-12f, std::numeric_limits<float>::quiet_NaN()};
    std::vector<long> calls(std::size(intervals), 0);
    for (std::size_t i = 0; i < std::size(intervals); ++i) {
        // i is captured by value because the loop variable is gone by the time the timers run. The
        // keys differ because a repeated key would replace the earlier timer.
        n->schedule([&calls, i](float) { ++calls[i]; }, intervals[i], "t" + std::to_string(i));
    }
    frames(3);
    // Even a five second frame adds just one call, since these timers have no interval to catch up
    // on: 3 + 1 = 4.
    dir().mainLoop(5.0);
    EXPECT_EQ(calls, std::vector<long>(std::size(intervals), 4));
}

TEST_F(SchedulerTest, UnschedulingInsideACallBackStopsFurtherCallsAtOnce) {
    engine::Node* n = addNode({0, 0});
    int calls = 0;
    n->schedule(
        [&](float) {
            // Seven of the ten intervals in the frame are still due when the third call
            // unschedules the timer, and they must be dropped.
            if (++calls == 3) n->unschedule("tick");
        },
        0.01f, "tick");
    int allCalls = 0;
    engine::Node* other = addNode({0, 0});
    n->schedule(
        [&](float) {
            // The stopper removes another node's timer on its second call but keeps its own, so it
            // still reaches ten.
            if (++allCalls == 2) other->unscheduleAllCallbacks();
        },
        0.01f, "stopper");
    int otherCalls = 0;
    other->schedule([&](float) { ++otherCalls; }, 0.01f, "victim");
    dir().mainLoop(0.1);  // ten intervals in one frame
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(allCalls, 10);
    EXPECT_EQ(otherCalls, 0);  // stopped before its turn in the same frame
    frames(5);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(otherCalls, 0);

    int self = 0;
    engine::Node* m = addNode({0, 0});
    m->schedule(
        [&](float) {
            ++self;
            // Here the running callback removes its own timer through the node-wide call, without
            // naming a key.
            m->unscheduleAllCallbacks();
        },
        0.01f, "selfish");
    dir().mainLoop(0.1);
    EXPECT_EQ(self, 1);
}

TEST_F(SchedulerTest, RepeatDelayOnceAndReplacementByKey) {
    engine::Node* n = addNode({0, 0});
    std::vector<std::uint64_t> repeated, once, replaced;
    // The delay of 0.5 s puts the first call on frame 30, and the repeat count of 2 adds two more
    // at 0.1 s, or 6 frames, apart: 30, 36, 42. So a count of 2 means three calls. The single call
    // after 0.25 s falls on frame 15.
    n->schedule([&](float) { repeated.push_back(dir().frameCount()); }, 0.1f, "r", 2, 0.5f);
    n->scheduleOnce([&](float) { once.push_back(dir().frameCount()); }, 0.25f, "o");
    n->schedule([&](float) { replaced.push_back(1); }, 0.0f, "k");
    // The same key on the same node replaces the first callback, so 120 frames record 120 twos and
    // not a single one.
    n->schedule([&](float) { replaced.push_back(2); }, 0.0f, "k");
    frames(120);
    EXPECT_EQ(repeated, (std::vector<std::uint64_t>{30, 36, 42}));
    EXPECT_EQ(once, std::vector<std::uint64_t>{15});
    EXPECT_EQ(replaced, std::vector<std::uint64_t>(120, 2));
}

TEST_F(SchedulerTest, ActionsThenUpdatesThenTimersInTheirOrder) {
    std::vector<std::string> order;
    struct Updating : engine::Node {
        explicit Updating(std::vector<std::string>& o, std::string n)
            : out(o), name(std::move(n)) {}
        void update(float) override { out.push_back("update " + name); }
        std::vector<std::string>& out;
        std::string name;
    };
    // b joins the scene before a, but a asks for its timer and action first. The expected order
    // thus shows that those two follow the order of the requests, not that of the children.
    auto* b = scene->addChild(std::make_unique<Updating>(order, "b"));
    auto* a = scene->addChild(std::make_unique<Updating>(order, "a"));
    a->schedule([&](float) { order.push_back("timer a"); }, 0.0f, "t");
    b->schedule([&](float) { order.push_back("timer b"); }, 0.0f, "t");
    b->scheduleUpdate();
    a->scheduleUpdate();
    a->scheduleUpdate();  // a second request changes nothing
    a->runAction(engine::callFunc([&] { order.push_back("action a"); }));
    b->runAction(engine::callFunc([&] { order.push_back("action b"); }));
    frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"action a", "action b", "update b", "update a",
                                               "timer a", "timer b"}));
    order.clear();
    // One call undoes both requests made for a and leaves its timer alone. The actions are absent
    // from the second frame because each callFunc has already finished.
    a->unscheduleUpdate();
    frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"update b", "timer a", "timer b"}));
}

TEST_F(SchedulerTest, PauseStopsTimersAndActionsWithNoTimeLostOrGained) {
    engine::Node* n = addNode({0, 0});
    long ticks = 0;
    n->schedule([&](float) { ++ticks; }, 0.01f, "tick");
    n->runAction(engine::moveTo(1.0, {60, 0}));
    int paused = 0, resumed = 0;
    dir().paused.connect([&] { ++paused; });
    dir().resumed.connect([&] { ++resumed; });
    frames(30);
    dir().pause();
    // The second pause must not emit the signal again, and one resume must be enough to undo both.
    dir().pause();
    EXPECT_TRUE(dir().isPaused());
    frames(100);
    // Thirty frames are 0.5 s: 50 ticks and half of the 60 unit move. The hundred paused frames
    // add nothing, and thirty more complete both at 100 and 60.
    EXPECT_EQ(ticks, 50);
    EXPECT_NEAR(n->position().x, 30.0f, 1e-3f);
    dir().resume();
    dir().resume();
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(resumed, 1);
    frames(30);
    EXPECT_EQ(ticks, 100);
    EXPECT_EQ(n->position().x, 60.0f);
}

// Ties the loop to the application's life cycle: the background hook stops the director's
// animation and the foreground hook starts it again, so the two must stay paired.
class BackgroundApp : public engine::Application {
  public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { engine::director().stopAnimation(); }
    void applicationWillEnterForeground() override { engine::director().startAnimation(); }
};

TEST_F(SchedulerTest, BackgroundStopsTheWholeLoopUntilForeground) {
    BackgroundApp app;
    ASSERT_TRUE(rt.launch(app));
    engine::Node* n = addNode({0, 0});
    long ticks = 0;
    n->schedule([&](float) { ++ticks; }, 0.01f, "tick");
    frames(6);
    rt.enterBackground();
    EXPECT_TRUE(rt.inBackground());
    // Replacing the scene only queues the new one. The switch needs a frame, so it stays pending
    // through the 600 stopped frames and happens in the first one after the return.
    dir().replaceScene(engine::Scene::create());
    const std::uint64_t frameCount = dir().frameCount();
    frames(600);
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(dir().frameCount(), frameCount);
    EXPECT_EQ(dir().runningScene(), scene);  // not even a scene switch
    EXPECT_TRUE(dir().hasPendingScene());
    rt.enterForeground();
    frames(1);
    EXPECT_NE(dir().runningScene(), scene);
}

}  // namespace
