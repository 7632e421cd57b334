#include "scenes/activities/room_cleaning/room_cleaning_scene.h"

namespace dalewick {

bool RoomCleaningScene::RoomPlayed = false;

}  // namespace dalewick
