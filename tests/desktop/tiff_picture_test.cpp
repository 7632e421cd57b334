// TIFF pictures on the desktop: drawn with straight alpha, and a particle editor's definition
// bursting with its own embedded picture in a screenshot.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/headless.h"
#include "engine/particles.h"
#include "engine/screenshot.h"
#include "tests/engine/resource_files.h"
#include "tests/support/tiff_fixture.h"

namespace {

namespace fs = std::filesystem;
using tifftest::Bytes;
using tifftest::TiffSpec;

// Generated picture and definition files go into a temporary folder, a headless runtime draws a
// scene from them, and the colours are read back out of a saved screenshot. A test writes its
// files first, then adds nodes to scene_, runs frames and only then samples with shotAt(). Folder,
// runtime and scene are made anew for each test.
class TiffOnScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name together keep tests running at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("dalewick-tiff-shots-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        runtime_ = std::make_unique<engine::HeadlessRuntime>(
            engine::HeadlessOptions{.assetFolders = {dir_.string()}});
        auto scene = engine::Scene::create();
        // Taken before the move below, which leaves scene empty.
        scene_ = scene.get();
        runtime_->director().runWithScene(std::move(scene));
    }
    void TearDown() override {
        // The runtime goes before the folder it was given for its assets.
        runtime_.reset();
        std::error_code ec;
        // The error_code overload doesn't throw, so a failed clean-up doesn't fail the test.
        fs::remove_all(dir_, ec);
    }
    void write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before anything reads it. It creates no folders.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    void write(const std::string& name, const Bytes& bytes) {
        write(name, std::string(bytes.begin(), bytes.end()));
    }

    // The screenshot's colour at a design-space point (y up).
    std::array<int, 3> shotAt(int x, int y) {
        const fs::path file = dir_ / "shot.png";
        std::string error;
        EXPECT_TRUE(engine::saveScreenshot(file.string(), error)) << error;
        SDL_Surface* loaded = IMG_Load(file.c_str());
        EXPECT_NE(loaded, nullptr);
        // No real channel is -1, and the expectation above has already recorded the failure.
        if (!loaded) return {-1, -1, -1};
        // RGBA32 means the byte order R, G, B, A on any machine, so px[0] to px[2] are red, green
        // and blue.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        // Rows count from the top and y from the bottom of a 640-high picture: y 320 is row 319.
        // The pitch is in bytes and may exceed the width times 4.
        const auto* px = static_cast<const Uint8*>(s->pixels) + (639 - y) * s->pitch + x * 4;
        const std::array<int, 3> c{px[0], px[1], px[2]};
        SDL_FreeSurface(s);
        return c;
    }

    fs::path dir_;
    std::unique_ptr<engine::HeadlessRuntime> runtime_;
    engine::Scene* scene_ = nullptr;
};

// Half-transparent red over the black screen: straight alpha gives half red; a decoder that
// handed back premultiplied colour as straight would give a quarter.
TEST_F(TiffOnScreenTest, HalfTransparentPixelsBlendWithStraightAlpha) {
    struct Case {
        const char* what;
        TiffSpec spec;
    };
    TiffSpec straight{100, 50, 4, true, COMPRESSION_LZW, EXTRASAMPLE_UNASSALPHA};
    straight.solid = std::array<std::uint8_t, 4>{255, 0, 0, 128};
    TiffSpec premultiplied = straight;
    premultiplied.bigEndian = false;
    premultiplied.alpha = EXTRASAMPLE_ASSOCALPHA;
    const Case cases[] = {{"straight alpha, big-endian", straight},
                          {"premultiplied alpha, little-endian", premultiplied}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // TIFF bytes under a .png name: the extension can't tell the loader the format.
        const std::string name = std::string(c.what) + ".png";
        write(name, tifftest::tiffBytes(c.spec));
        // A sprite left from the previous case would shine through: 128 + 128 * 127 / 255 is about
        // 192, not 128.
        scene_->removeAllChildren();
        engine::Sprite* sprite = scene_->addChild(engine::Sprite::create(name));
        sprite->setPosition({480, 320});
        ASSERT_FALSE(sprite->texture()->isStandIn());
        runtime_->runFrames(1);
        const std::array<int, 3> at = shotAt(480, 320);
        // 255 * 128 / 255 = 128 over black; alpha applied twice would give about 64.
        EXPECT_NEAR(at[0], 128, 3);
        EXPECT_LE(at[1], 2);
        EXPECT_LE(at[2], 2);
    }
}

// A definition as a particle editor saves it, dropped in as the sparkle: red particles of its
// own picture, not the stand-in box (magenta, black and white).
TEST_F(TiffOnScreenTest, AnEditorsSparkleBurstsWithItsOwnPicture) {
    TiffSpec spec{32, 32, 4, true, COMPRESSION_NONE};
    spec.solid = std::array<std::uint8_t, 4>{255, 0, 0, 255};
    // Zero speed and equal start and finish sizes keep the particles large and near the sampled
    // point. No fW_Red.png is written, so the picture has to come from the embedded data.
    const std::string keys =
        "<key>maxParticles</key><real>50</real><key>particleLifespan</key><real>5</real>"
        "<key>duration</key><real>-1</real><key>speed</key><real>0</real>"
        "<key>startParticleSize</key><real>64</real><key>finishParticleSize</key><real>64</real>"
        "<key>blendFuncSource</key><integer>770</integer>"
        "<key>blendFuncDestination</key><integer>1</integer>"
        "<key>textureFileName</key><string>fW_Red.png</string>"
        "<key>textureImageData</key><string>" +
        restest::base64(restest::deflated(tifftest::tiffBytes(spec), true)) + "</string>";
    // Without this folder the stream in write() would fail to open and silently write nothing.
    fs::create_directories(dir_ / "Sounds");
    write("Sounds/fW_Red.plist", restest::plistDoc("<dict>" + keys + "</dict>"));
    engine::ParticleSystem* ps =
        scene_->addChild(engine::ParticleSystem::create("Sounds/fW_Red.plist"));
    ps->setPosition({480, 320});
    ASSERT_FALSE(ps->texture()->isStandIn());
    runtime_->runFrames(30);
    ASSERT_GT(ps->particles().size(), 0u);
    const std::array<int, 3> at = shotAt(480, 320);
    EXPECT_GT(at[0], 200);
    EXPECT_LT(at[1], 60);
    EXPECT_LT(at[2], 60);
}

}  // namespace
