#include "scenes/activities/grapes/grapes_scene.h"

namespace dalewick {

bool GrapesScene::GrapesPlayed = false;

}  // namespace dalewick
