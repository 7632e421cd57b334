// A steady frame of a busy tree makes no heap allocation.
#include "core_fixture.h"
#include "support/allocation_counter.h"

namespace {

using coretest::CoreTest;

class SteadyFrameTest : public CoreTest {};

TEST_F(SteadyFrameTest, ABusyTreeRunsFramesWithoutAllocating) {
    long calls = 0, ticks = 0, updates = 0;
    struct Updating : engine::Node {
        explicit Updating(long& u) : count(u) {}
        void update(float) override { ++count; }
        // Refers to a local of the test body, as the callbacks' captures do, so frames may run
        // only while that body does.
        long& count;
    };
    for (int i = 0; i < 40; ++i) {
        auto* n = scene->addChild(std::make_unique<Updating>(updates), i % 3);
        n->setContentSize({20, 20});
        n->scheduleUpdate();
        n->schedule([&ticks](float) { ++ticks; }, 0.01f, "tick");
        // One round takes 0.9 s of timed actions, so it starts over within the 110 frames, and the
        // restart falls in the counted stretch too.
        n->runAction(engine::repeatForever(engine::sequence(
            engine::moveTo(0.3, {float(i), 100}), engine::rotateTo(0.2, -180),
            engine::rotateTo(0.2, -360), engine::fadeTo(0.1, 40), engine::fadeIn(0.1),
            engine::place({0, 0}), engine::callFunc([&calls] { ++calls; }))));
        n->runAction(engine::repeatForever(engine::easeElasticInOut(
            engine::sequence(engine::scaleTo(0.4, 1.2f), engine::scaleTo(0.7, 1.0f)))));
        n->runAction(engine::repeatForever(engine::spawn(
            engine::repeat(engine::sequence(engine::delayTime(0.05), engine::flipX(true),
                                            engine::delayTime(0.05), engine::flipX(false)),
                           3),
            engine::delayTime(0.5))));
    }
    frames(10);  // settle: everything started has joined the loops
    testsupport::startCountingAllocations();
    frames(100);
    EXPECT_EQ(testsupport::stopCountingAllocations(), 0);
    EXPECT_GT(calls, 0);
    // Ten settling frames and a hundred counted ones, one update each for 40 nodes.
    EXPECT_EQ(updates, 40 * 110);
    // Each frame is 1/60 s, or 10/6 ticks of 0.01 s, so a frame can owe more than one tick; 1100 /
    // 6 rounds down to 183 for each node.
    EXPECT_EQ(ticks, 40L * (110 * 10 / 6));
}

}  // namespace
