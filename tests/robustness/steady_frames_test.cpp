// A screen left alone allocates nothing frame after frame: what is made and dropped every
// frame costs time at 60 frames a second and scatters the heap into pages it cannot give back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/headless.h"
#include "host/host_bridge.h"
#include "host/recording_host.h"
#include "robustness_files.h"
#include "tools/monkey/soak.h"

namespace {

namespace m = dalewick::monkey;

// Calls of operator new in n frames, run as the engine runs them.
std::size_t callsIn(int n) {
    const std::size_t before = m::liveBytes().calls;
    for (int i = 0; i < n; ++i) engine::director().mainLoop(engine::kFrameSeconds);
    return m::liveBytes().calls - before;
}

class SteadyFrames : public ::testing::TestWithParam<std::string> {};

TEST_P(SteadyFrames, AllocateNothing) {
    if (!m::liveBytes().counted) GTEST_SKIP() << "operator new is the sanitizers' here";
    dalewick::DriverOptions o;
    o.logToStderr = false;
    dalewick::Driver driver(o);
    robust::send(driver, GetParam().empty() ? "start" : "start " + GetParam());
    // Past the screen's opening: its pictures read, its entrance played.
    robust::send(driver, "frames 1200");
    for (int second = 0; second < 10; ++second)
        EXPECT_EQ(callsIn(60), 0u) << "in second " << 20 + second;
}

INSTANTIATE_TEST_SUITE_P(Screens, SteadyFrames, ::testing::ValuesIn(robust::startUpAndScreens()),
                         robust::screenTestName);

}  // namespace

// The loading screen asks the host twice a frame for its 12 s; the driver's host keeps a window
// of the latest calls, and once it is full a call takes the oldest slot and its strings.
TEST(SteadyFrames, AFullHostWindowAllocatesNothing) {
    if (!m::liveBytes().counted) GTEST_SKIP() << "operator new is the sanitizers' here";
    host::RecordingHost h;
    const auto ask = [&] {
        h.callVoid(host::kShowAdmobInterstitial);
        h.callBool(host::kIsInterstialClosed);
    };
    for (std::size_t i = 0; i < host::RecordingHost::kKept; ++i) ask();
    const std::size_t before = m::liveBytes().calls;
    for (int i = 0; i < 600; ++i) ask();
    EXPECT_EQ(m::liveBytes().calls - before, 0u);
    ASSERT_EQ(h.log().size(), host::RecordingHost::kKept);
    EXPECT_EQ(h.log().back().name, "isInterstialClosed");
    EXPECT_EQ(h.log().front().name, "showAdmobInterstitial");
    // Longer names and a link's text pass through the window and out again: what it holds
    // ends where it began.
    const std::size_t held = m::liveBytes().bytes;
    for (int round = 0; round < 200; ++round) {
        h.callVoid(host::kRequestNewInterstitial);
        h.callVoidString(host::kOpenURL,
                         "https://play.google.com/store/apps/details?id=a.long.link");
    }
    EXPECT_EQ(h.log().back().arg, "https://play.google.com/store/apps/details?id=a.long.link");
    for (std::size_t i = 0; i < host::RecordingHost::kKept; ++i) ask();
    EXPECT_EQ(m::liveBytes().bytes, held);
    EXPECT_EQ(h.log().back().arg, "");
}

// Two hands on the screen are many touches a second: once the dispatcher's lists have grown,
// a touch, from its start to its end or cancel, makes no block of its own.
TEST(SteadyFrames, WarmedTouchesAllocateNothing) {
    if (!m::liveBytes().counted) GTEST_SKIP() << "operator new is the sanitizers' here";
    using engine::TouchPhase;
    engine::HeadlessRuntime rt;
    auto owned = engine::Scene::create();
    engine::Scene* scene = owned.get();
    rt.director().runWithScene(std::move(owned));
    int began = 0, moved = 0, ended = 0, cancelled = 0;
    for (int i = 0; i < 30; ++i) {
        auto n = engine::Node::create();
        n->setPosition({float(i * 20), 100});
        n->setContentSize({300, 300});
        engine::Node* node = scene->addChild(std::move(n), i % 3);
        if (i % 10 != 5) continue;
        engine::TouchListener l;
        l.swallowTouches = i == 25;
        l.onBegan = [&began](const engine::Touch&) { return ++began > 0; };
        l.onMoved = [&moved](const engine::Touch&) { ++moved; };
        l.onEnded = [&ended](const engine::Touch&) { ++ended; };
        l.onCancelled = [&cancelled](const engine::Touch&) { ++cancelled; };
        rt.director().eventDispatcher().addTouchListener(node, std::move(l));
    }
    // Three fingers down at once, moved, and let go in another order, one cancelled.
    const auto hands = [&] {
        for (int id = 0; id < 3; ++id) rt.touch(TouchPhase::Began, {150.0f + 60 * id, 200}, id);
        for (int step = 0; step < 4; ++step)
            for (int id = 2; id >= 0; --id)
                rt.touch(TouchPhase::Moved, {160.0f + 50 * id, 210}, id);
        rt.touch(TouchPhase::Ended, {100, 200}, 1);
        rt.touch(TouchPhase::Cancelled, {100, 200}, 0);
        rt.touch(TouchPhase::Ended, {100, 200}, 2);
    };
    hands();
    hands();
    const std::size_t before = m::liveBytes().calls;
    for (int round = 0; round < 20; ++round) hands();
    EXPECT_EQ(m::liveBytes().calls - before, 0u);
    EXPECT_TRUE(rt.director().eventDispatcher().touchesDown().empty());
    // Every touch reached the listeners, or there was little to allocate for.
    EXPECT_EQ(began, 22 * 3 * 2);
    EXPECT_EQ(moved, 22 * 12 * 2);
    EXPECT_EQ(ended, 22 * 2 * 2);
    EXPECT_EQ(cancelled, 22 * 2);
}

// Events wait in the driver until a script reads them; a game left running between reads
// (the loading screen asks the host hundreds of times a minute) keeps them as their text in
// one block, let go of at the read, not as many small blocks strewn among the game's.
TEST(SteadyFrames, EventsWaitingToBeReadHoldOnlyTheirText) {
    if (!m::liveBytes().counted) GTEST_SKIP() << "operator new is the sanitizers' here";
    dalewick::DriverOptions o;
    o.logToStderr = false;
    dalewick::Driver driver(o);
    robust::send(driver, "start LoadingScene");
    robust::send(driver, "frames 120");
    robust::send(driver, "events");
    const std::size_t held = m::liveBytes().bytes;
    robust::send(driver, "frames 60");
    {
        const std::size_t waiting = m::liveBytes().bytes - held;
        const std::string text = driver.handle("events").value_or("");
        EXPECT_LE(waiting, 2 * text.size());
        EXPECT_GT(std::count(text.begin(), text.end(), '{'), 100);
        EXPECT_TRUE(text.ends_with(R"("frame":180,"type":"host","call":"isInterstialClosed",)"
                                   R"("result":false,"found":true}]})"));
    }
    // After the read nothing of them is held, however many there were.
    for (int i = 0; i < 3000; ++i) host::isInterstialClosed();
    EXPECT_EQ(robust::send(driver, "events")["events"].size(), 3000u);
    EXPECT_LE(m::liveBytes().bytes, held);
}
