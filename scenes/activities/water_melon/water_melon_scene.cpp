/*
 * Runs a melon patch from clearing to harvest: rotten melons go into a bin, old leaves are brushed
 * off, three holes are dug, sown and watered. Touch moves handle throwing, brushing and sowing,
 * while digging and watering grow pictures in update for as long as the tool lies over a hole. The
 * end of one stage opens the button of the next, and that button slides in the tool. Held flags
 * tie a tool to the finger; done and busy flags close it off. Within a stage the three holes may
 * be worked in any order.
 */
#include "scenes/activities/water_melon/water_melon_scene.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <tuple>
#include <utility>

#include "engine/director.h"
#include "engine/texture.h"
#include "scenes/common/sky.h"

namespace dalewick {

// Static, so the value is kept after the scene object is gone.
bool WaterMelonScene::waterMelonPlayed = false;

namespace {

// The layout, row by row in the order the nodes are added.
constexpr SpriteRow kBackGrass{"watermelon scene/bg/grass-2.png", {480.00f, 392.00f}, 1};
constexpr SpriteRow kSky{"watermelon scene/bg/sky.png", {480.00f, 438.00f}, 0};
constexpr SpriteRow kFrontGrass{"watermelon scene/bg/grass.png", {480.00f, 102.00f}, 0};
constexpr SpriteRow kFence{"watermelon scene/bg/fence.png", {480.00f, 248.00f}, 4};
constexpr SpriteRow kFanPost{"watermelon scene/bg/1.png", {929.58f, 404.00f}, 2};
constexpr SpriteRow kFan{"watermelon scene/bg/fan.png", {919.44f, 498.00f}, 2};
constexpr std::array<SpriteRow, 3> kTrees{{
    {"tree-1.png", {37.18f, 390.00f}, 5},
    {"tree-1.png", {174.08f, 381.00f}, 5},
    {"tree-1.png", {332.96f, 396.00f}, 5},
}};
constexpr engine::Vec2 kLeafAnchor{0.5f, 0.1f};
constexpr std::array<SpriteRow, 3> kSwayingLeaves{{
    {.file = "leaf.png", .position = {49.01f, 296.00f}, .z = 5, .anchor = kLeafAnchor},
    {.file = "leaf.png", .position = {179.15f, 312.00f}, .z = 5, .anchor = kLeafAnchor},
    {.file = "leaf.png", .position = {324.51f, 308.00f}, .z = 5, .anchor = kLeafAnchor},
}};
constexpr int kCloudZ = 1;
// The menu (z 20) comes here.
constexpr std::array<ButtonRow, 5> kButtons{{
    {"watermelon scene/BUTTONS/1.png", {67.62f, 448.00f}, ButtonState::Disabled},
    {"watermelon scene/BUTTONS/2.png", {67.62f, 328.00f}, ButtonState::Disabled},
    {"watermelon scene/BUTTONS/3.png", {65.93f, 202.00f}, ButtonState::Disabled},
    {"watermelon scene/BUTTONS/4.png", {64.24f, 80.00f}, ButtonState::Disabled},
    {"next.png", {897.48f, 502.00f}, ButtonState::Hidden},
}};
constexpr SpriteRow kRottenLeaves{
    "watermelon scene/rotten watermelon/leaf.png", {486.76f, 80.00f}, 5};
constexpr std::string_view kRottenMelonFile = "watermelon scene/rotten watermelon/water-melon.png";
// At z 6 the melons lie between the back of the bin at z 5 and its front at z 7, so a thrown melon
// drops down behind the front.
constexpr std::array<SpriteRow, 5> kRottenMelons{{
    {kRottenMelonFile, {133.52f, 134.00f}, 6, 0.5f},
    {kRottenMelonFile, {260.28f, 28.00f}, 6, 0.5f},
    {kRottenMelonFile, {488.45f, 112.00f}, 6, 0.5f},
    {kRottenMelonFile, {698.03f, 92.00f}, 6, 0.5f},
    {kRottenMelonFile, {863.66f, 158.00f}, 6, 0.5f},
}};
constexpr SpriteRow kBinBack{
    "watermelon scene/rotten watermelon/waste/6.png", {812.96f, 12.00f}, 5, 1.4f};
constexpr SpriteRow kBinFront{
    "watermelon scene/rotten watermelon/waste/front.png", {812.96f, 4.00f}, 7, 1.4f};
constexpr ZoneRow kBinMarker{{50.0f, 50.0f}, {817.07f, 86.00f}, 10};
constexpr engine::Vec2 kToolStart{1253.52f, 192.00f};  // off the right edge
constexpr engine::Vec2 kToolHome{853.52f, 192.00f};
constexpr SpriteRow kBrush{"watermelon scene/BRUSH.png", kToolStart, 10};
constexpr SpriteRow kShovel{"watermelon scene/shovel/shovel.png", kToolStart, 10};
constexpr SpriteRow kSeedBag{"watermelon scene/shovel/seed-2.png", kToolStart, 10};
constexpr SpriteRow kWaterCan{"watermelon scene/rotten watermelon/water-cane.png", kToolStart, 10};
constexpr std::string_view kSeedFile = "watermelon scene/shovel/seed.png";
constexpr std::array<SpriteRow, 3> kSeeds{{
    {.file = kSeedFile, .position = {753.80f, 184.00f}, .z = 8, .visible = false},
    {.file = kSeedFile, .position = {493.52f, 176.00f}, .z = 8, .visible = false},
    {.file = kSeedFile, .position = {226.48f, 172.00f}, .z = 8, .visible = false},
}};
// The three holes, numbered from the right, lie this far either side of the middle of the view;
// what grows in them stands 40 units higher.
constexpr std::array<float, 3> kHoleOffsets{270.0f, 0.0f, -270.0f};
constexpr float kHoleY = 86.00f;
constexpr float kGrowingY = 126.00f;
constexpr engine::Size kHoleZone{100.0f, 100.0f};
constexpr int kHoleZ = 10;
// No position is given here because it depends on the visible size; placedAt fills it in during
// init. The same holds for the melons and sprouts below.
constexpr SpriteRow kMudMound{.file = "watermelon scene/shovel/mud.png", .z = 7, .scale = 0.0f};
constexpr SpriteRow kWatermelon{
    .file = "watermelon scene/shovel/watermelon.png", .z = 8, .scale = 0.0f};
constexpr std::array<SpriteRow, 3> kSprouts{{
    {.file = "leaves/1-l.png", .z = 8, .scale = 0.0f},
    {.file = "leaves/2l.png", .z = 8, .scale = 0.0f},
    {.file = "leaves/3l.png", .z = 8, .scale = 0.0f},
}};
constexpr engine::Vec2 kHoleArrowLift{0.0f, 50.0f};
constexpr engine::Vec2 kMelonArrowLift{0.0f, 80.0f};  // over rotten melon 3
constexpr std::size_t kMelonArrowOver = 2;
constexpr std::string_view kSheetFile = "particle.plist";
constexpr std::string_view kDustFrame = "dig1.png";
constexpr int kDustZ = 10;

// Ambient loops.
constexpr float kLeafSway = 3.0f;

// Clearing: the arrow points into the bin, higher once the first melon is in.
constexpr std::array<engine::Vec2, 5> kArrowOverBin{
    {{0.0f, 60.0f}, {0.0f, 90.0f}, {0.0f, 90.0f}, {0.0f, 90.0f}, {0.0f, 90.0f}}};
constexpr engine::Vec2 kOverBin{814.65f, 194.00f};
// Below the bottom edge, so a thrown melon falls out of view.
constexpr engine::Vec2 kBelowBin{814.65f, -101.00f};

// Brushing: from 255, 83 moves bring the leaves to 6.
constexpr RubStep kLeafRub{3, 5};
// The limit is met exactly by the last rub step: 255 - 83 * 3 = 6.
constexpr std::uint8_t kLeavesGone = 6;

// Digging: 31 frames over a hole take its mound past 1.5.
constexpr double kDigStep = 0.05;
constexpr double kMoundFull = 1.5;
constexpr engine::Vec2 kDustLift{10.0f, 50.0f};
// A printf pattern for the frame names; with a count of 7 it yields dig1.png to dig7.png.
constexpr const char* kDustFrames = "dig%d.png";
constexpr int kDustFrameCount = 7;
constexpr float kDustFrameDelay = 0.05f;

// Seeding: where the bag tips over each hole, and where its seed lands.
constexpr std::array<Planting, 3> kPlantings{{
    {{811.55f, 194.00f}, kToolHome},
    {{546.20f, 190.00f}, kToolHome},
    {{284.23f, 186.00f}, kToolHome},
}};
constexpr std::array<engine::Vec2, 3> kSeedLandings{
    {{750.42f, 90.00f}, {480.00f, 90.00f}, {209.58f, 90.00f}}};

// Watering: a sprout grows in 20 frames while mound and seed shrink, then its melon in 14.
constexpr SprayRow kShower{.position = {14.23f, 100.00f}, .scaleY = 0.4f, .rotation = 90.0f};
constexpr double kShrinkStep = 0.1;
constexpr double kSproutStep = 0.05;
constexpr double kSproutFull = 1.0;
constexpr double kMelonStep = 0.05;
constexpr double kMelonFull = 0.7;

// A row of the table placed where the scene's visible size puts it.
SpriteRow placedAt(SpriteRow row, engine::Vec2 at) {
    // The row is a copy, so the constant table stays as it is and can be placed again for the next
    // hole.
    row.position = at;
    return row;
}

}  // namespace

// Wraps a new instance of this layer in an engine scene.
std::unique_ptr<engine::Scene> WaterMelonScene::createScene() {
    return createSceneWith<WaterMelonScene>();
}

std::unique_ptr<WaterMelonScene> WaterMelonScene::create() {
    return createInstance<WaterMelonScene>();
}

// Gives hole 0, 1 or 2 at the height asked for, so mound, sprout and melon of one hole share the
// same x. It reads visibleSize_, and the index is not checked.
engine::Vec2 WaterMelonScene::holePlace(std::size_t hole, float y) const {
    return {visibleSize_.width / 2.0f + kHoleOffsets[hole], y};
}

bool WaterMelonScene::init() {
    using namespace engine;
    if (!GameScene::init()) return false;
    setClassName("WaterMelonScene");
    beginFrame(true, Banner::Show);
    enableKeys();

    backGrass_ = addSprite(*this, kBackGrass);
    sky_ = addSprite(*this, kSky);
    frontGrass_ = addSprite(*this, kFrontGrass);
    fence_ = addSprite(*this, kFence);
    fanPost_ = addSprite(*this, kFanPost);
    fan_ = addSprite(*this, kFan);
    for (std::size_t k = 0; k < trees_.size(); ++k) trees_[k] = addSprite(*this, kTrees[k]);
    for (std::size_t k = 0; k < swayingLeaves_.size(); ++k)
        swayingLeaves_[k] = addSprite(*this, kSwayingLeaves[k]);
    clouds_ = addClouds(kCloudZ);
    // Bound by position, so this list must keep the order of kButtons: brush, shovel, seed, water,
    // next.
    std::tie(brushButton_, shovelButton_, seedButton_, waterButton_, nextButton_) =
        addStepMenu(kButtons);
    rottenLeaves_ = addSprite(*this, kRottenLeaves);
    for (std::size_t k = 0; k < rottenMelons_.size(); ++k)
        rottenMelons_[k] = addSprite(*this, kRottenMelons[k]);
    binBack_ = addSprite(*this, kBinBack);
    binFront_ = addSprite(*this, kBinFront);
    binMarker_ = addZone(*this, kBinMarker);
    brush_ = addSprite(*this, kBrush);
    shovel_ = addSprite(*this, kShovel);
    seedBag_ = addSprite(*this, kSeedBag);
    waterCan_ = addSprite(*this, kWaterCan);
    for (std::size_t k = 0; k < seeds_.size(); ++k) seeds_[k] = addSprite(*this, kSeeds[k]);
    for (std::size_t k = 0; k < holeMarkers_.size(); ++k)
        holeMarkers_[k] = addZone(*this, {kHoleZone, holePlace(k, kHoleY), kHoleZ});
    for (std::size_t k = 0; k < mudMounds_.size(); ++k)
        mudMounds_[k] = addSprite(*this, placedAt(kMudMound, holePlace(k, kHoleY)));
    for (std::size_t k = 0; k < watermelons_.size(); ++k)
        watermelons_[k] = addSprite(*this, placedAt(kWatermelon, holePlace(k, kGrowingY)));
    for (std::size_t k = 0; k < sprouts_.size(); ++k)
        sprouts_[k] = addSprite(*this, placedAt(kSprouts[k], holePlace(k, kGrowingY)));
    for (std::size_t k = 0; k < holeArrows_.size(); ++k)
        holeArrows_[k] = addHintArrow(*this, holePlace(k, kHoleY) + kHoleArrowLift);
    // Starts in view over the third melon, at {488.45, 192.00}, as clearing is open from the start
    // and needs no button.
    melonArrow_ =
        addHintArrow(*this, kRottenMelons[kMelonArrowOver].position + kMelonArrowLift, true);
    // The sheet has to be loaded before the dust sprite is made from one of its frames; the
    // digging animation later asks for its frames by name as well.
    director().spriteFrameCache().addSpriteFramesWithFile(kSheetFile);
    auto dust = Sprite::createWithSpriteFrameName(kDustFrame);
    dust->setPosition(visibleSize_.width / 2.0f, visibleSize_.height / 2.0f);
    dust->setVisible(false);
    // The node tree takes ownership of the sprite; digDust_ is only a plain pointer to it, and
    // dust is empty after the move.
    digDust_ = addChild(std::move(dust), kDustZ);
    sparkle_ = addSparkle();
    bird_ = addBird();

    startTurning(fan_);
    for (Sprite* leaf : swayingLeaves_) startSway(leaf, kLeafSway);
    return true;
}

// The step buttons start disabled and are opened by the stage before, which fixes their order.
// Clearing has no button, so the brush button is the first to open, once the fifth melon is
// thrown.
void WaterMelonScene::menuNextBack(engine::Node* sender) {
    playButtonSound();
    if (sender == nextButton_) {
        leaveForMap(waterMelonPlayed);
    } else if (sender == brushButton_) {
        pressStepButton(brushButton_);
        slideTo(brush_, kToolHome);
        // The bin has done its work by now: the brush button cannot open before the last melon is
        // thrown.
        binBack_->setVisible(false);
        binFront_->setVisible(false);
    } else if (sender == shovelButton_) {
        pressStepButton(shovelButton_);
        slideTo(shovel_, kToolHome);
        // Digging is counted in frames, so update starts with the shovel. Sowing needs only
        // touches and callbacks and switches it off; the water button switches it on again.
        scheduleUpdate();
    } else if (sender == seedButton_) {
        unscheduleUpdate();
        pressStepButton(seedButton_);
        slideTo(seedBag_, kToolHome);
    } else if (sender == waterButton_) {
        scheduleUpdate();
        pressStepButton(waterButton_);
        slideTo(waterCan_, kToolHome);
    }
}

// Puts a new spray on the can and keeps it in showerParticles_, handing the earlier one to
// newSpray. It is called at each pick-up of the can.
void WaterMelonScene::ShowerParticle() {
    showerParticles_ = newSpray(waterCan_, showerParticles_, kShower);
}

// Builds an animation from numbered frames, counting from 1 up to and including count. The format
// must take exactly one int, and a name longer than 63 characters would be cut off by the buffer.
engine::IntervalPtr WaterMelonScene::animation(const char* format, int count, float delay) {
    engine::Animation frames;
    frames.delayPerFrame = delay;
    for (int i = 1; i <= count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, format, i);
        frames.frames.emplace_back(name);
    }
    return engine::animate(std::move(frames));
}

