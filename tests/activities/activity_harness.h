// A headless run of one activity, played the way a child plays it: taps on the buttons' boxes,
// drags of the tools in small moves, and the clock moved in frames. Touch points always come from
// the nodes' actual boxes, so any picture sizes will do.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/headless.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "host/recording_host.h"

namespace dalewick::testing {

// One effect-sound call as the audio facility saw it.
struct SoundCall {
    engine::SoundEvent::Op op = engine::SoundEvent::Op::Play;
    std::string file;
    bool loop = false;
    std::uint32_t id = 0;
};

// One scene replacement as it was asked for.
struct Replacement {
    std::string toClass;
    engine::TransitionKind kind = engine::TransitionKind::None;
    float duration = 0.0f;
};

// Writes a transparent PNG picture of the given size under folder/name.
void writePicture(const std::filesystem::path& folder, std::string_view name, int width,
                  int height);

// Whether two points lie within tolerance of each other on both axes.
inline bool near(engine::Vec2 a, engine::Vec2 b, float tolerance = 1e-3f) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

// One node as a layout table gives it. `file` is the picture, the particle definition, "menu"
// for a menu, or "" for an empty sprite (a target zone).
struct LayoutRow {
    std::string file;
    engine::Vec2 position;
    int z = 0;
    float scale = 1.0f;
    engine::Vec2 anchor{0.5f, 0.5f};
    bool flipped = false;
    bool visible = true;
};

// What a layout check reads off a node: its picture, particle definition, "menu" or "".
std::string layoutFile(const engine::Node* node);

class ActivityHarness : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Pictures of these sizes take over from the pack by name; call before start().
    void overridePicture(std::string_view name, int width, int height);
    // Builds the screen with its createScene() and runs it.
    template <class T>
    void start() {
        makeRuntime();
        runtime_->director().runWithScene(T::createScene());
    }

    // The runtime start() made.
    engine::HeadlessRuntime& runtime() { return *runtime_; }
    // The screen's layer.
    engine::Node* layer() const;
    // The nth sprite (in tree order) showing file, or null.
    engine::Sprite* sprite(std::string_view file, int nth = 0) const;
    // The empty sprite whose texture rectangle has this size, or null.
    engine::Sprite* zone(float width, float height) const;
    // The button whose normal picture is file, or null.
    engine::MenuItemImage* button(std::string_view file) const;
    // The particle systems made from file, in tree order.
    std::vector<engine::ParticleSystem*> particles(std::string_view file) const;

    // Checks that parent's children were made in the order of rows (creation order is id order;
    // the children themselves are kept sorted for drawing), each as its row says.
    static void expectLayout(const engine::Node* parent, const std::vector<LayoutRow>& rows);

    // A timeline checked frame by frame: for each moment in turn (its `frame` counts frames
    // from the call), runs frames up to it and calls check(moment) there. Moments come in
    // order; several may share a frame.
    template <class Moment, class Check>
    void atFrames(const std::vector<Moment>& moments, Check check) {
        std::uint64_t done = 0;
        for (const Moment& m : moments) {
            SCOPED_TRACE("frame " + std::to_string(m.frame));
            if (std::uint64_t(m.frame) > done) frames(std::uint64_t(m.frame) - done);
            done = std::max<std::uint64_t>(done, std::uint64_t(m.frame));
            check(m);
        }
    }
    // The same with `at` in seconds since the runtime started, run in whole frames.
    template <class Moment, class Check>
    void atSeconds(const std::vector<Moment>& moments, Check check) {
        for (const Moment& m : moments) {
            SCOPED_TRACE("at " + std::to_string(m.at) + " s");
            const double now = runtime().time();
            if (m.at > now) advance(m.at - now);
            check(m);
        }
    }

    // The centre of the node's design-space box.
    static engine::Vec2 centre(const engine::Node* node);
    // The point at which `tool`, placed there, overlaps `target` by one unit at the edge that
    // faces away from `avoid` and does not touch `avoid`; fails the test if there is none.
    static engine::Vec2 pointTouching(const engine::Node* tool, const engine::Node* target,
                                      const engine::Node* avoid);
    // Whether the two nodes' design-space boxes overlap or touch.
    static bool overlaps(const engine::Node* a, const engine::Node* b);

    // A tap at the centre of the button's box.
    void press(const engine::Node* button);
    // Touch 0 begins, moves, ends at a design-space point.
    void down(engine::Vec2 p) { ASSERT_TRUE(runtime_->touch(engine::TouchPhase::Began, p)); }
    void move(engine::Vec2 p) { ASSERT_TRUE(runtime_->touch(engine::TouchPhase::Moved, p)); }
    void up(engine::Vec2 p) { ASSERT_TRUE(runtime_->touch(engine::TouchPhase::Ended, p)); }
    // Moves from `from` to `to` in steps of at most `step` units (the last move lands on `to`).
    void glide(engine::Vec2 from, engine::Vec2 to, float step = 4.0f);
    // n moves around p, alternating half a unit either side, so each one overlaps like p does.
    void scrub(engine::Vec2 p, int n);
    // Runs whole frames covering the seconds.
    void advance(double seconds) { runtime_->advance(seconds); }
    // Runs n frames of 1/60 s.
    void frames(std::uint64_t n) { runtime_->runFrames(n); }

    // Sound calls since the last clearSounds().
    const std::vector<SoundCall>& sounds() const { return sounds_; }
    void clearSounds() { sounds_.clear(); }
    // How many times file was played; how many times every effect was stopped at once.
    int plays(std::string_view file) const;
    int stopAlls() const;
    // Files of the looping effects playing now.
    std::vector<std::string> looping() const;
    // Scene replacements asked for, in order.
    const std::vector<Replacement>& replacements() const { return replacements_; }
    // Checks that exactly one replacement was asked for: the map, in a vertical progress of
    // 0.5 s, as every activity's next button leaves.
    void expectLeftForMap() const;
    // The recording host installed for the test.
    host::RecordingHost& host() { return *host_; }

  private:
    void makeRuntime();

    std::filesystem::path overrides_;
    std::unique_ptr<engine::HeadlessRuntime> runtime_;
    host::RecordingHost* host_ = nullptr;
    std::vector<SoundCall> sounds_;
    std::vector<Replacement> replacements_;
};

}  // namespace dalewick::testing
