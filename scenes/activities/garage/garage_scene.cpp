/*
 * Runs a vehicle repair as a chain of steps: scrub the tyres, wash off the mud, knock out the
 * dents, pump up the left tyre, then leave for the map. init builds the nodes from the constant
 * rows, with only the tyre button pulsing. A step button brings in its tool, the touch handlers
 * move that tool and wear the damage down, and the end of a step sets a flag that blocks the tool
 * and opens the next button. The steps share the sparkle and the hint arrows, and stopAllEffects
 * silences every sound, whichever step started it.
 */
#include "scenes/activities/garage/garage_scene.h"

#include <tuple>
#include <vector>

#include "engine/actions.h"
#include "scenes/common/sky.h"

namespace dalewick {

// Static, so the flag outlives the scene, which leaveForMap replaces by the map.
bool GarageScene::GaragePlayed = false;

namespace {

// The layout, row by row in the order the nodes are added.
constexpr SpriteRow kSky = sky::skyRow(648.00f);
constexpr int kCloudZ = 1;
constexpr SpriteRow kGarageBackground{"garage scene/bg/tree/bg.png", {480.00f, 320.00f}, 1};
constexpr SpriteRow kTree1{"garage scene/bg/tree/1.png", {96.34f, 428.00f}, 2};
constexpr SpriteRow kTree2{.file = "garage scene/bg/tree/2.png",
                           .position = {91.27f, 388.00f},
                           .z = 2,
                           .anchor = {0.5f, 0.1f}};
constexpr SpriteRow kBigTree{"garage scene/bg/tree/tree.png", {696.34f, 486.00f}, 2};
constexpr SpriteRow kHouse{"garage scene/bg/house.png", {471.55f, 616.00f}, 2};
constexpr SpriteRow kVehicle{"garage scene/vehicle/vehicle.png", {388.73f, 344.00f}, 5};
constexpr std::array<SpriteRow, 4> kMud{{
    {"mud/1.png", {550.99f, 274.00f}, 6},
    {"mud/2.png", {468.17f, 208.00f}, 6},
    {"mud/3.png", {226.48f, 314.00f}, 6},
    {"mud/4.png", {270.42f, 554.00f}, 6},
}};
constexpr SpriteRow kRightTyre{"garage scene/vehicle/tyre-1.png", {594.93f, 140.00f}, 6};
constexpr SpriteRow kLeftTyre{"tyre/2/3.png", {223.10f, 168.00f}, 6};
// Same position and z-order as the right tyre; init adds the dirt after both tyres.
constexpr SpriteRow kRightTyreDirt{"garage scene/tyre dirt/1.png", {594.93f, 140.00f}, 6};
constexpr SpriteRow kLeftTyreDirt{"garage scene/tyre dirt/2.png", {223.10f, 168.00f}, 6};
constexpr std::array<SpriteRow, 3> kDents{{
    {"garage scene/dent/1.png", {331.27f, 284.00f}, 7},
    {"garage scene/dent/2.png", {627.04f, 292.00f}, 7},
    {"garage scene/dent/3.png", {476.62f, 326.00f}, 7},
}};
constexpr SpriteRow kAirPump{.file = "garage scene/tool/air pump.png",
                             .position = {444.51f, 78.00f},
                             .z = 7,
                             .visible = false};
constexpr SpriteRow kPin{.file = "garage scene/tool/pin.png",
                         .position = {547.61f, 130.00f},
                         .z = 8,
                         .anchor = {0.5f, 0.1f},
                         .visible = false};
// The menu (z 20) comes here.
constexpr std::array<ButtonRow, 5> kButtons{{
    {"garage scene/buttons/tyre-button.png", {892.41f, 448.00f}, ButtonState::Pulsing},
    {"garage scene/buttons/water-shower-button.png", {890.72f, 320.00f}, ButtonState::Disabled},
    {"garage scene/buttons/dent-button.png", {890.72f, 188.00f}, ButtonState::Disabled},
    {"garage scene/buttons/air-pump-button.png", {892.41f, 58.00f}, ButtonState::Disabled},
    {"next.png", {897.48f, 542.00f}, ButtonState::Hidden},
}};
constexpr engine::Vec2 kToolStart{1170.70f, 82.00f};  // outside the visible area
// Exactly 400 left of kToolStart at the same height, so the tools slide in level. Both can use
// this spot because the brush's step is over before the hammer's button opens.
constexpr engine::Vec2 kToolHome{770.70f, 82.00f};    // the brush's and the hammer's home
constexpr SpriteRow kTyreBrush{"garage scene/tool/tyre-brush.png", kToolStart, 10};
constexpr SpriteRow kHammer{"garage scene/tool/hamer.png", kToolStart, 10};
constexpr engine::Vec2 kPipeHome{265.35f, -174.00f};  // below the bottom edge
constexpr SpriteRow kWaterPipe{
    .file = "garage scene/tool/ater pipe.png", .position = kPipeHome, .z = 10, .visible = false};
// Arrows 0 and 1 serve the tyres first; in the dent step arrow k is moved to dent k.
constexpr std::array<engine::Vec2, 3> kHintArrows{{
    {594.93f, 240.00f},  // right tyre dirt + (0, 100)
    {223.10f, 268.00f},  // left tyre dirt + (0, 100)
    {476.62f, 376.00f},  // dent 3 + (0, 50)
}};

constexpr float kTree2Sway = 3.0f;

// Tyres: 84 rub steps take a dirt from 255 to 3.
constexpr RubStep kTyreRub{3, 5};

// Shower: the finger holds the pipe 100 right of and 300 above its centre; 51 moves per mud.
constexpr engine::Vec2 kPipeGrip{100.0f, 300.0f};
// 255 is a multiple of 5, so the last step lands on exactly 0, the value onTouchEnded asks for
// before it ends the shower.
constexpr RubStep kMudRub{5, 0};
// At the nozzle, in the pipe's own space, behind the pipe.
constexpr SprayRow kShower{.position = {430.0f, 610.0f}, .scaleX = 0.8f, .rotation = 290.0f};

// Dents: each blow sequence takes 3.8 s.
struct Blow {
    // Where the hammer's own position goes, not the dent's: about 40 to the left of it, as 291.83
    // against 331.27 for the first dent.
    engine::Vec2 strikingPoint;
    std::array<float, 3> angles;
};
// Entry k belongs to kDents[k], so the two tables must keep the same order.
constexpr std::array<Blow, 3> kBlows{{
    {{291.83f, 300.00f}, {20.0f, 30.0f, 40.0f}},
    {{587.61f, 290.00f}, {20.0f, 30.0f, 40.0f}},
    {{433.80f, 330.00f}, {30.0f, 40.0f, 50.0f}},
}};
// The dent's scale after each of the three blows; the final 0 makes it vanish.
constexpr std::array<float, 3> kDentShrink{0.7f, 0.4f, 0.0f};
constexpr engine::Vec2 kDentArrowLift{0.0f, 50.0f};
constexpr std::string_view kHammerSound = "Sounds/hammer.mp3";

// Air pump: 4.1 s from the press to the next button.
constexpr std::string_view kPumpSound = "Sounds/fuel.mp3";

}  // namespace

std::unique_ptr<engine::Scene> GarageScene::createScene() {
    return createSceneWith<GarageScene>();
}

std::unique_ptr<GarageScene> GarageScene::create() {
    return createInstance<GarageScene>();
}

bool GarageScene::init() {
    if (!GameScene::init()) return false;
    setClassName("GarageScene");
    beginFrame(true, Banner::Hide);
    enableKeys();

    sky_ = addSprite(*this, kSky, visibleSize_);
    clouds_ = addClouds(kCloudZ);
    garageBackground_ = addSprite(*this, kGarageBackground);
    tree1_ = addSprite(*this, kTree1);
    tree2_ = addSprite(*this, kTree2);
    bigTree_ = addSprite(*this, kBigTree);
    house_ = addSprite(*this, kHouse);
    vehicle_ = addSprite(*this, kVehicle);
    for (std::size_t k = 0; k < mud_.size(); ++k) mud_[k] = addSprite(*this, kMud[k]);
    rightTyre_ = addSprite(*this, kRightTyre);
    leftTyre_ = addSprite(*this, kLeftTyre);
    rightTyreDirt_ = addSprite(*this, kRightTyreDirt);
    leftTyreDirt_ = addSprite(*this, kLeftTyreDirt);
    for (std::size_t k = 0; k < dents_.size(); ++k) dents_[k] = addSprite(*this, kDents[k]);
    airPump_ = addSprite(*this, kAirPump);
    pin_ = addSprite(*this, kPin);
    // The names must follow the row order of kButtons. All five have the same type, so a swapped
    // row would still compile and tie a button to the wrong step.
    std::tie(tyreButton_, showerButton_, dentButton_, airPumpButton_, nextButton_) =
        addStepMenu(kButtons);
    tyreBrush_ = addSprite(*this, kTyreBrush);
    hammer_ = addSprite(*this, kHammer);
    waterPipe_ = addSprite(*this, kWaterPipe);
    for (std::size_t k = 0; k < hintArrows_.size(); ++k)
        hintArrows_[k] = addHintArrow(*this, kHintArrows[k]);
    sparkle_ = addSparkle();
    bird_ = addBird();

    startSway(tree2_, kTree2Sway);
    return true;
}

void GarageScene::menuNextBack(engine::Node* sender) {
    using namespace engine;
    playButtonSound();
    if (sender == nextButton_) {
        leaveForMap(GaragePlayed);
    } else if (sender == tyreButton_) {
        pressStepButton(tyreButton_);
        slideTo(tyreBrush_, kToolHome);
    } else if (sender == showerButton_) {
        pressStepButton(showerButton_);
        // The pipe does not slide in: it already waits at kPipeHome and only has to be shown.
        waterPipe_->setVisible(true);
    } else if (sender == dentButton_) {
        pressStepButton(dentButton_);
        slideTo(hammer_, kToolHome);
    } else if (sender == airPumpButton_) {
        pressStepButton(airPumpButton_);
        pin_->setVisible(true);
        airPump_->setVisible(true);
        playEffect(kPumpSound, true);
        // The sequence runs on the scene. Counted from the press, the left tyre changes picture at
        // 1.0, 1.5 and 2.1 s, and the last call-back comes at 4.1 s.
        runAction(sequence(
            delayTime(1.0), callFunc([this] { changetexture(leftTyre_, "tyre/2/2.png"); }),
            delayTime(0.5), callFunc([this] { changetexture(leftTyre_, "tyre/2/1.png"); }),
            delayTime(0.6),
            callFunc([this] { changetexture(leftTyre_, "garage scene/vehicle/tyre-2.png"); }),
            delayTime(2.0), callFunc([this] {
                nextButton_->setVisible(true);
                pin_->setVisible(false);
                airPump_->setVisible(false);
                // Ends the looping pump sound. It must come before sparkleBurst, whose own sound
                // it would otherwise cut off.
                stopAllEffects();
                sparkleBurst(sparkle_);
            })));
    }
}

void GarageScene::ShowerParticle() {
    showerParticles_ = newSpray(waterPipe_, showerParticles_, kShower);
}

bool GarageScene::onTouchBegan(const engine::Touch& touch) {
    const engine::Vec2 p = touchPoint(touch);
    pickUp(tyreBrush_, p, brushDone_, brushHeld_);
    // The hidden pipe lies at its home from the start, so visibility is part of the test; without
    // it a touch there could start the shower before its button is pressed.
    if (pickUp(waterPipe_, p, showerDone_ || !waterPipe_->isVisible(), pipeHeld_)) {
        ShowerParticle();
        startShower(showerParticles_);
    }
    pickUp(hammer_, p, hammerLocked_, hammerHeld_);
    return true;
}

void GarageScene::onTouchMoved(const engine::Touch& touch) {
    const engine::Vec2 p = touchPoint(touch);

    if (drag(tyreBrush_, p, brushHeld_, brushDone_)) {
        // The arrows read the opacity before this move's rub, so an arrow goes out one move after
        // its tyre comes clean, or at once when the block below finds both clean.
        hintArrows_[0]->setVisible(rightTyreDirt_->opacity() > kTyreRub.floor);
        hintArrows_[1]->setVisible(leftTyreDirt_->opacity() > kTyreRub.floor);
        // Both dirts are tested on every move, because rub also stops the sound of a patch the
        // brush has left.
        rub(tyreBrush_, rightTyreDirt_, rubbingRightTyre_, rightRubSound_, kTyreRub);
        rub(tyreBrush_, leftTyreDirt_, rubbingLeftTyre_, leftRubSound_, kTyreRub);
    }

    // Tested after the rubs, so the move that makes the last step also ends the scrubbing.
    // tyresClean_ lets this run once, though the dirts stay clean on all later moves.
    if (allClean({rightTyreDirt_, leftTyreDirt_}, kTyreRub.floor) && !tyresClean_) {
        sparkleBurst(sparkle_);
        stopRub(rubbingLeftTyre_, leftRubSound_);
        stopRub(rubbingRightTyre_, rightRubSound_);
        hintArrows_[0]->setVisible(false);
        hintArrows_[1]->setVisible(false);
        // From here the brush can be neither picked up, dragged nor put back, so nothing
        // interferes with its way out.
        brushDone_ = true;
        tyresClean_ = true;
        sendAway(tyreBrush_, kToolStart);
        openStepButton(showerButton_);
    }

    // The grip offset is taken off the finger's point: a finger at (400, 500) puts the pipe at
    // (300, 200).
    if (drag(waterPipe_, p - kPipeGrip, pipeHeld_, showerDone_)) {
        // The pipe's whole box does the washing, not the spray, and one move can lower several
        // patches.
        for (engine::Sprite* mud : mud_)
            if (overlaps(waterPipe_, mud)) lowerOpacity(mud, kMudRub);
    }

    if (drag(hammer_, p, hammerHeld_, hammerLocked_)) {
        for (std::size_t k = 0; k < dents_.size(); ++k)
            if (!dentDone_[k]) pointArrow(hintArrows_[k], dents_[k]->position() + kDentArrowLift);
        // startBlow sets hammerBusy_ at once, so a hammer touching two dents in one move strikes
        // only the one with the lower index.
        for (std::size_t k = 0; k < dents_.size(); ++k)
            if (overlaps(hammer_, dents_[k]) && !dentDone_[k] && !hammerBusy_) startBlow(k);
    }
}

// Builds one hammer sequence for dent k: 1 s to the striking point, three blows of 0.1 s down and
// 0.5 s back, 1 s home, so 1 + 3 x 0.6 + 1 = 3.8 s. The dent counts as done from the start, which
// keeps it from being struck again, and the lock keeps the finger from moving the hammer until
// endBlow.
void GarageScene::startBlow(std::size_t k) {
    using namespace engine;
    hintArrows_[k]->setVisible(false);
    dentDone_[k] = true;
    hammerBusy_ = true;
    hammerLocked_ = true;
    Sprite* dent = dents_[k];
    const Blow& blow = kBlows[k];
    std::vector<IntervalPtr> pieces;
    pieces.push_back(moveTo(1.0, blow.strikingPoint));
    for (std::size_t i = 0; i < blow.angles.size(); ++i) {
        const bool last = i + 1 == blow.angles.size();
        pieces.push_back(rotateTo(0.1, blow.angles[i]));
        // The dent, its new scale and the last mark are captured by value, since the call-back
        // runs long after this loop has ended.
        pieces.push_back(callFunc([this, dent, shrink = kDentShrink[i], last] {
            dent->setScale(shrink);
            playEffect(kHammerSound);
            if (last) sparkleBurst(sparkle_);
        }));
        pieces.push_back(rotateTo(0.5, 0.0f));
    }
    pieces.push_back(moveTo(1.0, kToolHome));
    pieces.push_back(callFunc([this] { endBlow(); }));
    hammer_->runAction(sequence(std::move(pieces)));
}

void GarageScene::endBlow() {
    hammerBusy_ = false;
    hammerLocked_ = false;
    // After the third dent the hammer is locked again for good, so it cannot be caught while it
    // slides away. The order in which the dents were struck does not matter.
    if (dentDone_[0] && dentDone_[1] && dentDone_[2]) {
        hammerLocked_ = true;
        slideTo(hammer_, kToolStart);
        openStepButton(airPumpButton_);
    }
}

void GarageScene::onTouchEnded(const engine::Touch&) {
    // A finished brush is skipped here: it is already on its way out, and a put-back would pull it
    // home again.
    if (brushHeld_ && !brushDone_) {
        stopRub(rubbingLeftTyre_, leftRubSound_);
        stopRub(rubbingRightTyre_, rightRubSound_);
        release(tyreBrush_, kToolHome, brushHeld_, brushDone_);
    }

    if (pipeHeld_ && !showerDone_) {
        // The shower loop's id is not kept, so stopping every effect is the only way to end it.
        stopAllEffects();
        release(waterPipe_, kPipeHome, pipeHeld_, showerDone_);
        removeSpray(showerParticles_);
    }

    // Must follow the put-back above. With showerDone_ set first, that block would be skipped and
    // the shower sound would loop on. As the test is made here, washing ends when the finger
    // lifts, not when the last mud fades.
    if (allClean(mud_, 0) && !showerDone_) {
        sparkleBurst(sparkle_);
        showerDone_ = true;
        waterPipe_->setVisible(false);
        openStepButton(dentButton_);
    }

    // Does nothing while a blow sequence holds the lock, so lifting the finger does not disturb
    // the strike.
    release(hammer_, kToolHome, hammerHeld_, hammerLocked_);
}

}  // namespace dalewick
