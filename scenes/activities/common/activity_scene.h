// What every activity shares: the step-button menu, the sky dressing, the sparkle burst, hint
// arrows, tools and items that follow the finger and go home, rub steps, per-frame growth, the
// seed bag's planting sequence, the water can's spray and leaving for the map.
//
// ActivityScene holds no state of its own. Each activity keeps its fields in its own class, in
// the order its layout gives them, and hands them to these helpers by reference; a helper that
// plays a sound says so in its comment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>

#include "engine/menu.h"
#include "engine/particles.h"
#include "scenes/activities/common/layout.h"
#include "scenes/common/scene_frame.h"
#include "scenes/common/sky.h"

namespace dalewick {

inline constexpr std::string_view kButtonSound = "Sounds/button_press 2.mp3";
inline constexpr std::string_view kClickSound = "Sounds/click.mp3";
inline constexpr std::string_view kToolBackSound = "Sounds/tool_back_to_place.mp3";
inline constexpr std::string_view kSparkleSound = "Sounds/sparkle.mp3";
inline constexpr std::string_view kRubSound = "Sounds/Rub 2.mp3";
inline constexpr std::string_view kShowerSound = "Sounds/shower.mp3";
inline constexpr std::string_view kSparkleFile = "Sounds/fW_Red.plist";
inline constexpr std::string_view kShowerFile = "showerParticle.plist";
inline constexpr std::string_view kCuttingSound = "Sounds/scissor cutting sound.mp3";
// The scissors at rest, and the other half of their snip.
inline constexpr std::string_view kScissorsFile = "home repairing/house/scissor/2.png";
inline constexpr std::string_view kScissorsSnipFile = "home repairing/house/scissor/1.png";

// The tilt of a pouring water can and of a seed bag over its hole, in degrees.
inline constexpr float kPourTilt = -60.0f;

// How a rub step lowers a patch: by `step` while its opacity is above `floor`.
struct RubStep {
    std::uint8_t step = 3;
    std::uint8_t floor = 5;
};

// Where a spray sits on the tool that carries it, in the tool's own space.
struct SprayRow {
    engine::Vec2 position;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;
    int z = -3;  // behind the tool
};

// The seed bag's planting sequence over one hole: where the bag tips and where it goes after.
struct Planting {
    engine::Vec2 over;  // the bag moves here in 1 s, then tips
    engine::Vec2 back;  // and comes back here in 1 s, upright
};

class ActivityScene : public GameScene {
  public:
    // The handler of every button of the activity's menu; the sender decides the action.
    virtual void menuNextBack(engine::Node* sender) = 0;

  protected:
    // --- buttons ----------------------------------------------------------------------------

    // Adds one menu at the origin with z-order 20 holding a button per row, in row order, each
    // calling menuNextBack with itself and starting as its row says. The buttons come back in
    // row order, for the caller to name: std::tie(feeding_, washing_, ...) = addStepMenu(rows).
    template <std::size_t N>
    auto addStepMenu(const std::array<ButtonRow, N>& rows) {
        std::array<engine::MenuItemImage*, N> buttons{};
        addStepMenu(std::span<const ButtonRow>(rows), std::span<engine::MenuItemImage*>(buttons));
        return std::apply([](auto*... b) { return std::tuple{b...}; }, buttons);
    }
    // The same, filling `buttons` (as many as there are rows).
    void addStepMenu(std::span<const ButtonRow> rows, std::span<engine::MenuItemImage*> buttons);
    // Plays the button sound; every menuNextBack calls it first, for any sender.
    static void playButtonSound();
    // A step button pressed: disabled, its pulse stopped, scale 1.0. No sound.
    static void pressStepButton(engine::MenuItemImage* button);
    // The end of a step opens the next one: the button pulses and is enabled. No sound.
    static void openStepButton(engine::MenuItemImage* button);

    // --- sky dressing -----------------------------------------------------------------------

