// The watermelon field played as a child plays it: rotten melons into the bin, the leaves
// brushed away, three holes dug, sown and watered, and the way there through the loading screen.
#include "scenes/activities/water_melon/water_melon_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "activity_harness.h"
#include "scenes/navigation/loading_scene.h"
#include "scenes/navigation/main_scene.h"
#include "scenes/navigation/selection_scene.h"

namespace dalewick {
namespace {

using engine::Vec2;
using testing::near;

// The names below are lookup keys: sprite() and button() find nodes by picture name, and plays()
// and loops() count sounds by file name. They must match what the scene uses letter for letter, or
// a lookup finds nothing and the null check in startField fails.
constexpr const char* kRottenMelon = "watermelon scene/rotten watermelon/water-melon.png";
constexpr const char* kBrush = "watermelon scene/BRUSH.png";
constexpr const char* kShovel = "watermelon scene/shovel/shovel.png";
constexpr const char* kSeedBag = "watermelon scene/shovel/seed-2.png";
constexpr const char* kCan = "watermelon scene/rotten watermelon/water-cane.png";
constexpr const char* kLeaves = "watermelon scene/rotten watermelon/leaf.png";
constexpr const char* kRub = "Sounds/Rub 2.mp3";
constexpr const char* kShower = "Sounds/shower.mp3";
constexpr const char* kClick = "Sounds/click.mp3";
constexpr const char* kBack = "Sounds/tool_back_to_place.mp3";
constexpr const char* kSparkle = "Sounds/sparkle.mp3";
constexpr const char* kButtonSound = "Sounds/button_press 2.mp3";
// A tool waits at kToolStart and works from kToolHome, 400 to its left. The screen's right edge
// lies between the two x values, so a tool is out of reach until its step button brings it in.
constexpr Vec2 kToolStart{1253.52f, 192.00f};
constexpr Vec2 kToolHome{853.52f, 192.00f};
constexpr Vec2 kEmpty{480.0f, 600.0f};  // a point no melon or tool lies on
// The holes lie at y 86, so a finger at y 350 passes well above them. carry() relies on this gap.
constexpr float kHighRoad = 350.0f;     // carried this high, nothing touches a hole
// The resting places of the rotten melons in the same order as rotten_, so entry k is where melon
// k must return when it is let go short of the bin.
const std::vector<Vec2> kMelonHomes{{133.52f, 134.00f},
                                    {260.28f, 28.00f},
                                    {488.45f, 112.00f},
                                    {698.03f, 92.00f},
                                    {863.66f, 158.00f}};

// Fixture for the whole activity. startField opens the scene and collects its nodes, and the step
// helpers then play it forward: clearMelons, brushLeaves, digAll, plantAll, bringCan. Each step
// ends by asserting that it unlocked the next button, so they work only in that order. A test runs
// the helpers up to the step it studies and plays that step by hand.
class WaterMelonTest : public testing::ActivityHarness {
  protected:
    // Opens a fresh field and looks up every node the tests touch. It must run once per test: the
    // groups are filled with push_back, so a second run would double them and the count of three
    // holes would fail. googletest builds a new fixture for each test, which is why they start
    // empty.
    void startField() {
        // Both flags are static and outlive a test, so they are set here to the opposite of what
        // the end of the activity leaves behind. The last play-through can then see both of them
        // change.
        WaterMelonScene::waterMelonPlayed = false;
        MainScene::gameStart = true;
        start<WaterMelonScene>();
        brush_ = sprite(kBrush);
        shovel_ = sprite(kShovel);
        bag_ = sprite(kSeedBag);
        can_ = sprite(kCan);
        leaves_ = sprite(kLeaves);
        binBack_ = sprite("watermelon scene/rotten watermelon/waste/6.png");
        binFront_ = sprite("watermelon scene/rotten watermelon/waste/front.png");
        binMarker_ = zone(50.0f, 50.0f);
        // Four sprites share arrow.png. The first three, 0 to 2, point at the holes, and index 3
        // is the one for the melons.
        melonArrow_ = sprite("arrow.png", 3);
        brushButton_ = button("watermelon scene/BUTTONS/1.png");
        shovelButton_ = button("watermelon scene/BUTTONS/2.png");
        seedButton_ = button("watermelon scene/BUTTONS/3.png");
        waterButton_ = button("watermelon scene/BUTTONS/4.png");
        next_ = button("next.png");
        std::vector<const engine::Node*> all{brush_,       shovel_,      bag_,          binBack_,
                                             binFront_,    can_,         leaves_,       binMarker_,
                                             melonArrow_,  brushButton_, shovelButton_, seedButton_,
                                             waterButton_, next_};
        // The three sprouts have a picture each, unlike the other groups, where one picture is
        // told apart by index.
        const std::vector<std::string> sprouts{"leaves/1-l.png", "leaves/2l.png", "leaves/3l.png"};
        for (int k = 0; k < 5; ++k) rotten_.push_back(sprite(kRottenMelon, k));
        for (int k = 0; k < 3; ++k) {
            mounds_.push_back(sprite("watermelon scene/shovel/mud.png", k));
            seeds_.push_back(sprite("watermelon scene/shovel/seed.png", k));
            melons_.push_back(sprite("watermelon scene/shovel/watermelon.png", k));
            sprouts_.push_back(sprite(sprouts[std::size_t(k)]));
            arrows_.push_back(sprite("arrow.png", k));
        }
        // The holes and the dust have no picture name to look up, so they are recognised by their
        // shape. A hole is a sprite without a texture and with a 100 by 100 rectangle. The dust is
        // the sprite that carries a sprite frame.
        for (const auto& c : layer()->children()) {
            if (c->kind() != engine::NodeKind::Sprite) continue;
            auto* s = static_cast<engine::Sprite*>(c.get());
            if (s->texture() == nullptr && s->textureRect().size() == engine::Size{100, 100})
                holes_.push_back(s);
            if (s->spriteFrame() != nullptr) dust_ = s;
        }
        // The order of the children need not be the order of the holes. Sorting by id makes
        // holes_[k] the hole that belongs to mounds_[k], seeds_[k], melons_[k], sprouts_[k] and
        // arrows_[k], and the tests depend on that pairing.
        std::sort(holes_.begin(), holes_.end(), [](auto* a, auto* b) { return a->id() < b->id(); });
        ASSERT_EQ(holes_.size(), 3u);
        // The dust is found only in the loop above, so it joins the null check here and not in the
        // first list.
        all.push_back(dust_);
        for (auto* group : {&rotten_, &mounds_, &seeds_, &melons_, &sprouts_, &arrows_})
            all.insert(all.end(), group->begin(), group->end());
        for (const engine::Node* n : all) ASSERT_NE(n, nullptr);
    }

