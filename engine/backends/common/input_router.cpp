/*
 * Turns window input into touches and keys, offering them to the overlay before the game. Mouse
 * and finger calls end in touch, which notes in two sets of ids who got a touch at its start and
 * sends the rest of it there. Going to the background cancels whatever is still down along the
 * same path.
 */
#include "input_router.h"

#include <algorithm>

#include "engine/application.h"
#include "engine/audio.h"
#include "engine/desktop.h"
#include "engine/director.h"
#include "engine/view.h"

namespace engine {

InputRouter::InputRouter(Director& director, Application& app, DesktopOverlay* overlay)
    : director_(director), app_(app), overlay_(overlay) {}

Vec2 InputRouter::viewPoint(Vec2 windowPixel, Size windowSize) {
    if (GLView* view = director_.view()) {
        view->setFrameSize(windowSize);
        return view->frameToView(windowPixel);
    }
    // Without a view the point is scaled by proportion: halfway across the window is halfway
    // across the design size. A side of zero leaves its coordinate unscaled rather than dividing
    // by it.
    const float w = windowSize.width, h = windowSize.height;
    return {w > 0 ? windowPixel.x * kDesignSize.width / w : windowPixel.x,
            h > 0 ? windowPixel.y * kDesignSize.height / h : windowPixel.y};
}

void InputRouter::touch(TouchPhase phase, int id, Vec2 view) {
    lastView_ = view;
    const Vec2 design = director_.convertToGL(view);
    const bool ends = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
    if (phase == TouchPhase::Began) {
        // A second start of an id still down is ignored, so a touch can't change hands midway.
        if (overlayTouches_.count(id) || gameTouches_.count(id)) return;
        if (overlay_ && overlay_->handleTouch(phase, id, design)) {
            overlayTouches_.insert(id);
            return;
        }
        gameTouches_.insert(id);
        director_.eventDispatcher().handleTouch(phase, id, view);
        return;
    }
    if (overlayTouches_.count(id)) {
        overlay_->handleTouch(phase, id, design);
        if (ends) overlayTouches_.erase(id);
        return;
    }
    if (!gameTouches_.count(id)) return;
    // The id is let go before the dispatcher is asked, so a touch it did not keep leaves nothing
    // behind that would block the id's next start.
    if (ends) gameTouches_.erase(id);
    const auto down = director_.eventDispatcher().touchesDown();
    if (std::find(down.begin(), down.end(), id) == down.end()) return;
    director_.eventDispatcher().handleTouch(phase, id, view);
}

void InputRouter::cancelAllTouches() {
    const Vec2 view = lastView_;
    // Walks copies, as touch erases each cancelled id from the set itself.
    for (int id : std::set<int>(overlayTouches_)) touch(TouchPhase::Cancelled, id, view);
    for (int id : std::set<int>(gameTouches_)) touch(TouchPhase::Cancelled, id, view);
    // With the fingers forgotten, a late move or end from the platform finds no id and is dropped.
    fingers_.clear();
    mouseDown_ = false;
}

void InputRouter::mouseDown(Vec2 view) {
    if (mouseDown_) return;
    mouseDown_ = true;
    touch(TouchPhase::Began, 0, view);
}

void InputRouter::mouseMoved(Vec2 view) {
    if (mouseDown_) touch(TouchPhase::Moved, 0, view);
}

void InputRouter::mouseUp(Vec2 view) {
    if (!mouseDown_) return;
    mouseDown_ = false;
    touch(TouchPhase::Ended, 0, view);
}

void InputRouter::mouseLost() {
    if (!mouseDown_) return;
    mouseDown_ = false;
    touch(TouchPhase::Cancelled, 0, lastView_);
}

int InputRouter::fingerId(std::int64_t platformId, bool create) {
    auto it = fingers_.find(platformId);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    // Counts from 1 as the mouse is touch 0. With ids 1 and 3 held, a new finger gets 2.
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(),
                       [id](const auto& entry) { return entry.second == id; })) {
        ++id;
    }
    fingers_[platformId] = id;
    return id;
}

void InputRouter::finger(TouchPhase phase, std::int64_t platformId, Vec2 view) {
    const int id = fingerId(platformId, phase == TouchPhase::Began);
    if (id < 0) return;
    touch(phase, id, view);
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) fingers_.erase(platformId);
}

void InputRouter::keyReleased(int keyCode) {
    if (overlay_ && overlay_->handleKeyReleased(keyCode)) return;
    director_.eventDispatcher().handleKeyReleased(keyCode);
}

void InputRouter::enterBackground() {
    if (background_) return;
    background_ = true;
    cancelAllTouches();
    app_.applicationDidEnterBackground();
    director_.audio().backend().pauseAll();
}

void InputRouter::enterForeground() {
    if (!background_) return;
    background_ = false;
    // The reverse order of going in: sound is back before the game is told.
    director_.audio().backend().resumeAll();
    app_.applicationWillEnterForeground();
}

}  // namespace engine
