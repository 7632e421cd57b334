// The watermelon field: five rotten melons into the bin, the rotten leaves brushed away, then
// three holes dug, sown and watered until three new watermelons have grown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/actions.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "scenes/activities/common/activity_scene.h"

namespace dalewick {

class WaterMelonScene : public ActivityScene {
  public:
    // An engine scene holding one new WaterMelonScene as its only child.
    static std::unique_ptr<engine::Scene> createScene();
    // The instance factory; null if building fails.
    static std::unique_ptr<WaterMelonScene> create();
    // Builds the field; false if the layer set-up fails.
    bool init() override;
    // The handler of all five buttons; the sender decides what happens.
    void menuNextBack(engine::Node* sender) override;
    // Makes a new, stopped spray on the water can; it replaces the spray of any earlier pick-up.
    void ShowerParticle();
    // A frame animation of the sheet's frames format(1) ... format(count), delay s each.
    static engine::IntervalPtr animation(const char* format, int count, float delay);

    // Touch began: picks up the rotten melons and the tools; always claims the touch.
    bool onTouchBegan(const engine::Touch& touch) override;
    // Touch moved: drags what is held, throws melons, brushes, starts planting, pours.
    void onTouchMoved(const engine::Touch& touch) override;
    // Touch ended: puts back whatever is held and short of its target.
    void onTouchEnded(const engine::Touch& touch) override;
    // Every frame while digging and watering: the mounds, sprouts and watermelons grow.
    void update(float dt) override;

    // Played since the last new game; set by the next button.
    static bool waterMelonPlayed;

  private:
    // A rotten melon's flags, in the order thrown, held.
    struct RottenMelon {
        bool thrown = false;
        bool held = false;
    };

    engine::Vec2 holePlace(std::size_t hole, float y) const;
    void digDustAt(std::size_t hole);
    void plantingFinished();

    engine::Sprite* backGrass_ = nullptr;
    engine::Sprite* sky_ = nullptr;
    engine::Sprite* frontGrass_ = nullptr;
    std::array<engine::Sprite*, 3> clouds_{};
    engine::Sprite* fence_ = nullptr;
    engine::Sprite* fanPost_ = nullptr;
    engine::Sprite* fan_ = nullptr;
    std::array<engine::Sprite*, 3> trees_{};
    engine::Sprite* rottenLeaves_ = nullptr;
    engine::Sprite* brush_ = nullptr;
    engine::Sprite* binBack_ = nullptr;
    engine::Sprite* binFront_ = nullptr;
    engine::Sprite* binMarker_ = nullptr;
    engine::Sprite* shovel_ = nullptr;
    std::array<engine::Sprite*, 3> holeMarkers_{};
    std::array<engine::Sprite*, 3> mudMounds_{};
    engine::Sprite* seedBag_ = nullptr;
    std::array<engine::Sprite*, 3> seeds_{};
    engine::Sprite* waterCan_ = nullptr;
    std::array<engine::Sprite*, 3> watermelons_{};
    std::array<engine::Sprite*, 3> sprouts_{};
    std::array<engine::Sprite*, 3> holeArrows_{};
    engine::Sprite* digDust_ = nullptr;
    std::array<engine::Sprite*, 3> swayingLeaves_{};
    engine::Sprite* bird_ = nullptr;
    engine::Sprite* melonArrow_ = nullptr;
    engine::MenuItemImage* brushButton_ = nullptr;
    engine::MenuItemImage* shovelButton_ = nullptr;
    engine::MenuItemImage* seedButton_ = nullptr;
    engine::MenuItemImage* waterButton_ = nullptr;
    engine::MenuItemImage* nextButton_ = nullptr;
    std::array<engine::Sprite*, 5> rottenMelons_{};
    std::array<RottenMelon, 5> melons_{};
    engine::ParticleSystem* sparkle_ = nullptr;
    engine::ParticleSystem* showerParticles_ = nullptr;
    std::uint32_t rubSound_ = 0;
    bool rubSoundOn_ = false;
    bool clearingComplete_ = false;
    bool brushHeld_ = false;
    bool brushDone_ = false;
    bool shovelHeld_ = false;
    bool shovelDone_ = false;
    bool seedBagHeld_ = false;
    bool seedBagBusy_ = false;
    bool watering_ = false;
    bool waterCanDone_ = false;
    std::array<bool, 3> holeSeeded_{};
    std::array<bool, 3> dustAtHole_{};
};

}  // namespace dalewick
