// The garage played as a child plays it: tyres, shower, dents, the air pump and the way back.
#include "scenes/activities/garage/garage_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "activity_harness.h"
#include "scenes/navigation/main_scene.h"

namespace dalewick {
namespace {

using engine::Vec2;
using testing::near;

constexpr const char* kBrush = "garage scene/tool/tyre-brush.png";
constexpr const char* kHammer = "garage scene/tool/hamer.png";
constexpr const char* kPipe = "garage scene/tool/ater pipe.png";
constexpr const char* kRub = "Sounds/Rub 2.mp3";
constexpr const char* kClick = "Sounds/click.mp3";
constexpr const char* kBack = "Sounds/tool_back_to_place.mp3";
constexpr const char* kSparkle = "Sounds/sparkle.mp3";
// The brush and the hammer wait here, off the right side, and slide 400 units left to kToolHome
// when their buttons are pressed. They share both points.
constexpr Vec2 kToolStart{1170.70f, 82.00f};
constexpr Vec2 kToolHome{770.70f, 82.00f};
// The pipe's centre lies below the bottom edge, so only its upper part can be reached by a finger;
// pipeHandle works out where.
constexpr Vec2 kPipeHome{265.35f, -174.00f};
// The finger holds the pipe away from its centre: finger = pipe centre + (100, 300). To put the
// pipe on mud 1 at (550.99, 274), the finger goes to (650.99, 574).
constexpr Vec2 kPipeGrip{100.0f, 300.0f};
constexpr Vec2 kEmpty{480.0f, 600.0f};  // a point no tool lies on

// Fixture that builds the garage and replays its steps. Each step enables the button of the next,
// so the order is startGarage, cleanTyres, washOffMud, bringHammer with three dents, then the
// pump. A test that skips one finds the following button disabled.
class GarageTest : public testing::ActivityHarness {
  protected:
    void startGarage() {
        // These flags are static and survive from one test to the next. They start opposite to
        // what a finished garage leaves, so the last checks prove a change.
        GarageScene::GaragePlayed = false;
        MainScene::gameStart = true;
        start<GarageScene>();
        brush_ = sprite(kBrush);
        hammer_ = sprite(kHammer);
        pipe_ = sprite(kPipe);
        rightDirt_ = sprite("garage scene/tyre dirt/1.png");
        leftDirt_ = sprite("garage scene/tyre dirt/2.png");
        // Found by its flat picture. The pump later changes the texture, but the pointer still
        // leads to the same sprite.
        leftTyre_ = sprite("tyre/2/3.png");
        pump_ = sprite("garage scene/tool/air pump.png");
        pin_ = sprite("garage scene/tool/pin.png");
        tyreButton_ = button("garage scene/buttons/tyre-button.png");
        showerButton_ = button("garage scene/buttons/water-shower-button.png");
        dentButton_ = button("garage scene/buttons/dent-button.png");
        pumpButton_ = button("garage scene/buttons/air-pump-button.png");
        next_ = button("next.png");
        std::vector<const engine::Node*> all{
            brush_, hammer_,     pipe_,         rightDirt_,  leftDirt_,   leftTyre_, pump_,
            pin_,   tyreButton_, showerButton_, dentButton_, pumpButton_, next_};
        // The vectors count from 0 and the pictures from 1, so mud_[2] shows mud/3.png; the dents
        // below work the same way. GoogleTest makes a new fixture for each test, so the vectors
        // are empty at this point.
        for (int k = 0; k < 4; ++k) {
            mud_.push_back(sprite("mud/" + std::to_string(k + 1) + ".png"));
            all.push_back(mud_.back());
        }
        for (int k = 0; k < 3; ++k) {
            dents_.push_back(sprite("garage scene/dent/" + std::to_string(k + 1) + ".png"));
            // The same three arrows serve two steps. Arrows 0 and 1 first point at the right and
            // left tyre; in the dent step arrow k belongs to dent k.
            arrows_.push_back(sprite("arrow.png", k));
            all.push_back(dents_.back());
            all.push_back(arrows_.back());
        }
        for (const engine::Node* n : all) ASSERT_NE(n, nullptr);
    }

