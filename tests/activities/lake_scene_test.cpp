// The lake played as a child plays it: the dirty water, the net, the waste and the way back.
#include "scenes/activities/lake/lake_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "activity_harness.h"
#include "scenes/navigation/main_scene.h"

namespace dalewick {
namespace {

using engine::Vec2;
using testing::near;

// The scissors show 2.png at rest and swap between it and 1.png while they cut, so kScissors is
// also the name startLake() finds the sprite by.
constexpr const char* kScissors = "home repairing/house/scissor/2.png";
constexpr const char* kSnip = "home repairing/house/scissor/1.png";
constexpr const char* kClick = "Sounds/click.mp3";
constexpr const char* kBack = "Sounds/tool_back_to_place.mp3";
constexpr const char* kSparkle = "Sounds/sparkle.mp3";
constexpr const char* kButtonSound = "Sounds/button_press 2.mp3";
constexpr const char* kCutting = "Sounds/scissor cutting sound.mp3";
constexpr const char* kPump = "Sounds/fuel.mp3";
// Start and home are 700 units apart on one height, which the scissors cross in 1 s. Resting
// positions are compared with EXPECT_EQ in several tests, so these literals have to match the
// scene's own values exactly, not just closely.
constexpr Vec2 kScissorsStart{1264.51f, 70.00f};
constexpr Vec2 kScissorsHome{564.51f, 70.00f};
constexpr Vec2 kBoatStart{1216.90f, 238.00f};
constexpr Vec2 kBoatAtLoading{476.62f, 192.00f};
constexpr Vec2 kEmpty{480.0f, 600.0f};  // a point nothing can be picked at
// Index k belongs to picture k + 1: kWasteHomes[2] is the home of waste/3.png. The build test
// takes the layout rows from this table, and the drag tests compare against it after an item has
// been let go.
constexpr std::array<Vec2, 7> kWasteHomes{{
    {280.56f, 298.00f},
    {106.48f, 182.00f},
    {765.63f, 320.00f},
    {334.65f, 98.00f},
    {657.46f, 194.00f},
    {518.87f, 306.00f},
    {633.80f, 34.00f},
}};

// Fixture that walks the scene through its steps. The helpers build on each other: pumpAway()
// unlocks the scissors button, bringScissors() makes the scissors reachable, startCut() leads to
// the waste button, and bringBoat() chains all of these. Each helper asserts the state the next
// one needs. The helpers return void because ASSERT macros require it, and a failed ASSERT leaves
// only the helper, while the calling test runs on.
class LakeTest : public testing::ActivityHarness {
  protected:
    void startLake() {
        // Both flags are static and outlive a scene, so a test that has finished the lake would
        // leave them changed for the next one. They are set opposite to their values after the
        // exit, so the last test can see both flip.
        LakeScene::LakePlayed = false;
        MainScene::gameStart = true;
        start<LakeScene>();
        // Nodes are looked up once, straight after the start. Scissors and fish change their
        // picture later, so the tests follow them by these pointers and not by file name.
        scissors_ = sprite(kScissors);
        net_ = sprite("lake scene/net/1.png");
        halfA_ = sprite("lake scene/net/2.png");
        halfB_ = sprite("lake scene/net/3.png");
        dirtyWater_ = sprite("lake scene/dirty-water.png");
        vehicle_ = sprite("lake scene/vehicle.png");
        tyre_ = sprite("lake scene/tyre.png");
        pipe_ = sprite("lake scene/pipe.png");
        boat_ = sprite("lake scene/waste/boat.png");
        dirtButton_ = button("lake scene/buttons/dirt-button.png");
        scissorsButton_ = button("lake scene/buttons/scissor-button.png");
        wasteButton_ = button("lake scene/buttons/waste-button.png");
        next_ = button("next.png");
        // Gathers every pointer so that one loop can check them all, and a misspelt or renamed
        // picture shows up here instead of as a null access inside a test.
        std::vector<const engine::Node*> all{
            scissors_, net_,  halfA_,      halfB_,          dirtyWater_,  vehicle_, tyre_,
            pipe_,     boat_, dirtButton_, scissorsButton_, wasteButton_, next_};
        for (int k = 0; k < 4; ++k) {
            const std::string n = std::to_string(k + 1);
            fish_.push_back(sprite("lake scene/small fishes/" + n + "/1.png"));
            all.push_back(fish_.back());
        }
        for (int k = 0; k < 7; ++k) {
            waste_.push_back(sprite("lake scene/waste/waste/" + std::to_string(k + 1) + ".png"));
            all.push_back(waste_.back());
        }
        for (const engine::Node* n : all) ASSERT_NE(n, nullptr);
    }

