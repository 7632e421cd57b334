// The vineyard played as a child plays it: the harvest, the truck, digging, sowing, watering and
// the way back to the map.
#include "scenes/activities/grapes/grapes_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "activity_harness.h"
#include "scenes/navigation/main_scene.h"

namespace dalewick {
namespace {

using engine::Vec2;
using testing::near;

// Picture and sound paths serve as lookup keys here: startVineyard() finds nodes by them and
// plays() counts by them, so each must match the path the scene uses letter for letter.
constexpr const char* kBunch = "vineyard field scene/grapes/grapes.png";
constexpr const char* kCarrot = "vineyard field scene/carrot/carrot.png";
constexpr const char* kTyre = "market scene/truck/tyre.png";
constexpr const char* kClick = "Sounds/click.mp3";
constexpr const char* kBack = "Sounds/tool_back_to_place.mp3";
constexpr const char* kSparkle = "Sounds/sparkle.mp3";
constexpr const char* kShower = "Sounds/shower.mp3";
constexpr const char* kSpray = "showerParticle.plist";
constexpr int kBunches = 9;
constexpr int kCarrots = 60;
// clang-format off
constexpr Vec2 kBunchStart[kBunches]{
    {902.82f, 406.00f}, {823.38f, 416.00f}, {750.70f, 324.00f},
    {867.32f, 344.00f}, {813.24f, 302.00f}, {918.03f, 288.00f},
    {857.18f, 260.00f}, {901.13f, 192.00f}, {825.07f, 198.00f},
};
// Coordinates inside the basket, not on the layer, because a landed bunch becomes the basket's
// child. Index k belongs to the same bunch as index k of kBunchStart.
constexpr Vec2 kBunchInBasket[kBunches]{
    {79.44f, 76.00f}, {38.87f, 72.00f}, {125.07f, 74.00f},
    {67.61f, 64.00f}, {98.03f, 66.00f}, {43.94f, 86.00f},
    {91.27f, 86.00f}, {113.24f, 56.00f}, {91.27f, 72.00f},
};
// clang-format on
constexpr Vec2 kToolStart{1253.52f, 192.00f};
// Home is where a called tool waits to be picked, 400 to the left of its start: 1253.52 - 400 =
// 853.52.
constexpr Vec2 kToolHome{853.52f, 192.00f};
// Where the shovel and the can end once their step is done. The seed bag goes back to kToolStart
// instead.
constexpr Vec2 kToolAway{1153.52f, 92.00f};
// The three truck points share y = 154, so the drives are level. The way in covers 1160 units in 3
// s, which puts the truck at x = 810.42 halfway.
constexpr Vec2 kTruckStart{1390.42f, 154.00f};
constexpr Vec2 kTruckStop{230.42f, 154.00f};
constexpr Vec2 kTruckGone{-430.42f, 154.00f};
// Both door points are relative to the truck, whose child the door is, so they hold wherever the
// truck stands.
constexpr Vec2 kDoorShut{507.04f, 226.00f};
constexpr Vec2 kDoorOpen{505.35f, 52.00f};
constexpr Vec2 kOverDoor{50.0f, 150.0f};  // where the basket enters, from the door
// Centre of the digging target on the layer, and also the point where the seed comes to rest.
constexpr Vec2 kHole{519.30f, 166.00f};
constexpr Vec2 kEmpty{480.0f, 600.0f};  // a point nothing can be picked at

// The carrot table as it is laid out: three columns of twenty.
struct CarrotRow {
    // Counted from 1, while carrots_ counts from 0: carrot 55, the first to start half grown, is
    // carrots_[54].
    int carrot;
    Vec2 at;
};
// clang-format off
constexpr CarrotRow kCarrotRows[kCarrots]{
    {1, {700.00f, 212.00f}},  {21, {423.10f, 190.00f}}, {41, {132.39f, 196.00f}},
    {2, {596.90f, 238.00f}},  {22, {313.24f, 226.00f}}, {42, {210.14f, 118.00f}},
    {3, {478.59f, 268.00f}},  {23, {194.93f, 258.00f}}, {43, {139.15f, 170.00f}},
    {4, {356.90f, 298.00f}},  {24, {105.35f, 276.00f}}, {44, {191.55f, 84.00f}},
    {5, {645.92f, 204.00f}},  {25, {461.97f, 142.00f}}, {45, {142.54f, 134.00f}},
    {6, {532.68f, 236.00f}},  {26, {357.18f, 184.00f}}, {46, {76.62f, 188.00f}},
    {7, {429.58f, 220.00f}},  {27, {247.32f, 222.00f}}, {47, {122.25f, 106.00f}},
    {8, {394.08f, 274.00f}},  {28, {145.92f, 250.00f}}, {48, {80.00f, 156.00f}},
    {9, {285.92f, 300.00f}},  {29, {392.68f, 144.00f}}, {49, {95.21f, 82.00f}},
    {10, {666.48f, 170.00f}}, {30, {299.72f, 184.00f}}, {50, {42.82f, 166.00f}},
    {11, {575.21f, 204.00f}}, {31, {188.17f, 222.00f}}, {51, {52.96f, 108.00f}},
    {12, {460.28f, 238.00f}}, {32, {402.82f, 110.00f}}, {52, {17.46f, 170.00f}},
    {13, {328.45f, 274.00f}}, {33, {331.83f, 144.00f}}, {53, {22.54f, 94.00f}},
    {14, {220.28f, 296.00f}}, {34, {223.66f, 192.00f}}, {54, {15.77f, 138.00f}},
    {15, {598.87f, 164.00f}}, {35, {122.25f, 230.00f}}, {55, {90.14f, 264.00f}},
    {16, {499.15f, 198.00f}}, {36, {336.90f, 114.00f}}, {56, {39.44f, 214.00f}},
    {17, {370.70f, 238.00f}}, {37, {254.08f, 158.00f}}, {57, {64.79f, 240.00f}},
    {18, {264.23f, 270.00f}}, {38, {176.34f, 192.00f}}, {58, {83.38f, 222.00f}},
    {19, {169.58f, 288.00f}}, {39, {265.92f, 116.00f}}, {59, {81.69f, 206.00f}},
    {20, {526.20f, 156.00f}}, {40, {201.69f, 156.00f}}, {60, {15.77f, 202.00f}},
};
// clang-format on

class GrapesTest : public testing::ActivityHarness {
  protected:
    // Each test calls this first, since the fields below are null until it has run. It looks the
    // nodes up once and keeps them, because later steps move them to other parents.
    void startVineyard() {
        // Both flags are static and outlive a test, so they are set to the opposite of what the
        // way back to the map must leave: played false, gameStart true.
        GrapesScene::GrapesPlayed = false;
        MainScene::gameStart = true;
        start<GrapesScene>();
        // The second argument picks among sprites with the same picture. The order has to agree
        // with kBunchStart, as tests compare bunches_[k] with kBunchStart[k].
        for (int k = 0; k < kBunches; ++k) bunches_.push_back(sprite(kBunch, k));
        for (int k = 0; k < kCarrots; ++k) carrots_.push_back(sprite(kCarrot, k));
        basket_ = sprite("market scene/baskit/1.png");
        // The touch targets carry no picture name, so they are fetched through zone() with a pair
        // of numbers that differs for the basket, the truck and the hole.
        basketZone_ = zone(70, 50);
        truck_ = sprite("market scene/truck/truck.png");
        door_ = sprite("market scene/truck/door.png");
        lock_ = sprite("market scene/truck/lock.png");
        tyres_ = {sprite(kTyre, 0), sprite(kTyre, 1)};
        truckZone_ = zone(100, 100);
        shovel_ = sprite("watermelon scene/shovel/shovel.png");
        bag_ = sprite("watermelon scene/shovel/seed-2.png");
        can_ = sprite("watermelon scene/rotten watermelon/water-cane.png");
        hole_ = zone(50, 50);
        mound_ = sprite("watermelon scene/shovel/mud.png");
        seed_ = sprite("watermelon scene/shovel/seed.png");
        arrow_ = sprite("arrow.png");
        shovelButton_ = button("watermelon scene/BUTTONS/2.png");
        seedButton_ = button("watermelon scene/BUTTONS/3.png");
        waterButton_ = button("watermelon scene/BUTTONS/4.png");
        next_ = button("next.png");
        // Everything is gathered in one list so that a node that was not found fails here, before
        // a test dereferences it. A field added to the fixture belongs in this list too.
        std::vector<const engine::Node*> all{
            basket_,    basketZone_,   truck_,      door_,        lock_, tyres_[0], tyres_[1],
            truckZone_, shovel_,       bag_,        can_,         hole_, mound_,    seed_,
            arrow_,     shovelButton_, seedButton_, waterButton_, next_};
        all.insert(all.end(), bunches_.begin(), bunches_.end());
        all.insert(all.end(), carrots_.begin(), carrots_.end());
        for (const engine::Node* n : all) ASSERT_NE(n, nullptr);
    }

