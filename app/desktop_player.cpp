#include "app/desktop_player.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>

#include "app/desktop_host.h"
#include "app/game_application.h"
#include "engine/desktop.h"
#include "host/host_bridge.h"

namespace dalewick {
namespace {

extern "C" void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// On a machine without a sound card ALSA writes a screenful of its own errors to standard
// error before our one "audio: no sound device" line. SDL loads ALSA itself; the library is
// opened here first and kept open, so its message handler stays ours for the run.
void quietAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&ignoreAlsaMessage);
}

}  // namespace

int runDesktopPlayer(const PlayerOptions& options) {
    if (!options.soundLog) quietAlsa();
    // Each run asks for different numbers at the grown-up gate.
    auto desktopHost = std::make_unique<DesktopHost>(buildStoreLinks(), &engine::openInBrowser,
                                                     options.ads, std::random_device{}());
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
