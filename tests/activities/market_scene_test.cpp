// The market played as a child plays it: the lock, the rotten produce into the truck's basket,
// the fresh produce onto the stall, the colour buttons and the way back.
#include "scenes/activities/market/market_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// The counts of these sounds stand for events: a click for each item picked up and for the lock,
// the back sound for an item sent home, a sparkle for each item landed and each colour press, and
// the button sound for a menu button that worked.
constexpr const char* kClick = "Sounds/click.mp3";
constexpr const char* kBack = "Sounds/tool_back_to_place.mp3";
constexpr const char* kSparkle = "Sounds/sparkle.mp3";
constexpr const char* kButtonPress = "Sounds/button_press 2.mp3";
// Both sizes come from the scene, so the tables below must grow with it. Too many entries would
// not compile, while too few would leave the tail of an array zero-filled.
constexpr std::size_t kFresh = MarketScene::kFreshItems;
constexpr std::size_t kRotten = MarketScene::kRottenItems;

// Apple, banana, chilli, garlic, orange, pumpkin, tomato.
constexpr std::array<const char*, kFresh> kFreshFiles{
    "market scene/fruits and vegetables/apple.png",
    "market scene/fruits and vegetables/banana.png",
    "market scene/fruits and vegetables/chilli-2.png",
    "market scene/fruits and vegetables/garlic.png",
    "market scene/fruits and vegetables/orange.png",
    "market scene/fruits and vegetables/pumpkin.png",
    "market scene/fruits and vegetables/tomato.png",
};
// Index k means the same fruit in all the fresh tables. These are layer positions, and an item let
// go short of its zone must return to exactly this point.
constexpr std::array<Vec2, kFresh> kFreshHomes{{
    {669.30f, 338.00f},
    {316.06f, 430.00f},
    {376.90f, 192.00f},
    {500.28f, 220.00f},
    {657.46f, 194.00f},
    {322.82f, 204.00f},
    {265.35f, 320.00f},
}};
// These are the seven home points in another order: the apple's zone is the chilli's home, and the
// garlic's zone is the tomato's. No zone sits on its own fruit's home, so every fruit has to be
// dragged.
constexpr std::array<Vec2, kFresh> kZones{{
    {376.90f, 192.00f},
    {322.82f, 204.00f},
    {316.06f, 430.00f},
    {265.35f, 320.00f},
    {500.28f, 220.00f},
    {657.46f, 194.00f},
    {669.30f, 338.00f},
}};
// Where item k rests once it has touched its zone. It equals the zone's position except for garlic
// (13.52 right and 32 up) and orange (5.07 left and 26 down), so those two tell a snap to the
// place from a snap to the zone.
constexpr std::array<Vec2, kFresh> kFreshPlaces{{
    {376.90f, 192.00f},
    {322.82f, 204.00f},
    {316.06f, 430.00f},
    {278.87f, 352.00f},
    {495.21f, 194.00f},
    {657.46f, 194.00f},
    {669.30f, 338.00f},
}};
// Apple, banana, garlic, orange, pumpkin, tomato.
constexpr std::array<const char*, kRotten> kRottenFiles{
    "market scene/rotten fruits and vegs/apple.png",
    "market scene/rotten fruits and vegs/banana.png",
    "market scene/rotten fruits and vegs/garlic.png",
    "market scene/rotten fruits and vegs/orange.png",
    "market scene/rotten fruits and vegs/pumpkin.png",
    "market scene/rotten fruits and vegs/tomato.png",
};
constexpr std::array<Vec2, kRotten> kRottenHomes{{
    {444.51f, 252.00f},
    {290.70f, 242.00f},
    {351.55f, 350.00f},
    {554.37f, 248.00f},
    {669.30f, 244.00f},
    {621.97f, 334.00f},
}};
// Resting points in the basket's own space, because a landed item becomes a child of the basket.
// They stay the same while the truck carries the basket away.
constexpr std::array<Vec2, kRotten> kBasketPlaces{{
    {80.42f, 66.00f},
    {70.42f, 66.00f},
    {100.42f, 66.00f},
    {60.42f, 66.00f},
    {60.42f, 46.00f},
    {90.42f, 56.00f},
}};
constexpr Vec2 kTruckHome{-156.06f, 112.00f};
// The truck drives 300 to the left and keeps its height.
constexpr Vec2 kTruckGone{-456.06f, 112.00f};
// Door positions are in the truck's space, so they hold wherever the truck stands. Opening slides
// the door down by 174.
constexpr Vec2 kDoorShut{507.04f, 226.00f};
constexpr Vec2 kDoorOpen{505.35f, 52.00f};
constexpr Vec2 kArrowWhileDragging{123.38f, 240.00f};
constexpr Vec2 kArrowOverApple{444.51f, 322.00f};  // 70 over the rotten apple
constexpr Vec2 kEmpty{480.0f, 600.0f};             // a point no item lies on, over the caps