    // A point on bunch k and on no other bunch still on the vine.
    Vec2 onlyOn(std::size_t k) const {
        // Tries points from the middle of the bunch outwards, so that a touch normally lands well
        // inside it. The bunches overlap and one touch picks up every bunch under it, so a plain
        // centre could carry two.
        const engine::Rect box = bunches_[k]->worldBoundingBox();
        for (float fy = 0.5f; fy < 1.0f; fy += 0.1f) {
            for (float fx : {0.5f, 0.6f, 0.4f, 0.7f, 0.3f, 0.8f, 0.2f, 0.9f, 0.1f}) {
                // Mirrors the height about the middle: 0.6 is tried together with 0.4, then 0.7
                // with 0.3.
                for (float sy : {fy, 1.0f - fy}) {
                    const Vec2 p{box.minX() + box.width * fx, box.minY() + box.height * sy};
                    bool alone = true;
                    for (std::size_t j = 0; j < bunches_.size(); ++j) {
                        // Bunches already in the basket have another parent and are skipped. They
                        // can no longer be picked, so they cannot spoil the point.
                        if (j != k && bunches_[j]->parent() == layer() &&
                            bunches_[j]->worldBoundingBox().containsPoint(p))
                            alone = false;
                    }
                    if (alone) return p;
                }
            }
        }
        // A non-fatal failure, because a fatal assertion cannot be used in a function that returns
        // a value. The centre is returned so that the test can run on.
        ADD_FAILURE() << "bunch " << k + 1 << " lies under others everywhere";
        return centre(bunches_[k]);
    }

    // Bunch k picked alone, carried in small moves onto the basket target and let go.
    void pick(std::size_t k) {
        // Worked out before the touch, while the bunch still hangs in its place. The landing
        // happens during the glide, so the final lift finds the bunch already in the basket.
        const Vec2 from = onlyOn(k);
        down(from);
        glide(from, centre(basketZone_));
        up(centre(basketZone_));
    }

    // The fixture's steps build on one another: harvest, openTruck, loadTruck, dig, sow, bringCan.
    // Each runs the ones before it, so a test calls just the last one it needs after
    // startVineyard().
    void harvest() {
        for (std::size_t k = 0; k < bunches_.size(); ++k) pick(k);
    }

    // The harvest, the truck's drive in (1 s wait, 3 s drive) and the lock tapped.
    void openTruck() {
        harvest();
        advance(4.0);
        // A tap on the lock before the truck has arrived does nothing, so the arrival is checked
        // before tapping.
        ASSERT_TRUE(near(truck_->position(), kTruckStop));
        down(centre(lock_));
        up(centre(lock_));
    }

    // The basket carried in small moves onto the truck target and let go there.
    void carryBasket() {
        // Saved before the touch, because the basket moves with the finger and its centre would
        // change during the glide.
        const Vec2 from = centre(basket_);
        down(from);
        glide(from, centre(truckZone_));
        up(centre(truckZone_));
        // Loading shows as a change of parent, from the layer to the truck.
        ASSERT_EQ(basket_->parent(), truck_);
    }

    // The basket loaded once the door is open, and the truck gone 5.2 s later.
    void loadTruck() {
        openTruck();
        // The door takes 2 s to open. The basket could be loaded sooner, but it would then enter
        // from a door still on its way.
        advance(2.0);
        carryBasket();
        // Made up of 3.2 s until the truck sets off, with the door shut by 3 s, and 2 s for the
        // drive out.
        advance(5.2);
    }

    // The shovel brought in and held over the hole, one frame at a time, until digging is done.
    void dig() {
        loadTruck();
        press(shovelButton_);
        // A called tool slides from its start to its home in 1 s.
        advance(1.0);
        ASSERT_TRUE(near(shovel_->position(), kToolHome));
        down(centre(shovel_));
        glide(centre(shovel_), centre(hole_));
        // The mound grows 0.03 a frame and digging ends at 0.72, so 24 frames are needed: 24 x
        // 0.03 = 0.72. One frame fewer would leave the seed button disabled.
        frames(24);
        up(centre(hole_));
        ASSERT_TRUE(seedButton_->isEnabled());
    }

    // The seed bag brought in and dropped onto the hole; its planting sequence run to the end.
    void sow() {
        dig();
        press(seedButton_);
        advance(1.0);
        down(centre(bag_));
        glide(centre(bag_), centre(hole_));
        up(centre(hole_));
        // The planting sequence lasts 306 frames at 60 a second, and the water button is enabled
        // on the last of them.
        advance(5.1);
        ASSERT_TRUE(waterButton_->isEnabled());
    }

