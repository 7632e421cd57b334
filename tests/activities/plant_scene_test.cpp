// The flower garden played as a child plays it: six holes dug, sown and watered in order.
#include "scenes/activities/plant/plant_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "activity_harness.h"
#include "scenes/navigation/main_scene.h"

namespace dalewick {
namespace {

using engine::Vec2;
using testing::near;

// Plays the garden through simulated touches and checks positions, scales, sounds and button
// states after counted frames. One fixture builds the scene, finds its nodes by picture file and
// keeps plain pointers to them; its helpers then carry the game from digging to seeding to
// watering. The order is fixed: startGarden comes first, and the later helpers rely on the stage
// before them having unlocked the next button. Most checks stop at the stage they examine and step
// around the frame in which something changes, while the last test plays straight through to the
// map.
constexpr const char* kShovel = "watermelon scene/shovel/shovel.png";
constexpr const char* kBag = "watermelon scene/shovel/seed-2.png";
constexpr const char* kCan = "watermelon scene/rotten watermelon/water-cane.png";
constexpr const char* kMud = "watermelon scene/shovel/mud.png";
constexpr const char* kSeed = "watermelon scene/shovel/seed.png";
constexpr const char* kFlower = "plant scene/flower.png";
constexpr const char* kClick = "Sounds/click.mp3";
constexpr const char* kBack = "Sounds/tool_back_to_place.mp3";
constexpr const char* kSparkle = "Sounds/sparkle.mp3";
constexpr const char* kShower = "Sounds/shower.mp3";
// The three tools share these resting points. They are built at x 1253.52 and slide 400 units left
// to 853.52, where they can be picked up. The shovel and the can finish at 1153.52, but the bag
// goes all the way back to its start point once the sowing is over.
constexpr Vec2 kToolStart{1253.52f, 92.00f};
constexpr Vec2 kToolHome{853.52f, 92.00f};
constexpr Vec2 kToolAway{1153.52f, 92.00f};
constexpr Vec2 kEmpty{480.0f, 560.0f};  // a point no tool lies on
// The holes run from right to left, upper row first, and this index order is the order the scene
// insists on. The third hole sits at y 184 instead of 186, so the digging arrow above it stands at
// 234 where the first two holes have 236.
constexpr std::array<Vec2, 6> kHoles{{
    {325.77f, 186.00f},
    {245.07f, 186.00f},
    {160.99f, 184.00f},
    {325.77f, 118.00f},
    {245.07f, 118.00f},
    {160.99f, 118.00f},
}};
// Frames of overlap that fill a mound (0.02 a frame) and grow a flower (0.03 a frame).
constexpr int kMoundFrames = 51;
// 33 steps of 0.03 reach 0.99 and the 34th reaches 1.02, the first value that counts as full.
constexpr int kFlowerFrames = 34;
// One planting sequence, from the move that reaches the hole to the bag free at home.
constexpr int kPlantingFrames = 306;

// GoogleTest makes a new fixture for each test, so the vectors start empty and startGarden may
// append to them once. A second call in the same test would gather twelve hole markers and fail
// the count of six. The helpers return void because an ASSERT macro leaves its function with a
// plain return.
class PlantTest : public testing::ActivityHarness {
  protected:
    void startGarden() {
        // Both flags are static and outlive a test, so they get a known value before the scene is
        // built. Without this, the test that plays to the end would leave FlowerPlayed true for
        // whichever test ran next.
        PlantScene::FlowerPlayed = false;
        MainScene::gameStart = true;
        start<PlantScene>();
        shovel_ = sprite(kShovel);
        bag_ = sprite(kBag);
        can_ = sprite(kCan);
        arrow_ = sprite("arrow.png");
        shovelButton_ = button("watermelon scene/BUTTONS/2.png");
        seedButton_ = button("watermelon scene/BUTTONS/3.png");
        waterButton_ = button("watermelon scene/BUTTONS/4.png");
        next_ = button("next.png");
        sparkle_ = particles("Sounds/fW_Red.plist").front();
        // Every node gathered here is checked for null at the end, so the tests can dereference
        // the pointers without checks of their own.
        std::vector<const engine::Node*> all{shovel_,       bag_,        can_,         arrow_,
                                             shovelButton_, seedButton_, waterButton_, next_};
        // The hole markers are the layer's empty sprites, in the order they were made.
        for (const auto& c : layer()->children()) {
            if (c->kind() != engine::NodeKind::Sprite) continue;
            auto* s = static_cast<engine::Sprite*>(c.get());
            if (s->texture() == nullptr) holes_.push_back(s);
        }
        // Sorting by id gives the order of creation whatever order the layer keeps its children
        // in. The rest of the tests depend on it, because holes_[k] must be the marker that lies
        // at kHoles[k].
        std::sort(holes_.begin(), holes_.end(), [](auto* a, auto* b) { return a->id() < b->id(); });
        ASSERT_EQ(holes_.size(), 6u);
        for (int k = 0; k < 6; ++k) {
            // The second argument picks the k-th sprite among those that share a picture, counted
            // from zero. Mound, seed and flower k therefore belong to hole k.
            mounds_.push_back(sprite(kMud, k));
            seeds_.push_back(sprite(kSeed, k));
            flowers_.push_back(sprite(kFlower, k));
            all.insert(all.end(), {mounds_.back(), seeds_.back(), flowers_.back()});
        }
        for (const engine::Node* n : all) ASSERT_NE(n, nullptr);
    }

