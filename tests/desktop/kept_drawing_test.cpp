// A window's drawing kept from frame to frame: every frame, transitions, overlays and a resized
// window included, has the very pixels of a frame drawn whole, while a frame in which little
// moved redraws little.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/sdl/pictures.h"
#include "engine/backends/sdl/render.h"
#include "engine/engine.h"
#include "engine/headless.h"
#include "scenes/navigation/main_scene.h"
#include "scenes/navigation/selection_scene.h"
#include "scenes/screens.h"

namespace {

// The window's own pixel format under X.
constexpr Uint32 kFormat = SDL_PIXELFORMAT_RGB888;

// "" when two outputs' pixels are the same, else the first pixel where they differ.
std::string compare(const Uint32* a, const Uint32* b, int w, int h) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int k = y * w + x;
            if ((a[k] ^ b[k]) & 0xffffff) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
            }
        }
    }
    return "";
}

// A picture made of the surface's pixels, as a pack's PNG file would give them.
std::unique_ptr<engine::Texture> pictureOf(SDL_Surface* s, const char* name) {
    std::vector<std::uint8_t> png(std::size_t(s->w) * std::size_t(s->h) * 4 + (1 << 16));
    SDL_RWops* rw = SDL_RWFromMem(png.data(), int(png.size()));
    EXPECT_EQ(IMG_SavePNG_RW(s, rw, 0), 0);
    png.resize(std::size_t(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    return std::make_unique<engine::Texture>(name, png, s->w, s->h, false);
}

// Shapes of an overlay such as the grown-up gate, drawn over the frame.
void drawOverlay(engine::OverlayCanvas& canvas, float shift) {
    canvas.fillRect({0, 0, 960, 640}, {0, 0, 0, 120});
    canvas.fillRect({300 + shift, 200, 360, 240}, {250, 245, 230, 255});
    canvas.fillCircle({480 + shift, 320}, 50, {40, 160, 90, 200});
    canvas.fillArc({480, 320}, 60, 72, 0.3f + shift / 100.0f, {230, 120, 40, 255});
    canvas.drawLine({320, 220}, {640 + shift, 420}, 6, {20, 20, 20, 255});
}

// Moving things of every kind the drawing has, over a screen: a picture turning and growing,
// one mirrored upside down (drawn as triangles), one fading, and a burst of particles.
struct Visitors {
    engine::Sprite* turning = nullptr;
    engine::Sprite* mirrored = nullptr;
    engine::Sprite* fading = nullptr;

    explicit Visitors(engine::Node& scene) {
        turning = scene.addChild(engine::Sprite::create("arrow.png"));
        mirrored = scene.addChild(engine::Sprite::create("home.png"));
        fading = scene.addChild(engine::Sprite::create("home.png"));
        engine::ParticleSystem* burst =
            scene.addChild(engine::ParticleSystem::create("particle.plist"));
        burst->setPosition(700, 200);
        move(0);
    }
    void move(int frame) {
        const float f = float(frame);
        turning->setPosition(150 + f * 4, 450);
        turning->setRotation(f * 7);
        turning->setScale(1.0f + f / 60.0f, 1.0f + f / 120.0f);
        mirrored->setPosition(500, 120 + f * 2);
        mirrored->setScaleY(-0.8f);
        fading->setPosition(800 - f * 3, 500);
        fading->setOpacity(std::uint8_t(255 - (frame * 3) % 256));
    }
};

// One output drawn the plain way and one kept from frame to frame, side by side.
class TwoOutputs {
  public:
    explicit TwoOutputs(bool lean = false) {
        for (int k = 0; k < 2; ++k) {
            surface_[k] = SDL_CreateRGBSurfaceWithFormat(0, 960, 640, 32, kFormat);
            renderer_[k] = SDL_CreateSoftwareRenderer(surface_[k]);
            frame_[k] = std::make_unique<engine::sdl::FrameRenderer>(renderer_[k]);
        }
        frame_[1]->keepDrawing(kFormat);
        if (lean) frame_[1]->keepLean(0);
    }
    ~TwoOutputs() {
        for (int k = 0; k < 2; ++k) {
            frame_[k].reset();
            SDL_DestroyRenderer(renderer_[k]);
            SDL_FreeSurface(surface_[k]);
        }
    }
    TwoOutputs(const TwoOutputs&) = delete;
    TwoOutputs& operator=(const TwoOutputs&) = delete;

    // Draws the frame on both, with an overlay above when overlayShift is not negative; "" when
    // their pixels are the same, else where they differ.
    std::string draw(engine::Director& director, float overlayShift = -1) {
        const auto* kept = static_cast<const Uint32*>(surface_[1]->pixels);
        before_.assign(kept, kept + 960 * 640);
        std::string outside;
        for (int k = 0; k < 2; ++k) {
            frame_[k]->drawFrame(director);
            if (overlayShift >= 0) drawOverlay(*frame_[k], overlayShift);
            SDL_RenderPresent(renderer_[k]);
            if (k == 1) outside = changedOutsideParts();
            // The time left after a frame, as the player gives it.
            frame_[k]->finishAhead(SDL_GetPerformanceCounter() + SDL_GetPerformanceFrequency());
        }
        if (!outside.empty()) return outside;
        return compare(static_cast<const Uint32*>(surface_[0]->pixels),
                       static_cast<const Uint32*>(surface_[1]->pixels), 960, 640);
    }
    // After draw: false when the kept output's last frame is to be pushed whole, else true with
    // the parts to push.
    bool pushedParts(std::vector<SDL_Rect>& parts) const {
        parts = parts_;
        return pushedPartly_;
    }
    double redrawnShare() const { return frame_[1]->redrawnShare(); }
    // A frame the window's loop draws without a frame of ours: an opaque panel over a cleared
    // output, as under an interstitial; or, when covered is false, nothing at all (a frame
    // held while pictures come).
    void drawWithoutFrame(bool covered) {
        for (int k = 0; k < 2; ++k) {
            if (covered) {
                SDL_SetRenderDrawColor(renderer_[k], 0, 0, 0, 255);
                SDL_RenderClear(renderer_[k]);
                frame_[k]->fillRect({0, 0, 960, 640}, {24, 32, 56, 255});
                SDL_RenderPresent(renderer_[k]);
            }
            frame_[k]->finishAhead(SDL_GetPerformanceCounter() + SDL_GetPerformanceFrequency());
        }
    }

    // A panel hiding the game, as an interstitial: a banner, then cover over it all and a panel
    // with a button over that. The plain output is cleared and drawn over, the kept one drawn
    // as the window's loop does it then; "" when their pixels are the same. Sets made to the
    // calls of SDL's drawing the kept one made.
    std::string drawCovered(const engine::Director& director, const engine::Rect& cover,
                            engine::Color colour, std::size_t& made) {
        for (int k = 0; k < 2; ++k) {
            engine::sdl::FrameRenderer& frame = *frame_[k];
            if (k == 0) {
                SDL_SetRenderDrawColor(renderer_[k], 0, 0, 0, 255);
                SDL_RenderClear(renderer_[k]);
            } else {
                frame.coverFrame(director);
            }
            frame.fillRect({160, 0, 640, 100}, {40, 48, 64, 235});
            for (int i = -1; i <= 1; ++i)
                frame.fillCircle({480.0f + 100.0f * float(i), 50}, 16, {});
            frame.fillRect(cover, colour);
            frame.fillRect({180, 120, 600, 400}, {60, 120, 190, 255});
            frame.fillCircle({900, 580}, 40, {245, 245, 245, 255});
            frame.endFrame();
            SDL_RenderPresent(renderer_[k]);
            frame.finishAhead(SDL_GetPerformanceCounter() + SDL_GetPerformanceFrequency());
        }
        made = frame_[1]->callsMade();
        return compare(static_cast<const Uint32*>(surface_[0]->pixels),
                       static_cast<const Uint32*>(surface_[1]->pixels), 960, 640);
    }

  private:
    // "" when every pixel of the kept output that the frame changed lies in the parts it gives
    // to push to the window, else the first one outside them.
    std::string changedOutsideParts() {
        pushedPartly_ = frame_[1]->changedOnOutput(parts_);
        if (!pushedPartly_) return "";
        const auto* now = static_cast<const Uint32*>(surface_[1]->pixels);
        for (int y = 0; y < 640; ++y) {
            for (int x = 0; x < 960; ++x) {
                const int k = y * 960 + x;
                if (!((now[k] ^ before_[std::size_t(k)]) & 0xffffff)) continue;
                const SDL_Point p{x, y};
                bool covered = false;
                for (const SDL_Rect& r : parts_) covered = covered || SDL_PointInRect(&p, &r);
                if (!covered) {
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) +
                           " changed outside the parts pushed";
                }
            }
        }
        return "";
    }

    std::vector<Uint32> before_;
    std::vector<SDL_Rect> parts_;
    bool pushedPartly_ = false;
    SDL_Surface* surface_[2] = {};
    SDL_Renderer* renderer_[2] = {};
    std::unique_ptr<engine::sdl::FrameRenderer> frame_[2];
};

// A hidden window of the design's size drawn by SDL's software renderer, its pixels going
// straight to the display (the dummy driver's when there is none); renderer is null if not.
struct SoftwareWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool video = false;
    SoftwareWindow() {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!video) return;
        window = SDL_CreateWindow("kept", 0, 0, 960, 640, SDL_WINDOW_HIDDEN);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    ~SoftwareWindow() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SoftwareWindow(const SoftwareWindow&) = delete;
    SoftwareWindow& operator=(const SoftwareWindow&) = delete;
};

class KeptDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::sdl::installImageDecoder();
        engine::HeadlessOptions options;
        options.assetFolders = {DALEWICK_PACK_DIR};
        runtime_ = std::make_unique<engine::HeadlessRuntime>(options);
    }
    engine::Director& director() { return runtime_->director(); }

    // A scene of the main menu's background with a cloud over it.
    engine::Sprite* runCloudScene() {
        auto scene = engine::Scene::create();
        scene->addChild(engine::Sprite::create("main/bg.png"))->setPosition(480, 320);
        engine::Sprite* cloud = scene->addChild(engine::Sprite::create("main/cloud.png"));
        cloud->setPosition(200, 500);
        director().runWithScene(std::move(scene));
        runtime_->runFrames(1);
        return cloud;
    }

    // Adds a picture to the running scene, over what is there.
    engine::Sprite* add(const char* file, float x, float y) {
        engine::Sprite* s = director().runningScene()->addChild(engine::Sprite::create(file));
        s->setPosition(x, y);
        return s;
    }

    std::unique_ptr<engine::HeadlessRuntime> runtime_;
};

// Every screen for a second and a half with things moving over it, a finger dragged across it
// and an overlay shown for a while, then left for the next screen through each kind of
// transition.
TEST_F(KeptDrawing, EveryFrameOfEveryScreenMatchesAWholeRedraw) {
    // clang-format off
    const engine::TransitionKind kinds[] = {engine::TransitionKind::CrossFade, engine::TransitionKind::ProgressVertical, engine::TransitionKind::FadeTilesBottomLeft};
    // clang-format on
    TwoOutputs outputs;
    int shown = 0;
    for (const dalewick::ScreenEntry& entry : dalewick::screens()) {
        if (!entry.createScene) continue;
        SCOPED_TRACE(std::string(entry.className));
        auto scene = entry.createScene();
        Visitors visitors(*scene);
        if (shown == 0) {
            director().runWithScene(std::move(scene));
        } else {
            director().replaceScene(std::move(scene), kinds[shown % 3], 0.5f);
        }
        ++shown;
        // The transition takes the first 30 frames.
        for (int frame = 0; frame < 90; ++frame) {
            if (frame == 35) runtime_->touch(engine::TouchPhase::Began, {300, 300});
            if (frame > 35 && frame < 65)
                runtime_->touch(engine::TouchPhase::Moved, {300.0f + float(frame - 35) * 14, 300});
            if (frame == 65) runtime_->touch(engine::TouchPhase::Ended, {720, 300});
            visitors.move(frame);
            runtime_->runFrames(1);
            const float overlay = frame >= 70 && frame < 80 ? float(frame - 70) : -1.0f;
            ASSERT_EQ(outputs.draw(director(), overlay), "") << "frame " << frame;
        }
    }
    EXPECT_GT(shown, 3);
}