    // Casts an index for the vectors without a sign conversion warning. k must not be negative: -1
    // would turn into a huge index.
    std::size_t at(int k) const { return std::size_t(k); }

    // Carries what the finger holds from `from` to `to` over the top of the field, so that it
    // touches no hole on the way.
    void carry(Vec2 from, Vec2 to) {
        // Up, across, down. A straight line from the tool's home at x 853 to the hole at x 210
        // would sweep over the holes at 750 and 480 and start work on them.
        glide(from, {from.x, kHighRoad}, 8.0f);
        glide({from.x, kHighRoad}, {to.x, kHighRoad}, 8.0f);
        glide({to.x, kHighRoad}, to, 8.0f);
    }

    // Drags rotten melon k onto the bin until it is thrown, and lets go.
    void throwMelon(int k) {
        // The start point is read before the touch, while the melon still lies at home. The bin
        // takes the melon as soon as the two overlap, so the last moves of the glide and the lift
        // no longer affect it. The jump lasts 48 frames, or 0.8 s, and the wait of 1 s sees it
        // through.
        engine::Sprite* melon = rotten_[at(k)];
        const Vec2 from = centre(melon);
        down(from);
        glide(from, centre(binMarker_));
        up(centre(binMarker_));
        advance(1.0);
    }

    void clearMelons() {
        for (int k = 0; k < 5; ++k) throwMelon(k);
        // The brush button opens on the fifth melon, so this also proves that none of the five
        // throws missed.
        ASSERT_TRUE(brushButton_->isEnabled());
    }

    void brushLeaves() {
        bring(brushButton_, brush_);
        down(centre(brush_));
        glide(centre(brush_), kEmpty);
        // Each move over the leaves takes 3 off their opacity. 83 moves bring 255 down to 6, and
        // that is the move that finishes the step; after 82 it is still 9.
        scrub(centre(leaves_), 83);
        up(centre(leaves_));
        ASSERT_TRUE(shovelButton_->isEnabled());
        // The finished tool needs 2 s to go back off the screen. Waiting here clears kToolHome,
        // the place where the next tool arrives.
        advance(2.0);
    }

    // A step button pressed brings its tool home in 1 s.
    void bring(engine::MenuItemImage* stepButton, const engine::Sprite* tool) {
        press(stepButton);
        advance(1.0);
        ASSERT_TRUE(near(tool->position(), kToolHome));
    }
    void bringShovel() { bring(shovelButton_, shovel_); }
    void bringCan() { bring(waterButton_, can_); }

    // Digs hole k full with the shovel already in hand at `from`; the shovel stays held.
    void dig(int k, Vec2 from) {
        carry(from, centre(holes_[at(k)]));
        // A mound gains 0.05 a frame and is full once it passes 1.5. Rounding leaves it at
        // 1.4999996 after 30 frames, so a 31st is needed, which takes it to about 1.55.
        frames(31);
        ASSERT_GT(mounds_[at(k)]->scale(), 1.5f);
    }

    // Digs all three holes in one touch. Each carry starts where the last one ended, as the finger
    // never lifts between holes. The third full mound ends the step by itself, so the final lift
    // does not put the shovel back.
    void digAll() {
        bringShovel();
        down(centre(shovel_));
        Vec2 from = centre(shovel_);
        for (int k = 0; k < 3; ++k) {
            dig(k, from);
            from = centre(holes_[at(k)]);
        }
        up(from);
        ASSERT_TRUE(seedButton_->isEnabled());
        advance(2.0);
    }

    // Carries the seed bag onto hole k and waits out its planting sequence.
    void plant(int k) {
        const Vec2 from = centre(bag_);
        down(from);
        carry(from, centre(holes_[at(k)]));
        up(centre(holes_[at(k)]));
        advance(5.2);
    }

    void plantAll() {
        bring(seedButton_, bag_);
        // Unlike the shovel, the bag is picked up anew for each hole, because every planting ends
        // with it back at home.
        for (int k = 0; k < 3; ++k) plant(k);
        ASSERT_TRUE(waterButton_->isEnabled());
        advance(2.0);
    }

    // Holds the water can over hole k until its watermelon is grown; the can stays held.
    void water(int k, Vec2 from) {
        carry(from, centre(holes_[at(k)]));
        // The sprout gains 0.05 a frame and is full on frame 20. The watermelon starts on that
        // same frame and gains 0.05 a frame too, so it reaches 0.7 on frame 33.
        frames(33);
    }

    // Plays every step before the watering and leaves the can at home, not yet held. All sounds of
    // those steps are already counted, so a test that counts sounds calls clearSounds first.
    void readyToWater() {
        startField();
        clearMelons();
        brushLeaves();
        digAll();
        plantAll();
        bringCan();
    }

    // Counts how many times the file is looping at this moment, by adding up the matches. plays()
    // counts starts instead, so the two together tell a loop that goes on from one that was
    // started again.
    int loops(const char* file) const {
        int n = 0;
        for (const auto& f : looping()) n += f == file;
        return n;
    }

