#include "scenes/activities/home_repairing/home_repairing_scene.h"

namespace dalewick {

bool HomeRepairingScene::HomePlayed = false;

}  // namespace dalewick
