/*
 * Runs a lake clean-up in three steps, pumping, cutting the net and loading the boat, where
 * finishing one step opens the button for the next. init lays out the nodes from the constant
 * rows, menuNextBack starts a step from its button, and the touch handlers do the dragging. Timed
 * action sequences carry each step forward through callbacks, so the order of play lives in those
 * callbacks as much as in the handlers. The two sides meet in shared flags: netCut_ ends the
 * scissors' turn, wasteState_ and boatArrived_ hold back the waste until the boat is in, and
 * lakeFinished_ lets the ending run once.
 */
#include "scenes/activities/lake/lake_scene.h"

#include <string_view>
#include <tuple>

#include "engine/actions.h"
#include "scenes/common/sky.h"

namespace dalewick {

bool LakeScene::LakePlayed = false;

namespace {

// The layout, row by row in the order the nodes are added.
constexpr SpriteRow kSky = sky::skyRow(398.00f);
constexpr int kCloudZ = 1;
constexpr SpriteRow kBackground{
    .file = "lake scene/bg/bg.png", .z = 1, .place = layout::Place::MidScreen};
constexpr SpriteRow kWaterShimmer{"lake scene/water-animation-layer.png", {434.37f, 168.00f}, 2};
constexpr SpriteRow kTree{"lake scene/bg/tree.png", {669.30f, 512.00f}, 2};
constexpr SpriteRow kSmallTree{"watermelon scene/bg/tree-2.png", {67.61f, 538.00f}, 2, 0.6f};
constexpr SpriteRow kHouse{"lake scene/bg/house.png", {243.38f, 540.00f}, 2};
constexpr SpriteRow kHen{"lake scene/hen/1.png", {-23.66f, 410.00f}, 4};
constexpr SpriteRow kCow{"cow/1.png", {834.93f, 477.00f}, 3};
constexpr SpriteRow kFence{"lake scene/fence.png", {480.00f, 372.00f}, 5};
constexpr SpriteRow kBridge{"lake scene/bridge.png", {113.24f, 296.00f}, 10};
// The menu (z 20) comes here, its buttons in the order dirt, waste, scissors, next.
constexpr std::array<ButtonRow, 4> kButtons{{
    {"lake scene/buttons/dirt-button.png", {883.96f, 306.00f}, ButtonState::Pulsing},
    {"lake scene/buttons/waste-button.png", {889.03f, 52.00f}, ButtonState::Disabled},
    {"lake scene/buttons/scissor-button.png", {883.96f, 180.00f}, ButtonState::Disabled},
    {"next.png", {897.48f, 502.00f}, ButtonState::Hidden},
}};
// The anchor is the middle of the top edge, so scaling to 0 in pumpWater pulls the water up to y
// 292 instead of shrinking it about its centre. At z 5 it covers the shimmer at z 2 but stays
// under the fish at 6 and the net at 7.
constexpr SpriteRow kDirtyWater{.file = "lake scene/dirty-water.png",
                                .position = {596.56f, 292.00f},
                                .z = 5,
                                .anchor = {0.5f, 1.0f}};
constexpr SpriteRow kVehicle{"lake scene/vehicle.png", {1100.73f, 440.00f}, 4};
constexpr SpriteRow kTyre{"lake scene/tyre.png", {40.51f, 24.00f}, 5};  // in the vehicle
constexpr SpriteRow kSuctionPipe{.file = "lake scene/pipe.png",         // in the vehicle
                                 .position = {184.17f, 34.00f},
                                 .z = 5,
                                 .scale = 0.0f,
                                 .anchor = {0.0f, 1.0f}};
constexpr SpriteRow kWholeNet{"lake scene/net/1.png", {475.38f, 140.00f}, 7};
constexpr std::array<SpriteRow, 4> kFish{{
    {"lake scene/small fishes/1/1.png", {379.04f, 178.00f}, 6},
    {"lake scene/small fishes/2/1.png", {613.97f, 92.00f}, 6},
    {"lake scene/small fishes/3/1.png", {429.75f, 112.00f}, 6},
    {"lake scene/small fishes/4/1.png", {532.84f, 160.00f}, 6},
}};
// No flag locks the scissors before their button is pressed: netCut_ is false from the start, and
// only this place outside the screen keeps a touch from reaching them. Their z of 21 puts them
// above the menu at 20.
constexpr SpriteRow kScissors{kScissorsFile, {1264.51f, 70.00f}, 21, 0.5f};  // off the right edge
constexpr SpriteRow kNetHalfA{
    .file = "lake scene/net/2.png", .position = {475.77f, 90.00f}, .z = 7, .visible = false};
constexpr SpriteRow kNetHalfB{
    .file = "lake scene/net/3.png", .position = {484.23f, 178.00f}, .z = 7, .visible = false};
// Their positions are also their homes.
constexpr std::array<SpriteRow, 7> kWaste{{
    {"lake scene/waste/waste/1.png", {280.56f, 298.00f}, 6},
    {"lake scene/waste/waste/2.png", {106.48f, 182.00f}, 6},
    {"lake scene/waste/waste/3.png", {765.63f, 320.00f}, 6},
    {"lake scene/waste/waste/4.png", {334.65f, 98.00f}, 6},
    {"lake scene/waste/waste/5.png", {657.46f, 194.00f}, 6},
    {"lake scene/waste/waste/6.png", {518.87f, 306.00f}, 6},
    {"lake scene/waste/waste/7.png", {633.80f, 34.00f}, 6},
}};
constexpr SpriteRow kBoat{"lake scene/waste/boat.png", {1216.90f, 238.00f}, 10};  // off the right

// Ambient loops.
constexpr engine::Vec2 kHenFar{70.99f, 408.00f};
constexpr engine::Vec2 kHenNear{-20.99f, 408.00f};
struct FishLoop {
    std::string_view first;
    std::string_view second;
    float delay;
};
constexpr std::array<FishLoop, 4> kFishLoops{{
    {"lake scene/small fishes/1/1.png", "lake scene/small fishes/1/2.png", 0.5f},
    {"lake scene/small fishes/2/1.png", "lake scene/small fishes/2/2.png", 0.7f},
    {"lake scene/small fishes/3/1.png", "lake scene/small fishes/3/2.png", 0.6f},
    {"lake scene/small fishes/4/1.png", "lake scene/small fishes/4/2.png", 0.4f},
}};

// Dirty water: 13 s from the press until the vehicle has gone.
constexpr engine::Vec2 kVehicleAtLake{464.73f, 410.00f};
constexpr engine::Vec2 kVehicleGone{-264.73f, 440.00f};
constexpr std::string_view kPumpSound = "Sounds/fuel.mp3";

// Net: the cut runs by itself for 6 s, then the halves drift 100 apart each way.
constexpr engine::Vec2 kScissorsHome{564.51f, 70.00f};
constexpr engine::Vec2 kCutStart{752.11f, 32.00f};
constexpr engine::Vec2 kCutEnd{272.11f, 234.00f};
constexpr engine::Vec2 kScissorsGone{-125.07f, 212.00f};
constexpr engine::Vec2 kHalfDrift{100.0f, 100.0f};
// Each fish swims out and back, forever; a way back of 0 s is a jump.
struct SwimLeg {
    engine::Vec2 to;
    double seconds;
    bool flipped;
};
struct Swim {
    SwimLeg out;
    SwimLeg back;
};
// The flipped flag is true on the visible legs that go right and false going left. Only the first
// lap starts from the place in kFish; later laps start where the way back ended. Fish 1 therefore
// covers about 439 in its first 15 s (379.04 to -60.39), but about 1077 in the same time on later
// laps.
constexpr std::array<Swim, 4> kSwims{{
    {{{-60.39f, 170.00f}, 15.0, false}, {{1016.23f, 220.00f}, 15.0, true}},
    {{{-60.39f, 42.00f}, 25.0, false}, {{1016.23f, 42.00f}, 0.0, false}},
    {{{-60.39f, 296.00f}, 20.0, false}, {{1016.23f, 296.00f}, 0.0, false}},
    {{{1038.20f, 176.00f}, 20.0, true}, {{-50.23f, 296.00f}, 30.0, false}},
}};

// Waste: every item goes to the same place in the boat, behind its picture.
constexpr engine::Vec2 kBoatAtLoading{476.62f, 192.00f};
constexpr engine::Vec2 kBoatGone{-201.13f, 54.00f};
constexpr int kInBoatZ = -5;
constexpr engine::Vec2 kBoardingPoint{108.17f, 126.00f};
constexpr engine::Vec2 kStowedPoint{177.46f, 76.00f};

}  // namespace

std::unique_ptr<engine::Scene> LakeScene::createScene() {
    return createSceneWith<LakeScene>();
}

std::unique_ptr<LakeScene> LakeScene::create() {
    return createInstance<LakeScene>();
}

bool LakeScene::init() {
    if (!GameScene::init()) return false;
    setClassName("LakeScene");
    beginFrame(true, Banner::Show);
    enableKeys();

    sky_ = addSprite(*this, kSky, visibleSize_);
    clouds_ = addClouds(kCloudZ);
    background_ = addSprite(*this, kBackground, visibleSize_);
    waterShimmer_ = addSprite(*this, kWaterShimmer);
    tree_ = addSprite(*this, kTree);
    smallTree_ = addSprite(*this, kSmallTree);
    house_ = addSprite(*this, kHouse);
    hen_ = addSprite(*this, kHen);
    cow_ = addSprite(*this, kCow);
    fence_ = addSprite(*this, kFence);
    bridge_ = addSprite(*this, kBridge);
    // std::tie fills the pointers by position and all four have one type, so a changed row order
    // in kButtons still compiles but swaps the buttons' jobs.
    std::tie(dirtButton_, wasteButton_, scissorsButton_, nextButton_) = addStepMenu(kButtons);
    dirtyWater_ = addSprite(*this, kDirtyWater);
    vehicle_ = addSprite(*this, kVehicle);
    tyre_ = addSprite(*vehicle_, kTyre);
    suctionPipe_ = addSprite(*vehicle_, kSuctionPipe);
    wholeNet_ = addSprite(*this, kWholeNet);
    for (std::size_t k = 0; k < fish_.size(); ++k) fish_[k] = addSprite(*this, kFish[k]);
    scissors_ = addSprite(*this, kScissors);
    netHalfA_ = addSprite(*this, kNetHalfA);
    netHalfB_ = addSprite(*this, kNetHalfB);
    for (std::size_t k = 0; k < waste_.size(); ++k) waste_[k] = addSprite(*this, kWaste[k]);
    boat_ = addSprite(*this, kBoat);
    sparkle_ = addSparkle();
    bird_ = addBird();

    startAmbience();
    return true;
}

void LakeScene::startAmbience() {
    using namespace engine;
    waterShimmer_->runAction(repeatForever(sequence(fadeIn(1.0), fadeOut(1.0))));
    sky::startPictureLoop(*this, hen_, "lake scene/hen/1.png", "lake scene/hen/2.png", 0.3f);
    hen_->runAction(repeatForever(
        sequence(moveTo(10.0, kHenFar), flipX(true), moveTo(10.0, kHenNear), flipX(false))));
    // The cow's two pictures hold for different times, 1 s and 2 s.
    cow_->runAction(repeatForever(
        sequence(callFunc([this] { changetexture(cow_, "cow/1.png"); }), delayTime(1.0),
                 callFunc([this] { changetexture(cow_, "cow/2.png"); }), delayTime(2.0))));
    for (std::size_t k = 0; k < fish_.size(); ++k)
        sky::startPictureLoop(*this, fish_[k], kFishLoops[k].first, kFishLoops[k].second,
                              kFishLoops[k].delay);
}

void LakeScene::menuNextBack(engine::Node* sender) {
    using namespace engine;
    playButtonSound();
    if (sender == nextButton_) {
        leaveForMap(LakePlayed);
    } else if (sender == dirtButton_) {
        pressStepButton(dirtButton_);
        startTurning(tyre_);
        // Counted from the press: at 3 s the vehicle stands at the lake and pumpWater starts, at
        // 10 s it drives off, at 13 s the scissors button opens. The sequence does not wait for
        // pumpWater, so the 7 s delay must stay longer than the 5.5 s the pipe needs.
        vehicle_->runAction(sequence(moveTo(3.0, kVehicleAtLake), callFunc([this] { pumpWater(); }),
                                     delayTime(7.0), callFunc([this] {
                                         stopAllEffects();
                                         startTurning(tyre_);
                                     }),
                                     moveTo(3.0, kVehicleGone), callFunc([this] {
                                         sparkleBurst(sparkle_);
                                         openStepButton(scissorsButton_);
                                     })));
    } else if (sender == scissorsButton_) {
        pressStepButton(scissorsButton_);
        slideTo(scissors_, kScissorsHome);
    } else if (sender == wasteButton_) {
        pressStepButton(wasteButton_);
        boat_->runAction(sequence(moveTo(2.0, kBoatAtLoading), callFunc([this] {
                                      // Opening the items and raising boatArrived_ belong
                                      // together. The items start out closed, which onTouchMoved
                                      // also reads as all on board, so raising boatArrived_
                                      // without opening them would end the game at the next touch
                                      // move.
                                      for (WasteState& w : wasteState_) w.closed = false;
                                      boatArrived_ = true;
                                  })));
    }
}

// The vehicle has stopped at the lake: the pipe goes down, the water shrinks away, the pipe
// comes up again, all within the vehicle's 7 s there.
void LakeScene::pumpWater() {
    using namespace engine;
    tyre_->stopAllActions();
    // The pipe takes 1 s down, 3.5 s at work and 1 s up. The water's 3 s shrink is an action of
    // its own that runs alongside the delay, so it ends at 4 s, half a second before the pipe
    // starts back.
    suctionPipe_->runAction(sequence(scaleTo(1.0, 1.0f), callFunc([this] {
                                         dirtyWater_->runAction(scaleTo(3.0, 0.0f));
                                         playEffect(kPumpSound);
                                     }),
                                     delayTime(3.5), scaleTo(1.0, 0.0f)));
}

bool LakeScene::onTouchBegan(const engine::Touch& touch) {
    const engine::Vec2 p = touchPoint(touch);
    // pickUp takes closed before held, while drag and release take held before closed. Both are
    // bools, so a swapped pair compiles without complaint.
    pickUp(scissors_, p, netCut_, scissorsHeld_);
    for (std::size_t k = 0; k < waste_.size(); ++k)
        pickUp(waste_[k], p, wasteState_[k].closed, wasteState_[k].held);
    return true;
}

void LakeScene::onTouchMoved(const engine::Touch& touch) {
    const engine::Vec2 p = touchPoint(touch);

    // Net half B is still hidden; its box counts all the same.
    if (drag(scissors_, p, scissorsHeld_, netCut_) && overlaps(scissors_, netHalfB_)) startCut();

    for (std::size_t k = 0; k < waste_.size(); ++k) {
        WasteState& w = wasteState_[k];
        if (drag(waste_[k], p, w.held, w.closed) && overlaps(waste_[k], boat_)) loadWaste(k);
    }

    bool allOnBoard = true;
    for (const WasteState& w : wasteState_) allOnBoard = allOnBoard && w.closed;
    // An item's closed flag means either not yet open or on board, so allOnBoard is true before
    // the boat comes; boatArrived_ rules that case out. lakeFinished_ keeps later touch moves from
    // sending the boat off again.
    if (allOnBoard && !lakeFinished_ && boatArrived_) {
        nextButton_->setVisible(true);
        lakeFinished_ = true;
        // The boat waits 1 s before its 3 s trip, which leaves the last item its 0.8 s to settle.
        sendAway(boat_, kBoatGone, 1.0, 3.0);
    }
}

void LakeScene::startCut() {
    using namespace engine;
    // From here the cut runs without the player, even if the finger is still down: drag and
    // release both receive netCut_ as their closed flag and leave the scissors to the scripted
    // run.
    netCut_ = true;
    startCutting(scissors_);
    scissors_->runAction(sequence(moveTo(1.0, kCutStart), moveTo(5.0, kCutEnd),
                                  callFunc([this] { endCut(); }), moveTo(1.0, kScissorsGone)));
}

// The cut is through: the net falls apart and the fish swim free.
void LakeScene::endCut() {
    using namespace engine;
    stopAllEffects();
    sparkleBurst(sparkle_);
    wholeNet_->setVisible(false);
    netHalfA_->setVisible(true);
    netHalfB_->setVisible(true);
    // The targets are measured from where the halves lie: A goes from (475.77, 90) to (375.77,
    // -10), B from (484.23, 178) to (584.23, 278). Only A's sequence opens the waste button, 2 s
    // after the cut, so it opens once.
    netHalfA_->runAction(sequence(moveTo(1.0, netHalfA_->position() - kHalfDrift), fadeOut(1.0),
                                  callFunc([this] { openStepButton(wasteButton_); })));
    netHalfB_->runAction(sequence(moveTo(1.0, netHalfB_->position() + kHalfDrift), fadeOut(1.0)));

    for (std::size_t k = 0; k < fish_.size(); ++k) {
        const Swim& swim = kSwims[k];
        // The swim joins the picture loops from startAmbience instead of replacing them, so the
        // fish keep changing pictures on the way. It repeats forever, so it must be started only
        // once per fish.
        fish_[k]->runAction(repeatForever(
            sequence(flipX(swim.out.flipped), moveTo(swim.out.seconds, swim.out.to),
                     flipX(swim.back.flipped), moveTo(swim.back.seconds, swim.back.to))));
    }
}

void LakeScene::loadWaste(std::size_t k) {
    // The closed flag is what onTouchMoved counts for the finish, and what keeps onTouchEnded from
    // sending the item back home when the finger that brought it lifts.
    wasteState_[k].closed = true;
    dropInto(waste_[k], boat_, kInBoatZ, kBoardingPoint, kStowedPoint, 0.8);
    sparkleBurst(sparkle_);
}

void LakeScene::onTouchEnded(const engine::Touch&) {
    release(scissors_, kScissorsHome, scissorsHeld_, netCut_);
    for (std::size_t k = 0; k < waste_.size(); ++k)
        release(waste_[k], kWaste[k].position, wasteState_[k].held, wasteState_[k].closed);
}

}  // namespace dalewick
