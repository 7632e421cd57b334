// The village map: nine places, one per activity, each with a name label that starts it, and a
// home button back to the main menu. After a new game a flood sweeps over the map first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/events.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "scenes/common/scene_frame.h"

namespace dalewick {

class SelectionScene : public GameScene {
  public:
    // An engine scene holding one new SelectionScene as its only child.
    static std::unique_ptr<engine::Scene> createScene();
    // The instance factory; null if building fails.
    static std::unique_ptr<SelectionScene> create();
    // Builds the map, sets the item pictures and starts the flood after a new game; false if the
    // layer set-up fails.
    bool init() override;
    // Reads ahead, on a window's worker, the pictures the map starts with and the sounds it
    // plays first, for a screen that leads to it; changes nothing the map does.
    static void expectAhead();
    // The home button, then every name label; claims the touch.
    bool onTouchBegan(const engine::Touch& touch) override;

    // The map's nodes made before the trees, in the order they are added.
    enum Row : std::size_t {
        kHomeButton,
        kBackground,
        kFence,
        kWaterLayer,
        kBigTrees,
        kAnimalsItem,
        kCabinItem,
        kFlowerFieldItem,
        kGarageItem,
        kHomeItem,
        kLakeItem,
        kMarketItem,
        kTractor,
        kVineyardItem,
        kWaterMelonFieldItem,
        kRowCount
    };

  private:
    void setItemPictures();
    void startFlood();
    void showUnplayed(std::size_t activity);
    void addTrees();
    void addNameLabels();
    void startActivity(std::size_t activity);

    std::array<engine::Sprite*, kRowCount> nodes_{};
    engine::Sprite* bird_ = nullptr;
    // While true the name labels ignore touches.
    bool introLock_ = true;
    std::vector<engine::Sprite*> trees_;
    // In label order 1 to 9.
    std::vector<engine::Sprite*> nameLabels_;
    std::uint32_t floodSound_ = 0;
};

}  // namespace dalewick
