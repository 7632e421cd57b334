// The browser runtime: the engine in a page's canvas through WebGL 2 and Web Audio, driven by
// the browser's animation frames. The desktop's overlay (engine/desktop.h) draws above it the
// same way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/desktop.h"

namespace engine {

struct WebOptions {
    // Asset folders searched in order (in the page's file system).
    std::vector<std::string> assetFolders;
    std::uint32_t seed = 1;
    // The canvas drawn into, as a CSS selector.
    std::string canvas = "#game";
    // Drawn above the game and offered input first; may be null. Must outlive the page.
    DesktopOverlay* overlay = nullptr;
    // The game's clock held from the first frame on (for tests, see stepWebClock).
    bool held = false;
};

// Launches app and returns at once; the browser then calls for frames until the page goes.
// False when the page cannot draw (no WebGL 2) or the game did not start.
bool runWeb(std::unique_ptr<Application> app, const WebOptions& options);

// Opens a web address in a new tab, with no way back to this page. False when it is no web
// address or the browser refused.
bool openInNewTab(const std::string& url);

// For a page's test hook: a short JSON line of what is shown now: the screen's class, whether
// a transition runs, frame times, and the nodes with their pictures and boxes.
std::string webStateJson();
// For a page's test hook: while held, frames go on being drawn but the game's clock stands
// still, so a screenshot can be matched to a moment.
void holdWebClock(bool held);
// For a page's test hook: moves the game on by frames whole frames of 1/60 s at once, as the
// headless game does, whatever the browser's frames take; shown from the next frame on.
void stepWebClock(int frames);
// For a page's test hook: drops the frame times kept so far, so a spell of frames can be
// measured on its own.
void forgetWebFrameTimes();
// For a page's test hook: redraws the last frame whole and counts the pixels that differ from
// what its redraw of only the changed parts left; -1 when there is no frame to compare.
long long webWholeRedrawDiffers();

}  // namespace engine
