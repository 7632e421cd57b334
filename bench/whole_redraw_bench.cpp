// The map drawn whole on SDL's software renderer, as the window's player draws it when most of
// it changed, and a cross-fade from the map to the menu: the frames that come closest to the
// frame budget.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string_view>

#include "engine/backends/sdl/pictures.h"
#include "engine/backends/sdl/render.h"
#include "engine/engine.h"
#include "engine/headless.h"
#include "scenes/navigation/main_scene.h"
#include "scenes/navigation/selection_scene.h"

namespace {

constexpr Uint32 kFormat = SDL_PIXELFORMAT_RGB888;

engine::Sprite* findSprite(engine::Node& node, std::string_view file) {
    for (const auto& child : node.children()) {
        if (auto* s = dynamic_cast<engine::Sprite*>(child.get()); s && s->textureFile() == file)
            return s;
        if (engine::Sprite* s = findSprite(*child, file)) return s;
    }
    return nullptr;
}

double threadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// The map running on SDL's software renderer in a window, as the player draws it (a display
// is needed: xvfb-run, or SDL_VIDEODRIVER=dummy), or on a surface of the window's format
// without a window.
struct MapOutput {
    std::unique_ptr<engine::HeadlessRuntime> runtime;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<engine::sdl::FrameRenderer> frame;

    MapOutput(bool kept, bool inWindow) {
        engine::sdl::installImageDecoder();
        engine::HeadlessOptions options;
        options.assetFolders = {DALEWICK_PACK_DIR};
        runtime = std::make_unique<engine::HeadlessRuntime>(options);
        // The window's pixels straight to the display, as the player has them.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (inWindow && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            window = SDL_CreateWindow("bench", 0, 0, 960, 640, 0);
            if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        } else {
            surface = SDL_CreateRGBSurfaceWithFormat(0, 960, 640, 32, kFormat);
            renderer = SDL_CreateSoftwareRenderer(surface);
        }
        if (!renderer) return;
        frame = std::make_unique<engine::sdl::FrameRenderer>(renderer);
        // In a window it keeps its drawing by itself, in the window's format.
        if (kept && !window) frame->keepDrawing(kFormat);
        runtime->director().runWithScene(dalewick::SelectionScene::createScene());
        // Past the labels' entrance, with every picture uploaded and read back.
        for (int k = 0; k < 120; ++k) draw();
    }
    ~MapOutput() {
        frame.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        if (window) SDL_DestroyWindow(window);
        if (window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    MapOutput(const MapOutput&) = delete;
    MapOutput& operator=(const MapOutput&) = delete;

    // One frame; returns the processor time of the frame's own work, not of what it does in the
    // time left after (given a second here, so pictures are read back at once).
    double draw() {
        const double began = threadMicros();
        runtime->runFrames(1);
        frame->drawFrame(runtime->director());
        SDL_RenderPresent(renderer);
        const double spent = threadMicros() - began;
        frame->finishAhead(SDL_GetPerformanceCounter() + SDL_GetPerformanceFrequency());
        return spent;
    }
};

// The background shifted by a pixel and back: every pixel of the kept drawing changes, so each
// frame is drawn whole onto the output.
void wholeMap(benchmark::State& state, bool kept, bool inWindow) {
    MapOutput out(kept, inWindow);
    if (!out.frame) {
        state.SkipWithError("no software renderer");
        return;
    }
    engine::Sprite* bg =
        findSprite(*out.runtime->director().runningScene(), "selection scene/bg.png");
    if (!bg) {
        state.SkipWithError("no background on the map");
        return;
    }
    const engine::Vec2 at = bg->position();
    const std::uint64_t slowBefore = out.frame->work().slowFades;
    int k = 0;
    for (auto _ : state) {
        bg->setPosition(at.x + float(++k % 2), at.y);
        out.draw();
    }
    state.SetItemsProcessed(state.iterations());
    // Blended copies left to SDL as their picture was not read back (none once all are).
    state.counters["sdl_blends"] = benchmark::Counter(
        double(out.frame->work().slowFades - slowBefore), benchmark::Counter::kAvgIterations);
}

// The map fading into the main menu, its first second of a long cross-fade.
void crossFade(benchmark::State& state) {
    MapOutput out(true, true);
    if (!out.frame) {
        state.SkipWithError("no software renderer");
        return;
    }
    out.runtime->director().replaceScene(dalewick::MainScene::createScene(),
                                         engine::TransitionKind::CrossFade, 1000.0f);
    for (int k = 0; k < 60; ++k) out.draw();
    const std::uint64_t slowBefore = out.frame->work().slowFades;
    for (auto _ : state) out.draw();
    state.SetItemsProcessed(state.iterations());
    state.counters["sdl_blends"] = benchmark::Counter(
        double(out.frame->work().slowFades - slowBefore), benchmark::Counter::kAvgIterations);
}

// Round trips between the map and the menu through half-second cross-fades, as the player makes
// them: per iteration, both fades and the frames of either screen between; the worst frame's
// processor time of all is kept as a counter.
void crossFadeRoundTrips(benchmark::State& state) {
    MapOutput out(true, true);
    if (!out.frame) {
        state.SkipWithError("no software renderer");
        return;
    }
    engine::Director& director = out.runtime->director();
    double worst = 0;
    const auto fadeTo = [&](std::unique_ptr<engine::Scene> scene) {
        director.replaceScene(std::move(scene), engine::TransitionKind::CrossFade, 0.5f);
        for (int k = 0; k < 60; ++k) {
            worst = std::max(worst, out.draw());
        }
    };
    const auto roundTrip = [&] {
        fadeTo(dalewick::MainScene::createScene());
        fadeTo(dalewick::SelectionScene::createScene());
    };
    // The menu's pictures decoded and uploaded once before: the player reads them ahead.
    roundTrip();
    worst = 0;
    for (auto _ : state) roundTrip();
    state.counters["worst_frame_us"] = worst;
}

// The map's flood intro, as on the first visit, from two seconds in: per iteration the intro,
// with the worst frame's processor time of all as a counter.
void floodIntro(benchmark::State& state) {
    double worst = 0;
    for (auto _ : state) {
        const bool wasStart = dalewick::MainScene::gameStart;
        dalewick::MainScene::gameStart = true;
        MapOutput out(true, true);
        dalewick::MainScene::gameStart = wasStart;
        if (!out.frame) {
            state.SkipWithError("no software renderer");
            return;
        }
        for (int k = 0; k < 1000; ++k) {
            worst = std::max(worst, out.draw());
        }
    }
    state.counters["worst_frame_us"] = worst;
}

BENCHMARK_CAPTURE(wholeMap, window, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(wholeMap, kept, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(wholeMap, plain, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK(crossFade)->Unit(benchmark::kMicrosecond);
BENCHMARK(floodIntro)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(crossFadeRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