// Each test calls startMarket first, then moves through the steps in the order the scene demands:
// tapLock opens the rotten items, dropRotten for all six opens the fresh ones, and only then can
// placeFresh succeed. The helpers check their own result, so a test that uses them as setup fails
// where the setup broke.
class MarketTest : public testing::ActivityHarness {
  protected:
    // It fills members instead of returning them because the ASSERT macros need a function that
    // returns void. A failed ASSERT ends this helper only.
    void startMarket() {
        // Both flags are static and outlive the scene and the fixture, so a value left by an
        // earlier test would leak into this one. They are set to the opposite of what finishing
        // the market must leave, which makes the final checks meaningful.
        MarketScene::MarketPlayed = false;
        MainScene::gameStart = true;
        start<MarketScene>();
        for (std::size_t k = 0; k < kFresh; ++k) {
            fresh_[k] = sprite(kFreshFiles[k]);
            // The zone points are all different, so each lookup yields a different sprite and
            // zones_[k] belongs to fresh_[k].
            zones_[k] = zoneAt(kZones[k]);
            ASSERT_NE(fresh_[k], nullptr);
            ASSERT_NE(zones_[k], nullptr);
        }
        for (std::size_t k = 0; k < kRotten; ++k) {
            rotten_[k] = sprite(kRottenFiles[k]);
            ASSERT_NE(rotten_[k], nullptr);
        }
        truck_ = sprite("market scene/truck/truck.png");
        door_ = sprite("market scene/truck/door.png");
        lock_ = sprite("market scene/truck/lock.png");
        basket_ = sprite("market scene/baskit/1.png");
        arrow_ = sprite("arrow.png");
        caps_ = sprite("market scene/shelve/caps/1.png");
        shelves_ = sprite("market scene/shelve/shelves color/1.png");
        capsButton_ = button("market scene/buttons/2.png");
        shelvesButton_ = button("market scene/buttons/1.png");
        next_ = button("next.png");
        // A picture that cannot be found is reported here, before a test uses the null pointer.
        for (const engine::Node* n :
             std::vector<const engine::Node*>{truck_, door_, lock_, basket_, arrow_, caps_,
                                              shelves_, capsButton_, shelvesButton_, next_})
            ASSERT_NE(n, nullptr);
    }

    // The target zone standing at p (zones have no picture to find them by).
    engine::Sprite* zoneAt(Vec2 p) const {
        // The cast comes before the kind is known, so the kind test must stay first in the
        // condition: texture() may only be called once the node is known to be a sprite. Positions
        // are compared exactly, which works because kZones repeats the layout's own numbers.
        for (const auto& c : layer()->children()) {
            auto* s = static_cast<engine::Sprite*>(c.get());
            if (c->kind() == engine::NodeKind::Sprite && s->texture() == nullptr &&
                c->position() == p)
                return s;
        }
        return nullptr;
    }
    // A point of the item's box that no other item's box holds.
    Vec2 pointOnlyOn(const engine::Sprite* item) const {
        // Tries a 10 by 10 grid over the box, at 5%, 15% and so on up to 95% of its width and
        // height, row by row from the bottom, and returns the first point that passes. Only fresh
        // and rotten items count as being in the way.
        const engine::Rect box = item->worldBoundingBox();
        for (float fy = 0.05f; fy < 1.0f; fy += 0.1f) {
            for (float fx = 0.05f; fx < 1.0f; fx += 0.1f) {
                const Vec2 p{box.minX() + box.width * fx, box.minY() + box.height * fy};
                // The item itself is left out, since its own box holds every point tried and
                // nothing would ever pass.
                const auto holds = [&](const engine::Sprite* other) {
                    return other != item && other->worldBoundingBox().containsPoint(p);
                };
                if (std::none_of(fresh_.begin(), fresh_.end(), holds) &&
                    std::none_of(rotten_.begin(), rotten_.end(), holds))
                    return p;
            }
        }
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // the centre is handed back to let the test run on.
        ADD_FAILURE() << "every point of the item lies on another";
        return centre(item);
    }
    // The basket's anchor point in the design space: where a rotten item must be brought.
    Vec2 basketPoint() const { return truck_->convertToWorldSpace(basket_->position()); }

