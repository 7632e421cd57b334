#include "scenes/activities/water_melon/water_melon_scene.h"

namespace dalewick {

bool WaterMelonScene::waterMelonPlayed = false;

}  // namespace dalewick
