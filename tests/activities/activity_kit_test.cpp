// The shared activity kit on its own: rub steps and per-frame growth, with the counts the
// activities rely on, and the pieces that need a running screen (buttons, drops, sprays).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "activity_harness.h"
#include "engine/headless.h"
#include "engine/node.h"
#include "scenes/activities/common/activity_scene.h"

namespace dalewick {
namespace {

// Opens the kit's helpers to the tests.
class KitProbe : public ActivityScene {
  public:
    void menuNextBack(engine::Node*) override {}
    using ActivityScene::covers;
    using ActivityScene::growUpTo;
    using ActivityScene::lowerOpacity;
    using ActivityScene::nextColour;
    using ActivityScene::shrinkScale;
};

// A screen with the kit's pieces on it: three step buttons, two items over one target zone and
// a tool that carries a spray.
class KitScreen : public ActivityScene {
  public:
    static std::unique_ptr<engine::Scene> createScene() { return createSceneWith<KitScreen>(); }
    bool init() override {
        if (!GameScene::init()) return false;
        setClassName("KitScreen");
        beginFrame(true, Banner::Untouched);
        static constexpr std::array<ButtonRow, 3> kRows{{
            {"next.png", {100.0f, 100.0f}, ButtonState::Pulsing},
            {"next.png", {200.0f, 100.0f}, ButtonState::Disabled},
            {"next.png", {300.0f, 100.0f}, ButtonState::Hidden},
        }};
        std::tie(first, second, third) = addStepMenu(kRows);
        target = addZone(*this, {{50.0f, 50.0f}, {600.0f, 400.0f}});
        itemA = addSprite(*this, {.file = "arrow.png", .position = kHome});
        itemB = addSprite(*this, {.file = "arrow.png", .position = kHome});
        tool = addSprite(*this, {.file = "arrow.png", .position = {480.0f, 320.0f}});
        return true;
    }
    void menuNextBack(engine::Node* sender) override { pressed.push_back(sender); }

    using ActivityScene::newSpray;
    using ActivityScene::pickUp;
    using ActivityScene::pickUpInParent;
    using ActivityScene::pour;
    using ActivityScene::putCanBack;
    using ActivityScene::release;
    using ActivityScene::removeSpray;
    using ActivityScene::showNumbered;
    using ActivityScene::startCutting;

