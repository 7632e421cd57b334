/*
 * Offers three jobs in free order: repainting roof, walls and fences, trimming a bush with
 * scissors, and fitting five pipe pieces in a pop-up window. Buttons repaint at once or bring in
 * the scissors or the window; the touch handlers then carry the scissors or the pieces to their
 * targets. scissorsMode_ and the window's scale keep the trimming and the pipe job from being
 * opened together. Finishing the pipe or starting the cut sets a flag that stays set, and timed
 * actions play the rest.
 */
#include "scenes/activities/home_repairing/home_repairing_scene.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/actions.h"
#include "scenes/common/sky.h"

namespace dalewick {

bool HomeRepairingScene::HomePlayed = false;

namespace {

using layout::Place;

// The layout, row by row in the order the nodes are added.
constexpr SpriteRow kGrass{"home repairing/grass.png", {480.00f, 354.00f}, 1};
constexpr SpriteRow kSky{"home repairing/sky.png", {480.00f, 438.00f}, 0};
constexpr SpriteRow kFrontGrass{"home repairing/grass-2.png", {480.00f, 132.00f}, 0};
constexpr int kCloudZ = 2;
constexpr SpriteRow kBackFence{"home repairing/fence.png", {796.06f, 272.00f}, 3};
constexpr SpriteRow kFrontFence{"home repairing/fence-2.png", {480.00f, 32.00f}, 20};
constexpr SpriteRow kTree{"tree-1.png", {895.77f, 366.00f}, 5};
constexpr SpriteRow kLeaf{
    .file = "leaf.png", .position = {872.11f, 276.00f}, .z = 5, .anchor = {0.5f, 0.1f}};
constexpr SpriteRow kSmallTree{"home repairing/small-tree.png", {806.20f, 168.00f}, 5};
constexpr SpriteRow kTrimmedTree{
    "home repairing/tree after cutting.png", {807.89f, 178.00f}, 5, 0.0f};
constexpr engine::Vec2 kScissorsStart{1264.51f, 70.00f};  // off the right edge
constexpr SpriteRow kScissors{kScissorsFile, kScissorsStart, 21, 0.5f};
constexpr SpriteRow kHouseBody{
    "home repairing/house/Vector-Smart-Object3.png", {277.18f, 298.00f}, 4};
constexpr SpriteRow kWalls{"home repairing/house/walls/1.png", {319.44f, 294.00f}, 5};
constexpr SpriteRow kRoof{"home repairing/house/roof/1.png", {285.63f, 434.00f}, 6};
// The scale doubles as the state of the window: 0 means closed, and both the scissors button and
// onTouchBegan() test for it.
constexpr SpriteRow kPipeWindow{.file = "home repairing/pipe/window.png",
                                .z = 20,
                                .scale = 0.0f,  // closed
                                .place = Place::MidScreen};
// In the pipe window.
constexpr SpriteRow kPipeDrawing{"home repairing/pipe/look.png", {344.79f, 326.00f}, 21};
// Also used while a piece is carried on the layer, where it keeps the piece above the window at
// 20.
constexpr int kPieceZ = 22;
// clang-format off
constexpr std::array<SpriteRow, HomeRepairingScene::kPieces> kPipePieces{{
    {"home repairing/pipe/2.png", {143.66f, 102.00f}, kPieceZ},
    {"home repairing/pipe/3.png", {238.31f, 102.00f}, kPieceZ},
    {"home repairing/pipe/4.png", {354.93f, 100.00f}, kPieceZ},
    {"home repairing/pipe/5.png", {480.00f, 98.00f}, kPieceZ},
    {"home repairing/pipe/6.png", {557.75f, 100.00f}, kPieceZ},
}};
// On the layer, invisible: a piece is fitted when its box holds its marker's position.
constexpr std::array<SpriteRow, HomeRepairingScene::kPieces> kGuideMarkers{{
    {.file = "home repairing/pipe/2.png", .position = {474.93f, 430.00f}, .z = 22, .visible = false},
    {.file = "home repairing/pipe/3.png", .position = {339.72f, 420.00f}, .z = 22, .visible = false},
    {.file = "home repairing/pipe/4.png", .position = {402.25f, 390.00f}, .z = 22, .visible = false},
    {.file = "home repairing/pipe/5.png", .position = {625.35f, 458.00f}, .z = 22, .visible = false},
    {.file = "home repairing/pipe/6.png", .position = {486.76f, 292.00f}, .z = 22, .visible = false},
}};
// clang-format on
constexpr SpriteRow kUpperBrokenPipe{"home repairing/house/pipe-1.png", {625.35f, 312.00f}, 10};
constexpr SpriteRow kLowerBrokenPipe{"home repairing/house/pipe-2.png", {623.66f, 218.00f}, 10};
constexpr SpriteRow kWholePipe{.file = "home repairing/house/pipe.png",
                               .position = {625.35f, 280.00f},
                               .z = 10,
                               .visible = false};
// The menu (z 20) comes here, its buttons in this order.
constexpr std::array<ButtonRow, 6> kButtons{{
    {"home repairing/house/buttons/roof-color-button.png", {82.83f, 476.00f}},
    {"home repairing/house/buttons/wall-color-button.png", {82.83f, 374.00f}},
    {"home repairing/house/buttons/fence-color-button.png", {82.83f, 270.00f}},
    {"home repairing/house/buttons/pipe-button.png", {82.21f, 160.00f}},
    {"next.png", {897.48f, 502.00f}},
    {"home repairing/house/buttons/scissor-button.png", {82.83f, 54.00f}},
}};
constexpr engine::Vec2 kArrowLift{0.0f, 60.0f};  // above the small tree

constexpr float kLeafSway = 3.0f;

// Colours: six pictures each; both fences share one number.
constexpr std::int32_t kColours = 6;
constexpr std::string_view kRoofColours = "home repairing/house/roof/%d.png";
constexpr std::string_view kWallColours = "home repairing/house/walls/%d.png";
constexpr std::string_view kBackFenceColours = "home repairing/fence color/%d.png";
constexpr std::string_view kFrontFenceColours = "home repairing/fence 2 color/%d.png";

// Pipe window: opens to 1.2 and settles at 1.0; after the repair it closes by itself.
constexpr std::string_view kPopUpOpenSound = "Sounds/pop_up_open.mp3";
constexpr std::string_view kPopUpCloseSound = "Sounds/pop_up_close.mp3";
struct Fit {
    engine::Vec2 fitted;   // where a fitted piece is put, in the window's space
    engine::Vec2 settled;  // where it settles in 0.5 s
};
// Row k belongs to piece k and marker k, so the three tables must keep the same order. These
// points are in the window's space, the markers' on the layer: piece 0 settles at (344.79,
// 382.50), while its marker stands at (474.93, 430.00). Each piece is put down 10 off in x and in
// y and slides into place.
constexpr std::array<Fit, HomeRepairingScene::kPieces> kFits{{
    {{334.79f, 372.50f}, {344.79f, 382.50f}},
    {{216.20f, 386.00f}, {206.20f, 376.00f}},
    {{258.73f, 354.00f}, {268.73f, 344.00f}},
    {{478.45f, 404.00f}, {488.45f, 414.00f}},
    {{361.55f, 234.00f}, {351.55f, 244.00f}},
}};

// Trimming: the scissors come in to their home, snip round the bush on their own path for
// 6.1 s, then leave off the right edge.
constexpr engine::Vec2 kScissorsHome{564.51f, 70.00f};
constexpr std::array<engine::Vec2, 7> kSnipPath{{
    {902.54f, 124.00f},  // in 0.1 s, then 1 s to each of the others
    {762.25f, 190.00f},
    {711.55f, 188.00f},
    {845.07f, 132.00f},
    {770.70f, 72.00f},
    {870.42f, 214.00f},
    {745.35f, 128.00f},
}};
constexpr engine::Vec2 kScissorsAway{1093.52f, 128.00f};

}  // namespace

std::unique_ptr<engine::Scene> HomeRepairingScene::createScene() {
    return createSceneWith<HomeRepairingScene>();
}

std::unique_ptr<HomeRepairingScene> HomeRepairingScene::create() {
    return createInstance<HomeRepairingScene>();
}

bool HomeRepairingScene::init() {
    if (!GameScene::init()) return false;
    setClassName("HomeRepairingScene");
    beginFrame(true, Banner::Show);
    enableKeys();

    grass_ = addSprite(*this, kGrass);
    sky_ = addSprite(*this, kSky);
    frontGrass_ = addSprite(*this, kFrontGrass);
    clouds_ = addClouds(kCloudZ);
    backFence_ = addSprite(*this, kBackFence);
    frontFence_ = addSprite(*this, kFrontFence);
    tree_ = addSprite(*this, kTree);
    leaf_ = addSprite(*this, kLeaf);
    smallTree_ = addSprite(*this, kSmallTree);
    trimmedTree_ = addSprite(*this, kTrimmedTree);
    scissors_ = addSprite(*this, kScissors);
    houseBody_ = addSprite(*this, kHouseBody);
    walls_ = addSprite(*this, kWalls);
    roof_ = addSprite(*this, kRoof);
    // Added before the drawing and the pieces, which need it as their parent; as its children they
    // are hidden with it while its scale is 0.
    pipeWindow_ = addSprite(*this, kPipeWindow, visibleSize_);
    pipeDrawing_ = addSprite(*pipeWindow_, kPipeDrawing);
    for (std::size_t k = 0; k < kPieces; ++k)
        pipePieces_[k] = addSprite(*pipeWindow_, kPipePieces[k]);
    // The markers hang on the layer and not in the window, as a carried piece is on the layer too
    // when the two are compared.
    for (std::size_t k = 0; k < kPieces; ++k) guideMarkers_[k] = addSprite(*this, kGuideMarkers[k]);
    upperBrokenPipe_ = addSprite(*this, kUpperBrokenPipe);
    lowerBrokenPipe_ = addSprite(*this, kLowerBrokenPipe);
    wholePipe_ = addSprite(*this, kWholePipe);
    // Must follow the row order of kButtons, where the scissors come last, after the next button.
    std::tie(roofButton_, wallButton_, fenceButton_, pipeButton_, nextButton_, scissorsButton_) =
        addStepMenu(kButtons);
    hintArrow_ = addHintArrow(*this, kSmallTree.position + kArrowLift);
    sparkle_ = addSparkle();
    bird_ = addBird();

    startSway(leaf_, kLeafSway);
    return true;
}

void HomeRepairingScene::menuNextBack(engine::Node* sender) {
    using namespace engine;
    if (sender == nextButton_) {
        // Leaving mid-trim: the cutting loop would otherwise go on over the map for good.
        if (treeTrimmed_ && scissorsMode_) stopAllEffects();
        // Comes after stopAllEffects(), which would otherwise cut off the click as well.
        playButtonSound();
        leaveForMap(HomePlayed);
    }
    if (sender == roofButton_) {
        playButtonSound();
        // Steps the number first, then shows the picture for it; the other way round the display
        // would lag one press behind.
        nextColour(roofColour_, kColours);
        showNumbered(roof_, kRoofColours, roofColour_);
        sparkleBurst(sparkle_);
    }
    if (sender == wallButton_) {
        playButtonSound();
        nextColour(wallColour_, kColours);
        showNumbered(walls_, kWallColours, wallColour_);
        sparkleBurst(sparkle_);
    }
    if (sender == fenceButton_) {
        playButtonSound();
        nextColour(fenceColour_, kColours);
        showNumbered(backFence_, kBackFenceColours, fenceColour_);
        showNumbered(frontFence_, kFrontFenceColours, fenceColour_);
        sparkleBurst(sparkle_);
    }
    // Only with the window shut, so a window that is open, opening or closing blocks the scissors.
    // The comparison is exact and relies on the closing scaleTo() ending at 0.0.
    if (sender == scissorsButton_ && pipeWindow_->scale() == 0.0f) {
        playButtonSound();
        scissorsMode_ = true;
        pressStepButton(scissorsButton_);
        slideTo(scissors_, kScissorsHome);
    }
    // scissorsMode_ is set by the scissors button and cleared by endTrimming(), so the window
    // stays shut until the bush is done.
    if (sender == pipeButton_ && !scissorsMode_) {
        playButtonSound();
        playEffect(kPopUpOpenSound);
        pressStepButton(pipeButton_);
        pipeWindow_->runAction(sequence(scaleTo(0.3, 1.2f), scaleTo(0.2, 1.0f)));
    }
}

bool HomeRepairingScene::onTouchBegan(const engine::Touch& touch) {
    const engine::Vec2 p = touchPoint(touch);
    pickUp(scissors_, p, treeTrimmed_, scissorsHeld_);
    // A closed window is at scale 0: nothing in it can be reached.
    const bool windowClosed = pipeWindow_->scale() == 0.0f;
    // At rest the pieces are children of the window, not of the layer, hence pickUpInParent()
    // where the scissors take pickUp().
    for (std::size_t k = 0; k < kPieces; ++k)
        pickUpInParent(pipePieces_[k], p, piecePlaced_[k] || windowClosed, pieceHeld_[k]);
    return true;
}

void HomeRepairingScene::onTouchMoved(const engine::Touch& touch) {
    const engine::Vec2 p = touchPoint(touch);

    if (drag(scissors_, p, scissorsHeld_, treeTrimmed_)) {
        hintArrow_->setVisible(true);
        // startTrimming() sets treeTrimmed_, which ends the drag, so the cut starts once and the
        // finger no longer pulls at the scissors.
        if (overlaps(scissors_, smallTree_)) startTrimming();
    }

    for (std::size_t k = 0; k < kPieces; ++k) {
        if (!drag(pipePieces_[k], p, pieceHeld_[k], piecePlaced_[k])) continue;
        // Out of the window, so that it can be carried anywhere over the screen.
        if (pipePieces_[k]->parent() != this) pipePieces_[k]->reparent(this, kPieceZ);
        if (covers(pipePieces_[k], guideMarkers_[k])) fitPiece(k);
    }

    // After the fifth piece the all_of test holds for every later touch move; pipeRepaired_ lets
    // the closing run once.
    if (!pipeRepaired_ && std::all_of(piecePlaced_.begin(), piecePlaced_.end(), std::identity{})) {
        using namespace engine;
        playEffect(kPopUpCloseSound);
        pipeRepaired_ = true;
        upperBrokenPipe_->setVisible(false);
        lowerBrokenPipe_->setVisible(false);
        wholePipe_->setVisible(true);
        // The wait of 1 s leaves time for the last piece to settle, which takes 0.5 s. The window
        // then swells and is shut 1.3 s after the fit, taking the pieces, its children again, with
        // it.
        pipeWindow_->runAction(sequence(delayTime(1.0), scaleTo(0.2, 1.2f), scaleTo(0.1, 0.0f)));
    }
}

void HomeRepairingScene::startTrimming() {
    using namespace engine;
    // From here until endTrimming() clears scissorsMode_ both flags are set; the next button reads
    // that pair as a cut in progress.
    treeTrimmed_ = true;
    startCutting(scissors_);
    hintArrow_->setVisible(false);
    std::vector<IntervalPtr> path;
    path.push_back(moveTo(0.1, kSnipPath[0]));
    for (std::size_t i = 1; i < kSnipPath.size(); ++i) path.push_back(moveTo(1.0, kSnipPath[i]));
    // Placed before the last move, so the bush changes at 6.1 s while the scissors are still on
    // their way out.
    path.push_back(callFunc([this] { endTrimming(); }));
    path.push_back(moveTo(1.0, kScissorsAway));
    scissors_->runAction(sequence(std::move(path)));
    // Runs beside the path and is timed to it: the turns begin at 1.1 s, 1.1 + 0.2 + 1.8 = 3.1 s
    // and 5.1 s, just when the scissors reach points 1, 3 and 5 of kSnipPath, counted from 0.
    // Change a duration in one and the other must follow.
    scissors_->runAction(sequence(delayTime(1.1), rotateTo(0.2, 180.0f), delayTime(1.8),
                                  rotateTo(0.2, 60.0f), delayTime(1.8), rotateTo(0.2, -60.0f)));
}

void HomeRepairingScene::endTrimming() {
    using namespace engine;
    scissorsMode_ = false;
    smallTree_->runAction(scaleTo(0.2, 0.0f));
    stopAllEffects();  // ends the cutting loop
    trimmedTree_->runAction(sequence(scaleTo(0.2, 1.1f), scaleTo(0.1, 1.0f)));
    sparkleBurst(sparkle_);
}

// Marks the piece first, so the rest of the touch leaves it alone, then hands it back to the
// window, since onTouchMoved() had moved it to the layer. The points of kFits are right only with
// the window as parent.
void HomeRepairingScene::fitPiece(std::size_t k) {
    piecePlaced_[k] = true;
    dropInto(pipePieces_[k], pipeWindow_, kPieceZ, kFits[k].fitted, kFits[k].settled);
    sparkleBurst(sparkle_);
}

void HomeRepairingScene::onTouchEnded(const engine::Touch&) {
    release(scissors_, kScissorsHome, scissorsHeld_, treeTrimmed_);

    for (std::size_t k = 0; k < kPieces; ++k) {
        if (!pieceHeld_[k] || piecePlaced_[k]) continue;
        // Needed before release(): the resting places in kPipePieces are in the window's space and
        // would mean another spot on the layer.
        pipePieces_[k]->reparent(pipeWindow_, kPieceZ);
        release(pipePieces_[k], kPipePieces[k].position, pieceHeld_[k], piecePlaced_[k]);
    }
}

}  // namespace dalewick