    void tapLock() {
        down(centre(lock_));
        up(centre(lock_));
    }
    // Drags rotten item k from its home onto the basket and lets go.
    void dropRotten(std::size_t k) {
        // The start is read before the touch, because the item moves with the finger afterwards.
        // The lock must have been tapped already, or the item stays where it is.
        const Vec2 from = centre(rotten_[k]);
        down(from);
        glide(from, basketPoint());
        up(basketPoint());
        // The change of parent is the sign of landing. The position is no use here, as the item is
        // still dropping to its place in the basket.
        ASSERT_EQ(rotten_[k]->parent(), basket_);
    }
    void clearRotten() {
        tapLock();
        for (std::size_t k = 0; k < kRotten; ++k) dropRotten(k);
    }
    // Drags fresh item k from where it lies onto its own zone and lets go.
    void placeFresh(std::size_t k) {
        // Works only after all six rotten items are in the basket, and once for each item, since a
        // placed item can't be picked up again.
        const Vec2 from = centre(fresh_[k]);
        down(from);
        glide(from, centre(zones_[k]));
        up(centre(zones_[k]));
        // An exact comparison is right: the item jumps to its place in one step, with no movement
        // to wait for.
        ASSERT_EQ(fresh_[k]->position(), kFreshPlaces[k]);
    }

    // The pointers don't own anything; the node tree does. They remain usable when a rotten item
    // moves from the layer to the basket, because the same sprite is given a new parent.
    std::array<engine::Sprite*, kFresh> fresh_{};
    std::array<engine::Sprite*, kFresh> zones_{};
    std::array<engine::Sprite*, kRotten> rotten_{};
    engine::Sprite* truck_ = nullptr;
    engine::Sprite* door_ = nullptr;
    engine::Sprite* lock_ = nullptr;
    engine::Sprite* basket_ = nullptr;
    engine::Sprite* arrow_ = nullptr;
    engine::Sprite* caps_ = nullptr;
    engine::Sprite* shelves_ = nullptr;
    engine::MenuItemImage* capsButton_ = nullptr;
    engine::MenuItemImage* shelvesButton_ = nullptr;
    engine::MenuItemImage* next_ = nullptr;
};

// --- build -----------------------------------------------------------------------------------

TEST_F(MarketTest, BuildsEveryNodeInLayoutOrderWithTheBannerShown) {
    startMarket();
    // Rows follow the order of the layer's children, so a node added in another place has to be
    // added at the same place here.
    std::vector<testing::LayoutRow> rows{
        {"lake scene/bg/sky.png", {480.00f, 648.00f}, 0},
        {"main/cloud-2.png", {-50.87f, 592.00f}, 1, 0.8f},
        {"main/cloud.png", {-250.92f, 570.00f}, 1, 0.8f},
        {"main/cloud-2.png", {-300.79f, 580.00f}, 1, 0.8f},
        {"market scene/bg.png", {480.0f, 320.0f}, 1},
        {"menu", {0, 0}, 20, 1.0f, {0, 0}},
        {"market scene/shelve/shelves color/1.png", {473.24f, 276.00f}, 3},
        {"market scene/shelve/caps/1.png", {464.79f, 530.00f}, 4},
        {"market scene/fruits.png", {471.55f, 298.00f}, 4},
    };
    // The orange (k == 4) lies one level above the other fresh items.
    for (std::size_t k = 0; k < kFresh; ++k)
        rows.push_back({kFreshFiles[k], kFreshHomes[k], k == 4 ? 7 : 6});
    for (const Vec2 at : kZones) rows.push_back({"", at, 10, 1.0f, {0.5f, 0.5f}, false, false});
    rows.push_back({"market scene/truck/truck.png", kTruckHome, 5});
    rows.push_back({"arrow.png", {212.68f, 300.00f}, 20});
    for (std::size_t k = 0; k < kRotten; ++k) rows.push_back({kRottenFiles[k], kRottenHomes[k], 6});
    rows.push_back({"Sounds/fW_Red.plist", {480.0f, 320.0f}, 22});
    rows.push_back({"main/bird1.png", {1024.23f, 498.00f}, 20});
    expectLayout(layer(), rows);

    // These positions are relative to the truck, and the basket's child below is relative to the
    // basket.
    expectLayout(truck_, {
                             {"market scene/truck/door.png", kDoorShut, 9},
                             {"market scene/truck/lock.png", {747.04f, 286.00f}, 7},
                             {"market scene/truck/tyre.png", {175.77f, 36.00f}, 7},
                             {"market scene/truck/tyre.png", {571.27f, 37.00f}, 7},
                             {"market scene/baskit/1.png", {657.46f, 190.00f}, 6},
                         });
    // The basket's front rim sits at 8 so that an item dropped in at 7 is drawn behind it.
    expectLayout(basket_, {{"market scene/baskit/2.png", {79.44f, 42.00f}, 8}});
    for (const engine::Sprite* zone : zones_) {
        EXPECT_NEAR(zone->worldBoundingBox().width, 50.0f, 1e-3f);
        EXPECT_NEAR(zone->worldBoundingBox().height, 50.0f, 1e-3f);
    }

    // The particle system is built with the scene but idle; the colour buttons set it going.
    EXPECT_FALSE(particles("Sounds/fW_Red.plist").front()->isActive());
    EXPECT_EQ(host().count("showAddBanner"), 1u);
    EXPECT_EQ(host().count("hideAddBanner"), 0u);
    EXPECT_EQ(layer()->className(), "MarketScene");

    // The three buttons, in menu order, as they start.
    const std::vector<std::tuple<engine::MenuItemImage*, Vec2, bool>> buttons{
        {capsButton_, {892.41f, 336.00f}, true},
        {shelvesButton_, {892.79f, 192.00f}, true},
        {next_, {897.48f, 502.00f}, false},
    };
    for (const auto& [b, at, visible] : buttons) {
        EXPECT_EQ(b->position(), at);
        // The next button is enabled although hidden, so being hidden is all that keeps it from
        // working before the end.
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(b->isVisible(), visible);
        EXPECT_EQ(b->pressedTexture(), b->normalTexture());
        // Three children under each button's parent: the menu holds these buttons and nothing
        // else.
        EXPECT_EQ(b->parent()->children().size(), 3u);
    }
}