// A still screen redraws nothing; one small picture moving redraws about its own size.
TEST_F(KeptDrawing, RedrawsOnlyWhatChanged) {
    engine::Sprite* cloud = runCloudScene();
    TwoOutputs outputs;
    ASSERT_EQ(outputs.draw(director()), "");
    EXPECT_DOUBLE_EQ(outputs.redrawnShare(), 1.0);  // the first frame is drawn whole
    std::vector<SDL_Rect> parts;
    EXPECT_FALSE(outputs.pushedParts(parts));
    ASSERT_EQ(outputs.draw(director()), "");
    EXPECT_DOUBLE_EQ(outputs.redrawnShare(), 0.0);
    // Nothing changed: nothing to push.
    ASSERT_TRUE(outputs.pushedParts(parts));
    EXPECT_TRUE(parts.empty());
    for (int k = 1; k <= 5; ++k) {
        cloud->setPosition(200.0f + float(k) * 3, 500);
        ASSERT_EQ(outputs.draw(director()), "") << "step " << k;
        EXPECT_GT(outputs.redrawnShare(), 0.0);
        EXPECT_LT(outputs.redrawnShare(), 0.1);
        ASSERT_TRUE(outputs.pushedParts(parts));
        EXPECT_FALSE(parts.empty());
    }
    // An overlay is drawn above the kept drawing, never into it.
    ASSERT_EQ(outputs.draw(director(), 0), "");
    ASSERT_EQ(outputs.draw(director()), "");
    // The whole screen moving (further than its plain squares) for a while, then only the cloud:
    // drawn whole meanwhile, and the kept drawing brought up to date as soon as little changes
    // again.
    engine::Node* background = cloud->parent()->children().front().get();
    for (int k = 1; k <= 6; ++k) {
        if (k <= 3) background->setPosition(480.0f + float(k) * 20, 320);
        cloud->setPosition(220.0f + float(k) * 3, 500);
        ASSERT_EQ(outputs.draw(director()), "") << "step " << k;
        if (k <= 3) {
            EXPECT_DOUBLE_EQ(outputs.redrawnShare(), 1.0) << "step " << k;
        } else if (k == 5) {
            EXPECT_LT(outputs.redrawnShare(), 0.1);
        }
    }
}