    // The pointers from here on do not own their nodes, which belong to the scene's layer. They
    // stay null or empty in a test that does not call startField.
    engine::Sprite* brush_ = nullptr;
    engine::Sprite* shovel_ = nullptr;
    engine::Sprite* bag_ = nullptr;
    engine::Sprite* can_ = nullptr;
    engine::Sprite* leaves_ = nullptr;
    engine::Sprite* binBack_ = nullptr;
    engine::Sprite* binFront_ = nullptr;
    // An invisible zone inside the bin. A melon that overlaps it is thrown, so this and not the
    // bin's picture is what a melon is dragged to.
    engine::Sprite* binMarker_ = nullptr;
    engine::Sprite* melonArrow_ = nullptr;
    engine::Sprite* dust_ = nullptr;
    std::vector<engine::Sprite*> rotten_;
    // Index 0 is the right-hand hole at x 750, 1 the middle one at 480 and 2 the left one at 210.
    // Comments inside the tests that speak of hole 2 count from one and mean holes_[1].
    std::vector<engine::Sprite*> holes_;
    std::vector<engine::Sprite*> mounds_;
    std::vector<engine::Sprite*> seeds_;
    std::vector<engine::Sprite*> melons_;
    std::vector<engine::Sprite*> sprouts_;
    std::vector<engine::Sprite*> arrows_;
    engine::MenuItemImage* brushButton_ = nullptr;
    engine::MenuItemImage* shovelButton_ = nullptr;
    engine::MenuItemImage* seedButton_ = nullptr;
    engine::MenuItemImage* waterButton_ = nullptr;
    engine::MenuItemImage* next_ = nullptr;
};

// --- build -----------------------------------------------------------------------------------

TEST_F(WaterMelonTest, BuildsEveryNodeInLayoutOrderWithOnlyTheMelonArrowShown) {
    startField();
    const Vec2 low{0.5f, 0.1f};
    // Row values are given by position, so a hidden node has to spell out mid, the middle point,
    // just to reach the two flags behind it. The leaf.png sprites that sway in the wind use the
    // low point instead.
    const Vec2 mid{0.5f, 0.5f};
    // clang-format off
    const std::vector<testing::LayoutRow> rows{
        {"watermelon scene/bg/grass-2.png", {480.00f, 392.00f}, 1},
        {"watermelon scene/bg/sky.png", {480.00f, 438.00f}, 0},
        {"watermelon scene/bg/grass.png", {480.00f, 102.00f}, 0},
        {"watermelon scene/bg/fence.png", {480.00f, 248.00f}, 4},
        {"watermelon scene/bg/1.png", {929.58f, 404.00f}, 2},
        {"watermelon scene/bg/fan.png", {919.44f, 498.00f}, 2},
        {"tree-1.png", {37.18f, 390.00f}, 5},
        {"tree-1.png", {174.08f, 381.00f}, 5},
        {"tree-1.png", {332.96f, 396.00f}, 5},
        {"leaf.png", {49.01f, 296.00f}, 5, 1.0f, low},
        {"leaf.png", {179.15f, 312.00f}, 5, 1.0f, low},
        {"leaf.png", {324.51f, 308.00f}, 5, 1.0f, low},
        {"main/cloud-2.png", {-50.87f, 592.00f}, 1, 0.8f},
        {"main/cloud.png", {-250.92f, 570.00f}, 1, 0.8f},
        {"main/cloud-2.png", {-300.79f, 580.00f}, 1, 0.8f},
        {"menu", {0, 0}, 20, 1.0f, {0, 0}},
        {kLeaves, {486.76f, 80.00f}, 5},
        {kRottenMelon, {133.52f, 134.00f}, 6, 0.5f},
        {kRottenMelon, {260.28f, 28.00f}, 6, 0.5f},
        {kRottenMelon, {488.45f, 112.00f}, 6, 0.5f},
        {kRottenMelon, {698.03f, 92.00f}, 6, 0.5f},
        {kRottenMelon, {863.66f, 158.00f}, 6, 0.5f},
        {"watermelon scene/rotten watermelon/waste/6.png", {812.96f, 12.00f}, 5, 1.4f},
        {"watermelon scene/rotten watermelon/waste/front.png", {812.96f, 4.00f}, 7, 1.4f},
        {"", {817.07f, 86.00f}, 10, 1.0f, mid, false, false},
        {kBrush, kToolStart, 10},
        {kShovel, kToolStart, 10},
        {kSeedBag, kToolStart, 10},
        {kCan, kToolStart, 10},
        {"watermelon scene/shovel/seed.png", {753.80f, 184.00f}, 8, 1.0f, mid, false, false},
        {"watermelon scene/shovel/seed.png", {493.52f, 176.00f}, 8, 1.0f, mid, false, false},
        {"watermelon scene/shovel/seed.png", {226.48f, 172.00f}, 8, 1.0f, mid, false, false},
        {"", {750.00f, 86.00f}, 10, 1.0f, mid, false, false},
        {"", {480.00f, 86.00f}, 10, 1.0f, mid, false, false},
        {"", {210.00f, 86.00f}, 10, 1.0f, mid, false, false},
        {"watermelon scene/shovel/mud.png", {750.00f, 86.00f}, 7, 0.0f},
        {"watermelon scene/shovel/mud.png", {480.00f, 86.00f}, 7, 0.0f},
        {"watermelon scene/shovel/mud.png", {210.00f, 86.00f}, 7, 0.0f},
        {"watermelon scene/shovel/watermelon.png", {750.00f, 126.00f}, 8, 0.0f},
        {"watermelon scene/shovel/watermelon.png", {480.00f, 126.00f}, 8, 0.0f},
        {"watermelon scene/shovel/watermelon.png", {210.00f, 126.00f}, 8, 0.0f},
        {"leaves/1-l.png", {750.00f, 126.00f}, 8, 0.0f},
        {"leaves/2l.png", {480.00f, 126.00f}, 8, 0.0f},
        {"leaves/3l.png", {210.00f, 126.00f}, 8, 0.0f},
        {"arrow.png", {750.00f, 136.00f}, 20, 1.0f, mid, false, false},
        {"arrow.png", {480.00f, 136.00f}, 20, 1.0f, mid, false, false},
        {"arrow.png", {210.00f, 136.00f}, 20, 1.0f, mid, false, false},
        {"arrow.png", {488.45f, 192.00f}, 20},
        {"particle.png", {480.0f, 320.0f}, 10, 1.0f, mid, false, false},
        {"Sounds/fW_Red.plist", {480.0f, 320.0f}, 22},
        {"main/bird1.png", {1024.23f, 498.00f}, 20},
    };
    // clang-format on
    expectLayout(layer(), rows);
    EXPECT_EQ(layer()->className(), "WaterMelonScene");
    EXPECT_EQ(host().count("showAddBanner"), 1u);
    EXPECT_EQ(host().count("hideAddBanner"), 0u);
    EXPECT_EQ(dust_->spriteFrame()->name, "dig1.png");
    // The particle system is already part of the layer at the start but must not be running yet.
    EXPECT_FALSE(particles("Sounds/fW_Red.plist").front()->isActive());

    // The columns are button, place, enabled and visible. The step buttons are in view but locked,
    // while the next button is the other way round: enabled, yet hidden, which is enough to keep
    // it from answering.
    const std::vector<std::tuple<engine::MenuItemImage*, Vec2, bool, bool>> buttons{
        {brushButton_, {67.62f, 448.00f}, false, true},
        {shovelButton_, {67.62f, 328.00f}, false, true},
        {seedButton_, {65.93f, 202.00f}, false, true},
        {waterButton_, {64.24f, 80.00f}, false, true},
        {next_, {897.48f, 502.00f}, true, false},
    };
    for (const auto& [b, place, enabled, visible] : buttons) {
        EXPECT_EQ(b->position(), place);
        EXPECT_EQ(b->isEnabled(), enabled);
        EXPECT_EQ(b->isVisible(), visible);
        // An unlocked step button runs one action to draw the eye, so a locked one must have none.
        EXPECT_EQ(b->numberOfRunningActions(), 0u);
    }
}

TEST_F(WaterMelonTest, AmbientLoopsKeepTheirTimings) {
    startField();
    engine::Sprite* fan = sprite("watermelon scene/bg/fan.png");
    engine::Sprite* leaf = sprite("leaf.png", 1);
    engine::Sprite* cloudC = sprite("main/cloud-2.png", 1);
    engine::Sprite* bird = sprite("main/bird1.png");
    // One row per checked time, in seconds from the start of the field. The fan turns 180 degrees
    // a second. The leaf needs 2 s to reach -3 and then swings between -3 and 3, taking 2 s each
    // way. The arrow squeezes its width for half a second and its height for the next, so whole
    // seconds all look the same.
    struct Moment {
        double at;
        float fan;
        float leaf;
        float arrowX;  // every arrow pulses, shown or not
        float arrowY;
    };
    const std::vector<Moment> moments{
        {0.5, 90.0f, -0.75f, 0.8f, 1.0f}, {1.0, 180.0f, -1.5f, 1.0f, 0.8f},
        {2.0, 360.0f, -3.0f, 1.0f, 0.8f}, {3.0, 180.0f, 0.0f, 1.0f, 0.8f},
        {4.0, 360.0f, 3.0f, 1.0f, 0.8f},  {6.0, 360.0f, -3.0f, 1.0f, 0.8f},
    };
    atSeconds(moments, [&](const Moment& m) {
        // Each turn ends where the next begins: 360 and 0 are the same angle.
        EXPECT_NEAR(std::fmod(fan->rotation(), 360.0f), std::fmod(m.fan, 360.0f), 1e-2f);
        EXPECT_NEAR(leaf->rotation(), m.leaf, 1e-2f);
        for (const engine::Sprite* arrow : {arrows_[0], arrows_[2], melonArrow_}) {
            EXPECT_NEAR(arrow->scaleX(), m.arrowX, 1e-3f);
            EXPECT_NEAR(arrow->scaleY(), m.arrowY, 1e-3f);
        }
    });
    // Halfway through its 20 s flight.
    advance(4.0);
    EXPECT_TRUE(near(bird->position(), {487.0f, 524.0f}, 0.1f));
    // Cloud C comes back at y 570 after its first pass and drifts towards y 580 from there.
    advance(40.0);
    // This is 50 s after the start, just as the second pass begins. The later check is 25 s on: y
    // is 575, half of the way from 570 to 580, and x has moved 700.86 from -400.92 to 299.94.
    EXPECT_TRUE(near(cloudC->position(), {-400.92f, 570.00f}, 1.0f));
    advance(25.0);
    EXPECT_TRUE(near(cloudC->position(), {299.94f, 575.00f}, 0.1f));
}

// --- the locked start ------------------------------------------------------------------------

TEST_F(WaterMelonTest, BeforeTheFirstStepNoButtonAnswersAndNoToolCanBeReached) {
    startField();
    const std::vector<const engine::Node*> buttons{brushButton_, shovelButton_, seedButton_,
                                                   waterButton_, next_};
    for (const engine::Node* b : buttons) press(b);
    EXPECT_EQ(plays(kButtonSound), 0);
    EXPECT_TRUE(replacements().empty());
    EXPECT_TRUE(binBack_->isVisible());
    // An accepted press would bring a tool home within 1 s, so the positions are checked only
    // after that long.
    advance(1.0);
    for (const engine::Sprite* tool : {brush_, shovel_, bag_, can_})
        EXPECT_EQ(tool->position(), kToolStart);
    // The tools wait beyond the right edge: a touch at the edge finds none.
    down({959.0f, 192.0f});
    move(kEmpty);
    up(kEmpty);
    EXPECT_EQ(plays(kClick), 0);
    EXPECT_TRUE(looping().empty());
}

// --- clearing --------------------------------------------------------------------------------

TEST_F(WaterMelonTest, AMelonReleasedShortGoesHomeAndTheArrowPointsHigherForTheOthers) {
    startField();
    // The arrow moves from the melons to the bin once a drag begins. It stands at y 72 for melon 0
    // and at y 102 for the other two tried here. The cases put melon 0 in the middle, so the
    // height is seen to change both ways.
    struct Case {
        int melon;
        Vec2 arrow;
    };
    const std::vector<Case> cases{
        {1, {812.96f, 102.00f}}, {0, {812.96f, 72.00f}}, {4, {812.96f, 102.00f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.melon);
        // Cleared for each case, so that the counts of exactly one click and one return belong to
        // this melon alone.
        clearSounds();
        engine::Sprite* melon = rotten_[at(c.melon)];
        down(centre(melon));
        EXPECT_EQ(plays(kClick), 1);
        move({600.0f, 420.0f});
        EXPECT_EQ(melon->position(), (Vec2{600.0f, 420.0f}));
        EXPECT_EQ(melonArrow_->position(), c.arrow);
        EXPECT_TRUE(melonArrow_->isVisible());
        up({600.0f, 420.0f});
        EXPECT_EQ(plays(kBack), 1);
        EXPECT_EQ(melon->position(), kMelonHomes[at(c.melon)]);
        // Let go, it no longer follows.
        down(kEmpty);
        move({620.0f, 420.0f});
        up({620.0f, 420.0f});
        EXPECT_EQ(melon->position(), kMelonHomes[at(c.melon)]);
    }
    EXPECT_EQ(plays(kSparkle), 0);
}

TEST_F(WaterMelonTest, AThrownMelonJumpsIntoTheBinAndCannotBePickedAgain) {
    startField();
    engine::Sprite* melon = rotten_[3];
    down(centre(melon));
    glide(centre(melon), centre(binMarker_));
    ASSERT_TRUE(overlaps(melon, binMarker_));
    // The melon stops following at the first overlap, so this point may lie short of the finger's
    // last one. The sparkle already plays now, at the throw and not at the landing.
    const Vec2 thrownAt = melon->position();
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_FALSE(melonArrow_->isVisible());
    // The finger goes on and lifts: the melon is the bin's now.
    move(kEmpty);
    up(kEmpty);
    EXPECT_EQ(melon->position(), thrownAt);
    EXPECT_EQ(plays(kBack), 0);
    struct Moment {
        int frame;
        Vec2 at;
    };
    // The jump rises over the bin in 12 frames, or 0.2 s, and drops for another 36 until the melon
    // is below the bottom edge.
    const std::vector<Moment> moments{{12, {814.65f, 194.00f}}, {48, {814.65f, -101.00f}}};
    atFrames(moments, [&](const Moment& m) { EXPECT_TRUE(near(melon->position(), m.at, 1e-2f)); });
    // A melon drawn between the bin's back and front.
    EXPECT_LT(binBack_->localZOrder(), melon->localZOrder());
    EXPECT_LT(melon->localZOrder(), binFront_->localZOrder());

    clearSounds();
    down(centre(melon));
    move(kEmpty);
    up(kEmpty);
    EXPECT_EQ(plays(kClick), 0);
    EXPECT_TRUE(near(melon->position(), {814.65f, -101.00f}, 1e-2f));
    // Dragging another melon still moves the arrow, which stays hidden.
    down(centre(rotten_[0]));
    move({600.0f, 420.0f});
    EXPECT_EQ(melonArrow_->position(), (Vec2{812.96f, 72.00f}));
    EXPECT_FALSE(melonArrow_->isVisible());
    up({600.0f, 420.0f});
    // One melon is in the bin and four are still out, so the brush stays locked.
    EXPECT_FALSE(brushButton_->isEnabled());
}

TEST_F(WaterMelonTest, TheFifthMelonOpensTheBrushAndTheBrushButtonHidesTheBin) {
    startField();
    for (int k = 0; k < 4; ++k) throwMelon(k);
    EXPECT_FALSE(brushButton_->isEnabled());
    throwMelon(4);
    EXPECT_EQ(plays(kSparkle), 5);
    EXPECT_TRUE(brushButton_->isEnabled());
    EXPECT_EQ(brushButton_->numberOfRunningActions(), 1u);

    // Gives the button's action time to run, since the press has to stop it and also leave the
    // button at its normal scale.
    advance(0.5);
    press(brushButton_);
    EXPECT_EQ(plays(kButtonSound), 1);
    EXPECT_FALSE(brushButton_->isEnabled());
    EXPECT_EQ(brushButton_->numberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(brushButton_->scale(), 1.0f);
    EXPECT_FALSE(binBack_->isVisible());
    EXPECT_FALSE(binFront_->isVisible());
    advance(1.0);
    EXPECT_TRUE(near(brush_->position(), kToolHome));
    // Each step button works once.
    press(brushButton_);
    EXPECT_EQ(plays(kButtonSound), 1);
}

// --- brushing --------------------------------------------------------------------------------

TEST_F(WaterMelonTest, TheRubSoundPlaysOnlyWhileTheBrushIsOnTheLeaves) {
    startField();
    clearMelons();
    bring(brushButton_, brush_);
    const Vec2 on = centre(leaves_);
    down(centre(brush_));
    // Each step is one move, with the loops sounding after it and the starts counted so far. The
    // second step shifts by one point on the leaves and must not start the sound again. Leaving
    // stops it, and coming back starts it a second time.
    struct Step {
        Vec2 to;
        int rubLoops;
        int rubPlays;
    };
    const std::vector<Step> steps{{on, 1, 1}, {{on.x + 1, on.y}, 1, 1}, {kEmpty, 0, 1}, {on, 1, 2}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        move(steps[i].to);
        EXPECT_EQ(loops(kRub), steps[i].rubLoops);
        EXPECT_EQ(plays(kRub), steps[i].rubPlays);
    }
    // Three of the four moves were on the leaves, and the one to kEmpty costs nothing: 255 - 9 =
    // 246.
    EXPECT_EQ(leaves_->opacity(), 255 - 3 * 3);
    up(on);
    EXPECT_EQ(loops(kRub), 0);
    // No clearSounds is needed for this count, because a thrown melon is never put back and so
    // adds no such sound.
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_EQ(brush_->position(), kToolHome);
    // The next touch that brings it back starts the sound again.
    down(centre(brush_));
    move(on);
    EXPECT_EQ(loops(kRub), 1);
    EXPECT_EQ(plays(kRub), 3);
    up(on);
}

TEST_F(WaterMelonTest, EightyThreeRubsClearTheLeavesAndSendTheBrushAway) {
    startField();
    clearMelons();
    bring(brushButton_, brush_);
    // Drops the five sparkles of the melons, so that the one counted below is the brush's own.
    clearSounds();
    down(centre(brush_));
    // 82 moves leave 255 - 246 = 9, one short of the end. The single move after it brings 6 and
    // finishes the step, which pins the limit from both sides.
    scrub(centre(leaves_), 82);
    EXPECT_EQ(leaves_->opacity(), 9);
    EXPECT_FALSE(shovelButton_->isEnabled());
    scrub(centre(leaves_), 1);
    EXPECT_EQ(leaves_->opacity(), 6);
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_EQ(loops(kRub), 0);
    EXPECT_TRUE(shovelButton_->isEnabled());
    EXPECT_EQ(shovelButton_->numberOfRunningActions(), 1u);
    // Done: it follows no more, is not put back and leaves after 1 s + 1 s.
    const Vec2 last = brush_->position();
    move(kEmpty);
    up(kEmpty);
    EXPECT_EQ(brush_->position(), last);
    EXPECT_EQ(plays(kBack), 0);
    EXPECT_EQ(leaves_->opacity(), 6);
    advance(2.0);
    EXPECT_TRUE(near(brush_->position(), kToolStart));
}

// --- digging ---------------------------------------------------------------------------------

TEST_F(WaterMelonTest, AMoundGrowsFrameByFramePastOneToAboutOnePointFiveFive) {
    startField();
    clearMelons();
    brushLeaves();
    bringShovel();
    down(centre(shovel_));
    carry(centre(shovel_), centre(holes_[0]));
    for (const engine::Sprite* arrow : arrows_) EXPECT_TRUE(arrow->isVisible());
    struct Moment {
        int frame;
        float scale;
        bool dust;
    };
    // The steps of 0.05 add up with rounding, so frame 30 stands at 1.4999996, still below 1.5,
    // and frame 31 adds one more. The dust shows from the first frame of growth and is hidden on
    // the frame after the mound is full.
    const std::vector<Moment> moments{
        {0, 0.0f, false},        {1, 0.05f, true},       {20, 1.0f, true},
        {30, 1.4999996f, true},  {31, 1.5499996f, true}, {32, 1.5499996f, false},
        {60, 1.5499996f, false},
    };
    atFrames(moments, [&](const Moment& m) {
        EXPECT_NEAR(mounds_[0]->scale(), m.scale, 1e-6f);
        EXPECT_EQ(dust_->isVisible(), m.dust);
        EXPECT_FLOAT_EQ(mounds_[1]->scale(), 0.0f);
    });
    EXPECT_TRUE(near(dust_->position(), centre(holes_[0]) + Vec2{10.0f, 50.0f}));
    // The arrow over the full mound goes on the next move; the others stay.
    scrub(centre(holes_[0]), 1);
    EXPECT_FALSE(arrows_[0]->isVisible());
    EXPECT_TRUE(arrows_[1]->isVisible());
    EXPECT_TRUE(arrows_[2]->isVisible());
    // One full mound out of three does not open the seeds.
    EXPECT_FALSE(seedButton_->isEnabled());

    // Let go halfway over hole 2, the mound keeps what it has and grows on when dug again.
    carry(centre(holes_[0]), centre(holes_[1]));
    frames(10);
    up(centre(holes_[1]));
    EXPECT_EQ(plays(kBack), 1);
    frames(10);
    // Ten frames of digging give 10 x 0.05 = 0.5, and the ten frames after the release add
    // nothing. Five more with the shovel back give 0.75, so the growth goes on from where it was.
    EXPECT_NEAR(mounds_[1]->scale(), 0.5f, 1e-6f);
    EXPECT_FALSE(dust_->isVisible());
    down(centre(shovel_));
    carry(centre(shovel_), centre(holes_[1]));
    frames(5);
    EXPECT_NEAR(mounds_[1]->scale(), 0.75f, 1e-6f);
    up(centre(holes_[1]));
}

TEST_F(WaterMelonTest, TheDigDustPlaysItsFramesOverTheHoleBeingDugOneCloudAtATime) {
    startField();
    clearMelons();
    brushLeaves();
    bringShovel();
    down(centre(shovel_));
    carry(centre(shovel_), centre(holes_[2]));
    // Starts a cloud over another hole first. The checks that follow then show that it moves to
    // the new hole and begins its wait from the start there.
    frames(3);
    carry(centre(holes_[2]), centre(holes_[1]));
    struct Moment {
        int frame;  // frames since the shovel reached hole 2
        const char* picture;
        std::uint8_t opacity;
    };
    // It waits 0.3 s, then shows dig1 to dig7 for 0.05 s each.
    const std::vector<Moment> moments{
        {1, "dig1.png", 255},  {19, "dig1.png", 255}, {22, "dig2.png", 255},
        {28, "dig4.png", 255}, {31, "dig5.png", 255},
    };
    atFrames(moments, [&](const Moment& m) {
        EXPECT_TRUE(dust_->isVisible());
        EXPECT_EQ(dust_->spriteFrame()->name, m.picture);
        EXPECT_EQ(dust_->opacity(), m.opacity);
        // One action at a time means that the sequence is not started over or stacked on every
        // frame of digging.
        EXPECT_EQ(dust_->numberOfRunningActions(), 1u);
        EXPECT_TRUE(near(dust_->position(), centre(holes_[1]) + Vec2{10.0f, 50.0f}));
    });
    // The first hole keeps its three frames of digging, 3 x 0.05 = 0.15.
    EXPECT_NEAR(mounds_[2]->scale(), 0.15f, 1e-6f);
    up(centre(holes_[1]));
}

TEST_F(WaterMelonTest, DiggingEndsWhenAllThreeMoundsPassOnePointFiveWithoutASparkle) {
    startField();
    clearMelons();
    brushLeaves();
    bringShovel();
    clearSounds();
    down(centre(shovel_));
    // The holes are dug as 2, 0, 1, so the end of the step must depend on all three mounds being
    // full and not on the order or on the last hole in the row.
    dig(2, centre(shovel_));
    dig(0, centre(holes_[2]));
    EXPECT_FALSE(seedButton_->isEnabled());
    carry(centre(holes_[0]), centre(holes_[1]));
    frames(30);
    EXPECT_FALSE(seedButton_->isEnabled());
    frames(1);
    EXPECT_TRUE(seedButton_->isEnabled());
    EXPECT_EQ(seedButton_->numberOfRunningActions(), 1u);
    EXPECT_EQ(plays(kSparkle), 0);
    EXPECT_FALSE(dust_->isVisible());
    // With the third mound the dust goes on the very frame the step ends, while after a single
    // full mound it lingers for one frame more.
    EXPECT_EQ(dust_->numberOfRunningActions(), 0u);
    for (const engine::Sprite* arrow : arrows_) EXPECT_FALSE(arrow->isVisible());
    // Done: the shovel no longer follows and is not put back; it leaves after 1 s + 1 s.
    const Vec2 last = shovel_->position();
    move(kEmpty);
    up(kEmpty);
    EXPECT_EQ(shovel_->position(), last);
    EXPECT_EQ(plays(kBack), 0);
    advance(2.0);
    EXPECT_TRUE(near(shovel_->position(), kToolStart));
}

// --- seeding ---------------------------------------------------------------------------------

TEST_F(WaterMelonTest, APlantingSequenceDropsTheSeedAndEndsWithASparkle) {
    startField();
    clearMelons();
    brushLeaves();
    digAll();
    bring(seedButton_, bag_);
    clearSounds();
    const Vec2 from = centre(bag_);
    down(from);
    carry(from, centre(holes_[1]));
    // The point where the sequence took the bag over. Since it is the scene's own sequence that
    // moves the bag from here, the finger's later moves must not show in it.
    const Vec2 reached = bag_->position();
    // The bag runs by itself now: the finger neither moves it nor puts it back.
    move(kEmpty);
    up(kEmpty);
    EXPECT_EQ(bag_->position(), reached);
    EXPECT_EQ(plays(kBack), 0);
    struct Moment {
        int frame;  // frames since the bag reached hole 2
        Vec2 bag;
        float bagTilt;
        bool seedShown;
        Vec2 seed;
        float seedTilt;
        int sparkles;
    };
    // The places are tied to the middle hole at {480, 86}. The seed comes to rest 4 above its
    // centre, and the bag pours from about 66 to the right and 104 above.
    const Vec2 seedStart{493.52f, 176.00f};
    const Vec2 landing{480.00f, 90.00f};
    const Vec2 over{546.20f, 190.00f};
    // clang-format off
    const std::vector<Moment> moments{
        {60, over, 0.0f, false, seedStart, 0.0f, 0},
        {120, over, -60.0f, true, seedStart, 0.0f, 0},
        {186, over, -60.0f, true, landing, 0.0f, 0},
        {246, over, 0.0f, true, landing, -60.0f, 0},
        {306, kToolHome, 0.0f, true, landing, -60.0f, 1},
    };
    // clang-format on
    atFrames(moments, [&](const Moment& m) {
        EXPECT_TRUE(near(bag_->position(), m.bag, 1e-2f));
        EXPECT_NEAR(bag_->rotation(), m.bagTilt, 1e-3f);
        EXPECT_EQ(seeds_[1]->isVisible(), m.seedShown);
        EXPECT_TRUE(near(seeds_[1]->position(), m.seed, 1e-2f));
        EXPECT_NEAR(seeds_[1]->rotation(), m.seedTilt, 1e-3f);
        EXPECT_EQ(plays(kSparkle), m.sparkles);
        // Busy until the sequence ends: no touch picks it up.
        if (m.sparkles == 0) {
            down(centre(bag_));
            up(centre(bag_));
            EXPECT_EQ(plays(kClick), 1);
        }
    });
    EXPECT_FALSE(seeds_[0]->isVisible());
    EXPECT_FALSE(seeds_[2]->isVisible());
    EXPECT_FALSE(waterButton_->isEnabled());
}

TEST_F(WaterMelonTest, ASeededHoleIsPassedOverAndTheThirdPlantingOpensTheWaterButton) {
    startField();
    clearMelons();
    brushLeaves();
    digAll();
    bring(seedButton_, bag_);
    plant(2);
    // The first planting's sparkle is dropped here, so the two plantings further down count
    // exactly 2.
    clearSounds();
    down(centre(bag_));
    carry(centre(bag_), centre(holes_[2]));
    // Over the seeded hole the bag just follows the finger.
    EXPECT_EQ(bag_->position(), centre(holes_[2]));
    EXPECT_EQ(bag_->numberOfRunningActions(), 0u);
    up(centre(holes_[2]));
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_EQ(bag_->position(), kToolHome);

    plant(0);
    EXPECT_FALSE(waterButton_->isEnabled());
    plant(1);
    EXPECT_EQ(plays(kSparkle), 2);
    EXPECT_TRUE(waterButton_->isEnabled());
    EXPECT_EQ(waterButton_->numberOfRunningActions(), 1u);
    for (const engine::Sprite* seed : seeds_) EXPECT_TRUE(seed->isVisible());
    // After the third planting the bag can no longer be picked up, although it is still at home
    // for a moment.
    clearSounds();
    down(centre(bag_));
    EXPECT_EQ(plays(kClick), 0);
    up(centre(bag_));
    advance(2.0);
    EXPECT_TRUE(near(bag_->position(), kToolStart));
}

// --- watering --------------------------------------------------------------------------------

TEST_F(WaterMelonTest, EachPickUpOfTheCanSpraysAndEachReleaseStopsIt) {
    readyToWater();
    // Two rounds, so that the second pick-up shows that spray, sound and tilt start afresh and do
    // not pile up.
    for (int pickUp = 0; pickUp < 2; ++pickUp) {
        SCOPED_TRACE(pickUp);
        clearSounds();
        down(centre(can_));
        EXPECT_EQ(plays(kClick), 1);
        EXPECT_EQ(loops(kShower), 1);
        const auto sprays = particles("showerParticle.plist");
        ASSERT_EQ(sprays.size(), 1u);
        const engine::ParticleSystem* spray = sprays.front();
        EXPECT_EQ(spray->parent(), can_);
        // The spray is a child of the can, so this place is measured from the can and travels with
        // it.
        EXPECT_EQ(spray->position(), (Vec2{14.23f, 100.00f}));
        EXPECT_EQ(spray->localZOrder(), -3);
        EXPECT_FLOAT_EQ(spray->scaleX(), 1.0f);
        EXPECT_FLOAT_EQ(spray->scaleY(), 0.4f);
        EXPECT_FLOAT_EQ(spray->rotation(), 90.0f);
        // A system whose settings allow no particles never becomes active, so the expected value
        // follows the loaded settings.
        EXPECT_EQ(spray->isActive(), spray->config().maxParticles > 0);
        move(kEmpty);
        EXPECT_EQ(can_->position(), kEmpty);
        EXPECT_FLOAT_EQ(can_->rotation(), -60.0f);
        up(kEmpty);
        EXPECT_TRUE(looping().empty());
        // The release stops all sounds in a single call and does not end only the shower loop.
        EXPECT_EQ(stopAlls(), 1);
        EXPECT_EQ(plays(kBack), 1);
        EXPECT_EQ(can_->position(), kToolHome);
        EXPECT_FLOAT_EQ(can_->rotation(), 0.0f);
        EXPECT_FALSE(spray->isActive());
    }
}

TEST_F(WaterMelonTest, TheSproutGrowsFullBeforeItsWatermelonAndOnlyUnderTheCan) {
    readyToWater();
    down(centre(can_));
    carry(centre(can_), centre(holes_[0]));
    // The scales of one hole's four pictures after so many frames of water. Mound and seed shrink
    // by 0.1 a frame while the sprout grows by 0.05. The mound starts near 1.55, so its 16th step
    // stops at 0 and does not go below. The watermelon waits for the full sprout at frame 20.
    struct Moment {
        int frame;
        float mound;
        float seed;
        float sprout;
        float melon;
    };
    // clang-format off
    const std::vector<Moment> moments{
        {1, 1.4499996f, 0.9f, 0.05f, 0.0f},
        {10, 0.5499996f, 0.0f, 0.5f, 0.0f},
        {16, 0.0f, 0.0f, 0.8f, 0.0f},
        {19, 0.0f, 0.0f, 0.95f, 0.0f},
        {20, 0.0f, 0.0f, 1.0000001f, 0.05f},
        {25, 0.0f, 0.0f, 1.0000001f, 0.3f},
    };
    // clang-format on
    atFrames(moments, [&](const Moment& m) {
        EXPECT_NEAR(mounds_[0]->scale(), m.mound, 1e-5f);
        EXPECT_NEAR(seeds_[0]->scale(), m.seed, 1e-5f);
        EXPECT_NEAR(sprouts_[0]->scale(), m.sprout, 1e-6f);
        EXPECT_NEAR(melons_[0]->scale(), m.melon, 1e-5f);
        EXPECT_FLOAT_EQ(sprouts_[1]->scale(), 0.0f);
    });
    // Away from the hole nothing grows; back over it the watermelon goes on to about 0.7.
    carry(centre(holes_[0]), kEmpty);
    frames(10);
    EXPECT_NEAR(melons_[0]->scale(), 0.3f, 1e-5f);
    carry(kEmpty, centre(holes_[0]));
    // From 0.3, eight steps of 0.05 reach 0.7. Twenty frames more change nothing, so the growth
    // stops there.
    frames(8);
    EXPECT_NEAR(melons_[0]->scale(), 0.7000001f, 1e-6f);
    frames(20);
    EXPECT_NEAR(melons_[0]->scale(), 0.7000001f, 1e-6f);
    EXPECT_FALSE(next_->isVisible());
    up(centre(holes_[0]));
}

TEST_F(WaterMelonTest, TheThirdWatermelonEndsTheWateringAndShowsTheNextButton) {
    readyToWater();
    clearSounds();
    down(centre(can_));
    // Both finished holes are watered for 33 frames in a single touch, with the middle hole first,
    // so the end does not hang on the order.
    water(1, centre(can_));
    water(2, centre(holes_[1]));
    carry(centre(holes_[2]), centre(holes_[0]));
    // One frame short of the last watermelon's full size. Nothing may show or sound yet, and the
    // single frame that follows ends the activity.
    frames(32);
    EXPECT_FALSE(next_->isVisible());
    EXPECT_EQ(plays(kSparkle), 0);
    frames(1);
    EXPECT_TRUE(next_->isVisible());
    EXPECT_EQ(next_->position(), (Vec2{897.48f, 502.00f}));
    EXPECT_EQ(plays(kSparkle), 1);
    // The scene stops the shower itself when the last watermelon is grown, while the finger is
    // still down.
    EXPECT_EQ(stopAlls(), 1);
    EXPECT_TRUE(looping().empty());
    EXPECT_FLOAT_EQ(can_->rotation(), 0.0f);
    EXPECT_FALSE(particles("showerParticle.plist").front()->isActive());
    // Done: the can stays where it was let go and then leaves for good.
    const Vec2 last = can_->position();
    up(centre(holes_[0]));
    EXPECT_EQ(can_->position(), last);
    EXPECT_EQ(plays(kBack), 0);
    advance(2.0);
    EXPECT_TRUE(near(can_->position(), kToolStart));
    clearSounds();
    down(centre(can_));
    up(centre(can_));
    EXPECT_EQ(plays(kClick), 0);
    EXPECT_EQ(plays(kShower), 0);
}

// --- cancelled touches -----------------------------------------------------------------------

TEST_F(WaterMelonTest, ACancelledTouchKeepsItsHoldForTheNextTouch) {
    startField();
    engine::Sprite* melon = rotten_[0];
    down(centre(melon));
    move({600.0f, 420.0f});
    // The cancel comes at a different point from the last move, which shows that the melon neither
    // follows to it nor goes home.
    ASSERT_TRUE(runtime().touch(engine::TouchPhase::Cancelled, {610.0f, 430.0f}));
    EXPECT_EQ(melon->position(), (Vec2{600.0f, 420.0f}));
    EXPECT_EQ(plays(kBack), 0);
    // The next touch begins on nothing, yet drags the melon and puts it back when it ends.
    clearSounds();
    down(kEmpty);
    EXPECT_EQ(plays(kClick), 0);
    move({640.0f, 440.0f});
    EXPECT_EQ(melon->position(), (Vec2{640.0f, 440.0f}));
    up({640.0f, 440.0f});
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_EQ(melon->position(), kMelonHomes[0]);
}

TEST_F(WaterMelonTest, ACancelledPourKeepsWateringUntilTheNextTouchEnds) {
    readyToWater();
    down(centre(can_));
    carry(centre(can_), centre(holes_[1]));
    ASSERT_TRUE(runtime().touch(engine::TouchPhase::Cancelled, centre(holes_[1])));
    // The can still stands over the hole and still pours, so five frames give 5 x 0.05 = 0.25.
    frames(5);
    EXPECT_NEAR(sprouts_[1]->scale(), 0.25f, 1e-6f);
    EXPECT_EQ(loops(kShower), 1);
    down(kEmpty);
    // A single move is enough to take the can to the other hole, though this touch began on
    // nothing. Two frames there give 0.1, and the lift finally ends the pour.
    move(centre(holes_[2]));
    frames(2);
    EXPECT_NEAR(sprouts_[2]->scale(), 0.1f, 1e-6f);
    up(centre(holes_[2]));
    EXPECT_TRUE(looping().empty());
    EXPECT_EQ(can_->position(), kToolHome);
    frames(5);
    EXPECT_NEAR(sprouts_[2]->scale(), 0.1f, 1e-6f);
}

// --- the whole activity ----------------------------------------------------------------------

TEST_F(WaterMelonTest, PlayedToTheEndMarksTheFieldAndReturnsToTheMap) {
    readyToWater();
    down(centre(can_));
    Vec2 from = centre(can_);
    // An order in which neither the first nor the last hole of the row comes last. Each carry
    // starts from the hole just watered, as the can stays in the same touch throughout.
    for (int k : {2, 0, 1}) {
        water(k, from);
        from = centre(holes_[at(k)]);
    }
    up(from);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(melons_[at(k)]->scale(), 0.7f);
        EXPECT_FLOAT_EQ(mounds_[at(k)]->scale(), 0.0f);
        EXPECT_FLOAT_EQ(seeds_[at(k)]->scale(), 0.0f);
    }
    ASSERT_TRUE(next_->isVisible());
    EXPECT_TRUE(replacements().empty());
    // Growing the last watermelon does not yet mark the field as played. Only the press on the
    // next button does that, clears gameStart and leaves the scene.
    EXPECT_FALSE(WaterMelonScene::waterMelonPlayed);

    clearSounds();
    press(next_);
    EXPECT_EQ(plays(kButtonSound), 1);
    EXPECT_TRUE(WaterMelonScene::waterMelonPlayed);
    EXPECT_FALSE(MainScene::gameStart);
    expectLeftForMap();
}

// --- the way there ---------------------------------------------------------------------------

TEST_F(WaterMelonTest, LabelThreeLeadsThroughTheLoadingScreenIntoTheField) {
    // This test begins on the selection screen, so startField is not called and the node pointers
    // of the fixture stay null. The flags are set by hand instead, with sceneNum at 1 so that the
    // change to 2 is visible.
    MainScene::gameStart = false;
    LoadingScene::sceneNum = 1;
    start<SelectionScene>();
    host().setInterstitialClosed(true);
    press(sprite("selection scene/1/names/3.png"));
    EXPECT_EQ(LoadingScene::sceneNum, 2);
    advance(1.0);
    // One press leads to two scene changes within a second: first to the loading screen, then from
    // there to the field without another touch.
    ASSERT_EQ(replacements().size(), 2u);
    EXPECT_EQ(replacements()[0].toClass, "LoadingScene");
    EXPECT_EQ(replacements()[0].kind, engine::TransitionKind::ProgressVertical);
    EXPECT_FLOAT_EQ(replacements()[0].duration, 0.5f);
    EXPECT_EQ(replacements()[1].toClass, "WaterMelonScene");
    EXPECT_EQ(replacements()[1].kind, engine::TransitionKind::CrossFade);
    EXPECT_FLOAT_EQ(replacements()[1].duration, 0.5f);
    // Lets the 0.5 s cross-fade run out, so that the layer looked at next is the field's own.
    advance(1.0);
    ASSERT_NE(layer(), nullptr);
    EXPECT_EQ(layer()->className(), "WaterMelonScene");
}

}  // namespace
}  // namespace dalewick