TEST_F(MarketTest, AmbientLoopsKeepTheirTimings) {
    startMarket();
    // Two clouds share one picture, so the second argument picks among them in child order: 0 is
    // the one starting at x -50.87, 1 the one starting at -300.79.
    engine::Sprite* cloudA = sprite("main/cloud-2.png", 0);
    engine::Sprite* cloudB = sprite("main/cloud.png", 0);
    engine::Sprite* cloudC = sprite("main/cloud-2.png", 1);
    engine::Sprite* bird = sprite("main/bird1.png");
    ASSERT_TRUE(cloudA && cloudB && cloudC && bird);
    // The checks capture the local pointers by reference, so they may only run inside this test.
    // Several may share one time, as the two arrow checks at 0.5 s do.
    struct Moment {
        double at;  // seconds since the build
        std::function<void()> check;
    };
    // Loops are sampled just before and just after they wrap: at 19.98 s the bird is near the far
    // end, at 20.1 s it is back at the start, and at 30.0 s it is at the start still.
    const std::vector<Moment> moments{
        {0.1, [&] { EXPECT_EQ(bird->textureFile(), "main/bird1.png"); }},
        {0.3, [&] { EXPECT_EQ(bird->textureFile(), "main/bird2.png"); }},
        {0.5, [&] { EXPECT_NEAR(arrow_->scaleX(), 0.8f, 1e-3f); }},
        {0.5, [&] { EXPECT_NEAR(arrow_->scaleY(), 1.0f, 1e-3f); }},
        {1.0, [&] { EXPECT_NEAR(arrow_->scaleX(), 1.0f, 1e-3f); }},
        {1.0, [&] { EXPECT_NEAR(arrow_->scaleY(), 0.8f, 1e-3f); }},
        {19.98,
         [&] {
             EXPECT_TRUE(near(bird->position(), {-50.23f, 550.00f}, 1.0f));
         }},
        {20.1,
         [&] {
             EXPECT_TRUE(near(bird->position(), {1024.23f, 498.00f}));
         }},
        {30.0,
         [&] {
             EXPECT_TRUE(near(bird->position(), {1024.23f, 498.00f}));
         }},
        {49.98,
         [&] {
             EXPECT_TRUE(near(cloudA->position(), {1400.87f, 592.00f}, 0.5f));
         }},
        {49.98,
         [&] {
             EXPECT_TRUE(near(cloudB->position(), {1200.92f, 570.00f}, 0.5f));
         }},
        {49.98,
         [&] {
             EXPECT_TRUE(near(cloudC->position(), {1000.79f, 580.00f}, 0.5f));
         }},
        {50.05,
         [&] {
             // The wider tolerance leaves room for travel since the wrap: the cloud covers 1451.74
             // in 50 s, about 29 a second, so 0.05 s later it may be 1.45 past its start.
             EXPECT_TRUE(near(cloudA->position(), {-50.87f, 592.00f}, 2.0f));
         }},
        {50.05,
         [&] {
             EXPECT_TRUE(near(cloudB->position(), {-250.92f, 570.00f}, 2.0f));
         }},
        // Cloud C comes back lower and further left than it started, and goes on from there.
        {50.05,
         [&] {
             EXPECT_TRUE(near(cloudC->position(), {-400.92f, 570.00f}, 2.0f));
         }},
        {75.03,
         [&] {
             // Half-way through the second pass, 25 s in: (-400.92 + 1000.79) / 2 is about 299.93.
             // Had the cloud restarted from its first position, the middle would be at x 350, so
             // this check tells the two apart.
             EXPECT_TRUE(near(cloudC->position(), {299.93f, 575.00f}, 1.0f));
         }},
        {99.98,
         [&] {
             EXPECT_TRUE(near(cloudC->position(), {1000.79f, 580.00f}, 0.5f));
         }},
    };
    atSeconds(moments, [](const Moment& m) { m.check(); });
}