    // Adds the three clouds of `clouds` with z-order z, each drifting from now on.
    std::array<engine::Sprite*, 3> addClouds(
        int z, const std::array<sky::Cloud, 3>& clouds = sky::kClouds);
    // Adds the bird at its start, its wings beating and its flight started.
    engine::Sprite* addBird(const sky::Bird& bird = {}, int z = sky::kBirdZ);

    // --- sparkle ----------------------------------------------------------------------------

    // Adds the sparkle particles at the centre of the visible size with z-order 22, stopped.
    engine::ParticleSystem* addSparkle();
    // Restarts the sparkle particles and plays the sparkle sound.
    static void sparkleBurst(engine::ParticleSystem* sparkle);

    // --- hint arrows ------------------------------------------------------------------------

    // Shows the arrow at `at`. Its pulse, started when it was added, is left running.
    static void pointArrow(engine::Node* arrow, engine::Vec2 at);

    // --- tools and items --------------------------------------------------------------------
    // A tool or item is picked up by a touch that begins inside its box, follows the finger on
    // every move and goes home when the touch ends short of its target. Its held flag and its
    // locked, done or closed flag (`blocked`) are fields of the activity; the helpers only
    // read and set them. Every handler tests all its tools and items in a fixed order and
    // applies every test that holds, so one touch over overlapping items picks them all up.

    // Touch began: a tool whose box contains p and that nothing blocks is picked up with the
    // click sound and held. True when it was picked up by this touch.
    static bool pickUp(const engine::Node* tool, engine::Vec2 p, bool blocked, bool& held);
    // Touch moved: a held tool that nothing blocks is placed at p. True when it moved.
    static bool drag(engine::Node* tool, engine::Vec2 p, bool held, bool blocked);
    // Touch ended: a held tool that nothing blocks is let go and put back (see putBack).
    // True when it was put back.
    static bool release(engine::Node* tool, engine::Vec2 home, bool& held, bool blocked);
    // A released tool short of its target: the return sound, and home at once.
    static void putBack(engine::Node* tool, engine::Vec2 home);
    // A tool slides to a point, in 1 s unless told otherwise: brought in to its home by its
    // step button, or sent off at once when its step is over.
    static void slideTo(engine::Node* tool, engine::Vec2 to, double seconds = 1.0);
    // A finished tool leaves: waits, then moves to `away`.
    static void sendAway(engine::Node* tool, engine::Vec2 away, double wait = 1.0,
                         double seconds = 1.0);
    // An item that reached its container: moved there, kept alive with its actions, with
    // z-order z at `entry` in the container's space, then settles to `place` in `seconds`.
    static void dropInto(engine::Node* item, engine::Node* container, int z, engine::Vec2 entry,
                         engine::Vec2 place, double seconds = 0.5);
    // Whether two nodes' design-space boxes overlap or touch.
    static bool overlaps(const engine::Node* a, const engine::Node* b);
    // Whether the design-space point p, taken into the node's parent's space, lies in the
    // node's box there, edges included: a tap on a part of something that moves (a truck's
    // lock). Plays nothing.
    static bool inBox(const engine::Node* node, engine::Vec2 p);
    // Whether the item's design-space box contains the mark's position (its anchor point),
    // carried from the mark's parent into the design space; points on the edges count.
    static bool covers(const engine::Node* item, const engine::Node* mark);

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
    // Whether every patch is clean: its opacity at most `clean`.
    static bool allClean(std::span<engine::Sprite* const> patches, std::uint8_t clean);
    static bool allClean(std::initializer_list<engine::Sprite*> patches, std::uint8_t clean);

    // --- growth -----------------------------------------------------------------------------
    // Growth is counted in frames, not time: the step is added once per frame, the sum made in
    // double and stored as the node's float scale.

