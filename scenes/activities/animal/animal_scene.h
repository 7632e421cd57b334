// The animal yard: feeding an animal, washing two animals, changing the eggs in a nest.
#pragma once

#include <memory>

#include "engine/node.h"
#include "scenes/common/scene_frame.h"

namespace dalewick {

class AnimalScene : public GameScene {
  public:
    // An engine scene holding one new AnimalScene as its only child.
    static std::unique_ptr<engine::Scene> createScene();
    // The instance factory; null if building fails.
    static std::unique_ptr<AnimalScene> create();
    // Builds the yard; false if the layer set-up fails.
    bool init() override;
    // The handler of all four buttons; the sender decides what happens.
    void menuNextBack(engine::Node* sender);

    // Played since the last new game; set by the next button.
    static bool AnimalPlayed;
};

}  // namespace dalewick