    // Where a touch picks up the pipe: on the part of it above the bottom edge when there is one.
    Vec2 pipeHandle() const {
        const engine::Rect box = pipe_->worldBoundingBox();
        // With the whole pipe below the screen there is no visible part, so its middle is used.
        // Otherwise the point is halfway up the visible part: a box from y -374 to 26 gives (0 +
        // 26) / 2 = 13.
        if (box.maxY() <= 0) return {box.midX(), box.midY()};
        return {box.midX(), (std::max(box.minY(), 0.0f) + box.maxY()) / 2};
    }
    // The finger point that puts the pipe's centre on the mud's centre.
    static Vec2 sprayPoint(const engine::Node* mud) { return centre(mud) + kPipeGrip; }

    void bringBrush() {
        // Unlike the garage's pipe, which simply appears, the brush slides in for 1 s. The finger
        // is left up, so the caller picks the brush up itself.
        press(tyreButton_);
        advance(1.0);
        ASSERT_TRUE(near(brush_->position(), kToolHome));
    }

    void cleanTyres() {
        bringBrush();
        // The points are chosen so that the brush touches one tyre's dirt and misses the other's,
        // which keeps the two counts independent.
        const Vec2 right = pointTouching(brush_, rightDirt_, leftDirt_);
        const Vec2 left = pointTouching(brush_, leftDirt_, rightDirt_);
        down(centre(brush_));
        glide(centre(brush_), right);
        // A rub step takes 3 from the opacity: 255 - 84 * 3 = 3, the value at which a tyre counts
        // as clean.
        scrub(right, 84);
        glide(right, left);
        scrub(left, 84);
        // The step was finished by the last rub, so this release does not put the brush back; it
        // leaves by itself, 1 s later.
        up(left);
        ASSERT_TRUE(showerButton_->isEnabled());
    }

    void washOffMud() {
        press(showerButton_);
        // The pipe is hidden and cannot be picked up until the shower button has been pressed.
        down(pipeHandle());
        Vec2 at = pipeHandle();
        for (const engine::Sprite* mud : mud_) {
            glide(at, sprayPoint(mud), 8.0f);
            at = sprayPoint(mud);
            // Each move over a mud takes 5 from its opacity, and 51 * 5 = 255 clears it. Muds
            // sprayed in passing do not upset this, because the value stops at 0.
            scrub(at, 51);
        }
        // Lifting the finger is what completes the shower, so the dent button can be checked only
        // after this line.
        up(at);
        ASSERT_TRUE(dentButton_->isEnabled());
    }

    void bringHammer() {
        press(dentButton_);
        advance(1.0);
        ASSERT_TRUE(near(hammer_->position(), kToolHome));
    }

    // Drags the hammer in small moves onto dent k until its blow sequence begins.
    void hammerOnto(int k, Vec2 from) {
        // The finger has to be down already, with the hammer held. The blows begin at the first
        // contact, which may come before the glide ends; the remaining moves then have no effect.
        const Vec2 to = centre(dents_[std::size_t(k)]);
        glide(from, to);
        ASSERT_TRUE(hammerBusy());
    }

    // A blow sequence is running: the hammer's own moves rule it and a touch cannot pick it.
    bool hammerBusy() const { return hammer_->numberOfRunningActions() > 0; }

    // Counts loops of one file that are running now. The tests use plays where the number of
    // starts matters.
    int loops(const char* file) const {
        int n = 0;
        for (const auto& f : looping()) n += f == file;
        return n;
    }
    // A spray is attached to the pipe as a child, so counting the pipe's particle children shows
    // whether an old one was left behind.
    std::size_t sprays() const {
        std::size_t n = 0;
        for (const auto& c : pipe_->children()) n += c->kind() == engine::NodeKind::Particles;
        return n;
    }

