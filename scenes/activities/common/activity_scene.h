// What every activity shares: the step-button menu, pressing and opening step buttons, the
// sparkle burst, picking up and putting back tools, rub steps, per-frame growth and leaving for
// the map. ActivityScene holds no state of its own; each activity keeps its fields in its own
// class, in its own order, and hands them to these helpers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/menu.h"
#include "engine/particles.h"
#include "scenes/activities/common/layout.h"
#include "scenes/common/scene_frame.h"

namespace dalewick {

inline constexpr std::string_view kButtonSound = "Sounds/button_press 2.mp3";
inline constexpr std::string_view kClickSound = "Sounds/click.mp3";
inline constexpr std::string_view kToolBackSound = "Sounds/tool_back_to_place.mp3";
inline constexpr std::string_view kSparkleSound = "Sounds/sparkle.mp3";
inline constexpr std::string_view kRubSound = "Sounds/Rub 2.mp3";
inline constexpr std::string_view kSparkleFile = "Sounds/fW_Red.plist";

// How a rub step lowers a patch: by `step` while its opacity is above `floor`.
struct RubStep {
    std::uint8_t step = 3;
    std::uint8_t floor = 5;
};

class ActivityScene : public GameScene {
  public:
    // The handler of every button of the activity's menu; the sender decides the action.
    virtual void menuNextBack(engine::Node* sender) = 0;

  protected:
    // --- buttons ----------------------------------------------------------------------------

    // Adds one menu at the origin with z-order 20 holding a button per row, in row order, each
    // calling menuNextBack with itself; the buttons start as their rows say.
    std::vector<engine::MenuItemImage*> addStepMenu(std::span<const ButtonRow> rows);
    // The button sound every menuNextBack plays first, for any sender.
    static void playButtonSound();
    // A step button pressed: disabled, pulse stopped, scale 1.0.
    static void pressStepButton(engine::MenuItemImage* button);
    // The end of a step opens the next one: the button is enabled and pulses.
    static void openStepButton(engine::MenuItemImage* button);

    // --- sparkle ----------------------------------------------------------------------------

    // Adds the sparkle particles at the centre of the visible size with z-order 22, stopped.
    engine::ParticleSystem* addSparkle();
    // Restarts the sparkle particles and plays the sparkle sound.
    static void sparkleBurst(engine::ParticleSystem* sparkle);

    // --- tools ------------------------------------------------------------------------------

    // Touch began: a tool whose box contains p and that nothing blocks is picked up with the
    // click sound and held. True when it was picked up by this touch.
    static bool pickUp(const engine::Node* tool, engine::Vec2 p, bool blocked, bool& held);
    // A released tool short of its target: the return sound, and home at once.
    static void putBack(engine::Node* tool, engine::Vec2 home);
    // A tool slides to a point, in 1 s unless told otherwise: brought in to its home by its
    // step button, or sent off at once when its step is over.
    static void slideTo(engine::Node* tool, engine::Vec2 to, double seconds = 1.0);
    // A finished tool leaves: waits, then moves to `away`.
    static void sendAway(engine::Node* tool, engine::Vec2 away, double wait = 1.0,
                         double seconds = 1.0);
    // Whether two nodes' design-space boxes overlap or touch.
    static bool overlaps(const engine::Node* a, const engine::Node* b);

    // --- rubbing ----------------------------------------------------------------------------

    // Lowers node's opacity by r.step if it is above r.floor. True when it was lowered.
    static bool lowerOpacity(engine::Node* node, RubStep r);
    // One move of a tool against a patch. Overlapping: a looping rub sound starts when the tool
    // begins to overlap (its id kept in `sound`), and the patch takes one rub step. Not
    // overlapping: the patch's rub sound is stopped and `rubbing` cleared.
    static void rub(const engine::Node* tool, engine::Node* patch, bool& rubbing,
                    std::uint32_t& sound, RubStep r, std::string_view loopFile = kRubSound);
    // Stops a patch's rub sound and clears its rubbing flag, so the next overlap starts a new one.
    static void stopRub(bool& rubbing, std::uint32_t sound);

    // --- growth -----------------------------------------------------------------------------

    // One frame of growth: the node's scale plus step, summed in double, stored as float.
    static void growScale(engine::Node* node, double step);
    // One frame of growth while the scale, compared in double, is at most cap. True if grown.
    static bool growUpTo(engine::Node* node, double step, double cap);
    // The same sum on a bare scale value.
    static float grownScale(float scale, double step);

    // --- leaving ----------------------------------------------------------------------------

    // The next button: clears MainScene::gameStart (unless told not to), sets the activity's
    // played flag and replaces this screen by the map in a vertical progress of 0.5 s.
    static void leaveForMap(bool& playedFlag, bool clearGameStart = true);
};

}  // namespace dalewick
