// What the driver program leaves out in the browser build: the window, the pack check and
// pictures written to files. Each says so and fails, as a bad request does.
#include <iostream>

#include "app/asset_check.h"
#include "app/desktop_player.h"
#include "engine/screenshot.h"

namespace dalewick {

int runAssetCheck(const std::string&, bool, std::ostream&) {
    std::cerr << "dalewick: --check-assets is not in this build\n";
    return 2;
}

int runDesktopPlayer(const PlayerOptions&) {
    std::cerr << "dalewick: this build has no window; use --driver\n";
    return 2;
}

}  // namespace dalewick

namespace engine {

bool saveScreenshot(const std::string&, std::string& error) {
    error = "this build draws no pictures";
    return false;
}

}  // namespace engine
