// Headless frames of every built screen, and the driver answering "frames 36000" (ten minutes
// of play, which must answer within one second on any screen), start-up included or not.
#include <benchmark/benchmark.h>

#include <string>

#include "app/driver.h"
#include "scenes/screens.h"

namespace {

dalewick::DriverOptions quiet() {
    dalewick::DriverOptions o;
    o.logToStderr = false;
    return o;
}

// One frame of a screen that has been running for a while, per iteration. The interstitial
// stays open so the loading screen runs its whole countdown.
void framesOfScreen(benchmark::State& state, std::string screen) {
    dalewick::Driver driver(quiet());
    driver.handle("start " + screen);
    driver.handle("frames 60");
    for (auto _ : state) benchmark::DoNotOptimize(driver.handle("frames 1"));
    driver.handle("events");
    state.SetItemsProcessed(state.iterations());
}

// The whole command, from the line to the JSON reply.
void driverFrames36000(benchmark::State& state, std::string screen) {
    dalewick::Driver driver(quiet());
    driver.handle("start " + screen);
    for (auto _ : state) {
        benchmark::DoNotOptimize(driver.handle("frames 36000"));
        state.PauseTiming();
        driver.handle("events");  // keeps the event list from growing across iterations
        state.ResumeTiming();
    }
}

// Ten minutes of play from nothing: the driver made, the screen started, 36000 frames.
void startAndFrames36000(benchmark::State& state, std::string screen) {
    for (auto _ : state) {
        dalewick::Driver driver(quiet());
        driver.handle("start " + screen);
        benchmark::DoNotOptimize(driver.handle("frames 36000"));
    }
}

// The state reply of a screen (every node with every field).
void stateOfScreen(benchmark::State& state, std::string screen) {
    dalewick::Driver driver(quiet());
    driver.handle("start " + screen);
    driver.handle("frames 60");
    for (auto _ : state) benchmark::DoNotOptimize(driver.handle("state"));
}

const bool kRegistered = [] {
    for (const auto& s : dalewick::screens()) {
        if (s.createScene == nullptr) continue;
        const std::string name(s.className);
        benchmark::RegisterBenchmark(("Frame/" + name).c_str(), framesOfScreen, name)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("DriverFrames36000/" + name).c_str(), driverFrames36000, name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("StartAndFrames36000/" + name).c_str(), startAndFrames36000,
                                     name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("State/" + name).c_str(), stateOfScreen, name)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
