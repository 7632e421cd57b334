// The main menu: an animated farm with the play button, the two store buttons and four
// characters that laugh when tapped.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "engine/events.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "scenes/common/scene_frame.h"

namespace dalewick {

class MainScene : public GameScene {
  public:
    // An engine scene holding one new MainScene as its only child.
    static std::unique_ptr<engine::Scene> createScene();
    // The instance factory; null if building fails.
    static std::unique_ptr<MainScene> create();
    // Builds the menu, starts the music and the animations; false if the layer set-up fails.
    bool init() override;
    // Play, the store buttons and the four characters, each tested in turn; claims the touch.
    bool onTouchBegan(const engine::Touch& touch) override;

    // A new game has been started from the play button and not yet played on.
    static bool gameStart;

    // The nodes of the layout, in the order they are added.
    enum Row : std::size_t {
        kSky,
        kCloudA,
        kCloudB,
        kCloudC,
        kBackground,
        kCharacter1,
        kEyeBall1,
        kEyeLens1,
        kSmile1,
        kCharacter2,
        kEyeBall2,
        kEyeLens2,
        kClosedEyes2,
        kCharacter3,
        kEyeBall3,
        kExtraPart3,
        kEyeLens3,
        kSmile3,
        kClosedEyes3,
        kCharacter4,
        kEyeBall4,
        kEyeLens4,
        kClosedEyes4,
        kBird,
        kDuck,
        kTitle,
        kPlayButton,
        kMoreGamesButton,
        kRateButton,
        kFlower1,
        kFlower2,
        kTrees,
        kHouse,
        kRowCount
    };

  private:
    void startAnimationsAfter(Row row);
    void startLooks();
    void startBlinks();
    void startDuck();
    void startPulse(Row button);
    void startHops();
    void newGame();
    void laugh(std::size_t character);

    std::array<engine::Sprite*, kRowCount> nodes_{};
    // Laughing flags 1 to 4: set by a laugh, cleared 1 s later.
    std::array<bool, 4> laughing_{};
};

}  // namespace dalewick
