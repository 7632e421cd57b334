#include "app/desktop_player.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "app/desktop_host.h"
#include "app/game_application.h"
#include "engine/desktop.h"
#include "host/host_bridge.h"

namespace dalewick {

int runDesktopPlayer(const PlayerOptions& options) {
    auto desktopHost = std::make_unique<DesktopHost>(buildStoreLinks(), &engine::openInBrowser);
    DesktopHost* overlay = desktopHost.get();
    host::setBackend(std::move(desktopHost));

    engine::DesktopOptions desktop;
    desktop.assetFolders =
        options.assetFolders.empty() ? assetSearchPath(std::nullopt) : options.assetFolders;
    desktop.seed = options.seed;
    desktop.overlay = overlay;
    const char* smoke = std::getenv("DALEWICK_SMOKE");
    desktop.traceFrames = smoke && std::strcmp(smoke, "1") == 0;

    int status = 1;
    {
        auto app = nativeInit();
        status = app ? engine::runDesktop(*app, desktop) : 1;
    }
    host::setBackend(nullptr);
    return status;
}

}  // namespace dalewick
