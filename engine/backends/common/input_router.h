// Touches, mouse, keys and the application's background state, routed the same way by every
// backend with a window: the host's overlay first, then the game.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "engine/events.h"
#include "engine/math.h"

namespace engine {

class Application;
class Director;
class DesktopOverlay;

class InputRouter {
  public:
    // overlay may be null; director, app and overlay must outlive the router.
    InputRouter(Director& director, Application& app, DesktopOverlay* overlay);

    // A point of a window windowSize pixels large (top-left origin) in the view's
    // coordinates; the view is told the window's size first.
    Vec2 viewPoint(Vec2 windowPixel, Size windowSize);

    // One touch at a view point. A touch the overlay took at its start is offered to the
    // overlay until it ends, never to the game; one the game dropped at its start (during a
    // transition) is not followed.
    void touch(TouchPhase phase, int id, Vec2 view);
    // Cancels every touch still down (the window lost, the application in the background).
    void cancelAllTouches();

    // The left mouse button as touch 0.
    void mouseDown(Vec2 view);
    void mouseMoved(Vec2 view);
    void mouseUp(Vec2 view);
    // The mouse went away while pressed (focus lost): its touch is cancelled.
    void mouseLost();
    bool mousePressed() const { return mouseDown_; }

    // A finger known by the platform's own id. Each gets the smallest touch id from 1 up that
    // no finger holds now; a move or end of a finger never seen down is dropped.
    void finger(TouchPhase phase, std::int64_t platformId, Vec2 view);

    // A released key (engine key code): the overlay first.
    void keyReleased(int keyCode);

    // Background: touches cancelled, the game told, sound paused. Each only once in a row.
    void enterBackground();
    void enterForeground();
    bool inBackground() const { return background_; }

  private:
    int fingerId(std::int64_t platformId, bool create);

    Director& director_;
    Application& app_;
    DesktopOverlay* overlay_;
    bool background_ = false;
    bool mouseDown_ = false;
    Vec2 lastView_;
    std::set<int> overlayTouches_;
    std::set<int> gameTouches_;
    std::map<std::int64_t, int> fingers_;
};

}  // namespace engine