    // The dirt button and the 13 s until the vehicle has gone.
    void pumpAway() {
        // The 13 s add up as 3 s driving in, 1 s pipe down, 3 s pumping, 0.5 s rest, 1 s pipe up,
        // 1.5 s rest and 3 s driving out. A change to any of these in the scene has to be carried
        // over here and to the frame table of the pump test.
        press(dirtButton_);
        advance(13.0);
        ASSERT_TRUE(scissorsButton_->isEnabled());
    }

    // The scissors button and the scissors' 1 s slide to their home.
    void bringScissors() {
        // Works only after pumpAway(), since the button is disabled until the vehicle has gone.
        // The check on the position makes sure the slide has ended before a test tries to pick the
        // scissors up.
        press(scissorsButton_);
        advance(1.0);
        ASSERT_TRUE(near(scissors_->position(), kScissorsHome));
    }

    // The scissors dragged in small moves until they touch net half B; the cut then runs.
    void startCut() {
        const Vec2 from = centre(scissors_);
        down(from);
        // The null third argument means there is no node to stay clear of; the half-B-only test
        // passes one there. The cut starts during the glide, on the first touch, so the finger is
        // lifted wherever the scissors are by then.
        glide(from, pointTouching(scissors_, halfB_, nullptr));
        up(centre(scissors_));
        ASSERT_EQ(loops(kCutting), 1);
    }

    // Everything up to the boat waiting with its items open.
    void bringBoat() {
        pumpAway();
        bringScissors();
        startCut();
        advance(8.0);  // 6 s of cutting, 2 s of the halves drifting
        // The waste button opens only once the halves have faded, so pressing it any sooner would
        // do nothing and the boat would stay at its start.
        ASSERT_TRUE(wasteButton_->isEnabled());
        press(wasteButton_);
        advance(2.0);
        ASSERT_TRUE(near(boat_->position(), kBoatAtLoading));
    }

    // Item k dragged in small moves from its centre until it is on board.
    void load(std::size_t k) {
        const Vec2 from = centre(waste_[k]);
        down(from);
        // Loading happens while the finger is still moving, as soon as the item touches the boat.
        // The change of parent from layer to boat is the sign of it, so that is what gets checked.
        glide(from, centre(boat_));
        up(centre(boat_));
        ASSERT_EQ(waste_[k]->parent(), boat_);
    }

    // Each match adds 1, so a loop started twice would give 2. Tests that expect exactly 1
    // therefore also catch a doubled start.
    int loops(const char* file) const {
        int n = 0;
        for (const auto& f : looping()) n += f == file;
        return n;
    }

