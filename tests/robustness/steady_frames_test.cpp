// A screen left alone allocates nothing frame after frame: what is made and dropped every
// frame costs time at 60 frames a second and scatters the heap into pages it cannot give back.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "engine/director.h"
#include "engine/headless.h"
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
// of the latest calls, and once it is full a call takes the oldest one's strings instead of
// making two of its own (the window's deque still takes a block for every few calls).
TEST(SteadyFrames, AFullHostWindowReusesTheOldestCallsStrings) {
    if (!m::liveBytes().counted) GTEST_SKIP() << "operator new is the sanitizers' here";
    host::RecordingHost h;
    const auto ask = [&] {
        h.callVoid(host::kShowAdmobInterstitial);
        h.callBool(host::kIsInterstialClosed);
    };
    for (std::size_t i = 0; i < host::RecordingHost::kKept; ++i) ask();
    const std::size_t before = m::liveBytes().calls;
    constexpr std::size_t kCalls = 1200;
    for (std::size_t i = 0; i < kCalls / 2; ++i) ask();
    EXPECT_LE(m::liveBytes().calls - before, kCalls / 4);
    ASSERT_EQ(h.log().size(), host::RecordingHost::kKept);
    EXPECT_EQ(h.log().back().name, "isInterstialClosed");
    EXPECT_EQ(h.log().front().name, "showAdmobInterstitial");
    // Longer names and a link's text pass through the window and out again: what it holds
    // ends where it began, give or take the deque's one block for a window across two.
    const std::size_t held = m::liveBytes().bytes;
    for (int round = 0; round < 200; ++round) {
        h.callVoid(host::kRequestNewInterstitial);
        h.callVoidString(host::kOpenURL,
                         "https://play.google.com/store/apps/details?id=a.long.link");
    }
    for (std::size_t i = 0; i < host::RecordingHost::kKept; ++i) ask();
    EXPECT_LE(m::liveBytes().bytes, held + 512);
    EXPECT_EQ(h.log().back().arg, "");
}