// --- the whole activity ----------------------------------------------------------------------

TEST_F(MarketTest, PlayedToTheEndMarksTheMarketAndReturnsToTheMap) {
    startMarket();
    clearRotten();
    // The truck waits 2 s after the sixth item and then drives for 2 s.
    advance(4.0);
    EXPECT_TRUE(near(truck_->position(), kTruckGone));
    // The right edge is left of zero, so no part of the truck is still on the screen.
    EXPECT_EQ(truck_->worldBoundingBox().maxX() < 0.0f, true);

    for (std::size_t k = 0; k < kFresh; ++k) {
        SCOPED_TRACE("fresh item " + std::to_string(k + 1));
        // Checked before each placing, so the button is seen hidden with zero to six items in
        // place.
        EXPECT_FALSE(next_->isVisible());
        placeFresh(k);
    }
    EXPECT_TRUE(next_->isVisible());
    // No sounds were cleared since the build, so this is one sparkle for each landing: 6 + 7 = 13.
    EXPECT_EQ(plays(kSparkle), int(kRotten + kFresh));
    // Placing the last item doesn't leave the scene by itself; that takes the press below.
    EXPECT_TRUE(replacements().empty());

    clearSounds();
    press(next_);
    EXPECT_EQ(plays(kButtonPress), 1);
    EXPECT_TRUE(MarketScene::MarketPlayed);
    EXPECT_FALSE(MainScene::gameStart);
    expectLeftForMap();
}

// --- the lock --------------------------------------------------------------------------------

TEST_F(MarketTest, BeforeTheLockNoItemCanBePickedOrMoved) {
    startMarket();
    std::vector<engine::Sprite*> items(fresh_.begin(), fresh_.end());
    items.insert(items.end(), rotten_.begin(), rotten_.end());
    for (engine::Sprite* item : items) {
        SCOPED_TRACE(item->textureFile());
        const Vec2 home = item->position();
        down(centre(item));
        // The basket is where a rotten item would land if it could be dragged, so this is the move
        // most likely to show a lock that is ignored.
        move(basketPoint());
        up(basketPoint());
        EXPECT_EQ(item->position(), home);
    }
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(arrow_->position(), (Vec2{212.68f, 300.00f}));
}

TEST_F(MarketTest, TheLockOpensTheDoorOnceAndIsHitInTheTrucksSpace) {
    startMarket();
    // The lock is a child of the truck, so its position of {747.04, 286} is not a point on the
    // screen. The world box gives the area a finger must hit, and its corner is probed by
    // fractions of a unit on either side.
    const engine::Rect box = lock_->worldBoundingBox();
    // Just outside the lock's box nothing happens; just inside its corner it opens.
    down({box.maxX() + 0.5f, box.maxY()});
    up({box.maxX() + 0.5f, box.maxY()});
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(door_->numberOfRunningActions(), 0u);

    down({box.maxX() - 0.25f, box.maxY() - 0.25f});
    // Counted before the finger lifts: the lock answers to the touch itself, not to the release.
    EXPECT_EQ(plays(kClick), 1);
    up({box.maxX() - 0.25f, box.maxY() - 0.25f});
    EXPECT_EQ(arrow_->position(), kArrowOverApple);
    EXPECT_TRUE(arrow_->isVisible());
    advance(1.0);
    // Half of the 2 s slide has passed, so the door is midway, at a height of (226 + 52) / 2 =
    // 139.
    EXPECT_TRUE(near(door_->position(), (kDoorShut + kDoorOpen) * 0.5f, 0.5f));
    advance(1.0);
    EXPECT_TRUE(near(door_->position(), kDoorOpen));

    // A second tap does nothing: no sound, the door stays open, the arrow stays.
    clearSounds();
    tapLock();
    frames(1);
    EXPECT_TRUE(sounds().empty());
    // The position alone could not show a second opening, as the door would slide to where it
    // already is. No running action proves that none was started.
    EXPECT_EQ(door_->numberOfRunningActions(), 0u);
    EXPECT_TRUE(near(door_->position(), kDoorOpen));
    EXPECT_EQ(arrow_->position(), kArrowOverApple);

    // The rotten items are open now; the fresh ones are not.
    down(centre(rotten_[0]));
    up(centre(rotten_[0]));
    EXPECT_EQ(plays(kClick), 1);
    down(centre(fresh_[6]));
    up(centre(fresh_[6]));
    // Still the one click from the rotten apple: the tomato gave no sound.
    EXPECT_EQ(plays(kClick), 1);
}