    static std::string hole(std::size_t k) { return "hole " + std::to_string(k + 1); }

    // The shovel button and the shovel's 1 s in.
    void bringShovel() {
        // The slide takes one second. Waiting for it matters because the helpers that follow touch
        // the shovel at its centre, which must be standing still at home by then.
        press(shovelButton_);
        advance(1.0);
        ASSERT_TRUE(near(shovel_->position(), kToolHome));
    }

    // The shovel held over each hole in turn for a mound's frames; the finger stays down.
    void digAll() {
        bringShovel();
        down(centre(shovel_));
        // Growth is counted by frames and not by moves, so one move per hole followed by 51 still
        // frames is enough. The shovel may also cover an earlier hole, which does no harm because
        // a full mound has stopped growing.
        for (std::size_t k = 0; k < 6; ++k) {
            move(kHoles[k]);
            frames(kMoundFrames);
        }
        // The stage ends while the finger is still down, so the seed button is already unlocked
        // before the release.
        ASSERT_TRUE(seedButton_->isEnabled());
        up(kHoles[5]);
    }

    void bringBag() {
        press(seedButton_);
        advance(1.0);
        ASSERT_TRUE(near(bag_->position(), kToolHome));
    }

    // The bag dragged in small moves from home onto hole k, then its sequence run out.
    void seedHole(std::size_t k) {
        SCOPED_TRACE(hole(k));
        // The bag must be free and at home when this is called. The release comes straight after
        // the glide, but the sequence has started by then and runs on without the finger. After
        // 306 frames the bag is home again and ready for the next hole.
        down(centre(bag_));
        glide(centre(bag_), kHoles[k]);
        up(kHoles[k]);
        frames(kPlantingFrames);
        ASSERT_TRUE(seeds_[k]->isVisible());
    }

    void seedAll() {
        bringBag();
        for (std::size_t k = 0; k < 6; ++k) seedHole(k);
        ASSERT_TRUE(waterButton_->isEnabled());
        // After the sixth sequence the bag rests at home for one second and then takes another to
        // leave. Waiting both out gets it away from the home point before the can arrives there.
        advance(2.0);
    }

    void bringCan() {
        press(waterButton_);
        advance(1.0);
        ASSERT_TRUE(near(can_->position(), kToolHome));
    }

    // Sprays on the can, and how many of them emit.
    std::size_t sprays() const {
        // Counts spray nodes whether or not they still emit. A release leaves stopped sprays on
        // the can, and the end of the watering removes them, so this count and emitting() tell the
        // two cases apart.
        std::size_t n = 0;
        for (const auto& c : can_->children()) n += c->kind() == engine::NodeKind::Particles;
        return n;
    }
    std::size_t emitting() const {
        std::size_t n = 0;
        for (const auto& c : can_->children())
            if (c->kind() == engine::NodeKind::Particles)
                n += static_cast<const engine::ParticleSystem*>(c.get())->isActive();
        return n;
    }
    int loops(const char* file) const {
        int n = 0;
        for (const auto& f : looping()) n += f == file;
        return n;
    }

