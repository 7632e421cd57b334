// The page's drawing-buffer pacing: which frame times make it draw fewer pixels, that it never
// goes below one pixel per CSS pixel, and that it climbs back only after a long quiet spell and
// without see-sawing on a device that is too slow for the larger size.
#include "engine/backends/web/frame_pace.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using engine::web::FramePace;

constexpr double kOnTime = 16.7;
constexpr double kMissed = 33.3;

// Feeds frames whose gaps come from gap(frame, ratio now), each after a frame of `work` ms;
// returns the ratios the pace changed to.
std::vector<double> play(FramePace& pace, int frames, const std::function<double(int, double)>& gap,
                         double work = 1.0) {
    std::vector<double> changes;
    for (int k = 0; k < frames; ++k) {
        if (pace.note(gap(k, pace.ratio()), work)) changes.push_back(pace.ratio());
    }
    return changes;
}

TEST(FramePace, StepsDownWithinAWindowOfFramesThatComeLateOftenOnly) {
    struct Case {
        std::string name;
        std::function<double(int)> gap;
        double work;
        bool steps;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"every frame on time",          [](int) { return kOnTime; },                      1.0,  false},
        {"every third missed (median on time)", [](int k) { return k % 3 == 2 ? kMissed : kOnTime; }, 1.0, true},
        {"every tenth missed",           [](int k) { return k % 10 == 9 ? kMissed : kOnTime; }, 1.0, true},
        {"one missed a window",          [](int k) { return k % 30 == 7 ? kMissed : kOnTime; }, 1.0, false},
        {"two missed a window",          [](int k) { return k % 15 == 7 ? kMissed : kOnTime; }, 1.0, false},
        {"a little jitter",              [](int k) { return k % 2 ? 14.0 : 19.5; },        1.0,  false},
        {"stalls: page throttled",       [](int k) { return k % 3 == 2 ? 500.0 : kOnTime; }, 1.0, false},
        {"late after the game's long work", [](int k) { return k % 3 == 2 ? kMissed : kOnTime; }, 12.0, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        FramePace pace;
        pace.setCeiling(3.0);
        const auto changes = play(
            pace, FramePace::kWindow, [&](int k, double) { return c.gap(k); }, c.work);
        EXPECT_EQ(!changes.empty(), c.steps) << c.name;
        if (c.steps) {
            EXPECT_DOUBLE_EQ(changes.front(), 3.0 * FramePace::kStep) << c.name;
        }
        // Nothing more after a second look either way: one step a window at most.
        EXPECT_LE(changes.size(), 1u) << c.name;
    }
}

TEST(FramePace, NeverDrawsBelowOnePixelPerCssPixel) {
    FramePace pace;
    pace.setCeiling(0.5);
    EXPECT_DOUBLE_EQ(pace.ratio(), 1.0);
    pace.setCeiling(1.3333);
    EXPECT_DOUBLE_EQ(pace.ratio(), 1.3333);
    // Slow whatever the size: down to one pixel per CSS pixel in two steps, and no further.
    const auto changes = play(pace, 60 * 30, [](int, double) { return kMissed; });
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_DOUBLE_EQ(changes[0], 1.3333 * FramePace::kStep);
    EXPECT_DOUBLE_EQ(changes[1], 1.0);
    EXPECT_EQ(pace.level(), 2);
}

TEST(FramePace, ClimbsBackOneStepOnlyAfterALongQuietSpell) {
    FramePace pace;
    pace.setCeiling(2.0);
    // Slow for a moment (a burst elsewhere on the machine), then on time for good.
    const int slowFor = 2 * FramePace::kWindow + FramePace::kSettleFrames;
    auto changes = play(pace, slowFor, [](int, double) { return kMissed; });
    ASSERT_EQ(changes.size(), 2u);
    const double low = pace.ratio();
    // The quiet spell's windows start once the last step down has settled.
    const int spell = FramePace::kSettleFrames + FramePace::kQuietWindows * FramePace::kWindow;
    changes = play(pace, spell - 1, [](int, double) { return kOnTime; });
    EXPECT_TRUE(changes.empty()) << "climbed before the quiet spell was over";
    changes = play(pace, 1, [](int, double) { return kOnTime; });
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_DOUBLE_EQ(changes[0], low / FramePace::kStep);

    // A window with a couple of late frames starts the spell again.
    FramePace again;
    again.setCeiling(2.0);
    play(again, FramePace::kWindow, [](int, double) { return kMissed; });
    const auto twoLateMidway = [&](int k, double) {
        return k / FramePace::kWindow == FramePace::kQuietWindows / 2 && k % FramePace::kWindow < 2
                   ? kMissed
                   : kOnTime;
    };
    changes = play(again, spell, twoLateMidway);
    EXPECT_TRUE(changes.empty());
}

TEST(FramePace, DoesNotSeeSawOnADeviceTooSlowForTheLargerSize) {
    FramePace pace;
    pace.setCeiling(2.0);
    // Every third frame missed above 1.7 pixels per CSS pixel, on time below.
    int frame = 0;
    int slowFrames = 0;
    int climbs = 0;
    const int tenMinutes = 10 * 60 * 60;
    for (; frame < tenMinutes; ++frame) {
        const bool tooMany = pace.ratio() > 1.7;
        slowFrames += tooMany;
        const double before = pace.ratio();
        if (pace.note(tooMany && frame % 3 == 2 ? kMissed : kOnTime, 1.0) && pace.ratio() > before)
            ++climbs;
    }
    // Each climb that had to come down doubles the wait: 20, 40, 80, 160, 320 s.
    EXPECT_GE(climbs, 1) << "never tried the larger size again";
    EXPECT_LE(climbs, 5);
    EXPECT_LT(slowFrames, tenMinutes / 100) << "spent more than 1% of ten minutes too slow";
    EXPECT_LT(pace.ratio(), 1.7);
}

}  // namespace