// --- the rotten produce ----------------------------------------------------------------------

TEST_F(MarketTest, ARottenItemReleasedShortGoesHomeWithItsSound) {
    startMarket();
    tapLock();
    clearSounds();
    // Far enough to the right of the basket point that the item must not drop in.
    const Vec2 beside = basketPoint() + Vec2{150.0f, 0.0f};
    down(centre(rotten_[3]));
    EXPECT_EQ(plays(kClick), 1);
    glide(centre(rotten_[3]), beside);
    EXPECT_EQ(rotten_[3]->position(), beside);
    EXPECT_EQ(arrow_->position(), kArrowWhileDragging);
    EXPECT_TRUE(arrow_->isVisible());
    up(beside);
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_EQ(plays(kSparkle), 0);
    // The return is immediate, so the exact home position is expected with no time advanced.
    EXPECT_EQ(rotten_[3]->position(), kRottenHomes[3]);
    EXPECT_EQ(rotten_[3]->parent(), layer());

    // Let go, it is no longer held, and it can be taken again.
    down(kEmpty);
    move({300.0f, 500.0f});
    up({300.0f, 500.0f});
    EXPECT_EQ(rotten_[3]->position(), kRottenHomes[3]);
    dropRotten(3);
}

// Landing happens during the drag, as soon as the item reaches the basket, not on release. The
// checks before the finger lifts depend on that.
TEST_F(MarketTest, ARottenItemOnTheBasketDropsInUnderItsFrontRimAndStaysThere) {
    startMarket();
    tapLock();
    clearSounds();
    const Vec2 from = centre(rotten_[2]);
    down(from);
    glide(from, basketPoint());
    ASSERT_EQ(rotten_[2]->parent(), basket_);
    EXPECT_EQ(rotten_[2]->localZOrder(), 7);
    // The entry point, in the basket's space. From here the item drops to its resting place,
    // {100.42, 66}, within half a second.
    EXPECT_EQ(rotten_[2]->position(), (Vec2{82.11f, 130.00f}));
    EXPECT_FALSE(arrow_->isVisible());
    EXPECT_EQ(plays(kSparkle), 1);
    // The front rim draws over it.
    const auto& inBasket = basket_->children();
    // The last child is the rim at 8, with the new item at 7 before it: the children are kept in
    // drawing order.
    EXPECT_EQ(inBasket.back()->localZOrder(), 8);
    // The rest of the touch neither moves it nor sends it home.
    move(kEmpty);
    up(kEmpty);
    EXPECT_EQ(plays(kBack), 0);
    advance(0.5);
    EXPECT_TRUE(near(rotten_[2]->position(), kBasketPlaces[2]));

    // In the basket it cannot be taken again; the arrow stays hidden over later drags.
    clearSounds();
    down(centre(rotten_[2]));
    EXPECT_EQ(plays(kClick), 0);
    up(centre(rotten_[2]));
    down(centre(rotten_[0]));
    move(kEmpty);
    // The arrow's position is still updated during the drag although it is hidden, so both
    // properties are checked.
    EXPECT_EQ(arrow_->position(), kArrowWhileDragging);
    EXPECT_FALSE(arrow_->isVisible());
    up(kEmpty);
    EXPECT_TRUE(near(rotten_[2]->position(), kBasketPlaces[2]));
}

