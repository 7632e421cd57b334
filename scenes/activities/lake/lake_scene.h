// The lake: a vehicle pumps away the dirty water, scissors cut the net that holds four fish,
// and seven pieces of waste are loaded onto a boat.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "engine/menu.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "scenes/activities/common/activity_scene.h"

namespace dalewick {

class LakeScene : public ActivityScene {
  public:
    // An engine scene holding one new LakeScene as its only child.
    static std::unique_ptr<engine::Scene> createScene();
    // The instance factory; null if building fails.
    static std::unique_ptr<LakeScene> create();
    // Builds the lake; false if the layer set-up fails.
    bool init() override;
    // The handler of all four buttons; the sender decides what happens.
    void menuNextBack(engine::Node* sender) override;

    // Touch began: picks up the scissors and any open waste item; always claims the touch.
    bool onTouchBegan(const engine::Touch& touch) override;
    // Touch moved: drags what is held, starts the cut, loads items, tests the finish.
    void onTouchMoved(const engine::Touch& touch) override;
    // Touch ended: puts back the scissors and the items that did not reach their target.
    void onTouchEnded(const engine::Touch& touch) override;

    // Played since the last new game; set by the next button.
    static bool LakePlayed;

  private:
    // A waste item is closed before the boat is in and again once it is on board.
    struct WasteState {
        bool closed = true;
        bool held = false;
    };

    void startAmbience();
    void pumpWater();
    void startCut();
    void endCut();
    void loadWaste(std::size_t k);

    engine::Sprite* background_ = nullptr;
    engine::Sprite* sky_ = nullptr;
    engine::Sprite* waterShimmer_ = nullptr;
    engine::Sprite* tree_ = nullptr;
    engine::Sprite* house_ = nullptr;
    engine::Sprite* bridge_ = nullptr;
    engine::Sprite* fence_ = nullptr;
    std::array<engine::Sprite*, 3> clouds_{};
    engine::Sprite* dirtyWater_ = nullptr;
    engine::Sprite* vehicle_ = nullptr;
    engine::Sprite* suctionPipe_ = nullptr;
    engine::Sprite* tyre_ = nullptr;
    std::array<engine::Sprite*, 4> fish_{};
    engine::Sprite* wholeNet_ = nullptr;
    engine::Sprite* scissors_ = nullptr;
    engine::Sprite* netHalfA_ = nullptr;
    engine::Sprite* netHalfB_ = nullptr;
    engine::Sprite* hen_ = nullptr;
    engine::Sprite* cow_ = nullptr;
    engine::Sprite* smallTree_ = nullptr;
    engine::Sprite* bird_ = nullptr;
    std::array<engine::Sprite*, 7> waste_{};
    engine::Sprite* boat_ = nullptr;
    std::array<WasteState, 7> wasteState_{};
    engine::ParticleSystem* sparkle_ = nullptr;
    bool lakeFinished_ = false;
    bool boatArrived_ = false;
    engine::MenuItemImage* dirtButton_ = nullptr;
    engine::MenuItemImage* scissorsButton_ = nullptr;
    engine::MenuItemImage* wasteButton_ = nullptr;
    engine::MenuItemImage* nextButton_ = nullptr;
    bool scissorsHeld_ = false;
    bool netCut_ = false;
};

}  // namespace dalewick
