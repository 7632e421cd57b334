// The home repair played as a child plays it: colours, the pipe window, the scissors and the way
// back to the map.
#include "scenes/activities/home_repairing/home_repairing_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "activity_harness.h"
#include "scenes/navigation/main_scene.h"

namespace dalewick {
namespace {

using engine::Vec2;
using testing::near;

constexpr const char* kClick = "Sounds/click.mp3";
constexpr const char* kBack = "Sounds/tool_back_to_place.mp3";
constexpr const char* kSparkle = "Sounds/sparkle.mp3";
constexpr const char* kButtonSound = "Sounds/button_press 2.mp3";
constexpr const char* kCutting = "Sounds/scissor cutting sound.mp3";
// The resting picture, by which startHome finds the scissors. While they snip, the sprite swaps
// between this picture and kSnip, so a lookup by file name is dependable only before the trimming
// begins.
constexpr const char* kScissors = "home repairing/house/scissor/2.png";
constexpr const char* kSnip = "home repairing/house/scissor/1.png";
// The scissors button brings the scissors from here to kScissorsHome, 700 units to the left at the
// same height, in 60 frames. Halfway, at frame 30, they are at x = 914.51.
constexpr Vec2 kScissorsStart{1264.51f, 70.00f};
constexpr Vec2 kScissorsHome{564.51f, 70.00f};
constexpr Vec2 kScissorsAway{1093.52f, 128.00f};
constexpr Vec2 kEmpty{400.0f, 600.0f};  // a point nothing can be picked at, window open or not
constexpr std::size_t kPieces = HomeRepairingScene::kPieces;
// Tray places are in the window's own coordinates, while kMarkers are in the layer's. The two
// can't be compared directly: a carried piece is a child of the layer, and a piece at rest is a
// child of the window.
constexpr std::array<Vec2, kPieces> kTray{{{143.66f, 102.00f},
                                           {238.31f, 102.00f},
                                           {354.93f, 100.00f},
                                           {480.00f, 98.00f},
                                           {557.75f, 100.00f}}};
constexpr std::array<Vec2, kPieces> kMarkers{{{474.93f, 430.00f},
                                              {339.72f, 420.00f},
                                              {402.25f, 390.00f},
                                              {625.35f, 458.00f},
                                              {486.76f, 292.00f}}};
// Where a piece is put, in window coordinates, at the moment it fits. It then slides 10 units
// along both axes to its place in kSettled; piece 0 goes from (334.79, 372.50) to (344.79,
// 382.50).
constexpr std::array<Vec2, kPieces> kFitted{{{334.79f, 372.50f},
                                             {216.20f, 386.00f},
                                             {258.73f, 354.00f},
                                             {478.45f, 404.00f},
                                             {361.55f, 234.00f}}};
constexpr std::array<Vec2, kPieces> kSettled{{{344.79f, 382.50f},
                                              {206.20f, 376.00f},
                                              {268.73f, 344.00f},
                                              {488.45f, 414.00f},
                                              {351.55f, 244.00f}}};

// Piece indexes start at 0 but the picture numbers start at 2, so k = 0 gives 2.png and k = 4
// gives 6.png.
std::string pieceFile(std::size_t k) {
    return "home repairing/pipe/" + std::to_string(k + 2) + ".png";
}

// Fixture for the home scene. A test calls startHome first, which starts the scene and looks up
// the nodes, then uses the helpers to reach a given state. The helpers act through touches, button
// presses and elapsed frames, as a player would, and assert the state they promise. Frames run at
// 60 to the second. Sound counts run from the last clearSounds, so a test clears them before
// counting.
class HomeRepairingTest : public testing::ActivityHarness {
  public:
    // Called by the tests themselves and not from a set-up hook, because a test may have to
    // replace pictures before the scene is built. It returns void because the ASSERT_ macros need
    // that.
    void startHome() {
        // Both flags are static and outlive a scene. They are set to the opposite of what leaving
        // writes, so the leaving tests can see each of them change.
        HomeRepairingScene::HomePlayed = false;
        MainScene::gameStart = true;
        start<HomeRepairingScene>();
        window_ = sprite("home repairing/pipe/window.png");
        scissors_ = sprite(kScissors);
        smallTree_ = sprite("home repairing/small-tree.png");
        trimmedTree_ = sprite("home repairing/tree after cutting.png");
        arrow_ = sprite("arrow.png");
        upperPipe_ = sprite("home repairing/house/pipe-1.png");
        lowerPipe_ = sprite("home repairing/house/pipe-2.png");
        wholePipe_ = sprite("home repairing/house/pipe.png");
        roofButton_ = button("home repairing/house/buttons/roof-color-button.png");
        wallButton_ = button("home repairing/house/buttons/wall-color-button.png");
        fenceButton_ = button("home repairing/house/buttons/fence-color-button.png");
        pipeButton_ = button("home repairing/house/buttons/pipe-button.png");
        scissorsButton_ = button("home repairing/house/buttons/scissor-button.png");
        next_ = button("next.png");
        std::vector<const engine::Node*> all{
            window_,      scissors_,   smallTree_,      trimmedTree_, arrow_,
            upperPipe_,   lowerPipe_,  wholePipe_,      roofButton_,  wallButton_,
            fenceButton_, pipeButton_, scissorsButton_, next_};
        // The window holds the pieces; the markers, with the same pictures, lie on the layer.
        for (std::size_t k = 0; k < kPieces; ++k) {
            // A piece and its marker share a file name, so the index tells them apart: 0 is the
            // match inside the window, 1 the one on the layer. The parent check at the end of this
            // helper guards that order.
            pieces_[k] = sprite(pieceFile(k), 0);
            markers_[k] = sprite(pieceFile(k), 1);
            all.push_back(pieces_[k]);
            all.push_back(markers_[k]);
        }
        for (const engine::Node* n : all) ASSERT_NE(n, nullptr);
        ASSERT_EQ(pieces_[0]->parent(), window_);
    }

