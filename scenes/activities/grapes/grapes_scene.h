// The vineyard activity. Only its progress flag exists so far; the screen itself is still to come.
#pragma once

namespace dalewick {

class GrapesScene {
  public:
    // Played since the last new game; set by the activity's next button.
    static bool GrapesPlayed;
};

}  // namespace dalewick
