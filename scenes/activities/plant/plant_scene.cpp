#include "scenes/activities/plant/plant_scene.h"

namespace dalewick {

bool PlantScene::FlowerPlayed = false;

}  // namespace dalewick
