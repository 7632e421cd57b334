/*
 * Runs a touch game as a fixed chain of steps: bunches go into a basket, the basket onto a truck,
 * and then a shovel, a seed bag and a water can work a field of carrots. The touch handlers drag
 * things, while held and done flags decide what may move. Reaching a target sets a flag and starts
 * timed actions; their callbacks, or update() for the digging, unlock the next step. Node
 * positions in the tables are in the space of the node's parent, so those of the truck's and
 * basket's parts are relative.
 */
#include "scenes/activities/grapes/grapes_scene.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

#include "engine/actions.h"
#include "scenes/common/sky.h"

namespace dalewick {

bool GrapesScene::GrapesPlayed = false;

namespace {

using engine::Vec2;

// The layout, row by row in the order the nodes are added.
constexpr SpriteRow kSky = sky::skyRow(334.00f);
constexpr int kCloudZ = 1;
constexpr SpriteRow kBackground{"vineyard field scene/bg/bg.png", {480.00f, 320.00f}, 1};
constexpr SpriteRow kVine{"vineyard field scene/grapes/tree.png", {873.80f, 288.00f}, 2};

// Each bunch hangs at its start on the vine and settles at its place in the basket.
struct Bunch {
    Vec2 start;
    Vec2 place;  // in the basket's space
};
// clang-format off
constexpr std::array<Bunch, GrapesScene::kBunches> kBunchTable{{
    {{902.82f, 406.00f}, {79.44f, 76.00f}},
    {{823.38f, 416.00f}, {38.87f, 72.00f}},
    {{750.70f, 324.00f}, {125.07f, 74.00f}},
    {{867.32f, 344.00f}, {67.61f, 64.00f}},
    {{813.24f, 302.00f}, {98.03f, 66.00f}},
    {{918.03f, 288.00f}, {43.94f, 86.00f}},
    {{857.18f, 260.00f}, {91.27f, 86.00f}},
    {{901.13f, 192.00f}, {113.24f, 56.00f}},
    {{825.07f, 198.00f}, {91.27f, 72.00f}},
}};
// clang-format on
constexpr std::string_view kBunchFile = "vineyard field scene/grapes/grapes.png";
// Used in two parents. On the layer it keeps a dragged bunch above the basket at 3; inside the
// basket it keeps the bunch below the basket's front at 5, so the fruit shows between back and
// front.
constexpr int kBunchZ = 4;
constexpr Vec2 kBunchArrowLift{0.0f, 60.0f};

constexpr SpriteRow kBasket{"market scene/baskit/1.png", {716.62f, 118.00f}, 3};
constexpr SpriteRow kBasketFront{"market scene/baskit/2.png", {79.44f, 42.00f}, 5};
constexpr ZoneRow kBasketTargetZone{{70.0f, 50.0f}, {717.89f, 166.00f}, 10};

// Where each carrot stands (its bottom centre). The last six are half grown from the start.
// clang-format off
constexpr std::array<Vec2, GrapesScene::kCarrots> kCarrotTable{{
    {700.00f, 212.00f}, {596.90f, 238.00f}, {478.59f, 268.00f}, {356.90f, 298.00f},
    {645.92f, 204.00f}, {532.68f, 236.00f}, {429.58f, 220.00f}, {394.08f, 274.00f},
    {285.92f, 300.00f}, {666.48f, 170.00f}, {575.21f, 204.00f}, {460.28f, 238.00f},
    {328.45f, 274.00f}, {220.28f, 296.00f}, {598.87f, 164.00f}, {499.15f, 198.00f},
    {370.70f, 238.00f}, {264.23f, 270.00f}, {169.58f, 288.00f}, {526.20f, 156.00f},
    {423.10f, 190.00f}, {313.24f, 226.00f}, {194.93f, 258.00f}, {105.35f, 276.00f},
    {461.97f, 142.00f}, {357.18f, 184.00f}, {247.32f, 222.00f}, {145.92f, 250.00f},
    {392.68f, 144.00f}, {299.72f, 184.00f}, {188.17f, 222.00f}, {402.82f, 110.00f},
    {331.83f, 144.00f}, {223.66f, 192.00f}, {122.25f, 230.00f}, {336.90f, 114.00f},
    {254.08f, 158.00f}, {176.34f, 192.00f}, {265.92f, 116.00f}, {201.69f, 156.00f},
    {132.39f, 196.00f}, {210.14f, 118.00f}, {139.15f, 170.00f}, {191.55f, 84.00f},
    {142.54f, 134.00f}, {76.62f, 188.00f},  {122.25f, 106.00f}, {80.00f, 156.00f},
    {95.21f, 82.00f},   {42.82f, 166.00f},  {52.96f, 108.00f},  {17.46f, 170.00f},
    {22.54f, 94.00f},   {15.77f, 138.00f},  {90.14f, 264.00f},  {39.44f, 214.00f},
    {64.79f, 240.00f},  {83.38f, 222.00f},  {81.69f, 206.00f},  {15.77f, 202.00f},
}};
// clang-format on
constexpr std::string_view kCarrotFile = "vineyard field scene/carrot/carrot.png";
constexpr int kCarrotZ = 4;
// Scaling works from the anchor, so a carrot anchored at its bottom centre grows upwards out of
// the ground.
constexpr Vec2 kCarrotAnchor{0.5f, 0.0f};
constexpr std::size_t kFirstHalfGrown = 54;  // carrots 55 to 60
constexpr float kHalfGrown = 0.6f;

// Waits beyond the right edge. The door, lock and tyres below are its children, so they travel
// with it.
constexpr SpriteRow kTruck{"market scene/truck/truck.png", {1390.42f, 154.00f}, 5};
constexpr SpriteRow kDoor{"market scene/truck/door.png", {507.04f, 226.00f}, 8};
constexpr SpriteRow kLock{"market scene/truck/lock.png", {747.04f, 286.00f}, 7};
constexpr std::array<SpriteRow, 2> kTruckTyres{{
    {"market scene/truck/tyre.png", {175.77f, 36.00f}, 7},
    {"market scene/truck/tyre.png", {571.27f, 37.00f}, 7},
}};
constexpr ZoneRow kTruckTargetZone{{100.0f, 100.0f}, {369.72f, 186.00f}, 10};
// The menu (z 20) comes here.
constexpr std::array<ButtonRow, 4> kButtons{{
    {"watermelon scene/BUTTONS/2.png", {67.62f, 328.00f}, ButtonState::Disabled},
    {"watermelon scene/BUTTONS/3.png", {65.93f, 202.00f}, ButtonState::Disabled},
    {"watermelon scene/BUTTONS/4.png", {64.24f, 80.00f}, ButtonState::Disabled},
    {"next.png", {897.48f, 502.00f}, ButtonState::Hidden},
}};
// All three tools wait here, which is why no flag has to block them before their step: there is
// nothing to touch until their button slides them in.
constexpr Vec2 kToolStart{1253.52f, 192.00f};  // outside the visible area
constexpr SpriteRow kShovel{"watermelon scene/shovel/shovel.png", kToolStart, 10};
constexpr SpriteRow kSeedBag{"watermelon scene/shovel/seed-2.png", kToolStart, 10};
constexpr SpriteRow kWaterCan{"watermelon scene/rotten watermelon/water-cane.png", kToolStart, 10};
constexpr ZoneRow kHoleMarker{{50.0f, 50.0f}, {519.30f, 166.00f}, 10};
constexpr SpriteRow kMudMound{"watermelon scene/shovel/mud.png", {530.28f, 164.00f}, 7, 0.0f};
constexpr Vec2 kHoleArrowLift{0.0f, 60.0f};
// Starts at (519.30, 226.00), 60 above the hole, and stays invisible until the planting callback
// shows it; dropSeed() gets the hole itself as its target.
constexpr SpriteRow kSeed{.file = "watermelon scene/shovel/seed.png",
                          .position = kHoleMarker.position + kHoleArrowLift,
                          .z = 8,
                          .visible = false};

// Tyres: half a turn backwards a second while the truck drives.
constexpr float kTyreTurn = -360.0f;

// Harvest.
constexpr Vec2 kBasketEntry{79.44f, 118.00f};  // where a bunch enters the basket, in its space
constexpr Vec2 kBasketZoneArrow = kBasketTargetZone.position + Vec2{0.0f, 50.0f};

// Loading.
constexpr Vec2 kTruckStop{230.42f, 154.00f};
constexpr Vec2 kTruckGone{-430.42f, 154.00f};
// Works out as (607.04, 336.00). The lock's own position is in the truck's space while the arrow
// is on the layer, so the shift of -140 fits only a truck standing at kTruckStop; move the stop
// and this has to follow.
constexpr Vec2 kLockArrow = kLock.position + Vec2{-140.0f, 50.0f};  // read as design space
constexpr Vec2 kDoorOpen{505.35f, 52.00f};
constexpr Vec2 kBasketArrow = kBasket.position + Vec2{0.0f, 70.0f};
constexpr Vec2 kTruckZoneArrow = kTruckTargetZone.position + Vec2{0.0f, 70.0f};
constexpr Vec2 kBasketOverDoor{50.0f, 150.0f};
constexpr Vec2 kBasketInTruck{510.00f, 196.00f};
// Has two uses: on the layer it lifts the basket over the truck at 5, and inside the truck it
// keeps the basket under the lock and tyres at 7 and the door at 8.
constexpr int kBasketOnTruckZ = 6;

// Digging: 24 frames of contact take the mound from 0 to 0.72.
constexpr Vec2 kToolHome{853.52f, 192.00f};
constexpr Vec2 kToolAway{1153.52f, 92.00f};
constexpr double kDigStep = 0.03;
constexpr double kDugOut = 0.7;

// Seeding: 5.1 s from the drop onto the hole to its end.
constexpr Planting kPlanting{kHoleMarker.position + Vec2{60.0f, 70.0f}, {853.52f, 92.00f}};

// Watering: the carrots grow in 3 s, and 2 s later the step ends.
constexpr SprayRow kShower{.position = {14.23f, 100.00f}, .scaleY = 0.4f, .rotation = 90.0f};
constexpr double kGrowing = 3.0;
constexpr double kRipening = 2.0;

}  // namespace

std::unique_ptr<engine::Scene> GrapesScene::createScene() {
    return createSceneWith<GrapesScene>();
}

std::unique_ptr<GrapesScene> GrapesScene::create() {
    return createInstance<GrapesScene>();
}

// Adds parents before their children: the basket before its front, the truck before door, lock and
// tyres. The step flags keep their defaults from the class, with lock and basket locked.
bool GrapesScene::init() {
    if (!GameScene::init()) return false;
    setClassName("GrapesScene");
    beginFrame(true, Banner::Show);
    enableKeys();

    sky_ = addSprite(*this, kSky, visibleSize_);
    clouds_ = addClouds(kCloudZ, sky::kLowClouds);
    background_ = addSprite(*this, kBackground);
    vine_ = addSprite(*this, kVine);
    hintArrow_ = addHintArrow(*this, kBunchTable[0].start + kBunchArrowLift, true);
    for (std::size_t k = 0; k < grapes_.size(); ++k)
        grapes_[k] = addSprite(*this, {kBunchFile, kBunchTable[k].start, kBunchZ});
    basket_ = addSprite(*this, kBasket);
    basketFront_ = addSprite(*basket_, kBasketFront);
    basketTargetZone_ = addZone(*this, kBasketTargetZone);
    for (std::size_t k = 0; k < carrots_.size(); ++k) {
        carrots_[k] = addSprite(*this, {.file = kCarrotFile,
                                        .position = kCarrotTable[k],
                                        .z = kCarrotZ,
                                        .scale = k < kFirstHalfGrown ? 0.0f : kHalfGrown,
                                        .anchor = kCarrotAnchor});
    }
    truck_ = addSprite(*this, kTruck);
    door_ = addSprite(*truck_, kDoor);
    lock_ = addSprite(*truck_, kLock);
    for (std::size_t k = 0; k < truckTyres_.size(); ++k) {
        truckTyres_[k] = addSprite(*truck_, kTruckTyres[k]);
        // The tyres turn from the start, though the truck is still out of sight, so they are
        // already rolling when callTruck() drives it in; truckArrived() stops them.
        startTurning(truckTyres_[k], kTyreTurn);
    }
    truckTargetZone_ = addZone(*this, kTruckTargetZone);
    // The buttons come back in the order of kButtons. The names in the tie must keep that order,
    // or a button would trigger another one's step.
    std::tie(shovelButton_, seedButton_, waterButton_, nextButton_) = addStepMenu(kButtons);
    shovel_ = addSprite(*this, kShovel);
    seedBag_ = addSprite(*this, kSeedBag);
    waterCan_ = addSprite(*this, kWaterCan);
    holeMarker_ = addZone(*this, kHoleMarker);
    mudMound_ = addSprite(*this, kMudMound);
    seed_ = addSprite(*this, kSeed);
    sparkle_ = addSparkle();
    bird_ = addBird();
    return true;
}

void GrapesScene::menuNextBack(engine::Node* sender) {
    playButtonSound();
    if (sender == nextButton_) {
        leaveForMap(GrapesPlayed);
    } else if (sender == shovelButton_) {
        pressStepButton(shovelButton_);
        slideTo(shovel_, kToolHome);
        scheduleUpdate();
    } else if (sender == seedButton_) {
        unscheduleUpdate();
        pressStepButton(seedButton_);
        slideTo(seedBag_, kToolHome);
    } else if (sender == waterButton_) {
        pressStepButton(waterButton_);
        slideTo(waterCan_, kToolHome);
    }
}

void GrapesScene::ShowerParticle() {
    showerParticles_ = newSpray(waterCan_, showerParticles_, kShower);
}

// Tries every item against the touch without stopping at the first hit; the flags decide which may
// be picked up. pickUp() takes the blocking flag before the held flag, drag() and release() the
// other way round, and as both are bool a swap would still compile.
bool GrapesScene::onTouchBegan(const engine::Touch& touch) {
    const Vec2 p = touchPoint(touch);
    for (std::size_t k = 0; k < grapes_.size(); ++k)
        pickUp(grapes_[k], p, grapeDone_[k], grapeHeld_[k]);

    // lockLocked_ means that the lock ignores taps. truckArrived() clears it and the tap sets it
    // again, so the door opens once and basketLocked_ is cleared once.
    if (!lockLocked_ && inBox(lock_, p)) {
        playEffect(kClickSound);
        lockLocked_ = true;
        basketLocked_ = false;
        pointArrow(hintArrow_, kBasketArrow);
        door_->runAction(engine::moveTo(2.0, kDoorOpen));
    }

    pickUp(basket_, p, basketLocked_, basketHeld_);
    pickUp(shovel_, p, shovelDone_, shovelHeld_);
    pickUp(seedBag_, p, seedBagDone_, seedBagHeld_);
    if (pickUp(waterCan_, p, wateringDone_, canHeld_)) {
        // A spray lasts for one hold: onTouchEnded() and endOfWatering() remove it, so each
        // pick-up has to make a new one before starting it.
        ShowerParticle();
        startShower(showerParticles_);
    }
    return true;
}

// Drags first, then checks whether a target was reached. A done flag set here also ends the drag,
// so later moves of the same touch leave the item to its own animation.
void GrapesScene::onTouchMoved(const engine::Touch& touch) {
    const Vec2 p = touchPoint(touch);

    if (drag(basket_, p, basketHeld_, basketLocked_)) {
        hintArrow_->setPosition(kTruckZoneArrow);
        if (overlaps(basket_, truckTargetZone_)) loadBasket();
    }

    for (std::size_t k = 0; k < grapes_.size(); ++k) {
        if (!drag(grapes_[k], p, grapeHeld_[k], grapeDone_[k])) continue;
        // Placed, not shown: once a bunch is in, the arrow waits hidden for the truck.
        hintArrow_->setPosition(kBasketZoneArrow);
        if (!overlaps(grapes_[k], basketTargetZone_)) continue;
        hintArrow_->setVisible(false);
        grapeDone_[k] = true;
        dropInto(grapes_[k], basket_, kBunchZ, kBasketEntry, kBunchTable[k].place);
        sparkleBurst(sparkle_);
    }

    // Once all nine bunches are in, the all_of test holds for every later move of any touch;
    // truckCalled_ keeps the truck from being sent off again each time.
    if (!truckCalled_ &&
        std::all_of(grapeDone_.begin(), grapeDone_.end(), [](bool d) { return d; }))
        callTruck();

    if (drag(shovel_, p, shovelHeld_, shovelDone_))
        pointArrow(hintArrow_, kHoleMarker.position + kHoleArrowLift);

    if (canHeld_ && !wateringDone_) {
        pour(waterCan_, p);
        if (overlaps(waterCan_, holeMarker_)) water();
    }

    // drag() has to be tested first because it is what moves the bag; the overlap and
    // seedsPlanted_ only decide whether this move starts the sowing.
    if (drag(seedBag_, p, seedBagHeld_, seedBagDone_) && overlaps(seedBag_, holeMarker_) &&
        !seedsPlanted_) {
        hintArrow_->setVisible(false);
        seedsPlanted_ = true;
        seedBagDone_ = true;
        runPlanting(
            seedBag_, kPlanting, [this] { seed_->setVisible(true); }, [this] { endOfSeeding(); });
        dropSeed(seed_, kHoleMarker.position);
    }
}

void GrapesScene::loadBasket() {
    using namespace engine;
    dropInto(basket_, truck_, kBasketOnTruckZ, door_->position() + kBasketOverDoor, kBasketInTruck);
    sparkleBurst(sparkle_);
    hintArrow_->setVisible(false);
    basketLocked_ = true;
    // The door starts to close after 1 s and is shut at 3 s, just before the truck leaves at 3.2
    // s.
    door_->runAction(sequence(delayTime(1.0), moveTo(2.0, kDoor.position)));
    truck_->runAction(sequence(delayTime(3.2), callFunc([this] {
                                   for (Sprite* tyre : truckTyres_) startTurning(tyre, kTyreTurn);
                                   openStepButton(shovelButton_);
                               }),
                               moveTo(2.0, kTruckGone)));
}

void GrapesScene::callTruck() {
    using namespace engine;
    truckCalled_ = true;
    truck_->runAction(
        sequence(delayTime(1.0), moveTo(3.0, kTruckStop), callFunc([this] { truckArrived(); })));
}

void GrapesScene::truckArrived() {
    lockLocked_ = false;
    for (engine::Sprite* tyre : truckTyres_) tyre->stopAllActions();
    pointArrow(hintArrow_, kLockArrow);
    // Without this the basket, at 3, would pass behind the truck while it is dragged over.
    basket_->setLocalZOrder(kBasketOnTruckZ);
}

// Starts growth on all carrots. Earlier sequences are not cancelled, so the first one still ends 3
// + 2 = 5 s after the first watering move and closes the step, even if the can was let go
// meanwhile.
void GrapesScene::water() {
    using namespace engine;
    // Every watering move starts the growth anew; the last one started rules each carrot's
    // scale. On the half-grown carrots the growth to 1.0 is started after the one to 0.6, so it
    // wins in every frame and they grow on to 1.0 with the others.
    for (std::size_t k = 0; k < carrots_.size(); ++k) {
        if (k >= kFirstHalfGrown) carrots_[k]->runAction(scaleTo(kGrowing, kHalfGrown));
        carrots_[k]->runAction(sequence(scaleTo(kGrowing, 1.0f), delayTime(kRipening),
                                        callFunc([this] { endOfWatering(); })));
    }
    seed_->setScale(0.0f);
    mudMound_->setScale(0.0f);
}

void GrapesScene::endOfSeeding() {
    sparkleBurst(sparkle_);
    sendAway(seedBag_, kToolStart);
    openStepButton(waterButton_);
}

void GrapesScene::endOfWatering() {
    // Every carrot of every watering move ends here; the step ends once.
    if (wateringDone_) return;
    nextButton_->setVisible(true);
    stopAllEffects();
    wateringDone_ = true;
    waterCan_->setRotation(0.0f);
    removeSpray(showerParticles_);
    sendAway(waterCan_, kToolAway, 1.0, 2.0);
    sparkleBurst(sparkle_);
}

void GrapesScene::update(float) {
    if (shovelHeld_) growOver(shovel_, holeMarker_, mudMound_, kDigStep, kDugOut);

    // The mound stays full grown after the last step and update() goes on until the seed button is
    // pressed, so diggingDone_ is what keeps this from running in every frame.
    if (fullGrown(mudMound_, kDugOut) && !diggingDone_) {
        sparkleBurst(sparkle_);
        hintArrow_->setVisible(false);
        diggingDone_ = true;
        shovelDone_ = true;
        sendAway(shovel_, kToolAway, 1.0, 2.0);
        openStepButton(seedButton_);
    }
}

void GrapesScene::onTouchEnded(const engine::Touch&) {
    for (std::size_t k = 0; k < grapes_.size(); ++k)
        release(grapes_[k], kBunchTable[k].start, grapeHeld_[k], grapeDone_[k]);
    release(shovel_, kToolHome, shovelHeld_, shovelDone_);
    release(seedBag_, kToolHome, seedBagHeld_, seedBagDone_);

    // stopAllEffects() silences every effect, not just the can's, so it runs only when the can was
    // really in hand.
    if (canHeld_ && !wateringDone_) {
        stopAllEffects();
        release(waterCan_, kToolHome, canHeld_, wateringDone_);
        waterCan_->setRotation(0.0f);
        removeSpray(showerParticles_);
    }
}

}  // namespace dalewick
