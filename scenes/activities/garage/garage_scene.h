// The garage: scrubbing tyres, washing off mud, knocking out dents, pumping up a tyre.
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

class GarageScene : public ActivityScene {
  public:
    // An engine scene holding one new GarageScene as its only child.
    static std::unique_ptr<engine::Scene> createScene();
    // The instance factory; null if building fails.
    static std::unique_ptr<GarageScene> create();
    // Builds the garage; false if the layer set-up fails.
    bool init() override;
    // The handler of all five buttons; the sender decides what happens.
    void menuNextBack(engine::Node* sender) override;
    // Makes a new, stopped shower spray on the water pipe, in place of any earlier one.
    void ShowerParticle();

    // Touch began: picks up the brush, the pipe or the hammer; always claims the touch.
    bool onTouchBegan(const engine::Touch& touch) override;
    // Touch moved: drags the held tools, scrubs, sprays, starts blow sequences.
    void onTouchMoved(const engine::Touch& touch) override;
    // Touch ended: puts back the held tools and tests the end of the shower.
    void onTouchEnded(const engine::Touch& touch) override;

    // Played since the last new game; set by the next button.
    static bool GaragePlayed;

  private:
    void startBlow(std::size_t dent);
    void endBlow();

    engine::Sprite* garageBackground_ = nullptr;
    engine::Sprite* tree1_ = nullptr;
    engine::Sprite* sky_ = nullptr;
    engine::Sprite* house_ = nullptr;
    std::array<engine::Sprite*, 3> clouds_{};
    engine::Sprite* bigTree_ = nullptr;
    engine::Sprite* tree2_ = nullptr;
    engine::Sprite* vehicle_ = nullptr;
    engine::Sprite* rightTyre_ = nullptr;
    engine::Sprite* leftTyre_ = nullptr;
    std::array<engine::Sprite*, 4> mud_{};
    engine::Sprite* rightTyreDirt_ = nullptr;
    engine::Sprite* leftTyreDirt_ = nullptr;
    std::array<engine::Sprite*, 3> dents_{};
    engine::Sprite* tyreBrush_ = nullptr;
    engine::Sprite* waterPipe_ = nullptr;
    engine::Sprite* hammer_ = nullptr;
    engine::Sprite* airPump_ = nullptr;
    engine::Sprite* pin_ = nullptr;
    std::array<engine::Sprite*, 3> hintArrows_{};
    engine::Sprite* bird_ = nullptr;
    engine::MenuItemImage* tyreButton_ = nullptr;
    engine::MenuItemImage* showerButton_ = nullptr;
    engine::MenuItemImage* dentButton_ = nullptr;
    engine::MenuItemImage* airPumpButton_ = nullptr;
    engine::MenuItemImage* nextButton_ = nullptr;
    engine::ParticleSystem* showerParticles_ = nullptr;
    bool brushHeld_ = false;
    bool brushDone_ = false;
    bool tyresClean_ = false;
    bool pipeHeld_ = false;
    bool showerDone_ = false;
    engine::ParticleSystem* sparkle_ = nullptr;
    std::uint32_t leftRubSound_ = 0;
    std::uint32_t rightRubSound_ = 0;
    bool rubbingLeftTyre_ = false;
    bool rubbingRightTyre_ = false;
    bool hammerLocked_ = false;
    bool hammerHeld_ = false;
    std::array<bool, 3> dentDone_{};
    bool hammerBusy_ = false;
};

}  // namespace dalewick