    // Leaves the can at its home and not yet touched, so each watering test chooses its own touch.
    void bringCan() {
        sow();
        press(waterButton_);
        advance(1.0);
        ASSERT_TRUE(near(can_->position(), kToolHome));
    }

    // Counts the particle nodes among the can's children; the comparison adds 1 for a match and 0
    // otherwise. A finished spray has to leave the can, not merely stop, for this to drop to 0.
    std::size_t sprays() const {
        std::size_t n = 0;
        for (const auto& c : can_->children()) n += c->kind() == engine::NodeKind::Particles;
        return n;
    }
    // Picking alone does not change the parent, so a bunch held by the finger still counts as on
    // the vine until it lands.
    bool onTheVine(std::size_t k) const { return bunches_[k]->parent() == layer(); }

    // Plain pointers into the running scene, filled by startVineyard() and not deleted here. Index
    // k stands for bunch k + 1.
    std::vector<engine::Sprite*> bunches_;
    std::vector<engine::Sprite*> carrots_;
    engine::Sprite* basket_ = nullptr;
    // The zones are separate nodes from the things they belong to: a bunch lands on basketZone_,
    // not on the basket's own picture.
    engine::Sprite* basketZone_ = nullptr;
    engine::Sprite* truck_ = nullptr;
    engine::Sprite* door_ = nullptr;
    engine::Sprite* lock_ = nullptr;
    std::vector<engine::Sprite*> tyres_;
    engine::Sprite* truckZone_ = nullptr;
    engine::Sprite* shovel_ = nullptr;
    engine::Sprite* bag_ = nullptr;
    engine::Sprite* can_ = nullptr;
    engine::Sprite* hole_ = nullptr;
    engine::Sprite* mound_ = nullptr;
    engine::Sprite* seed_ = nullptr;
    engine::Sprite* arrow_ = nullptr;
    engine::MenuItemImage* shovelButton_ = nullptr;
    engine::MenuItemImage* seedButton_ = nullptr;
    engine::MenuItemImage* waterButton_ = nullptr;
    engine::MenuItemImage* next_ = nullptr;
};

// --- build -----------------------------------------------------------------------------------

TEST_F(GrapesTest, BuildsEveryNodeInLayoutOrderWithTheBannerShown) {
    startVineyard();
    const Vec2 centred{0.5f, 0.5f};
    std::vector<testing::LayoutRow> rows{
        {"lake scene/bg/sky.png", {480.00f, 334.00f}, 0},
        {"main/cloud-2.png", {-50.87f, 562.00f}, 1, 0.8f},
        {"main/cloud.png", {-250.92f, 550.00f}, 1, 0.8f},
        {"main/cloud-2.png", {-300.79f, 540.00f}, 1, 0.8f},
        {"vineyard field scene/bg/bg.png", {480.00f, 320.00f}, 1},
        {"vineyard field scene/grapes/tree.png", {873.80f, 288.00f}, 2},
        {"arrow.png", {902.82f, 466.00f}, 20},
    };
    // Rows follow the order in which the nodes are expected, not their z order, which here runs
    // 20, 4, 3. A new node must go in at its own place in the list.
    for (Vec2 at : kBunchStart) rows.push_back({kBunch, at, 4});
    rows.push_back({"market scene/baskit/1.png", {716.62f, 118.00f}, 3});
    rows.push_back({"", {717.89f, 166.00f}, 10, 1.0f, centred, false, false});
    std::vector<CarrotRow> carrots(std::begin(kCarrotRows), std::end(kCarrotRows));
    // The table reads across its three columns (1, 21, 41, 2 and so on), while the scene holds the
    // carrots by number. The numbers are unique, so the sorted order is fully settled.
    std::sort(carrots.begin(), carrots.end(),
              [](const CarrotRow& a, const CarrotRow& b) { return a.carrot < b.carrot; });
    // Carrots 1 to 54 start at scale 0 and 55 to 60 at 0.6. The anchor at the bottom middle keeps
    // a carrot's foot in place while it grows upwards.
    for (const CarrotRow& c : carrots)
        rows.push_back({kCarrot, c.at, 4, c.carrot >= 55 ? 0.6f : 0.0f, {0.5f, 0.0f}});
    const std::vector<testing::LayoutRow> rest{
        {"market scene/truck/truck.png", {1390.42f, 154.00f}, 5},
        {"", {369.72f, 186.00f}, 10, 1.0f, centred, false, false},
        {"menu", {0, 0}, 20, 1.0f, {0, 0}},
        {"watermelon scene/shovel/shovel.png", kToolStart, 10},
        {"watermelon scene/shovel/seed-2.png", kToolStart, 10},
        {"watermelon scene/rotten watermelon/water-cane.png", kToolStart, 10},
        {"", {519.30f, 166.00f}, 10, 1.0f, centred, false, false},
        {"watermelon scene/shovel/mud.png", {530.28f, 164.00f}, 7, 0.0f},
        {"watermelon scene/shovel/seed.png", {519.30f, 226.00f}, 8, 1.0f, centred, false, false},
        {"Sounds/fW_Red.plist", {480.0f, 320.0f}, 22},
        {"main/bird1.png", {1024.23f, 498.00f}, 20},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    expectLayout(layer(), rows);
    // Positions of children are relative to their parent, so the basket's and the truck's parts
    // are checked in lists of their own.
    expectLayout(basket_, {{"market scene/baskit/2.png", {79.44f, 42.00f}, 5}});
    expectLayout(truck_, {
                             {"market scene/truck/door.png", kDoorShut, 8},
                             {"market scene/truck/lock.png", {747.04f, 286.00f}, 7},
                             {kTyre, {175.77f, 36.00f}, 7},
                             {kTyre, {571.27f, 37.00f}, 7},
                         });
    // The banner is asked for exactly once and not taken back while the scene is being built.
    EXPECT_EQ(host().count("showAddBanner"), 1u);
    EXPECT_EQ(host().count("hideAddBanner"), 0u);
    EXPECT_EQ(layer()->className(), "GrapesScene");
    // The effect is already in the scene but must not be playing before anything has been
    // achieved.
    EXPECT_EQ(particles("Sounds/fW_Red.plist").front()->isActive(), false);
    // The arrow is in motion from the start, unlike the menu buttons, which are all still.
    EXPECT_EQ(arrow_->numberOfRunningActions(), 1u);

    struct ButtonCase {
        engine::MenuItemImage* button;
        Vec2 at;
        bool enabled;
        bool visible;
    };
    // clang-format off
    const std::vector<ButtonCase> buttons{
        {shovelButton_, {67.62f, 328.00f}, false, true},
        {seedButton_,   {65.93f, 202.00f}, false, true},
        {waterButton_,  {64.24f, 80.00f},  false, true},
        {next_,         {897.48f, 502.00f}, true, false},
    };
    // clang-format on
    for (const ButtonCase& b : buttons) {
        EXPECT_EQ(b.button->position(), b.at);
        // The next button is the reverse of the other three: enabled but hidden, where they are
        // shown but disabled.
        EXPECT_EQ(b.button->isEnabled(), b.enabled);
        EXPECT_EQ(b.button->isVisible(), b.visible);
        // A tool button gains its one action when its step opens, so an action here would draw the
        // child to it too early.
        EXPECT_EQ(b.button->numberOfRunningActions(), 0u);
    }
}

TEST_F(GrapesTest, CloudsBirdAndTyresRunTheirLoops) {
    startVineyard();
    // The clouds share two pictures, so the second cloud-2.png is asked for by index 1. The order
    // matches cloudA, cloudB and cloudC below.
    const std::vector<engine::Sprite*> clouds{
        sprite("main/cloud-2.png", 0), sprite("main/cloud.png", 0), sprite("main/cloud-2.png", 1)};
    engine::Sprite* bird = sprite("main/bird1.png");
    // Sample times fall between wing beats, where the picture is not in doubt. The angle starts
    // over after a full turn: 2.5 s would be -450 degrees and reads -90.
    struct Moment {
        double at;
        float tyreDegrees;
        const char* birdPicture;
    };
    // Half a turn backwards a second; the wings beat every 0.2 s.
    // clang-format off
    const std::vector<Moment> moments{
        {0.1, -18.0f,  "main/bird1.png"},
        {0.3, -54.0f,  "main/bird2.png"},
        {0.5, -90.0f,  "main/bird1.png"},
        {1.1, -198.0f, "main/bird2.png"},
        {1.5, -270.0f, "main/bird2.png"},
        {2.5, -90.0f,  "main/bird1.png"},
    };
    // clang-format on
    atSeconds(moments, [&](const Moment& m) {
        for (const engine::Sprite* tyre : tyres_)
            EXPECT_NEAR(tyre->rotation(), m.tyreDegrees, 0.05f);
        EXPECT_EQ(bird->textureFile(), m.birdPicture);
    });

    // Times go on counting from the start of the scene, not from the end of the first table: at 10
    // s the bird is exactly halfway through its 20 s flight. At 40 s it is at the same point, 10 s
    // into its second 30 s round. Cloud C ends both trips near x = 1000.80, but the second starts
    // from -400.92 instead of -300.79, so it is faster and reaches 299.94, not 350, after 25 s.
    struct Flight {
        double at;
        Vec2 bird;
        Vec2 cloudA;
        Vec2 cloudB;
        Vec2 cloudC;
    };
    // The bird flies 20 s and rests 10 s; the clouds drift 50 s, cloud C coming back further
    // left than it started.
    // clang-format off
    const std::vector<Flight> flights{
        {10.0, {487.00f, 524.00f},  {239.48f, 562.00f},  {39.45f, 550.00f},   {-40.47f, 540.00f}},
        {25.0, {1024.23f, 498.00f}, {675.00f, 562.00f},  {475.00f, 550.00f},  {350.00f, 540.00f}},
        {40.0, {487.00f, 524.00f},  {1110.52f, 562.00f}, {910.55f, 550.00f},  {740.47f, 540.00f}},
        {50.0, {1024.23f, 498.00f}, {-50.87f, 562.00f},  {-250.92f, 550.00f}, {-400.92f, 540.00f}},
        {75.0, {218.39f, 537.00f},  {675.00f, 562.00f},  {475.00f, 550.00f},  {299.94f, 540.00f}},
    };
    // clang-format on
    atSeconds(flights, [&](const Flight& f) {
        EXPECT_TRUE(near(bird->position(), f.bird, 0.05f));
        EXPECT_TRUE(near(clouds[0]->position(), f.cloudA, 0.05f));
        EXPECT_TRUE(near(clouds[1]->position(), f.cloudB, 0.05f));
        EXPECT_TRUE(near(clouds[2]->position(), f.cloudC, 0.05f));
    });
}

// --- the whole activity ----------------------------------------------------------------------

TEST_F(GrapesTest, PlayedToTheEndMarksTheVineyardAndReturnsToTheMap) {
    startVineyard();
    bringCan();
    EXPECT_FALSE(next_->isVisible());
    down(centre(can_));
    glide(centre(can_), centre(hole_));
    // Counted from the first move onto the hole. The glide itself lets no frame pass, so 5 s is
    // enough to reach the end.
    advance(5.0);
    EXPECT_TRUE(next_->isVisible());
    up(centre(hole_));
    for (const engine::Sprite* carrot : carrots_) EXPECT_FLOAT_EQ(carrot->scale(), 1.0f);
    // The end of watering merely shows the next button; the scene may not be replaced until it is
    // pressed.
    EXPECT_TRUE(replacements().empty());

    press(next_);
    // Both flags now hold the reverse of what startVineyard() set, so neither check can pass on a
    // leftover value.
    EXPECT_TRUE(GrapesScene::GrapesPlayed);
    EXPECT_FALSE(MainScene::gameStart);
    expectLeftForMap();
}

// --- harvest ---------------------------------------------------------------------------------

TEST_F(GrapesTest, ABunchReleasedShortGoesBackToItsPlaceOnTheVine) {
    startVineyard();
    const Vec2 from = onlyOn(2);
    down(from);
    EXPECT_EQ(plays(kClick), 1);
    glide(from, {600.0f, 400.0f});
    // A held bunch takes the finger's point as its own position.
    EXPECT_EQ(bunches_[2]->position(), (Vec2{600.0f, 400.0f}));
    // While a bunch is carried the arrow points at the basket target, 50 above its centre: 166 +
    // 50 = 216.
    EXPECT_EQ(arrow_->position(), (Vec2{717.89f, 216.00f}));
    EXPECT_TRUE(arrow_->isVisible());
    up({600.0f, 400.0f});
    EXPECT_EQ(plays(kBack), 1);
    // Compared exactly and with no time passed, so the return is a jump, not a slide.
    EXPECT_EQ(bunches_[2]->position(), kBunchStart[2]);
    // Let go, it no longer follows.
    down(kEmpty);
    move({600.0f, 400.0f});
    EXPECT_EQ(bunches_[2]->position(), kBunchStart[2]);
    up({600.0f, 400.0f});
    // Still one: lifting a finger that held nothing must not play the return sound.
    EXPECT_EQ(plays(kBack), 1);
}

TEST_F(GrapesTest, ABunchInTheBasketSettlesInItsPlaceAndCannotBePickedAgain) {
    startVineyard();
    const Vec2 from = onlyOn(4);
    down(from);
    glide(from, centre(basketZone_));
    // The landing happens on the move, with the finger still down. The bunch joins the basket
    // there, and its position is from then on relative to the basket.
    EXPECT_EQ(bunches_[4]->parent(), basket_);
    EXPECT_EQ(bunches_[4]->localZOrder(), 4);
    // A fixed entry point near the top of the basket, from which the bunch drops to its own place
    // within half a second.
    EXPECT_EQ(bunches_[4]->position(), (Vec2{79.44f, 118.00f}));
    EXPECT_FALSE(arrow_->isVisible());
    EXPECT_EQ(plays(kSparkle), 1);
    up(centre(basketZone_));
    // The lift comes after the landing and must not send the bunch back to the vine.
    EXPECT_EQ(plays(kBack), 0);
    advance(0.5);
    EXPECT_TRUE(near(bunches_[4]->position(), kBunchInBasket[4]));

    // Emptied so that the check below hears just the attempt to pick the landed bunch.
    clearSounds();
    down(centre(bunches_[4]));
    move({600.0f, 400.0f});
    up({600.0f, 400.0f});
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(near(bunches_[4]->position(), kBunchInBasket[4]));

    // The next bunch moves the arrow above the basket but leaves it hidden.
    const Vec2 next = onlyOn(0);
    down(next);
    move({600.0f, 400.0f});
    EXPECT_EQ(arrow_->position(), (Vec2{717.89f, 216.00f}));
    EXPECT_FALSE(arrow_->isVisible());
    up({600.0f, 400.0f});
}

TEST_F(GrapesTest, OneTouchOnTwoOverlappingBunchesCarriesBothIntoTheBasket) {
    startVineyard();
    // Bunches 1 and 4 hang over each other.
    const engine::Rect a = bunches_[0]->worldBoundingBox();
    const engine::Rect b = bunches_[3]->worldBoundingBox();
    ASSERT_TRUE(a.intersectsRect(b));
    // The middle of the shared rectangle: the larger of the two lower edges and the smaller of the
    // two upper ones, averaged on each axis.
    const Vec2 both{(std::max(a.minX(), b.minX()) + std::min(a.maxX(), b.maxX())) / 2,
                    (std::max(a.minY(), b.minY()) + std::min(a.maxY(), b.maxY())) / 2};
    down(both);
    // Two clicks from one touch, because each bunch under the finger answers for itself. The two
    // sparkles below follow the same rule.
    EXPECT_EQ(plays(kClick), 2);
    glide(both, centre(basketZone_));
    EXPECT_EQ(bunches_[0]->parent(), basket_);
    EXPECT_EQ(bunches_[3]->parent(), basket_);
    EXPECT_EQ(plays(kSparkle), 2);
    up(centre(basketZone_));
    EXPECT_EQ(plays(kBack), 0);
    // The seven remaining indices: a touch meant for two bunches must leave all the others
    // hanging.
    for (std::size_t k : {1u, 2u, 4u, 5u, 6u, 7u, 8u}) EXPECT_TRUE(onTheVine(k));
}

TEST_F(GrapesTest, TheTruckIsCalledOnceOnTheMoveThatLandsTheNinthBunch) {
    startVineyard();
    // Stops one short, so eight bunches are in the basket and the truck must not have stirred.
    for (std::size_t k = 0; k + 1 < bunches_.size(); ++k) pick(k);
    EXPECT_EQ(truck_->numberOfRunningActions(), 0u);
    const Vec2 from = onlyOn(8);
    down(from);
    glide(from, centre(basketZone_));
    EXPECT_EQ(truck_->numberOfRunningActions(), 1u);
    // More moves with the finger still down, and then the lift. If either called the truck again,
    // it would have a second action running.
    glide(centre(basketZone_), {600.0f, 300.0f});
    up({600.0f, 300.0f});
    EXPECT_EQ(truck_->numberOfRunningActions(), 1u);

    struct Moment {
        double after;  // seconds since the ninth bunch landed
        Vec2 truck;
        bool arrived;
    };
    // Taken after the extra moves, which let no frame pass, so it is still the moment of landing.
    const double landed = runtime().time();
    const std::vector<Moment> moments{
        {1.0, kTruckStart, false},
        {2.5, {810.42f, 154.00f}, false},
        {4.0, kTruckStop, true},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.after);
        // advance() takes a length of time, so the table's time is turned into what is left: 1.5 s
        // from the row at 1.0 to the row at 2.5.
        advance(landed + m.after - runtime().time());
        EXPECT_TRUE(near(truck_->position(), m.truck, 0.05f));
        EXPECT_EQ(arrow_->isVisible(), m.arrived);
        EXPECT_EQ(tyres_[0]->numberOfRunningActions(), m.arrived ? 0u : 1u);
        EXPECT_EQ(tyres_[1]->numberOfRunningActions(), m.arrived ? 0u : 1u);
        // The basket rises from 3 to 6 on arrival, above the truck's 5, so that it can be carried
        // in front of the truck.
        EXPECT_EQ(basket_->localZOrder(), m.arrived ? 6 : 3);
    }
    EXPECT_EQ(arrow_->position(), (Vec2{607.04f, 336.00f}));
}

// --- loading ---------------------------------------------------------------------------------

TEST_F(GrapesTest, TheLockOpensOnlyOnceTheTruckHasArrivedAndOnlyOnce) {
    startVineyard();
    // Before the lock, the basket cannot be picked.
    down(centre(basket_));
    move({600.0f, 300.0f});
    up({600.0f, 300.0f});
    EXPECT_EQ(plays(kClick), 0);
    EXPECT_EQ(basket_->position(), (Vec2{716.62f, 118.00f}));

    harvest();
    advance(3.5);  // the truck is on its way in, its lock on the screen
    // The lock must be within the 960 wide screen. Otherwise the tap could fail for being out of
    // view rather than for being too early.
    ASSERT_LT(lock_->worldBoundingBox().maxX(), 960.0f);
    clearSounds();
    down(centre(lock_));
    up(centre(lock_));
    EXPECT_EQ(plays(kClick), 0);
    EXPECT_EQ(door_->numberOfRunningActions(), 0u);

    // Completes the 4 s of wait and drive, after which the same tap has to work.
    advance(0.5);
    down(centre(lock_));
    up(centre(lock_));
    EXPECT_EQ(plays(kClick), 1);
    EXPECT_EQ(arrow_->position(), (Vec2{716.62f, 188.00f}));
    EXPECT_TRUE(arrow_->isVisible());
    advance(1.0);
    const Vec2 halfway = door_->position();
    // One second into a 2 s opening, the door is midway between shut and open.
    EXPECT_TRUE(near(halfway, (kDoorShut + kDoorOpen) * 0.5f, 0.05f));
    // A second tap while the door is moving. It must neither click nor hold the door up, which is
    // still due to be open a second later.
    down(centre(lock_));
    up(centre(lock_));
    EXPECT_EQ(plays(kClick), 1);
    advance(1.0);
    EXPECT_TRUE(near(door_->position(), kDoorOpen));

    down(centre(basket_));
    // The count includes the lock's click, so 2 means the basket can now be picked.
    EXPECT_EQ(plays(kClick), 2);
    up(centre(basket_));
}

TEST_F(GrapesTest, ABasketLetGoShortStaysAndALaterTouchCarriesItOn) {
    startVineyard();
    openTruck();
    advance(2.0);
    const Vec2 from = centre(basket_);
    down(from);
    glide(from, {620.0f, 300.0f});
    EXPECT_EQ(arrow_->position(), (Vec2{369.72f, 256.00f}));
    up({620.0f, 300.0f});
    // A basket let go short stays where it is, unlike a bunch or a tool, and so plays no return
    // sound.
    EXPECT_EQ(plays(kBack), 0);
    EXPECT_EQ(basket_->position(), (Vec2{620.0f, 300.0f}));

    // A touch that begins on nothing picks nothing up, yet its moves carry the basket.
    clearSounds();
    down(kEmpty);
    EXPECT_EQ(plays(kClick), 0);
    move({600.0f, 320.0f});
    EXPECT_EQ(basket_->position(), (Vec2{600.0f, 320.0f}));
    glide({600.0f, 320.0f}, centre(truckZone_));
    ASSERT_EQ(basket_->parent(), truck_);
    // Inside the truck, 6 is below the lock's 7 and the door's 8, so the closing door covers the
    // basket.
    EXPECT_EQ(basket_->localZOrder(), 6);
    // Relative to the truck: {505.35, 52} + {50, 150} = {555.35, 202}. From there the basket
    // settles at {510, 196} within half a second.
    EXPECT_EQ(basket_->position(), kDoorOpen + kOverDoor);
    EXPECT_FALSE(arrow_->isVisible());
    EXPECT_EQ(plays(kSparkle), 1);
    up(centre(truckZone_));
    advance(0.5);
    EXPECT_TRUE(near(basket_->position(), {510.00f, 196.00f}));

    // Loaded, it no longer follows.
    down(kEmpty);
    move({600.0f, 320.0f});
    EXPECT_TRUE(near(basket_->position(), {510.00f, 196.00f}));
    up({600.0f, 320.0f});
}

TEST_F(GrapesTest, ABasketLoadedWhileTheDoorOpensEntersFromTheDoorAsItIsThen) {
    startVineyard();
    openTruck();
    advance(0.5);
    const Vec2 door = door_->position();
    // Makes sure the door is still clearly above its open place; otherwise this would only repeat
    // the case of the open door.
    ASSERT_GT(door.y, kDoorOpen.y + 1.0f);
    carryBasket();
    // The entry point follows the door as it stands, while the resting place checked below stays
    // the same.
    EXPECT_EQ(basket_->position(), door + kOverDoor);
    advance(0.5);
    EXPECT_TRUE(near(basket_->position(), {510.00f, 196.00f}));
}

TEST_F(GrapesTest, TheLoadedTruckClosesAndLeavesAndTheShovelButtonOpens) {
    startVineyard();
    openTruck();
    advance(2.0);
    carryBasket();
    struct Moment {
        double after;  // seconds since the basket was loaded
        Vec2 door;
        Vec2 truck;
        bool shovelButton;
    };
    // The carrying lets no frame pass, so this is the moment of loading. The door stays open for
    // the first second, shuts during the next two, and 0.2 s later the truck leaves.
    const double loaded = runtime().time();
    // clang-format off
    const std::vector<Moment> moments{
        {1.0, kDoorOpen, kTruckStop, false},
        {2.0, (kDoorOpen + kDoorShut) * 0.5f, kTruckStop, false},
        {3.0, kDoorShut, kTruckStop, false},
        {3.2, kDoorShut, kTruckStop, true},
        {4.2, kDoorShut, (kTruckStop + kTruckGone) * 0.5f, true},
        {5.2, kDoorShut, kTruckGone, true},
    };
    // clang-format on
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.after);
        advance(loaded + m.after - runtime().time());
        EXPECT_TRUE(near(door_->position(), m.door, 0.05f));
        EXPECT_TRUE(near(truck_->position(), m.truck, 0.05f));
        EXPECT_EQ(shovelButton_->isEnabled(), m.shovelButton);
        // The button's action starts together with its being enabled, and so do the tyres, at 3.2
        // s.
        EXPECT_EQ(shovelButton_->numberOfRunningActions(), m.shovelButton ? 1u : 0u);
        EXPECT_EQ(tyres_[0]->numberOfRunningActions(), m.shovelButton ? 1u : 0u);
    }
    // The grapes ride away in the basket.
    EXPECT_EQ(bunches_[0]->parent(), basket_);
    // The basket has to stay the truck's child, and the bunches the basket's, for the whole load
    // to move with the truck.
    EXPECT_EQ(basket_->parent(), truck_);
}