// Offers the touch to the melons and to the four tools, each with its own done or busy flag. A
// picked-up can gets its spray at once, so showerParticles_ is set whenever watering_ has become
// true here.
bool WaterMelonScene::onTouchBegan(const engine::Touch& touch) {
    const engine::Vec2 p = touchPoint(touch);
    for (std::size_t k = 0; k < rottenMelons_.size(); ++k)
        pickUp(rottenMelons_[k], p, melons_[k].thrown, melons_[k].held);
    pickUp(brush_, p, brushDone_, brushHeld_);
    pickUp(shovel_, p, shovelDone_, shovelHeld_);
    pickUp(seedBag_, p, seedBagBusy_, seedBagHeld_);
    if (pickUp(waterCan_, p, waterCanDone_, watering_)) {
        ShowerParticle();
        startShower(showerParticles_);
    }
    return true;
}

// Works through the stages in their order. The tests for the end of clearing and of brushing stand
// outside the drag branches and rely on their flags to fire once.
void WaterMelonScene::onTouchMoved(const engine::Touch& touch) {
    using namespace engine;
    const Vec2 p = touchPoint(touch);

    for (std::size_t k = 0; k < rottenMelons_.size(); ++k) {
        Sprite* melon = rottenMelons_[k];
        if (!drag(melon, p, melons_[k].held, melons_[k].thrown)) continue;
        // The lift is chosen by which melon is dragged: melon 0 puts the arrow at y 72, 60 above
        // the bin's back, and the others put it at y 102.
        melonArrow_->setPosition(binBack_->position() + kArrowOverBin[k]);
        if (overlaps(melon, binMarker_)) {
            melonArrow_->setVisible(false);
            // Set before the throw starts, so later moves no longer drag the melon and lifting the
            // finger does not send it back to its old place.
            melons_[k].thrown = true;
            // First over the opening, then straight down, so the melon enters the bin from above
            // wherever it was touched.
            melon->runAction(sequence(moveTo(0.2, kOverBin), moveTo(0.6, kBelowBin)));
            sparkleBurst(sparkle_);
        }
    }

    const bool allThrown =
        std::all_of(melons_.begin(), melons_.end(), [](const RottenMelon& m) { return m.thrown; });
    if (allThrown && !clearingComplete_) {
        clearingComplete_ = true;
        openStepButton(brushButton_);
    }

    if (drag(brush_, p, brushHeld_, brushDone_))
        rub(brush_, rottenLeaves_, rubSoundOn_, rubSound_, kLeafRub);

    // Tested after the rubbing above, so the move that brings the leaves to the limit also ends
    // the stage.
    if (rottenLeaves_->opacity() <= kLeavesGone && !brushDone_) {
        stopEffect(rubSound_);
        sparkleBurst(sparkle_);
        brushDone_ = true;
        sendAway(brush_, kToolStart);
        openStepButton(shovelButton_);
    }

    if (drag(shovel_, p, shovelHeld_, shovelDone_)) {
        for (std::size_t k = 0; k < holeArrows_.size(); ++k)
            holeArrows_[k]->setVisible(double(mudMounds_[k]->scale()) <= kMoundFull);
    }

    if (drag(seedBag_, p, seedBagHeld_, seedBagBusy_)) {
        for (std::size_t k = 0; k < holeMarkers_.size(); ++k) {
            if (!overlaps(seedBag_, holeMarkers_[k]) || holeSeeded_[k]) continue;
            // Marked at once, not when the seed lands, so the same hole cannot be sown twice while
            // the bag is still tipping.
            holeSeeded_[k] = true;
            // Closes the bag to dragging and to being put back while runPlanting moves it;
            // plantingFinished opens it again.
            seedBagBusy_ = true;
            Sprite* seed = seeds_[k];
            // The seed pointer is captured by value because the callback runs after this loop has
            // moved on.
            runPlanting(
                seedBag_, kPlantings[k], [seed] { seed->setVisible(true); },
                [this] { plantingFinished(); });
            dropSeed(seed, kSeedLandings[k], kPourTilt);
        }
    }

    if (watering_ && !waterCanDone_) pour(waterCan_, p);
}