TEST_F(MarketTest, TheSixthItemShutsTheDoorAndTheTruckLeavesTwoSecondsLater) {
    startMarket();
    tapLock();
    // The door must finish opening first. Otherwise its own slide would still be running at the
    // check after the fifth item, which is there to show that five items don't start the closing.
    advance(2.0);
    for (std::size_t k = 0; k + 1 < kRotten; ++k) dropRotten(k);
    EXPECT_EQ(door_->numberOfRunningActions(), 0u);
    dropRotten(kRotten - 1);
    // The fresh items open in the same move, before the truck has moved.
    clearSounds();
    down(centre(fresh_[0]));
    EXPECT_EQ(plays(kClick), 1);
    up(centre(fresh_[0]));
    EXPECT_EQ(plays(kBack), 1);

    struct Moment {
        double at;  // seconds since the sixth item landed
        Vec2 door;
        Vec2 truck;
    };
    const Vec2 halfway = (kTruckHome + kTruckGone) * 0.5f;
    // Door and truck run one after the other: the door is shut by 1 s, the truck stands until 2 s,
    // is half-way at 3 s (x -306.06) and gone at 4 s. The row at 6 s shows that it stays away.
    const std::vector<Moment> moments{
        {1.0, kDoorShut, kTruckHome}, {2.0, kDoorShut, kTruckHome}, {3.0, kDoorShut, halfway},
        {4.0, kDoorShut, kTruckGone}, {6.0, kDoorShut, kTruckGone},
    };
    const double landed = runtime().time();
    for (const Moment& m : moments) {
        SCOPED_TRACE("at " + std::to_string(m.at) + " s");
        // Each wait is worked out from the landing time and not from the row before, so rounding
        // to frames doesn't add up over the table.
        advance(landed + m.at - runtime().time());
        EXPECT_TRUE(near(door_->position(), m.door, 0.5f));
        EXPECT_TRUE(near(truck_->position(), m.truck, 0.5f));
    }
    // The basket and what is in it went along.
    for (std::size_t k = 0; k < kRotten; ++k) {
        EXPECT_EQ(rotten_[k]->parent(), basket_);
        EXPECT_TRUE(near(rotten_[k]->position(), kBasketPlaces[k]));
    }
    EXPECT_LT(basket_->worldBoundingBox().maxX(), 0.0f);
}

TEST_F(MarketTest, ADoorStillOpeningWhenTheSixthLandsEndsShut) {
    startMarket();
    clearRotten();  // all six within the door's 2 s
    // Longer than the 2 s opening, so an opening slide that kept running beside the closing one
    // would have had time to pull the door open again.
    advance(3.0);
    EXPECT_TRUE(near(door_->position(), kDoorShut));
}

// --- the fresh produce -----------------------------------------------------------------------

TEST_F(MarketTest, AFreshItemSnapsOntoItsPlaceOnTouchingItsZone) {
    startMarket();
    clearRotten();
    clearSounds();
    // Garlic's place is not its zone's position.
    const Vec2 from = centre(fresh_[3]);
    // With no zone to avoid as third argument, any point where the garlic touches its own zone
    // will do; it needn't be centred there.
    const Vec2 touching = pointTouching(fresh_[3], zones_[3], nullptr);
    down(from);
    glide(from, touching);
    // The finger is still down here, so the snap belongs to the drag. The following move and
    // release must leave the item alone.
    EXPECT_EQ(fresh_[3]->position(), kFreshPlaces[3]);
    EXPECT_EQ(plays(kSparkle), 1);
    move(kEmpty);
    up(kEmpty);
    EXPECT_EQ(fresh_[3]->position(), kFreshPlaces[3]);
    EXPECT_EQ(plays(kBack), 0);
    // In place it cannot be taken again.
    const Vec2 onGarlic = pointOnlyOn(fresh_[3]);
    clearSounds();
    down(onGarlic);
    EXPECT_EQ(plays(kClick), 0);
    up(onGarlic);
}

TEST_F(MarketTest, AFreshItemOverAnotherItemsZoneIsNotPlacedAndGoesHome) {
    startMarket();
    clearRotten();
    clearSounds();
    // Garlic over zone 3, the chilli's, well clear of its own.
    const Vec2 from = centre(fresh_[3]);
    const Vec2 over = pointTouching(fresh_[3], zones_[2], zones_[3]);
    down(from);
    glide(from, over);
    // Without this the test could pass for the wrong reason, with the garlic touching no zone at
    // all.
    ASSERT_TRUE(overlaps(fresh_[3], zones_[2]));
    EXPECT_EQ(fresh_[3]->position(), over);
    up(over);
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_EQ(plays(kSparkle), 0);
    EXPECT_EQ(fresh_[3]->position(), kFreshHomes[3]);
    placeFresh(3);
}

TEST_F(MarketTest, OneTouchOnTwoOverlappingItemsTakesBothAndEachArrivesByItself) {
    startMarket();
    clearRotten();
    // The pumpkin and the chilli lie over each other.
    engine::Sprite* chilli = fresh_[2];
    engine::Sprite* pumpkin = fresh_[5];
    const engine::Rect a = chilli->worldBoundingBox();
    const engine::Rect b = pumpkin->worldBoundingBox();
    ASSERT_TRUE(a.intersectsRect(b));
    // The middle of the rectangle the two boxes share, which lies inside both.
    const Vec2 both{(std::max(a.minX(), b.minX()) + std::min(a.maxX(), b.maxX())) / 2,
                    (std::max(a.minY(), b.minY()) + std::min(a.maxY(), b.maxY())) / 2};
    clearSounds();
    down(both);
    // One click for each item taken, so two here means that the touch picked up exactly these two.
    EXPECT_EQ(plays(kClick), 2);
    // Onto the chilli's zone: the chilli snaps there, the pumpkin goes on with the finger.
    glide(both, centre(zones_[2]));
    EXPECT_EQ(chilli->position(), kFreshPlaces[2]);
    EXPECT_EQ(plays(kSparkle), 1);
    move(kEmpty);
    // The pumpkin was taken off its centre, yet its position equals the touch: a dragged item
    // centres on the finger and doesn't keep the offset it was picked up with.
    EXPECT_EQ(pumpkin->position(), kEmpty);
    EXPECT_EQ(chilli->position(), kFreshPlaces[2]);
    up(kEmpty);
    // Only the pumpkin goes home. The chilli left the drag when it snapped, so the release doesn't
    // reach it.
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_EQ(pumpkin->position(), kFreshHomes[5]);
    EXPECT_EQ(chilli->position(), kFreshPlaces[2]);
}

