// The desktop runtime: the engine in a real window, with drawing, mouse, touch, keyboard and
// sound. A host may lay an overlay above the game (banners, dialogues) that draws with simple
// shapes in design space and takes the input it covers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/math.h"

namespace engine {

class Application;

struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Shapes in design space (kDesignSize, y up), drawn above the game. A backend fills rectangles
// and convex polygons; lines, circles and arcs are made of polygons here, so every backend draws
// them with the same corners.
class OverlayCanvas {
  public:
    virtual ~OverlayCanvas() = default;
    // Fills an axis-aligned rectangle.
    virtual void fillRect(const Rect& r, Color c) = 0;
    // Fills a convex polygon, its corners in order; fewer than three corners draw nothing.
    virtual void fillPolygon(std::span<const Vec2> ring, Color c) = 0;
    // Draws a straight line of the given thickness in design units; nothing if from == to.
    void drawLine(Vec2 from, Vec2 to, float thickness, Color c);
    // Fills a circle (a polygon of 40 corners).
    void fillCircle(Vec2 centre, float radius, Color c);
    // Fills a ring sector from 0 to fraction of a full turn, clockwise from the top; fraction
    // is clamped to [0, 1].
    void fillArc(Vec2 centre, float innerRadius, float outerRadius, float fraction, Color c);
};

// What a host shows above the game. All calls come from the main thread, between frames.
class DesktopOverlay {
  public:
    virtual ~DesktopOverlay() = default;
    // Advances the overlay's own clock by dt seconds (called once per frame).
    virtual void update(double dt) { (void)dt; }
    // Draws the overlay after the game's frame.
    virtual void draw(OverlayCanvas& canvas) = 0;
    // A touch at a design-space point. True when the overlay takes the touch: a touch the
    // overlay took at its start is offered to the overlay until it ends, never to the game.
    virtual bool handleTouch(TouchPhase phase, int id, Vec2 designPoint) = 0;
    // A released key (engine key code). True when the overlay takes it.
    virtual bool handleKeyReleased(int keyCode) {
        (void)keyCode;
        return false;
    }
    // True while the overlay hides the whole window with opaque pixels; the game's frame is
    // then not drawn (it still runs).
    virtual bool coversWindow() const { return false; }
};

struct DesktopOptions {
    // Asset folders searched in order.
    std::vector<std::string> assetFolders;
    std::uint32_t seed = 1;
    // The window's size at first, in pixels.
    int windowWidth = kDesignWidth;
    int windowHeight = kDesignHeight;
    // Drawn above the game and offered input first; may be null. Must outlive the run.
    DesktopOverlay* overlay = nullptr;
    // Writes to standard error: "start <stage> <ms>" while starting, "frame <n> <total>
    // <input> <update> <draw> <present>" (microseconds) for every frame, and "scene <class>"
    // whenever the screen shown changes (used by the smoke test and frame measurements).
    bool traceFrames = false;
};

// Opens the window, launches app and runs frames until the window closes or the director
// ends. Returns the process exit status (0 on a normal close).
int runDesktop(Application& app, const DesktopOptions& options);

// Opens an address in the system's web browser. False when the system could not.
bool openInBrowser(const std::string& url);

}  // namespace engine
