/*
 * Runs actions on nodes and checks what each has done after an exact number of frames. Every
 * TEST_F here starts with its own headless director and scene, starts actions with runAction, and
 * then either steps them with frames(n), at 60 frames a second, or passes one long frame to
 * mainLoop. Durations are picked so that pieces end on whole frames, which lets a test look at the
 * frame before an end and at the end itself. The later tests stop actions, remove nodes or start
 * new actions from inside a callback, while the step that called it is still under way.
 */
#include <cmath>
#include <ostream>

#include "core_fixture.h"

namespace {

using coretest::CoreTest;
using engine::Vec2;

class ActionsTest : public CoreTest {};

TEST_F(ActionsTest, OneSecondMoveEndsExactlyAtFrameSixty) {
    engine::Node* n = addNode({0, 0});
    n->runAction(engine::moveTo(1.0, {60, 30}));
    // After 59 of 60 frames the node is at 60 * 59 / 60 = 59, compared with a tolerance because
    // the elapsed time is a sum of rounded fractions.
    frames(59);
    EXPECT_NEAR(n->position().x, 59.0f, 1e-3f);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    frames(1);
    // Exact equality is meant: the last step must put the node on the target itself, not on a sum
    // that comes close to it.
    EXPECT_EQ(n->position(), (Vec2{60, 30}));
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, SequencePiecesEndOnTheirFramesAndCarryLeftOverTime) {
    engine::Node* n = addNode({0, 0});
    std::vector<std::uint64_t> calls;
    // The pieces take 12 and 18 frames, so the second ends on frame 30 and the callback, which
    // takes no time, runs in that same frame.
    n->runAction(engine::sequence(engine::moveTo(0.2, {12, 0}), engine::moveTo(0.3, {12, 30}),
                                  engine::callFunc([&] { calls.push_back(dir().frameCount()); })));
    frames(12);
    EXPECT_EQ(n->position(), (Vec2{12, 0}));
    // This is frame 29, one short of the end, so a callback that came early would show here.
    frames(17);
    EXPECT_TRUE(calls.empty());
    frames(1);
    EXPECT_EQ(n->position(), (Vec2{12, 30}));
    EXPECT_EQ(calls, std::vector<std::uint64_t>{30});

    // One long frame crosses the boundary: the second piece gets the rest of the frame.
    engine::Node* m = addNode({0, 0});
    m->runAction(engine::sequence(engine::moveTo(0.2, {20, 0}), engine::moveTo(0.3, {20, 30})));
    // The first move uses 0.2 s of the 0.25 s. The 0.05 s left over takes the second to 30 * 0.05
    // / 0.3 = 5.
    dir().mainLoop(0.25);
    EXPECT_FLOAT_EQ(m->position().x, 20.0f);
    EXPECT_NEAR(m->position().y, 5.0f, 1e-4f);
}

TEST_F(ActionsTest, ZeroLengthPiecesRunInTheFrameTheyAreReached) {
    engine::Node* n = addNode({5, 5});
    std::vector<std::uint64_t> at;
    // Each call makes a new action, since a sequence takes over the pieces it is given. All of
    // them write to the same list.
    auto mark = [&] { return engine::callFunc([&] { at.push_back(dir().frameCount()); }); };
    n->runAction(engine::sequence(mark(), engine::place({100, 0}), engine::delayTime(0.5), mark(),
                                  engine::hide(), engine::flipX(true), mark()));
    // Frame 1 runs the first mark and the place, then begins the delay, so the second mark is not
    // reached yet.
    frames(1);
    EXPECT_EQ(n->position(), (Vec2{100, 0}));
    EXPECT_EQ(at, std::vector<std::uint64_t>{1});
    // The 0.5 s delay ends on frame 30. Both remaining marks, the hide and the flip follow within
    // that frame, hence 30 twice.
    frames(29);
    EXPECT_EQ(at, (std::vector<std::uint64_t>{1, 30, 30}));
    EXPECT_FALSE(n->isVisible());
    EXPECT_TRUE(n->isFlippedX());
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, RepeatForeverLoopDoesNotDriftOverTenMinutes) {
    // A 50 s drift loop that jumps back to its start: twelve passes in ten minutes.
    engine::Node* n = addNode({0, 0});
    n->runAction(engine::repeatForever(
        engine::sequence(engine::moveTo(50.0, {500, 0}), engine::place({0, 0}))));
    // 37500 frames are 625 s: twelve passes of 50 s and 25 s more, which is half of the 500 units.
    // At 10 units a second the tolerance of 0.01 allows a drift of only one millisecond.
    frames(36000 + 1500);  // 25 s into the thirteenth pass
    EXPECT_NEAR(n->position().x, 250.0f, 1e-2f);

    // The same loop over one frame of two minutes: 2.4 passes.
    engine::Node* m = addNode({0, 0});
    m->runAction(engine::repeatForever(
        engine::sequence(engine::moveTo(50.0, {500, 0}), engine::place({0, 0}))));
    // Two passes use 100 s, and the 20 s left give 500 * 20 / 50 = 200.
    dir().mainLoop(120.0);
    EXPECT_NEAR(m->position().x, 200.0f, 1e-3f);
}

TEST_F(ActionsTest, RepeatForeverOfAnInstantRunsOncePerFrame) {
    engine::Node* n = addNode({0, 0});
    int count = 0;
    // The callback uses up no time, so a loop that went on for as long as time was left would
    // never return. One pass a frame is the rule that ends it.
    n->runAction(engine::repeatForever(engine::callFunc([&] { ++count; })));
    frames(10);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
}

TEST_F(ActionsTest, RepeatRunsItsPieceNTimes) {
    engine::Node* n = addNode({0, 0});
    std::vector<std::uint64_t> at;
    n->runAction(engine::repeat(engine::sequence(engine::delayTime(0.25), engine::callFunc([&] {
                                                     at.push_back(dir().frameCount());
                                                 })),
                                4));
    // Each pass takes 15 frames. The ten frames after the sixtieth would show a fifth pass if the
    // count were not kept.
    frames(70);
    EXPECT_EQ(at, (std::vector<std::uint64_t>{15, 30, 45, 60}));
    EXPECT_EQ(n->numberOfRunningActions(), 0u);

    int instant = 0;
    // With a fixed count, passes that take no time all run in one frame, unlike those of
    // repeatForever above.
    n->runAction(engine::repeat(engine::callFunc([&] { ++instant; }), 3));
    frames(1);
    EXPECT_EQ(instant, 3);
}

TEST_F(ActionsTest, SpawnRunsPiecesTogetherUntilTheLongestEnds) {
    engine::Node* n = addNode({0, 0});
    // The pieces last 60, 30 and 0 frames. Each must stop at its own end while the spawn as a
    // whole goes on until the move is done.
    n->runAction(engine::spawn(engine::moveTo(1.0, {60, 0}), engine::fadeOut(0.5),
                               engine::scaleTo(0.0, 2.0f)));
    frames(1);
    EXPECT_FLOAT_EQ(n->scale(), 2.0f);
    frames(29);
    EXPECT_EQ(n->opacity(), 0);
    EXPECT_NEAR(n->position().x, 30.0f, 1e-3f);
    frames(30);
    EXPECT_EQ(n->position(), (Vec2{60, 0}));
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

// The angles are those at the start, asked for, after half the time and at the end. The last can
// differ from dst by whole turns: from 0 to 270 ends at -90.
struct RotateCase {
    float start, dst, mid, end;
};

// Shown in a failure as "from 350 to 10".
void PrintTo(const RotateCase& c, std::ostream* os) {
    *os << "from " << c.start << " to " << c.dst;
}

// WithParamInterface is used because CoreTest already derives from ::testing::Test. TestWithParam
// would bring in that base a second time.
class RotateToTest : public CoreTest, public ::testing::WithParamInterface<RotateCase> {};

TEST_P(RotateToTest, TurnsTheShortWayFromTheAngleModulo360) {
    const RotateCase c = GetParam();
    engine::Node* n = addNode({0, 0});
    n->setRotation(c.start);
    n->runAction(engine::rotateTo(1.0, c.dst));
    // Half of the one second turn. The middle angle tells which way the node went, which the end
    // angle alone might not.
    frames(30);
    EXPECT_NEAR(n->rotation(), c.mid, 1e-3f);
    frames(30);
    EXPECT_FLOAT_EQ(n->rotation(), c.end);
}

// The start is first reduced modulo 360, so -360 and 720 both begin at 0. Then the turn is brought
// within half a circle: 190 to 0 would be -190, so it becomes +170, passing 275 and ending at 360.
// A turn of exactly -180 keeps its direction, which the first two cases and the spin test below
// depend on.
INSTANTIATE_TEST_SUITE_P(
    Paths, RotateToTest,
    ::testing::Values(RotateCase{0, -180, -90, -180}, RotateCase{-180, -360, -270, -360},
                      RotateCase{-360, -180, -90, -180}, RotateCase{0, 270, -45, -90},
                      RotateCase{350, 10, 360, 370}, RotateCase{720, 90, 45, 90},
                      RotateCase{-3, 3, 0, 3}, RotateCase{190, 0, 275, 360},
                      RotateCase{45, 45, 45, 45}));

TEST_F(ActionsTest, TyreSpinTurnsSteadilyOneWayForever) {
    engine::Node* n = addNode({0, 0});
    // Each half turn takes 60 frames, so a frame turns the node by -3 degrees. The second pass
    // starts from -360, which counts as 0, and must still go on the same way.
    n->runAction(engine::repeatForever(
        engine::sequence(engine::rotateTo(1.0, -180), engine::rotateTo(1.0, -360))));
    float prev = n->rotation();
    for (int f = 0; f < 600; ++f) {
        frames(1);
        // Where a pass starts again the stored angle jumps from -360 to about -3, a difference of
        // 357. Bringing it into the range above -180 up to 180 gives the -3 that is seen on
        // screen.
        float delta = std::fmod(n->rotation() - prev, 360.0f);
        if (delta > 180.0f) delta -= 360.0f;
        if (delta <= -180.0f) delta += 360.0f;
        // ASSERT ends the test at the first bad frame instead of reporting hundreds of them.
        ASSERT_NEAR(delta, -3.0f, 1e-2f) << "frame " << f + 1;
        prev = n->rotation();
    }
}

struct ElasticCase {
    float t, value;
};

TEST(ElasticInOut, MatchesTheCurveAtKnownPoints) {
    // The curve is symmetric about its middle, so values at t and 1 - t add up to 1, as -0.17678
    // and 1.17678 do. It leaves the range 0 to 1 on both sides.
    const ElasticCase cases[] = {{0.0f, 0.0f},        {1.0f, 1.0f},       {0.5f, 0.5f},
                                 {0.425f, -0.17678f}, {0.575f, 1.17678f}, {0.35f, 0.0625f},
                                 {0.65f, 0.9375f}};
    for (const ElasticCase& c : cases) {
        // The expected values are rounded to five decimals, which the tolerance allows for.
        EXPECT_NEAR(engine::elasticInOut(c.t), c.value, 2e-5f) << "t = " << c.t;
    }
    // Endpoints are exact whatever the period.
    EXPECT_EQ(engine::elasticInOut(0.0f, 0.7f), 0.0f);
    EXPECT_EQ(engine::elasticInOut(1.0f, 0.7f), 1.0f);
    // A period of zero must not lead to an infinity or a NaN. Only that is checked, not which
    // value comes back.
    EXPECT_TRUE(std::isfinite(engine::elasticInOut(0.3f, 0.0f)));
}

TEST_F(ActionsTest, ElasticEasingOverASequenceOvershootsAndEndsExactly) {
    engine::Node* n = addNode({0, 0});
    // The easing covers the sequence as a whole, 120 frames, and not each piece by itself.
    n->runAction(engine::easeElasticInOut(
        engine::sequence(engine::scaleTo(1.0, 1.2f), engine::scaleTo(1.0, 1.0f))));
    frames(60);  // eased 0.5: the end of the first piece
    EXPECT_NEAR(n->scale(), 1.2f, 1e-4f);
    frames(9);  // t = 0.575, eased 1.17678: the second piece beyond its end
    // The second piece covers eased time 0.5 to 1, so its own progress is (1.17678 - 0.5) * 2 =
    // 1.35356. The scale goes past 1.0 to about 0.929, which shows that progress is not clamped at
    // 1.
    EXPECT_NEAR(n->scale(), 1.2f - 0.2f * (2.0f * 1.17678f - 1.0f), 1e-3f);
    frames(51);
    EXPECT_EQ(n->scale(), 1.0f);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, EasedTimeGoingBackAcrossAPieceBoundaryReturnsToTheEarlierPiece) {
    // The first piece is short, so the elastic wobble near t = 0 crosses into the second
    // piece (t = 0.35, eased 0.0625) and back (t = 0.425, eased -0.17678).
    engine::Node* n = addNode({0, 0});
    n->runAction(engine::easeElasticInOut(
        engine::sequence(engine::moveTo(0.1, {10, 0}), engine::moveTo(1.9, {10, 100}))));
    // Frame 42 of 120 is t = 0.35. Eased time is 0.0625 * 2 s = 0.125 s, so the first piece is
    // done and the second is 0.025 s in.
    frames(42);
    EXPECT_NEAR(n->position().x, 10.0f, 1e-4f);
    EXPECT_NEAR(n->position().y, 100.0f * 0.025f / 1.9f, 1e-3f);
    frames(9);
    // Eased time is now about -0.354 s, which the first piece carries on backwards, to x of about
    // -35.4.
    EXPECT_NEAR(n->position().x, 10.0f * (-0.17678f * 2.0f / 0.1f), 1e-2f);
    // Going back must also return the second piece to its start, or y would keep the 1.3 it had
    // reached.
    EXPECT_EQ(n->position().y, 0.0f);
    frames(69);
    EXPECT_EQ(n->position(), (Vec2{10, 100}));
}

TEST_F(ActionsTest, FadesUseEightBitOpacityAndReachTheirEnds) {
    engine::Node* n = addNode({0, 0});
    n->runAction(engine::fadeOut(1.0));
    frames(20);
    // A third of the fade is over: 255 * 2 / 3 = 170.
    EXPECT_EQ(n->opacity(), 170);
    frames(40);
    EXPECT_EQ(n->opacity(), 0);
    n->runAction(engine::fadeIn(0.7));
    frames(42);
    EXPECT_EQ(n->opacity(), 255);
    n->runAction(engine::sequence(engine::fadeTo(0.6, 100), engine::fadeTo(0.0, 7)));
    frames(9);
    EXPECT_EQ(n->opacity(), 216);  // 255 - 155 * 0.25 = 216.25, to the nearest
    // Frame 36 ends the fade to 100, and the zero-length fade runs in the same frame, so 7 is what
    // is seen.
    frames(27);
    EXPECT_EQ(n->opacity(), 7);
}

TEST_F(ActionsTest, StopAllActionsFromItsOwnCallBackStopsTheRestAtOnce) {
    engine::Node* n = addNode({0, 0});
    bool later = false;
    // The callback stops the very sequence that is being stepped, so the step has to notice this
    // before it goes on to the next piece.
    n->runAction(engine::sequence(engine::callFunc([&] { n->stopAllActions(); }),
                                  engine::callFunc([&] { later = true; }),
                                  engine::moveTo(1, {9, 9})));
    int loops = 0;
    n->runAction(engine::repeatForever(
        engine::sequence(engine::delayTime(0.1), engine::callFunc([&] { ++loops; }))));
    frames(1);
    EXPECT_FALSE(later);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    // Had the second action survived, these frames would have given it several passes of 0.1 s.
    frames(30);
    EXPECT_EQ(loops, 0);
    EXPECT_EQ(n->position(), (Vec2{0, 0}));

    // Inside a repeatForever that catches up several passes in one long frame.
    engine::Node* m = addNode({0, 0});
    int passes = 0;
    m->runAction(
        engine::repeatForever(engine::sequence(engine::delayTime(0.1), engine::callFunc([&] {
                                                   if (++passes == 2) m->stopAllActions();
                                               }))));
    // One second holds ten passes. The stop in the second has to end the catching up, not just the
    // pass it was called in.
    dir().mainLoop(1.0);
    EXPECT_EQ(passes, 2);
}

TEST_F(ActionsTest, RemovingItsNodeFromACallBackIsSafeAndEndsTheSequence) {
    engine::Node* parent = addNode({0, 0});
    engine::Node* n = addNode({0, 0}, {10, 10}, 0, parent);
    addNode({1, 1}, {5, 5}, 0, n);  // a child freed with it
    bool later = false;
    // The node leaves the tree on frame 6, from within a step of its own sequence. From then on
    // the test uses only parent and the flags, not n.
    n->runAction(engine::sequence(engine::delayTime(0.1),
                                  engine::callFunc([&] { n->removeFromParent(); }),
                                  engine::callFunc([&] { later = true; })));
    bool selfRemovedLater = false;
    engine::Node* s = addNode({0, 0}, {10, 10}, 0, parent);
    s->runAction(
        engine::sequence(engine::removeSelf(), engine::callFunc([&] { selfRemovedLater = true; })));
    // Twelve frames take in both removals: s goes in the first frame and n in the sixth.
    frames(12);
    EXPECT_FALSE(later);
    EXPECT_FALSE(selfRemovedLater);
    EXPECT_TRUE(parent->children().empty());
    frames(5);  // the freed nodes' actions are gone with them
}

TEST_F(ActionsTest, ActionsStartedDuringAStepAreFirstSteppedNextFrame) {
    engine::Node* a = addNode({0, 0});
    engine::Node* b = addNode({0, 0});
    std::vector<std::uint64_t> bAt;
    // Node b was added after a, so a step that went straight through the nodes could still reach
    // the new action in this frame.
    a->runAction(engine::callFunc(
        [&] { b->runAction(engine::callFunc([&] { bAt.push_back(dir().frameCount()); })); }));
    frames(1);
    EXPECT_TRUE(bAt.empty());
    // The action is already counted as running, though its first step comes in frame 2.
    EXPECT_EQ(b->numberOfRunningActions(), 1u);
    frames(1);
    EXPECT_EQ(bAt, std::vector<std::uint64_t>{2});
}

TEST_F(ActionsTest, ActionsOfANodeOutsideTheTreeWaitAndDieWithIt) {
    auto loose = engine::Node::create();
    loose->runAction(engine::moveTo(0.5, {30, 0}));
    // Without a scene above it the node is not stepped. The action is kept and uses up no time.
    frames(10);
    EXPECT_EQ(loose->position(), (Vec2{0, 0}));
    EXPECT_EQ(loose->numberOfRunningActions(), 1u);
    engine::Node* n = scene->addChild(std::move(loose));
    // The move needs its full 30 frames from here, so the ten frames spent outside the tree did
    // not count.
    frames(30);
    EXPECT_EQ(n->position(), (Vec2{30, 0}));

    auto doomed = engine::Node::create();
    int calls = 0;
    doomed->runAction(engine::repeatForever(engine::callFunc([&] { ++calls; })));
    // Destroying the node must take its action along. A step that still reached it would raise
    // calls.
    doomed.reset();
    frames(3);
    EXPECT_EQ(calls, 0);
}

TEST_F(ActionsTest, FrameAnimationShowsEachPictureForItsDelay) {
    for (bool restore : {false, true}) {
        engine::Sprite* s = scene->addChild(engine::Sprite::create("idle.png"));
        // Each picture stays for 0.1 s, or 6 frames, so the changes fall on frames 6 and 12 and
        // the end on frame 18. The last value chooses whether the picture from before comes back.
        s->runAction(engine::animate({{"walk1.png", "walk2.png", "walk3.png"}, 0.1, restore}));
        frames(1);
        EXPECT_EQ(s->textureFile(), "walk1.png");
        frames(5);
        EXPECT_EQ(s->textureFile(), "walk2.png");
        frames(6);
        EXPECT_EQ(s->textureFile(), "walk3.png");
        frames(6);
        EXPECT_EQ(s->textureFile(), restore ? "idle.png" : "walk3.png") << restore;
        EXPECT_EQ(s->numberOfRunningActions(), 0u);
    }
    // On a node that is not a sprite the animation just runs out.
    engine::Node* n = addNode({0, 0});
    n->runAction(engine::animate({{"walk1.png"}, 0.1, false}));
    frames(6);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, CloneRunsTheSameActionAfresh) {
    auto proto = engine::sequence(engine::moveTo(0.5, {30, 0}), engine::scaleTo(0.5, 2.0f));
    engine::Node* a = addNode({0, 0});
    engine::Node* b = addNode({0, 0});
    // The clone has to be taken first, because the next line gives proto away.
    a->runAction(proto->clone());
    b->runAction(std::move(proto));
    frames(60);
    EXPECT_EQ(a->position(), b->position());
    EXPECT_EQ(a->scale(), 2.0f);
    EXPECT_EQ(b->scale(), 2.0f);
}

TEST_F(ActionsTest, StopActionStopsOnlyThatAction) {
    engine::Node* n = addNode({0, 0});
    // The node owns the action. The returned pointer serves as a handle for stopAction.
    engine::Action* move = n->runAction(engine::moveTo(1.0, {60, 0}));
    n->runAction(engine::scaleTo(1.0, 2.0f));
    frames(30);
    n->stopAction(move);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    frames(30);
    // Still at the halfway point where it was stopped, while the scaling ran on to its end.
    EXPECT_NEAR(n->position().x, 30.0f, 1e-3f);
    EXPECT_EQ(n->scale(), 2.0f);
    n->stopAction(move);  // already gone: nothing happens
    // A null action is accepted: nothing is started and null comes back.
    EXPECT_EQ(n->runAction(nullptr), nullptr);
}

}  // namespace
