// A few game hours of the soak on every screen built, left alone and under the monkey, and
// the soak's own verdict on runs that grew.
#include "tools/monkey/soak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "robustness_files.h"

namespace {

namespace m = dalewick::monkey;

// Under the monkey every sample and every check is taken on the screen soaked: hour 1 and
// hour 24 compare like with like.
void expectAllOn(const m::SoakRun& run, std::string_view screen) {
    EXPECT_EQ(run.screen, screen);
    for (const m::SoakSample& s : run.samples) EXPECT_EQ(s.screen, screen) << "frame " << s.frame;
    for (const auto* checks : {&run.firstHalf, &run.secondHalf}) {
        for (const auto& [shown, range] : *checks) EXPECT_EQ(shown, screen);
    }
    for (const auto& [shown, most] : run.warmUpMost) EXPECT_EQ(shown, screen);
}

class ShortSoak : public ::testing::TestWithParam<std::string> {};

TEST_P(ShortSoak, CountsStayFlat) {
    for (const bool monkey : {false, true}) {
        SCOPED_TRACE(monkey ? "under the monkey" : "left alone");
        m::SoakOptions o;
        o.screen = GetParam();
        o.monkey = monkey;
        o.frames = 12 * 3600;
        o.sampleEvery = 2 * 3600;
        o.idleCheckEvery = 120;
        const m::SoakRun run = m::soak(o);
        ASSERT_EQ(run.fault, "");
        EXPECT_EQ(run.samples.size(), 6u);
        // Memory is the long run's business: the sanitizers' allocator keeps what is freed.
        EXPECT_EQ(m::notFlat(run, -1), "");
        if (monkey) expectAllOn(run, GetParam().empty() ? "MainScene" : GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ShortSoak, ::testing::ValuesIn(robust::startUpAndScreens()),
                         robust::screenTestName);

// The map's stream taps its way into the activities and the back key leads to the main menu:
// the soak builds the map anew each time, and still samples only the map.
TEST(SoakUnderTheMonkey, BringsTheScreenBackWheneverTheStreamLeavesIt) {
    m::SoakOptions o;
    o.screen = "SelectionScene";
    o.monkey = true;
    o.frames = 2 * 3600 * 60;
    o.sampleEvery = 20 * 3600;
    const m::SoakRun run = m::soak(o);
    ASSERT_EQ(run.fault, "");
    EXPECT_GT(run.returns, 0u);
    EXPECT_EQ(run.samples.size(), 6u);
    expectAllOn(run, "SelectionScene");
}

// The loading screen leaves by itself every 12 s, so under the monkey it holds more or less at
// different moments of a visit: sampled each on a visit of its own, the memory the game holds
// is the same at every sample.
TEST(SoakUnderTheMonkey, SamplesEachOnANewVisitAtTheSamePoint) {
    if (!m::liveBytes().counted) GTEST_SKIP() << "operator new is the sanitizers' here";
    m::SoakOptions o;
    o.screen = "LoadingScene";
    o.monkey = true;
    o.sampleOnNewVisit = true;
    o.frames = 12 * 3600;
    o.sampleEvery = 2 * 3600;
    const m::SoakRun run = m::soak(o);
    ASSERT_EQ(run.fault, "");
    ASSERT_EQ(run.samples.size(), 6u);
    expectAllOn(run, "LoadingScene");
    std::size_t least = run.samples.front().liveKiB, most = least;
    for (const m::SoakSample& s : run.samples) {
        least = std::min(least, s.liveKiB);
        most = std::max(most, s.liveKiB);
    }
    EXPECT_LE(most - least, least / 100) << "held " << least << " to " << most << " KiB";
}

m::SoakRun steadyRun() {
    m::SoakRun run;
    for (std::uint64_t hour = 1; hour <= 4; ++hour)
        run.samples.push_back(
            {.frame = hour * m::kFramesPerHour, .residentKiB = 10000, .most = {40, 10, 3}});
    run.firstHalf["MainScene"] = {{40, 8, 3}, {40, 12, 3}, 20};
    run.secondHalf = run.firstHalf;
    return run;
}

TEST(SoakVerdict, FindsGrowthAfterTheWarmUp) {
    ASSERT_EQ(m::notFlat(steadyRun(), 0.01), "");
    struct Case {
        std::string what;
        m::CountRange later;
        std::size_t lastKiB;
        std::string fault;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"a node that stays", {{41, 8, 3}, {41, 12, 3}, 20}, 10000, "MainScene: nodes never below 41 in the second half, 40 in the first"},
        {"actions running away", {{40, 8, 3}, {40, 25, 3}, 20}, 10000, "MainScene: actions up to 25 in the second half, at most 12 before"},
        {"actions that stay", {{40, 9, 3}, {40, 12, 3}, 20}, 10000, "MainScene: actions never below 9 in the second half, 8 in the first"},
        {"a listener that stays", {{40, 8, 4}, {40, 12, 4}, 20}, 10000, "MainScene: listeners never below 4 in the second half, 3 in the first"},
        {"a busy peak within twice", {{40, 8, 3}, {80, 24, 6}, 20}, 10000, ""},
        {"too short a visit to compare", {{60, 8, 3}, {60, 12, 3}, 3}, 10000, ""},
        {"memory up over 1 %", {{40, 8, 3}, {40, 12, 3}, 20}, 10101, "memory 10000 KiB after the warm-up, 10101 KiB at the end"},
        {"memory up within 1 %", {{40, 8, 3}, {40, 12, 3}, 20}, 10100, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m::SoakRun run = steadyRun();
        run.secondHalf["MainScene"] = c.later;
        run.samples.back().residentKiB = c.lastKiB;
        EXPECT_EQ(m::notFlat(run, 0.01), c.fault);
    }
    // Under the monkey the nodes and actions follow the game's progress; only a runaway counts,
    // and a listener that stays still does.
    m::SoakRun played = steadyRun();
    played.monkey = true;
    played.secondHalf["MainScene"] = {{41, 11, 3}, {41, 20, 3}, 20};
    EXPECT_EQ(m::notFlat(played, 0.01), "");
    played.secondHalf["MainScene"] = {{40, 8, 3}, {90, 12, 3}, 20};
    EXPECT_EQ(m::notFlat(played, 0.01),
              "MainScene: nodes up to 90 in the second half, at most 40 before");
    played.secondHalf["MainScene"] = {{40, 8, 4}, {40, 12, 4}, 20};
    EXPECT_EQ(m::notFlat(played, 0.01),
              "MainScene: listeners never below 4 in the second half, 3 in the first");
    // A peak within twice the screen's busy start in the warm-up is no runaway.
    played.secondHalf["MainScene"] = {{40, 8, 3}, {90, 12, 3}, 20};
    played.warmUpMost["MainScene"] = {100, 12, 3};
    EXPECT_EQ(m::notFlat(played, 0.01), "");
    played.warmUpMost["MainScene"] = {44, 12, 3};
    EXPECT_EQ(m::notFlat(played, 0.01),
              "MainScene: nodes up to 90 in the second half, at most 44 before");
    m::SoakRun failed = steadyRun();
    failed.fault = "node 3: opacity 300";
    EXPECT_EQ(m::notFlat(failed, 0.01), "node 3: opacity 300");
}

}  // namespace
