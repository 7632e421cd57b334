// Looking a screen up by class name, for moves to screens that may not be built yet.
#pragma once

#include <string_view>

#include "scenes/screens.h"

namespace dalewick {

// The createScene() of className; null, with the log line "screen not built yet: <className>",
// while that screen does not exist yet.
SceneFactory builtScreen(std::string_view className);

}  // namespace dalewick