    void openWindow() {
        press(pipeButton_);
        // The opening takes 30 frames: 18 to grow from 0 to 1.2 and 12 to fall back to 1.0. Pieces
        // are at their true size and place only after that.
        frames(30);
        ASSERT_FLOAT_EQ(window_->scale(), 1.0f);
    }
    // Carries piece k from wherever it is towards its marker; it fits on the way.
    void fit(std::size_t k) {
        // Needs the window open, since the piece's centre is read from where it is on the screen
        // at that moment. The fit happens during the glide, so the release at the end has nothing
        // left to drop.
        const Vec2 from = centre(pieces_[k]);
        down(from);
        glide(from, kMarkers[k]);
        up(kMarkers[k]);
        ASSERT_EQ(pieces_[k]->parent(), window_);
    }
    void repairPipe() {
        openWindow();
        for (std::size_t k = 0; k < kPieces; ++k) fit(k);
        // The last fit is followed by 60 frames of waiting, 12 of swelling to 1.2 and 6 of
        // shutting to 0. Stopping any earlier would leave the window partly open, and the scissors
        // button ignores presses until it is shut.
        frames(60 + 18);  // the window closes by itself
        ASSERT_EQ(window_->scale(), 0.0f);
    }
    void bringScissors() {
        press(scissorsButton_);
        frames(60);
        ASSERT_TRUE(near(scissors_->position(), kScissorsHome));
    }
    // Drags the scissors onto the small tree until the trimming begins.
    void startTrimming() {
        // The scissors must already be at kScissorsHome. The cutting sound starts when they touch
        // the tree, before the finger lifts. The check for exactly one play counts from the last
        // clearSounds, so an earlier trimming in the same count would fail it.
        const Vec2 from = centre(scissors_);
        down(from);
        glide(from, centre(smallTree_));
        up(centre(smallTree_));
        ASSERT_EQ(plays(kCutting), 1);
    }
    void bringScissorsAndTrim() {
        bringScissors();
        startTrimming();
        // The cutting loop stops 366 frames after the touch, so 120 frames leave the scissors in
        // the middle of their round with the sound still looping.
        frames(120);
    }
    // A carried piece becomes a child of the layer and returns to the window when it fits or is
    // released, so the parent tells whether it is being carried.
    bool windowHolds(std::size_t k) const { return pieces_[k]->parent() == window_; }
    // Where the tray pieces lie in the design space once the window is open.
    Vec2 openTrayPoint(std::size_t k) const {
        // Worked out from the unscaled content size, because a closed window has scale 0 and
        // asking a piece for its centre would give the window's own point. The window's position
        // is its middle, so half the size is taken off to reach the corner from which kTray is
        // measured.
        const engine::Size size = window_->contentSize();
        return window_->position() - Vec2{size.width / 2, size.height / 2} + kTray[k];
    }

