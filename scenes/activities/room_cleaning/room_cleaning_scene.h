// The room cleaning: tidying the lamp and four items, brushing off spiders, scrubbing the floor,
// mending the mirror and wiping three stains.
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

class RoomCleaningScene : public ActivityScene {
  public:
    // An engine scene holding one new RoomCleaningScene as its only child.
    static std::unique_ptr<engine::Scene> createScene();
    // The instance factory; null if building fails.
    static std::unique_ptr<RoomCleaningScene> create();
    // Builds the room; false if the layer set-up fails.
    bool init() override;
    // The handler of all five buttons; the sender decides what happens.
    void menuNextBack(engine::Node* sender) override;

    // Touch began: picks up loose items and tools, stands the lamp up; always claims the touch.
    bool onTouchBegan(const engine::Touch& touch) override;
    // Touch moved: drags, stores items, rubs, and tests every stage's completion.
    void onTouchMoved(const engine::Touch& touch) override;
    // Touch ended: puts back whatever is held and short of its target.
    void onTouchEnded(const engine::Touch& touch) override;
    // Touch cancelled: what is held stays held where it is; only the brush's rub sound stops.
    void onTouchCancelled(const engine::Touch& touch) override;

    // Played since the last new game; set by the next button.
    static bool RoomPlayed;

  private:
    // A loose item follows the finger while held; once stored it lies in the basket for good.
    struct Item {
        bool held = false;
        bool stored = false;
    };

    void standLampUp();
    // Hint arrow k shown over target k, raised by lift.
    void showArrowsOver(const std::array<engine::Sprite*, 3>& targets, engine::Vec2 lift);
    // Hint arrow k hidden once target k is clean.
    void hideArrowsOverClean(const std::array<engine::Sprite*, 3>& targets);
    bool allStored() const;
    void completeStains();
    void completeFloor();
    void completeSpiders();
    void completeTidying();

    engine::Sprite* background_ = nullptr;
    engine::Sprite* sofa_ = nullptr;
    engine::Sprite* secondSofa_ = nullptr;
    std::array<engine::Sprite*, 2> mirrorCracks_{};
    engine::Sprite* floorDirt_ = nullptr;
    std::array<engine::Sprite*, 3> stains_{};
    engine::Sprite* table_ = nullptr;
    engine::Sprite* lamp_ = nullptr;
    std::array<engine::Sprite*, 3> spiderMarks_{};
    engine::Sprite* basketBack_ = nullptr;
    engine::Sprite* basketFront_ = nullptr;
    std::array<engine::Sprite*, 4> looseItems_{};
    std::array<engine::Sprite*, 3> basketItems_{};
    engine::Sprite* spiderBrush_ = nullptr;
    engine::Sprite* brush_ = nullptr;
    engine::Sprite* sponge_ = nullptr;
    std::array<engine::Sprite*, 3> hintArrows_{};
    std::int32_t mirrorPresses_ = 0;
    engine::MenuItemImage* spiderBrushButton_ = nullptr;
    engine::MenuItemImage* brushButton_ = nullptr;
    engine::MenuItemImage* mirrorButton_ = nullptr;
    engine::MenuItemImage* spongeButton_ = nullptr;
    engine::MenuItemImage* nextButton_ = nullptr;
    engine::ParticleSystem* sparkle_ = nullptr;
    std::array<Item, 4> items_{};
    std::uint32_t rubSound_ = 0;
    bool rubSoundOn_ = false;
    bool tidyingComplete_ = false;
    bool spidersComplete_ = false;
    bool brushHeld_ = false;
    bool brushDone_ = false;
    bool spiderBrushHeld_ = false;
    bool spiderBrushDone_ = false;
    bool spongeHeld_ = false;
    bool spongeDone_ = false;
    bool lampFixed_ = false;
};

}  // namespace dalewick
