/*
 * Runs a garden of six holes as a chain of steps: digging, sowing, watering. A step's button
 * brings in its tool, touches drag it, and the end of the step opens the next button. Digging and
 * watering grow pictures in update, frame by frame; sowing runs on touch moves and two planting
 * callbacks, with update switched off. The arrays holeDug_, seedShown_ and flowerGrown_ hand the
 * turn from one hole to the next, so the holes are worked in index order. Done and busy flags go
 * with the held flags into the touch helpers.
 */
#include "scenes/activities/plant/plant_scene.h"

#include <tuple>

#include "scenes/common/sky.h"
#include "scenes/navigation/main_scene.h"

namespace dalewick {

bool PlantScene::FlowerPlayed = false;

namespace {

constexpr std::size_t kHoles = PlantScene::kHoles;

// Holes in two rows of three, numbered from the right; the mounds, seeds, flowers and the hint
// arrow all stand relative to them.
constexpr std::array<engine::Vec2, kHoles> kHolePlaces{{
    {325.77f, 186.00f},
    {245.07f, 186.00f},
    {160.99f, 184.00f},
    {325.77f, 118.00f},
    {245.07f, 118.00f},
    {160.99f, 118.00f},
}};

// Rows of one picture, one per hole, offset from the hole.
constexpr std::array<SpriteRow, kHoles> atEachHole(SpriteRow row, engine::Vec2 offset) {
    std::array<SpriteRow, kHoles> rows{};
    for (std::size_t k = 0; k < kHoles; ++k) {
        // The row is a template: whatever position it carries is replaced for each hole. With the
        // flowers' offset of {0, -20}, flower 0 stands at {325.77, 166.00}.
        rows[k] = row;
        rows[k].position = kHolePlaces[k] + offset;
    }
    return rows;
}

constexpr std::array<ZoneRow, kHoles> holeZones() {
    std::array<ZoneRow, kHoles> rows{};
    for (std::size_t k = 0; k < kHoles; ++k) rows[k] = {{50.0f, 50.0f}, kHolePlaces[k], 10};
    return rows;
}

// The tools wait off the right edge, come in to their home, and leave again when done.
constexpr engine::Vec2 kToolStart{1253.52f, 92.00f};
// Both the place a step button brings its tool to and the place a released tool returns to.
constexpr engine::Vec2 kToolHome{853.52f, 92.00f};
constexpr engine::Vec2 kToolAway{1153.52f, 92.00f};

// The layout, row by row in the order the nodes are added.
constexpr SpriteRow kSky = sky::skyRow(334.00f);
constexpr int kCloudZ = 1;
constexpr SpriteRow kBackground{"plant scene/bg.png", {480.00f, 320.00f}, 1};
constexpr std::string_view kTreeFile = "animal scene/tree-1.png";
constexpr int kTreeZ = 2;
constexpr engine::Vec2 kTreeAnchor{0.5f, 0.1f};
constexpr std::array<SwayRow, 6> kTrees{{
    {{918.03f, 188.00f}, 1.0f, 4.0f},
    {{50.99f, 264.00f}, 0.4f, 6.0f},
    {{12.11f, 242.00f}, 0.3f, 6.0f},
    {{623.94f, 200.00f}, 0.25f, 6.0f},
    {{583.38f, 194.00f}, 0.2f, 6.0f},
    {{607.04f, 172.00f}, 0.3f, 6.0f},
}};
// The menu (z 20) comes here.
constexpr std::array<ButtonRow, 4> kButtons{{
    {"watermelon scene/BUTTONS/2.png", {55.62f, 328.00f}, ButtonState::Pulsing},
    {"watermelon scene/BUTTONS/3.png", {55.93f, 202.00f}, ButtonState::Disabled},
    {"watermelon scene/BUTTONS/4.png", {55.24f, 80.00f}, ButtonState::Disabled},
    {"next.png", {897.48f, 502.00f}, ButtonState::Hidden},
}};
constexpr SpriteRow kShovel{"watermelon scene/shovel/shovel.png", kToolStart, 10};
constexpr std::array<ZoneRow, kHoles> kHoleMarkers = holeZones();
// The mounds start at scale 0 and so cannot be seen until update grows them.
constexpr auto kMudMounds =
    atEachHole({.file = "watermelon scene/shovel/mud.png", .z = 7, .scale = 0.0f}, {0.0f, 0.0f});
constexpr engine::Vec2 kDigArrowLift{0.0f, 50.0f};
constexpr SpriteRow kSeedBag{"watermelon scene/shovel/seed-2.png", kToolStart, 10};
constexpr engine::Vec2 kSeedLift{0.0f, 60.0f};
constexpr auto kSeeds =
    atEachHole({.file = "watermelon scene/shovel/seed.png", .z = 8, .visible = false}, kSeedLift);
// The anchor at the foot lets a flower grow upwards from a fixed point 20 units below its hole's
// place, and z 8 draws it over the mound at z 7.
constexpr auto kFlowers =
    atEachHole({.file = "plant scene/flower.png", .z = 8, .scale = 0.0f, .anchor = {0.5f, 0.0f}},
               {0.0f, -20.0f});
constexpr SpriteRow kWaterCan{"watermelon scene/rotten watermelon/water-cane.png", kToolStart, 10};

// Digging: 51 frames of overlap fill a mound.
constexpr double kDigStep = 0.02;

// Seeding: the bag tips beside and above its hole.
constexpr engine::Vec2 kBagOverHole{50.0f, 70.0f};

// Watering: 34 frames of overlap grow a flower.
constexpr double kFlowerStep = 0.03;
// At the spout, in the can's own space, behind the can.
constexpr SprayRow kShower{.position = {14.23f, 100.00f}, .scaleY = 0.4f, .rotation = 90.0f};

}  // namespace

std::unique_ptr<engine::Scene> PlantScene::createScene() {
    return createSceneWith<PlantScene>();
}

std::unique_ptr<PlantScene> PlantScene::create() {
    return createInstance<PlantScene>();
}

bool PlantScene::init() {
    if (!GameScene::init()) return false;
    setClassName("PlantScene");
    beginFrame(true, Banner::Show);
    enableKeys();

    sky_ = addSprite(*this, kSky, visibleSize_);
    clouds_ = addClouds(kCloudZ, sky::kLowClouds);
    background_ = addSprite(*this, kBackground);
    for (std::size_t k = 0; k < kTrees.size(); ++k) {
        const SwayRow& tree = kTrees[k];
        auto* sprite = addSprite(*this, {.file = kTreeFile,
                                         .position = tree.position,
                                         .z = kTreeZ,
                                         .scale = tree.scale,
                                         .anchor = kTreeAnchor});
        sprite->setTag(int(k) + 1);
        startSway(sprite, tree.degrees);
    }
    // The pointers are bound by position, so this list must keep the order of kButtons: shovel,
    // seed, water, next.
    std::tie(shovelButton_, seedButton_, waterButton_, nextButton_) = addStepMenu(kButtons);
    shovel_ = addSprite(*this, kShovel);
    for (std::size_t k = 0; k < kHoles; ++k) holeMarkers_[k] = addZone(*this, kHoleMarkers[k]);
    for (std::size_t k = 0; k < kHoles; ++k) mudMounds_[k] = addSprite(*this, kMudMounds[k]);
    hintArrow_ = addHintArrow(*this, kHolePlaces[0] + kDigArrowLift);
    seedBag_ = addSprite(*this, kSeedBag);
    for (std::size_t k = 0; k < kHoles; ++k) seeds_[k] = addSprite(*this, kSeeds[k]);
    for (std::size_t k = 0; k < kHoles; ++k) flowers_[k] = addSprite(*this, kFlowers[k]);
    waterCan_ = addSprite(*this, kWaterCan);
    sparkle_ = addSparkle();
    bird_ = addBird();
    return true;
}

// Only the shovel button is live at the start; the others are opened by the step before them,
// which is what keeps the steps in order. The branches also switch update: on for digging, off for
// sowing, on again for watering.
void PlantScene::menuNextBack(engine::Node* sender) {
    playButtonSound();
    if (sender == nextButton_) {
        // The shovel button has already cleared MainScene::gameStart.
        leaveForMap(FlowerPlayed, false);
    } else if (sender == shovelButton_) {
        MainScene::gameStart = false;
        pressStepButton(shovelButton_);
        hintArrow_->setVisible(true);
        slideTo(shovel_, kToolHome);
        scheduleUpdate();
    } else if (sender == seedButton_) {
        shovel_->setVisible(false);
        // Update has to stop before the arrow is moved below. With the mounds full it would set
        // the arrow over the last hole again on the next frame, and the sowing hints would be
        // lost.
        unscheduleUpdate();
        pressStepButton(seedButton_);
        slideTo(seedBag_, kToolHome);
        pointArrow(hintArrow_, kHolePlaces[0] + kSeedLift);
    } else if (sender == waterButton_) {
        // The digging half of update runs again from here too, but holeDug_ is already set for the
        // last hole, so the end of digging is not repeated.
        scheduleUpdate();
        pressStepButton(waterButton_);
        slideTo(waterCan_, kToolHome);
    }
}

void PlantScene::ShowerParticle() {
    showerParticles_ = newSpray(waterCan_, showerParticles_, kShower);
}

// The three tools are offered the touch in turn, each with its own done or busy flag and held
// flag. Only the water can needs more: a fresh spray is made at each pick-up and then started.
bool PlantScene::onTouchBegan(const engine::Touch& touch) {
    const engine::Vec2 p = touchPoint(touch);
    pickUp(shovel_, p, diggingFinished_, shovelHeld_);
    pickUp(seedBag_, p, seedBagBusy_, seedBagHeld_);
    if (pickUp(waterCan_, p, waterCanFinished_, watering_)) {
        ShowerParticle();
        startShower(showerParticles_);
    }
    return true;
}

void PlantScene::onTouchMoved(const engine::Touch& touch) {
    const engine::Vec2 p = touchPoint(touch);

    drag(shovel_, p, shovelHeld_, diggingFinished_);

    if (drag(seedBag_, p, seedBagHeld_, seedBagBusy_)) {
        hintArrow_->setVisible(true);
        // The hole number counts from 1 and the array from 0. After hole 0 is sown the number is
        // 2, so the arrow goes over kHolePlaces[1]; after the sixth it is 7, and the range test
        // keeps the index inside the array.
        if (nextSeedHole_ >= 2 && nextSeedHole_ <= int(kHoles))
            hintArrow_->setPosition(kHolePlaces[std::size_t(nextSeedHole_ - 1)] + kSeedLift);
        for (std::size_t k = 0; k < kHoles; ++k) {
            if (!overlaps(seedBag_, holeMarkers_[k]) || holeSeeded_[k]) continue;
            // A hole is open only once the seed of the one before has been shown, not merely
            // started, so sowing cannot skip ahead.
            if (k > 0 && !seedShown_[k - 1]) continue;
            hintArrow_->setVisible(false);
            nextSeedHole_ += 1;
            // Marked at once, before the bag's run, so that further touch moves over this hole do
            // not start a second planting. The busy flag covers the bag itself until
            // plantingFinished clears it.
            holeSeeded_[k] = true;
            seedBagBusy_ = true;
            runPlanting(
                seedBag_, {kHolePlaces[k] + kBagOverHole, kToolHome}, [this, k] { seedShownAt(k); },
                [this] { plantingFinished(); });
            dropSeed(seeds_[k], kHolePlaces[k]);
        }
    }

    if (watering_ && !waterCanFinished_) pour(waterCan_, p);
}

// First callback of runPlanting. Setting seedShown_ here is what opens hole k + 1 to the bag in
// onTouchMoved.
void PlantScene::seedShownAt(std::size_t k) {
    seeds_[k]->setVisible(true);
    seedShown_[k] = true;
    sparkleBurst(sparkle_);
}

// Second callback of runPlanting. It frees the bag and also drops the hold, so the bag must be
// picked up anew for the next hole. The step ends only when the six seeds have been shown.
void PlantScene::plantingFinished() {
    seedBagBusy_ = false;
    seedBagHeld_ = false;
    for (bool shown : seedShown_)
        if (!shown) return;
    // Set again and never cleared after this, so the bag counts as busy for good while it leaves.
    seedBagBusy_ = true;
    sparkleBurst(sparkle_);
    sendAway(seedBag_, kToolStart);
    openStepButton(waterButton_);
}

// The done and busy flags go along with the held ones: a bag in the middle of a planting is
// brought home by its own run, whose second point is kToolHome.
void PlantScene::onTouchEnded(const engine::Touch&) {
    release(shovel_, kToolHome, shovelHeld_, diggingFinished_);
    release(seedBag_, kToolHome, seedBagHeld_, seedBagBusy_);
    putCanBack(waterCan_, kToolHome, watering_, waterCanFinished_, showerParticles_);
}

// Growth is counted in calls, so a tool held still over its hole goes on working without any touch
// move. The first loop digs, the second waters, and the last part ends the activity.
void PlantScene::update(float) {
    for (std::size_t k = 0; k < kHoles; ++k) {
        // Hole 0 is always open; any other waits for holeDug_ of its neighbour, even if the shovel
        // already lies over it.
        if (shovelHeld_ && (k == 0 || holeDug_[k - 1]))
            growOver(shovel_, holeMarkers_[k], mudMounds_[k], kDigStep, 1.0);
        if (!fullGrown(mudMounds_[k], 1.0)) continue;
        if (k + 1 < kHoles) {
            holeDug_[k] = true;
            // This runs on each frame for each full mound, and the last one wins: with holes 0 and
            // 1 full the arrow is set over hole 1, then over hole 2.
            hintArrow_->setPosition(kHolePlaces[k + 1] + kDigArrowLift);
        } else if (!holeDug_[k]) {
            // The last hole has no successor, so its holeDug_ flag serves as the guard that lets
            // the end of digging happen once.
            sparkleBurst(sparkle_);
            diggingFinished_ = true;
            holeDug_[k] = true;
            hintArrow_->setVisible(false);
            sendAway(shovel_, kToolAway, 1.0, 2.0);
            openStepButton(seedButton_);
        }
    }

    for (std::size_t k = 0; k < kHoles; ++k) {
        // The same turn-taking as in digging, with flowerGrown_ in place of holeDug_: flower 3
        // cannot start before flower 2 has reached full scale.
        if (watering_ && (k == 0 || flowerGrown_[k - 1]))
            growOver(waterCan_, holeMarkers_[k], flowers_[k], kFlowerStep, 1.0);
        if (fullGrown(flowers_[k], 1.0) && !flowerGrown_[k]) flowerGrown_[k] = true;
    }

    bool allGrown = true;
    for (const engine::Sprite* flower : flowers_) allGrown = allGrown && fullGrown(flower, 1.0);
    // The flowers stay full on later frames, so flowersComplete_ is needed to keep the burst and
    // the can's leaving from starting over.
    if (allGrown && !flowersComplete_) {
        nextButton_->setVisible(true);
        // Every effect stops before the burst, so the shower loop ends and the sparkle is heard.
        stopAllEffects();
        sparkleBurst(sparkle_);
        flowersComplete_ = true;
        // Set before the can is sent off, so that lifting the finger afterwards does not count as
        // putting back an unfinished can.
        waterCanFinished_ = true;
        removeSpray(showerParticles_);
        waterCan_->setRotation(0.0f);
        sendAway(waterCan_, kToolAway, 1.0, 2.0);
    }
}

}  // namespace dalewick
