// Every screen class by name, and every progress flag by name: what the driver and the map use
// to find a screen and to read or set the run's state.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "engine/node.h"

namespace dalewick {

using SceneFactory = std::unique_ptr<engine::Scene> (*)();

struct ScreenEntry {
    std::string_view className;
    // The class's createScene(); null while that screen is not built yet.
    SceneFactory createScene = nullptr;
};

// The twelve screen classes.
std::span<const ScreenEntry> screens();
// The entry of a class name, or null if there is no such screen class.
const ScreenEntry* findScreen(std::string_view className);

struct FlagEntry {
    enum class Type { Bool, Float, Int };
    std::string_view name;  // e.g. "AnimalScene::AnimalPlayed"
    Type type = Type::Bool;
    void* value = nullptr;  // bool*, float* or int*
    // The value the flag has when the program is loaded (0 or 1 for a bool).
    double atLoad = 0.0;
};

// The twelve progress flags, in the order the automation state lists them.
std::span<const FlagEntry> progressFlags();
// Puts every progress flag back to its value at load, as in a new process.
void resetProgressFlags();

}  // namespace dalewick