// Called at the end of a planting. The bag is let go, so the next hole needs a new pick-up.
void WaterMelonScene::plantingFinished() {
    seedBagBusy_ = false;
    seedBagHeld_ = false;
    sparkleBurst(sparkle_);
    // The flags are set at the start of a planting, but no further one starts while the bag is
    // busy. With three flags set here, the last planting has therefore ended too.
    if (holeSeeded_[0] && holeSeeded_[1] && holeSeeded_[2]) {
        // Busy again and never freed after this, which keeps the leaving bag out of reach.
        seedBagBusy_ = true;
        sendAway(seedBag_, kToolStart);
        openStepButton(waterButton_);
    }
}

// Returns unfinished tools to their home and melons that missed the bin to their places in the
// layout table.
void WaterMelonScene::onTouchEnded(const engine::Touch&) {
    for (std::size_t k = 0; k < rottenMelons_.size(); ++k)
        release(rottenMelons_[k], kRottenMelons[k].position, melons_[k].held, melons_[k].thrown);

    if (brushHeld_ && !brushDone_) {
        stopRub(rubSoundOn_, rubSound_);
        release(brush_, kToolHome, brushHeld_, brushDone_);
    }

    release(shovel_, kToolHome, shovelHeld_, shovelDone_);
    release(seedBag_, kToolHome, seedBagHeld_, seedBagBusy_);

    // A can still at work is silenced, set upright and its spray stopped. The spray pointer needs
    // no test here, because the pick-up that set watering_ also made a spray.
    if (watering_ && !waterCanDone_) {
        stopAllEffects();
        release(waterCan_, kToolHome, watering_, waterCanDone_);
        waterCan_->setRotation(0.0f);
        showerParticles_->stopSystem();
    }
}