// --- the next button -------------------------------------------------------------------------

TEST_F(MarketTest, TheNextButtonStaysHiddenAndInertUntilTheSeventhIsPlaced) {
    startMarket();
    // Run at three stages: truck locked, fresh items open, and six of seven placed. Sounds are
    // cleared first because the steps between leave their own.
    const auto pressNext = [&] {
        clearSounds();
        press(next_);
        EXPECT_TRUE(sounds().empty());
        EXPECT_TRUE(replacements().empty());
        EXPECT_FALSE(MarketScene::MarketPlayed);
    };
    pressNext();
    clearRotten();
    pressNext();
    for (std::size_t k = 0; k + 1 < kFresh; ++k) placeFresh(k);
    // The last one dragged around everywhere but its zone, and put back.
    const Vec2 from = centre(fresh_[6]);
    down(from);
    // These zones belong to the apple, garlic and orange, all placed by now. The tomato's own zone
    // at {669.30, 338} is left out, since touching it would finish the market.
    for (const Vec2 at : {kEmpty, centre(zones_[0]), centre(zones_[3]), centre(zones_[4])}) {
        move(at);
        EXPECT_FALSE(next_->isVisible());
    }
    // Letting go here sends the tomato home, so placeFresh below can pick it up again.
    up(centre(zones_[4]));
    EXPECT_FALSE(next_->isVisible());
    pressNext();
    placeFresh(6);
    EXPECT_TRUE(next_->isVisible());
}

// --- colours ---------------------------------------------------------------------------------

TEST_F(MarketTest, TwelvePressesOfAColourButtonComeBackToPictureOne) {
    startMarket();
    struct Case {
        const char* name;
        engine::MenuItemImage* button;
        engine::Sprite* element;
        std::string pictures;
    };
    const std::vector<Case> cases{
        {"caps", capsButton_, caps_, "market scene/shelve/caps/"},
        {"shelves", shelvesButton_, shelves_, "market scene/shelve/shelves color/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int n = 1; n <= 12; ++n) {
            clearSounds();
            press(c.button);
            // The scene starts on picture 1, so press 1 shows 2, press 11 shows 12, and press 12
            // wraps: 12 % 12 + 1 = 1.
            const int shown = n % 12 + 1;  // 2, 3, ..., 12, 1
            EXPECT_EQ(c.element->textureFile(), c.pictures + std::to_string(shown) + ".png")
                << "press " << n;
            EXPECT_EQ(plays(kButtonPress), 1);
            EXPECT_EQ(plays(kSparkle), 1);
        }
    }
    // Each element kept to its own count: the other's presses did not move it.
    EXPECT_EQ(caps_->textureFile(), "market scene/shelve/caps/1.png");
    EXPECT_TRUE(particles("Sounds/fW_Red.plist").front()->isActive());
}

TEST_F(MarketTest, TheColourButtonsWorkInEveryStep) {
    startMarket();
    int pressed = 0;
    // Counts the presses so far: after n of them each element shows picture n + 1. The four calls
    // end on picture 5, well before the wrap at 12.
    const auto both = [&] {
        press(capsButton_);
        press(shelvesButton_);
        ++pressed;
        EXPECT_EQ(caps_->textureFile(),
                  "market scene/shelve/caps/" + std::to_string(pressed + 1) + ".png");
        EXPECT_EQ(shelves_->textureFile(),
                  "market scene/shelve/shelves color/" + std::to_string(pressed + 1) + ".png");
    };
    both();  // truck shut
    tapLock();
    both();  // truck open
    for (std::size_t k = 0; k < kRotten; ++k) dropRotten(k);
    both();  // truck gone
    for (std::size_t k = 0; k < kFresh; ++k) placeFresh(k);
    both();  // finished
    // Even with the market finished, the colour buttons only change pictures and don't leave the
    // scene.
    EXPECT_TRUE(replacements().empty());
}

}  // namespace
}  // namespace dalewick
