// The room cleaning activity. Only its progress flag exists so far; the screen itself is still to
// come.
#pragma once

namespace dalewick {

class RoomCleaningScene {
  public:
    // Played since the last new game; set by the activity's next button.
    static bool RoomPlayed;
};

}  // namespace dalewick
