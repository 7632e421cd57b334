/*
 * Runs the engine without a window: a director with a view of the design size and an audio backend
 * that records, stepped by frames of fixed length only when a call asks for them. Input goes
 * straight to the director's dispatcher. Runtimes may overlap in life: a shared list holds the
 * director each one replaced, and the destructor uses it to put the right one back.
 */
#include <cmath>
#include <utility>
#include <vector>

#include "director_access.h"
#include "engine/application.h"
#include "engine/assets.h"
#include "engine/headless.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/random.h"
#include "engine/view.h"

namespace engine {

namespace {

// The director each runtime replaced, so a runtime made inside another's lifetime hands the
// outer one back when it goes.
std::vector<std::pair<const HeadlessRuntime*, Director*>>& replacedDirectors() {
    static std::vector<std::pair<const HeadlessRuntime*, Director*>> stack;
    return stack;
}
}  // namespace

HeadlessRuntime::HeadlessRuntime(HeadlessOptions options)
    : director_(std::make_unique<Director>()) {
    // Noted before the next line makes the new director current, or the entry would name this
    // runtime's own.
    replacedDirectors().emplace_back(this, currentDirectorOrNull());
    setCurrentDirector(director_.get());
    setLogToStderr(options.logToStderr);
    auto view = std::make_unique<GLView>("headless", kDesignSize);
    view->setDesignResolutionSize(kDesignSize.width, kDesignSize.height,
                                  ResolutionPolicy::ExactFit);
    director_->setView(std::move(view));
    auto audio = std::make_unique<RecordingAudioBackend>();
    // A plain pointer is kept because the director's audio takes ownership on the next line.
    audio_ = audio.get();
    director_->audio().setBackend(std::move(audio));
    director_->assets().setSearchPath(std::move(options.assetFolders));
    seedRandom(options.seed);
}

HeadlessRuntime::~HeadlessRuntime() {
    Director* mine = director_.get();
    Director* previous = nullptr;
    auto& stack = replacedDirectors();
    for (auto it = stack.begin(); it != stack.end(); ++it) {
        if (it->first == this) {
            previous = it->second;
            stack.erase(it);
            break;
        }
    }
    // Runtimes made after this one must not hand back a director that is about to go.
    for (auto& entry : stack) {
        // With A, B and C made in turn and B destroyed first, C's entry changes from B's director
        // to A's, so C later hands back A's.
        if (entry.second == mine) entry.second = previous;
    }
    // Asked before the reset, while the director still exists. If a later runtime's director is
    // current, it stays so.
    const bool wasCurrent = currentDirectorOrNull() == mine;
    director_.reset();
    if (wasCurrent) setCurrentDirector(previous);
}

bool HeadlessRuntime::launch(Application& app) {
    app_ = &app;
    app.initGLContextAttrs();
    return app.applicationDidFinishLaunching();
}

void HeadlessRuntime::runFrames(std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
        // An ended director drops the rest of the frames, so frames_ counts only those run.
        if (director_->hasEnded()) return;
        director_->mainLoop(kFrameSeconds);
        ++frames_;
    }
}

void HeadlessRuntime::advance(double seconds) {
    // Written as a negation so that NaN is refused too, along with zero and negative times;
    // infinity fails the second test.
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    // Whole frames covering seconds; a hair of rounding over a frame boundary is not a frame.
    const double frames = std::ceil(seconds / kFrameSeconds - 1e-9);
    // Time worth 2.5 frames runs 3, while 2 frames and a ten-billionth run 2.
    runFrames(std::uint64_t(frames));
}

bool HeadlessRuntime::touch(TouchPhase phase, Vec2 designPoint, int id) {
    // Design points count y up from the bottom and view points down from the top, so y = 0 becomes
    // the full height.
    const Vec2 viewPoint{designPoint.x, kDesignSize.height - designPoint.y};
    return director_->eventDispatcher().handleTouch(phase, id, viewPoint);
}

void HeadlessRuntime::drag(Vec2 from, const std::vector<Vec2>& path, int id) {
    touch(TouchPhase::Began, from, id);
    for (const Vec2& p : path) touch(TouchPhase::Moved, p, id);
    // An empty path ends the touch where it began, as a tap does.
    touch(TouchPhase::Ended, path.empty() ? from : path.back(), id);
}

void HeadlessRuntime::tap(Vec2 p, int id) {
    touch(TouchPhase::Began, p, id);
    touch(TouchPhase::Ended, p, id);
}

void HeadlessRuntime::keyReleased(int keyCode) {
    director_->eventDispatcher().handleKeyReleased(keyCode);
}

void HeadlessRuntime::enterBackground() {
    if (background_) return;
    background_ = true;
    // The current application, not the one launched: that one may have gone since.
    if (Application* app = Application::instance()) app->applicationDidEnterBackground();
    director_->audio().backend().pauseAll();
}

void HeadlessRuntime::enterForeground() {
    if (!background_) return;
    background_ = false;
    if (Application* app = Application::instance()) app->applicationWillEnterForeground();
    director_->audio().backend().resumeAll();
}

}  // namespace engine
