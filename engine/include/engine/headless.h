// The headless runtime: the engine without a window, on a virtual clock. Time moves only in
// frames of 1/60 s when asked; pictures are read only for their sizes; sounds go to a
// RecordingAudioBackend. Tests and the automation driver run on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/events.h"

namespace engine {

class Application;

inline constexpr double kFrameSeconds = 1.0 / 60.0;

struct HeadlessOptions {
    // Asset folders searched in order (e.g. {override, built-in pack}).
    std::vector<std::string> assetFolders;
    std::uint32_t seed = 1;
    // Copy log lines to standard error.
    bool logToStderr = false;
};

class HeadlessRuntime {
  public:
    // Makes a fresh director (the current one from now on) with recorder audio.
    explicit HeadlessRuntime(HeadlessOptions options = {});
    // Frees the running scene and clears the current director.
    ~HeadlessRuntime();
    HeadlessRuntime(const HeadlessRuntime&) = delete;
    HeadlessRuntime& operator=(const HeadlessRuntime&) = delete;

    Director& director() { return *director_; }
    RecordingAudioBackend& audio() { return *audio_; }

    // Starts the application as the platform does: GL context attributes, then launching
    // finished. Returns what launching finished returned.
    bool launch(Application& app);

    // Runs n frames of kFrameSeconds; stops early if the director has ended.
    void runFrames(std::uint64_t n);
    // Runs the smallest whole number of frames that covers seconds.
    void advance(double seconds);
    std::uint64_t frames() const { return frames_; }
    double time() const { return double(frames_) * kFrameSeconds; }

    // A touch at a design-space point, converted to view coordinates of a view of the design size
    // and handed to the dispatcher. False for an id that is not down (or already down).
    bool touch(TouchPhase phase, Vec2 designPoint, int id = 0);
    // Convenience: down at a, moves through each of path, up at the last point.
    void drag(Vec2 from, const std::vector<Vec2>& path, int id = 0);
    void tap(Vec2 p, int id = 0);
    void keyReleased(int keyCode);
    // The application's background / foreground calls.
    void enterBackground();
    void enterForeground();
    bool inBackground() const { return background_; }

  private:
    std::unique_ptr<Director> director_;
    RecordingAudioBackend* audio_ = nullptr;
    Application* app_ = nullptr;
    std::uint64_t frames_ = 0;
    bool background_ = false;
};

}  // namespace engine
