// The desktop player: the game in a real window with drawing, input and sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dalewick {

struct PlayerOptions {
    std::vector<std::string> assetFolders;
    std::uint32_t seed = 1;
    // The stand-in banner and interstitial (--ads); off, the host shows no ads.
    bool ads = false;
    // Leaves the sound library's own messages on standard error (--sound-log).
    bool soundLog = false;
};

// Opens the window, runs the game until the player closes it, and returns the exit status.
int runDesktopPlayer(const PlayerOptions& options);

}  // namespace dalewick