    static constexpr engine::Vec2 kHome{100.0f, 300.0f};
    engine::MenuItemImage* first = nullptr;
    engine::MenuItemImage* second = nullptr;
    engine::MenuItemImage* third = nullptr;
    engine::Sprite* target = nullptr;
    engine::Sprite* itemA = nullptr;
    engine::Sprite* itemB = nullptr;
    engine::Sprite* tool = nullptr;
    std::vector<engine::Node*> pressed;
};

class KitScreenTest : public testing::ActivityHarness {
  protected:
    KitScreen& screen() { return *static_cast<KitScreen*>(layer()); }
};

TEST_F(KitScreenTest, StepMenuHandsBackEachButtonInRowOrderAsItsRowStartsIt) {
    start<KitScreen>();
    KitScreen& s = screen();
    ASSERT_TRUE(s.first && s.second && s.third);
    EXPECT_EQ(s.first->position(), (engine::Vec2{100.0f, 100.0f}));
    EXPECT_EQ(s.second->position(), (engine::Vec2{200.0f, 100.0f}));
    EXPECT_EQ(s.third->position(), (engine::Vec2{300.0f, 100.0f}));
    EXPECT_EQ(s.first->numberOfRunningActions(), 1u);  // pulsing
    EXPECT_FALSE(s.second->isEnabled());
    EXPECT_FALSE(s.third->isVisible());
    // Every button calls the one handler with itself.
    press(s.first);
    ASSERT_EQ(s.pressed.size(), 1u);
    EXPECT_EQ(s.pressed.front(), s.first);
}

TEST_F(KitScreenTest, OneTouchPicksUpOverlappingItemsAndEachGoesHomeByItself) {
    start<KitScreen>();
    KitScreen& s = screen();
    bool heldA = false, doneA = false, heldB = false, doneB = false;
    const engine::Vec2 p = centre(s.itemA);
    EXPECT_TRUE(KitScreen::pickUp(s.itemA, p, doneA, heldA));
    EXPECT_TRUE(KitScreen::pickUp(s.itemB, p, doneB, heldB));
    EXPECT_EQ(plays("Sounds/click.mp3"), 2);

    // A reached its target while it moved and is done there; B is let go short of it: B alone
    // goes home, with the return sound.
    s.itemA->setPosition(s.target->position());
    doneA = true;
    s.itemB->setPosition({800.0f, 100.0f});
    EXPECT_FALSE(KitScreen::release(s.itemA, KitScreen::kHome, heldA, doneA));
    EXPECT_TRUE(KitScreen::release(s.itemB, KitScreen::kHome, heldB, doneB));
    EXPECT_FALSE(heldB);
    EXPECT_EQ(s.itemA->position(), s.target->position());
    EXPECT_EQ(s.itemB->position(), KitScreen::kHome);
    EXPECT_EQ(plays("Sounds/tool_back_to_place.mp3"), 1);

    // Nothing held: the release does nothing and plays nothing; a done item is not picked up.
    EXPECT_FALSE(KitScreen::release(s.itemB, KitScreen::kHome, heldB, doneB));
    bool heldAgain = false;
    EXPECT_FALSE(KitScreen::pickUp(s.itemA, centre(s.itemA), doneA, heldAgain));
    EXPECT_FALSE(heldAgain);
    EXPECT_EQ(plays("Sounds/tool_back_to_place.mp3"), 1);
}

TEST_F(KitScreenTest, OnlyTheNewestSprayIsLeftOnItsTool) {
    start<KitScreen>();
    KitScreen& s = screen();
    const SprayRow row{.position = {10.0f, 20.0f}, .scaleX = 0.8f, .rotation = 290.0f};
    engine::ParticleSystem* spray = nullptr;
    for (int pickUp = 0; pickUp < 3; ++pickUp) {
        spray = KitScreen::newSpray(s.tool, spray, row);
        frames(1);  // removal takes effect between frames
    }
    const auto sprays = particles("showerParticle.plist");
    ASSERT_EQ(sprays.size(), 1u);
    EXPECT_EQ(sprays.front(), spray);
    EXPECT_EQ(spray->parent(), s.tool);
    EXPECT_EQ(spray->localZOrder(), -3);
    EXPECT_FLOAT_EQ(spray->scaleX(), 0.8f);
    EXPECT_FLOAT_EQ(spray->scaleY(), 1.0f);
    EXPECT_FALSE(spray->isActive());
    KitScreen::removeSpray(spray);
    EXPECT_EQ(spray, nullptr);
    KitScreen::removeSpray(spray);  // nothing left to remove
    frames(1);
    EXPECT_TRUE(particles("showerParticle.plist").empty());
}

TEST_F(KitScreenTest, APouringCanPutBackEndsTheShowerAndKeepsItsStoppedSpray) {
    start<KitScreen>();
    KitScreen& s = screen();
    engine::ParticleSystem* spray = KitScreen::newSpray(s.tool, nullptr, {});
    struct Case {
        bool watering;
        bool blocked;
        bool putBack;
    };
    // clang-format off
    const std::vector<Case> cases{
        {true, false, true},
        {false, false, false},
        {true, true, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.watering) + " " + std::to_string(c.blocked));
        clearSounds();
        spray->resetSystem();
        KitScreen::pour(s.tool, {700.0f, 200.0f});
        bool watering = c.watering;
        EXPECT_EQ(KitScreen::putCanBack(s.tool, KitScreen::kHome, watering, c.blocked, spray),
                  c.putBack);
        EXPECT_EQ(watering, c.watering && !c.putBack);
        EXPECT_EQ(stopAlls(), c.putBack ? 1 : 0);
        EXPECT_EQ(plays("Sounds/tool_back_to_place.mp3"), c.putBack ? 1 : 0);
        EXPECT_EQ(s.tool->position(),
                  (c.putBack ? KitScreen::kHome : engine::Vec2{700.0f, 200.0f}));
        EXPECT_FLOAT_EQ(s.tool->rotation(), c.putBack ? 0.0f : -60.0f);
        EXPECT_EQ(spray->isActive(), !c.putBack && spray->config().maxParticles > 0);
        EXPECT_EQ(spray->parent(), s.tool);
    }
    // A can with no spray left goes back all the same.
    bool watering = true;
    EXPECT_TRUE(KitScreen::putCanBack(s.tool, KitScreen::kHome, watering, false, nullptr));
}

TEST_F(KitScreenTest, TurningTakesTwoSecondsARoundEitherWay) {
    start<KitScreen>();
    KitScreen& s = screen();
    startTurning(s.first, 360.0f);
    startTurning(s.second, -360.0f);
    struct Moment {
        double at;
        float degrees;
    };
    // Half a turn a second; at the end of a round it starts again from nought.
    const std::vector<Moment> moments{{0.5, 90.0f}, {1.0, 180.0f}, {1.5, 270.0f}, {2.5, 90.0f}};
    atSeconds(moments, [&](const Moment& m) {
        EXPECT_NEAR(s.first->rotation(), m.degrees, 1e-3f);
        EXPECT_NEAR(s.second->rotation(), -m.degrees, 1e-3f);
    });
}

TEST_F(KitScreenTest, CuttingLoopsItsSoundAndSnipsEveryFifthOfASecond) {
    start<KitScreen>();
    KitScreen& s = screen();
    s.startCutting(s.tool);
    ASSERT_EQ(looping(), std::vector<std::string>{std::string(kCuttingSound)});
    struct Moment {
        int frame;
        std::string_view picture;
    };
    const std::vector<Moment> moments{
        {1, kScissorsSnipFile}, {11, kScissorsSnipFile}, {12, kScissorsFile},
        {23, kScissorsFile},    {24, kScissorsSnipFile},
    };
    atFrames(moments, [&](const Moment& m) { EXPECT_EQ(s.tool->textureFile(), m.picture); });
    EXPECT_EQ(plays(kCuttingSound), 1);
}

TEST_F(KitScreenTest, ANumberedPictureTakesTheNumberInPlaceOfItsMark) {
    start<KitScreen>();
    KitScreen& s = screen();
    s.showNumbered(s.tool, "market scene/shelve/caps/%d.png", 12);
    EXPECT_EQ(s.tool->textureFile(), "market scene/shelve/caps/12.png");
    s.showNumbered(s.tool, "arrow.png", 3);  // no mark: the file as it stands
    EXPECT_EQ(s.tool->textureFile(), "arrow.png");
}

TEST_F(KitScreenTest, AnItemInsideAnotherIsPickedInItsParentsSpaceAndNeverInAShutOne) {
    start<KitScreen>();
    KitScreen& s = screen();
    // A 100 by 100 window centred at (480, 320), holding a 60 by 60 item at (20, 30).
    auto* window = s.addChild(engine::Sprite::createEmpty({0.0f, 0.0f, 100.0f, 100.0f}), 5);
    window->setPosition(480.0f, 320.0f);
    auto* item = window->addChild(engine::Sprite::create("arrow.png"), 1);
    item->setPosition(20.0f, 30.0f);
    struct Case {
        float windowScale;
        engine::Vec2 p;
        bool blocked;
        bool picked;
    };
    // clang-format off
    const std::vector<Case> cases{
        {1.0f, {450.0f, 300.0f}, false, true},   // the item's centre
        {1.0f, {480.0f, 330.0f}, false, true},   // its upper-right corner
        {1.0f, {480.5f, 300.0f}, false, false},  // just right of it
        {1.0f, {450.0f, 300.0f}, true, false},   // blocked
        {2.0f, {470.0f, 335.0f}, false, true},   // grown with its window
        {0.0f, {480.0f, 320.0f}, false, false},  // a shut window's own point
        {0.0f, {450.0f, 300.0f}, false, false},  // where the item shows when open
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowScale) + " at " + std::to_string(c.p.x) + ", " +
                     std::to_string(c.p.y));
        window->setScale(c.windowScale);
        clearSounds();
        bool held = false;
        EXPECT_EQ(KitScreen::pickUpInParent(item, c.p, c.blocked, held), c.picked);
        EXPECT_EQ(held, c.picked);
        EXPECT_EQ(plays("Sounds/click.mp3"), c.picked ? 1 : 0);
    }
}