// --- digging ---------------------------------------------------------------------------------

TEST_F(GrapesTest, TheMoundGrowsFrameByFrameOnlyWhileTheShovelIsHeldOverTheHole) {
    startVineyard();
    loadTruck();
    // Half a second without the shovel: the mound must not grow just because frames pass.
    frames(30);
    EXPECT_EQ(mound_->scale(), 0.0f);
    press(shovelButton_);
    // Disabled by the press itself, so the shovel cannot be called twice.
    EXPECT_FALSE(shovelButton_->isEnabled());
    advance(1.0);
    ASSERT_TRUE(near(shovel_->position(), kToolHome));
    clearSounds();

    down(centre(shovel_));
    EXPECT_EQ(plays(kClick), 1);
    const Vec2 over = centre(hole_);
    glide(centre(shovel_), over);
    EXPECT_EQ(arrow_->position(), (Vec2{519.30f, 226.00f}));
    EXPECT_TRUE(arrow_->isVisible());
    EXPECT_EQ(mound_->scale(), 0.0f);  // no frame has passed since it got there
    // A shovel's height above the hole: well clear of it.
    const Vec2 away = centre(hole_) + Vec2{0.0f, shovel_->worldBoundingBox().height};
    int grownFrames = 0;
    // Repeats the growth step by step, adding 0.03 in double and rounding to float each time,
    // because the check is exact. Multiplying n by 0.03 at once could differ in the last digits.
    auto expectGrown = [&](int n) {
        float expected = 0.0f;
        for (int i = 0; i < n; ++i) expected = float(double(expected) + 0.03);
        EXPECT_EQ(mound_->scale(), expected);
    };
    // No move is made here: growth comes from the frame, as long as the held shovel is over the
    // hole.
    frames(1);
    expectGrown(++grownFrames);
    frames(9);
    grownFrames += 9;
    expectGrown(grownFrames);

    // Off the hole: no growth.
    move(away);
    // The shovel is still held but off the hole, so holding alone is not enough either.
    frames(20);
    expectGrown(grownFrames);
    // Let go: home with its sound, the mound as it was; held again over the hole, it grows on.
    up(away);
    EXPECT_EQ(plays(kBack), 1);
    // A jump home with no time passed. The mound keeps what it has gained, so digging can be done
    // in several goes.
    EXPECT_EQ(shovel_->position(), kToolHome);
    frames(5);
    expectGrown(grownFrames);
    down(centre(shovel_));
    glide(centre(shovel_), over);
    // Ten frames before and thirteen now make 23, a scale of about 0.69, one step short of the
    // end.
    frames(13);
    grownFrames += 13;
    expectGrown(grownFrames);
    EXPECT_FALSE(seedButton_->isEnabled());
    EXPECT_EQ(plays(kSparkle), 0);

    frames(1);  // the 24th frame of contact
    EXPECT_FLOAT_EQ(mound_->scale(), 0.72f);
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_FALSE(arrow_->isVisible());
    EXPECT_TRUE(seedButton_->isEnabled());
    EXPECT_EQ(seedButton_->numberOfRunningActions(), 1u);
    // The shovel is still over the hole, yet the mound stays at 0.72 and the end is not announced
    // again.
    frames(30);
    EXPECT_FLOAT_EQ(mound_->scale(), 0.72f);
    EXPECT_EQ(plays(kSparkle), 1);
}

