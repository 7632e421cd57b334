/*
 * Runs a yard activity as a chain of three steps, each one opening the button of the next. Grass
 * is dragged to the mouth zone, a sponge rubs two dirt patches clean, and then the egg picture can
 * be changed and the scene left. Buttons arrive in menuNextBack, while the touch handlers move the
 * tools and notice when a step is finished. The two steps with tools are gated by grassLocked_ and
 * washingDone_, which outrank the held flags: a blocked tool ignores touches even if it still
 * counts as held.
 */
#include "scenes/activities/animal/animal_scene.h"

#include <string>
#include <tuple>

#include "engine/actions.h"
#include "scenes/common/sky.h"

namespace dalewick {

bool AnimalScene::AnimalPlayed = false;

namespace {

// The layout, row by row in the order the nodes are added.
constexpr SpriteRow kSky = sky::skyRow(648.00f);
constexpr int kCloudZ = 1;
constexpr SpriteRow kNearBackground{"animal scene/bg-1`.png", {493.52f, 470.00f}, 1};
constexpr std::string_view kTreeFile = "animal scene/tree-1.png";
constexpr int kTreeZ = 1;
constexpr engine::Vec2 kTreeAnchor{0.5f, 0.1f};
constexpr std::array<SwayRow, 11> kTrees{{
    {{74.65f, 444.00f}, 1.0f, 4.0f},
    {{600.28f, 438.00f}, 0.4f, 6.0f},
    {{434.65f, 444.00f}, 0.3f, 6.0f},
    {{666.20f, 474.00f}, 0.3f, 6.0f},
    {{721.97f, 490.00f}, 0.3f, 6.0f},
    {{838.59f, 454.00f}, 0.3f, 6.0f},
    {{801.41f, 442.00f}, 0.3f, 6.0f},
    {{914.65f, 484.00f}, 0.3f, 6.0f},
    {{950.14f, 460.00f}, 0.3f, 6.0f},
    {{960.28f, 496.00f}, 0.3f, 6.0f},
    {{743.94f, 432.00f}, 0.3f, 6.0f},
}};
constexpr SpriteRow kFrontGround{"animal scene/bg-2.png", {480.00f, 310.00f}, 2};
constexpr SpriteRow kHen{"lake scene/hen/1.png", {660.84f, 96.00f}, 4};
constexpr SpriteRow kChick{
    .file = "animal scene/chick/1.png", .position = {691.27f, 114.00f}, .z = 3, .flipped = true};
// The menu (z 20) comes here.
constexpr std::array<ButtonRow, 4> kButtons{{
    {"animal scene/buttons/1.png", {894.48f, 420.00f}, ButtonState::Pulsing},
    {"animal scene/buttons/2.png", {896.17f, 304.00f}, ButtonState::Disabled},
    {"animal scene/buttons/3.png", {896.79f, 192.00f}, ButtonState::Disabled},
    {"next.png", {897.48f, 502.00f}, ButtonState::Hidden},
}};
constexpr SpriteRow kNest{"animal scene/nest.png", {752.11f, 54.00f}, 5, 0.4f};
constexpr SpriteRow kEggs{"animal scene/eggs/6.png", {752.11f, 56.00f}, 5, 0.4f};
constexpr SpriteRow kEatingAnimal{"animal scene/eating animation/1.png", {508.73f, 352.00f}, 5};
constexpr engine::Vec2 kGrassHome{654.08f, 404.00f};
constexpr SpriteRow kGrass{"animal scene/eating animation/grass/1.png", kGrassHome, 5};
// Added to a target's position to place the hint arrow above it: the grass at (654.08, 404) puts
// the arrow at (654.08, 454).
constexpr engine::Vec2 kArrowLift{0.0f, 50.0f};
constexpr ZoneRow kMouthZone{{40.0f, 40.0f}, {574.23f, 378.00f}, 10};
constexpr SpriteRow kUpperAnimal{"animal scene/dirt/animal-1.png", {133.52f, 268.00f}, 5};
constexpr SpriteRow kLowerAnimal{"animal scene/dirt/animal-2.png", {118.31f, 144.00f}, 5};
constexpr SpriteRow kUpperDirt{"animal scene/dirt/1.png", {141.97f, 290.00f}, 5};
constexpr SpriteRow kLowerDirt{"animal scene/dirt/1.png", {116.62f, 156.00f}, 5, 0.55f};
// The negative x parks the sponge left of the layer's origin. Before washing only this distance
// keeps it from being picked up, as washingDone_ is still false then.
constexpr engine::Vec2 kSpongeStart{-104.79f, 44.00f};
constexpr SpriteRow kSponge{"animal scene/dirt/sponge.png", kSpongeStart, 10};

// Ambient loops.
constexpr engine::Vec2 kHenFar{841.69f, 120.00f};
constexpr engine::Vec2 kHenNear{660.84f, 96.00f};
constexpr engine::Vec2 kChickFar{780.61f, 216.00f};
constexpr engine::Vec2 kChickNear{681.27f, 114.00f};  // ten units left of the chick's start
constexpr float kChickTurn = -50.0f;

// Feeding: the eating sequence, 2.2 s in all.
constexpr engine::Vec2 kEatingPlace{620.28f, 374.00f};
constexpr std::array<std::string_view, 5> kEatingPictures{
    "animal scene/eating animation/grass/2.png", "animal scene/eating animation/grass/3.png",
    "animal scene/eating animation/grass/4.png", "animal scene/eating animation/grass/5.png",
    "animal scene/eating animation/grass/6.png"};
constexpr std::string_view kEatSound = "Sounds/eat.mp3";

// Washing.
constexpr engine::Vec2 kSpongeHome{104.79f, 44.00f};
constexpr RubStep kDirtRub{3, 5};

// Eggs: pictures 1 to 7, starting from 6.
constexpr int kEggPictures = 7;

}  // namespace

std::unique_ptr<engine::Scene> AnimalScene::createScene() {
    return createSceneWith<AnimalScene>();
}

std::unique_ptr<AnimalScene> AnimalScene::create() {
    return createInstance<AnimalScene>();
}

bool AnimalScene::init() {
    if (!GameScene::init()) return false;
    setClassName("AnimalScene");
    beginFrame(true, Banner::Show);
    enableKeys();

    sky_ = addSprite(*this, kSky, visibleSize_);
    clouds_ = addClouds(kCloudZ);
    nearBackground_ = addSprite(*this, kNearBackground);
    for (const SwayRow& tree : kTrees) {
        auto* sprite = addSprite(*this, {.file = kTreeFile,
                                         .position = tree.position,
                                         .z = kTreeZ,
                                         .scale = tree.scale,
                                         .anchor = kTreeAnchor});
        startSway(sprite, tree.degrees);
    }
    frontGround_ = addSprite(*this, kFrontGround);
    hen_ = addSprite(*this, kHen);
    chick_ = addSprite(*this, kChick);
    // The tie follows the row order of kButtons, so moving a row there without moving the pointer
    // here would bind a button to the wrong step.
    std::tie(feedingButton_, washingButton_, eggsButton_, nextButton_) = addStepMenu(kButtons);
    // From here to the lower dirt the pictures share z 5, so only the order of these calls tells
    // them apart; the mouth zone and sponge use z 10.
    nest_ = addSprite(*this, kNest);
    eggs_ = addSprite(*this, kEggs);
    eatingAnimal_ = addSprite(*this, kEatingAnimal);
    grass_ = addSprite(*this, kGrass);
    hintArrow_ = addHintArrow(*this, kGrassHome + kArrowLift);
    mouthZone_ = addZone(*this, kMouthZone);
    upperAnimal_ = addSprite(*this, kUpperAnimal);
    lowerAnimal_ = addSprite(*this, kLowerAnimal);
    upperDirt_ = addSprite(*this, kUpperDirt);
    lowerDirt_ = addSprite(*this, kLowerDirt);
    sponge_ = addSprite(*this, kSponge);
    sparkle_ = addSparkle();
    bird_ = addBird();

    // Must come after the hen and chick are created, because it runs actions on both.
    startAmbience();
    return true;
}

void AnimalScene::startAmbience() {
    using namespace engine;
    sky::startPictureLoop(*this, hen_, "lake scene/hen/1.png", "lake scene/hen/2.png", 0.3f);
    // One lap takes 42 s: 20 out, 1 waiting, 20 back, 1 waiting. The last flip restores the
    // starting pose, so that each lap begins alike.
    hen_->runAction(repeatForever(sequence(moveTo(20.0, kHenFar), flipX(true), delayTime(1.0),
                                           moveTo(20.0, kHenNear), delayTime(1.0), flipX(false))));
    // The chick starts flipped, and a lap of 32 s ends by flipping it again and undoing
    // kChickTurn. The first lap leaves from x 691.27, the later ones from kChickNear at 681.27.
    chick_->runAction(repeatForever(sequence(moveTo(15.0, kChickFar), delayTime(1.0), flipX(false),
                                             setRotationTo(kChickTurn), moveTo(15.0, kChickNear),
                                             delayTime(1.0), flipX(true), setRotationTo(0.0f))));
    sky::startPictureLoop(*this, chick_, "animal scene/chick/1.png", "animal scene/chick/2.png",
                          0.3f);
}

void AnimalScene::menuNextBack(engine::Node* sender) {
    playButtonSound();
    if (sender == nextButton_) {
        leaveForMap(AnimalPlayed);
    } else if (sender == eggsButton_) {
        // The first press already reveals the way out; the player need not see all the egg
        // pictures. The eggs button stays enabled, so it can be pressed again and again.
        nextButton_->setVisible(true);
        stopPulse(eggsButton_);
        eggPictureNumber_ += 1;
        // Wraps after the last picture. Starting from 6, the first press shows 7, and the second
        // makes 8, which becomes 1.
        if (eggPictureNumber_ == kEggPictures + 1) eggPictureNumber_ = 1;
        changetexture(eggs_, "animal scene/eggs/" + std::to_string(eggPictureNumber_) + ".png");
        sparkleBurst(sparkle_);
    } else if (sender == feedingButton_) {
        pressStepButton(feedingButton_);
        hintArrow_->setVisible(true);
        // The grass starts locked, so no touch can pick it up before this press.
        grassLocked_ = false;
    } else if (sender == washingButton_) {
        pressStepButton(washingButton_);
        slideTo(sponge_, kSpongeHome);
    }
}

bool AnimalScene::onTouchBegan(const engine::Touch& touch) {
    const engine::Vec2 p = touchPoint(touch);
    // At most one of the two tools answers a touch: the sponge is brought in only after feeding,
    // and by then the grass is locked for good.
    pickUp(grass_, p, grassLocked_, grassHeld_);
    pickUp(sponge_, p, washingDone_, spongeHeld_);
    return true;
}

void AnimalScene::onTouchMoved(const engine::Touch& touch) {
    using namespace engine;
    const Vec2 p = touchPoint(touch);

    if (drag(grass_, p, grassHeld_, grassLocked_)) {
        hintArrow_->setPosition(mouthZone_->position() + kArrowLift);
        if (overlaps(grass_, mouthZone_)) {
            // From here grassHeld_ stays true, since release() refuses a blocked tool. The lock
            // alone keeps further moves from dragging the grass or starting a second meal.
            grassLocked_ = true;
            hintArrow_->setVisible(false);
            playEffect(kEatSound, true);
            std::vector<IntervalPtr> eating;
            // The times add up to 0.2 + 5 x 0.3 + 0.5 = 2.2 s, after which endFeeding() runs.
            eating.push_back(moveTo(0.2, kEatingPlace));
            for (std::string_view picture : kEatingPictures) {
                eating.push_back(delayTime(0.3));
                // The picture name is captured as a view by value; it refers to a string literal,
                // so it is still valid when the action runs later.
                eating.push_back(callFunc([this, picture] { changetexture(grass_, picture); }));
            }
            eating.push_back(delayTime(0.5));
            eating.push_back(callFunc([this] { endFeeding(); }));
            grass_->runAction(sequence(std::move(eating)));
        }
    }

    if (drag(sponge_, p, spongeHeld_, washingDone_)) {
        pointArrow(hintArrow_, upperDirt_->position() + kArrowLift);
        // Each patch has its own flag and sound id, so the sponge can rub both at once and leaving
        // one silences only that one.
        rub(sponge_, upperDirt_, rubbingUpperDirt_, upperRubSound_, kDirtRub);
        rub(sponge_, lowerDirt_, rubbingLowerDirt_, lowerRubSound_, kDirtRub);
    }

    // Both patches stay at or below the floor afterwards, so without washingDone_ every later move
    // would run this ending again.
    if (allClean({upperDirt_, lowerDirt_}, kDirtRub.floor) && !washingDone_) {
        sparkleBurst(sparkle_);
        // The rubbing sounds have to end here: once washingDone_ is set, neither rub() nor
        // onTouchEnded() gets as far as stopping them.
        stopRub(rubbingLowerDirt_, lowerRubSound_);
        stopRub(rubbingUpperDirt_, upperRubSound_);
        hintArrow_->setVisible(false);
        washingDone_ = true;
        openStepButton(eggsButton_);
        sendAway(sponge_, kSpongeStart);
    }
}

void AnimalScene::endFeeding() {
    // Ends the eating sound, whose id was not kept. It must come before sparkleBurst(), or it
    // would cut off the sparkle sound too.
    stopAllEffects();
    grass_->setVisible(false);
    openStepButton(washingButton_);
    sparkleBurst(sparkle_);
}

void AnimalScene::onTouchEnded(const engine::Touch&) {
    // release() is false when the grass was not held or is already being eaten, and then the arrow
    // keeps its place.
    if (release(grass_, kGrassHome, grassHeld_, grassLocked_))
        hintArrow_->setPosition(kGrassHome + kArrowLift);
    // Once washing is done the sponge belongs to sendAway(), so it must not be put back at its
    // home as well.
    if (spongeHeld_ && !washingDone_) {
        stopRub(rubbingLowerDirt_, lowerRubSound_);
        stopRub(rubbingUpperDirt_, upperRubSound_);
        release(sponge_, kSpongeHome, spongeHeld_, washingDone_);
    }
}

}  // namespace dalewick
