#include "engine/particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

#include "asset_path.h"
#include "base64.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/log.h"
#include "plist.h"

namespace engine {

namespace {

constexpr std::string_view kTag = "particles";

// More than any effect needs; a definition asking for more is damaged, and the pool is
// allocated up front.
constexpr double kMaxParticles = 100000;
// Embedded pictures are small; this bounds what a damaged or hostile stream may inflate to.
constexpr std::size_t kMaxEmbeddedBytes = 16u << 20;

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// A picture stored as it is, without compression around it.
bool isPlainPicture(std::span<const std::uint8_t> bytes) {
    // The size test comes first so that memcmp never reads past a short buffer.
    return (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) || isTiff(bytes);
}

float degreesToRadians(float d) {
    return d * std::numbers::pi_v<float> / 180.0f;
}

// Collects settings from one dictionary and remembers the first fault, so the caller can read the
// whole list of keys and check error() once at the end. The dictionary is held by reference and
// must outlive the reader.
class ConfigReader {
  public:
    explicit ConfigReader(const plist::Dict& dict) : dict_(dict) {}

    // Reads key into out when present; a present value that is no finite number is a fault.
    void num(std::string_view key, float& out) {
        const plist::Value* v = dict_.find(key);
        if (!v) return;
        const std::optional<double> d = v->number();
        // The limit lies below the largest float (about 3.4e38), so the narrowing below cannot
        // overflow. On a fault, out keeps the default it came with.
        if (!d || !std::isfinite(*d) || std::fabs(*d) > 3.0e38) {
            fault("\"" + std::string(key) + "\" is not a number");
            return;
        }
        out = float(*d);
    }

    // The first present spelling wins (editors differ, e.g. radialAccelVariance).
    void num(std::initializer_list<std::string_view> keys, float& out) {
        for (std::string_view key : keys) {
            // Presence decides, not validity: a bad value under the first spelling is a fault, and
            // the second spelling is not tried.
            if (dict_.find(key)) {
                num(key, out);
                return;
            }
        }
    }

    // A whole number from lo to hi; particle editors write these as reals too.
    std::optional<int> whole(std::string_view key, double lo, double hi) {
        const plist::Value* v = dict_.find(key);
        if (!v) return std::nullopt;
        const std::optional<double> d = v->number();
        // The range is tested before the fraction is dropped: with limits 0 and 1, 0.5 gives 0 but
        // 1.5 is a fault. It also keeps the conversion to int in range for the limits used here.
        if (!d || !std::isfinite(*d) || *d < lo || *d > hi) {
            fault("\"" + std::string(key) + "\" is not a whole number from " +
                  std::to_string(long(lo)) + " to " + std::to_string(long(hi)));
            return std::nullopt;
        }
        return int(std::trunc(*d));
    }

    void color(std::string_view prefix, Color4F& out) {
        const std::string p(prefix);
        num(p + "Red", out.r);
        num(p + "Green", out.g);
        num(p + "Blue", out.b);
        num(p + "Alpha", out.a);
    }

    void fault(std::string what) {
        // Later faults are dropped, so the log names the first one in reading order.
        if (error_.empty()) error_ = std::move(what);
    }
    const std::string& error() const { return error_; }