TEST_F(GrapesTest, DiggingDoneLocksTheShovelWhichLeavesOnItsOwn) {
    startVineyard();
    dig();
    // Digging ended before the lift in dig(), so the shovel was not sent home and lies where it
    // was let go.
    const Vec2 last = shovel_->position();
    EXPECT_EQ(plays(kBack), 0);
    clearSounds();
    down(centre(shovel_));
    move({600.0f, 400.0f});
    up({600.0f, 400.0f});
    EXPECT_TRUE(sounds().empty());
    EXPECT_FALSE(arrow_->isVisible());
    // It waits 1 s from the end of digging, then takes 2 s to leave.
    advance(1.0 - 1.0 / 60);
    EXPECT_TRUE(near(shovel_->position(), last));
    advance(2.0 + 1.0 / 60);
    EXPECT_TRUE(near(shovel_->position(), kToolAway));
}

// --- seeding ---------------------------------------------------------------------------------

TEST_F(GrapesTest, TheSeedBagPlantsOnItsFirstMoveOntoTheHoleInFivePointOneSeconds) {
    startVineyard();
    dig();
    press(seedButton_);
    EXPECT_FALSE(seedButton_->isEnabled());
    advance(1.0);
    ASSERT_TRUE(near(bag_->position(), kToolHome));
    down(centre(bag_));
    // The first move onto the hole starts the planting; unlike the shovel, the bag need not be
    // held there.
    glide(centre(bag_), centre(hole_));
    EXPECT_FALSE(arrow_->isVisible());
    // Dropped: the finger goes on and lifts, and neither moves it nor sends it home.
    move(kEmpty);
    up(kEmpty);
    // The sparkle counted after the table must therefore come from the sequence itself, not from
    // the earlier digging.
    clearSounds();

    struct Moment {
        int frame;  // frames since the bag reached the hole
        Vec2 bag;
        float tilt;
        bool seedShown;
        Vec2 seed;
        bool waterButton;
    };
    // The bag pours from 60 to the right of the hole's centre and 70 above it: {519.30 + 60, 166 +
    // 70}.
    const Vec2 over{579.30f, 236.00f};
    const Vec2 back{853.52f, 92.00f};
    const Vec2 seedStart{519.30f, 226.00f};
    // clang-format off
    const std::vector<Moment> moments{
        {60,  over,     0.0f, false, seedStart, false},
        {90,  over,   -30.0f, false, seedStart, false},
        {119, over,   -59.0f, false, seedStart, false},
        {120, over,   -60.0f, true,  seedStart, false},
        {126, over,   -60.0f, true,  seedStart, false},
        {156, over,   -60.0f, true,  (seedStart + kHole) * 0.5f, false},
        {186, over,   -60.0f, true,  kHole, false},
        {246, over,     0.0f, true,  kHole, false},
        {305, over + (back - over) * (59.0f / 60.0f), 0.0f, true, kHole, false},
        {306, back,     0.0f, true,  kHole, true},
    };
    // clang-format on
    atFrames(moments, [&](const Moment& m) {
        EXPECT_TRUE(near(bag_->position(), m.bag, 0.05f));
        EXPECT_NEAR(bag_->rotation(), m.tilt, 0.05f);
        EXPECT_EQ(seed_->isVisible(), m.seedShown);
        EXPECT_TRUE(near(seed_->position(), m.seed, 0.05f));
        EXPECT_EQ(waterButton_->isEnabled(), m.waterButton);
    });
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_EQ(waterButton_->numberOfRunningActions(), 1u);
    // The bag cannot be picked again; it goes back outside after 1 s, in 1 s.
    down(centre(bag_));
    move(centre(hole_));
    up(centre(hole_));
    EXPECT_EQ(plays(kClick), 0);
    advance(2.0);
    EXPECT_TRUE(near(bag_->position(), kToolStart));
}