    // The scene owns the nodes. These pointers are plain views that startGarden fills in, and they
    // are null before it runs.
    engine::Sprite* shovel_ = nullptr;
    engine::Sprite* bag_ = nullptr;
    engine::Sprite* can_ = nullptr;
    engine::Sprite* arrow_ = nullptr;
    std::vector<engine::Sprite*> holes_;
    std::vector<engine::Sprite*> mounds_;
    std::vector<engine::Sprite*> seeds_;
    std::vector<engine::Sprite*> flowers_;
    engine::MenuItemImage* shovelButton_ = nullptr;
    engine::MenuItemImage* seedButton_ = nullptr;
    engine::MenuItemImage* waterButton_ = nullptr;
    engine::MenuItemImage* next_ = nullptr;
    engine::ParticleSystem* sparkle_ = nullptr;
};

// --- build -----------------------------------------------------------------------------------

TEST_F(PlantTest, BuildsEveryNodeInLayoutOrderWithTheBannerShown) {
    startGarden();
    const Vec2 low{0.5f, 0.1f};
    const Vec2 foot{0.5f, 0.0f};
    const Vec2 mid{0.5f, 0.5f};
    const char* tree = "animal scene/tree-1.png";
    // clang-format off
    std::vector<testing::LayoutRow> rows{
        {"lake scene/bg/sky.png", {480.00f, 334.00f}, 0},
        {"main/cloud-2.png", {-50.87f, 562.00f}, 1, 0.8f},
        {"main/cloud.png", {-250.92f, 550.00f}, 1, 0.8f},
        {"main/cloud-2.png", {-300.79f, 540.00f}, 1, 0.8f},
        {"plant scene/bg.png", {480.00f, 320.00f}, 1},
        {tree, {918.03f, 188.00f}, 2, 1.0f, low},
        {tree, {50.99f, 264.00f}, 2, 0.4f, low},
        {tree, {12.11f, 242.00f}, 2, 0.3f, low},
        {tree, {623.94f, 200.00f}, 2, 0.25f, low},
        {tree, {583.38f, 194.00f}, 2, 0.2f, low},
        {tree, {607.04f, 172.00f}, 2, 0.3f, low},
        {"menu", {0, 0}, 20, 1.0f, {0, 0}},
        {kShovel, kToolStart, 10},
    };
    // The markers have no picture and are hidden, yet they keep a size of 50 by 50, which is what
    // lets a tool overlap them.
    for (Vec2 h : kHoles) rows.push_back({"", h, 10, 1.0f, mid, false, false});
    // Mounds are visible from the start but have scale 0, so digging only has to raise the scale.
    for (Vec2 h : kHoles) rows.push_back({kMud, h, 7, 0.0f});
    rows.push_back({"arrow.png", {325.77f, 236.00f}, 20, 1.0f, mid, false, false});
    rows.push_back({kBag, kToolStart, 10});
    // Seeds are the opposite of mounds: full size but hidden, and waiting 60 above their hole for
    // the drop.
    for (Vec2 h : kHoles) rows.push_back({kSeed, h + Vec2{0, 60}, 8, 1.0f, mid, false, false});
    // Flowers start at scale 0 and are anchored at the bottom edge, 20 below the centre of the
    // hole, so they grow upwards out of the ground instead of spreading from their middle.
    for (Vec2 h : kHoles) rows.push_back({kFlower, h + Vec2{0, -20}, 8, 0.0f, foot});
    rows.push_back({kCan, kToolStart, 10});
    rows.push_back({"Sounds/fW_Red.plist", {480.0f, 320.0f}, 22});
    rows.push_back({"main/bird1.png", {1024.23f, 498.00f}, 20});
    // clang-format on
    expectLayout(layer(), rows);
    EXPECT_EQ(layer()->className(), "PlantScene");
    EXPECT_EQ(host().count("showAddBanner"), 1u);
    EXPECT_EQ(host().count("hideAddBanner"), 0u);
    for (int tag = 1; tag <= 6; ++tag) {
        const engine::Node* t = layer()->childByTag(tag);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(testing::layoutFile(t), tree);
    }
    for (const engine::Sprite* h : holes_)
        EXPECT_EQ(h->worldBoundingBox().size(), (engine::Size{50.0f, 50.0f}));
    EXPECT_FALSE(sparkle_->isActive());

    // Each row holds the button, its place, whether it is enabled, whether it is visible and its
    // number of running actions. The shovel button alone pulses. The next button is enabled but
    // hidden, so being invisible is all that keeps it from answering.
    const std::vector<std::tuple<engine::MenuItemImage*, Vec2, bool, bool, std::size_t>> buttons{
        {shovelButton_, {55.62f, 328.00f}, true, true, 1},
        {seedButton_, {55.93f, 202.00f}, false, true, 0},
        {waterButton_, {55.24f, 80.00f}, false, true, 0},
        {next_, {897.48f, 502.00f}, true, false, 0},
    };
    for (const auto& [b, at, enabled, visible, pulses] : buttons) {
        EXPECT_EQ(b->position(), at);
        EXPECT_EQ(b->isEnabled(), enabled);
        EXPECT_EQ(b->isVisible(), visible);
        EXPECT_EQ(b->numberOfRunningActions(), pulses);
        EXPECT_EQ(b->pressedTexture(), b->normalTexture());
    }
}

// Background motion is sampled at moments where its value is known, such as the ends of a swing.
// The arrow is still hidden here, which shows that its pulse runs from the build and not from its
// first appearance.
TEST_F(PlantTest, AmbientLoopsKeepTheirTimingsAndCloudCComesBackFurtherLeft) {
    startGarden();
    // Two clouds share this picture. Index 1 is the one built at x -300.79 and y 540.
    engine::Sprite* cloudC = sprite("main/cloud-2.png", 1);
    engine::Sprite* tree1 = sprite("animal scene/tree-1.png", 0);
    engine::Sprite* tree2 = sprite("animal scene/tree-1.png", 1);
    engine::Sprite* bird = sprite("main/bird1.png");
    ASSERT_TRUE(cloudC && tree1 && tree2 && bird);
    // Each entry carries its own check, so unrelated nodes can share one timeline. The list is
    // kept in time order, and two entries may fall on the same second.
    struct Moment {
        double at;  // seconds since the build
        std::function<void()> check;
    };
    const auto arrowScale = [&](float x, float y) {
        EXPECT_NEAR(arrow_->scaleX(), x, 1e-3f);
        EXPECT_NEAR(arrow_->scaleY(), y, 1e-3f);
    };
    // clang-format off
    const std::vector<Moment> moments{
        {0.21, [&] { EXPECT_EQ(bird->textureFile(), "main/bird2.png"); }},
        {0.42, [&] { EXPECT_EQ(bird->textureFile(), "main/bird1.png"); }},
        {0.5, [&] { arrowScale(0.8f, 1.0f); }},
        {1.0, [&] { arrowScale(1.0f, 0.8f); }},
        {2.0, [&] { EXPECT_NEAR(tree1->rotation(), -4.0f, 1e-3f); }},
        {2.0, [&] { EXPECT_NEAR(tree2->rotation(), -6.0f, 1e-3f); }},
        {4.0, [&] { EXPECT_NEAR(tree1->rotation(), 4.0f, 1e-3f); }},
        {4.0, [&] { EXPECT_NEAR(tree2->rotation(), 6.0f, 1e-3f); }},
        {10.0, [&] { EXPECT_TRUE(near(bird->position(), {487.00f, 524.00f}, 0.5f)); }},
        {25.0, [&] { EXPECT_TRUE(near(bird->position(), {1024.23f, 498.00f})); }},
        {25.0, [&] { EXPECT_NEAR(cloudC->position().x, 350.0f, 0.5f); }},
        // The second pass starts 100 units left of the first: halfway it is 50 short of 350.
        {75.0, [&] { EXPECT_NEAR(cloudC->position().x, 300.0f, 1.0f); }},
        {75.0, [&] { EXPECT_FLOAT_EQ(cloudC->position().y, 540.00f); }},
    };
    // clang-format on
    atSeconds(moments, [](const Moment& m) { m.check(); });
}

// --- step buttons ----------------------------------------------------------------------------

TEST_F(PlantTest, OnlyTheShovelButtonAnswersAtTheStartAndTheNextButtonIsOutOfReach) {
    startGarden();
    for (const engine::MenuItemImage* b : {seedButton_, waterButton_, next_}) press(b);
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(replacements().empty());
    EXPECT_FALSE(PlantScene::FlowerPlayed);
    // A tool needs one second to slide in, so a bag and a can still at their start point after
    // that time prove that no slide was begun.
    advance(1.0);
    EXPECT_EQ(bag_->position(), kToolStart);
    EXPECT_EQ(can_->position(), kToolStart);
    EXPECT_TRUE(MainScene::gameStart);
}

// The press comes half a second in, when the button is visibly enlarged. If it were at normal size
// anyway, the later check for scale 1 would prove nothing about the pulse being reset.
TEST_F(PlantTest, TheShovelButtonStopsItsPulseMidwayAndClearsTheNewGameFlag) {
    startGarden();
    advance(0.5);
    ASSERT_GT(shovelButton_->scale(), 1.01f);
    press(shovelButton_);
    EXPECT_EQ(plays("Sounds/button_press 2.mp3"), 1);
    EXPECT_FLOAT_EQ(shovelButton_->scale(), 1.0f);
    EXPECT_EQ(shovelButton_->numberOfRunningActions(), 0u);
    EXPECT_FALSE(shovelButton_->isEnabled());
    EXPECT_FALSE(MainScene::gameStart);
    // The arrow appears with the press itself, before the shovel has arrived. Its height is the
    // hole's 186 plus 50.
    EXPECT_TRUE(arrow_->isVisible());
    EXPECT_EQ(arrow_->position(), (Vec2{325.77f, 236.00f}));
    advance(1.0);
    EXPECT_TRUE(near(shovel_->position(), kToolHome));
    // A second press of the disabled button does nothing.
    clearSounds();
    press(shovelButton_);
    EXPECT_TRUE(sounds().empty());
}

// --- digging ---------------------------------------------------------------------------------

TEST_F(PlantTest, AMoundFillsInFiftyOneFramesAndHoleTwoWaitsForIt) {
    startGarden();
    bringShovel();
    down(centre(shovel_));
    EXPECT_EQ(plays(kClick), 1);
    // Over hole 2 alone nothing grows while mound 1 is not full.
    move(pointTouching(shovel_, holes_[1], holes_[0]));
    // 100 frames are nearly twice what a mound needs, so a scale still at 0 shows that the order
    // blocks it and not a lack of time.
    frames(100);
    EXPECT_FLOAT_EQ(mounds_[1]->scale(), 0.0f);
    EXPECT_EQ(arrow_->position(), (Vec2{325.77f, 236.00f}));

    move(kHoles[0]);
    // On paper 50 steps of 0.02 make exactly 1, but the float sum stays just below it. The mound
    // therefore needs a 51st step and ends near 1.02, and in that same frame the arrow moves on to
    // the next hole.
    frames(kMoundFrames - 1);
    EXPECT_LT(mounds_[0]->scale(), 1.0f);
    EXPECT_EQ(arrow_->position(), (Vec2{325.77f, 236.00f}));
    frames(1);
    EXPECT_GE(mounds_[0]->scale(), 1.0f);
    EXPECT_EQ(arrow_->position(), (Vec2{245.07f, 236.00f}));
    // Full, it grows no more: it stops at about 1.02.
    frames(20);
    EXPECT_NEAR(mounds_[0]->scale(), 1.02f, 1e-4f);

    // Now hole 2 digs; the tool overlaps hole 1 too, which has nothing left to grow.
    move(kHoles[1]);
    frames(kMoundFrames);
    EXPECT_GE(mounds_[1]->scale(), 1.0f);
    EXPECT_EQ(arrow_->position(), (Vec2{160.99f, 234.00f}));
    EXPECT_FLOAT_EQ(mounds_[2]->scale(), 0.0f);
}

TEST_F(PlantTest, ReleasedMidHoleTheShovelGoesHomeAndTheMoundGrowsOnFromWhereItWas) {
    startGarden();
    bringShovel();
    down(centre(shovel_));
    move(kHoles[0]);
    // 20 frames of 0.02 give 0.4. The release then puts the shovel home at once, without a slide,
    // and the 30 idle frames that follow must add nothing.
    frames(20);
    const float dug = mounds_[0]->scale();
    EXPECT_NEAR(dug, 0.4f, 1e-4f);
    clearSounds();
    up(kHoles[0]);
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_EQ(shovel_->position(), kToolHome);
    frames(30);
    EXPECT_FLOAT_EQ(mounds_[0]->scale(), dug);

    down(centre(shovel_));
    move(kHoles[0]);
    // 20 frames are already dug, so 30 more make 50, one short of full. The single frame after
    // that completes the 51.
    frames(kMoundFrames - 20 - 1);
    EXPECT_LT(mounds_[0]->scale(), 1.0f);
    frames(1);
    EXPECT_GE(mounds_[0]->scale(), 1.0f);
    up(kHoles[0]);
}

// The stage is ended by the per-frame growth and not by a touch. Everything it sets off, from the
// sparkle to the unlocked seed button, must therefore appear in that one frame with the finger
// still on the shovel.
TEST_F(PlantTest, DiggingEndsInTheFrameMoundSixFillsWhileTheShovelIsStillHeld) {
    startGarden();
    bringShovel();
    down(centre(shovel_));
    for (std::size_t k = 0; k < 5; ++k) {
        move(kHoles[k]);
        frames(kMoundFrames);
    }
    move(kHoles[5]);
    frames(kMoundFrames - 1);
    EXPECT_EQ(plays(kSparkle), 0);
    EXPECT_FALSE(seedButton_->isEnabled());
    EXPECT_TRUE(arrow_->isVisible());
    EXPECT_EQ(arrow_->position(), (Vec2{160.99f, 168.00f}));
    frames(1);
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_TRUE(sparkle_->isActive());
    EXPECT_FALSE(arrow_->isVisible());
    EXPECT_TRUE(seedButton_->isEnabled());
    EXPECT_EQ(seedButton_->numberOfRunningActions(), 1u);

    // The finger goes on and lifts: the shovel neither follows nor goes home with a sound.
    clearSounds();
    move(kEmpty);
    EXPECT_TRUE(near(shovel_->position(), kHoles[5]));
    up(kEmpty);
    EXPECT_TRUE(sounds().empty());
    // The shovel waits over the last hole for at least a second before it leaves, and it has
    // reached its away point three seconds after the release.
    advance(1.0);
    EXPECT_TRUE(near(shovel_->position(), kHoles[5]));
    advance(2.0);
    EXPECT_TRUE(near(shovel_->position(), kToolAway));
    // Even where it is parked the shovel can no longer be picked up, and further frames must not
    // set off the finishing sparkle again.
    down(centre(shovel_));
    EXPECT_EQ(plays(kClick), 0);
    up(centre(shovel_));
    frames(10);
    EXPECT_EQ(plays(kSparkle), 0);
}

// A cancelled touch is not treated as a release. The shovel stays where it is, no sound plays and
// it still counts as held, so frames alone keep digging: 10 of them give 0.2.
TEST_F(PlantTest, ACancelledTouchLeavesTheShovelHeldForTheNextTouch) {
    startGarden();
    bringShovel();
    down(centre(shovel_));
    move(kHoles[0]);
    ASSERT_TRUE(runtime().touch(engine::TouchPhase::Cancelled, kHoles[0]));
    EXPECT_EQ(shovel_->position(), kHoles[0]);
    EXPECT_EQ(plays(kBack), 0);
    // Still held, it digs on by itself.
    frames(10);
    EXPECT_NEAR(mounds_[0]->scale(), 0.2f, 1e-4f);

    // A touch that begins away from it drags it and puts it back.
    down(kEmpty);
    move({700.0f, 400.0f});
    EXPECT_EQ(shovel_->position(), (Vec2{700.0f, 400.0f}));
    up({700.0f, 400.0f});
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_EQ(shovel_->position(), kToolHome);
}

// --- seeding ---------------------------------------------------------------------------------

TEST_F(PlantTest, TheSeedButtonPutsTheShovelAwayAndTheArrowAboveHoleOne) {
    startGarden();
    digAll();
    advance(3.0);
    press(seedButton_);
    EXPECT_FALSE(shovel_->isVisible());
    EXPECT_FALSE(seedButton_->isEnabled());
    EXPECT_FLOAT_EQ(seedButton_->scale(), 1.0f);
    EXPECT_EQ(seedButton_->numberOfRunningActions(), 0u);
    EXPECT_TRUE(arrow_->isVisible());
    // For sowing the arrow stands 60 above the hole, 186 + 60 = 246, which is 10 higher than it
    // stood for digging.
    EXPECT_EQ(arrow_->position(), (Vec2{325.77f, 246.00f}));
    advance(1.0);
    EXPECT_TRUE(near(bag_->position(), kToolHome));
    // The per-frame update is stopped: running, it would move the arrow above hole 6.
    EXPECT_EQ(arrow_->position(), (Vec2{325.77f, 246.00f}));
}

// Follows one sequence from start to end. Its parts are 60 frames to move over the hole, 60 to
// tip, 6 of pause, 60 for the seed to drop, 60 to turn upright and 60 to go home, which add up to
// 306.
TEST_F(PlantTest, APlantingSequenceTipsTheBagShowsTheSeedAndDropsItIntoItsHole) {
    startGarden();
    digAll();
    bringBag();
    down(centre(bag_));
    glide(centre(bag_), kHoles[0]);
    EXPECT_FALSE(arrow_->isVisible());
    // The bag halts at the first small move that brings it onto the hole, so its position is read
    // from the node and not assumed to be the hole's centre.
    const Vec2 reached = bag_->position();
    // The finger goes on: the busy bag does not follow.
    move(kEmpty);
    EXPECT_EQ(bag_->position(), reached);
    clearSounds();

    struct Moment {
        int frame;  // frames since the move that reached hole 1
        Vec2 bag;
        float rotation;
        bool seedShown;
        Vec2 seed;
    };
    // The bag tips from a point 50 right of the hole and 70 above it: 325.77 + 50 and 186 + 70.
    const Vec2 over{375.77f, 256.00f};
    const Vec2 seedUp{325.77f, 246.00f};
    // clang-format off
    const std::vector<Moment> moments{
        {60, over, 0.0f, false, seedUp},
        {90, over, -30.0f, false, seedUp},
        {120, over, -60.0f, true, seedUp},
        {126, over, -60.0f, true, seedUp},
        {186, over, -60.0f, true, kHoles[0]},
        {246, over, 0.0f, true, kHoles[0]},
        {306, kToolHome, 0.0f, true, kHoles[0]},
    };
    // clang-format on
    atFrames(moments, [&](const Moment& m) {
        EXPECT_TRUE(near(bag_->position(), m.bag, 0.01f));
        EXPECT_NEAR(bag_->rotation(), m.rotation, 0.01f);
        EXPECT_EQ(seeds_[0]->isVisible(), m.seedShown);
        // The sparkle belongs to the moment the seed appears. It must not have played before frame
        // 120 and must not play again later in the sequence.
        EXPECT_EQ(plays(kSparkle), m.seedShown ? 1 : 0);
        EXPECT_TRUE(near(seeds_[0]->position(), m.seed, 0.01f));
    });
    // The finished call-back has let go of the bag: lifting the finger does nothing.
    up(kEmpty);
    EXPECT_EQ(plays(kBack), 0);
    EXPECT_TRUE(near(bag_->position(), kToolHome));
}

TEST_F(PlantTest, TheBusyBagCannotBePickedAndHoleTwoWaitsForSeedOne) {
    startGarden();
    digAll();
    bringBag();
    down(centre(bag_));
    glide(centre(bag_), kHoles[0]);
    up(kHoles[0]);
    frames(60);
    clearSounds();
    down(centre(bag_));
    EXPECT_EQ(plays(kClick), 0);
    move(kHoles[1]);
    up(kHoles[1]);
    EXPECT_TRUE(sounds().empty());

    // 60 frames have passed, so 245 more reach frame 305, the last one in which the bag is busy.
    // The next frame frees it, and the same touch that was ignored now picks it up.
    frames(kPlantingFrames - 60 - 1);
    down(centre(bag_));
    EXPECT_EQ(plays(kClick), 0);
    up(centre(bag_));
    frames(1);
    ASSERT_TRUE(near(bag_->position(), kToolHome));
    down(centre(bag_));
    EXPECT_EQ(plays(kClick), 1);
    // Dragged, the arrow stands above hole 2, the next to sow.
    move({700.0f, 300.0f});
    EXPECT_TRUE(arrow_->isVisible());
    EXPECT_EQ(arrow_->position(), (Vec2{245.07f, 246.00f}));
    // Released short, the bag goes home with its sound.
    up({700.0f, 300.0f});
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_EQ(bag_->position(), kToolHome);
}

TEST_F(PlantTest, TheBagOverALaterHoleSowsNothingUntilTheEarlierSeedsAreShown) {
    startGarden();
    digAll();
    bringBag();
    // Straight onto hole 3 first: nothing starts and the arrow keeps pointing at hole 1.
    down(centre(bag_));
    // A single jump is used here instead of a glide, because a path made of small moves could
    // cross an earlier hole and start its sequence.
    move(kHoles[2]);
    EXPECT_EQ(bag_->numberOfRunningActions(), 0u);
    EXPECT_TRUE(arrow_->isVisible());
    EXPECT_EQ(arrow_->position(), (Vec2{325.77f, 246.00f}));
    move(kHoles[0]);
    EXPECT_EQ(bag_->numberOfRunningActions(), 1u);
    up(kHoles[0]);
    frames(kPlantingFrames);
    EXPECT_TRUE(seeds_[0]->isVisible());
    for (std::size_t k = 1; k < 6; ++k) EXPECT_FALSE(seeds_[k]->isVisible()) << hole(k);
}

// The sound log is cleared once, before the first hole, so that the sparkles of all six sequences
// can be counted together. The water button must stay locked until the sixth sequence has run out.
TEST_F(PlantTest, SixSequencesSowEachSeedIntoItsOwnHoleThenTheBagLeaves) {
    startGarden();
    digAll();
    bringBag();
    clearSounds();
    for (std::size_t k = 0; k < 6; ++k) {
        seedHole(k);
        EXPECT_EQ(waterButton_->isEnabled(), k == 5) << hole(k);
    }
    for (std::size_t k = 0; k < 6; ++k) EXPECT_TRUE(near(seeds_[k]->position(), kHoles[k]));
    EXPECT_EQ(seeds_[4]->position(), (Vec2{245.07f, 118.00f}));
    // A burst per seed and one after the sixth sequence.
    EXPECT_EQ(plays(kSparkle), 7);
    EXPECT_EQ(waterButton_->numberOfRunningActions(), 1u);
    clearSounds();
    down(centre(bag_));
    EXPECT_EQ(plays(kClick), 0);
    up(centre(bag_));
    advance(1.0);
    EXPECT_TRUE(near(bag_->position(), kToolHome));
    advance(1.0);
    EXPECT_TRUE(near(bag_->position(), kToolStart));
    EXPECT_TRUE(sounds().empty());
}

// --- watering --------------------------------------------------------------------------------

TEST_F(PlantTest, EachPickUpOfTheCanSpraysAnewAndEachReleaseStopsSoundAndSpray) {
    startGarden();
    digAll();
    seedAll();
    bringCan();
    for (int pickUp = 0; pickUp < 3; ++pickUp) {
        SCOPED_TRACE("pick-up " + std::to_string(pickUp + 1));
        // Clearing the log in each round makes the counts below hold for one pick-up instead of
        // adding up over all three.
        clearSounds();
        down(centre(can_));
        EXPECT_EQ(plays(kClick), 1);
        EXPECT_EQ(loops(kShower), 1);
        const auto sprayList = particles("showerParticle.plist");
        ASSERT_FALSE(sprayList.empty());
        const engine::ParticleSystem* spray = sprayList.back();
        EXPECT_EQ(spray->parent(), can_);
        EXPECT_EQ(spray->position(), (Vec2{14.23f, 100.00f}));
        EXPECT_EQ(spray->localZOrder(), -3);
        EXPECT_FLOAT_EQ(spray->scaleX(), 1.0f);
        EXPECT_FLOAT_EQ(spray->scaleY(), 0.4f);
        EXPECT_FLOAT_EQ(spray->rotation(), 90.0f);
        // A particle system whose settings allow no particles is not expected to be active, so the
        // expected count follows maxParticles.
        EXPECT_EQ(emitting(), spray->config().maxParticles > 0 ? 1u : 0u);

        move(kHoles[0]);
        EXPECT_EQ(can_->position(), kHoles[0]);
        EXPECT_FLOAT_EQ(can_->rotation(), -60.0f);
        frames(10);
        // Released away from every hole.
        up(kEmpty);
        EXPECT_TRUE(looping().empty());
        EXPECT_EQ(stopAlls(), 1);
        EXPECT_EQ(plays(kBack), 1);
        EXPECT_EQ(can_->position(), kToolHome);
        EXPECT_FLOAT_EQ(can_->rotation(), 0.0f);
        EXPECT_EQ(emitting(), 0u);
        EXPECT_GE(sprays(), 1u);
    }
    // Ten frames a pick-up, kept between them.
    EXPECT_NEAR(flowers_[0]->scale(), 0.9f, 1e-4f);
}

// The points are chosen so that the can touches one hole and avoids its neighbour. Growth can then
// be blamed on a single hole, and 50 frames over hole 2 alone must leave its flower at 0 while the
// first is not full.
TEST_F(PlantTest, FlowersGrowInThirtyFourFramesStrictlyInOrder) {
    startGarden();
    digAll();
    seedAll();
    bringCan();
    down(centre(can_));
    move(pointTouching(can_, holes_[1], holes_[0]));
    frames(50);
    EXPECT_FLOAT_EQ(flowers_[1]->scale(), 0.0f);

    move(pointTouching(can_, holes_[0], holes_[1]));
    frames(kFlowerFrames - 1);
    EXPECT_LT(flowers_[0]->scale(), 1.0f);
    frames(1);
    EXPECT_GE(flowers_[0]->scale(), 1.0f);
    frames(10);
    EXPECT_NEAR(flowers_[0]->scale(), 1.02f, 1e-4f);
    EXPECT_FLOAT_EQ(flowers_[1]->scale(), 0.0f);
    move(pointTouching(can_, holes_[1], holes_[2]));
    frames(kFlowerFrames);
    EXPECT_GE(flowers_[1]->scale(), 1.0f);
    EXPECT_FLOAT_EQ(flowers_[2]->scale(), 0.0f);

    // The tilted can is wide: over two holes, the later one grows once the earlier is full.
    move(kHoles[2]);
    // Checks the premise of the next step: unless the can really covers both holes, growth at the
    // third would say nothing about a full flower giving way to the next. Five frames of 0.03 then
    // give 0.15.
    ASSERT_TRUE(overlaps(can_, holes_[1]) && overlaps(can_, holes_[2]));
    frames(5);
    EXPECT_NEAR(flowers_[2]->scale(), 0.15f, 1e-4f);
    up(kHoles[2]);
}

TEST_F(PlantTest, TheLastFlowerEndsTheWateringWhileTheCanIsHeld) {
    startGarden();
    digAll();
    seedAll();
    bringCan();
    down(centre(can_));
    for (std::size_t k = 0; k < 5; ++k) {
        // Keeping off the next hole stops its flower from growing early. Otherwise the last flower
        // could have a head start, and the frame in which it fills would no longer be known.
        move(pointTouching(can_, holes_[k], holes_[k + 1]));
        frames(kFlowerFrames);
    }
    const Vec2 last = pointTouching(can_, holes_[5], nullptr);
    move(last);
    frames(kFlowerFrames - 1);
    EXPECT_FALSE(next_->isVisible());
    clearSounds();
    frames(1);
    EXPECT_TRUE(next_->isVisible());
    EXPECT_EQ(next_->position(), (Vec2{897.48f, 502.00f}));
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_EQ(stopAlls(), 1);
    // The shower stops first, so the sparkle is still sounding.
    EXPECT_EQ(looping().size(), 0u);
    ASSERT_GE(sounds().size(), 2u);
    EXPECT_EQ(sounds()[0].op, engine::SoundEvent::Op::StopAll);
    EXPECT_EQ(sounds()[1].file, kSparkle);
    EXPECT_FLOAT_EQ(can_->rotation(), 0.0f);
    // A release only stops the sprays, but the end of the watering takes them off the can
    // altogether.
    EXPECT_EQ(sprays(), 0u);

    // The finger on the can neither drags it nor puts it back.
    clearSounds();
    move(kEmpty);
    EXPECT_TRUE(near(can_->position(), last));
    up(kEmpty);
    EXPECT_TRUE(sounds().empty());
    advance(1.0);
    EXPECT_TRUE(near(can_->position(), last));
    advance(2.0);
    EXPECT_TRUE(near(can_->position(), kToolAway));
    down(centre(can_));
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(sprays(), 0u);
    up(centre(can_));
}

// --- the whole activity ----------------------------------------------------------------------

TEST_F(PlantTest, PlayedToTheEndMarksTheGardenAndReturnsToTheMap) {
    startGarden();
    digAll();
    EXPECT_FALSE(MainScene::gameStart);
    seedAll();
    bringCan();
    // Watered one hole per pick-up, as a child lifts the can between flowers.
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(hole(k));
        down(centre(can_));
        glide(centre(can_), kHoles[k]);
        frames(kFlowerFrames);
        up(kHoles[k]);
        // The sixth flower ends the watering before the finger lifts, so this last release no
        // longer sends the can home and it stays over the hole.
        EXPECT_EQ(can_->position(), k == 5 ? kHoles[k] : kToolHome);
    }
    EXPECT_TRUE(next_->isVisible());
    EXPECT_TRUE(replacements().empty());
    EXPECT_FALSE(PlantScene::FlowerPlayed);

    // Pressing the shovel button cleared this flag long ago. It is set again so that the check
    // after the press can tell whether the next button touches it.
    MainScene::gameStart = true;  // the next button leaves the new-game flag alone
    press(next_);
    EXPECT_TRUE(PlantScene::FlowerPlayed);
    EXPECT_TRUE(MainScene::gameStart);
    expectLeftForMap();
}

}  // namespace
}  // namespace dalewick
