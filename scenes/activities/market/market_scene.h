// The market: the truck's lock, the rotten produce into its basket, the fresh produce onto the
// stall, and two colour buttons for the caps and the shelves.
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

class MarketScene : public ActivityScene {
  public:
    // An engine scene holding one new MarketScene as its only child.
    static std::unique_ptr<engine::Scene> createScene();
    // The instance factory; null if building fails.
    static std::unique_ptr<MarketScene> create();
    // Builds the market; false if the layer set-up fails.
    bool init() override;
    // The handler of the caps, shelves and next buttons; the sender decides what happens.
    void menuNextBack(engine::Node* sender) override;

    // Touch began: picks up the open items and taps the lock; always claims the touch.
    bool onTouchBegan(const engine::Touch& touch) override;
    // Touch moved: drags the held items, fills the basket, sends the truck off, places the
    // fresh items and shows the next button at the end.
    void onTouchMoved(const engine::Touch& touch) override;
    // Touch ended: puts back every held item that did not arrive.
    void onTouchEnded(const engine::Touch& touch) override;

    // Played since the last new game; set by the next button.
    static bool MarketPlayed;

    static constexpr std::size_t kFreshItems = 7;
    static constexpr std::size_t kRottenItems = 6;

  private:
    // A fresh item cannot be picked while closed: until the truck leaves, and once in place.
    struct FreshState {
        bool closed = true;
        bool held = false;
    };
    // A rotten item cannot be picked while closed: until the lock opens, and once in the basket.
    struct RottenState {
        bool held = false;
        bool closed = true;
    };

    void openTruck();
    void intoBasket(std::size_t k);
    void sendTruckAway();

    engine::Sprite* background_ = nullptr;
    engine::Sprite* sky_ = nullptr;
    std::array<engine::Sprite*, 3> clouds_{};
    engine::Sprite* shelves_ = nullptr;
    engine::Sprite* caps_ = nullptr;
    engine::Sprite* produceDisplay_ = nullptr;
    std::array<engine::Sprite*, kFreshItems> targetZones_{};
    std::array<engine::Sprite*, kFreshItems> fresh_{};
    engine::Sprite* truck_ = nullptr;
    engine::Sprite* door_ = nullptr;
    engine::Sprite* lock_ = nullptr;
    engine::Sprite* tyre1_ = nullptr;
    engine::Sprite* tyre2_ = nullptr;
    engine::Sprite* hintArrow_ = nullptr;
    engine::Sprite* basket_ = nullptr;
    engine::Sprite* basketFront_ = nullptr;
    std::array<engine::Sprite*, kRottenItems> rotten_{};
    engine::Sprite* bird_ = nullptr;
    std::array<FreshState, kFreshItems> freshState_{};
    bool lockOpened_ = false;
    std::array<RottenState, kRottenItems> rottenState_{};
    std::array<bool, kRottenItems> inBasket_{};
    engine::ParticleSystem* sparkle_ = nullptr;
    bool rottenCollected_ = false;
    engine::MenuItemImage* capsButton_ = nullptr;
    engine::MenuItemImage* shelvesButton_ = nullptr;
    engine::MenuItemImage* nextButton_ = nullptr;
    std::int32_t capsColour_ = 1;
    std::int32_t shelvesColour_ = 1;
};

}  // namespace dalewick