    // Set by startGarage and owned by the scene; null or empty before that call.
    engine::Sprite* brush_ = nullptr;
    engine::Sprite* hammer_ = nullptr;
    engine::Sprite* pipe_ = nullptr;
    engine::Sprite* rightDirt_ = nullptr;
    engine::Sprite* leftDirt_ = nullptr;
    engine::Sprite* leftTyre_ = nullptr;
    engine::Sprite* pump_ = nullptr;
    engine::Sprite* pin_ = nullptr;
    std::vector<engine::Sprite*> mud_;
    std::vector<engine::Sprite*> dents_;
    std::vector<engine::Sprite*> arrows_;
    engine::MenuItemImage* tyreButton_ = nullptr;
    engine::MenuItemImage* showerButton_ = nullptr;
    engine::MenuItemImage* dentButton_ = nullptr;
    engine::MenuItemImage* pumpButton_ = nullptr;
    engine::MenuItemImage* next_ = nullptr;
};

// --- build -----------------------------------------------------------------------------------

TEST_F(GarageTest, BuildsEveryNodeInLayoutOrderWithTheBannerHidden) {
    startGarage();
    // Anchor near the foot of a picture. The swaying tree and the pin use it.
    const Vec2 low{0.5f, 0.1f};
    const std::vector<testing::LayoutRow> rows{
        {"lake scene/bg/sky.png", {480.00f, 648.00f}, 0},
        {"main/cloud-2.png", {-50.87f, 592.00f}, 1, 0.8f},
        {"main/cloud.png", {-250.92f, 570.00f}, 1, 0.8f},
        {"main/cloud-2.png", {-300.79f, 580.00f}, 1, 0.8f},
        {"garage scene/bg/tree/bg.png", {480.00f, 320.00f}, 1},
        {"garage scene/bg/tree/1.png", {96.34f, 428.00f}, 2},
        {"garage scene/bg/tree/2.png", {91.27f, 388.00f}, 2, 1.0f, low},
        {"garage scene/bg/tree/tree.png", {696.34f, 486.00f}, 2},
        {"garage scene/bg/house.png", {471.55f, 616.00f}, 2},
        {"garage scene/vehicle/vehicle.png", {388.73f, 344.00f}, 5},
        {"mud/1.png", {550.99f, 274.00f}, 6},
        {"mud/2.png", {468.17f, 208.00f}, 6},
        {"mud/3.png", {226.48f, 314.00f}, 6},
        {"mud/4.png", {270.42f, 554.00f}, 6},
        {"garage scene/vehicle/tyre-1.png", {594.93f, 140.00f}, 6},
        {"tyre/2/3.png", {223.10f, 168.00f}, 6},
        {"garage scene/tyre dirt/1.png", {594.93f, 140.00f}, 6},
        {"garage scene/tyre dirt/2.png", {223.10f, 168.00f}, 6},
        {"garage scene/dent/1.png", {331.27f, 284.00f}, 7},
        {"garage scene/dent/2.png", {627.04f, 292.00f}, 7},
        {"garage scene/dent/3.png", {476.62f, 326.00f}, 7},
        {"garage scene/tool/air pump.png", {444.51f, 78.00f}, 7, 1.0f, {0.5f, 0.5f}, false, false},
        {"garage scene/tool/pin.png", {547.61f, 130.00f}, 8, 1.0f, low, false, false},
        {"menu", {0, 0}, 20, 1.0f, {0, 0}},
        {kBrush, kToolStart, 10},
        {kHammer, kToolStart, 10},
        {kPipe, kPipeHome, 10, 1.0f, {0.5f, 0.5f}, false, false},
        {"arrow.png", {594.93f, 240.00f}, 20, 1.0f, {0.5f, 0.5f}, false, false},
        {"arrow.png", {223.10f, 268.00f}, 20, 1.0f, {0.5f, 0.5f}, false, false},
        {"arrow.png", {476.62f, 376.00f}, 20, 1.0f, {0.5f, 0.5f}, false, false},
        {"Sounds/fW_Red.plist", {480.0f, 320.0f}, 22},
        {"main/bird1.png", {1024.23f, 498.00f}, 20},
    };
    expectLayout(layer(), rows);
    // The garage hides the banner as it opens and does not show it.
    EXPECT_EQ(host().count("hideAddBanner"), 1u);
    EXPECT_EQ(host().count("showAddBanner"), 0u);
    EXPECT_EQ(layer()->className(), "GarageScene");

    const std::vector<std::tuple<engine::MenuItemImage*, Vec2, bool, bool>> buttons{
        {tyreButton_, {892.41f, 448.00f}, true, true},
        {showerButton_, {890.72f, 320.00f}, false, true},
        {dentButton_, {890.72f, 188.00f}, false, true},
        {pumpButton_, {892.41f, 58.00f}, false, true},
        {next_, {897.48f, 542.00f}, true, false},
    };
    for (const auto& [b, at, enabled, visible] : buttons) {
        EXPECT_EQ(b->position(), at);
        EXPECT_EQ(b->isEnabled(), enabled);
        EXPECT_EQ(b->isVisible(), visible);
    }
    EXPECT_EQ(tyreButton_->numberOfRunningActions(), 1u);
    // The arrows already have their action running while hidden, so showing one needs no separate
    // start.
    for (const engine::Sprite* arrow : arrows_) EXPECT_EQ(arrow->numberOfRunningActions(), 1u);

    // Tree 2 sways to -3 and back to 3 degrees, 2 s each way.
    engine::Sprite* tree2 = sprite("garage scene/bg/tree/2.png");
    advance(2.0);
    EXPECT_NEAR(tree2->rotation(), -3.0f, 1e-3f);
    advance(2.0);
    EXPECT_NEAR(tree2->rotation(), 3.0f, 1e-3f);
}

// --- the whole activity ----------------------------------------------------------------------

TEST_F(GarageTest, PlayedToTheEndMarksTheGarageAndReturnsToTheMap) {
    startGarage();
    cleanTyres();
    // Covers the brush's 1 s rest and its 1 s slide back to where it was built.
    advance(2.0);
    EXPECT_TRUE(near(brush_->position(), kToolStart));

    washOffMud();
    EXPECT_FALSE(pipe_->isVisible());

    bringHammer();
    Vec2 from = centre(hammer_);
    // One touch serves all three dents. The finger is not lifted between them, which shows that
    // the hammer is still held after it has struck and gone home.
    down(from);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("dent " + std::to_string(k + 1));
        hammerOnto(k, from);
        EXPECT_FALSE(arrows_[std::size_t(k)]->isVisible());
        // A blow sequence lasts 3.8 s and ends with the hammer at home, so the next glide has to
        // start from its new position and not from the dent.
        advance(3.8);
        EXPECT_FLOAT_EQ(dents_[std::size_t(k)]->scale(), 0.0f);
        // The hammer stays held: the same touch's next moves carry it again.
        from = centre(hammer_);
    }
    up(from);
    EXPECT_TRUE(pumpButton_->isEnabled());

