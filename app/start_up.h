// Which screen launching finished runs first. The game always starts with the main menu; the
// automation driver's "start SCENE" and the screenshot command pick another.
#pragma once

#include "scenes/screens.h"

namespace dalewick {

// From now on launching finished runs factory's scene first; null restores the main menu.
void setFirstScene(SceneFactory factory);

}  // namespace dalewick
