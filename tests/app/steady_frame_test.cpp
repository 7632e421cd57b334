// Once a screen's loops are running, its frames make no heap allocation: no stutter from the
// allocator, however long a child plays.
#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

#include "app/game_application.h"
#include "app/start_up.h"
#include "engine/headless.h"
#include "host/host_bridge.h"
#include "scenes/screens.h"
#include "support/allocation_counter.h"

namespace {

struct Case {
    std::string_view screen;
    // Frames to count: the loading screen leaves after 12 s, so it is measured before that.
    int frames;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.screen;
}

class SteadyScreenTest : public testing::TestWithParam<Case> {};

TEST_P(SteadyScreenTest, FramesMakeNoHeapAllocation) {
    const Case c = GetParam();
    const dalewick::ScreenEntry* entry = dalewick::findScreen(c.screen);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->createScene, nullptr);
    dalewick::resetProgressFlags();
    // A host that records would allocate for its own log; the game's calls are what counts.
    host::setBackend(nullptr);
    engine::HeadlessRuntime runtime({{DALEWICK_PACK_DIR}, 1, false});
    dalewick::setFirstScene(entry->createScene);
    auto app = dalewick::nativeInit();
    ASSERT_TRUE(runtime.launch(*app));
    dalewick::setFirstScene(nullptr);
    runtime.runFrames(60);  // every loop has started and every picture is loaded

    testsupport::startCountingAllocations();
    runtime.runFrames(std::uint64_t(c.frames));
    EXPECT_EQ(testsupport::stopCountingAllocations(), 0) << c.screen;
}

INSTANTIATE_TEST_SUITE_P(BuiltScreens, SteadyScreenTest,
                         testing::Values(Case{"MainScene", 3600}, Case{"LoadingScene", 600},
                                         Case{"SelectionScene", 3600}, Case{"AnimalScene", 3600},
                                         Case{"GarageScene", 3600}, Case{"LakeScene", 3600},
                                         Case{"WaterMelonScene", 3600},
                                         Case{"HomeRepairingScene", 3600},
                                         Case{"RoomCleaningScene", 3600}, Case{"GrapesScene", 3600},
                                         Case{"MarketScene", 3600}, Case{"PlantScene", 3600}),
                         [](const testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.screen);
                         });

}  // namespace