TEST_F(GrapesTest, ASeedBagLetGoShortGoesHome) {
    startVineyard();
    dig();
    press(seedButton_);
    advance(1.0);
    down(centre(bag_));
    glide(centre(bag_), {700.0f, 420.0f});
    up({700.0f, 420.0f});
    EXPECT_EQ(plays(kBack), 1);
    // Sent back to its home, not off the screen, so the child can try again; the seed and the
    // water button stay as they were.
    EXPECT_EQ(bag_->position(), kToolHome);
    EXPECT_FALSE(seed_->isVisible());
    EXPECT_FALSE(waterButton_->isEnabled());
}

// --- watering --------------------------------------------------------------------------------

TEST_F(GrapesTest, TheCanSpraysWhileHeldAndAWateringMoveGrowsTheField) {
    startVineyard();
    bringCan();
    clearSounds();
    down(centre(can_));
    EXPECT_EQ(plays(kClick), 1);
    // The shower sound runs as a loop from the touch itself, before any move, so every way of
    // ending the hold has to stop it.
    EXPECT_EQ(looping(), std::vector<std::string>{kShower});
    ASSERT_EQ(sprays(), 1u);
    const engine::ParticleSystem* spray = particles(kSpray).front();
    // Relative to the can, as the spray is its child and moves and tilts with it. The negative z
    // order draws it behind the can.
    EXPECT_EQ(spray->position(), (Vec2{14.23f, 100.00f}));
    EXPECT_EQ(spray->localZOrder(), -3);
    EXPECT_FLOAT_EQ(spray->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(spray->scaleY(), 0.4f);
    EXPECT_FLOAT_EQ(spray->rotation(), 90.0f);
    // Compared with the loaded settings: an effect without particles is expected to be inactive.
    EXPECT_EQ(spray->isActive(), spray->config().maxParticles > 0);

    move({700.0f, 420.0f});
    EXPECT_FLOAT_EQ(can_->rotation(), -60.0f);
    // Tilting and spraying away from the hole must not start the growth.
    EXPECT_EQ(carrots_[0]->numberOfRunningActions(), 0u);
    // The way is about 312 long (181 across and 254 down), so a step of 400 covers it in a single
    // move and the growth starts just once.
    glide({700.0f, 420.0f}, centre(hole_), 400.0f);  // one move onto the hole
    // The mound and the seed are gone at once on that move, with no frame between.
    EXPECT_EQ(mound_->scale(), 0.0f);
    EXPECT_EQ(seed_->scale(), 0.0f);

    // Growth takes 180 frames whatever the starting size: at frame 90, a carrot from 0 is at 0.5
    // and one from 0.6 is at 0.8. The end comes at frame 300, two seconds after the carrots are
    // full.
    struct Moment {
        int frame;  // frames since the watering move
        float carrot;
        float halfGrownCarrot;
        bool ended;
    };
    const std::vector<Moment> moments{
        {90, 0.5f, 0.8f, false}, {180, 1.0f, 1.0f, false}, {299, 1.0f, 1.0f, false},
        {300, 1.0f, 1.0f, true}, {420, 1.0f, 1.0f, true},
    };
    atFrames(moments, [&](const Moment& m) {
        for (std::size_t k = 0; k < carrots_.size(); ++k) {
            SCOPED_TRACE("carrot " + std::to_string(k + 1));
            EXPECT_NEAR(carrots_[k]->scale(), k < 54 ? m.carrot : m.halfGrownCarrot, 1e-4f);
        }
        EXPECT_EQ(next_->isVisible(), m.ended);
        EXPECT_EQ(looping().empty(), m.ended);
        EXPECT_EQ(sprays(), m.ended ? 0u : 1u);
        EXPECT_FLOAT_EQ(can_->rotation(), m.ended ? 0.0f : -60.0f);
    });
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_EQ(stopAlls(), 1);
    // The can leaves 1 s after the end, in 2 s, though the finger still holds it.
    advance(1.0);
    EXPECT_TRUE(near(can_->position(), kToolAway));
    up(centre(hole_));
    // The can was locked at the end, so lifting the finger must not pull it back to its home.
    EXPECT_EQ(plays(kBack), 0);
    EXPECT_TRUE(near(can_->position(), kToolAway));
}

TEST_F(GrapesTest, ManyWateringMovesEndTheStepOnceFiveSecondsAfterTheFirst) {
    startVineyard();
    bringCan();
    down(centre(can_));
    glide(centre(can_), centre(hole_));
    clearSounds();
    // A second of watering: a move every frame, each starting the growth anew.
    for (int i = 0; i < 60; ++i) {
        // Each of these moves counts as watering again, so many growths overlap, and each could
        // bring its own end.
        scrub(centre(hole_), 1);
        frames(1);
    }
    up(centre(hole_));
    // With the 60 frames above this makes 299 since the first watering move; the next frame is the
    // 300th. Later moves must not push the end back.
    advance(4.0 - 1.0 / 60);
    EXPECT_FALSE(next_->isVisible());
    frames(1);
    EXPECT_TRUE(next_->isVisible());
    // Each carrot of each move comes to its end over the next second: the step ends only once.
    advance(3.0);
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_EQ(stopAlls(), 2);  // the lift, then the end
    EXPECT_TRUE(near(can_->position(), kToolAway));
    for (const engine::Sprite* carrot : carrots_) {
        EXPECT_FLOAT_EQ(carrot->scale(), 1.0f);
        // No growth may be left running, or the carrots would go on changing after the step is
        // over.
        EXPECT_EQ(carrot->numberOfRunningActions(), 0u);
    }
}

TEST_F(GrapesTest, ACanLiftedBeforeTheEndGoesHomeAndTheEndStillComes) {
    startVineyard();
    bringCan();
    down(centre(can_));
    glide(centre(can_), centre(hole_));
    // The end is timed from this move, not from the hold, so it is kept to work out the remaining
    // time after the lift.
    const double watered = runtime().time();
    advance(1.0);
    clearSounds();
    up(centre(hole_));
    EXPECT_EQ(stopAlls(), 1);
    EXPECT_TRUE(looping().empty());
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_EQ(can_->position(), kToolHome);
    // Tilt, sound and place are all restored by the lift itself; the spray is checked one frame
    // later.
    EXPECT_EQ(can_->rotation(), 0.0f);
    frames(1);
    EXPECT_EQ(sprays(), 0u);
    EXPECT_FALSE(next_->isVisible());

    // Picked again and held away from the hole when the end comes.
    down(centre(can_));
    // Picked again but kept off the hole, so the coming end can only be due to the earlier
    // watering.
    move({700.0f, 420.0f});
    EXPECT_EQ(looping(), std::vector<std::string>{kShower});
    EXPECT_EQ(sprays(), 1u);
    // The time left until 5 s after the watering move: 1 s and one frame have gone by, leaving
    // just under 4 s.
    advance(watered + 5.0 - runtime().time());
    EXPECT_TRUE(next_->isVisible());
    EXPECT_TRUE(looping().empty());
    // The end must undo the tilt, the sound and the spray even though the finger is still down.
    EXPECT_EQ(can_->rotation(), 0.0f);
    frames(1);
    EXPECT_EQ(sprays(), 0u);
    up({700.0f, 420.0f});
    // Still the one from the first lift: after the end, letting go no longer sends the can home.
    EXPECT_EQ(plays(kBack), 1);
    advance(3.0);
    EXPECT_TRUE(near(can_->position(), kToolAway));
    for (const engine::Sprite* carrot : carrots_) EXPECT_FLOAT_EQ(carrot->scale(), 1.0f);

    // Watering done: the can cannot be picked again.
    clearSounds();
    down(centre(can_));
    EXPECT_TRUE(sounds().empty());
    up(centre(can_));
}

}  // namespace
}  // namespace dalewick
