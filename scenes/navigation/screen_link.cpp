/*
 * Turns a class name into its scene factory, treating an unknown name and an entry without a
 * factory alike.
 */
#include "scenes/navigation/screen_link.h"

#include <string>

#include "engine/log.h"

namespace dalewick {

SceneFactory builtScreen(std::string_view className) {
    const ScreenEntry* entry = findScreen(className);
    if (entry && entry->createScene) return entry->createScene;
    engine::log("screen not built yet: " + std::string(className));
    return nullptr;
}

}  // namespace dalewick
