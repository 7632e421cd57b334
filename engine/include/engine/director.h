// The director: the one running scene, scene replacement and transitions, the frame loop,
// pausing, and access to the engine's facilities.
//
// One frame (mainLoop(dt)):
//   1. a scene replacement asked for since the last frame takes effect: without a transition
//      the old scene exits and the new one enters; with one, the new scene enters and both
//      are drawn until the transition's duration has passed, then the old one exits;
//   2. unless paused or stopped: actions, then per-frame updates, then timers, each in the
//      order they were started or scheduled;
//   3. a running transition advances by dt;
//   4. nodes removed during the frame are freed.
// Input is delivered between frames. No input reaches the scenes while a transition runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/signal.h"

namespace engine {

class Scene;
class Node;
class GLView;
class EventDispatcher;
class TextureCache;
class SpriteFrameCache;
class Audio;
class AssetSource;
class Scheduler;
class ActionManager;

enum class TransitionKind { None, ProgressVertical, CrossFade, FadeTilesBottomLeft };
// "none", "progressVertical", "crossFade", "fadeTilesBottomLeft".
std::string_view transitionKindName(TransitionKind kind);

struct TransitionState {
    TransitionKind kind = TransitionKind::None;
    float duration = 0.0f;
    double elapsed = 0.0;
    Scene* from = nullptr;
    Scene* to = nullptr;
    // 0 at the start, 1 at the end.
    float progress() const;
};

enum class Projection { TwoD, ThreeD };

class Director {
  public:
    Director();
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // --- view -----------------------------------------------------------------------------
    GLView* view() const { return view_.get(); }
    void setView(std::unique_ptr<GLView> view);
    // The visible part of the design space (kDesignSize under exact fit); the design size
    // when there is no view yet.
    Size visibleSize() const;
    Vec2 visibleOrigin() const { return {0, 0}; }
    void setAnimationInterval(float seconds) { animationInterval_ = seconds; }
    float animationInterval() const { return animationInterval_; }
    void setProjection(Projection p) { projection_ = p; }
    Projection projection() const { return projection_; }
    // View coordinates (top-left origin) <-> design (GL) coordinates (bottom-left origin).
    Vec2 convertToGL(Vec2 viewPoint) const;
    Vec2 convertToUI(Vec2 glPoint) const;

    // --- scenes ---------------------------------------------------------------------------
    // Makes scene the running scene; it enters at once.
    void runWithScene(std::unique_ptr<Scene> scene);
    // Asks for scene to replace the running one at the start of the next frame. A later
    // request before then takes the place of an earlier one (which is freed unused).
    void replaceScene(std::unique_ptr<Scene> scene, TransitionKind kind = TransitionKind::None,
                      float duration = 0.0f);
    // The scene running now; during a transition, the one going out.
    Scene* runningScene() const { return running_.get(); }
    // The scene shown to the player: during a transition the one coming in, else the running one.
    Scene* activeScene() const;
    // The running transition, or null.
    const TransitionState* transition() const;
    bool hasPendingScene() const { return pending_ != nullptr; }

    // --- loop -----------------------------------------------------------------------------
    // Stops (pause) / restarts (resume) timers, updates and actions; events still arrive.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // The application's background: no frames are processed at all while stopped.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // Ends the application: the platform closes after the current frame.
    void end();
    bool hasEnded() const { return ended_; }
    // Runs one frame of dt seconds.
    void mainLoop(double dt);
    std::uint64_t frameCount() const { return frames_; }

    // Takes a node removed from the tree; it is freed at the end of the frame.
    void releaseLater(std::unique_ptr<Node> node);

    // --- facilities -----------------------------------------------------------------------
    EventDispatcher& eventDispatcher() { return *events_; }
    Scheduler& scheduler() { return *scheduler_; }
    ActionManager& actionManager() { return *actions_; }
    TextureCache& textureCache() { return *textures_; }
    SpriteFrameCache& spriteFrameCache() { return *frames_cache_; }
    Audio& audio() { return *audio_; }
    AssetSource& assets() { return *assets_; }

    // --- signals --------------------------------------------------------------------------
    // (scene asked for, transition, duration) when replaceScene is called.
    Signal<const Scene&, TransitionKind, float> replaceRequested;
    Signal<> paused;
    Signal<> resumed;
    Signal<> ended;

  private:
    void applyPendingScene();
    void finishTransition();

    std::unique_ptr<GLView> view_;
    float animationInterval_ = 1.0f / 60.0f;
    Projection projection_ = Projection::ThreeD;
    std::unique_ptr<Scene> running_;
    std::unique_ptr<Scene> pending_;
    TransitionKind pendingKind_ = TransitionKind::None;
    float pendingDuration_ = 0.0f;
    std::unique_ptr<Scene> incoming_;
    TransitionState transition_;
    bool inTransition_ = false;
    bool paused_ = false;
    bool animating_ = true;
    bool ended_ = false;
    std::uint64_t frames_ = 0;
    std::unique_ptr<EventDispatcher> events_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actions_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<SpriteFrameCache> frames_cache_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<AssetSource> assets_;
    std::vector<std::unique_ptr<Node>> releasePool_;
};

// The current director. A runtime (headless or desktop) makes it; tests make a fresh one per
// case through HeadlessRuntime.
Director& director();
// Installs d as the current director (nullptr to clear). Used by runtimes.
void setCurrentDirector(Director* d);

}  // namespace engine