// The output keeps the last frame between frames: a frame held, or covered by a panel drawn
// without one of ours, is followed by the very pixels of a whole redraw.
TEST_F(KeptDrawing, AFrameHeldOrCoveredInBetweenIsFollowedByAWholeOne) {
    engine::Sprite* cloud = runCloudScene();
    TwoOutputs outputs;
    for (int frame = 0; frame < 8; ++frame) {
        cloud->setPosition(200.0f + float(frame) * 3, 500);
        if (frame == 3) outputs.drawWithoutFrame(false);
        if (frame == 5) outputs.drawWithoutFrame(true);
        ASSERT_EQ(outputs.draw(director(), frame % 2 == 1 ? float(frame) : -1.0f), "")
            << "frame " << frame;
    }
}

// The first frame is drawn onto the output and the kept drawing made of its pixels after it;
// not of an overlay's over them, whose frame is followed by a whole one.
TEST_F(KeptDrawing, TheFirstFrameMakesTheKeptDrawingOfTheOutput) {
    engine::Sprite* cloud = runCloudScene();
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "no overlay");
        TwoOutputs outputs;
        ASSERT_EQ(outputs.draw(director(), overlay ? 0.0f : -1.0f), "");
        EXPECT_DOUBLE_EQ(outputs.redrawnShare(), 1.0);
        for (int frame = 1; frame < 4; ++frame) {
            cloud->setPosition(200.0f + float(frame) * 3, 500);
            ASSERT_EQ(outputs.draw(director()), "") << "frame " << frame;
            if (frame > 1 || !overlay) {
                EXPECT_LT(outputs.redrawnShare(), 0.1) << "frame " << frame;
            }
        }
    }
}

// A panel hiding the game leaves out what a later opaque shape hides wholly, and the clearing
// only where one fills the whole window; the frame after it is drawn whole.
TEST_F(KeptDrawing, APanelHidingTheGameDrawsOnlyWhatShows) {
    engine::Sprite* cloud = runCloudScene();
    TwoOutputs outputs;
    // clang-format off
    const struct { engine::Rect cover; engine::Color colour; std::size_t made; } cases[] = {
        {{0, 0, 960, 640}, {24, 32, 56, 255}, 3},
        {{-20, -10, 1000, 700}, {24, 32, 56, 255}, 3},
        {{0, 0, 960, 640}, {24, 32, 56, 254}, 7},      // see-through: the black shows under it
        {{1, 0, 959, 640}, {24, 32, 56, 255}, 3},      // a black column beside it
        {{0, 50, 960, 590}, {24, 32, 56, 255}, 7},     // half over the banner
        {{0, 0.5f, 960, 639}, {24, 32, 56, 255}, 7},   // off whole pixels
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cover.x) + "," + std::to_string(c.cover.y) + " " +
                     std::to_string(c.cover.width) + "x" + std::to_string(c.cover.height) +
                     " alpha " + std::to_string(c.colour.a));
        cloud->setPosition(cloud->position().x + 3, 500);
        ASSERT_EQ(outputs.draw(director()), "");
        std::size_t made = 0;
        ASSERT_EQ(outputs.drawCovered(director(), c.cover, c.colour, made), "");
        EXPECT_EQ(made, c.made);
        ASSERT_EQ(outputs.draw(director()), "");
    }
}

