// The soak: many hours of game time on one screen, left alone or under the monkey, in this
// process, sampling the resident memory and the counts of nodes, actions and listeners. Under
// the monkey the screen is brought back whenever the stream leaves it, so that every sample
// is taken on the screen soaked.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dalewick::monkey {

inline constexpr std::uint64_t kFramesPerHour = 60 * 60 * 60;

struct Counts {
    std::size_t nodes = 0;
    std::size_t actions = 0;
    std::size_t listeners = 0;
};

// The least and most of each count at the checks on one screen, and how many checks there were.
struct CountRange {
    Counts least, most;
    std::size_t checks = 0;
};

struct SoakSample {
    std::uint64_t frame = 0;
    // The screen shown when the sample was taken, as the driver's state names it; empty for
    // one it does not know.
    std::string_view screen;
    std::size_t residentKiB = 0;
    // Bytes the heap has handed out and not had back, in KiB.
    std::size_t heapKiB = 0;
    // Bytes the C++ heap holds, in KiB, where the program counts them (see liveBytes); 0
    // where it does not.
    std::size_t liveKiB = 0;
    // Calls the game has made to the driver's recording host so far.
    std::size_t hostCalls = 0;
    // Largest counts met at any check since the sample before.
    Counts most;
};

struct SoakOptions {
    // Screen class to start on; empty for start-up through the main menu.
    std::string screen;
    bool monkey = false;
    std::uint64_t seed = 1;
    std::uint64_t frames = 24 * kFramesPerHour;
    // Frames between two samples; the first sample ends the warm-up.
    std::uint64_t sampleEvery = kFramesPerHour;
    // Frames a screen left alone runs between two checks of the state.
    std::uint64_t idleCheckEvery = 3600;
    // Under the monkey, each sample taken on the screen built anew and run a second untouched,
    // so that samples compare like with like: a screen that leaves by itself (the loading
    // screen every 12 s) holds more or less at different moments of a visit. It changes the
    // stream's course from the first sample on.
    bool sampleOnNewVisit = false;
    // Told each sample as it is taken.
    std::function<void(const SoakSample&)> onSample;
};

struct SoakRun {
    std::vector<SoakSample> samples;
    // The counts at the checks, per screen shown, in the first and second half of the time
    // after the warm-up.
    std::map<std::string, CountRange> firstHalf, secondHalf;
    // The most of each count per screen in the warm-up: a screen's own start may be its
    // busiest moment, which a later peak is held to as well.
    std::map<std::string, Counts> warmUpMost;
    // A failed state check or a driver reply that was not ok; empty when there was none.
    std::string fault;
    bool monkey = false;
    // The screen soaked: the one named, or the one start-up shows first.
    std::string_view screen;
    // Times the monkey's stream left the screen and the soak built it anew.
    std::size_t returns = 0;
};

SoakRun soak(const SoakOptions& options);

// Why a run did not stay flat after the warm-up, empty when it did: memory at the last sample
// more than memoryTolerance (a fraction) off the first, or a screen checked often in both
// halves whose counts grew from the first half to the second: a floor of nodes or listeners
// that rose (what leaks stays; actions too when left alone, while under the monkey they follow
// the game's progress) or a peak more than twice as high as any on that screen before, the
// warm-up's included (a runaway). A negative tolerance skips memory.
std::string notFlat(const SoakRun& run, double memoryTolerance);

// The anonymous resident memory of this process in KiB, after freed heap pages are handed
// back: what it holds, not its code, whose pages count only once first run. 0 when it cannot
// be read.
std::size_t residentKiB();

// The heap's bytes in use in KiB (under the sanitizers their allocator's, not counted here: 0).
std::size_t heapKiB();

// What the monkey's own program counts of operator new and delete: the bytes held now.
// Unlike the resident pages and the heap's figure it holds no allocator caches or part-used
// pages, so it stays the same when nothing is kept. Not counted in other programs.
struct LiveBytes {
    std::atomic<std::size_t> bytes{0};
    // Calls of operator new so far.
    std::atomic<std::size_t> calls{0};
    bool counted = false;
};
LiveBytes& liveBytes();

}  // namespace dalewick::monkey
