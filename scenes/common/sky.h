// The sky dressing most outdoor screens share: three drifting clouds and a flying bird whose
// wings beat by swapping two pictures. Each screen adds the nodes where its layout puts them
// and passes its own values.
#pragma once

#include <array>
#include <string_view>

#include "engine/math.h"
#include "engine/sprite.h"
#include "scenes/common/layout.h"
#include "scenes/common/scene_frame.h"

namespace dalewick::sky {

struct Cloud {
    std::string_view file;
    engine::Vec2 start;
    // The drift: move to `to` in `seconds`, then jump to `back`, forever.
    engine::Vec2 to;
    engine::Vec2 back;
    float seconds = 50.0f;
    float scale = 0.8f;
};

// The sky picture most outdoor screens lie under.
inline constexpr std::string_view kSkyFile = "lake scene/bg/sky.png";

// The sky row: centred on the visible width at height y, behind everything (z 0).
constexpr layout::SpriteRow skyRow(float y, std::string_view file = kSkyFile) {
    return {.file = file, .position = {0.0f, y}, .z = 0, .place = layout::Place::MidWidth};
}

// The three clouds as most screens have them. Cloud C jumps back to a point that is not its
// start, so from its second pass on it starts from there.
inline constexpr std::array<Cloud, 3> kClouds{{
    {"main/cloud-2.png", {-50.87f, 592.00f}, {1400.87f, 592.00f}, {-50.87f, 592.00f}},
    {"main/cloud.png", {-250.92f, 570.00f}, {1200.92f, 570.00f}, {-250.92f, 570.00f}},
    {"main/cloud-2.png", {-300.79f, 580.00f}, {1000.79f, 580.00f}, {-400.92f, 570.00f}},
}};

// The same clouds drifting lower, over the fields; cloud C comes back at its own height.
inline constexpr std::array<Cloud, 3> kLowClouds{{
    {"main/cloud-2.png", {-50.87f, 562.00f}, {1400.87f, 562.00f}, {-50.87f, 562.00f}},
    {"main/cloud.png", {-250.92f, 550.00f}, {1200.92f, 550.00f}, {-250.92f, 550.00f}},
    {"main/cloud-2.png", {-300.79f, 540.00f}, {1000.79f, 540.00f}, {-400.92f, 540.00f}},
}};

// The bird flies over everything but the menus and the sparkle.
inline constexpr int kBirdZ = 20;

struct Bird {
    std::string_view firstPicture = "main/bird1.png";
    std::string_view secondPicture = "main/bird2.png";
    float wingBeat = 0.2f;
    engine::Vec2 start{1024.23f, 498.00f};
    // The flight: move to `to` in `seconds`, jump back to start, rest, forever.
    engine::Vec2 to{-50.23f, 550.00f};
    float seconds = 20.0f;
    float rest = 10.0f;
};

// Adds a cloud to parent at its start with its scale and z-order; its drift is started.
engine::Sprite* addCloud(engine::Node& parent, const Cloud& cloud, int z);
// Adds the three clouds in order with the same z-order.
std::array<engine::Sprite*, 3> addClouds(engine::Node& parent, int z,
                                         const std::array<Cloud, 3>& clouds = kClouds);
// Adds the bird at its start with its wing beats (through scene.changetexture) and flight.
engine::Sprite* addBird(GameScene& scene, engine::Node& parent, const Bird& bird, int z);
// The wing-beat loop alone: first picture, wait, second picture, wait, forever. Any two-picture
// loop (a walking hen, a swimming duck) is the same loop with other pictures and delay.
void startPictureLoop(GameScene& scene, engine::Sprite* sprite, std::string_view first,
                      std::string_view second, float delay);

}  // namespace dalewick::sky
