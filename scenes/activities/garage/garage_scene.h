// The garage: scrubbing tyres, washing off mud, knocking out dents, pumping up a tyre.
#pragma once

#include <memory>

#include "engine/node.h"
#include "scenes/common/scene_frame.h"

namespace dalewick {

class GarageScene : public GameScene {
  public:
    // An engine scene holding one new GarageScene as its only child.
    static std::unique_ptr<engine::Scene> createScene();
    // The instance factory; null if building fails.
    static std::unique_ptr<GarageScene> create();
    // Builds the garage; false if the layer set-up fails.
    bool init() override;
    // The handler of all five buttons; the sender decides what happens.
    void menuNextBack(engine::Node* sender);

    // Played since the last new game; set by the next button.
    static bool GaragePlayed;
};

}  // namespace dalewick
