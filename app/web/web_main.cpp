// The game in a browser page: the placeholder pack packed at /assets, the desktop host's
// panels and grown-up gate above the game, store links opened in a new tab through the gate.
#include <emscripten.h>

#include <memory>
#include <random>
#include <string>

#include "app/desktop_host.h"
#include "app/game_application.h"
#include "app/start_up.h"
#include "engine/web.h"
#include "host/host_bridge.h"
#include "scenes/screens.h"

// The screen asked for in the address, as "#scene=AnimalScene" (for measuring and testing each
// screen), and "&held" after it to start with the game's clock held; empty for none.
// clang-format off
EM_JS(int, dw_asked_scene, (char* out, int size), {
    const first = location.hash.slice(1).split("&")[0];
    const name = first.startsWith("scene=") ? first.slice(6) : "";
    if (!name || name.length > 40 || /[^A-Za-z]/.test(name)) return 0;
    stringToUTF8(name, out, size);
    return 1;
});
EM_JS(int, dw_asked_held, (), { return location.hash.slice(1).split("&").includes("held") ? 1 : 0; });
// clang-format on

namespace {

// The host drawn above the game, for the test hook; the page keeps it while it is open.
dalewick::DesktopHost* gHost = nullptr;

const char* panelName(dalewick::DesktopHost::Panel p) {
    switch (p) {
        case dalewick::DesktopHost::Panel::Interstitial:
            return "Interstitial";
        case dalewick::DesktopHost::Panel::ExitDialogue:
            return "ExitDialogue";
        case dalewick::DesktopHost::Panel::LinkGate:
            return "LinkGate";
        case dalewick::DesktopHost::Panel::None:
            break;
    }
    return "None";
}

std::string point(engine::Vec2 p) {
    return "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "]";
}

}  // namespace

int main() {
    char asked[64] = {};
    if (dw_asked_scene(asked, sizeof asked)) {
        const dalewick::ScreenEntry* screen = dalewick::findScreen(asked);
        if (screen && screen->createScene) dalewick::setFirstScene(screen->createScene);
    }
    // Each visit asks for different numbers at the grown-up gate.
    auto host = std::make_unique<dalewick::DesktopHost>(
        dalewick::buildStoreLinks(), &engine::openInNewTab, false, std::random_device{}());
    dalewick::DesktopHost* overlay = host.get();
    gHost = overlay;
    host::setBackend(std::move(host));

    engine::WebOptions options;
    options.assetFolders = {"/assets"};
    options.overlay = overlay;
    options.held = dw_asked_held() != 0;
    auto app = dalewick::nativeInit();
    if (!app || !engine::runWeb(std::move(app), options)) {
        EM_ASM(if (Module.onGameFailed) Module.onGameFailed(););
        return 1;
    }
    // The page goes on drawing frames after main returns.
    return 0;
}

// The page's test hook: what is shown now, as JSON.
extern "C" EMSCRIPTEN_KEEPALIVE const char* dalewick_state() {
    static std::string state;
    state = engine::webStateJson();
    return state.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void dalewick_hold(int held) {
    engine::holdWebClock(held != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void dalewick_step(int frames) {
    engine::stepWebClock(frames);
}

extern "C" EMSCRIPTEN_KEEPALIVE void dalewick_forget_times() {
    engine::forgetWebFrameTimes();
}

extern "C" EMSCRIPTEN_KEEPALIVE double dalewick_whole_redraw_differs() {
    return double(engine::webWholeRedrawDiffers());
}

// The page's test hook: the host's panel on top, the link behind the gate, and where the keys
// of the gate's task are, in its order (design space).
extern "C" EMSCRIPTEN_KEEPALIVE const char* dalewick_panels() {
    static std::string state;
    if (!gHost) return "null";
    state = std::string("{\"panel\":\"") + panelName(gHost->topPanel()) + "\",\"link\":\"";
    // The links are the build's own; anything that could end the string is left out.
    for (char c : gHost->pendingLink())
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) state += c;
    state += "\",\"task\":[";
    const auto& task = gHost->gateTask();
    for (std::size_t k = 0; k < task.size(); ++k) {
        const engine::Rect key = gHost->gateKey(task[k]);
        state += (k ? "," : "") + point({key.midX(), key.midY()});
    }
    return (state += "]}").c_str();
}