    // One frame of growth: the node's scale plus step.
    static void growScale(engine::Node* node, double step);
    // One frame of growth while the scale, compared in double, is at most cap. True if grown.
    static bool growUpTo(engine::Node* node, double step, double cap);
    // One frame of growth over a target: while the tool's box overlaps the target's and the
    // node's scale is at most cap. True if grown.
    static bool growOver(const engine::Node* tool, const engine::Node* target, engine::Node* node,
                         double step, double cap);
    // One frame of shrinking: the node's scale minus step, never below 0.
    static void shrinkScale(engine::Node* node, double step);
    // The growth sum on a bare scale value.
    static float grownScale(float scale, double step);
    // Whether a scale, compared in double, has reached `full`.
    static bool fullGrown(const engine::Node* node, double full);

    // --- planting ---------------------------------------------------------------------------

    // Runs the seed bag's planting sequence: move to p.over in 1 s; tip to -60 degrees in
    // 1 s; seedShown(); wait 1.1 s; upright in 1 s; move to p.back in 1 s; finished(). The
    // call-backs play whatever sounds the activity gives them.
    static void runPlanting(engine::Node* bag, const Planting& p, std::function<void()> seedShown,
                            std::function<void()> finished);
    // The seed's fall while the bag tips: wait 2.1 s, then move to `into` in 1 s; then, when
    // `tilt` is not 0, rotate to it in 1 s.
    static void dropSeed(engine::Node* seed, engine::Vec2 into, float tilt = 0.0f);

    // --- spray ------------------------------------------------------------------------------

    // Makes the spray for one pick-up: particles from `file`, placed on `tool` as the row says,
    // stopped. The spray of an earlier pick-up is removed first, so only the newest can emit.
    static engine::ParticleSystem* newSpray(engine::Node* tool, engine::ParticleSystem* previous,
                                            const SprayRow& row,
                                            std::string_view file = kShowerFile);
    // The tool picked up sprays: the shower sound loops (its id is not kept; stopping every
    // effect ends it) and the spray restarts.
    static void startShower(engine::ParticleSystem* spray);
    // Takes the spray, if there is one, off its tool; `spray` becomes null.
    static void removeSpray(engine::ParticleSystem*& spray);
    // A held water can pours: placed at p and tilted.
    static void pour(engine::Node* can, engine::Vec2 p);
    // Touch ended on a pouring can that nothing blocks: every effect stops (this ends the
    // shower loop), the can goes home at once with the return sound, upright, and its spray
    // stops; it stays on the can until the next pick-up's newSpray. True when it was put back.
    static bool putCanBack(engine::Node* can, engine::Vec2 home, bool& watering, bool blocked,
                           engine::ParticleSystem* spray);

    // --- cutting ----------------------------------------------------------------------------

    // The scissors start cutting: the cutting sound loops (its id is not kept; stopping every
    // effect ends it) and they snip, forever: the snip picture, 0.2 s, the resting picture,
    // 0.2 s. Their path is the activity's own.
    void startCutting(engine::Sprite* scissors);

    // --- colour buttons ---------------------------------------------------------------------
    // A colour button shows the next picture of a numbered family on its element. The picture
    // number is a field of the activity.

    // The picture number moves on by one, from `count` back to 1.
    static void nextColour(std::int32_t& number, std::int32_t count);
    // Gives sprite picture `number` of the family: the "%d" of `pattern` becomes the number
    // ("caps/%d.png" and 3 give "caps/3.png"). No sound.
    void showNumbered(engine::Sprite* sprite, std::string_view pattern, std::int32_t number);

    // --- items inside another node ----------------------------------------------------------

    // Touch began on an item that lies inside another node (a pipe piece in its pop-up
    // window): pickUp with the test of inBox. A parent shrunk to scale 0 maps no point, so
    // nothing in it can be picked. True when it was picked up by this touch.
    static bool pickUpInParent(const engine::Node* node, engine::Vec2 p, bool blocked, bool& held);

    // --- leaving ----------------------------------------------------------------------------

    // The next button: clears MainScene::gameStart (unless told not to), sets the activity's
    // played flag and replaces this screen by the map in a vertical progress of 0.5 s.
    static void leaveForMap(bool& playedFlag, bool clearGameStart = true);
};

}  // namespace dalewick
