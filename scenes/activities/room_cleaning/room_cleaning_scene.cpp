/*
 * Runs the tidying of a room as a fixed chain: lamp and loose items, spiders, floor, mirror,
 * stains. A finished stage opens the button of the next one, and that button brings in the next
 * tool; the mirror needs no tool, only two presses of its button. Touch moves do the work, by
 * dragging items and lowering the opacity of dirt, and then test the stages for completion. Held
 * flags say what follows the finger, and done flags make each completion happen once. The three
 * hint arrows are shared between stages and moved to new targets.
 */
#include "scenes/activities/room_cleaning/room_cleaning_scene.h"

#include <cstddef>
#include <tuple>

#include "engine/actions.h"

namespace dalewick {

// Static, so the value outlives the scene object and is still there when a new room is built.
bool RoomCleaningScene::RoomPlayed = false;

namespace {

// The layout, row by row in the order the nodes are added. The menu (z 20) comes first; its
// buttons go in in this order.
constexpr std::array<ButtonRow, 5> kButtons{{
    {"room/buttons/4.png", {67.62f, 448.00f}, ButtonState::Disabled},  // spider brush
    {"room/buttons/1.png", {64.24f, 80.00f}, ButtonState::Disabled},   // sponge
    {"room/buttons/3.png", {67.62f, 328.00f}, ButtonState::Disabled},  // brush
    {"room/buttons/2.png", {65.93f, 202.00f}, ButtonState::Disabled},  // mirror
    {"next.png", {897.48f, 502.00f}, ButtonState::Hidden},
}};
constexpr SpriteRow kBackground{.file = "room/bg.png", .place = layout::Place::MidScreen};
constexpr SpriteRow kSofa{"room/sofa.png", {466.48f, 216.00f}, 2};
constexpr SpriteRow kSecondSofa{"room/sofa-2.png", {709.86f, 214.00f}, 2};
constexpr std::array<SpriteRow, 2> kMirrorCracks{{
    {"room/mirror-cracks.png", {491.83f, 420.00f}, 2},
    {"room/mirror-cracks-2.png", {752.11f, 418.00f}, 2},
}};
constexpr SpriteRow kFloorDirt{"room/dirt.png", {480.00f, 84.00f}, 1};
constexpr SpriteRow kTable{"room/table.png", {581.41f, 190.00f}, 3};
constexpr std::array<SpriteRow, 3> kSpiderMarks{{
    {"room/spider.png", {821.41f, 632.00f}, 3},  // the spider itself
    {"room/spider-2.png", {730.14f, 598.00f}, 3},
    {"room/1.png", {899.15f, 416.00f}, 3},
}};
constexpr std::array<SpriteRow, 3> kStains{{
    {"room/dirt/1.png", {745.35f, 260.00f}, 3},
    {"room/dirt/2.png", {638.87f, 156.00f}, 3},
    {"room/dirt/3.png", {464.79f, 266.00f}, 3},
}};
// The basket is drawn in two halves, z 3 and z 5. Its contents and the loose items have z 4, so
// whatever is stored shows between the back and the front.
constexpr SpriteRow kBasketBack{"room/wood baskit/baskit-2.png", {878.87f, 118.00f}, 3};
constexpr SpriteRow kBasketFront{"room/wood baskit/baskit.png", {878.87f, 114.00f}, 5};
constexpr std::array<SpriteRow, 3> kBasketItems{{
    {"room/wood baskit/5.png", {895.77f, 136.00f}, 4},
    {"room/wood baskit/6.png", {882.25f, 136.00f}, 4},
    {"room/wood baskit/7.png", {860.28f, 134.00f}, 4},
}};
// Each loose item's row gives its floor place.
constexpr std::array<SpriteRow, 4> kLooseItems{{
    {"room/wood baskit/1.png", {608.45f, 28.00f}, 4},
    {"room/wood baskit/2.png", {767.32f, 42.00f}, 4},
    {"room/wood baskit/3.png", {877.18f, 34.00f}, 4},
    {"room/wood baskit/4.png", {684.51f, 22.00f}, 4},
}};
constexpr float kLampFallen = 80.0f;
constexpr SpriteRow kLamp{"room/lamp.png", {148.73f, 144.00f}, 4};
// The tools wait off the left edge.
constexpr engine::Vec2 kSpiderBrushStart{-250.14f, 62.00f};
constexpr engine::Vec2 kBrushStart{-250.14f, 162.00f};
constexpr engine::Vec2 kSpongeStart{-250.14f, 62.00f};
constexpr SpriteRow kSpiderBrush{"room/tools/brush-for-spider.png", kSpiderBrushStart, 10};
constexpr SpriteRow kBrush{"room/tools/brush.png", kBrushStart, 10};
constexpr SpriteRow kSponge{"room/tools/sponge.png", kSpongeStart, 10};
constexpr engine::Vec2 kArrowLift{0.0f, 50.0f};
constexpr engine::Vec2 kItemArrowLift{0.0f, 60.0f};
// A hint arrow's first place and whether it is shown from the start.
struct ArrowRow {
    engine::Vec2 position;
    bool visible;
};
// Arrow 0 starts over the lamp at {148.73, 194.00} and arrow 1 over loose item 0 at {608.45,
// 88.00}. Arrow 2 has no use while tidying and stays hidden until the spider brush is dragged.
constexpr std::array<ArrowRow, 3> kHintArrows{{
    {kLamp.position + kArrowLift, true},
    {kLooseItems[0].position + kItemArrowLift, true},
    {kSpiderMarks[2].position + kArrowLift, false},
}};

// Tidying.
constexpr engine::Vec2 kLampStanding{30.42f, 266.00f};
constexpr double kLampStandSeconds = 0.2;
// Indexed like kLooseItems: entry k is where item k comes to rest once it has touched the basket.
constexpr std::array<engine::Vec2, 4> kBasketPlaces{{
    {868.73f, 134.00f},
    {902.53f, 134.00f},
    {863.66f, 136.00f},
    {873.80f, 134.00f},
}};
constexpr double kStoreSeconds = 0.2;

// Where each button brings its tool, where a released tool goes, where a finished one leaves
// for. The sponge comes in low but is put back high; the brush leaves low.
constexpr engine::Vec2 kSpiderBrushHome{250.14f, 62.00f};
constexpr engine::Vec2 kBrushHome{250.14f, 162.00f};
constexpr engine::Vec2 kSpongeIn{250.14f, 62.00f};
constexpr engine::Vec2 kSpongeHome{250.14f, 162.00f};
constexpr engine::Vec2 kToolAway{-250.14f, 62.00f};

// Spiders, floor and stains: 50 rub steps take a patch from 255 to 5, which counts as clean.
constexpr RubStep kRub{5, 5};
// Compared with "at most", both for hiding arrows and for ending a stage. The last rub step gives
// 255 - 50 * 5 = 5, which just meets it.
constexpr std::uint8_t kClean = 5;

}  // namespace

std::unique_ptr<engine::Scene> RoomCleaningScene::createScene() {
    return createSceneWith<RoomCleaningScene>();
}

std::unique_ptr<RoomCleaningScene> RoomCleaningScene::create() {
    return createInstance<RoomCleaningScene>();
}

bool RoomCleaningScene::init() {
    if (!GameScene::init()) return false;
    setClassName("RoomCleaningScene");
    beginFrame(true, Banner::Show);
    enableKeys();

    // Bound by position, so the order here must follow kButtons, which is not the order in which
    // the buttons are used.
    std::tie(spiderBrushButton_, spongeButton_, brushButton_, mirrorButton_, nextButton_) =
        addStepMenu(kButtons);
    background_ = addSprite(*this, kBackground, visibleSize_);
    sofa_ = addSprite(*this, kSofa);
    secondSofa_ = addSprite(*this, kSecondSofa);
    for (std::size_t k = 0; k < mirrorCracks_.size(); ++k)
        mirrorCracks_[k] = addSprite(*this, kMirrorCracks[k]);
    floorDirt_ = addSprite(*this, kFloorDirt);
    table_ = addSprite(*this, kTable);
    for (std::size_t k = 0; k < spiderMarks_.size(); ++k)
        spiderMarks_[k] = addSprite(*this, kSpiderMarks[k]);
    for (std::size_t k = 0; k < stains_.size(); ++k) stains_[k] = addSprite(*this, kStains[k]);
    basketBack_ = addSprite(*this, kBasketBack);
    basketFront_ = addSprite(*this, kBasketFront);
    for (std::size_t k = 0; k < basketItems_.size(); ++k)
        basketItems_[k] = addSprite(*this, kBasketItems[k]);
    for (std::size_t k = 0; k < looseItems_.size(); ++k)
        looseItems_[k] = addSprite(*this, kLooseItems[k]);
    lamp_ = addSprite(*this, kLamp);
    // The lamp starts tipped over; standLampUp turns it back to 0.
    lamp_->setRotation(kLampFallen);
    spiderBrush_ = addSprite(*this, kSpiderBrush);
    brush_ = addSprite(*this, kBrush);
    sponge_ = addSprite(*this, kSponge);
    for (std::size_t k = 0; k < hintArrows_.size(); ++k)
        hintArrows_[k] = addHintArrow(*this, kHintArrows[k].position, kHintArrows[k].visible);
    sparkle_ = addSparkle();
    return true;
}

// No step button is live at the start. Tidying opens the spider brush, the spiders open the brush,
// the floor opens the mirror, the mirror opens the sponge, and the stains bring up the next
// button.
void RoomCleaningScene::menuNextBack(engine::Node* sender) {
    playButtonSound();
    if (sender == nextButton_) {
        leaveForMap(RoomPlayed);
    } else if (sender == mirrorButton_) {
        // The mirror button takes two presses, one for each crack, so it does not go through
        // pressStepButton like the tool buttons. The first press ends the pulsing and the second
        // disables the button, which keeps the count from going past 2.
        mirrorPresses_ += 1;
        stopPulse(mirrorButton_);
        if (mirrorPresses_ == 1) {
            mirrorCracks_[0]->setVisible(false);
            sparkleBurst(sparkle_);
        }
        if (mirrorPresses_ == 2) {
            mirrorButton_->setEnabled(false);
            mirrorCracks_[1]->setVisible(false);
            openStepButton(spongeButton_);
            sparkleBurst(sparkle_);
        }
    } else if (sender == spiderBrushButton_) {
        pressStepButton(spiderBrushButton_);
        slideTo(spiderBrush_, kSpiderBrushHome);
    } else if (sender == brushButton_) {
        pressStepButton(brushButton_);
        slideTo(brush_, kBrushHome);
    } else if (sender == spongeButton_) {
        pressStepButton(spongeButton_);
        slideTo(sponge_, kSpongeIn);
    }
}

// The touch is offered to the items, the lamp and the three tools alike, with no early exit. The
// lamp is not dragged: a touch inside its bounding box is enough to stand it up.
bool RoomCleaningScene::onTouchBegan(const engine::Touch& touch) {
    const engine::Vec2 p = touchPoint(touch);
    for (std::size_t k = 0; k < looseItems_.size(); ++k)
        pickUp(looseItems_[k], p, items_[k].stored, items_[k].held);
    if (!lampFixed_ && lamp_->worldBoundingBox().containsPoint(p)) standLampUp();
    pickUp(spiderBrush_, p, spiderBrushDone_, spiderBrushHeld_);
    pickUp(brush_, p, brushDone_, brushHeld_);
    pickUp(sponge_, p, spongeDone_, spongeHeld_);
    return true;
}

void RoomCleaningScene::standLampUp() {
    using namespace engine;
    sparkleBurst(sparkle_);
    playEffect(kClickSound);
    hintArrows_[0]->setVisible(false);
    // Set at once rather than when the movement ends, so a second touch within the 0.2 seconds
    // cannot start it again.
    lampFixed_ = true;
    // Turning and moving run side by side over the same time, so the lamp arrives upright.
    lamp_->runAction(
        spawn(rotateTo(kLampStandSeconds, 0.0f), moveTo(kLampStandSeconds, kLampStanding)));
}

// Dragging comes first and the completion tests last, so the move that stores the last item or
// rubs off the last dirt also ends its stage.
void RoomCleaningScene::onTouchMoved(const engine::Touch& touch) {
    const engine::Vec2 p = touchPoint(touch);

    for (std::size_t k = 0; k < looseItems_.size(); ++k) {
        engine::Sprite* item = looseItems_[k];
        if (!drag(item, p, items_[k].held, items_[k].stored)) continue;
        // From the first drag on, the arrow shows the goal instead of the item. Once something is
        // stored it is hidden, and dragging further items moves it without showing it again.
        hintArrows_[1]->setPosition(basketBack_->position() + kArrowLift);
        if (overlaps(item, basketFront_)) {
            sparkleBurst(sparkle_);
            hintArrows_[1]->setVisible(false);
            // A stored item is passed over by later drags and is not sent back to the floor when
            // the finger lifts. The slide below takes it to its own place in the basket.
            items_[k].stored = true;
            slideTo(item, kBasketPlaces[k], kStoreSeconds);
        }
    }

    if (drag(spiderBrush_, p, spiderBrushHeld_, spiderBrushDone_)) {
        // The order matters: the arrows are first shown over the three marks and then hidden over
        // clean ones. The other way round, arrows would reappear over marks already gone.
        showArrowsOver(spiderMarks_, {});
        // Only the spider is rubbed; the other marks fade with it.
        if (overlaps(spiderBrush_, spiderMarks_[0]))
            for (engine::Sprite* mark : spiderMarks_) lowerOpacity(mark, kRub);
        hideArrowsOverClean(spiderMarks_);
    }

    if (drag(brush_, p, brushHeld_, brushDone_))
        rub(brush_, floorDirt_, rubSoundOn_, rubSound_, kRub);

    if (drag(sponge_, p, spongeHeld_, spongeDone_)) {
        showArrowsOver(stains_, kArrowLift);
        // Unlike the spider marks, the stains fade one by one: only those under the sponge are
        // lowered, and each loses its arrow when it is clean.
        for (engine::Sprite* stain : stains_)
            if (overlaps(sponge_, stain)) lowerOpacity(stain, kRub);
        hideArrowsOverClean(stains_);
    }

    // These tests run on each move, whichever tool is held, and the flags keep a stage from ending
    // twice, since clean dirt stays clean. The lamp and the items may be done in any order; a lamp
    // stood up last is noticed here on the next move.
    if (allClean(stains_, kClean) && !spongeDone_) completeStains();
    if (allClean({floorDirt_}, kClean) && !brushDone_) completeFloor();
    if (allClean(spiderMarks_, kClean) && !spidersComplete_) completeSpiders();
    if (lampFixed_ && allStored() && !tidyingComplete_) completeTidying();
}

// Arrow k belongs to target k, so the targets must be given in the same order here and in
// hideArrowsOverClean.
void RoomCleaningScene::showArrowsOver(const std::array<engine::Sprite*, 3>& targets,
                                       engine::Vec2 lift) {
    for (std::size_t k = 0; k < hintArrows_.size(); ++k)
        pointArrow(hintArrows_[k], targets[k]->position() + lift);
}

void RoomCleaningScene::hideArrowsOverClean(const std::array<engine::Sprite*, 3>& targets) {
    for (std::size_t k = 0; k < hintArrows_.size(); ++k)
        if (targets[k]->opacity() <= kClean) hintArrows_[k]->setVisible(false);
}

bool RoomCleaningScene::allStored() const {
    for (const Item& item : items_)
        if (!item.stored) return false;
    return true;
}

// The last stage opens no step button; it shows the next button, which has been hidden since init.
void RoomCleaningScene::completeStains() {
    nextButton_->setVisible(true);
    spongeDone_ = true;
    sparkleBurst(sparkle_);
    sendAway(sponge_, kToolAway);
}

// Ends the rub sound here because onTouchEnded skips a brush that is done, so lifting the finger
// would no longer stop it.
void RoomCleaningScene::completeFloor() {
    stopRub(rubSoundOn_, rubSound_);
    sparkleBurst(sparkle_);
    brushDone_ = true;
    sendAway(brush_, kToolAway);
    openStepButton(mirrorButton_);
}

// The three arrows are cleared so that none is left over the room until the sponge shows them
// again over the stains.
void RoomCleaningScene::completeSpiders() {
    sparkleBurst(sparkle_);
    for (engine::Sprite* arrow : hintArrows_) arrow->setVisible(false);
    spiderBrushDone_ = true;
    spidersComplete_ = true;
    openStepButton(brushButton_);
    sendAway(spiderBrush_, kToolAway);
}

// No tool leaves here, since tidying is done by hand; the flag and the opened button are the whole
// hand-over.
void RoomCleaningScene::completeTidying() {
    tidyingComplete_ = true;
    openStepButton(spiderBrushButton_);
}

void RoomCleaningScene::onTouchEnded(const engine::Touch&) {
    // An item dropped short of the basket goes back to its own floor place from the layout table,
    // so it can be tried again from there.
    for (std::size_t k = 0; k < looseItems_.size(); ++k)
        release(looseItems_[k], kLooseItems[k].position, items_[k].held, items_[k].stored);
    release(spiderBrush_, kSpiderBrushHome, spiderBrushHeld_, spiderBrushDone_);
    // The rub sound is stopped only for a brush still at work; completeFloor has already seen to a
    // finished one.
    if (brushHeld_ && !brushDone_) {
        stopRub(rubSoundOn_, rubSound_);
        release(brush_, kBrushHome, brushHeld_, brushDone_);
    }
    // The sponge comes back to a place 100 units above the one its button brought it to: y 162
    // instead of 62.
    release(sponge_, kSpongeHome, spongeHeld_, spongeDone_);
}

void RoomCleaningScene::onTouchCancelled(const engine::Touch&) {
    // Nothing is let go, but no rubbing goes on without a finger on the brush.
    if (brushHeld_ && !brushDone_) stopRub(rubSoundOn_, rubSound_);
}

}  // namespace dalewick
