/*
 * Counts down on a repeating tick, fills a bar meanwhile, then changes to the map or the
 * watermelon field. init adds the sprites, resets the static countdown and schedules changeTime,
 * which asks the host about the interstitial and calls goToNextScene when it is closed or the time
 * has run out. The caller has to set sceneNum before createScene, because init already reads it to
 * decide whether the map's pictures and sounds are read ahead. A touch pauses the engine, and
 * onExit undoes a pause that is still standing.
 */
#include "scenes/navigation/loading_scene.h"

#include <array>
#include <cstdio>

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/random.h"
#include "host/host_bridge.h"
#include "scenes/activities/water_melon/water_melon_scene.h"
#include "scenes/common/layout.h"
#include "scenes/navigation/selection_scene.h"

namespace dalewick {

float LoadingScene::currentTime = 12.0f;
int LoadingScene::sceneNum = 1;

namespace {

using layout::kOnLayer;
using layout::Place;

struct LoadingRow {
    layout::SpriteRow sprite;
    // A file-name pattern with one %d for a number drawn from 1 to 6; null for a fixed file.
    const char* pattern = nullptr;
};

// These values pick the nodes out of the array in init, so they have to keep the order of kLayout.
enum Row { kBackground, kTitle, kBarFrame, kProgressBar };

// clang-format off
const std::array<LoadingRow, 4> kLayout{{
    {{.file = "", .z = 0, .place = Place::MidScreen}, "loading scene/bg/%d.png"},
    {{"main/title.png", {477.47f, 347.95f}, 0}},
    {{.file = "loading scene/bar/bgBar.png", .position = {0.0f, 131.31f}, .z = 0, .place = Place::MidWidth}},
    {{"", {274.14f, 131.31f}, 0, 1.0f, {0.0f, 0.5f}}, "loading scene/bar/%d.png"},
}};
// clang-format on

}  // namespace

std::unique_ptr<engine::Scene> LoadingScene::createScene() {
    return createSceneWith<LoadingScene>();
}

std::unique_ptr<LoadingScene> LoadingScene::create() {
    return createInstance<LoadingScene>();
}

bool LoadingScene::init() {
    if (!engine::Layer::init()) return false;
    setClassName("LoadingScene");
    registerTouches(false);
    interstitialClosed_ = false;
    host::requestNewInterstitial();

    std::array<engine::Sprite*, 4> nodes{};
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        layout::SpriteRow row = kLayout[i].sprite;
        char file[64];
        if (kLayout[i].pattern) {
            std::snprintf(file, sizeof file, kLayout[i].pattern, engine::randomInt(1, 6));
            // row.file refers to this buffer and does not own the text, so addSprite has to run
            // before the iteration ends.
            row.file = file;
        }
        nodes[i] = layout::addSprite(*this, row, visibleSize_);
    }
    background_ = nodes[kBackground];
    title_ = nodes[kTitle];
    barFrame_ = nodes[kBarFrame];
    progressBar_ = nodes[kProgressBar];
    title_->runAction(engine::repeatForever(
        engine::sequence(engine::scaleTo(0.5, 1.0f), engine::scaleTo(0.5, 0.95f))));
    progressBar_->setScaleX(0.0f);

    progress_ = 0.0f;
    tickInterval_ = 0.01f;
    totalTime_ = 12.0f;
    // The time left is static and would otherwise still hold what the previous visit left in it.
    currentTime = totalTime_;

    schedule([this](float dt) { changeTime(dt); }, tickInterval_, "changeTime");
    enableKeys();
    // The map is built in one frame at the end of the wait: what it reads is read meanwhile.
    if (sceneNum != 2) SelectionScene::expectAhead();
    return true;
}

void LoadingScene::changeTime(float) {
    if (currentTime >= 0.0f) {
        progressBar_->setScaleX(progress_);
        // Each call adds 1/12 of 0.01, about 0.00083, so the bar reaches full width after about
        // 1200 calls, just as currentTime gets to zero.
        progress_ = progress_ + (1.0f / totalTime_) * tickInterval_;
        currentTime = currentTime - tickInterval_;
        host::showAdmobInterstitial();
        // A host without the method leaves the last answer standing.
        if (const std::optional<bool> closed = host::isInterstialClosed())
            interstitialClosed_ = *closed;
        if (interstitialClosed_) {
            // Unscheduling comes first so that no later tick can start a second scene change.
            unscheduleAllCallbacks();
            goToNextScene();
        }
    } else if (!interstitialClosed_) {
        unscheduleAllCallbacks();
        goToNextScene();
    }
}

void LoadingScene::goToNextScene() {
    if (sceneNum == 2) {
        replaceWith(WaterMelonScene::createScene(), engine::TransitionKind::CrossFade, 0.5f);
        return;
    }
    // 1, and any value nothing should have stored, lead to the map rather than leave the child
    // waiting here.
    replaceWith(SelectionScene::createScene());
}

bool LoadingScene::onTouchBegan(const engine::Touch&) {
    engine::director().pause();
    pausedEngine_ = true;
    return true;
}

void LoadingScene::onTouchEnded(const engine::Touch&) {
    engine::director().resume();
    pausedEngine_ = false;
}

void LoadingScene::onExit() {
    if (pausedEngine_) {
        engine::director().resume();
        pausedEngine_ = false;
    }
    SceneFrame::onExit();
}

}  // namespace dalewick
