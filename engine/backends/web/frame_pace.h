// How many drawing-buffer pixels the page draws per CSS pixel, kept to what the device can fill
// 60 times a second. Plain arithmetic on frame times, so it is built and tested natively too.
#pragma once

#include <algorithm>
#include <cmath>

namespace engine::web {

class FramePace {
  public:
    // Frames judged together: half a second at 60 a second.
    static constexpr int kWindow = 30;
    // A frame this long after the one before missed at least one refresh of a 60 Hz screen.
    static constexpr double kLateMs = 25.0;
    // Longer than this the page was stalled or throttled, not slow to draw: not judged.
    static constexpr double kStallMs = 250.0;
    // A frame whose own work took this long makes the next one late whatever the buffer's size
    // (pictures going up, a new screen): not judged either.
    static constexpr double kBusyMs = 8.0;
    // Late frames that make a window too slow (every tenth frame or more), and at most how many
    // a quiet one has.
    static constexpr int kSlowLate = 3;
    static constexpr int kQuietLate = 1;
    // Quiet windows in a row before the buffer climbs a step back (20 s); doubled each time a
    // climb had to come down again, up to kMaxPatienceDoublings times.
    static constexpr int kQuietWindows = 40;
    static constexpr int kMaxPatienceDoublings = 4;
    // Frames not judged after the buffer changes size: the change itself costs a frame or two.
    static constexpr int kSettleFrames = 10;
    // Each step down keeps this much of the ratio (about 0.64 of the pixels).
    static constexpr double kStep = 0.8;

    // The best ratio worth drawing at (the device's, or less where the pictures show no more
    // detail), never below one pixel per CSS pixel.
    void setCeiling(double ceiling) { ceiling_ = std::max(1.0, ceiling); }
    double ratio() const { return std::max(1.0, ceiling_ * std::pow(kStep, double(level_))); }
    int level() const { return level_; }

    // The next frames are not judged (at least that many): pictures going up, a new screen or a
    // page just started make frames late whatever the buffer's size.
    void wait(int frames) {
        settle_ = std::max(settle_, frames);
        frames_ = late_ = 0;
    }

    // Takes a frame's distance from the one before and the one before's own work, in
    // milliseconds; true when the ratio is to change.
    bool note(double gapMs, double previousWorkMs) {
        if (settle_ > 0) {
            --settle_;
            return false;
        }
        if (!(gapMs > 0) || gapMs > kStallMs || previousWorkMs > kBusyMs) return false;
        ++frames_;
        if (gapMs > kLateMs) ++late_;
        if (frames_ < kWindow) return false;
        const int late = late_;
        frames_ = late_ = 0;
        if (sinceClimb_ >= 0) ++sinceClimb_;
        if (late >= kSlowLate) return stepDown();
        if (late > kQuietLate) {
            quiet_ = 0;
            return false;
        }
        if (level_ == 0 || ++quiet_ < kQuietWindows << patience_) return false;
        return climb();
    }

  private:
    bool stepDown() {
        quiet_ = 0;
        // Coming down soon after climbing: that size was too much after all, so wait longer
        // before trying it again.
        if (sinceClimb_ >= 0 && sinceClimb_ <= 2 * kQuietWindows)
            patience_ = std::min(patience_ + 1, kMaxPatienceDoublings);
        sinceClimb_ = -1;
        if (ratio() <= 1.0) return false;
        ++level_;
        settle_ = kSettleFrames;
        return true;
    }

    bool climb() {
        quiet_ = 0;
        --level_;
        sinceClimb_ = 0;
        settle_ = kSettleFrames;
        return true;
    }

    double ceiling_ = 1.0;
    int level_ = 0;
    int frames_ = 0;
    int late_ = 0;
    int quiet_ = 0;
    int settle_ = 0;
    int patience_ = 0;
    // Windows since the last climb, -1 when there was none since the last step down.
    int sinceClimb_ = -1;
};

}  // namespace engine::web