    press(pumpButton_);
    // The pump runs for 4.1 s, and the next button appears when it stops.
    advance(4.1);
    EXPECT_TRUE(next_->isVisible());
    EXPECT_EQ(leftTyre_->textureFile(), "garage scene/vehicle/tyre-2.png");
    EXPECT_TRUE(replacements().empty());

    press(next_);
    EXPECT_TRUE(GarageScene::GaragePlayed);
    EXPECT_FALSE(MainScene::gameStart);
    expectLeftForMap();
}

// --- tools before their buttons --------------------------------------------------------------

TEST_F(GarageTest, HiddenPipeCannotBePickedAndShownPipeCan) {
    startGarage();
    cleanTyres();
    clearSounds();
    // The touch lands where the hidden pipe lies, so it is the pipe being hidden that makes it
    // fail and not a missed aim.
    down(pipeHandle());
    move(sprayPoint(mud_[0]));
    up(sprayPoint(mud_[0]));
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(pipe_->position(), kPipeHome);
    EXPECT_EQ(mud_[0]->opacity(), 255);

    press(showerButton_);
    EXPECT_TRUE(pipe_->isVisible());
    EXPECT_EQ(pipe_->position(), kPipeHome);
    clearSounds();
    down(pipeHandle());
    EXPECT_EQ(plays(kClick), 1);
    // The water sound starts with the pick-up itself, before the pipe has moved.
    EXPECT_EQ(loops("Sounds/shower.mp3"), 1);
}

TEST_F(GarageTest, ATouchOnTwoToolsPicksBothAndMovesBoth) {
    startGarage();
    // Before any button the brush and the hammer wait at the same point.
    ASSERT_EQ(brush_->position(), hammer_->position());
    down(kToolStart);
    // Each tool answers the touch for itself, so the click is played twice, and so is the return
    // sound on release.
    EXPECT_EQ(plays(kClick), 2);
    move({600.0f, 450.0f});
    EXPECT_EQ(brush_->position(), (Vec2{600.0f, 450.0f}));
    EXPECT_EQ(hammer_->position(), (Vec2{600.0f, 450.0f}));
    up({600.0f, 450.0f});
    EXPECT_EQ(plays(kBack), 2);
}

// --- tyres -----------------------------------------------------------------------------------

TEST_F(GarageTest, RubSoundStopsOffATyreAndOnReleaseWhileTheDirtStaysRemoved) {
    startGarage();
    bringBrush();
    const Vec2 right = pointTouching(brush_, rightDirt_, leftDirt_);
    const Vec2 left = pointTouching(brush_, leftDirt_, rightDirt_);
    down(centre(brush_));
    struct Step {
        Vec2 to;
        int rubLoops;
    };
    // The rub sound starts at steps 0, 2 and 3: on the first tyre, on the return to it, and on the
    // change of tyre. The last step stays on the left tyre and keeps its loop, so 3 starts are
    // expected.
    const std::vector<Step> steps{{right, 1}, {kEmpty, 0}, {right, 1}, {left, 1}, {left, 1}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        move(steps[i].to);
        EXPECT_EQ(loops(kRub), steps[i].rubLoops);
    }
    EXPECT_EQ(plays(kRub), 3);
    up(left);
    EXPECT_EQ(loops(kRub), 0);
    EXPECT_EQ(brush_->position(), kToolHome);
    EXPECT_EQ(plays(kBack), 1);
    // Two single moves touched each tyre, so each has lost 2 * 3 and stands at 249. Putting the
    // brush back does not restore the dirt.
    EXPECT_EQ(rightDirt_->opacity(), 255 - 2 * 3);
    EXPECT_EQ(leftDirt_->opacity(), 255 - 2 * 3);

    // The next touch goes straight back onto the tyre it left: a new rub sound starts there.
    down(centre(brush_));
    move(left);
    EXPECT_EQ(loops(kRub), 1);
    up(left);
}

TEST_F(GarageTest, EightyFourRubStepsCleanATyreAndTheStepNeedsBoth) {
    startGarage();
    bringBrush();
    const Vec2 right = pointTouching(brush_, rightDirt_, leftDirt_);
    const Vec2 left = pointTouching(brush_, leftDirt_, rightDirt_);
    down(centre(brush_));
    scrub(right, 83);
    // One step short of clean: 255 - 83 * 3 = 6. Both arrows must still show at this value.
    EXPECT_EQ(rightDirt_->opacity(), 6);
    EXPECT_TRUE(arrows_[0]->isVisible());
    EXPECT_TRUE(arrows_[1]->isVisible());
    scrub(right, 1);
    EXPECT_EQ(rightDirt_->opacity(), 3);
    scrub(right, 50);
    EXPECT_EQ(rightDirt_->opacity(), 3);
    // The arrow over a clean tyre goes; the other one stays over its tyre.
    EXPECT_FALSE(arrows_[0]->isVisible());
    EXPECT_TRUE(arrows_[1]->isVisible());
    EXPECT_EQ(arrows_[1]->position(), (Vec2{223.10f, 268.00f}));
    // One clean tyre is not enough: neither the button nor the sparkle may come before the second
    // one is done.
    EXPECT_FALSE(showerButton_->isEnabled());
    EXPECT_EQ(plays(kSparkle), 0);

    scrub(left, 83);
    EXPECT_EQ(leftDirt_->opacity(), 6);
    EXPECT_FALSE(showerButton_->isEnabled());
    scrub(left, 1);
    EXPECT_EQ(leftDirt_->opacity(), 3);
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_EQ(loops(kRub), 0);
    EXPECT_FALSE(arrows_[0]->isVisible());
    EXPECT_FALSE(arrows_[1]->isVisible());
    EXPECT_TRUE(showerButton_->isEnabled());
    EXPECT_EQ(showerButton_->numberOfRunningActions(), 1u);

    // Done: the brush no longer follows, is not put back, and leaves after 1 s + 1 s.
    const Vec2 last{left.x + 0.5f, left.y};
    // The brush must stay where the final rub left it, although the finger is still down and
    // moving.
    move(kEmpty);
    up(kEmpty);
    EXPECT_EQ(brush_->position(), last);
    EXPECT_EQ(plays(kBack), 0);
    advance(1.0);
    EXPECT_EQ(brush_->position(), last);
    advance(1.0);
    EXPECT_TRUE(near(brush_->position(), kToolStart));
    // (The hammer waits at the same point, so only the brush's staying put tells.)
    down(centre(brush_));
    move(kEmpty);
    EXPECT_TRUE(near(brush_->position(), kToolStart));
    up(kEmpty);
}

// --- shower ----------------------------------------------------------------------------------

TEST_F(GarageTest, EachPickUpOfThePipeSpraysAnewAndEachReleaseEndsIt) {
    startGarage();
    cleanTyres();
    press(showerButton_);
    for (int pickUp = 0; pickUp < 3; ++pickUp) {
        SCOPED_TRACE(pickUp);
        clearSounds();
        down(pipeHandle());
        EXPECT_EQ(loops("Sounds/shower.mp3"), 1);
        ASSERT_EQ(sprays(), 1u);
        const auto* spray = particles("showerParticle.plist").front();
        EXPECT_EQ(spray->position(), (Vec2{430.0f, 610.0f}));
        EXPECT_EQ(spray->localZOrder(), -3);
        EXPECT_FLOAT_EQ(spray->scaleX(), 0.8f);
        EXPECT_FLOAT_EQ(spray->scaleY(), 1.0f);
        EXPECT_FLOAT_EQ(spray->rotation(), 290.0f);
        EXPECT_EQ(spray->isActive(), spray->config().maxParticles > 0);

        // The pick-up alone removes no mud; this single move is what counts. Three rounds take 5
        // each, hence the 240 checked after the loop.
        move(sprayPoint(mud_[1]));
        EXPECT_TRUE(near(pipe_->position(), centre(mud_[1])));
        up(sprayPoint(mud_[1]));
        // The release silences the loops with one call that stops all sounds, and stopAlls counts
        // that call.
        EXPECT_TRUE(looping().empty());
        EXPECT_EQ(stopAlls(), 1);
        EXPECT_EQ(plays(kBack), 1);
        EXPECT_EQ(pipe_->position(), kPipeHome);
        // The spray is counted a frame after the release, once its removal has taken effect.
        frames(1);
        EXPECT_EQ(sprays(), 0u);
    }
    EXPECT_EQ(mud_[1]->opacity(), 255 - 3 * 5);
}

TEST_F(GarageTest, ASprayLeftByACancelledTouchGoesWhenThePipeIsPickedAgain) {
    startGarage();
    cleanTyres();
    press(showerButton_);
    down(pipeHandle());
    // A cancelled touch does not go through the release, so the spray stays on the pipe. The next
    // pick-up has to clear it away, or the two would add up.
    ASSERT_TRUE(runtime().touch(engine::TouchPhase::Cancelled, pipeHandle()));
    ASSERT_EQ(sprays(), 1u);

    down(pipeHandle());
    // After a frame one spray must be left: the new one, with the old one gone.
    frames(1);
    EXPECT_EQ(sprays(), 1u);
    up(pipeHandle());
    frames(1);
    EXPECT_EQ(sprays(), 0u);
    EXPECT_TRUE(looping().empty());
}

TEST_F(GarageTest, FiftyOneMovesClearAMudButOnlyTheTouchEndFinishesTheShower) {
    startGarage();
    cleanTyres();
    press(showerButton_);
    clearSounds();
    down(pipeHandle());
    const Vec2 first = sprayPoint(mud_[0]);
    // 50 moves leave 255 - 250 = 5 and the next one reaches 0. Ten more check that the value stays
    // there and does not wrap round. Mud goes right down to 0, while tyre dirt stops at 3.
    scrub(first, 50);
    EXPECT_EQ(mud_[0]->opacity(), 5);
    scrub(first, 1);
    EXPECT_EQ(mud_[0]->opacity(), 0);
    scrub(first, 10);
    EXPECT_EQ(mud_[0]->opacity(), 0);

    for (std::size_t k = 1; k < mud_.size(); ++k) scrub(sprayPoint(mud_[k]), 51);
    for (const engine::Sprite* mud : mud_) EXPECT_EQ(mud->opacity(), 0);
    // All four muds are gone, yet nothing may finish while the finger is down. The scene ends this
    // step on release, unlike the tyres, which finish on a move.
    EXPECT_EQ(plays(kSparkle), 0);
    EXPECT_FALSE(dentButton_->isEnabled());
    EXPECT_TRUE(pipe_->isVisible());

    up(sprayPoint(mud_[3]));
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_FALSE(pipe_->isVisible());
    EXPECT_TRUE(dentButton_->isEnabled());
    EXPECT_EQ(dentButton_->numberOfRunningActions(), 1u);
    clearSounds();
    // The pipe is hidden again once the step is done, so a touch on its place picks up nothing.
    down(pipeHandle());
    EXPECT_EQ(plays(kClick), 0);
}

TEST_F(GarageTest, MudMissedByOneMoveKeepsTheShowerOpen) {
    startGarage();
    cleanTyres();
    press(showerButton_);
    down(pipeHandle());
    // Mud 3 gets one move too few; the others are sprayed from where the pipe misses mud 3.
    scrub(sprayPoint(mud_[2]), 50);
    // pointTouching gives a place for the pipe's centre that covers mud k and misses mud 3; adding
    // the grip turns it into a finger point. One stray hit on mud 3 would take its last 5 and
    // finish the step.
    for (std::size_t k : {0u, 1u, 3u})
        scrub(pointTouching(pipe_, mud_[k], mud_[2]) + kPipeGrip, 51);
    up(kEmpty);
    EXPECT_EQ(mud_[2]->opacity(), 5);
    EXPECT_FALSE(dentButton_->isEnabled());
    EXPECT_TRUE(pipe_->isVisible());
}

// --- dents -----------------------------------------------------------------------------------

TEST_F(GarageTest, ABlowSequenceTakesThreePointEightSecondsAndLocksTheHammer) {
    startGarage();
    cleanTyres();
    washOffMud();
    bringHammer();
    down(centre(hammer_));
    move(centre(dents_[0]));
    ASSERT_TRUE(hammerBusy());
    EXPECT_FALSE(arrows_[0]->isVisible());
    EXPECT_TRUE(arrows_[1]->isVisible());
    EXPECT_TRUE(arrows_[2]->isVisible());
    // With dent 1 being struck, the other arrows stand 50 above their dents: 292 + 50 = 342 and
    // 326 + 50 = 376.
    EXPECT_EQ(arrows_[1]->position(), (Vec2{627.04f, 342.00f}));
    EXPECT_EQ(arrows_[2]->position(), (Vec2{476.62f, 376.00f}));
    // The finger goes on, and lifts, while the hammer strikes: neither moves it.
    move(kEmpty);
    up(kEmpty);
    // The pick-up click and anything before it are dropped, so the blow counts below begin at 0.
    clearSounds();

    struct Moment {
        int frame;  // frames since the hammer reached the dent
        float dentScale;
        int blows;
        float rotation;
    };
    // At 60 frames a second, 3.8 s is 228 frames. Nothing shows until frame 60; then the blows
    // have landed by frames 66, 102 and 138, each with a wider swing (20, 30, 40 degrees). The
    // dent shrinks 1.0, 0.7, 0.4, 0. The last row is one frame before the end.
    const std::vector<Moment> moments{
        {60, 1.0f, 0, 0.0f},   {66, 0.7f, 1, 20.0f}, {96, 0.7f, 1, 0.0f},  {102, 0.4f, 2, 30.0f},
        {138, 0.0f, 3, 40.0f}, {168, 0.0f, 3, 0.0f}, {227, 0.0f, 3, 0.0f},
    };
    atFrames(moments, [&](const Moment& m) {
        EXPECT_FLOAT_EQ(dents_[0]->scale(), m.dentScale);
        EXPECT_EQ(plays("Sounds/hammer.mp3"), m.blows);
        EXPECT_NEAR(hammer_->rotation(), m.rotation, 1e-3f);
        EXPECT_TRUE(hammerBusy());
    });
    EXPECT_EQ(plays(kSparkle), 1);
    // Still locked one frame before the end: a touch on it picks nothing.
    down(centre(hammer_));
    // At frame 227 the hammer is still ruled by its own moves, so neither the touch nor its
    // release may have any effect.
    EXPECT_EQ(plays(kClick), 0);
    up(centre(hammer_));
    EXPECT_EQ(plays(kBack), 0);

    frames(1);
    EXPECT_FALSE(hammerBusy());
    EXPECT_TRUE(near(hammer_->position(), kToolHome));
    // Held is still set: a touch that begins away from the hammer carries it on its moves.
    down(kEmpty);
    EXPECT_EQ(plays(kClick), 0);
    move({700.0f, 500.0f});
    EXPECT_EQ(hammer_->position(), (Vec2{700.0f, 500.0f}));
    up({700.0f, 500.0f});
    EXPECT_EQ(plays(kBack), 1);
    // Only this release, made after the sequence, ends the hold; the one made during the blows did
    // not.
    EXPECT_EQ(hammer_->position(), kToolHome);
    // Put back, it is no longer held.
    down(kEmpty);
    move({700.0f, 500.0f});
    EXPECT_EQ(hammer_->position(), kToolHome);
    up({700.0f, 500.0f});
}

TEST_F(GarageTest, AHammerOverTwoDentsStrikesOnlyTheLowerNumbered) {
    // A hammer wide enough to cover dents 2 and 3 at once.
    overridePicture(kHammer, 240, 60);
    // The wide picture has to be in place before the scene creates the hammer from it.
    startGarage();
    cleanTyres();
    washOffMud();
    bringHammer();
    const Vec2 between = (centre(dents_[1]) + centre(dents_[2])) * 0.5f;
    down(centre(hammer_));
    // A single move brings the hammer over both dents at once, so which one is struck depends on
    // the scene's choice and not on which was reached first.
    move(between);
    ASSERT_TRUE(overlaps(hammer_, dents_[1]));
    ASSERT_TRUE(overlaps(hammer_, dents_[2]));
    advance(3.8);
    EXPECT_FLOAT_EQ(dents_[1]->scale(), 0.0f);
    // Dent 3 keeps its full size and its arrow: one contact strikes one dent, and the pump stays
    // locked until all three are gone.
    EXPECT_FLOAT_EQ(dents_[2]->scale(), 1.0f);
    EXPECT_TRUE(arrows_[2]->isVisible());
    EXPECT_FALSE(pumpButton_->isEnabled());
}

TEST_F(GarageTest, AfterTheThirdDentTheHammerLeavesForGood) {
    startGarage();
    cleanTyres();
    washOffMud();
    bringHammer();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("dent " + std::to_string(k + 1));
        // Here each dent gets a touch of its own, and the finger lifts while the hammer is
        // striking. The hammer must still come home and be ready for the next pick-up.
        down(centre(hammer_));
        hammerOnto(k, centre(hammer_));
        up(centre(dents_[std::size_t(k)]));
        advance(3.8);
        // True only in the last round, after dent 3; the first two must leave the pump button
        // disabled.
        EXPECT_EQ(pumpButton_->isEnabled(), k == 2);
    }
    EXPECT_EQ(pumpButton_->numberOfRunningActions(), 1u);
    // The hammer is already home when the third sequence ends and leaves at once, so 1 s is
    // enough. The brush needs 2 s because it rests first.
    advance(1.0);
    EXPECT_TRUE(near(hammer_->position(), kToolStart));
    clearSounds();
    down(centre(hammer_));
    move(centre(dents_[0]));
    up(centre(dents_[0]));
    EXPECT_EQ(plays(kClick), 0);
    EXPECT_TRUE(near(hammer_->position(), kToolStart));
}

