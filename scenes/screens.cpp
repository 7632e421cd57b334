/*
 * Keeps two constant tables, one pairing each screen's class name with its factory and one pairing
 * each flag's name with the address of the static variable that holds it. The accessors hand out
 * views of these tables without copying them, so a caller reads or writes the live variables
 * through the flag table. The lookup by name walks the first table, and the reset walks the second
 * and writes each start value back through its untyped pointer.
 */
#include "scenes/screens.h"

#include <array>

#include "scenes/activities/animal/animal_scene.h"
#include "scenes/activities/garage/garage_scene.h"
#include "scenes/activities/grapes/grapes_scene.h"
#include "scenes/activities/home_repairing/home_repairing_scene.h"
#include "scenes/activities/lake/lake_scene.h"
#include "scenes/activities/market/market_scene.h"
#include "scenes/activities/plant/plant_scene.h"
#include "scenes/activities/room_cleaning/room_cleaning_scene.h"
#include "scenes/activities/water_melon/water_melon_scene.h"
#include "scenes/navigation/loading_scene.h"
#include "scenes/navigation/main_scene.h"
#include "scenes/navigation/selection_scene.h"

namespace dalewick {

namespace {

// Holds only function addresses, so no scene is built until a caller invokes an entry. The array
// size is spelled out, so it has to change together with the rows.
const std::array<ScreenEntry, 12> kScreens{{
    {"MainScene", &MainScene::createScene},
    {"LoadingScene", &LoadingScene::createScene},
    {"SelectionScene", &SelectionScene::createScene},
    {"AnimalScene", &AnimalScene::createScene},
    {"GarageScene", &GarageScene::createScene},
    {"GrapesScene", &GrapesScene::createScene},
    {"HomeRepairingScene", &HomeRepairingScene::createScene},
    {"LakeScene", &LakeScene::createScene},
    {"MarketScene", &MarketScene::createScene},
    {"PlantScene", &PlantScene::createScene},
    {"RoomCleaningScene", &RoomCleaningScene::createScene},
    {"WaterMelonScene", &WaterMelonScene::createScene},
}};

using T = FlagEntry::Type;
// The type tag must match the variable behind the address: the pointer is a void*, so the compiler
// cannot check it, and a wrong tag would write the wrong kind of value. Rows without a fourth
// value start at 0.0, which means false for a bool.
const std::array<FlagEntry, 12> kFlags{{
    {"MainScene::gameStart", T::Bool, &MainScene::gameStart},
    {"AnimalScene::AnimalPlayed", T::Bool, &AnimalScene::AnimalPlayed},
    {"GarageScene::GaragePlayed", T::Bool, &GarageScene::GaragePlayed},
    {"GrapesScene::GrapesPlayed", T::Bool, &GrapesScene::GrapesPlayed},
    {"HomeRepairingScene::HomePlayed", T::Bool, &HomeRepairingScene::HomePlayed},
    {"LakeScene::LakePlayed", T::Bool, &LakeScene::LakePlayed},
    {"MarketScene::MarketPlayed", T::Bool, &MarketScene::MarketPlayed},
    {"PlantScene::FlowerPlayed", T::Bool, &PlantScene::FlowerPlayed},
    {"RoomCleaningScene::RoomPlayed", T::Bool, &RoomCleaningScene::RoomPlayed},
    {"WaterMelonScene::waterMelonPlayed", T::Bool, &WaterMelonScene::waterMelonPlayed},
    {"LoadingScene::currentTime", T::Float, &LoadingScene::currentTime, 12.0},
    {"LoadingScene::sceneNum", T::Int, &LoadingScene::sceneNum, 1.0},
}};

}  // namespace

std::span<const ScreenEntry> screens() {
    return kScreens;
}

// Compares the whole name, case included, and returns a pointer into the static table, which the
// caller must not delete.
const ScreenEntry* findScreen(std::string_view className) {
    for (const auto& s : kScreens)
        if (s.className == className) return &s;
    return nullptr;
}

std::span<const FlagEntry> progressFlags() {
    return kFlags;
}

void resetProgressFlags() {
    for (const FlagEntry& f : kFlags) {
        // The tag picks the cast, since atLoad is a double for every type: 0.0 becomes false, 12.0
        // becomes 12.0f in currentTime and 1.0 becomes the int 1 in sceneNum.
        switch (f.type) {
            case T::Bool:
                *static_cast<bool*>(f.value) = f.atLoad != 0.0;
                break;
            case T::Float:
                *static_cast<float*>(f.value) = static_cast<float>(f.atLoad);
                break;
            case T::Int:
                *static_cast<int*>(f.value) = static_cast<int>(f.atLoad);
                break;
        }
    }
}

}  // namespace dalewick
