// Headless frames of a busy synthetic tree: the cost of the engine core alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/engine.h"
#include "engine/headless.h"

namespace {

// 300 nodes with looping sequences, an eased pulse, and a 0.01 s timer on the scene.
void buildBusyTree(engine::Scene& scene, long& ticks) {
    engine::Node* root = scene.addChild(engine::Node::create());
    for (int i = 0; i < 300; ++i) {
        auto n = engine::Node::create();
        n->setContentSize({32, 32});
        n->setPosition(float(i % 30) * 32.0f, float(i / 30) * 32.0f);
        engine::Node* node = root->addChild(std::move(n), i % 5);
        node->runAction(engine::repeatForever(
            engine::sequence(engine::moveTo(1.0, {float(i), 300}), engine::rotateTo(0.5, -180),
                             engine::rotateTo(0.5, -360), engine::fadeTo(0.25, 60),
                             engine::fadeIn(0.25), engine::place({float(i % 30) * 32.0f, 0}))));
        if (i % 3 == 0) {
            node->runAction(engine::repeatForever(engine::easeElasticInOut(
                engine::sequence(engine::scaleTo(1.0, 1.2f), engine::scaleTo(1.0, 1.0f)))));
        }
    }
    scene.schedule([&ticks](float) { ++ticks; }, 0.01f, "tick");
}

void BM_BusyFrame(benchmark::State& state) {
    engine::HeadlessRuntime rt;
    auto scene = engine::Scene::create();
    long ticks = 0;
    buildBusyTree(*scene, ticks);
    rt.director().runWithScene(std::move(scene));
    rt.runFrames(2);
    for (auto _ : state) rt.runFrames(1);
    benchmark::DoNotOptimize(ticks);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BusyFrame);

// Ten minutes of play on the virtual clock; the target is well under half a second.
void BM_BusyTree36000Frames(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto rt = std::make_unique<engine::HeadlessRuntime>();
        auto scene = engine::Scene::create();
        long ticks = 0;
        buildBusyTree(*scene, ticks);
        rt->director().runWithScene(std::move(scene));
        state.ResumeTiming();
        rt->runFrames(36000);
        benchmark::DoNotOptimize(ticks);
        state.PauseTiming();
        rt.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BusyTree36000Frames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// main() comes from the other benchmark file of this program.
