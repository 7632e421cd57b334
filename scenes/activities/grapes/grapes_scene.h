// The vineyard: grapes into a basket, the basket onto a truck, then digging, sowing and watering
// a carrot field.
#pragma once

#include <array>
#include <memory>

#include "engine/menu.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "scenes/activities/common/activity_scene.h"

namespace dalewick {

class GrapesScene : public ActivityScene {
  public:
    static constexpr int kBunches = 9;
    static constexpr int kCarrots = 60;

    // An engine scene holding one new GrapesScene as its only child.
    static std::unique_ptr<engine::Scene> createScene();
    // The instance factory; null if building fails.
    static std::unique_ptr<GrapesScene> create();
    // Builds the vineyard; false if the layer set-up fails. The per-frame update is not started.
    bool init() override;
    // The handler of all four buttons; the sender decides what happens.
    void menuNextBack(engine::Node* sender) override;
    // Makes a new, stopped spray on the water can, in place of any earlier one.
    void ShowerParticle();

    // Touch began: picks up bunches, the basket and the tools, taps the lock; claims the touch.
    bool onTouchBegan(const engine::Touch& touch) override;
    // Touch moved: drags what is held, loads the basket and the truck, calls the truck, waters.
    void onTouchMoved(const engine::Touch& touch) override;
    // Touch ended: puts back the bunches and tools that did not reach their targets.
    void onTouchEnded(const engine::Touch& touch) override;
    // Every frame from the shovel button to the seed button: the mound grows under the shovel.
    void update(float dt) override;

    // Played since the last new game; set by the next button.
    static bool GrapesPlayed;

  private:
    void loadBasket();
    void callTruck();
    void truckArrived();
    void water();
    void endOfSeeding();
    void endOfWatering();

    engine::Sprite* background_ = nullptr;
    engine::Sprite* sky_ = nullptr;
    std::array<engine::Sprite*, 3> clouds_{};
    engine::Sprite* vine_ = nullptr;
    engine::Sprite* basket_ = nullptr;
    engine::Sprite* basketFront_ = nullptr;
    engine::Sprite* basketTargetZone_ = nullptr;
    engine::Sprite* hintArrow_ = nullptr;
    engine::Sprite* truck_ = nullptr;
    engine::Sprite* door_ = nullptr;
    engine::Sprite* lock_ = nullptr;
    std::array<engine::Sprite*, 2> truckTyres_{};
    engine::Sprite* truckTargetZone_ = nullptr;
    engine::Sprite* shovel_ = nullptr;
    engine::Sprite* mudMound_ = nullptr;
    engine::Sprite* seedBag_ = nullptr;
    engine::Sprite* seed_ = nullptr;
    engine::Sprite* waterCan_ = nullptr;
    engine::Sprite* holeMarker_ = nullptr;
    engine::Sprite* bird_ = nullptr;
    std::array<engine::Sprite*, kBunches> grapes_{};
    std::array<engine::Sprite*, kCarrots> carrots_{};
    std::array<bool, kBunches> grapeHeld_{};
    engine::ParticleSystem* sparkle_ = nullptr;
    engine::ParticleSystem* showerParticles_ = nullptr;
    engine::MenuItemImage* shovelButton_ = nullptr;
    engine::MenuItemImage* seedButton_ = nullptr;
    engine::MenuItemImage* waterButton_ = nullptr;
    engine::MenuItemImage* nextButton_ = nullptr;
    std::array<bool, kBunches> grapeDone_{};
    bool shovelHeld_ = false;
    bool shovelDone_ = false;
    bool seedBagHeld_ = false;
    bool seedBagDone_ = false;
    bool canHeld_ = false;
    bool wateringDone_ = false;
    bool seedsPlanted_ = false;
    bool lockLocked_ = true;
    bool basketHeld_ = false;
    bool basketLocked_ = true;
    bool diggingDone_ = false;
    bool truckCalled_ = false;
};

}  // namespace dalewick
