// A window's pictures: decoded pixels are let go once uploaded, and the textures of screens no
// longer shown stay within their bound however often the screens come back.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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

// Pixels that differ in every channel, so a colour swapped or a row shifted shows: the
// pictures 130 pixels high have a see-through 64-pixel square at the top left and half
// see-through pixels, the others are opaque.
bool patternDecoder(std::span<const std::uint8_t> bytes, engine::Image& out) {
    ++gDecodes;
    if (!engine::readPngSize(bytes, out.width, out.height)) return false;
    const bool seeThrough = out.height == 130;
    out.rgba.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            std::uint8_t* p = &out.rgba[(std::size_t(y) * std::size_t(out.width) + x) * 4];
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y * 3);
            p[2] = std::uint8_t(x * 5 + y);
            p[3] = !seeThrough ? 255 : x < 64 && y < 64 ? 0 : std::uint8_t(100 + x % 100);
        }
    }
    return true;
}

class PictureUploadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dalewick-uploads-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        for (const char* name :
             {"a1.png", "a2.png", "b1.png", "c1.png", "c2.png", "c3.png", "p1.png", "p2.png"}) {
            // The c pictures are each over a frame's share of uploads of an incoming screen.
            const int side = name[0] == 'c' ? kLargeSide : kSide;
            // The p pictures are for patternDecoder: p1 has see-through parts, p2 none.
            const int w = name[0] == 'p' ? 200 : side;
            const int h = name[0] == 'p' ? (name[1] == '1' ? 130 : 131) : side;
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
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

// On a live window, a frame of a transition makes no texture for the incoming screen's
// pictures: only one made in the time left after the frame before goes up in it, the rest then.
TEST_F(PictureUploadsTest, ATransitionsFramesMakeNoTextures) {
    engine::sdl::FrameRenderer frame(renderer_);
    frame.setSkipUndecoded(true);
    show({"a1.png"});
    frame.drawFrame(director());
    auto next = engine::Scene::create();
    for (const char* name : {"c1.png", "c2.png", "c3.png", "b1.png"})
        next->addChild(engine::Sprite::create(name))->setPosition(480, 320);
    frame.prepareAhead(*next);
    director().replaceScene(std::move(next), engine::TransitionKind::CrossFade, 1.0f);
    SDL_Delay(200);
    const Uint64 freq = SDL_GetPerformanceFrequency();
    for (int k = 0; k < 90; ++k) {
        runtime_->runFrames(1);
        const bool moving = director().transition() != nullptr;
        const std::uint64_t made = frame.work().pictures.made;
        frame.drawFrame(director());
        if (moving) {
            EXPECT_EQ(frame.work().pictures.made, made) << "frame " << k;
        }
        // Little time left after the first frames: at most a texture made, none uploaded.
        frame.finishAhead(SDL_GetPerformanceCounter() + (k < 3 ? freq / 1000000 : freq));
    }
    EXPECT_EQ(director().transition(), nullptr);
    EXPECT_EQ(frame.uploadedTextures(), 5u);
}

// A screen asked for while a frame is made and replaced by another before that frame is on the
// window is given up, not waited for (a hang here is caught by the test's timeout): none of its
// pictures is decoded, and the other's are.
TEST_F(PictureUploadsTest, AScreenReplacedWhileAFrameIsMadeIsNotWaitedFor) {
    engine::sdl::FrameRenderer frame(renderer_);
    show({"a1.png"});
    frame.drawFrame(director());
    gDecodes = 0;
    auto first = engine::Scene::create();
    for (const char* name : {"c1.png", "c2.png", "c3.png"})
        first->addChild(engine::Sprite::create(name))->setPosition(480, 320);
    auto second = engine::Scene::create();
    second->addChild(engine::Sprite::create("b1.png"))->setPosition(480, 320);
    engine::sdl::beginFrameWork(std::chrono::hours(1));
    frame.prepareAhead(*first);
    frame.prepareAhead(*second);
    EXPECT_EQ(gDecodes, 0);
    engine::sdl::endFrameWork();
    frame.finishAhead(SDL_GetPerformanceCounter() + 60 * SDL_GetPerformanceFrequency());
    EXPECT_EQ(gDecodes, 1);
    EXPECT_EQ(frame.uploadedTextures(), 2u);
}

// A screen shown without a transition whose pictures were not asked for ahead (added after it
// was, or let go since) waits for them on a live window: they are decoded on workers and go up
// in the time left after frames, and its first frame uploads none.
TEST_F(PictureUploadsTest, AScreenShownWithPicturesNotReadAheadWaitsForThem) {
    engine::sdl::FrameRenderer frame(renderer_);
    frame.setSkipUndecoded(true);
    show({"a1.png"});
    // The first screen's pictures go up before its first frame, as the player has them.
    frame.preload(*director().runningScene());
    ASSERT_TRUE(frame.readyToShow(director()));
    frame.drawFrame(director());
    show({"c1.png", "c2.png", "b1.png"});
    int held = 0;
    while (!frame.readyToShow(director()) && held < 500) {
        ++held;
        frame.finishAhead(SDL_GetPerformanceCounter() + SDL_GetPerformanceFrequency() / 100);
    }
    EXPECT_GT(held, 0);
    ASSERT_LT(held, 500);
    const std::uint64_t uploads = frame.work().pictures.uploads;
    frame.drawFrame(director());
    EXPECT_EQ(frame.work().pictures.uploads, uploads);
    EXPECT_EQ(frame.uploadedTextures(), 4u);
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

namespace {

// The texels of an uploaded texture, as straight RGBA rows.
std::vector<std::uint8_t> texels(SDL_Renderer* renderer, SDL_Surface* surface,
                                 const engine::sdl::Upload& up) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    SDL_SetTextureBlendMode(up.texture, SDL_BLENDMODE_NONE);
    const SDL_Rect all{0, 0, up.width, up.height};
    SDL_RenderCopy(renderer, up.texture, nullptr, &all);
    SDL_SetTextureBlendMode(up.texture, SDL_BLENDMODE_BLEND);
    SDL_RenderFlush(renderer);
    std::vector<std::uint8_t> out;
    const auto* px = static_cast<const std::uint8_t*>(surface->pixels);
    for (int y = 0; y < up.height; ++y) {
        const std::uint8_t* row = px + std::size_t(y) * std::size_t(surface->pitch);
        out.insert(out.end(), row, row + std::size_t(up.width) * 4);
    }
    return out;
}

}  // namespace

// However a picture reaches its upload (decoded there, or ahead on worker threads for the first
// screen, an incoming one or a screen shown at once), the texture holds the same texels with the
// same opacity and see-through squares, the decoded copy is let go, and a texture dropped and
// uploaded again is the same once more.
TEST_F(PictureUploadsTest, PicturesDecodedAheadGoUpAsThoseDecodedAtTheUpload) {
    engine::setImageDecoder(&patternDecoder);
    enum class Path { AtUpload, FirstScreen, Incoming, ShownAtOnce };
    const std::pair<Path, const char*> paths[] = {{Path::AtUpload, "at the upload"},
                                                  {Path::FirstScreen, "first screen"},
                                                  {Path::Incoming, "incoming screen"},
                                                  {Path::ShownAtOnce, "shown at once"}};
    for (const char* name : {"p1.png", "p2.png"}) {
        std::vector<std::uint8_t> expected;
        for (const auto& [path, what] : paths) {
            SCOPED_TRACE(std::string(name) + ", " + what);
            const engine::Texture* t = texture(name);
            // A second picture, as a screen has several (one alone is decoded at the upload).
            auto scene = engine::Scene::create();
            scene->addChild(engine::Sprite::create(name));
            scene->addChild(engine::Sprite::create("a1.png"));
            // Each way starts from a picture not decoded and never uploaded.
            for (const char* n : {name, "a1.png"}) {
                texture(n)->takeImage();
                texture(n)->backendData.reset();
            }
            engine::sdl::PictureUploads uploads(renderer_);
            uploads.setReleaseDecoded(true);
            gDecodes = 0;
            if (path == Path::FirstScreen) engine::sdl::decodeTreeInBackground(*scene).get();
            if (path == Path::Incoming) {
                uploads.prepareAhead(*scene);
                uploads.finishAhead(SDL_GetPerformanceCounter() +
                                    60 * SDL_GetPerformanceFrequency());
            }
            if (path == Path::ShownAtOnce) uploads.decodeAhead(scene.get());
            const engine::sdl::Upload up = uploads.upload(t);
            ASSERT_NE(up.texture, nullptr);
            EXPECT_EQ(gDecodes, path == Path::AtUpload ? 1 : 2);
            EXPECT_EQ(up.width, 200);
            EXPECT_EQ(up.height, name[1] == '1' ? 130 : 131);
            EXPECT_EQ(up.opaque, name[1] == '2');
            if (name[1] == '1') {
                // 4 by 3 squares; only the top left one shows nothing.
                ASSERT_NE(up.shownTiles, nullptr);
                EXPECT_EQ(*up.shownTiles,
                          (std::vector<std::uint8_t>{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
            } else {
                EXPECT_EQ(up.shownTiles, nullptr);
            }
            const std::vector<std::uint8_t> got = texels(renderer_, surface_, up);
            // Let go once uploaded: asking for the pixels decodes them again.
            const int before = gDecodes;
            const engine::Image& decoded = t->image();
            EXPECT_EQ(gDecodes, before + 1);
            EXPECT_EQ(got, decoded.rgba);
            if (expected.empty()) expected = got;
            EXPECT_EQ(got, expected);
            // Dropped (its screen gone, no budget) and uploaded again: the same texels.
            uploads.trim({}, 0);
            EXPECT_EQ(uploads.size(), 0u);
            const engine::sdl::Upload again = uploads.upload(t);
            ASSERT_NE(again.texture, nullptr);
            EXPECT_EQ(again.opaque, up.opaque);
            EXPECT_EQ(texels(renderer_, surface_, again), expected);
        }
    }
}
