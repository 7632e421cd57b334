// The loading screen: a random background, the pulsing title and a progress bar that fills in a
// 12 s countdown, during which the host may show an interstitial. It leaves when the
// interstitial has been closed or the countdown is over, for the screen sceneNum names.
#pragma once

#include <memory>

#include "engine/events.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "scenes/common/scene_frame.h"

namespace dalewick {

class LoadingScene : public SceneFrame {
  public:
    // An engine scene holding one new LoadingScene as its only child.
    static std::unique_ptr<engine::Scene> createScene();
    // The instance factory; null if building fails.
    static std::unique_ptr<LoadingScene> create();
    // Builds the screen and starts the countdown; false if the layer set-up fails.
    bool init() override;
    // One tick of the countdown; dt is not used.
    void changeTime(float dt);
    // Replaces the running scene by the one sceneNum names.
    void goToNextScene();
    // Pauses the whole engine while a finger is down; claims the touch.
    bool onTouchBegan(const engine::Touch& touch) override;
    // Resumes the engine.
    void onTouchEnded(const engine::Touch& touch) override;
    // Leaving with a finger still down must not take the pause along to the next screen.
    void onExit() override;

    // The countdown's time left, in seconds.
    static float currentTime;
    // Where the countdown leads: 1 the selection screen, 2 the watermelon field.
    static int sceneNum;

  private:
    engine::Sprite* background_ = nullptr;
    engine::Sprite* title_ = nullptr;
    engine::Sprite* barFrame_ = nullptr;
    engine::Sprite* progressBar_ = nullptr;
    bool interstitialClosed_ = false;
    float progress_ = 0.0f;
    float tickInterval_ = 0.01f;
    float totalTime_ = 12.0f;
    // This screen's touch paused the engine and has not resumed it yet.
    bool pausedEngine_ = false;
};

}  // namespace dalewick
