/*
 * Runs a market round in which the rotten produce must leave before the fresh produce can be
 * placed. A touch on the truck's lock opens the door and frees the rotten items; when the last of
 * them is in the basket, the truck is sent off and the fresh items become free; when each of those
 * has reached its zone, the next button appears. onTouchMoved drives the later changes, and the
 * closed flags of the two item groups decide what a touch may take. The two colour buttons stand
 * apart from this and work at any stage.
 */
#include "scenes/activities/market/market_scene.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <tuple>

#include "scenes/common/sky.h"

namespace dalewick {

bool MarketScene::MarketPlayed = false;

namespace {

using layout::Place;

// The layout, row by row in the order the nodes are added.
constexpr SpriteRow kSky = sky::skyRow(648.00f);
constexpr int kCloudZ = 1;
constexpr SpriteRow kBackground{.file = "market scene/bg.png", .z = 1, .place = Place::MidScreen};
// The menu (z 20): caps, shelves, next.
constexpr std::array<ButtonRow, 3> kButtons{{
    {"market scene/buttons/2.png", {892.41f, 336.00f}},
    {"market scene/buttons/1.png", {892.79f, 192.00f}},
    {"next.png", {897.48f, 502.00f}, ButtonState::Hidden},
}};
constexpr SpriteRow kShelves{"market scene/shelve/shelves color/1.png", {473.24f, 276.00f}, 3};
constexpr SpriteRow kCaps{"market scene/shelve/caps/1.png", {464.79f, 530.00f}, 4};
constexpr SpriteRow kProduceDisplay{"market scene/fruits.png", {471.55f, 298.00f}, 4};
// Apple, banana, chilli, garlic, orange, pumpkin, tomato; their homes.
constexpr std::array<SpriteRow, MarketScene::kFreshItems> kFresh{{
    {"market scene/fruits and vegetables/apple.png", {669.30f, 338.00f}, 6},
    {"market scene/fruits and vegetables/banana.png", {316.06f, 430.00f}, 6},
    {"market scene/fruits and vegetables/chilli-2.png", {376.90f, 192.00f}, 6},
    {"market scene/fruits and vegetables/garlic.png", {500.28f, 220.00f}, 6},
    {"market scene/fruits and vegetables/orange.png", {657.46f, 194.00f}, 7},
    {"market scene/fruits and vegetables/pumpkin.png", {322.82f, 204.00f}, 6},
    {"market scene/fruits and vegetables/tomato.png", {265.35f, 320.00f}, 6},
}};
// Zone k is the target of fresh item k.
constexpr std::array<ZoneRow, MarketScene::kFreshItems> kTargetZones{{
    {{50.0f, 50.0f}, {376.90f, 192.00f}, 10},
    {{50.0f, 50.0f}, {322.82f, 204.00f}, 10},
    {{50.0f, 50.0f}, {316.06f, 430.00f}, 10},
    {{50.0f, 50.0f}, {265.35f, 320.00f}, 10},
    {{50.0f, 50.0f}, {500.28f, 220.00f}, 10},
    {{50.0f, 50.0f}, {657.46f, 194.00f}, 10},
    {{50.0f, 50.0f}, {669.30f, 338.00f}, 10},
}};
constexpr SpriteRow kTruck{"market scene/truck/truck.png", {-156.06f, 112.00f}, 5};
// In the truck.
constexpr SpriteRow kDoor{"market scene/truck/door.png", {507.04f, 226.00f}, 9};
constexpr SpriteRow kLock{"market scene/truck/lock.png", {747.04f, 286.00f}, 7};
constexpr SpriteRow kTyre1{"market scene/truck/tyre.png", {175.77f, 36.00f}, 7};
constexpr SpriteRow kTyre2{"market scene/truck/tyre.png", {571.27f, 37.00f}, 7};
constexpr engine::Vec2 kArrowAtLock{212.68f, 300.00f};
// In the truck; its front rim in the basket, over the items inside.
constexpr SpriteRow kBasket{"market scene/baskit/1.png", {657.46f, 190.00f}, 6};
constexpr SpriteRow kBasketFront{"market scene/baskit/2.png", {79.44f, 42.00f}, 8};
// Apple, banana, garlic, orange, pumpkin, tomato; their homes.
constexpr std::array<SpriteRow, MarketScene::kRottenItems> kRotten{{
    {"market scene/rotten fruits and vegs/apple.png", {444.51f, 252.00f}, 6},
    {"market scene/rotten fruits and vegs/banana.png", {290.70f, 242.00f}, 6},
    {"market scene/rotten fruits and vegs/garlic.png", {351.55f, 350.00f}, 6},
    {"market scene/rotten fruits and vegs/orange.png", {554.37f, 248.00f}, 6},
    {"market scene/rotten fruits and vegs/pumpkin.png", {669.30f, 244.00f}, 6},
    {"market scene/rotten fruits and vegs/tomato.png", {621.97f, 334.00f}, 6},
}};

// Lock: the arrow goes 70 over the rotten apple and the door slides down in 2 s.
constexpr engine::Vec2 kArrowLift{0.0f, 70.0f};
constexpr engine::Vec2 kDoorOpen{505.35f, 52.00f};  // in the truck
constexpr double kDoorOpening = 2.0;

// Rotten items: dropped in at the top of the basket, each settles in 0.5 s to its own place.
constexpr engine::Vec2 kArrowWhileDragging{123.38f, 240.00f};
constexpr int kInBasketZ = 7;  // under the front rim
constexpr engine::Vec2 kBasketEntry{82.11f, 130.00f};
constexpr std::array<engine::Vec2, MarketScene::kRottenItems> kBasketPlaces{{
    {80.42f, 66.00f},
    {70.42f, 66.00f},
    {100.42f, 66.00f},
    {60.42f, 66.00f},
    {60.42f, 46.00f},
    {90.42f, 56.00f},
}};

// The truck leaves: the door shuts in 1 s; 2 s later the truck drives 300 left in 2 s.
constexpr double kDoorClosing = 1.0;
constexpr double kTruckWait = 2.0;
constexpr double kTruckDrive = 2.0;
constexpr engine::Vec2 kTruckRoute{-300.0f, 0.0f};

// Fresh items: each snaps to its place on touching its zone; most places are the zone's own.
constexpr std::array<engine::Vec2, MarketScene::kFreshItems> kFreshPlaces{{
    kTargetZones[0].position,
    kTargetZones[1].position,
    kTargetZones[2].position,
    {278.87f, 352.00f},
    {495.21f, 194.00f},
    kTargetZones[5].position,
    kTargetZones[6].position,
}};

// Colours: twelve pictures each, from 1.
constexpr std::int32_t kColours = 12;
constexpr std::string_view kCapsPictures = "market scene/shelve/caps/%d.png";
constexpr std::string_view kShelvesPictures = "market scene/shelve/shelves color/%d.png";

}  // namespace

std::unique_ptr<engine::Scene> MarketScene::createScene() {
    return createSceneWith<MarketScene>();
}

std::unique_ptr<MarketScene> MarketScene::create() {
    return createInstance<MarketScene>();
}

bool MarketScene::init() {
    if (!GameScene::init()) return false;
    setClassName("MarketScene");
    beginFrame(true, Banner::Show);
    enableKeys();

    sky_ = addSprite(*this, kSky, visibleSize_);
    clouds_ = addClouds(kCloudZ);
    background_ = addSprite(*this, kBackground, visibleSize_);
    std::tie(capsButton_, shelvesButton_, nextButton_) = addStepMenu(kButtons);
    shelves_ = addSprite(*this, kShelves);
    caps_ = addSprite(*this, kCaps);
    produceDisplay_ = addSprite(*this, kProduceDisplay);
    for (std::size_t k = 0; k < kFreshItems; ++k) fresh_[k] = addSprite(*this, kFresh[k]);
    // Each zone lies on the home of a different fresh item, so no item starts on its own target:
    // the apple's zone is at the chilli's home (376.90, 192), the chilli's at the banana's, the
    // tomato's at the apple's. Index k ties an item to its zone and its final place, so the three
    // tables must keep one order.
    for (std::size_t k = 0; k < kFreshItems; ++k) targetZones_[k] = addZone(*this, kTargetZones[k]);
    truck_ = addSprite(*this, kTruck);
    // These parts are children of the truck, so they are placed relative to it and leave with it.
    // The door's z of 9 draws it over the basket at 6; openTruck slides it down by 174.
    door_ = addSprite(*truck_, kDoor);
    lock_ = addSprite(*truck_, kLock);
    tyre1_ = addSprite(*truck_, kTyre1);
    tyre2_ = addSprite(*truck_, kTyre2);
    hintArrow_ = addHintArrow(*this, kArrowAtLock, true);
    basket_ = addSprite(*truck_, kBasket);
    basketFront_ = addSprite(*basket_, kBasketFront);
    for (std::size_t k = 0; k < kRottenItems; ++k) rotten_[k] = addSprite(*this, kRotten[k]);
    sparkle_ = addSparkle();
    bird_ = addBird();
    return true;
}

void MarketScene::menuNextBack(engine::Node* sender) {
    playButtonSound();
    if (sender == nextButton_) {
        leaveForMap(MarketPlayed);
    } else if (sender == capsButton_) {
        // Both colour numbers start at 1, the number of the pictures in kCaps and kShelves, so
        // number and picture agree before the first press.
        nextColour(capsColour_, kColours);
        showNumbered(caps_, kCapsPictures, capsColour_);
        sparkleBurst(sparkle_);
    } else if (sender == shelvesButton_) {
        nextColour(shelvesColour_, kColours);
        showNumbered(shelves_, kShelvesPictures, shelvesColour_);
        sparkleBurst(sparkle_);
    }
}

bool MarketScene::onTouchBegan(const engine::Touch& touch) {
    const engine::Vec2 p = touchPoint(touch);
    for (std::size_t k = 0; k < kRottenItems; ++k)
        pickUp(rotten_[k], p, rottenState_[k].closed, rottenState_[k].held);
    for (std::size_t k = 0; k < kFreshItems; ++k)
        pickUp(fresh_[k], p, freshState_[k].closed, freshState_[k].held);
    // The lock is tested after the pick-up loops, so the touch that opens it cannot also take a
    // rotten item: those were still closed when the loops ran. lockOpened_ makes the lock work
    // only once.
    if (!lockOpened_ && inBox(lock_, p)) openTruck();
    return true;
}

void MarketScene::openTruck() {
    playEffect(kClickSound);
    lockOpened_ = true;
    // No rotten item could be moved before this call, so the apple is still at home (444.51, 252)
    // and the arrow lands at (444.51, 322).
    hintArrow_->setPosition(rotten_[0]->position() + kArrowLift);
    slideTo(door_, kDoorOpen, kDoorOpening);
    // The items are free at once, not when the door is down 2 s later, so the basket can be filled
    // while the door still moves.
    for (RottenState& r : rottenState_) r.closed = false;
}

void MarketScene::onTouchMoved(const engine::Touch& touch) {
    const engine::Vec2 p = touchPoint(touch);

    for (std::size_t k = 0; k < kRottenItems; ++k) {
        if (!drag(rotten_[k], p, rottenState_[k].held, rottenState_[k].closed)) continue;
        // The arrow moves before the drop test, so the first item in the basket can hide it in the
        // same call. Later drags still move it, but nothing shows it again.
        hintArrow_->setPosition(kArrowWhileDragging);
        if (covers(rotten_[k], basket_)) intoBasket(k);
    }

    // The test reads inBasket_ and not the closed flags, because those are true before the lock
    // opens and would pass for a full basket. rottenCollected_ limits the departure to one.
    if (!rottenCollected_ && std::all_of(inBasket_.begin(), inBasket_.end(), std::identity{}))
        sendTruckAway();

    for (std::size_t k = 0; k < kFreshItems; ++k) {
        FreshState& f = freshState_[k];
        if (!drag(fresh_[k], p, f.held, f.closed) || !overlaps(fresh_[k], targetZones_[k]))
            continue;
        f.closed = true;
        // Two final places differ from their zones: the garlic ends 32 above its zone's centre at
        // (278.87, 352) and the orange 26 below at (495.21, 194).
        fresh_[k]->setPosition(kFreshPlaces[k]);
        sparkleBurst(sparkle_);
    }

    // Fresh items start closed too, so without rottenCollected_ this would hold from the first
    // touch move. In the call that sends the truck off, sendTruckAway has just opened them all, so
    // the test fails until every one is placed.
    if (rottenCollected_ &&
        std::all_of(freshState_.begin(), freshState_.end(), [](FreshState f) { return f.closed; }))
        nextButton_->setVisible(true);
}

void MarketScene::intoBasket(std::size_t k) {
    inBasket_[k] = true;
    rottenState_[k].closed = true;
    dropInto(rotten_[k], basket_, kInBasketZ, kBasketEntry, kBasketPlaces[k]);
    hintArrow_->setVisible(false);
    sparkleBurst(sparkle_);
}

void MarketScene::sendTruckAway() {
    rottenCollected_ = true;
    // A door still sliding open would win over the shorter closing move and stay open.
    door_->stopAllActions();
    slideTo(door_, kDoor.position, kDoorClosing);
    // The route is added to the truck's place, so it ends at x -456.06. The 2 s wait covers the
    // door's 1 s and the 0.5 s the last item needs to settle.
    sendAway(truck_, truck_->position() + kTruckRoute, kTruckWait, kTruckDrive);
    for (FreshState& f : freshState_) f.closed = false;
}

void MarketScene::onTouchEnded(const engine::Touch&) {
    // Every item is visited because the pick-up loops do not stop at the first hit, so one touch
    // can hold several overlapping items. The homes come from the layout rows, so changing a row
    // also changes where the item returns to.
    for (std::size_t k = 0; k < kRottenItems; ++k)
        release(rotten_[k], kRotten[k].position, rottenState_[k].held, rottenState_[k].closed);
    for (std::size_t k = 0; k < kFreshItems; ++k)
        release(fresh_[k], kFresh[k].position, freshState_[k].held, freshState_[k].closed);
}

}  // namespace dalewick