    // Plain observers into the running scene: startLake() fills them and nothing here deletes
    // them. They are null until then, so a test has to call startLake() first.
    engine::Sprite* scissors_ = nullptr;
    engine::Sprite* net_ = nullptr;
    engine::Sprite* halfA_ = nullptr;
    engine::Sprite* halfB_ = nullptr;
    engine::Sprite* dirtyWater_ = nullptr;
    engine::Sprite* vehicle_ = nullptr;
    engine::Sprite* tyre_ = nullptr;
    engine::Sprite* pipe_ = nullptr;
    engine::Sprite* boat_ = nullptr;
    // Both lists count from 0 while the pictures count from 1: fish_[3] is fish 4 and waste_[5] is
    // item 6.
    std::vector<engine::Sprite*> fish_;
    std::vector<engine::Sprite*> waste_;
    engine::MenuItemImage* dirtButton_ = nullptr;
    engine::MenuItemImage* scissorsButton_ = nullptr;
    engine::MenuItemImage* wasteButton_ = nullptr;
    engine::MenuItemImage* next_ = nullptr;
};

// --- build -----------------------------------------------------------------------------------

TEST_F(LakeTest, BuildsEveryNodeInLayoutOrderWithTheBannerShown) {
    startLake();
    const Vec2 mid{0.5f, 0.5f};
    // Each row gives picture, position and z order, then optional values filled in by place. The
    // net halves therefore have to spell out scale and anchor just to reach the two flags behind
    // them. The rows are not sorted by z order; it runs 4, 3, 5, 10, 20, 5 from the hen on, so a
    // new row belongs at its place in the layout.
    std::vector<testing::LayoutRow> rows{
        {"lake scene/bg/sky.png", {480.00f, 398.00f}, 0},
        {"main/cloud-2.png", {-50.87f, 592.00f}, 1, 0.8f},
        {"main/cloud.png", {-250.92f, 570.00f}, 1, 0.8f},
        {"main/cloud-2.png", {-300.79f, 580.00f}, 1, 0.8f},
        {"lake scene/bg/bg.png", {480.00f, 320.00f}, 1},
        {"lake scene/water-animation-layer.png", {434.37f, 168.00f}, 2},
        {"lake scene/bg/tree.png", {669.30f, 512.00f}, 2},
        {"watermelon scene/bg/tree-2.png", {67.61f, 538.00f}, 2, 0.6f},
        {"lake scene/bg/house.png", {243.38f, 540.00f}, 2},
        {"lake scene/hen/1.png", {-23.66f, 410.00f}, 4},
        {"cow/1.png", {834.93f, 477.00f}, 3},
        {"lake scene/fence.png", {480.00f, 372.00f}, 5},
        {"lake scene/bridge.png", {113.24f, 296.00f}, 10},
        {"menu", {0, 0}, 20, 1.0f, {0, 0}},
        {"lake scene/dirty-water.png", {596.56f, 292.00f}, 5, 1.0f, {0.5f, 1.0f}},
        {"lake scene/vehicle.png", {1100.73f, 440.00f}, 4},
        {"lake scene/net/1.png", {475.38f, 140.00f}, 7},
        {"lake scene/small fishes/1/1.png", {379.04f, 178.00f}, 6},
        {"lake scene/small fishes/2/1.png", {613.97f, 92.00f}, 6},
        {"lake scene/small fishes/3/1.png", {429.75f, 112.00f}, 6},
        {"lake scene/small fishes/4/1.png", {532.84f, 160.00f}, 6},
        {kScissors, kScissorsStart, 21, 0.5f},
        {"lake scene/net/2.png", {475.77f, 90.00f}, 7, 1.0f, mid, false, false},
        {"lake scene/net/3.png", {484.23f, 178.00f}, 7, 1.0f, mid, false, false},
    };
    for (std::size_t k = 0; k < kWasteHomes.size(); ++k)
        rows.push_back(
            {"lake scene/waste/waste/" + std::to_string(k + 1) + ".png", kWasteHomes[k], 6});
    // The boat has z order 10 and the loose items 6, so a waiting boat is drawn over items still
    // in the water.
    rows.push_back({"lake scene/waste/boat.png", kBoatStart, 10});
    rows.push_back({"Sounds/fW_Red.plist", {480.0f, 320.0f}, 22});
    rows.push_back({"main/bird1.png", {1024.23f, 498.00f}, 20});
    expectLayout(layer(), rows);
    // These positions are in the vehicle's own space, which is why they stay valid while it
    // drives. The pipe starts at scale 0 with its anchor in the top left corner, so it grows
    // downwards from a fixed upper end.
    expectLayout(vehicle_, {
                               {"lake scene/tyre.png", {40.51f, 24.00f}, 5},
                               {"lake scene/pipe.png", {184.17f, 34.00f}, 5, 0.0f, {0.0f, 1.0f}},
                           });
    EXPECT_EQ(host().count("showAddBanner"), 1u);
    EXPECT_EQ(host().count("hideAddBanner"), 0u);
    EXPECT_EQ(layer()->className(), "LakeScene");
    // The particle effect is already in the layer from the start but must not run yet.
    EXPECT_FALSE(particles("Sounds/fW_Red.plist").front()->isActive());

    // The menu holds the buttons in the order dirt, waste, scissors, next.
    struct ButtonCase {
        engine::MenuItemImage* button;
        Vec2 at;
        bool enabled;
        bool visible;
    };
    // clang-format off
    const std::vector<ButtonCase> buttons{
        {dirtButton_,     {883.96f, 306.00f}, true,  true},
        {wasteButton_,    {889.03f, 52.00f},  false, true},
        {scissorsButton_, {883.96f, 180.00f}, false, true},
        {next_,           {897.48f, 502.00f}, true,  false},
    };
    // clang-format on
    std::vector<const engine::Node*> inMenu;
    for (const auto& c : dirtButton_->parent()->children()) inMenu.push_back(c.get());
    // Sorting by id makes the comparison independent of the order in which the menu happens to
    // keep its children.
    std::sort(inMenu.begin(), inMenu.end(), [](auto* a, auto* b) { return a->id() < b->id(); });
    // Fatal on purpose: the loop below indexes inMenu by the number of expected buttons and would
    // read past its end if one were absent.
    ASSERT_EQ(inMenu.size(), buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(inMenu[i], buttons[i].button);
        EXPECT_EQ(buttons[i].button->position(), buttons[i].at);
        EXPECT_EQ(buttons[i].button->isEnabled(), buttons[i].enabled);
        EXPECT_EQ(buttons[i].button->isVisible(), buttons[i].visible);
    }
    EXPECT_EQ(dirtButton_->numberOfRunningActions(), 1u);  // pulsing
}

TEST_F(LakeTest, TheHenTheShimmerTheBirdAndCloudCKeepTheirTimings) {
    startLake();
    engine::Sprite* shimmer = sprite("lake scene/water-animation-layer.png");
    engine::Sprite* hen = sprite("lake scene/hen/1.png");
    engine::Sprite* bird = sprite("main/bird1.png");
    // Two clouds share this picture. Index 1 picks the second of them, the one that starts at x
    // -300.79.
    engine::Sprite* cloudC = sprite("main/cloud-2.png", 1);
    struct Moment {
        double at;
        int shimmer;
        Vec2 hen;
        bool henFlipped;
    };
    // clang-format off
    const std::vector<Moment> moments{
        {1.0,  255, {-14.195f, 409.8f},  false},
        {1.5,  128, {-9.4625f, 409.7f},  false},
        {2.0,  0,   {-4.73f, 409.6f},    false},
        {10.0, 0,   {70.99f, 408.00f},   true},
        {15.0, 255, {25.0f, 408.00f},    true},
        {20.0, 0,   {-20.99f, 408.00f},  false},
        {25.0, 255, {25.0f, 408.00f},    false},
    };
    // clang-format on
    atSeconds(moments, [&](const Moment& m) {
        // Opacity is a whole number, so a halfway value such as 128 at 1.5 s needs a little slack
        // for rounding.
        EXPECT_NEAR(shimmer->opacity(), m.shimmer, 2);
        EXPECT_TRUE(near(hen->position(), m.hen, 0.05f));
        EXPECT_EQ(hen->isFlippedX(), m.henFlipped);
    });
    // 20 s into its flight the bird jumped back to its start; it rests there until 30 s.
    EXPECT_TRUE(near(bird->position(), {1024.23f, 498.00f}));
    // The table ends at 25 s, so this looks at 29.9 s, just before the rest is over, and the next
    // step at 30.9 s, when the bird must be under way to the left.
    advance(4.9);
    EXPECT_TRUE(near(bird->position(), {1024.23f, 498.00f}));
    advance(1.0);
    EXPECT_LT(bird->position().x, 1024.0f);
    // After its 50 s drift cloud C comes back lower and further left than it started.
    advance(50.0 - runtime().time());
    EXPECT_TRUE(near(cloudC->position(), {-400.92f, 570.00f}, 1.0f));
}

TEST_F(LakeTest, TheCowAndEachFishSwapTheirPicturesOnTheirOwnClocks) {
    startLake();
    engine::Sprite* cow = sprite("cow/1.png");
    struct Moment {
        double at;
        int cow;
        std::array<int, 4> fish;
    };
    // Cow: 1 s, then 2 s. Fish: 0.5, 0.7, 0.6 and 0.4 s each picture.
    // clang-format off
    const std::vector<Moment> moments{
        {0.10, 1, {1, 1, 1, 1}},
        {0.45, 1, {1, 1, 1, 2}},
        {0.55, 1, {2, 1, 1, 2}},
        {0.65, 1, {2, 1, 2, 2}},
        {0.75, 1, {2, 2, 2, 2}},
        {0.85, 1, {2, 2, 2, 1}},
        {1.05, 2, {1, 2, 2, 1}},
        {2.90, 2, {2, 1, 1, 2}},
        {3.10, 1, {1, 1, 2, 2}},
    };
    // clang-format on
    atSeconds(moments, [&](const Moment& m) {
        EXPECT_EQ(cow->textureFile(), "cow/" + std::to_string(m.cow) + ".png");
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(fish_[k]->textureFile(), "lake scene/small fishes/" + std::to_string(k + 1) +
                                                   "/" + std::to_string(m.fish[k]) + ".png")
                << "fish " << k + 1;
    });
}

// --- locked before their time ----------------------------------------------------------------

TEST_F(LakeTest, StepButtonsItemsAndTheNextButtonAreLockedBeforeTheirTime) {
    startLake();
    // Drops whatever the start of the scene played, so that an empty list below really means the
    // locked touches made no sound.
    clearSounds();
    press(scissorsButton_);
    press(wasteButton_);
    press(next_);
    // Each item gets a full drag onto the boat, which is still at its start off the right side.
    // Neither the pick nor the touch with the boat may count yet.
    for (const engine::Sprite* item : waste_) {
        down(centre(item));
        move(centre(boat_));
        up(centre(boat_));
    }
    // Two seconds is long enough for the scissors' 1 s slide or the boat's 2 s slide to show, had
    // a locked button started one.
    advance(2.0);
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(replacements().empty());
    EXPECT_EQ(scissors_->position(), kScissorsStart);
    EXPECT_EQ(boat_->position(), kBoatStart);
    for (std::size_t k = 0; k < waste_.size(); ++k)
        EXPECT_EQ(waste_[k]->position(), kWasteHomes[k]);

    // The dirt button works once; pressed again it is disabled and plays nothing.
    press(dirtButton_);
    EXPECT_EQ(plays(kButtonSound), 1);
    EXPECT_FALSE(dirtButton_->isEnabled());
    EXPECT_EQ(dirtButton_->numberOfRunningActions(), 0u);
    // Stopping the pulse alone could leave the button at whatever size it had at that moment, so
    // the scale has to be back at 1 as well.
    EXPECT_FLOAT_EQ(dirtButton_->scale(), 1.0f);
    press(dirtButton_);
    EXPECT_EQ(plays(kButtonSound), 1);
    // While the vehicle works the next steps stay shut.
    advance(12.9);
    // This is 12.9 s after the press, 0.1 s before the scissors button opens at 13 s.
    press(scissorsButton_);
    press(wasteButton_);
    EXPECT_EQ(plays(kButtonSound), 1);
}

// --- dirty water -----------------------------------------------------------------------------

TEST_F(LakeTest, TheVehiclePumpsTheWaterAwayInThirteenSeconds) {
    startLake();
    press(dirtButton_);
    // The counts of sounds and stops in the table start from here, after the button's own sound.
    clearSounds();
    struct Moment {
        int frame;  // frames since the press
        Vec2 vehicle;
        float pipe;
        float water;
        int pumps;
        int stops;
    };
    // clang-format off
    const std::vector<Moment> moments{
        {90,  {782.73f, 425.00f},  0.0f, 1.0f, 0, 0},  // halfway in
        {180, {464.73f, 410.00f},  0.0f, 1.0f, 0, 0},  // arrived; the pipe starts down
        {210, {464.73f, 410.00f},  0.5f, 1.0f, 0, 0},
        {240, {464.73f, 410.00f},  1.0f, 1.0f, 1, 0},  // pumping starts
        {330, {464.73f, 410.00f},  1.0f, 0.5f, 1, 0},
        {420, {464.73f, 410.00f},  1.0f, 0.0f, 1, 0},
        {450, {464.73f, 410.00f},  1.0f, 0.0f, 1, 0},  // the pipe comes up
        {480, {464.73f, 410.00f},  0.5f, 0.0f, 1, 0},
        {510, {464.73f, 410.00f},  0.0f, 0.0f, 1, 0},
        {599, {464.73f, 410.00f},  0.0f, 0.0f, 1, 0},
        {600, {464.73f, 410.00f},  0.0f, 0.0f, 1, 1},  // every sound stops; off it goes
        {690, {100.0f, 425.00f},   0.0f, 0.0f, 1, 1},
        {780, {-264.73f, 440.00f}, 0.0f, 0.0f, 1, 1},
    };
    // clang-format on
    float stoppedAt = 0.0f;
    // The rows must stay in rising order. The row at frame 180 stores the tyre's angle in
    // stoppedAt, and the rows after it, up to 599, compare against it.
    atFrames(moments, [&](const Moment& m) {
        EXPECT_TRUE(near(vehicle_->position(), m.vehicle, 0.01f));
        EXPECT_NEAR(pipe_->scaleX(), m.pipe, 1e-4f);
        EXPECT_NEAR(pipe_->scaleY(), m.pipe, 1e-4f);
        EXPECT_NEAR(dirtyWater_->scale(), m.water, 1e-4f);
        EXPECT_EQ(plays(kPump), m.pumps);
        EXPECT_EQ(stopAlls(), m.stops);
        // The tyre stands still while the vehicle waits at the lake.
        if (m.frame == 180) stoppedAt = tyre_->rotation();
        if (m.frame > 180 && m.frame < 600) {
            EXPECT_EQ(tyre_->rotation(), stoppedAt);
        }
        // Only the last row may find the button open; at frame 690 the vehicle is still on its way
        // out. The sparkle comes together with the unlocking.
        EXPECT_EQ(scissorsButton_->isEnabled(), m.frame == 780);
        EXPECT_EQ(plays(kSparkle), m.frame == 780 ? 1 : 0);
    });
    // The pumping sound is a plain effect, not a loop.
    const auto pump = std::find_if(sounds().begin(), sounds().end(),
                                   [](const testing::SoundCall& s) { return s.file == kPump; });
    // The iterator is read on the next line, which would be undefined if the sound had not been
    // found.
    ASSERT_NE(pump, sounds().end());
    EXPECT_FALSE(pump->loop);
    EXPECT_EQ(scissorsButton_->numberOfRunningActions(), 1u);
    // One action, not two: the turning from the drive in must not still be running underneath that
    // of the drive out.
    EXPECT_EQ(tyre_->numberOfRunningActions(), 1u);
}

TEST_F(LakeTest, TheTyreTurnsHalfARoundASecondWhileTheVehicleDrives) {
    startLake();
    press(dirtButton_);
    struct Moment {
        int frame;
        float degrees;
    };
    // Half a round a second is 3 degrees a frame. At frame 150 that makes 450, which reads as 90
    // because the angle begins again after a full round. All rows lie before frame 180, where the
    // vehicle arrives and the tyre stops.
    const std::vector<Moment> moments{{30, 90.0f}, {60, 180.0f}, {90, 270.0f}, {150, 90.0f}};
    atFrames(moments, [&](const Moment& m) { EXPECT_NEAR(tyre_->rotation(), m.degrees, 1e-3f); });
}

// --- net -------------------------------------------------------------------------------------

TEST_F(LakeTest, ScissorsReleasedShortGoHomeWithTheirSound) {
    startLake();
    pumpAway();
    bringScissors();
    clearSounds();
    down(centre(scissors_));
    EXPECT_EQ(plays(kClick), 1);
    // The scissors' position becomes exactly the finger's, with no offset kept from where they
    // were picked up. The point is also clear of the net, so the release counts as short.
    move(kEmpty);
    EXPECT_EQ(scissors_->position(), kEmpty);
    up(kEmpty);
    EXPECT_EQ(plays(kBack), 1);
    // No frame has run since the release, so the way home is a jump and not a slide.
    EXPECT_EQ(scissors_->position(), kScissorsHome);
    EXPECT_TRUE(net_->isVisible());
    EXPECT_TRUE(looping().empty());
    // Any number of tries.
    down(centre(scissors_));
    // A release without any move takes the same way home: both the pick sound and the back sound
    // play once more.
    up(centre(scissors_));
    EXPECT_EQ(plays(kClick), 2);
    EXPECT_EQ(plays(kBack), 2);
}

TEST_F(LakeTest, OnlyNetHalfBsBoxCutsNotTheWholeNets) {
    startLake();
    pumpAway();
    bringScissors();
    // The third argument names the node to stay clear of: a spot where the scissors overlap the
    // whole net but not half B. The two ASSERTs below confirm this, since without it the test
    // would prove nothing.
    const Vec2 onNetOnly = pointTouching(scissors_, net_, halfB_);
    down(centre(scissors_));
    move(onNetOnly);
    ASSERT_TRUE(overlaps(scissors_, net_));
    ASSERT_FALSE(overlaps(scissors_, halfB_));
    EXPECT_TRUE(net_->isVisible());
    EXPECT_EQ(loops(kCutting), 0);
    EXPECT_EQ(scissors_->numberOfRunningActions(), 0u);

    // One unit onto the hidden half B is enough.
    move(pointTouching(scissors_, halfB_, nullptr));
    EXPECT_EQ(loops(kCutting), 1);
    // Starting the cut does not show the half; it appears only when the net falls apart 6 s later.
    EXPECT_FALSE(halfB_->isVisible());
    EXPECT_EQ(scissors_->numberOfRunningActions(), 2u);  // the path and the snipping
}

TEST_F(LakeTest, TheCutRunsSixSecondsThenTheNetFallsApartAndTheFishSwim) {
    startLake();
    pumpAway();
    bringScissors();
    // Kept from before the cut, because the drift is later measured from these places.
    const Vec2 halfA = halfA_->position();
    const Vec2 halfB = halfB_->position();
    startCut();
    // Clears the record of played sounds, not the running loops: the table below still expects the
    // cutting loop to be on.
    clearSounds();
    // Cut: the finger is gone and touches no longer pick the scissors.
    down(centre(scissors_));
    up(centre(scissors_));
    EXPECT_EQ(plays(kClick), 0);
    EXPECT_EQ(plays(kBack), 0);

    struct Moment {
        int frame;  // frames since the cut began
        Vec2 scissors;
        bool netWhole;
        bool cutting;
    };
    // clang-format off
    const std::vector<Moment> moments{
        {60,  {752.11f, 32.00f},   true,  true},
        {210, {512.11f, 133.00f},  true,  true},
        {359, {273.71f, 233.33f},  true,  true},
        {360, {272.11f, 234.00f},  false, false},  // the net-cut call-back
        {420, {-125.07f, 212.00f}, false, false},
    };
    // clang-format on
    atFrames(moments, [&](const Moment& m) {
        EXPECT_TRUE(near(scissors_->position(), m.scissors, 0.01f));
        EXPECT_EQ(net_->isVisible(), m.netWhole);
        EXPECT_EQ(halfA_->isVisible(), !m.netWhole);
        EXPECT_EQ(halfB_->isVisible(), !m.netWhole);
        EXPECT_EQ(loops(kCutting), m.cutting ? 1 : 0);
        // The loop ends through a stop of all sounds, so the sparkle has to be played after that
        // stop or it would be cut off too.
        EXPECT_EQ(stopAlls(), m.cutting ? 0 : 1);
        EXPECT_EQ(plays(kSparkle), m.cutting ? 0 : 1);
    });
    // The halves have drifted 100 apart each way; they fade in the next second.
    EXPECT_TRUE(near(halfA_->position(), halfA - Vec2{100.0f, 100.0f}));
    EXPECT_TRUE(near(halfB_->position(), halfB + Vec2{100.0f, 100.0f}));
    // The fade ends at frame 480 after the cut began, which is the 8 s bringBoat() waits. One
    // frame earlier a straight fade still leaves about 255 / 60, roughly 4, so the opacity must be
    // above 0 and the button shut.
    frames(59);
    EXPECT_FALSE(wasteButton_->isEnabled());
    EXPECT_GT(halfA_->opacity(), 0);
    frames(1);
    EXPECT_EQ(halfA_->opacity(), 0);
    EXPECT_EQ(halfB_->opacity(), 0);
    EXPECT_TRUE(wasteButton_->isEnabled());
    EXPECT_EQ(wasteButton_->numberOfRunningActions(), 1u);
    // The snipping goes on, a picture each 0.2 s.
    const std::string picture(scissors_->textureFile());
    // Twelve frames are exactly one 0.2 s swap, wherever in its turn the picture was. Twice as
    // many would bring the same picture back and the comparison would fail.
    frames(12);
    EXPECT_NE(scissors_->textureFile(), picture);
    EXPECT_TRUE(scissors_->textureFile() == kScissors || scissors_->textureFile() == kSnip);
}

TEST_F(LakeTest, FreedFishSwimTheirOwnCycles) {
    startLake();
    pumpAway();
    bringScissors();
    startCut();
    advance(6.0);
    // Makes sure the call-back has run, since the frames in the table are counted from it.
    ASSERT_FALSE(net_->isVisible());
    struct Moment {
        int frame;  // frames since the net-cut call-back
        std::size_t fish;
        Vec2 at;
        bool flipped;
    };
    // A way back of 0 s is a jump, made in the frame the way out ends.
    // clang-format off
    const std::vector<Moment> moments{
        {1,    3, {532.84f, 160.00f},  true},   // fish 4 turns at once and heads right
        {1,    0, {379.04f, 178.00f},  false},  // the others head left
        {600,  1, {344.23f, 72.00f},   false},
        {900,  0, {-60.39f, 170.00f},  true},
        {1200, 2, {1016.23f, 296.00f}, false},
        {1200, 3, {1038.20f, 176.00f}, false},
        {1500, 1, {1016.23f, 42.00f},  false},
        {1800, 0, {1016.23f, 220.00f}, false},
    };
    // clang-format on
    atFrames(moments, [&](const Moment& m) {
        SCOPED_TRACE("fish " + std::to_string(m.fish + 1));
        // In one frame fish 1 and fish 4 cover less than half a unit on average, so the rows for
        // frame 1 can simply name the starting places within this tolerance.
        EXPECT_TRUE(near(fish_[m.fish]->position(), m.at, 1.0f));
        EXPECT_EQ(fish_[m.fish]->isFlippedX(), m.flipped);
    });
}

// --- waste -----------------------------------------------------------------------------------

TEST_F(LakeTest, ItemsOpenOnlyWhenTheBoatHasArrived) {
    startLake();
    pumpAway();
    bringScissors();
    startCut();
    advance(8.0);
    press(wasteButton_);
    EXPECT_FALSE(wasteButton_->isEnabled());
    EXPECT_EQ(wasteButton_->numberOfRunningActions(), 0u);
    // With the single frame below this makes 120, the boat's 2 s way in. One frame before it
    // arrives the items must still ignore a touch.
    frames(119);
    clearSounds();
    down(centre(waste_[0]));
    up(centre(waste_[0]));
    EXPECT_TRUE(sounds().empty());
    frames(1);
    EXPECT_TRUE(near(boat_->position(), kBoatAtLoading));
    for (std::size_t k = 0; k < waste_.size(); ++k) {
        SCOPED_TRACE(k + 1);
        // Cleared for every item, so each must give exactly one pick and one return by itself, and
        // an item that stays shut cannot hide behind the others.
        clearSounds();
        down(centre(waste_[k]));
        EXPECT_EQ(plays(kClick), 1);
        up(centre(waste_[k]));
        EXPECT_EQ(plays(kBack), 1);
    }
}

TEST_F(LakeTest, AnItemReleasedAwayGoesHomeAndALoadedOneStaysOnBoard) {
    startLake();
    bringBoat();
    clearSounds();
    down(centre(waste_[2]));
    move(kEmpty);
    EXPECT_EQ(waste_[2]->position(), kEmpty);
    up(kEmpty);
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_EQ(waste_[2]->position(), kWasteHomes[2]);
    // An item let go away from the boat stays a child of the layer; only loading changes its
    // parent.
    EXPECT_EQ(waste_[2]->parent(), layer());

    // Touching the boat loads it: behind the boat's picture, sliding in 0.8 s.
    down(centre(waste_[2]));
    // The item goes on board during this move, with the finger still down. Its position is in the
    // boat's space from then on, which is why the numbers below look unlike the layer's.
    move(pointTouching(waste_[2], boat_, nullptr));
    EXPECT_EQ(waste_[2]->parent(), boat_);
    EXPECT_EQ(waste_[2]->localZOrder(), -5);
    EXPECT_EQ(waste_[2]->position(), (Vec2{108.17f, 126.00f}));
    EXPECT_EQ(plays(kSparkle), 1);
    // The finger is still down but no longer holds the item. The move and the release must do
    // nothing, so the back sound stays at the one from the earlier release.
    move(kEmpty);
    up(kEmpty);
    EXPECT_EQ(plays(kBack), 1);
    frames(48);
    EXPECT_TRUE(near(waste_[2]->position(), {177.46f, 76.00f}));

    // On board it cannot be picked again.
    clearSounds();
    down(centre(waste_[2]));
    move(kEmpty);
    up(kEmpty);
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(waste_[2]->parent(), boat_);
    // One item of seven is on board, which is not enough to show the next button.
    EXPECT_FALSE(next_->isVisible());
}

TEST_F(LakeTest, ATouchOnTwoOverlappingItemsCarriesBothAndEachLoadsByItself) {
    // Item 1 wide enough to lie under item 6.
    overridePicture("lake scene/waste/waste/1.png", 560, 70);
    // The override has to come before the start, as the scene makes its sprites then. Item 1 is
    // centred at (280.56, 298), so 560 by 70 reaches from x 0.56 to 560.56 and from y 263 to 333,
    // which takes in item 6 at (518.87, 306).
    startLake();
    bringBoat();
    const Vec2 both = centre(waste_[5]);
    ASSERT_TRUE(waste_[0]->worldBoundingBox().containsPoint(both));
    clearSounds();
    down(both);
    // Exactly two: both items answer the one touch, and no third lies at that point.
    EXPECT_EQ(plays(kClick), 2);
    move(kEmpty);
    EXPECT_EQ(waste_[0]->position(), kEmpty);
    EXPECT_EQ(waste_[5]->position(), kEmpty);
    up(kEmpty);
    EXPECT_EQ(plays(kBack), 2);
    EXPECT_EQ(waste_[0]->position(), kWasteHomes[0]);
    EXPECT_EQ(waste_[5]->position(), kWasteHomes[5]);

    down(both);
    move(centre(boat_));
    EXPECT_EQ(waste_[0]->parent(), boat_);
    EXPECT_EQ(waste_[5]->parent(), boat_);
    EXPECT_EQ(plays(kSparkle), 2);
    up(centre(boat_));
    // Still the two from the first drag: with both items loaded during the move, this release has
    // nothing left to send home.
    EXPECT_EQ(plays(kBack), 2);
}

// --- the whole activity ----------------------------------------------------------------------

TEST_F(LakeTest, PlayedToTheEndMarksTheLakeAndReturnsToTheMap) {
    startLake();
    // Every button, the next one included, plays the press sound before anything else.
    auto pressFirst = [&](engine::MenuItemImage* b) {
        // Cleared before each press so that the first entry in the list belongs to this button.
        clearSounds();
        press(b);
        // Reading the front of an empty list would be undefined, so a silent button has to stop
        // the check here.
        ASSERT_FALSE(sounds().empty());
        EXPECT_EQ(sounds().front().file, kButtonSound);
        EXPECT_EQ(plays(kButtonSound), 1);
    };
    pressFirst(dirtButton_);
    advance(13.0);
    pressFirst(scissorsButton_);
    advance(1.0);
    startCut();
    advance(8.0);
    pressFirst(wasteButton_);
    advance(2.0);
    for (std::size_t k = 0; k < waste_.size(); ++k) {
        SCOPED_TRACE(k + 1);
        // Checked before each load, so the button must still be hidden with six items on board and
        // appear only with the seventh.
        EXPECT_FALSE(next_->isVisible());
        load(k);
    }
    EXPECT_TRUE(next_->isVisible());
    // The one action is the boat's way out, its wait included; a second one would mean the
    // departure had been started twice.
    EXPECT_EQ(boat_->numberOfRunningActions(), 1u);
    // Once only: further touches do not send the boat again.
    down(kEmpty);
    move({500.0f, 500.0f});
    up({500.0f, 500.0f});
    EXPECT_EQ(boat_->numberOfRunningActions(), 1u);

    // The boat waits 1 s, then sails off with the items in 3 s.
    advance(1.0);
    EXPECT_TRUE(near(boat_->position(), kBoatAtLoading));
    advance(3.0);
    EXPECT_TRUE(near(boat_->position(), {-201.13f, 54.00f}));
    // The items stay children of the boat, and that is what carries them along without any
    // movement of their own.
    for (const engine::Sprite* item : waste_) EXPECT_EQ(item->parent(), boat_);
    // Loading everything and the boat's leaving do not end the scene; only the next button does.
    EXPECT_TRUE(replacements().empty());

    pressFirst(next_);
    // Both values are the reverse of what startLake() set, so the exit itself must have written
    // them.
    EXPECT_TRUE(LakeScene::LakePlayed);
    EXPECT_FALSE(MainScene::gameStart);
    expectLeftForMap();
}

}  // namespace
}  // namespace dalewick