  private:
    const plist::Dict& dict_;
    std::string error_;
};

// The embedded picture: base64 text (or <data>) of a gzip/zlib stream or of a plain PNG or
// TIFF.
std::optional<std::vector<std::uint8_t>> embeddedPicture(const plist::Value& value,
                                                         std::string& why) {
    std::optional<std::vector<std::uint8_t>> raw;
    if (const plist::Data* d = value.data()) {
        raw = *d;
    } else if (const std::string* s = value.string()) {
        raw = base64Decode(*s);
        if (!raw) {
            why = "\"textureImageData\" is not valid base64";
            return std::nullopt;
        }
    } else {
        why = "\"textureImageData\" is neither text nor data";
        return std::nullopt;
    }
    // Empty data is no error: the caller gets an empty vector and treats it as no embedded
    // picture.
    if (raw->empty()) return raw;
    // Plain pictures are recognised before inflating, since inflateData expects a compressed
    // stream and its failure would be reported as a bad picture.
    if (isPlainPicture(*raw)) return raw;
    std::optional<std::vector<std::uint8_t>> png = inflateData(*raw, kMaxEmbeddedBytes);
    if (!png) {
        why = "\"textureImageData\" is not a gzip-compressed or plain picture";
        return std::nullopt;
    }
    return png;
}

// Fills out only on success, so a failed parse leaves the caller's config as it was; embeddedPng
// is cleared in either case. Bad settings fail the whole definition, while a bad embedded picture
// is only logged.
bool parseNamed(std::span<const std::uint8_t> bytes, ParticleConfig& out,
                std::vector<std::uint8_t>& embeddedPng, std::string_view file) {
    const std::string what = file.empty() ? std::string("particle definition")
                                          : "particle definition \"" + std::string(file) + "\"";
    embeddedPng.clear();
    const plist::ParseResult parsed = plist::parse(bytes);
    if (!parsed.root) {
        log(kTag, what + ": " + parsed.error);
        return false;
    }
    // dict points into parsed, which therefore has to stay alive until the last key is read.
    const plist::Dict* dict = parsed.root->dict();
    if (!dict || !dict->find("maxParticles")) {
        log(kTag, what + ": not a particle definition (no \"maxParticles\")");
        return false;
    }

    ParticleConfig c;
    // Absent variances mean none, whatever the colour defaults are.
    c.startColorVariance = c.endColorVariance = Color4F{0, 0, 0, 0};
    ConfigReader r(*dict);
    if (std::optional<int> n = r.whole("maxParticles", 0, kMaxParticles)) c.maxParticles = *n;
    if (std::optional<int> t = r.whole("emitterType", 0, 1)) {
        c.mode = *t == 0 ? ParticleConfig::Mode::Gravity : ParticleConfig::Mode::Radius;
    }
    // The number is cast straight to the enum, so the range check here and the enumerators' values
    // must stay in step.
    if (std::optional<int> t = r.whole("positionType", 0, 2)) {
        c.positionType = static_cast<ParticleConfig::PositionType>(*t);
    }
    r.num("duration", c.duration);
    r.num("particleLifespan", c.lifespan);
    r.num("particleLifespanVariance", c.lifespanVariance);
    r.num("angle", c.angle);
    r.num("angleVariance", c.angleVariance);
    r.num("sourcePositionVariancex", c.sourcePositionVariance.x);
    r.num("sourcePositionVariancey", c.sourcePositionVariance.y);
    r.num("startParticleSize", c.startSize);
    r.num("startParticleSizeVariance", c.startSizeVariance);
    r.num("finishParticleSize", c.endSize);
    r.num("finishParticleSizeVariance", c.endSizeVariance);
    r.num("rotationStart", c.startSpin);
    r.num("rotationStartVariance", c.startSpinVariance);
    r.num("rotationEnd", c.endSpin);
    r.num("rotationEndVariance", c.endSpinVariance);
    r.color("startColor", c.startColor);
    r.color("startColorVariance", c.startColorVariance);
    r.color("finishColor", c.endColor);
    r.color("finishColorVariance", c.endColorVariance);
    r.num("gravityx", c.gravity.x);
    r.num("gravityy", c.gravity.y);
    r.num("speed", c.speed);
    r.num("speedVariance", c.speedVariance);
    r.num("radialAcceleration", c.radialAccel);
    r.num({"radialAccelVariance", "radialAccelerationVariance"}, c.radialAccelVariance);
    r.num("tangentialAcceleration", c.tangentialAccel);
    r.num({"tangentialAccelVariance", "tangentialAccelerationVariance"}, c.tangentialAccelVariance);
    r.num("maxRadius", c.maxRadius);
    r.num("maxRadiusVariance", c.maxRadiusVariance);
    r.num("minRadius", c.minRadius);
    r.num("minRadiusVariance", c.minRadiusVariance);
    r.num("rotatePerSecond", c.rotatePerSecond);
    r.num("rotatePerSecondVariance", c.rotatePerSecondVariance);
    if (std::optional<int> b = r.whole("blendFuncSource", 0, 65535)) c.blend.src = *b;
    if (std::optional<int> b = r.whole("blendFuncDestination", 0, 65535)) c.blend.dst = *b;
    if (const plist::Value* t = dict->find("textureFileName")) {
        if (const std::string* s = t->string()) {
            c.textureFileName = *s;
        } else {
            r.fault("\"textureFileName\" is not text");
        }
    }
    // Checked before the picture is decoded, so a rejected definition costs no inflating and logs
    // one message.
    if (!r.error().empty()) {
        log(kTag, what + ": " + r.error());
        return false;
    }

    if (const plist::Value* data = dict->find("textureImageData")) {
        std::string why;
        if (std::optional<std::vector<std::uint8_t>> png = embeddedPicture(*data, why)) {
            embeddedPng = std::move(*png);
        } else {
            // The effect still shows, with a stand-in picture if no file is named either.
            log(kTag, what + ": " + why);
        }
    }
    out = std::move(c);
    return true;
}

// A seed from the definition's name and the frame the system is made in: the same run replays
// the same sparkles, in a fresh process or not.
std::minstd_rand::result_type seedFor(std::string_view file, std::uint64_t frame) {
    std::uint64_t h = 1469598103934665603ull;
    // The cast keeps bytes above 0x7f from being sign-extended, which would make the seed depend
    // on whether char is signed.
    for (char ch : file) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    // Frame 0 leaves the hash as it is. Two systems made from the same file in the same frame get
    // the same seed and so draw the same numbers.
    h ^= frame * 0x9e3779b97f4a7c15ull;
    // Gives 1 to 2147483646, the states minstd_rand can hold; a seed of 0 would be replaced by 1.
    return static_cast<std::minstd_rand::result_type>(h % 2147483646u + 1);
}

}  // namespace

bool parseParticleConfig(std::span<const std::uint8_t> plistBytes, ParticleConfig& out,
                         std::vector<std::uint8_t>& embeddedPng) {
    return parseNamed(plistBytes, out, embeddedPng, {});
}

ParticleSystem::ParticleSystem() {
    setAnchorPoint({0.5f, 0.5f});
}

// The result is never null. Each early return hands back a system with an empty pool, which
// resetSystem() cannot start either.
std::unique_ptr<ParticleSystem> ParticleSystem::create(std::string_view plistFile) {
    auto ps = std::make_unique<ParticleSystem>();
    ps->file_ = std::string(plistFile);
    ps->random_.seed(seedFor(plistFile, director().frameCount()));
    const std::optional<std::vector<std::uint8_t>> bytes = director().assets().read(plistFile);
    if (!bytes) return ps;  // logged by the asset source; stays inactive
    ParticleConfig config;
    std::vector<std::uint8_t> embedded;
    if (!parseNamed(*bytes, config, embedded, plistFile)) return ps;

    TextureCache& textures = director().textureCache();
    std::string picture;
    if (!config.textureFileName.empty()) {
        picture = siblingAssetName(plistFile, config.textureFileName);
    }
    const bool pictureExists = !picture.empty() && isSafeAssetName(picture) &&
                               director().assets().resolve(picture).has_value();
    if (pictureExists) {
        ps->texture_ = textures.textureForFile(picture);
    } else if (!embedded.empty()) {
        ps->texture_ = textures.addImageData(ps->file_ + "#embedded", embedded);
    } else if (!picture.empty()) {
        ps->texture_ = textures.textureForFile(picture);  // logs the missing file once
    } else {
        ps->texture_ = textures.standInFor(
            ps->file_ + "#embedded", "particle definition \"" + ps->file_ + "\" has no picture");
    }

    // Moved only now, because the choice of picture above still reads config.textureFileName.
    ps->config_ = std::move(config);
    // The only place the pool gets its size; update() reuses these slots and does not allocate.
    ps->pool_.resize(std::size_t(ps->config_.maxParticles));
    ps->active_ = !ps->pool_.empty();
    return ps;
}

// Ends emission only. Particles already alive keep moving in update() until their time runs out.
void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = config_.duration;
    emitCounter_ = 0;
}