// A screen's drawing left unused for a while (the screen gone) is not taken for the next
// screen's, whether that comes at once or through a transition.
TEST_F(KeptDrawing, ScreensAfterOneShownLongMatchAWholeRedraw) {
    runCloudScene();
    TwoOutputs outputs;
    ASSERT_EQ(outputs.draw(director()), "");
    // clang-format off
    const struct { const char* background; engine::TransitionKind kind; } screens[] = {
        {"main/bg.png", engine::TransitionKind::None}, {"main/bg.png", engine::TransitionKind::CrossFade},
        {"lake scene/water-animation-layer.png", engine::TransitionKind::None}, {"main/bg.png", engine::TransitionKind::FadeTilesBottomLeft}};
    // clang-format on
    int shown = 0;
    for (const auto& screen : screens) {
        auto next = engine::Scene::create();
        next->addChild(engine::Sprite::create(screen.background))->setPosition(480, 320);
        engine::Sprite* cloud = next->addChild(engine::Sprite::create("main/cloud.png"));
        director().replaceScene(std::move(next), screen.kind, 0.25f);
        ++shown;
        for (int frame = 0; frame < 140; ++frame) {
            cloud->setPosition(200.0f + float(frame % 7), 500);
            runtime_->runFrames(1);
            ASSERT_EQ(outputs.draw(director()), "") << "screen " << shown << " frame " << frame;
        }
    }
}

// The pictures of the screen left, trimmed once the new one shows alone, are none of its own:
// its drawing, kept through the transition, is still compared, and a still frame after it
// redraws nothing.
TEST_F(KeptDrawing, TrimmingTheLastScreensPicturesKeepsTheNewOnesDrawing) {
    runCloudScene();
    TwoOutputs outputs(true);
    ASSERT_EQ(outputs.draw(director()), "");
    auto next = engine::Scene::create();
    next->addChild(engine::Sprite::create("lake scene/water-animation-layer.png"))
        ->setPosition(480, 320);
    next->addChild(engine::Sprite::create("home.png"))->setPosition(300, 200);
    director().replaceScene(std::move(next), engine::TransitionKind::CrossFade, 0.25f);
    int alone = 0;
    for (int frame = 0; frame < 40 && alone < 3; ++frame) {
        runtime_->runFrames(1);
        ASSERT_EQ(outputs.draw(director()), "") << "frame " << frame;
        if (director().transition()) continue;
        // The first frame alone copies the whole kept drawing onto the output once.
        if (alone++ > 0) {
            EXPECT_DOUBLE_EQ(outputs.redrawnShare(), 0.0) << "frame " << frame;
        } else {
            EXPECT_LT(outputs.redrawnShare(), 1.0) << "frame " << frame;
        }
    }
    EXPECT_EQ(alone, 3);
}

// A picture fading in place between still ones redraws only its own box, from what lay under it
// the frame before; a change under it (while a larger part elsewhere is redrawn too), over it,
// or a new picture over it is drawn all the same.
TEST_F(KeptDrawing, AFadingPictureBetweenStillOnesMatchesAWholeRedraw) {
    runCloudScene();
    engine::Sprite* below = add("arrow.png", 150, 540);
    engine::Sprite* fading = add("lake scene/net/1.png", 150, 540);
    engine::Sprite* above = add("home.png", 170, 530);
    engine::Sprite* elsewhere = add("lake scene/water-animation-layer.png", 660, 150);
    TwoOutputs outputs;
    for (int frame = 0; frame < 40; ++frame) {
        fading->setOpacity(std::uint8_t(250 - frame * 6));
        if (frame == 15) {
            below->setOpacity(120);
            elsewhere->setPosition(663, 150);
        }
        if (frame == 25) above->setPosition(172, 530);
        if (frame == 32) add("arrow.png", 150, 540);
        runtime_->runFrames(1);
        ASSERT_EQ(outputs.draw(director()), "") << "frame " << frame;
        if (frame > 1 && frame != 15 && frame != 32) {
            EXPECT_LT(outputs.redrawnShare(), 0.15) << "frame " << frame;
        }
    }
}

