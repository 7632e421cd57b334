#include "scenes/activities/animal/animal_scene.h"

namespace dalewick {

bool AnimalScene::AnimalPlayed = false;

std::unique_ptr<engine::Scene> AnimalScene::createScene() {
    return createSceneWith<AnimalScene>();
}

std::unique_ptr<AnimalScene> AnimalScene::create() {
    return createInstance<AnimalScene>();
}

bool AnimalScene::init() {
    if (!GameScene::init()) return false;
    setClassName("AnimalScene");
    return true;
}

void AnimalScene::menuNextBack(engine::Node*) {}

}  // namespace dalewick
