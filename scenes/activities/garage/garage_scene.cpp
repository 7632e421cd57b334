#include "scenes/activities/garage/garage_scene.h"

namespace dalewick {

bool GarageScene::GaragePlayed = false;

std::unique_ptr<engine::Scene> GarageScene::createScene() {
    return createSceneWith<GarageScene>();
}

std::unique_ptr<GarageScene> GarageScene::create() {
    return createInstance<GarageScene>();
}

bool GarageScene::init() {
    if (!GameScene::init()) return false;
    setClassName("GarageScene");
    return true;
}

void GarageScene::menuNextBack(engine::Node*) {}

}  // namespace dalewick