// Pictures coming and going (faded out, shown again, added) between others that move: every
// frame as drawn whole, and only what came, went or moved redrawn.
TEST_F(KeptDrawing, PicturesComingAndGoingBetweenMovingOnesRedrawOnlyThem) {
    runCloudScene();
    engine::Sprite* before = add("arrow.png", 150, 150);
    engine::Sprite* going = add("lake scene/net/1.png", 480, 320);
    engine::Sprite* after = add("home.png", 800, 500);
    TwoOutputs outputs;
    for (int frame = 0; frame < 24; ++frame) {
        before->setPosition(150.0f + float(frame) * 2, 150);
        after->setPosition(800, 500.0f - float(frame));
        going->setOpacity(frame % 6 < 3 ? 255 : 0);
        if (frame == 13) add("arrow.png", 300, 450);
        runtime_->runFrames(1);
        ASSERT_EQ(outputs.draw(director()), "") << "frame " << frame;
        if (frame > 0) {
            EXPECT_LT(outputs.redrawnShare(), 0.3) << "frame " << frame;
        }
    }
}

// A wipe draws only the band of the incoming screen that has come up, a scaled and a turned
// picture across its edge included, and the rest as the band grows and after it.
TEST_F(KeptDrawing, AWipeDrawsTheIncomingScreenAsItsBandComesUp) {
    runCloudScene();
    auto next = engine::Scene::create();
    next->addChild(engine::Sprite::create("main/bg.png"))->setPosition(480, 320);
    engine::Sprite* scaled = next->addChild(engine::Sprite::create("home.png"));
    scaled->setPosition(300, 60);
    scaled->setScale(1.7f);
    engine::Sprite* turned = next->addChild(engine::Sprite::create("arrow.png"));
    turned->setPosition(700, 90);
    turned->setRotation(30);
    TwoOutputs outputs;
    ASSERT_EQ(outputs.draw(director()), "");
    director().replaceScene(std::move(next), engine::TransitionKind::ProgressVertical, 0.5f);
    for (int frame = 0; frame < 40; ++frame) {
        turned->setRotation(30.0f + float(frame));
        runtime_->runFrames(1);
        ASSERT_EQ(outputs.draw(director()), "") << "frame " << frame;
        if (frame < 3) {
            EXPECT_LT(outputs.redrawnShare(), 0.5) << "frame " << frame;
        }
    }
}

// The map's flood: a large see-through picture sweeping across the whole map under the items
// and trees, then fading out, every frame as drawn whole.
TEST_F(KeptDrawing, TheMapsFloodMatchesAWholeRedraw) {
    const bool wasStart = dalewick::MainScene::gameStart;
    dalewick::MainScene::gameStart = true;
    director().runWithScene(dalewick::SelectionScene::createScene());
    dalewick::MainScene::gameStart = wasStart;
    TwoOutputs outputs;
    // From just before the water starts moving (3 s) to after it has faded out (16 s).
    runtime_->runFrames(170);
    for (int frame = 170; frame < 980; frame += 2) {
        runtime_->runFrames(2);
        ASSERT_EQ(outputs.draw(director()), "") << "frame " << frame;
    }
}

