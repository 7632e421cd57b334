// A window's pictures: decoded pixels are let go once uploaded, and the textures of screens no
// longer shown stay within their bound however often the screens come back.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/backends/sdl/pictures.h"
#include "engine/backends/sdl/render.h"
#include "engine/engine.h"
#include "engine/headless.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 100;
constexpr std::size_t kPictureBytes = std::size_t(kSide) * kSide * 4;
constexpr int kLargeSide = 600;

std::atomic<int> gDecodes{0};

// Counts decodes; the pixels are plain white at the header's size.
bool countingDecoder(std::span<const std::uint8_t> bytes, engine::Image& out) {
    ++gDecodes;
    if (!engine::readPngSize(bytes, out.width, out.height)) return false;
    out.rgba.assign(std::size_t(out.width) * std::size_t(out.height) * 4, 255);
    return true;
}

class PictureUploadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dalewick-uploads-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        for (const char* name : {"a1.png", "a2.png", "b1.png", "c1.png", "c2.png", "c3.png"}) {
            // The c pictures are each over a frame's share of uploads of an incoming screen.
            const int side = name[0] == 'c' ? kLargeSide : kSide;
            SDL_Surface* s =
                SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
            ASSERT_NE(s, nullptr);
            SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 40, 255));
            ASSERT_EQ(IMG_SavePNG(s, (dir_ / name).c_str()), 0);
            SDL_FreeSurface(s);
        }
        engine::HeadlessOptions options;
        options.assetFolders = {dir_.string()};
        runtime_ = std::make_unique<engine::HeadlessRuntime>(options);
        engine::setImageDecoder(&countingDecoder);
        gDecodes = 0;
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 960, 640, 32, SDL_PIXELFORMAT_RGBA32);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr);
    }
    void TearDown() override {
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
        runtime_.reset();
        engine::sdl::installImageDecoder();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    engine::Director& director() { return runtime_->director(); }

    // Shows a screen of the named pictures side by side and lets one frame pass.
    void show(const std::vector<std::string>& pictures) {
        auto scene = engine::Scene::create();
        float x = 100;
        for (const auto& name : pictures) {
            scene->addChild(engine::Sprite::create(name))->setPosition(x, 320);
            x += 150;
        }
        if (director().runningScene()) {
            director().replaceScene(std::move(scene));
        } else {
            director().runWithScene(std::move(scene));
        }
        runtime_->runFrames(1);
    }
    const engine::Texture* texture(const char* name) {
        return director().textureCache().textureForFile(name);
    }

    fs::path dir_;
    std::unique_ptr<engine::HeadlessRuntime> runtime_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// Drawn for a screenshot, a picture's pixels stay decoded for the next one; drawn in a window,
// they are then held only by the texture.
TEST_F(PictureUploadsTest, DecodedPixelsAreLetGoOnlyByALeanRenderer) {
    for (const bool lean : {false, true}) {
        SCOPED_TRACE(lean ? "lean" : "screenshot");
        engine::sdl::FrameRenderer frame(renderer_);
        if (lean) frame.keepLean(kPictureBytes);
        show({"a1.png", "a2.png"});
        gDecodes = 0;
        for (int k = 0; k < 3; ++k) frame.drawFrame(director());
        EXPECT_EQ(frame.uploadedBytes(), 2 * kPictureBytes);
        const int drawn = gDecodes;
        EXPECT_EQ(drawn, lean ? 0 : 2);  // the screenshot's pixels were still there
        texture("a1.png")->image();
        EXPECT_EQ(gDecodes - drawn, lean ? 1 : 0);
    }
}

// Screens shown in turn keep the textures of the screen left only up to the bound; those let
// go are decoded again on the way back, and nothing grows over the rounds.
TEST_F(PictureUploadsTest, TexturesOfScreensLeftStayWithinTheBound) {
    engine::sdl::FrameRenderer frame(renderer_);
    frame.keepLean(kPictureBytes);
    show({"a1.png", "a2.png"});
    frame.drawFrame(director());
    EXPECT_EQ(gDecodes, 2);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        show({"b1.png"});
        frame.drawFrame(director());
        // b1 and one of a1, a2: the other goes over the bound.
        EXPECT_EQ(frame.uploadedTextures(), 2u);
        EXPECT_EQ(frame.uploadedBytes(), 2 * kPictureBytes);
        show({"a1.png", "a2.png"});
        frame.drawFrame(director());
        // a1, a2 and b1, which fits the bound.
        EXPECT_EQ(frame.uploadedTextures(), 3u);
        EXPECT_EQ(frame.uploadedBytes(), 3 * kPictureBytes);
        // b1 once, then the one of a1, a2 let go, every round.
        EXPECT_EQ(gDecodes, 4 + round);
    }
}

// The pictures of a screen coming in through a transition go up a few a frame on a live window,
// not all in the one frame that finds them decoded; a screenshot waits for all of them.
TEST_F(PictureUploadsTest, AnIncomingScreensPicturesGoUpOverSeveralFrames) {
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "window" : "screenshot");
        engine::sdl::FrameRenderer frame(renderer_);
        frame.setSkipUndecoded(live);
        show({"a1.png"});
        frame.drawFrame(director());
        const std::size_t before = frame.uploadedTextures();
        auto next = engine::Scene::create();
        for (const char* name : {"c1.png", "c2.png", "c3.png"})
            next->addChild(engine::Sprite::create(name))->setPosition(480, 320);
        frame.prepareAhead(*next);
        director().replaceScene(std::move(next), engine::TransitionKind::CrossFade, 1.0f);
        // Decoded by now on any machine but the slowest, which only makes the frames below
        // find fewer pictures ready.
        SDL_Delay(200);
        std::size_t shown = before;
        for (int k = 0; k < 90; ++k) {
            runtime_->runFrames(1);
            frame.drawFrame(director());
            const std::size_t now = frame.uploadedTextures();
            if (!live) {
                EXPECT_TRUE(now == before || now == before + 3) << "frame " << k;
            } else if (director().transition()) {
                EXPECT_LE(now, shown + 1) << "frame " << k;
            }
            shown = now;
        }
        EXPECT_EQ(director().transition(), nullptr);
        EXPECT_EQ(shown, before + 3);
    }
}

// A screen prepared once more after its pictures were let go (or a new screen made where a
// prepared one was) has them decoded and uploaded ahead again, not in its first frame.
TEST_F(PictureUploadsTest, AScreenPreparedAgainIsDecodedAheadAgain) {
    engine::sdl::FrameRenderer frame(renderer_);
    frame.keepLean(0);
    auto next = engine::Scene::create();
    next->addChild(engine::Sprite::create("b1.png"))->setPosition(480, 320);
    const Uint64 later = SDL_GetPerformanceCounter() + 60 * SDL_GetPerformanceFrequency();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Another screen shows, and the textures it does not use go.
        show({round == 0 ? "a1.png" : "a2.png"});
        frame.drawFrame(director());
        EXPECT_EQ(frame.uploadedTextures(), 1u);
        frame.prepareAhead(*next);
        frame.finishAhead(later);
        EXPECT_EQ(frame.uploadedTextures(), 2u);
    }
}

}  // namespace
