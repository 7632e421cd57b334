#include "scenes/activities/lake/lake_scene.h"

namespace dalewick {

bool LakeScene::LakePlayed = false;

}  // namespace dalewick