// A large half see-through picture of one colour with a clear border, a blot and a thin line
// moving in steps of every direction, under a cloud and over the menu's background: every frame
// as drawn whole, and once its squares are known a small step redraws little more than its
// edges and details.
TEST_F(KeptDrawing, APlainPictureMovingInAnyDirectionMatchesAWholeRedraw) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 610, 420, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    const SDL_Rect body{6, 6, 598, 408}, blot{300, 170, 40, 30}, line{100, 77, 300, 1};
    SDL_FillRect(s, &body, SDL_MapRGBA(s->format, 60, 120, 220, 176));
    SDL_FillRect(s, &blot, SDL_MapRGBA(s->format, 250, 250, 250, 255));
    SDL_FillRect(s, &line, SDL_MapRGBA(s->format, 20, 20, 20, 200));
    const std::unique_ptr<engine::Texture> picture = pictureOf(s, "water.png");
    SDL_FreeSurface(s);
    engine::Sprite* cloud = runCloudScene();
    engine::Node& scene = *director().runningScene();
    engine::Sprite* water = scene.addChild(engine::Sprite::create("arrow.png"));
    water->setTexture(picture.get());
    water->setTextureRect({0, 0, 610, 420});
    cloud->setLocalZOrder(1);
    engine::Vec2 at{471, 300};
    water->setPosition(at);
    TwoOutputs outputs;
    // The first step finds its squares, for the frames after.
    for (int k = 0; k < 2; ++k) {
        water->setPosition(at.x - float(1 - k), at.y);
        runtime_->runFrames(1);
        ASSERT_EQ(outputs.draw(director()), "") << "frame " << k;
    }
    // clang-format off
    const struct { float dx, dy; int frames; } steps[] = {
        {1, 0, 4}, {0, 1, 4}, {-1, -1, 4}, {3, -2, 4}, {-16, 5, 3}, {16, 16, 3}, {-17, 0, 2},
        {0, 0, 2}, {0.5f, 0.25f, 4}};
    // clang-format on
    for (const auto& step : steps) {
        for (int k = 0; k < step.frames; ++k) {
            at = {at.x + step.dx, at.y + step.dy};
            water->setPosition(at);
            runtime_->runFrames(1);
            ASSERT_EQ(outputs.draw(director()), "")
                << "step " << step.dx << "," << step.dy << " frame " << k;
            if (std::fabs(step.dx) <= 3 && std::fabs(step.dy) <= 3) {
                EXPECT_LT(outputs.redrawnShare(), 0.3) << "step " << step.dx << "," << step.dy;
            }
        }
    }
}

// A picture's texture destroyed and another made just after may get the very same address (as
// the allocator has it): the kept drawing must not take the new picture's call for the old one's.
TEST_F(KeptDrawing, APictureInPlaceOfADestroyedOneIsDrawn) {
    std::vector<std::unique_ptr<engine::Texture>> pictures;
    for (const SDL_Color c : {SDL_Color{200, 30, 30, 255}, SDL_Color{30, 30, 200, 255}}) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
        pictures.push_back(pictureOf(s, "square.png"));
        SDL_FreeSurface(s);
    }
    engine::Sprite* cloud = runCloudScene();
    cloud->setTexture(pictures[0].get());
    cloud->setTextureRect({0, 0, 100, 100});
    // Textures no shown node uses go at the sweep of every 600th frame, before its drawing: the
    // second picture, decoded already for the plain output, is uploaded just after the first
    // one's texture is destroyed.
    TwoOutputs outputs(true);
    for (int frame = 1; frame < 600; ++frame) ASSERT_EQ(outputs.draw(director()), "") << frame;
    cloud->setTexture(pictures[1].get());
    for (int frame = 600; frame < 603; ++frame) ASSERT_EQ(outputs.draw(director()), "") << frame;
}