void ParticleSystem::resetSystem() {
    // Drops the live particles at once. Their slots need no clearing, as emission overwrites each
    // one it takes. The random generator is not reseeded, so a restarted effect goes on with new
    // numbers.
    count_ = 0;
    elapsed_ = 0;
    emitCounter_ = 0;
    // A system whose definition could not be read has nothing to emit.
    active_ = !pool_.empty();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

namespace {

// Uniform in [-1, 1], from the system's own generator.
float minusOneToOne(std::minstd_rand& random) {
    // The smallest draw maps to -1 and the largest to 1. The sum is done in double because a float
    // cannot hold all 31-bit draws exactly.
    constexpr double span = double(std::minstd_rand::max() - std::minstd_rand::min());
    return float(double(random() - std::minstd_rand::min()) / span * 2.0 - 1.0);
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

void ParticleSystem::update(float dt) {
    // Written as !(dt > 0) so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    const ParticleConfig& c = config_;

    if (active_ && c.lifespan > 0 && c.maxParticles > 0) {
        // Seconds between two births: 100 particles living 2 s give 0.02, which keeps the pool
        // about full. The condition above keeps both divisions away from zero.
        const float rate = 1.0f / (float(c.maxParticles) / c.lifespan);
        // With a full pool no time is saved up, so places that come free later are not filled in
        // one burst.
        if (count_ < pool_.size()) emitCounter_ += dt;
        const std::size_t room = pool_.size() - count_;
        // With rate 0.02 and 0.05 s saved up, two particles are due and 0.01 s stays for the next
        // frame. Capping by room keeps pool_[count_++] inside the pool.
        const std::size_t due =
            std::size_t(std::min(double(room), std::floor(double(emitCounter_) / double(rate))));
        // Taken once per frame and stored in each new particle's startPos, which the movement
        // below leaves alone; pos is kept apart from it and starts around zero.
        const Vec2 origin = c.positionType == ParticleConfig::PositionType::Free
                                ? convertToWorldSpace({0, 0})
                            : c.positionType == ParticleConfig::PositionType::Relative ? position()
                                                                                       : Vec2{};
        for (std::size_t k = 0; k < due; ++k) {
            Particle& p = pool_[count_++];
            // Slots are reused after deaths, so fields the current mode does not set must be wiped
            // of the previous particle's values.
            p = Particle{};
            p.timeToLive = std::max(0.0f, c.lifespan + c.lifespanVariance * minusOneToOne(random_));
            // Matters in gravity mode only; in radius mode the step below computes pos anew from
            // angle and radius.
            p.pos = {c.sourcePositionVariance.x * minusOneToOne(random_),
                     c.sourcePositionVariance.y * minusOneToOne(random_)};
            p.startPos = origin;
            // Each call takes one number from random_, even with a variance of 0. Adding, removing
            // or reordering calls changes what a given seed replays. The braced lists below are
            // evaluated left to right, so their order is fixed too.
            const auto vary = [&](float base, float variance) {
                return base + variance * minusOneToOne(random_);
            };
            Color4F start{clamp01(vary(c.startColor.r, c.startColorVariance.r)),
                          clamp01(vary(c.startColor.g, c.startColorVariance.g)),
                          clamp01(vary(c.startColor.b, c.startColorVariance.b)),
                          clamp01(vary(c.startColor.a, c.startColorVariance.a))};
            Color4F end{clamp01(vary(c.endColor.r, c.endColorVariance.r)),
                        clamp01(vary(c.endColor.g, c.endColorVariance.g)),
                        clamp01(vary(c.endColor.b, c.endColorVariance.b)),
                        clamp01(vary(c.endColor.a, c.endColorVariance.a))};
            const float startSize = std::max(0.0f, vary(c.startSize, c.startSizeVariance));
            // An end size of -1 means the particle keeps its start size, which makes deltaSize 0.
            const float endSize =
                c.endSize == -1 ? startSize : std::max(0.0f, vary(c.endSize, c.endSizeVariance));
            const float startSpin = vary(c.startSpin, c.startSpinVariance);
            const float endSpin = vary(c.endSpin, c.endSpinVariance);
            const float a = degreesToRadians(vary(c.angle, c.angleVariance));
            p.color = start;
            p.size = startSize;
            p.rotation = startSpin;
            // A particle with no life dies in this frame's step; it needs no rates.
            const float life = p.timeToLive;
            // Straight-line change over the particle's life: alpha going from 1 to 0 in 2 s gives
            // -0.5 per second.
            const auto perSecond = [life](float from, float to) {
                return life > 0 ? (to - from) / life : 0.0f;
            };
            p.deltaColor = {perSecond(start.r, end.r), perSecond(start.g, end.g),
                            perSecond(start.b, end.b), perSecond(start.a, end.a)};
            p.deltaSize = perSecond(startSize, endSize);
            p.deltaRotation = perSecond(startSpin, endSpin);
            if (c.mode == ParticleConfig::Mode::Gravity) {
                const float s = vary(c.speed, c.speedVariance);
                p.dir = Vec2{std::cos(a), std::sin(a)} * s;
                p.radialAccel = vary(c.radialAccel, c.radialAccelVariance);
                p.tangentialAccel = vary(c.tangentialAccel, c.tangentialAccelVariance);
            } else {
                // Radius mode runs from maxRadius to minRadius. A minRadius of exactly -1 keeps
                // the starting radius; endRadius is drawn even then.
                const float startRadius = vary(c.maxRadius, c.maxRadiusVariance);
                const float endRadius = vary(c.minRadius, c.minRadiusVariance);
                p.radius = startRadius;
                p.deltaRadius = c.minRadius == -1 ? 0.0f : perSecond(startRadius, endRadius);
                p.angle = a;
                // Holds radians per second, to match p.angle: 180 in the definition is stored as
                // about 3.14.
                p.degreesPerSecond =
                    degreesToRadians(vary(c.rotatePerSecond, c.rotatePerSecondVariance));
            }
        }
        // Only the time paid for by births is taken off, so the remainder carries over; rounding
        // may leave it just below zero, hence the clamp.
        emitCounter_ -= rate * float(due);
        if (emitCounter_ < 0) emitCounter_ = 0;
        elapsed_ += dt;
        // A negative duration emits without end. The test follows the births, so a duration of 0
        // still emits what is due in its first step.
        if (c.duration >= 0 && c.duration < elapsed_) stopSystem();
    }

    // Runs for stopped systems too, and gives particles born above their first full step. The
    // index moves on only for survivors, because after a death slot i holds a particle not yet
    // stepped.
    for (std::size_t i = 0; i < count_;) {
        Particle& p = pool_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // Swap the last live particle in; order does not matter.
            p = pool_[count_ - 1];
            --count_;
            continue;
        }
        if (c.mode == ParticleConfig::Mode::Gravity) {
            Vec2 radial;
            // At exactly (0,0) there is no outward direction, and the division would be by zero.
            if (p.pos.x != 0 || p.pos.y != 0) {
                const float len = std::sqrt(p.pos.x * p.pos.x + p.pos.y * p.pos.y);
                radial = {p.pos.x / len, p.pos.y / len};
            }
            // The radial direction turned a quarter counter-clockwise: at (3,4) radial is
            // (0.6,0.8) and its tangent (-0.8,0.6).
            const Vec2 tangential = Vec2{-radial.y, radial.x} * p.tangentialAccel;
            const Vec2 accel = radial * p.radialAccel + tangential + c.gravity;
            // The velocity is updated first and the new one moves the particle; swapping the two
            // lines would change the paths.
            p.dir = p.dir + accel * dt;
            p.pos = p.pos + p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // The minus signs put the particle opposite its angle: angle 0 with radius 10 gives
            // (-10,0).
            p.pos = {-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius};
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
}

}  // namespace engine
