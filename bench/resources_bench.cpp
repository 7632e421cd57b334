// The resource paths a frame or a scene build goes through: particle simulation, texture
// look-ups, sheet and definition reading.
#include <benchmark/benchmark.h>

#include "engine/director.h"
#include "engine/headless.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace {

engine::HeadlessOptions packOptions() {
    engine::HeadlessOptions options;
    options.assetFolders = {DALEWICK_PACK_DIR};
    return options;
}

// A frame of the garage's shower spraying steadily, its pool full.
void BM_ShowerFrame(benchmark::State& state) {
    engine::HeadlessRuntime runtime(packOptions());
    auto scene = engine::Scene::create();
    engine::Scene* s = scene.get();
    runtime.director().runWithScene(std::move(scene));
    engine::ParticleSystem* ps =
        s->addChild(engine::ParticleSystem::create("showerParticle.plist"));
    runtime.runFrames(600);
    for (auto _ : state) {
        runtime.runFrames(1);
        benchmark::DoNotOptimize(ps->particles().data());
    }
    state.counters["particles"] = double(ps->particles().size());
}
BENCHMARK(BM_ShowerFrame);

// A picture swap's look-up of a picture already loaded.
void BM_TextureLookup(benchmark::State& state) {
    engine::HeadlessRuntime runtime(packOptions());
    engine::TextureCache& cache = runtime.director().textureCache();
    cache.textureForFile("main/bird1.png");
    for (auto _ : state) benchmark::DoNotOptimize(cache.textureForFile("main/bird1.png"));
}
BENCHMARK(BM_TextureLookup);

// Making a sparkle system from its definition, as every activity does when it is built.
void BM_CreateSparkle(benchmark::State& state) {
    engine::HeadlessRuntime runtime(packOptions());
    for (auto _ : state) {
        auto ps = engine::ParticleSystem::create("Sounds/fW_Red.plist");
        benchmark::DoNotOptimize(ps.get());
    }
}
BENCHMARK(BM_CreateSparkle);

// Reading the dig-dust sheet into a fresh frame cache.
void BM_ReadSheet(benchmark::State& state) {
    engine::HeadlessRuntime runtime(packOptions());
    for (auto _ : state) {
        runtime.director().spriteFrameCache().removeAll();
        benchmark::DoNotOptimize(
            runtime.director().spriteFrameCache().addSpriteFramesWithFile("particle.plist"));
    }
}
BENCHMARK(BM_ReadSheet);

}  // namespace