// The window grows and shrinks: each frame after is drawn whole at the new size and kept there.
TEST_F(KeptDrawing, AResizedWindowIsDrawnAtItsNewSize) {
    SoftwareWindow win;
    SDL_Window* window = win.window;
    SDL_Renderer* renderer = win.renderer;
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    engine::Sprite* cloud = runCloudScene();
    {
        // A software window keeps its drawing by itself.
        engine::sdl::FrameRenderer kept(renderer);
        kept.drawFrame(director());
        // The time left after a frame, as the player gives it, makes the kept drawing.
        kept.finishAhead(SDL_GetPerformanceCounter() + SDL_GetPerformanceFrequency());
        kept.drawFrame(director());
        EXPECT_DOUBLE_EQ(kept.redrawnShare(), 0.0);
        // clang-format off
        const struct { int w, h; } sizes[] = {{960, 640}, {1200, 800}, {700, 500}, {1200, 800}};
        // clang-format on
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
            SDL_SetWindowSize(window, size.w, size.h);
            // At once on the dummy driver; a real display (video already opened by another
            // test of this process) answers in its own time.
            int w = 0, h = 0;
            for (int wait = 0; wait < 200 && (w != size.w || h != size.h); ++wait) {
                SDL_PumpEvents();
                SDL_GetRendererOutputSize(renderer, &w, &h);
                if (w != size.w || h != size.h) SDL_Delay(10);
            }
            if (w != size.w || h != size.h) GTEST_SKIP() << "the display did not resize the window";
            SDL_Surface* plainSurface =
                SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32, kFormat);
            SDL_Renderer* plainRenderer = SDL_CreateSoftwareRenderer(plainSurface);
            {
                engine::sdl::FrameRenderer plain(plainRenderer);
                std::vector<Uint32> pixels(std::size_t(size.w) * std::size_t(size.h));
                for (int k = 0; k < 4; ++k) {
                    cloud->setPosition(200.0f + float(k) * 5, 500);
                    plain.drawFrame(director());
                    kept.drawFrame(director());
                    ASSERT_EQ(SDL_GetRendererOutputSize(renderer, &w, &h), 0);
                    ASSERT_EQ(w, size.w);
                    ASSERT_EQ(h, size.h);
                    SDL_RenderPresent(plainRenderer);
                    ASSERT_EQ(
                        SDL_RenderReadPixels(renderer, nullptr, kFormat, pixels.data(), size.w * 4),
                        0);
                    SDL_RenderPresent(renderer);
                    ASSERT_EQ(compare(static_cast<const Uint32*>(plainSurface->pixels),
                                      pixels.data(), size.w, size.h),
                              "")
                        << "frame " << k;
                    // At another size than the design's, the pictures are scaled and a
                    // moving one is redrawn with all it overlaps: what matters is the pixels.
                    if (k == 0 && size.w != 960) {
                        EXPECT_DOUBLE_EQ(kept.redrawnShare(), 1.0);
                    }
                }
            }
            SDL_DestroyRenderer(plainRenderer);
            SDL_FreeSurface(plainSurface);
        }
    }
}

// The map redrawn whole straight onto a window, its see-through pictures blended there by our
// own blend once they are read back: every frame as SDL draws it.
TEST_F(KeptDrawing, TheMapDrawnWholeOntoAWindowMatchesAPlainRedraw) {
    SoftwareWindow win;
    SDL_Renderer* renderer = win.renderer;
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    if (w != 960 || h != 640) GTEST_SKIP() << "the display gave the window another size";
    director().runWithScene(dalewick::SelectionScene::createScene());
    runtime_->runFrames(60);
    engine::Sprite* bg = nullptr;
    const auto find = [&bg](const engine::Node& node, const auto& self) -> void {
        for (const auto& child : node.children()) {
            auto* s = dynamic_cast<engine::Sprite*>(child.get());
            if (s && s->textureFile() == "selection scene/bg.png") bg = s;
            self(*child, self);
        }
    };
    find(*director().runningScene(), find);
    ASSERT_NE(bg, nullptr);
    const engine::Vec2 at = bg->position();
    SDL_Surface* plainSurface = SDL_CreateRGBSurfaceWithFormat(0, 960, 640, 32, kFormat);
    SDL_Renderer* plainRenderer = SDL_CreateSoftwareRenderer(plainSurface);
    {
        engine::sdl::FrameRenderer kept(renderer);
        engine::sdl::FrameRenderer plain(plainRenderer);
        std::vector<Uint32> pixels(960 * 640);
        for (int frame = 0; frame < 6; ++frame) {
            // A pixel over and back: all of the map changes, so it is drawn whole each time.
            bg->setPosition(at.x + float(frame % 2), at.y);
            runtime_->runFrames(1);
            plain.drawFrame(director());
            kept.drawFrame(director());
            SDL_RenderPresent(plainRenderer);
            ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, kFormat, pixels.data(), 960 * 4), 0);
            SDL_RenderPresent(renderer);
            kept.finishAhead(SDL_GetPerformanceCounter() + SDL_GetPerformanceFrequency());
            ASSERT_EQ(
                compare(static_cast<const Uint32*>(plainSurface->pixels), pixels.data(), 960, 640),
                "")
                << "frame " << frame;
            if (frame > 0) {
                EXPECT_DOUBLE_EQ(kept.redrawnShare(), 1.0);
            }
        }
    }
    SDL_DestroyRenderer(plainRenderer);
    SDL_FreeSurface(plainSurface);
}

}  // namespace