// --- air pump --------------------------------------------------------------------------------

TEST_F(GarageTest, TheAirPumpRunsFourPointOneSecondsWithItsSoundLooping) {
    startGarage();
    cleanTyres();
    washOffMud();
    bringHammer();
    for (int k = 0; k < 3; ++k) {
        down(centre(hammer_));
        hammerOnto(k, centre(hammer_));
        up(centre(dents_[std::size_t(k)]));
        advance(3.8);
    }
    press(pumpButton_);
    // The button is disabled as soon as it is pressed, so the pump cannot be started twice.
    EXPECT_FALSE(pumpButton_->isEnabled());
    EXPECT_TRUE(pin_->isVisible());
    EXPECT_TRUE(pump_->isVisible());
    clearSounds();
    struct Moment {
        int frame;  // frames since the press
        const char* tyre;
        bool pumping;
    };
    // 4.1 s is 246 frames. The tyre fills at frames 60, 90 and 126, its pictures counting down
    // from 3 to 1 before the full tyre. The pump then runs on for 120 frames, and at 246 the
    // sound, pin and pump go and the next button shows.
    const std::vector<Moment> moments{
        {59, "tyre/2/3.png", true},
        {60, "tyre/2/2.png", true},
        {90, "tyre/2/1.png", true},
        {126, "garage scene/vehicle/tyre-2.png", true},
        {245, "garage scene/vehicle/tyre-2.png", true},
        {246, "garage scene/vehicle/tyre-2.png", false},
    };
    atFrames(moments, [&](const Moment& m) {
        EXPECT_EQ(leftTyre_->textureFile(), m.tyre);
        EXPECT_EQ(loops("Sounds/fuel.mp3"), m.pumping ? 1 : 0);
        EXPECT_EQ(pin_->isVisible(), m.pumping);
        EXPECT_EQ(pump_->isVisible(), m.pumping);
        EXPECT_EQ(next_->isVisible(), !m.pumping);
    });
    EXPECT_EQ(plays(kSparkle), 1);
    // The pump's loop is ended by a single call that stops all sounds, made when the run is over.
    EXPECT_EQ(stopAlls(), 1);
}

}  // namespace
}  // namespace dalewick