TEST(ActivityKit, ColourNumbersRunUpToTheirCountThenStartAgainAtOne) {
    struct Case {
        std::int32_t from;
        std::int32_t count;
        std::int32_t to;
    };
    const std::vector<Case> cases{{1, 12, 2}, {11, 12, 12}, {12, 12, 1}, {5, 6, 6}, {6, 6, 1}};
    for (const Case& c : cases) {
        std::int32_t n = c.from;
        KitProbe::nextColour(n, c.count);
        EXPECT_EQ(n, c.to) << c.from << " of " << c.count;
    }
}

TEST(ActivityKit, AnItemCoversAMarkByTheMarksPlaceInTheDesignSpace) {
    // The mark sits at (10, 20) inside a parent whose corner is at (200, 100): (210, 120).
    auto parent = engine::Node::create();
    parent->setPosition(200.0f, 100.0f);
    engine::Node* mark = parent->addChild(engine::Node::create());
    mark->setPosition(10.0f, 20.0f);
    struct Case {
        engine::Vec2 corner;  // the item's lower-left corner; it is 20 by 20
        bool covers;
    };
    // clang-format off
    const std::vector<Case> cases{
        {{200.0f, 110.0f}, true},   // around it
        {{210.0f, 120.0f}, true},   // on the item's lower-left corner
        {{190.0f, 100.0f}, true},   // on its upper-right corner
        {{210.5f, 120.0f}, false},  // just past the left edge
        {{10.0f, 20.0f}, false},    // where the mark's own numbers point, in the wrong space
    };
    // clang-format on
    for (const Case& c : cases) {
        auto item = engine::Node::create();
        item->setContentSize({20.0f, 20.0f});
        item->setPosition(c.corner);
        EXPECT_EQ(KitProbe::covers(item.get(), mark), c.covers) << c.corner.x << ", " << c.corner.y;
    }
}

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

TEST(ActivityKit, ShrinkingStopsAtZero) {
    auto node = engine::Node::create();
    node->setScale(0.1f);
    KitProbe::shrinkScale(node.get(), 0.03);
    EXPECT_EQ(node->scale(), static_cast<float>(static_cast<double>(0.1f) - 0.03));
    for (int i = 0; i < 5; ++i) KitProbe::shrinkScale(node.get(), 0.03);
    EXPECT_EQ(node->scale(), 0.0f);
}

}  // namespace
}  // namespace dalewick
