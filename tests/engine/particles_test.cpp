/*
 * Follows particle effects from the text of a definition to the moving particles. The parser tests
 * turn a map of keys into a property list and look at the ParticleConfig read from it. The
 * ParticlesTest tests write such a list into a temporary folder, create a system from the file,
 * add it to the running scene and step a headless runtime before looking at the live particles.
 * Expected counts follow from the emission rate, maxParticles divided by the lifespan, at 60
 * frames a second. The final test compares two complete runs to show that effects repeat and leave
 * the game's random numbers alone.
 */
#include "engine/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/director.h"
#include "engine/headless.h"
#include "engine/node.h"
#include "engine/random.h"
#include "resource_files.h"

namespace {

using engine::ParticleConfig;
using engine::ParticleSystem;
using engine::Vec2;
using restest::bytesOf;
using restest::LogRecorder;
using restest::plistDoc;
using restest::pngBytes;
using restest::TempFolder;

using Keys = std::map<std::string, std::string>;

// A definition of the given keys; plain numbers become <real>, anything starting with '<' is
// written as it is.
std::string definition(const Keys& keys) {
    std::string body = "<dict>\n";
    // The map hands out its keys in sorted order, so equal keys give equal text however the test
    // listed them.
    for (const auto& [key, value] : keys) {
        body += "  <key>" + key + "</key>";
        body += value.starts_with('<') ? value : "<real>" + value + "</real>";
        body += "\n";
    }
    return plistDoc(body + "</dict>");
}

// A plain emitter: one picture, no randomness, nothing pulling.
Keys steadyKeys() {
    // Ten particles over a lifespan of one second make 10 births a second, one every six frames.
    // The duration of -1 means it emits until it is stopped. Tests copy this map and change the
    // keys they are about.
    return {{"maxParticles", "<integer>10</integer>"},
            {"particleLifespan", "1"},
            {"duration", "-1"},
            {"angle", "0"},
            {"speed", "0"},
            {"emitterType", "<integer>0</integer>"},
            {"textureFileName", "<string>dot.png</string>"}};
}

TEST(ParticleConfigRead, ReadsAGravityDefinition) {
    const std::string text = definition({
        {"maxParticles", "150"},
        {"duration", "0.4"},
        {"particleLifespan", "0.8"},
        {"particleLifespanVariance", "0.2"},
        {"angle", "90"},
        {"angleVariance", "360"},
        {"emitterType", "<integer>0</integer>"},
        {"positionType", "<integer>1</integer>"},
        {"sourcePositionVariancex", "10"},
        {"sourcePositionVariancey", "-4.5"},
        {"startParticleSize", "28"},
        {"startParticleSizeVariance", "12"},
        {"finishParticleSize", "6"},
        {"finishParticleSizeVariance", "1.5"},
        {"rotationStart", "15"},
        {"rotationStartVariance", "5"},
        {"rotationEnd", "-30"},
        {"rotationEndVariance", "2"},
        {"startColorRed", "1"},
        {"startColorGreen", "0.25"},
        {"startColorBlue", "0.15"},
        {"startColorAlpha", "0.9"},
        {"startColorVarianceGreen", "0.6"},
        {"finishColorRed", "0.5"},
        {"finishColorGreen", "0.8"},
        {"finishColorBlue", "0.1"},
        {"finishColorAlpha", "0"},
        {"finishColorVarianceAlpha", "0.3"},
        {"gravityx", "3"},
        {"gravityy", "-150"},
        {"speed", "260"},
        {"speedVariance", "90"},
        {"radialAcceleration", "-20"},
        {"radialAccelVariance", "4"},
        {"tangentialAcceleration", "7"},
        {"tangentialAccelVariance", "1"},
        {"blendFuncSource", "<integer>770</integer>"},
        {"blendFuncDestination", "<integer>1</integer>"},
        {"textureFileName", "<string>fW_Red.png</string>"},
    });
    ParticleConfig c;
    // Filled beforehand to show that the parser empties it when the definition has no embedded
    // picture.
    std::vector<std::uint8_t> png{1, 2, 3};
    ASSERT_TRUE(engine::parseParticleConfig(bytesOf(text), c, png));
    EXPECT_TRUE(png.empty());
    EXPECT_EQ(c.mode, ParticleConfig::Mode::Gravity);
    EXPECT_EQ(c.positionType, ParticleConfig::PositionType::Relative);
    EXPECT_EQ(c.maxParticles, 150);
    // These comparisons are exact, so the text must be read to the very float that the literal
    // gives.
    EXPECT_EQ(c.duration, 0.4f);
    EXPECT_EQ(c.lifespan, 0.8f);
    EXPECT_EQ(c.lifespanVariance, 0.2f);
    EXPECT_EQ(c.angle, 90.0f);
    EXPECT_EQ(c.angleVariance, 360.0f);
    EXPECT_EQ(c.sourcePositionVariance, (Vec2{10, -4.5f}));
    EXPECT_EQ(c.startSize, 28.0f);
    EXPECT_EQ(c.startSizeVariance, 12.0f);
    EXPECT_EQ(c.endSize, 6.0f);
    EXPECT_EQ(c.endSizeVariance, 1.5f);
    EXPECT_EQ(c.startSpin, 15.0f);
    EXPECT_EQ(c.startSpinVariance, 5.0f);
    EXPECT_EQ(c.endSpin, -30.0f);
    EXPECT_EQ(c.endSpinVariance, 2.0f);
    EXPECT_EQ(c.startColor.r, 1.0f);
    EXPECT_EQ(c.startColor.g, 0.25f);
    EXPECT_EQ(c.startColor.b, 0.15f);
    EXPECT_EQ(c.startColor.a, 0.9f);
    EXPECT_EQ(c.startColorVariance.g, 0.6f);
    // Variances not written are none.
    EXPECT_EQ(c.startColorVariance.r, 0.0f);
    EXPECT_EQ(c.endColorVariance.r, 0.0f);
    EXPECT_EQ(c.endColor.r, 0.5f);
    EXPECT_EQ(c.endColor.a, 0.0f);
    EXPECT_EQ(c.endColorVariance.a, 0.3f);
    EXPECT_EQ(c.gravity, (Vec2{3, -150}));
    EXPECT_EQ(c.speed, 260.0f);
    EXPECT_EQ(c.speedVariance, 90.0f);
    EXPECT_EQ(c.radialAccel, -20.0f);
    EXPECT_EQ(c.radialAccelVariance, 4.0f);
    EXPECT_EQ(c.tangentialAccel, 7.0f);
    EXPECT_EQ(c.tangentialAccelVariance, 1.0f);
    // The definition carries the blend factors as plain OpenGL numbers, which must arrive as the
    // engine's named constants.
    EXPECT_EQ(c.blend.src, engine::blend::kSrcAlpha);
    EXPECT_EQ(c.blend.dst, engine::blend::kOne);
    EXPECT_EQ(c.textureFileName, "fW_Red.png");
}

TEST(ParticleConfigRead, ReadsARadiusDefinition) {
    // Numbers come here as <integer>, <real> and <string> elements, and all three must be read.
    // The whole number in emitterType is deliberately written as a <real>.
    const std::string text = definition({
        {"maxParticles", "<integer>40</integer>"},
        {"emitterType", "1"},
        {"maxRadius", "120"},
        {"maxRadiusVariance", "10"},
        {"minRadius", "5"},
        {"minRadiusVariance", "<string>2.5</string>"},
        {"rotatePerSecond", "180"},
        {"rotatePerSecondVariance", "30"},
        {"radialAccelerationVariance", "6"},
        {"finishParticleSize", "-1"},
    });
    ParticleConfig c;
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(engine::parseParticleConfig(bytesOf(text), c, png));
    EXPECT_EQ(c.mode, ParticleConfig::Mode::Radius);
    // The definition has no positionType, duration or blend keys, so this value, the endless
    // duration of -1 and the usual alpha blending are the defaults.
    EXPECT_EQ(c.positionType, ParticleConfig::PositionType::Free);
    EXPECT_EQ(c.maxParticles, 40);
    EXPECT_EQ(c.maxRadius, 120.0f);
    EXPECT_EQ(c.maxRadiusVariance, 10.0f);
    EXPECT_EQ(c.minRadius, 5.0f);
    EXPECT_EQ(c.minRadiusVariance, 2.5f);
    EXPECT_EQ(c.rotatePerSecond, 180.0f);
    EXPECT_EQ(c.rotatePerSecondVariance, 30.0f);
    // The key is spelled radialAccelerationVariance here and radialAccelVariance in the gravity
    // definition; both spellings fill the same field.
    EXPECT_EQ(c.radialAccelVariance, 6.0f);
    // The parser keeps the -1 as it is. Its meaning, keeping the start size, is applied only when
    // particles are made or moved.
    EXPECT_EQ(c.endSize, -1.0f);
    EXPECT_EQ(c.duration, -1.0f);
    EXPECT_EQ(c.blend.src, engine::blend::kSrcAlpha);
    EXPECT_EQ(c.blend.dst, engine::blend::kOneMinusSrcAlpha);
}

TEST(ParticleConfigRead, MalformedDefinitionsFailWithOneLogLine) {
    struct Case {
        std::string what;
        std::string text;
        std::string logged;
    };
    // Each map below is a good definition with one key spoiled, so the failure and its message can
    // only come from that key.
    Keys words = steadyKeys();
    words["gravityx"] = "<string>left</string>";
    Keys huge = steadyKeys();
    // A whole number, but far too many particles. It is refused with the same message as a
    // negative count.
    huge["maxParticles"] = "1e9";
    Keys negative = steadyKeys();
    negative["maxParticles"] = "-1";
    Keys emitter = steadyKeys();
    emitter["emitterType"] = "<integer>5</integer>";
    Keys position = steadyKeys();
    position["positionType"] = "<integer>3</integer>";
    Keys infinite = steadyKeys();
    // engine::parseDecimal accepts infinity as a word, but a definition must refuse it, since a
    // particle with infinite speed has no usable position.
    infinite["speed"] = "inf";
    Keys picture = steadyKeys();
    picture["textureFileName"] = "<integer>4</integer>";
    const Case cases[] = {
        {"bad XML", "<plist><dict><key>maxParticles</key>", "malformed XML"},
        {"empty", "", "no XML element"},
        {"an array", plistDoc("<array/>"), "not a particle definition"},
        {"no maxParticles", definition({{"speed", "3"}}), "not a particle definition"},
        {"a word for a number", definition(words), "\"gravityx\" is not a number"},
        {"too many particles", definition(huge), "\"maxParticles\" is not a whole number"},
        {"negative particles", definition(negative), "\"maxParticles\" is not a whole number"},
        {"unknown emitter", definition(emitter),
         "\"emitterType\" is not a whole number from 0 to 1"},
        {"unknown position type", definition(position), "\"positionType\""},
        {"infinite speed", definition(infinite), "\"speed\" is not a number"},
        {"picture name not text", definition(picture), "\"textureFileName\" is not text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleConfig config;
        // A marker value: if the parser wrote into the config before it found the fault, this
        // would turn into the 10 of steadyKeys or something else.
        config.maxParticles = 77;
        std::vector<std::uint8_t> png;
        LogRecorder log;
        EXPECT_FALSE(engine::parseParticleConfig(bytesOf(c.text), config, png));
        // Must stop the test on a mismatch, because the next line reads the first log line.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
        // Nothing of a bad definition is taken.
        EXPECT_EQ(config.maxParticles, 77);
    }
}

class ParticlesTest : public ::testing::Test {
  protected:
    // A scene has to be running before any system is added, since systems are simulated only
    // inside the running scene. The raw pointer is taken before the scene is moved into the
    // director.
    void SetUp() override {
        auto scene = engine::Scene::create();
        scene_ = scene.get();
        runtime.director().runWithScene(std::move(scene));
        folder.write("fx/dot.png", pngBytes(4, 4));
    }

    // A system of the keys, made from "fx/<name>" and added to the running scene.
    ParticleSystem* add(const Keys& keys, const std::string& name = "test.plist") {
        // The file has to be written before create, which reads it by the path inside the asset
        // folder. A second call with the same name overwrites the first definition.
        folder.write("fx/" + name, definition(keys));
        return scene_->addChild(ParticleSystem::create("fx/" + name));
    }

    // Declared before the runtime, which takes its path as the asset folder; it is also destroyed
    // after the runtime.
    TempFolder folder;
    engine::HeadlessRuntime runtime{{.assetFolders = {folder.str()}}};
    engine::Scene* scene_ = nullptr;
};

TEST_F(ParticlesTest, FindsItsPictureBesideTheDefinitionOrEmbedded) {
    // 6 by 3, unlike the 4 by 4 of dot.png, so the texture's size tells which of the two pictures
    // was used.
    const restest::Bytes png = pngBytes(6, 3);
    struct Case {
        std::string what;
        std::string fileName;
        std::string data;
        std::string texture;
        engine::Size size;
    };
    // Of a path from another machine only the last part counts, and it is looked up beside the
    // definition. In the case with gone.png the embedded picture is used and the missing file is
    // not even logged. Line breaks inside the base64 text are skipped.
    const Case cases[] = {
        {"beside", "<string>dot.png</string>", "", "fx/dot.png", {4, 4}},
        {"editor's own path",
         "<string>/Users/someone/Desktop/dot.png</string>",
         "",
         "fx/dot.png",
         {4, 4}},
        {"gzip base64",
         "<string/>",
         "<string>" + restest::base64(restest::deflated(png, true)) + "</string>",
         "fx/case.plist#embedded",
         {6, 3}},
        {"zlib base64 with line breaks",
         "<string>gone.png</string>",
         "<string>" + restest::base64(restest::deflated(png, false)).insert(8, "\n  ") +
             "</string>",
         "fx/case.plist#embedded",
         {6, 3}},
        {"plain PNG base64",
         "<string/>",
         "<string>" + restest::base64(png) + "</string>",
         "fx/case.plist#embedded",
         {6, 3}},
        {"data element",
         "<string/>",
         "<data>" + restest::base64(restest::deflated(png, true)) + "</data>",
         "fx/case.plist#embedded",
         {6, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The embedded cases share the texture name "fx/case.plist#embedded", so without clearing
        // the cache a later case could pass with the picture of an earlier one.
        engine::director().textureCache().removeAll();
        Keys keys = steadyKeys();
        keys["textureFileName"] = c.fileName;
        // Empty data means that the key is left out altogether, not written with an empty value.
        if (!c.data.empty()) keys["textureImageData"] = c.data;
        LogRecorder log;
        ParticleSystem* ps = add(keys, "case.plist");
        ASSERT_TRUE(ps->texture());
        EXPECT_EQ(ps->texture()->name(), c.texture);
        EXPECT_EQ(ps->texture()->size(), c.size);
        EXPECT_FALSE(ps->texture()->isStandIn());
        EXPECT_TRUE(ps->isActive());
        // The message after << is evaluated only if the check fails, and then there is a first
        // line to show.
        EXPECT_TRUE(log.lines.empty()) << log.lines[0];
        ps->removeFromParent();
        // One frame lets the removed system be freed before the next case begins.
        runtime.runFrames(1);
    }
}

TEST_F(ParticlesTest, ABrokenPictureStillGivesAWorkingEffect) {
    struct Case {
        std::string what;
        std::string fileName;
        std::string data;
        std::string logged;
    };
    // Each case loses its picture at a different step: finding the file, decoding the base64,
    // unpacking the data, or having no source at all. logged is a part of the message that names
    // that step.
    const Case cases[] = {
        {"missing file", "<string>gone.png</string>", "", "\"fx/gone.png\""},
        {"bad base64", "<string/>", "<string>@@@@</string>", "not valid base64"},
        {"damaged gzip", "<string/>",
         "<string>" + restest::base64(restest::bytesOf("\x1f\x8b\x08 not gzip")) + "</string>",
         "not a gzip-compressed or plain picture"},
        {"no picture at all", "<string/>", "", "has no picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::director().textureCache().removeAll();
        Keys keys = steadyKeys();
        keys["textureFileName"] = c.fileName;
        if (!c.data.empty()) keys["textureImageData"] = c.data;
        LogRecorder log;
        ParticleSystem* ps = add(keys, "case.plist");
        ASSERT_TRUE(ps->texture());
        EXPECT_TRUE(ps->texture()->isStandIn());
        EXPECT_TRUE(ps->isActive());
        EXPECT_GE(log.count(c.logged), 1) << (log.lines.empty() ? "" : log.lines[0]);
        // Ten births a second over ten frames, a sixth of a second, give at least one particle.
        runtime.runFrames(10);
        EXPECT_GT(ps->particles().size(), 0u);
        ps->removeFromParent();
        runtime.runFrames(1);
    }
}

TEST_F(ParticlesTest, AMissingOrMalformedDefinitionIsAnIdleSystem) {
    folder.write("fx/bad.plist", "<plist><dict><key>maxParticles</key>");
    for (const std::string file : {"fx/none.plist", "fx/bad.plist"}) {
        SCOPED_TRACE(file);
        LogRecorder log;
        ParticleSystem* ps = scene_->addChild(ParticleSystem::create(file));
        EXPECT_EQ(ps->file(), file);
        // The missing file and the malformed one are each reported once, with the path in quotes.
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("\"" + file + "\""), std::string::npos) << log.lines[0];
        EXPECT_FALSE(ps->isActive());
        EXPECT_EQ(ps->texture(), nullptr);
        runtime.runFrames(10);
        // Neither a reset nor a stop may wake or upset a system that has nothing to emit.
        ps->resetSystem();
        runtime.runFrames(10);
        ps->stopSystem();
        EXPECT_FALSE(ps->isActive());
        EXPECT_TRUE(ps->particles().empty());
    }
}

TEST_F(ParticlesTest, EmitsAtMaxOverLifespanWithinAPoolThatNeverGrows) {
    Keys keys = steadyKeys();
    keys["maxParticles"] = "<integer>120</integer>";
    // 120 particles over 2 seconds give the 60 births a second that the counts below rely on.
    keys["particleLifespan"] = "2";
    ParticleSystem* ps = add(keys);
    EXPECT_EQ(ps->anchorPoint(), (Vec2{0.5f, 0.5f}));
    EXPECT_TRUE(ps->isActive());
    EXPECT_TRUE(ps->particles().empty());

    // 60 a second: one a frame, give or take the rounding of the frame time.
    runtime.runFrames(30);
    EXPECT_NEAR(double(ps->particles().size()), 30.0, 1.0);
    // The address of the first particle. If it stays the same over 600 frames, five lifespans, the
    // storage was never reallocated, and the draw and update loops never pay for growth.
    const engine::Particle* pool = ps->particles().data();
    for (int i = 0; i < 600; ++i) {
        runtime.runFrames(1);
        ASSERT_LE(ps->particles().size(), 120u);
        ASSERT_EQ(ps->particles().data(), pool);
    }
    // By now births and deaths balance near the limit of 120; the slack of five covers the
    // rounding of frame times.
    EXPECT_GE(ps->particles().size(), 115u);
}

TEST_F(ParticlesTest, MovesParticlesUnderGravity) {
    Keys keys = steadyKeys();
    // One particle a frame; the first one born stays first while none has died.
    keys["maxParticles"] = "<integer>600</integer>";
    // 600 over 10 seconds is again 60 a second, and no particle reaches its end within the one
    // second of this test.
    keys["particleLifespan"] = "10";
    keys["speed"] = "60";
    keys["angle"] = "0";
    keys["gravityy"] = "-120";
    ParticleSystem* ps = add(keys);
    runtime.runFrames(1);
    ASSERT_EQ(ps->particles().size(), 1u);
    runtime.runFrames(59);
    ASSERT_EQ(ps->particles().size(), 60u);
    // A second of flight: 60 to the right, half of g t^2 down.
    const engine::Particle& p = ps->particles()[0];
    EXPECT_NEAR(p.pos.x, 60.0f, 0.5f);
    // The wide tolerance allows for moving in steps: adding gravity before each of 60 moves gives
    // 120 * (1 + 2 + ... + 60) / 3600 = 61 and not the exact 60.
    EXPECT_NEAR(p.pos.y, -60.0f, 2.5f);
    // dir holds the current velocity, so after one second it has gained the whole gravity of -120.
    EXPECT_NEAR(p.dir.y, -120.0f, 0.5f);
    // Counts down from the lifespan of 10.
    EXPECT_NEAR(p.timeToLive, 9.0f, 0.02f);
}

TEST_F(ParticlesTest, CirclesInRadiusMode) {
    const Keys keys = {{"maxParticles", "<integer>600</integer>"},
                       {"particleLifespan", "10"},
                       {"emitterType", "<integer>1</integer>"},
                       {"angle", "0"},
                       {"maxRadius", "100"},
                       {"minRadius", "0"},
                       {"rotatePerSecond", "90"},
                       {"textureFileName", "<string>dot.png</string>"}};
    ParticleSystem* ps = add(keys);
    runtime.runFrames(60);
    // Guards the access to the first particle, which is the oldest while none has died.
    ASSERT_EQ(ps->particles().size(), 60u);
    const engine::Particle& p = ps->particles()[0];
    // A second: a quarter turn, and a tenth of the way from the outer to the inner radius.
    EXPECT_NEAR(p.radius, 90.0f, 0.5f);
    // The position must lie on the circle that the particle's own radius describes, whatever the
    // angle.
    EXPECT_NEAR(std::hypot(p.pos.x, p.pos.y), p.radius, 1e-3f);
    // The definition gives degrees per second, while the particle keeps its angle in radians: 90
    // degrees after one second is pi / 2.
    EXPECT_NEAR(p.angle, float(M_PI / 2), 0.02f);
}

TEST_F(ParticlesTest, SizesAndColoursRunFromStartToFinish) {
    Keys keys = steadyKeys();
    keys["maxParticles"] = "<integer>60</integer>";
    keys["particleLifespan"] = "1";
    keys["startParticleSize"] = "20";
    // -1 stands for "same as the start size". Taken literally, it would shrink the particle to
    // about 9.5 by half its life.
    keys["finishParticleSize"] = "-1";
    keys["startColorAlpha"] = "1";
    keys["finishColorAlpha"] = "0";
    keys["startColorRed"] = "3";  // out of range: clamped to 1
    ParticleSystem* ps = add(keys);
    runtime.runFrames(30);
    // 60 births a second for half a second. The first particle is then half-way through its life
    // of one second.
    ASSERT_EQ(ps->particles().size(), 30u);
    const engine::Particle& p = ps->particles()[0];
    EXPECT_EQ(p.size, 20.0f);
    // Alpha runs from 1 to 0, so half-way it is 0.5. One frame changes it by about 0.017, and the
    // tolerance allows a little under two frames.
    EXPECT_NEAR(p.color.a, 0.5f, 0.03f);
    EXPECT_EQ(p.color.r, 1.0f);
}

TEST_F(ParticlesTest, StopsAfterItsDurationAndDrains) {
    Keys keys = steadyKeys();
    keys["maxParticles"] = "<integer>60</integer>";
    // 60 over half a second is 120 births a second, so the quarter second of emission makes about
    // 30 particles.
    keys["particleLifespan"] = "0.5";
    keys["duration"] = "0.25";
    ParticleSystem* ps = add(keys);
    runtime.runFrames(15);
    EXPECT_TRUE(ps->isActive());
    // 15 frames are exactly the 0.25 seconds of the duration; two more take the elapsed time
    // clearly past it.
    runtime.runFrames(2);
    EXPECT_FALSE(ps->isActive());
    const std::size_t made = ps->particles().size();
    EXPECT_GT(made, 25u);
    runtime.runFrames(1);
    EXPECT_LE(ps->particles().size(), made);
    // Half a second, a full lifespan, so even the particle born last has died.
    runtime.runFrames(30);
    EXPECT_TRUE(ps->particles().empty());

    // A sparkle burst: reset starts the whole effect again.
    ps->resetSystem();
    // Reset must also set the elapsed time back, or the system would count as finished again at
    // once.
    EXPECT_TRUE(ps->isActive());
    runtime.runFrames(10);
    EXPECT_GT(ps->particles().size(), 0u);
}

TEST_F(ParticlesTest, StopAndReset) {
    ParticleSystem* ps = add(steadyKeys());
    runtime.runFrames(30);
    // About five: 10 births a second for half a second.
    const std::size_t live = ps->particles().size();
    ASSERT_GT(live, 0u);

    ps->stopSystem();
    EXPECT_FALSE(ps->isActive());
    // Stopping ends the births only; the live particles play out their remaining time.
    runtime.runFrames(1);
    EXPECT_LE(ps->particles().size(), live);
    runtime.runFrames(60);
    EXPECT_TRUE(ps->particles().empty());
    // A further second shows that nothing is born after the system has drained.
    runtime.runFrames(60);
    EXPECT_TRUE(ps->particles().empty());

    runtime.runFrames(1);
    ps->resetSystem();
    EXPECT_TRUE(ps->isActive());
    EXPECT_TRUE(ps->particles().empty());
    runtime.runFrames(12);
    // 12 frames at 10 births a second give 2. The two seconds spent stopped must not be made up
    // for, which would fill the system at once.
    EXPECT_NEAR(double(ps->particles().size()), 2.0, 1.0);

    // Reset clears live particles at once.
    runtime.runFrames(30);
    ASSERT_GT(ps->particles().size(), 0u);
    ps->resetSystem();
    EXPECT_TRUE(ps->particles().empty());
}

TEST_F(ParticlesTest, SimulatesOnlyWhileInTheRunningScene) {
    folder.write("fx/test.plist", definition(steadyKeys()));
    auto ps = ParticleSystem::create("fx/test.plist");
    // Taken before the pointer is moved into the scene; the node stays the same object, so it can
    // be watched before and after.
    ParticleSystem* raw = ps.get();
    runtime.runFrames(30);
    EXPECT_TRUE(raw->particles().empty());
    // The 30 frames before this must leave no trace. From here the same number of frames gives
    // about five particles.
    scene_->addChild(std::move(ps));
    runtime.runFrames(30);
    EXPECT_GT(raw->particles().size(), 0u);
}

TEST_F(ParticlesTest, FreeParticlesRememberWhereTheyWereBorn) {
    Keys keys = steadyKeys();
    keys["maxParticles"] = "<integer>60</integer>";
    // 0 is the Free type, where a particle keeps the place it was born at instead of following the
    // emitter.
    keys["positionType"] = "<integer>0</integer>";
    auto holder = engine::Node::create();
    holder->setPosition(100, 50);
    engine::Node* parent = scene_->addChild(std::move(holder));
    folder.write("fx/free.plist", definition(keys));
    ParticleSystem* ps = parent->addChild(ParticleSystem::create("fx/free.plist"));
    // The birth place is the sum over the parents: (100, 50) + (10, 20) = (110, 70). After the
    // move below it is (400, 450).
    ps->setPosition(10, 20);
    runtime.runFrames(10);
    ASSERT_GT(ps->particles().size(), 0u);
    // Only 20 frames run in all, less than the lifespan of one second, so these early particles
    // are still alive at the end.
    const std::size_t early = ps->particles().size();
    ps->setPosition(300, 400);
    runtime.runFrames(10);
    std::size_t atOld = 0;
    std::size_t atNew = 0;
    for (const engine::Particle& p : ps->particles()) {
        if (p.startPos == (Vec2{110, 70})) ++atOld;
        if (p.startPos == (Vec2{400, 450})) ++atNew;
    }
    // No early particle was dragged along by the move, and the next check shows that none was born
    // at a third place.
    EXPECT_EQ(atOld, early);
    EXPECT_EQ(atOld + atNew, ps->particles().size());
    EXPECT_GT(atNew, 0u);
}

// The positions of every particle after a few frames of a fresh runtime.
std::vector<Vec2> runOnce(std::vector<int>& gameNumbers) {
    TempFolder folder;
    // Folder, runtime and scene are all new in each call and the seed is fixed, so two calls can
    // differ only through state left over from the first.
    engine::HeadlessRuntime runtime{{.assetFolders = {folder.str()}, .seed = 5}};
    auto scene = engine::Scene::create();
    engine::Scene* s = scene.get();
    runtime.director().runWithScene(std::move(scene));
    Keys keys = steadyKeys();
    keys["maxParticles"] = "<integer>50</integer>";
    keys["angleVariance"] = "180";
    keys["speed"] = "100";
    keys["speedVariance"] = "50";
    folder.write("fx/r.plist", definition(keys));
    ParticleSystem* ps = s->addChild(ParticleSystem::create("fx/r.plist"));
    runtime.runFrames(20);
    std::vector<Vec2> out;
    for (const engine::Particle& p : ps->particles()) out.push_back(p.pos);
    // Drawn after the particles have run: had they used the game's generator, these numbers would
    // be shifted.
    for (int i = 0; i < 5; ++i) gameNumbers.push_back(engine::randomInt(0, 1000000));
    return out;
}

TEST(ParticleRandomness, ReplaysTheSameAndLeavesTheGamesNumbersAlone) {
    std::vector<int> first;
    std::vector<int> second;
    const std::vector<Vec2> a = runOnce(first);
    const std::vector<Vec2> b = runOnce(second);
    ASSERT_FALSE(a.empty());
    // Holds only if the particles' own random numbers also start from the same state in every new
    // runtime.
    EXPECT_EQ(a, b);
    // The spread is real, not one point.
    EXPECT_NE(a.front(), a.back());
    // The game's sequence is the one of its seed, as if no particles ran.
    engine::seedRandom(5);
    std::vector<int> expected;
    for (int i = 0; i < 5; ++i) expected.push_back(engine::randomInt(0, 1000000));
    EXPECT_EQ(first, expected);
}

}  // namespace