    // Plain pointers into the scene's node tree, filled by startHome and not owned here. They are
    // null until then.
    engine::Sprite* window_ = nullptr;
    engine::Sprite* scissors_ = nullptr;
    engine::Sprite* smallTree_ = nullptr;
    engine::Sprite* trimmedTree_ = nullptr;
    engine::Sprite* arrow_ = nullptr;
    engine::Sprite* upperPipe_ = nullptr;
    engine::Sprite* lowerPipe_ = nullptr;
    engine::Sprite* wholePipe_ = nullptr;
    std::array<engine::Sprite*, kPieces> pieces_{};
    std::array<engine::Sprite*, kPieces> markers_{};
    engine::MenuItemImage* roofButton_ = nullptr;
    engine::MenuItemImage* wallButton_ = nullptr;
    engine::MenuItemImage* fenceButton_ = nullptr;
    engine::MenuItemImage* pipeButton_ = nullptr;
    engine::MenuItemImage* scissorsButton_ = nullptr;
    engine::MenuItemImage* next_ = nullptr;
};

// --- build -----------------------------------------------------------------------------------

TEST_F(HomeRepairingTest, BuildsEveryNodeInLayoutOrderWithTheBannerShown) {
    startHome();
    // The default anchor, written out in the rows that must go on to set the flags after it.
    const Vec2 c{0.5f, 0.5f};
    // clang-format off
    const std::vector<testing::LayoutRow> rows{
        {"home repairing/grass.png", {480.00f, 354.00f}, 1},
        {"home repairing/sky.png", {480.00f, 438.00f}, 0},
        {"home repairing/grass-2.png", {480.00f, 132.00f}, 0},
        {"main/cloud-2.png", {-50.87f, 592.00f}, 2, 0.8f},
        {"main/cloud.png", {-250.92f, 570.00f}, 2, 0.8f},
        {"main/cloud-2.png", {-300.79f, 580.00f}, 2, 0.8f},
        {"home repairing/fence.png", {796.06f, 272.00f}, 3},
        {"home repairing/fence-2.png", {480.00f, 32.00f}, 20},
        {"tree-1.png", {895.77f, 366.00f}, 5},
        {"leaf.png", {872.11f, 276.00f}, 5, 1.0f, {0.5f, 0.1f}},
        {"home repairing/small-tree.png", {806.20f, 168.00f}, 5},
        {"home repairing/tree after cutting.png", {807.89f, 178.00f}, 5, 0.0f},
        {kScissors, kScissorsStart, 21, 0.5f},
        {"home repairing/house/Vector-Smart-Object3.png", {277.18f, 298.00f}, 4},
        {"home repairing/house/walls/1.png", {319.44f, 294.00f}, 5},
        {"home repairing/house/roof/1.png", {285.63f, 434.00f}, 6},
        {"home repairing/pipe/window.png", {480.0f, 320.0f}, 20, 0.0f},
        {"home repairing/pipe/2.png", kMarkers[0], 22, 1.0f, c, false, false},
        {"home repairing/pipe/3.png", kMarkers[1], 22, 1.0f, c, false, false},
        {"home repairing/pipe/4.png", kMarkers[2], 22, 1.0f, c, false, false},
        {"home repairing/pipe/5.png", kMarkers[3], 22, 1.0f, c, false, false},
        {"home repairing/pipe/6.png", kMarkers[4], 22, 1.0f, c, false, false},
        {"home repairing/house/pipe-1.png", {625.35f, 312.00f}, 10},
        {"home repairing/house/pipe-2.png", {623.66f, 218.00f}, 10},
        {"home repairing/house/pipe.png", {625.35f, 280.00f}, 10, 1.0f, c, false, false},
        {"menu", {0, 0}, 20, 1.0f, {0, 0}},
        {"arrow.png", {806.20f, 228.00f}, 20, 1.0f, c, false, false},
        {"Sounds/fW_Red.plist", {480.0f, 320.0f}, 22},
        {"main/bird1.png", {1024.23f, 498.00f}, 20},
    };
    // These positions are measured inside the window, so they are checked against window_ and not
    // the layer. The window's scale of 0 at the start does not affect them.
    const std::vector<testing::LayoutRow> inWindow{
        {"home repairing/pipe/look.png", {344.79f, 326.00f}, 21},
        {"home repairing/pipe/2.png", kTray[0], 22},
        {"home repairing/pipe/3.png", kTray[1], 22},
        {"home repairing/pipe/4.png", kTray[2], 22},
        {"home repairing/pipe/5.png", kTray[3], 22},
        {"home repairing/pipe/6.png", kTray[4], 22},
    };
    // clang-format on
    expectLayout(layer(), rows);
    expectLayout(window_, inWindow);
    EXPECT_EQ(host().count("showAddBanner"), 1u);
    EXPECT_EQ(host().count("hideAddBanner"), 0u);
    EXPECT_EQ(layer()->className(), "HomeRepairingScene");
    // The emitter is part of the layout from the start but must not be running before anything has
    // been coloured or fitted.
    EXPECT_FALSE(particles("Sounds/fW_Red.plist").front()->isActive());

    // The menu holds its buttons in the order roof, wall, fence, pipe, next, scissors.
    const std::vector<std::pair<engine::MenuItemImage*, Vec2>> buttons{
        {roofButton_, {82.83f, 476.00f}},  {wallButton_, {82.83f, 374.00f}},
        {fenceButton_, {82.83f, 270.00f}}, {pipeButton_, {82.21f, 160.00f}},
        {next_, {897.48f, 502.00f}},       {scissorsButton_, {82.83f, 54.00f}},
    };
    // The children are sorted by id so that the comparison rests on the order in which the buttons
    // were made, whatever order the menu keeps them in.
    std::vector<const engine::Node*> menuOrder;
    for (const auto& child : roofButton_->parent()->children()) menuOrder.push_back(child.get());
    std::sort(menuOrder.begin(), menuOrder.end(),
              [](auto* a, auto* b) { return a->id() < b->id(); });
    // An ASSERT, because the loop below indexes both lists by the same i and would run past the
    // shorter one.
    ASSERT_EQ(menuOrder.size(), buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menuOrder[i], buttons[i].first);
        EXPECT_EQ(buttons[i].first->position(), buttons[i].second);
        EXPECT_TRUE(buttons[i].first->isEnabled());
        EXPECT_TRUE(buttons[i].first->isVisible());
        EXPECT_EQ(buttons[i].first->numberOfRunningActions(), 0u);
    }
}

TEST_F(HomeRepairingTest, AmbientLoopsKeepTheirTimings) {
    startHome();
    engine::Sprite* leaf = sprite("leaf.png");
    engine::Sprite* bird = sprite("main/bird1.png");
    // Clouds A and C share one picture, so the index picks them out in layout order: 0 is the one
    // starting at x = -50.87, 1 the one starting at x = -300.79.
    const std::array<engine::Sprite*, 3> clouds{
        sprite("main/cloud-2.png", 0), sprite("main/cloud.png"), sprite("main/cloud-2.png", 1)};
    struct Moment {
        double at;
        float leafDegrees;
        float arrowX, arrowY;
    };
    // clang-format off
    const std::vector<Moment> moments{
        {0.5, -0.75f, 0.8f, 1.0f},
        {1.0, -1.5f, 1.0f, 0.8f},
        {2.0, -3.0f, 1.0f, 0.8f},
        {3.0, 0.0f, 1.0f, 0.8f},
        {4.0, 3.0f, 1.0f, 0.8f},
        {6.0, -3.0f, 1.0f, 0.8f},
        {6.5, -1.5f, 0.8f, 1.0f},
    };
    // clang-format on
    atSeconds(moments, [&](const Moment& m) {
        EXPECT_NEAR(leaf->rotation(), m.leafDegrees, 1e-2f);
        EXPECT_NEAR(arrow_->scaleX(), m.arrowX, 1e-3f);
        EXPECT_NEAR(arrow_->scaleY(), m.arrowY, 1e-3f);
    });
    // The arrow pulses while it is hidden.
    EXPECT_FALSE(arrow_->isVisible());

    // The bird crosses to the left edge in 20 s, jumps back and rests 10 s; the clouds drift
    // right for 50 s and jump back, cloud C below its start, and drifts from there.
    struct Flight {
        double at;
        Vec2 bird, cloudA, cloudB, cloudC;
    };
    // clang-format off
    const std::vector<Flight> flights{
        {10.0, {487.00f, 524.00f}, {-50.87f + 1451.74f * 0.2f, 592.00f}, {-250.92f + 1451.84f * 0.2f, 570.00f}, {-300.79f + 1301.58f * 0.2f, 580.00f}},
        {20.0, {1024.23f, 498.00f}, {-50.87f + 1451.74f * 0.4f, 592.00f}, {-250.92f + 1451.84f * 0.4f, 570.00f}, {-300.79f + 1301.58f * 0.4f, 580.00f}},
        {25.0, {1024.23f, 498.00f}, {675.00f, 592.00f}, {475.00f, 570.00f}, {350.00f, 580.00f}},
        {40.0, {487.00f, 524.00f}, {-50.87f + 1451.74f * 0.8f, 592.00f}, {-250.92f + 1451.84f * 0.8f, 570.00f}, {-300.79f + 1301.58f * 0.8f, 580.00f}},
        {50.0, {1024.23f, 498.00f}, {-50.87f, 592.00f}, {-250.92f, 570.00f}, {-400.92f, 570.00f}},
        {75.0, {218.385f, 537.00f}, {675.00f, 592.00f}, {475.00f, 570.00f}, {299.935f, 575.00f}},
    };
    // clang-format on
    atSeconds(flights, [&](const Flight& f) {
        EXPECT_TRUE(near(bird->position(), f.bird, 0.05f));
        EXPECT_TRUE(near(clouds[0]->position(), f.cloudA, 0.05f));
        EXPECT_TRUE(near(clouds[1]->position(), f.cloudB, 0.05f));
        EXPECT_TRUE(near(clouds[2]->position(), f.cloudC, 0.05f));
    });
}

TEST_F(HomeRepairingTest, BirdWingsBeatEveryFifthOfASecond) {
    startHome();
    engine::Sprite* bird = sprite("main/bird1.png");
    struct Moment {
        int frame;
        const char* picture;
    };
    // The picture changes every 12 frames, a fifth of a second at 60 frames a second. Checking the
    // frame before each change as well as the change itself catches a beat that comes even one
    // frame early or late.
    const std::vector<Moment> moments{{1, "main/bird1.png"},
                                      {11, "main/bird1.png"},
                                      {12, "main/bird2.png"},
                                      {23, "main/bird2.png"},
                                      {24, "main/bird1.png"}};
    atFrames(moments, [&](const Moment& m) { EXPECT_EQ(bird->textureFile(), m.picture); });
}

// --- colours ---------------------------------------------------------------------------------

TEST_F(HomeRepairingTest, EachColourButtonCyclesSixPicturesWithASparkleEachPress) {
    startHome();
    // A button may repaint several sprites in step: the fence button changes the front and the
    // back fence together. Their starting pictures lie outside the numbered folders yet count as
    // number 1, so the first press gives 2.png.
    struct Case {
        engine::MenuItemImage* button;
        std::vector<std::pair<const char*, const char*>> shows;  // start picture, numbered set
    };
    const std::vector<Case> cases{
        {roofButton_, {{"home repairing/house/roof/1.png", "home repairing/house/roof/"}}},
        {wallButton_, {{"home repairing/house/walls/1.png", "home repairing/house/walls/"}}},
        {fenceButton_,
         {{"home repairing/fence.png", "home repairing/fence color/"},
          {"home repairing/fence-2.png", "home repairing/fence 2 color/"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows.front().second);
        std::vector<engine::Sprite*> shown;
        // Looked up before the first press, while each sprite still shows its starting picture,
        // and kept, because the file name changes with the presses.
        for (const auto& [first, set] : c.shows) shown.push_back(sprite(first));
        for (const engine::Sprite* s : shown) ASSERT_NE(s, nullptr);
        clearSounds();
        // Seven presses show 2, 3, 4, 5, 6, 1, 2. That covers the wrap and one step beyond it,
        // where a counter that failed to restart would show.
        for (int n = 1; n <= 7; ++n) {
            SCOPED_TRACE("press " + std::to_string(n));
            press(c.button);
            // The first press shows picture 2; the sixth brings picture 1 back.
            const int number = n % 6 + 1;
            for (std::size_t i = 0; i < shown.size(); ++i)
                EXPECT_EQ(shown[i]->textureFile(),
                          c.shows[i].second + std::to_string(number) + ".png");
            EXPECT_EQ(plays(kSparkle), n);
            EXPECT_EQ(plays(kButtonSound), n);
            EXPECT_TRUE(c.button->isEnabled());
        }
    }
}

// --- pipe repair -----------------------------------------------------------------------------

TEST_F(HomeRepairingTest, ThePipeRepairPlayedToTheEnd) {
    startHome();
    clearSounds();
    press(pipeButton_);
    EXPECT_EQ(plays(kButtonSound), 1);
    EXPECT_EQ(plays("Sounds/pop_up_open.mp3"), 1);
    EXPECT_FALSE(pipeButton_->isEnabled());
    struct Opening {
        int frame;
        float scale;
    };
    // Growing from 0 to 1.2 takes 18 frames, so frame 9 is at 0.6. Settling from 1.2 to 1.0 takes
    // 12, so frame 24 is at 1.1.
    atFrames(std::vector<Opening>{{9, 0.6f}, {18, 1.2f}, {24, 1.1f}, {30, 1.0f}},
             [&](const Opening& m) { EXPECT_NEAR(window_->scale(), m.scale, 1e-4f); });

    for (std::size_t k = 0; k < kPieces; ++k) {
        SCOPED_TRACE("piece " + std::to_string(k + 2));
        clearSounds();
        const Vec2 from = centre(pieces_[k]);
        down(from);
        EXPECT_EQ(plays(kClick), 1);
        // Carried out of the window onto the layer, over everything in the window.
        move(from + Vec2{0.0f, 10.0f});
        EXPECT_EQ(pieces_[k]->parent(), layer());
        EXPECT_EQ(pieces_[k]->localZOrder(), 22);
        EXPECT_EQ(pieces_[k]->position(), (from + Vec2{0.0f, 10.0f}));
        // One jump straight onto the marker is enough; the fit is judged where the piece is now,
        // during the move, without waiting for the release.
        move(kMarkers[k]);
        // Fitted: back in the window at its fitted place, settling there in 0.5 s.
        EXPECT_TRUE(windowHolds(k));
        EXPECT_EQ(pieces_[k]->localZOrder(), 22);
        EXPECT_EQ(pieces_[k]->position(), kFitted[k]);
        EXPECT_EQ(plays(kSparkle), 1);
        // The same touch goes on and ends elsewhere: the fitted piece stays.
        move(kEmpty);
        up(kEmpty);
        EXPECT_EQ(plays(kBack), 0);
        frames(30);
        EXPECT_TRUE(near(pieces_[k]->position(), kSettled[k]));
        // The whole pipe appears with the fifth piece and not before, so the expected value is
        // true in the last round alone.
        EXPECT_EQ(wholePipe_->isVisible(), k + 1 == kPieces);
    }
    // The closing sound is heard within 30 frames of the last fit, while the window still stands
    // at full size. It must not be played a second time when the window really shuts.
    EXPECT_EQ(plays("Sounds/pop_up_close.mp3"), 1);
    EXPECT_FALSE(upperPipe_->isVisible());
    EXPECT_FALSE(lowerPipe_->isVisible());
    EXPECT_TRUE(wholePipe_->isVisible());
    // The window waits 1 s from the last fit, swells to 1.2 and shuts. (30 frames have gone.)
    struct Closing {
        int frame;
        float scale;
    };
    // Added to the 30 frames already spent, these fall 60, 72, 75 and 78 frames after the last
    // fit. Frame 45 is halfway through the 6-frame fall from 1.2 to 0, hence 0.6.
    atFrames(std::vector<Closing>{{30, 1.0f}, {42, 1.2f}, {45, 0.6f}, {48, 0.0f}},
             [&](const Closing& m) { EXPECT_NEAR(window_->scale(), m.scale, 1e-4f); });
    EXPECT_EQ(window_->scale(), 0.0f);
    // The button stays disabled after the window has shut, so the repair can't be started again.
    EXPECT_FALSE(pipeButton_->isEnabled());
    EXPECT_EQ(plays("Sounds/pop_up_close.mp3"), 1);

    // A fitted piece can no longer be picked, the window open or shut.
    clearSounds();
    down(window_->convertToWorldSpace(kSettled[0]));
    up(window_->convertToWorldSpace(kSettled[0]));
    EXPECT_TRUE(sounds().empty());
}

TEST_F(HomeRepairingTest, APieceReleasedOffItsMarkerGoesBackToItsTray) {
    startHome();
    openWindow();
    const std::size_t k = 2;  // piece 4
    const Vec2 tray = centre(pieces_[k]);
    // Near its marker, but with the marker just outside its box; and over another piece's.
    const float halfWidth = pieces_[k]->worldBoundingBox().width / 2;
    // A piece fits when its own marker's point lies inside its box. With a box 60 wide, the first
    // drop puts the centre at 402.25 + 31 = 433.25 and the left edge at 403.25, one unit past the
    // marker. The second drop shows that another piece's marker does not count.
    const std::vector<Vec2> drops{
        {kMarkers[k].x + halfWidth + 1.0f, kMarkers[k].y}, kMarkers[1], kEmpty};
    for (Vec2 drop : drops) {
        SCOPED_TRACE(std::to_string(drop.x) + ", " + std::to_string(drop.y));
        clearSounds();
        down(centre(pieces_[k]));
        EXPECT_EQ(plays(kClick), 1);
        move(drop);
        EXPECT_EQ(pieces_[k]->parent(), layer());
        up(drop);
        EXPECT_EQ(plays(kBack), 1);
        EXPECT_EQ(plays(kSparkle), 0);
        EXPECT_TRUE(windowHolds(k));
        EXPECT_EQ(pieces_[k]->localZOrder(), 22);
        EXPECT_EQ(pieces_[k]->position(), kTray[k]);
        EXPECT_EQ(centre(pieces_[k]), tray);
        // No longer held: the next touch elsewhere does not carry it.
        down(kEmpty);
        move({700.0f, 500.0f});
        up({700.0f, 500.0f});
        EXPECT_EQ(pieces_[k]->position(), kTray[k]);
        EXPECT_EQ(plays(kBack), 1);
    }
    // Just inside its box, the marker fits it.
    down(centre(pieces_[k]));
    move({kMarkers[k].x + halfWidth - 0.5f, kMarkers[k].y});
    EXPECT_EQ(pieces_[k]->position(), kFitted[k]);
    up(kEmpty);
}

TEST_F(HomeRepairingTest, OneTouchOnTwoOverlappingPiecesCarriesBothAndEachEndsByItself) {
    // Pieces 5 and 6 wide enough to overlap on the tray.
    overridePicture("home repairing/pipe/5.png", 120, 90);
    overridePicture("home repairing/pipe/6.png", 120, 90);
    startHome();
    openWindow();
    // The two tray places are 77.75 apart. With boxes 120 wide, in window coordinates, piece 5
    // covers 420 to 540 and piece 6 covers 497.75 to 617.75, so the midpoint at 518.88 lies in
    // both.
    const Vec2 between = (centre(pieces_[3]) + centre(pieces_[4])) * 0.5f;
    ASSERT_TRUE(pieces_[3]->worldBoundingBox().containsPoint(between));
    ASSERT_TRUE(pieces_[4]->worldBoundingBox().containsPoint(between));
    clearSounds();
    down(between);
    EXPECT_EQ(plays(kClick), 2);
    move({700.0f, 300.0f});
    // Both pieces are centred on the finger and do not keep the distance they had from it on the
    // tray.
    EXPECT_EQ(pieces_[3]->position(), (Vec2{700.0f, 300.0f}));
    EXPECT_EQ(pieces_[4]->position(), (Vec2{700.0f, 300.0f}));
    // Over piece 5's marker only piece 5 fits; piece 6 follows on and goes home at the end.
    move(kMarkers[3]);
    EXPECT_EQ(pieces_[3]->position(), kFitted[3]);
    EXPECT_EQ(pieces_[4]->position(), kMarkers[3]);
    up(kMarkers[3]);
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_TRUE(windowHolds(4));
    EXPECT_EQ(pieces_[4]->position(), kTray[4]);
}

TEST_F(HomeRepairingTest, NoPieceCanBePickedWhileTheWindowIsClosed) {
    startHome();
    ASSERT_EQ(window_->scale(), 0.0f);
    // Where the pieces lie once the window is open, and the closed window's own point, onto
    // which a conversion into its shrunk space would fold every touch.
    std::vector<Vec2> points{window_->position()};
    for (std::size_t k = 0; k < kPieces; ++k) points.push_back(openTrayPoint(k));
    for (Vec2 p : points) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        clearSounds();
        down(p);
        move({700.0f, 500.0f});
        up({700.0f, 500.0f});
        EXPECT_TRUE(sounds().empty());
        for (std::size_t k = 0; k < kPieces; ++k) {
            EXPECT_TRUE(windowHolds(k));
            EXPECT_EQ(pieces_[k]->position(), kTray[k]);
        }
    }

    // Opening: a piece can be picked as soon as the window shows it.
    press(pipeButton_);
    // Six frames of the 18-frame growth bring the scale to about 0.4. The piece is then touched
    // where the small window shows it, not at its final place.
    frames(6);
    ASSERT_GT(window_->scale(), 0.0f);
    ASSERT_LT(window_->scale(), 1.0f);
    clearSounds();
    down(centre(pieces_[0]));
    EXPECT_EQ(plays(kClick), 1);
    // A release without any move also counts as letting go: the piece returns to its tray with the
    // usual sound.
    up(centre(pieces_[0]));
    EXPECT_EQ(plays(kBack), 1);
}

TEST_F(HomeRepairingTest, AClosingWindowHoldsOnlyFittedPieces) {
    startHome();
    openWindow();
    for (std::size_t k = 0; k < kPieces; ++k) fit(k);
    // The wait ends 60 frames after the last fit, so this is 3 frames into the 12-frame swelling,
    // at a scale of about 1.05. The window is still large enough to touch the pieces, so the
    // silence below comes from their being fitted.
    frames(63);  // swelling before it shuts
    ASSERT_GT(window_->scale(), 1.0f);
    clearSounds();
    for (std::size_t k = 0; k < kPieces; ++k) {
        down(centre(pieces_[k]));
        up(centre(pieces_[k]));
    }
    EXPECT_TRUE(sounds().empty());
}

// --- trimming --------------------------------------------------------------------------------

TEST_F(HomeRepairingTest, ScissorsReleasedShortGoBackAndTheArrowStays) {
    startHome();
    clearSounds();
    press(scissorsButton_);
    EXPECT_EQ(plays(kButtonSound), 1);
    EXPECT_FALSE(scissorsButton_->isEnabled());
    frames(30);
    EXPECT_TRUE(near(scissors_->position(), (kScissorsStart + kScissorsHome) * 0.5f, 0.01f));
    frames(30);
    EXPECT_TRUE(near(scissors_->position(), kScissorsHome));
    EXPECT_FALSE(arrow_->isVisible());

    // The second round proves that a release leaves the scissors ready to be picked again, this
    // time with the arrow already showing.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        clearSounds();
        down(centre(scissors_));
        EXPECT_EQ(plays(kClick), 1);
        move({400.0f, 200.0f});
        EXPECT_EQ(scissors_->position(), (Vec2{400.0f, 200.0f}));
        EXPECT_TRUE(arrow_->isVisible());
        EXPECT_EQ(arrow_->position(), (Vec2{806.20f, 228.00f}));
        up({400.0f, 200.0f});
        EXPECT_EQ(plays(kBack), 1);
        // Checked with no frames in between: released scissors are put straight back and do not
        // glide home.
        EXPECT_EQ(scissors_->position(), kScissorsHome);
        EXPECT_TRUE(arrow_->isVisible());
        EXPECT_TRUE(looping().empty());
    }
    EXPECT_FLOAT_EQ(smallTree_->scale(), 1.0f);
}

TEST_F(HomeRepairingTest, ScissorsOnTheSmallTreeSnipRoundItOnTheirOwn) {
    startHome();
    bringScissors();
    // From the left: stop one unit short of the tree, then touch its edge.
    const engine::Rect tree = smallTree_->worldBoundingBox();
    // Places the scissors so that their right edge lies exactly on the tree's left edge. Sharing
    // an edge counts as touching, while one unit further left does not, which fixes the moment
    // from which the frames below are counted.
    const Vec2 touching{tree.minX() - scissors_->worldBoundingBox().width / 2, tree.midY()};
    const Vec2 from = centre(scissors_);
    down(from);
    glide(from, {touching.x - 1.0f, touching.y});
    ASSERT_FALSE(overlaps(scissors_, smallTree_));
    EXPECT_EQ(plays(kCutting), 0);
    EXPECT_TRUE(arrow_->isVisible());
    clearSounds();
    move(touching);
    ASSERT_EQ(looping(), std::vector<std::string>{kCutting});
    EXPECT_FALSE(arrow_->isVisible());
    // The finger goes on and lifts: the scissors no longer follow nor go back.
    move({400.0f, 200.0f});
    up({400.0f, 200.0f});
    EXPECT_EQ(scissors_->position(), touching);
    EXPECT_EQ(plays(kBack), 0);

    // Where onPath is false, the position is not compared and the empty point is only filler; the
    // rotation is checked in each row.
    struct Moment {
        int frame;  // frames since the scissors touched the tree
        bool onPath;
        Vec2 at;
        float rotation;
        bool trimmed;
    };
    // clang-format off
    const std::vector<Moment> moments{
        {6, true, {902.54f, 124.00f}, 0.0f, false},
        {66, true, {762.25f, 190.00f}, 0.0f, false},
        {72, false, {}, 90.0f, false},
        {78, false, {}, 180.0f, false},
        {126, true, {711.55f, 188.00f}, 180.0f, false},
        {186, true, {845.07f, 132.00f}, 180.0f, false},
        {192, false, {}, 120.0f, false},
        {198, false, {}, 60.0f, false},
        {246, true, {770.70f, 72.00f}, 60.0f, false},
        {306, true, {870.42f, 214.00f}, 60.0f, false},
        {312, false, {}, 0.0f, false},
        {318, false, {}, -60.0f, false},
        {365, false, {}, -60.0f, false},
        {366, true, {745.35f, 128.00f}, -60.0f, true},
        {426, true, kScissorsAway, -60.0f, true},
    };
    // clang-format on
    atFrames(moments, [&](const Moment& m) {
        if (m.onPath) {
            EXPECT_TRUE(near(scissors_->position(), m.at, 0.01f));
        }
        EXPECT_NEAR(scissors_->rotation(), m.rotation, 1e-3f);
        EXPECT_EQ(stopAlls(), m.trimmed ? 1 : 0);
        EXPECT_EQ(plays(kSparkle), m.trimmed ? 1 : 0);
    });
    EXPECT_TRUE(looping().empty());
    EXPECT_FLOAT_EQ(smallTree_->scale(), 0.0f);
    EXPECT_FLOAT_EQ(trimmedTree_->scale(), 1.0f);
    EXPECT_FALSE(arrow_->isVisible());
    // They snip all the way, and can never be picked again.
    const bool snipping = scissors_->textureFile() == kSnip;
    frames(12);
    EXPECT_EQ(scissors_->textureFile(), snipping ? kScissors : kSnip);
    clearSounds();
    down({900.0f, 128.0f});
    up({900.0f, 128.0f});
    EXPECT_TRUE(sounds().empty());
}

TEST_F(HomeRepairingTest, TheTrimmingFinishesWithTheBushShrinkingAndTheTrimmedTreePopping) {
    startHome();
    bringScissors();
    startTrimming();
    frames(366);
    ASSERT_EQ(stopAlls(), 1);
    struct Moment {
        int frame;  // frames since the trimming-finished call-back
        float smallTree;
        float trimmedTree;
    };
    // The small tree shrinks to 0 in 12 frames while the trimmed one grows to 1.1, so frame 6
    // shows each at half of its way. The trimmed tree then takes 6 more frames to settle at 1.0.
    const std::vector<Moment> moments{
        {6, 0.5f, 0.55f}, {12, 0.0f, 1.1f}, {15, 0.0f, 1.05f}, {18, 0.0f, 1.0f}};
    atFrames(moments, [&](const Moment& m) {
        EXPECT_NEAR(smallTree_->scale(), m.smallTree, 0.02f);
        EXPECT_NEAR(trimmedTree_->scale(), m.trimmedTree, 0.02f);
    });
}

// --- the two jobs exclude each other ---------------------------------------------------------

TEST_F(HomeRepairingTest, TheScissorsButtonWaitsForTheWindowToBeClosed) {
    startHome();
    // An ignored press makes no sound and leaves the button enabled, so the same button still
    // works once the window has shut. The scale check first makes sure the window really is
    // showing in the state named.
    auto pressIgnored = [&](const char* state) {
        SCOPED_TRACE(state);
        ASSERT_GT(window_->scale(), 0.0f);
        clearSounds();
        press(scissorsButton_);
        EXPECT_TRUE(sounds().empty());
        EXPECT_TRUE(scissorsButton_->isEnabled());
    };
    press(pipeButton_);
    frames(5);
    pressIgnored("opening");
    frames(25);
    pressIgnored("open");
    // Counted from the last fit, the waits below reach frame 30 (waiting), 63 (swelling), 75
    // (shutting) and 78 (shut). Changing one of them shifts all the states after it.
    for (std::size_t k = 0; k < kPieces; ++k) fit(k);
    frames(30);
    pressIgnored("repaired, waiting to close");
    frames(33);
    pressIgnored("swelling");
    frames(12);
    pressIgnored("shutting");
    EXPECT_EQ(scissors_->position(), kScissorsStart);

    frames(3);
    ASSERT_EQ(window_->scale(), 0.0f);
    clearSounds();
    press(scissorsButton_);
    EXPECT_EQ(plays(kButtonSound), 1);
    EXPECT_FALSE(scissorsButton_->isEnabled());
    frames(60);
    EXPECT_TRUE(near(scissors_->position(), kScissorsHome));
}

TEST_F(HomeRepairingTest, ThePipeButtonWaitsForTheTrimmingToFinish) {
    startHome();
    auto pressIgnored = [&](const char* state) {
        SCOPED_TRACE(state);
        clearSounds();
        press(pipeButton_);
        EXPECT_TRUE(sounds().empty());
        EXPECT_TRUE(pipeButton_->isEnabled());
        // Gives a wrongly started opening one frame to show itself; without it the scale would
        // still be 0 either way. It also adds a frame to the count in each state.
        frames(1);
        EXPECT_EQ(window_->scale(), 0.0f);
    };
    press(scissorsButton_);
    pressIgnored("scissors coming");
    frames(60);
    pressIgnored("scissors waiting");
    startTrimming();
    pressIgnored("trimming begun");
    // With the frame spent in the check before, this is 361 frames after the trimming began, just
    // short of the finish at 366. The next check adds one more, and 10 more then pass the finish.
    frames(360);
    pressIgnored("trimming about to finish");
    frames(10);  // past the trimming-finished call-back
    clearSounds();
    press(pipeButton_);
    EXPECT_EQ(plays("Sounds/pop_up_open.mp3"), 1);
    frames(30);
    EXPECT_FLOAT_EQ(window_->scale(), 1.0f);
}

// --- leaving ---------------------------------------------------------------------------------

struct Leaving {
    const char* when;
    void (HomeRepairingTest::*before)();
    bool cutting;  // the cutting sound loops when the button is pressed
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Leaving. Failure messages then give the moment's name instead of raw bytes.
void PrintTo(const Leaving& c, std::ostream* os) {
    *os << c.when;
}

// The fixture does not derive from TestWithParam, so the parameter support is mixed in as a second
// base.
class HomeRepairingLeaveTest : public HomeRepairingTest,
                               public ::testing::WithParamInterface<Leaving> {};

TEST_P(HomeRepairingLeaveTest, TheNextButtonLeavesAtAnyMoment) {
    const Leaving& c = GetParam();
    startHome();
    if (c.before != nullptr) (this->*c.before)();
    // Checks that the helper really reached the intended state before the button is pressed.
    // Without it, the check for silence at the end would prove nothing in the trimming case.
    EXPECT_EQ(looping().size(), c.cutting ? 1u : 0u);
    clearSounds();
    press(next_);
    EXPECT_EQ(plays(kButtonSound), 1);
    EXPECT_TRUE(HomeRepairingScene::HomePlayed);
    EXPECT_FALSE(MainScene::gameStart);
    expectLeftForMap();
    // The cutting loop does not follow the child onto the map.
    EXPECT_TRUE(looping().empty());
}

// The last argument uses the moment's name as the test name suffix, so each name must be unique
// and made of letters, digits or underscores, with no spaces.
INSTANTIATE_TEST_SUITE_P(
    Moments, HomeRepairingLeaveTest,
    ::testing::Values(Leaving{"AtOnce", nullptr, false},
                      Leaving{"WindowOpen", &HomeRepairingLeaveTest::openWindow, false},
                      Leaving{"MidTrim", &HomeRepairingLeaveTest::bringScissorsAndTrim, true}),
    [](const ::testing::TestParamInfo<Leaving>& param) { return std::string(param.param.when); });

TEST_F(HomeRepairingTest, PlayedToTheEndMarksTheHomeAndReturnsToTheMap) {
    startHome();
    press(roofButton_);
    press(wallButton_);
    press(fenceButton_);
    // Comes before the scissors and waits until the window is shut, as the scissors button would
    // otherwise ignore the press.
    repairPipe();
    EXPECT_TRUE(wholePipe_->isVisible());
    bringScissors();
    startTrimming();
    // Longer than the 366 frames of trimming and the 18 in which the trimmed tree pops up, 384
    // together.
    frames(400);
    EXPECT_FLOAT_EQ(trimmedTree_->scale(), 1.0f);
    // Finishing both jobs does not leave the scene by itself; the child has to press the next
    // button.
    EXPECT_TRUE(replacements().empty());
    press(next_);
    EXPECT_TRUE(HomeRepairingScene::HomePlayed);
    EXPECT_FALSE(MainScene::gameStart);
    expectLeftForMap();
}

}  // namespace
}  // namespace dalewick
