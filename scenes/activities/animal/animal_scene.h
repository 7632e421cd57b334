// The animal yard: feeding an animal, washing two animals, changing the eggs in a nest.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/menu.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "scenes/activities/common/activity_scene.h"

namespace dalewick {

class AnimalScene : public ActivityScene {
  public:
    // An engine scene holding one new AnimalScene as its only child.
    static std::unique_ptr<engine::Scene> createScene();
    // The instance factory; null if building fails.
    static std::unique_ptr<AnimalScene> create();
    // Builds the yard; false if the layer set-up fails.
    bool init() override;
    // The handler of all four buttons; the sender decides what happens.
    void menuNextBack(engine::Node* sender) override;

    // Touch began: picks up the grass or the sponge; always claims the touch.
    bool onTouchBegan(const engine::Touch& touch) override;
    // Touch moved: drags the held tool, feeds, rubs, and tests the end of washing.
    void onTouchMoved(const engine::Touch& touch) override;
    // Touch ended: puts back a tool that did not finish its step.
    void onTouchEnded(const engine::Touch& touch) override;

    // Played since the last new game; set by the next button.
    static bool AnimalPlayed;

  private:
    void startAmbience();
    void endFeeding();

    engine::Sprite* nearBackground_ = nullptr;
    engine::Sprite* sky_ = nullptr;
    std::array<engine::Sprite*, 3> clouds_{};
    engine::Sprite* frontGround_ = nullptr;
    engine::Sprite* hen_ = nullptr;
    engine::Sprite* chick_ = nullptr;
    engine::Sprite* eggs_ = nullptr;
    engine::Sprite* nest_ = nullptr;
    engine::Sprite* eatingAnimal_ = nullptr;
    engine::Sprite* grass_ = nullptr;
    engine::Sprite* hintArrow_ = nullptr;
    engine::Sprite* mouthZone_ = nullptr;
    engine::Sprite* upperDirt_ = nullptr;
    engine::Sprite* lowerDirt_ = nullptr;
    engine::Sprite* lowerAnimal_ = nullptr;
    engine::Sprite* upperAnimal_ = nullptr;
    engine::Sprite* sponge_ = nullptr;
    engine::Sprite* bird_ = nullptr;
    engine::MenuItemImage* feedingButton_ = nullptr;
    engine::MenuItemImage* washingButton_ = nullptr;
    engine::MenuItemImage* eggsButton_ = nullptr;
    engine::MenuItemImage* nextButton_ = nullptr;
    engine::ParticleSystem* sparkle_ = nullptr;
    std::uint32_t lowerRubSound_ = 0;
    std::uint32_t upperRubSound_ = 0;
    bool rubbingLowerDirt_ = false;
    bool rubbingUpperDirt_ = false;
    bool grassHeld_ = false;
    bool grassLocked_ = true;
    bool spongeHeld_ = false;
    bool washingDone_ = false;
    std::int32_t eggPictureNumber_ = 6;
};

}  // namespace dalewick
