// Particle systems from XML plist particle definitions (gravity and radius emitters; picture by
// file name or embedded as gzip+base64 PNG or TIFF data). A system starts emitting when it is made
// and is simulated every frame while it is in the running scene. The particle pool is allocated
// once, so a steady frame allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/node.h"
#include "engine/texture.h"

namespace engine {

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
};

// The OpenGL blend factor numbers, as particle definitions give them.
namespace blend {
inline constexpr int kZero = 0;
inline constexpr int kOne = 1;
inline constexpr int kSrcColor = 0x0300;
inline constexpr int kOneMinusSrcColor = 0x0301;
inline constexpr int kSrcAlpha = 0x0302;
inline constexpr int kOneMinusSrcAlpha = 0x0303;
inline constexpr int kDstAlpha = 0x0304;
inline constexpr int kOneMinusDstAlpha = 0x0305;
inline constexpr int kDstColor = 0x0306;
inline constexpr int kOneMinusDstColor = 0x0307;
}  // namespace blend

// Source and destination blend factors (blend:: numbers; others are kept as given).
struct BlendFunc {
    int src = blend::kSrcAlpha;
    int dst = blend::kOneMinusSrcAlpha;
};

struct Particle {
    Vec2 pos;       // relative to the emitter's start (free) or to the system (relative)
    Vec2 startPos;  // where the system was when the particle was born (free mode)
    Color4F color;
    Color4F deltaColor;
    float size = 0, deltaSize = 0;
    float rotation = 0, deltaRotation = 0;
    float timeToLive = 0;
    // gravity mode
    Vec2 dir;
    float radialAccel = 0, tangentialAccel = 0;
    // radius mode
    float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
};

struct ParticleConfig {
    enum class Mode { Gravity, Radius };
    enum class PositionType { Free, Relative, Grouped };
    Mode mode = Mode::Gravity;
    PositionType positionType = PositionType::Free;
    int maxParticles = 0;
    float duration = -1;  // -1: forever
    float lifespan = 0, lifespanVariance = 0;
    float angle = 0, angleVariance = 0;
    Vec2 sourcePositionVariance;
    float startSize = 0, startSizeVariance = 0, endSize = -1, endSizeVariance = 0;
    float startSpin = 0, startSpinVariance = 0, endSpin = 0, endSpinVariance = 0;
    Color4F startColor, startColorVariance, endColor, endColorVariance;
    // gravity mode
    Vec2 gravity;
    float speed = 0, speedVariance = 0;
    float radialAccel = 0, radialAccelVariance = 0;
    float tangentialAccel = 0, tangentialAccelVariance = 0;
    // radius mode
    float maxRadius = 0, maxRadiusVariance = 0, minRadius = 0, minRadiusVariance = 0;
    float rotatePerSecond = 0, rotatePerSecondVariance = 0;
    BlendFunc blend;
    std::string textureFileName;
};

// Reads a definition; false (with a log line) when the XML is malformed or not a definition.
bool parseParticleConfig(std::span<const std::uint8_t> plistBytes, ParticleConfig& out,
                         std::vector<std::uint8_t>& embeddedPng);

class ParticleSystem : public Node {
  public:
    // An empty, inactive system anchored at its centre.
    ParticleSystem();
    // A missing or malformed definition gives an inactive system that draws nothing.
    static std::unique_ptr<ParticleSystem> create(std::string_view plistFile);

    // NodeKind::Particles.
    NodeKind kind() const override { return NodeKind::Particles; }
    // The definition file it was made from.
    const std::string& file() const { return file_; }

    // Stops emitting; live particles run out.
    void stopSystem();
    // Clears live particles and starts emitting again from the beginning.
    void resetSystem();
    // True while emitting.
    bool isActive() const { return active_; }

    // The live particles, in no particular order.
    std::span<const Particle> particles() const { return {pool_.data(), count_}; }
    // The definition as read; defaults when it could not be read.
    const ParticleConfig& config() const { return config_; }
    // The particles' picture; null when the definition could not be read.
    Texture* texture() const { return texture_; }

    // Joins the running scene and starts the per-frame simulation.
    void onEnter() override;
    // Emits and moves the particles by dt seconds.
    void update(float dt) override;

  private:
    std::string file_;
    ParticleConfig config_;
    Texture* texture_ = nullptr;
    std::vector<Particle> pool_;
    std::size_t count_ = 0;
    bool active_ = false;
    float elapsed_ = 0;
    float emitCounter_ = 0;
    // The systems' own generator, so they leave the game's random sequence alone; seeded from
    // the definition's name and the frame the system was made in.
    std::minstd_rand random_;
};

}  // namespace engine
