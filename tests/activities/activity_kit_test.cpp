// The shared activity kit on its own: rub steps and per-frame growth, with the counts the
// activities rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless.h"
#include "engine/node.h"
#include "scenes/activities/common/activity_scene.h"

namespace dalewick {
namespace {

// Opens the kit's helpers to the tests.
class KitProbe : public ActivityScene {
  public:
    void menuNextBack(engine::Node*) override {}
    using ActivityScene::growUpTo;
    using ActivityScene::lowerOpacity;
};

TEST(ActivityKit, RubStepsStopAtTheirFloorWithoutWrapping) {
    struct Case {
        std::uint8_t start;
        RubStep rub;
        int moves;
        std::uint8_t expected;
    };
    const std::vector<Case> cases{
        {255, {3, 5}, 83, 6},   // one step short of clean
        {255, {3, 5}, 84, 3},   // clean: the first value not above 5
        {255, {3, 5}, 200, 3},  // and it stays there
        {255, {5, 0}, 50, 5},  {255, {5, 0}, 51, 0}, {255, {5, 0}, 90, 0}, {255, {5, 5}, 50, 5},
        {255, {5, 5}, 60, 5},  {4, {5, 0}, 1, 0},  // a step larger than what is left ends at 0, not
                                                   // at 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.start) + " by " + std::to_string(c.rub.step) +
                     " over " + std::to_string(c.rub.floor) + ", " + std::to_string(c.moves) +
                     " moves");
        auto node = engine::Node::create();
        node->setOpacity(c.start);
        for (int i = 0; i < c.moves; ++i) KitProbe::lowerOpacity(node.get(), c.rub);
        EXPECT_EQ(node->opacity(), c.expected);
    }
}

TEST(ActivityKit, GrowthCountsFramesWithTheSumInDouble) {
    struct Case {
        double step;
        double cap;  // grows while the scale is at most this
        int framesToCap;
        float settlesAt;
    };
    // The frame counts the digging and watering steps are built on.
    const std::vector<Case> cases{
        {0.02, 1.0, 51, 1.01999962f}, {0.03, 1.0, 34, 1.0199995f},  {0.05, 1.0, 20, 1.00000012f},
        {0.05, 1.5, 31, 1.54999959f}, {0.03, 0.7, 24, 0.71999979f}, {0.05, 0.7, 14, 0.700000107f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step) + " up to " + std::to_string(c.cap));
        auto node = engine::Node::create();
        node->setScale(0.0f);
        int frames = 0;
        while (static_cast<double>(node->scale()) < c.cap && frames < 1000) {
            EXPECT_TRUE(KitProbe::growUpTo(node.get(), c.step, c.cap));
            ++frames;
        }
        EXPECT_EQ(frames, c.framesToCap);
        for (int i = 0; i < 100; ++i) KitProbe::growUpTo(node.get(), c.step, c.cap);
        EXPECT_EQ(node->scale(), c.settlesAt);
        EXPECT_EQ(node->scaleY(), c.settlesAt);
    }
}

}  // namespace
}  // namespace dalewick
