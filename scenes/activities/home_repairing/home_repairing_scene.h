// The home repair: recolouring the house, fitting a drain pipe in a pop-up window, trimming a
// bush with scissors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/menu.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "scenes/activities/common/activity_scene.h"

namespace dalewick {

class HomeRepairingScene : public ActivityScene {
  public:
    // An engine scene holding one new HomeRepairingScene as its only child.
    static std::unique_ptr<engine::Scene> createScene();
    // The instance factory; null if building fails.
    static std::unique_ptr<HomeRepairingScene> create();
    // Builds the garden and the house; false if the layer set-up fails.
    bool init() override;
    // The handler of all six buttons; the sender decides what happens.
    void menuNextBack(engine::Node* sender) override;

    // Touch began: picks up the scissors and the pipe pieces; always claims the touch.
    bool onTouchBegan(const engine::Touch& touch) override;
    // Touch moved: drags the held scissors and pieces, starts the trimming, fits pieces.
    void onTouchMoved(const engine::Touch& touch) override;
    // Touch ended: puts back the scissors and the pieces that did not reach their places.
    void onTouchEnded(const engine::Touch& touch) override;

    // Played since the last new game; set by the next button.
    static bool HomePlayed;

    // The pipe pieces are numbered by their pictures, 2 to 6.
    static constexpr std::size_t kPieces = 5;

  private:
    void startTrimming();
    void endTrimming();
    void fitPiece(std::size_t k);

    engine::Sprite* grass_ = nullptr;
    engine::Sprite* sky_ = nullptr;
    engine::Sprite* frontGrass_ = nullptr;
    engine::Sprite* walls_ = nullptr;
    std::array<engine::Sprite*, 3> clouds_{};
    engine::Sprite* backFence_ = nullptr;
    engine::Sprite* frontFence_ = nullptr;
    engine::Sprite* tree_ = nullptr;
    engine::Sprite* houseBody_ = nullptr;
    engine::Sprite* roof_ = nullptr;
    engine::Sprite* pipeWindow_ = nullptr;
    engine::Sprite* pipeDrawing_ = nullptr;
    std::array<engine::Sprite*, kPieces> pipePieces_{};
    engine::Sprite* smallTree_ = nullptr;
    engine::Sprite* trimmedTree_ = nullptr;
    engine::Sprite* scissors_ = nullptr;
    std::array<engine::Sprite*, kPieces> guideMarkers_{};
    engine::Sprite* upperBrokenPipe_ = nullptr;
    engine::Sprite* lowerBrokenPipe_ = nullptr;
    engine::Sprite* wholePipe_ = nullptr;
    engine::Sprite* leaf_ = nullptr;
    engine::Sprite* hintArrow_ = nullptr;
    engine::Sprite* bird_ = nullptr;
    engine::MenuItemImage* roofButton_ = nullptr;
    engine::MenuItemImage* fenceButton_ = nullptr;
    engine::MenuItemImage* pipeButton_ = nullptr;
    engine::MenuItemImage* wallButton_ = nullptr;
    engine::MenuItemImage* scissorsButton_ = nullptr;
    engine::MenuItemImage* nextButton_ = nullptr;
    engine::ParticleSystem* sparkle_ = nullptr;
    std::int32_t roofColour_ = 1;
    std::int32_t wallColour_ = 1;
    std::int32_t fenceColour_ = 1;
    bool scissorsMode_ = false;
    bool scissorsHeld_ = false;
    bool treeTrimmed_ = false;
    std::array<bool, kPieces> pieceHeld_{};
    std::array<bool, kPieces> piecePlaced_{};
    bool pipeRepaired_ = false;
};

}  // namespace dalewick
