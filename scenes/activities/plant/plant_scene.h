// The flower garden: digging six holes, sowing a seed into each and watering six flowers up.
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

class PlantScene : public ActivityScene {
  public:
    static constexpr std::size_t kHoles = 6;

    // An engine scene holding one new PlantScene as its only child.
    static std::unique_ptr<engine::Scene> createScene();
    // The instance factory; null if building fails.
    static std::unique_ptr<PlantScene> create();
    // Builds the garden; false if the layer set-up fails. The per-frame update is not started.
    bool init() override;
    // The handler of all four buttons; the sender decides what happens.
    void menuNextBack(engine::Node* sender) override;
    // Makes a new, stopped shower spray on the water can, in place of any earlier one.
    void ShowerParticle();

    // Touch began: picks up the shovel, the seed bag or the water can; always claims the touch.
    bool onTouchBegan(const engine::Touch& touch) override;
    // Touch moved: drags the held tools; the seed bag starts a planting sequence over its hole.
    void onTouchMoved(const engine::Touch& touch) override;
    // Touch ended: puts back every held tool whose step is not over.
    void onTouchEnded(const engine::Touch& touch) override;
    // Per frame while the shovel or the water button has started it: digs and grows, counted
    // in frames (dt is not used).
    void update(float dt) override;

    // Played since the last new game; set by the next button.
    static bool FlowerPlayed;

  private:
    void seedShownAt(std::size_t k);
    void plantingFinished();

    engine::Sprite* background_ = nullptr;
    engine::Sprite* sky_ = nullptr;
    std::array<engine::Sprite*, 3> clouds_{};
    engine::Sprite* shovel_ = nullptr;
    std::array<engine::Sprite*, kHoles> holeMarkers_{};
    std::array<engine::Sprite*, kHoles> mudMounds_{};
    engine::Sprite* hintArrow_ = nullptr;
    engine::Sprite* seedBag_ = nullptr;
    std::array<engine::Sprite*, kHoles> seeds_{};
    std::array<engine::Sprite*, kHoles> flowers_{};
    engine::Sprite* waterCan_ = nullptr;
    engine::Sprite* bird_ = nullptr;
    engine::MenuItemImage* shovelButton_ = nullptr;
    engine::MenuItemImage* seedButton_ = nullptr;
    engine::MenuItemImage* waterButton_ = nullptr;
    engine::MenuItemImage* nextButton_ = nullptr;
    // (The visible size is the frame's.)
    engine::ParticleSystem* sparkle_ = nullptr;
    bool shovelHeld_ = false;
    bool diggingFinished_ = false;
    engine::ParticleSystem* showerParticles_ = nullptr;
    std::array<bool, kHoles> holeDug_{};
    std::array<bool, kHoles> holeSeeded_{};
    std::array<bool, kHoles> seedShown_{};
    std::array<bool, kHoles> flowerGrown_{};
    bool flowersComplete_ = false;
    bool seedBagHeld_ = false;
    bool seedBagBusy_ = false;
    bool watering_ = false;
    bool waterCanFinished_ = false;
    std::int32_t nextSeedHole_ = 1;
};

}  // namespace dalewick