// Called on each frame in which a mound grows, but it restarts the dust only when the hole
// changes. Restarting it each frame would hold the sequence in its opening delay of 0.3 seconds,
// and the frames would never play.
void WaterMelonScene::digDustAt(std::size_t hole) {
    using namespace engine;
    // At most one flag stays set, the one for the current hole, so going back to an earlier hole
    // counts as a change again.
    for (std::size_t k = 0; k < dustAtHole_.size(); ++k)
        if (k != hole) dustAtHole_[k] = false;
    if (dustAtHole_[hole]) return;
    dustAtHole_[hole] = true;
    digDust_->setPosition(holeMarkers_[hole]->position() + kDustLift);
    // One cloud of dust at a time: the one over the hole being dug.
    digDust_->stopAllActions();
    // One round takes 0.65 seconds: a pause of 0.3, then 7 frames of 0.05. The fades of zero
    // length switch the cloud on for the frames and off for the next pause.
    digDust_->runAction(repeatForever(
        sequence(delayTime(0.3), fadeIn(0.0),
                 animation(kDustFrames, kDustFrameCount, kDustFrameDelay), fadeOut(0.0))));
}

// Runs digging, the end of digging, the sprouts, the melons and the end of watering, in that
// order. A tool held still goes on working, since growth is counted in calls and not in touch
// moves.
void WaterMelonScene::update(float) {
    bool digging = false;
    for (std::size_t k = 0; k < holeMarkers_.size(); ++k) {
        if (!shovelHeld_ ||
            !growOver(shovel_, holeMarkers_[k], mudMounds_[k], kDigStep, kMoundFull))
            continue;
        digging = true;
        digDustAt(k);
    }
    // The earth flies only while a hole is being dug.
    digDust_->setVisible(digging);

    // Tells whether the nodes of a whole array have reached a scale; used for the mounds and for
    // the melons.
    const auto full = [](auto& nodes, double scale) {
        return std::all_of(nodes.begin(), nodes.end(),
                           [scale](const engine::Node* n) { return fullGrown(n, scale); });
    };
    // The mounds shrink again during watering, but shovelDone_ stays set, so this end of digging
    // comes only once.
    if (full(mudMounds_, kMoundFull) && !shovelDone_) {
        for (engine::Sprite* arrow : holeArrows_) arrow->setVisible(false);
        digDust_->setVisible(false);
        // The dust repeats forever, so hiding it is not enough; its actions have to be stopped as
        // well.
        digDust_->stopAllActions();
        shovelDone_ = true;
        sendAway(shovel_, kToolStart);
        openStepButton(seedButton_);
    }

    for (std::size_t k = 0; k < holeMarkers_.size(); ++k) {
        if (!watering_ ||
            !growOver(waterCan_, holeMarkers_[k], sprouts_[k], kSproutStep, kSproutFull))
            continue;
        // Reached only on frames in which the sprout grew. A mound of 1.55 losing 0.1 a frame is
        // used up in 16 frames, well within the sprout's 20.
        shrinkScale(mudMounds_[k], kShrinkStep);
        shrinkScale(seeds_[k], kShrinkStep);
    }

    for (std::size_t k = 0; k < holeMarkers_.size(); ++k) {
        // A melon starts only when the sprout in its own hole is full, so a hole needs the can for
        // 20 frames and then about 14 more. The can may leave and come back in between, as the
        // scales are kept.
        if (watering_ && fullGrown(sprouts_[k], kSproutFull))
            growOver(waterCan_, holeMarkers_[k], watermelons_[k], kMelonStep, kMelonFull);
    }

    if (full(watermelons_, kMelonFull) && !waterCanDone_) {
        // Effects are stopped before the burst; stopping them after it would cut off any sound the
        // burst starts.
        stopAllEffects();
        sparkleBurst(sparkle_);
        // With the flag set, onTouchEnded leaves the can alone, so the upright turn and the
        // stopping of the spray have to be done here.
        waterCanDone_ = true;
        waterCan_->setRotation(0.0f);
        if (showerParticles_ != nullptr) showerParticles_->stopSystem();
        nextButton_->setVisible(true);
        sendAway(waterCan_, kToolStart);
    }
}

}  // namespace dalewick
