// The monkey: seeded streams of random driver commands (touches of several fingers in any
// order, on and off the screen, back keys, background and foreground, host answers, short and
// long runs of frames) on one screen, with a check of the whole state after every batch.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace dalewick::monkey {

// Bounds no screen comes near in play; a count past one of them is a leak or a runaway.
inline constexpr std::size_t kMaxNodes = 4000;
inline constexpr std::size_t kMaxActions = 10000;
inline constexpr std::size_t kMaxListeners = 1000;

struct StreamOptions {
    // The screen class to start on; empty for the main menu through plain start-up.
    std::string screen;
    std::uint64_t seed = 1;
    // Commands in the stream, the first start included.
    std::size_t commands = 1000;
    // Commands between two checks of the state.
    std::size_t batch = 50;
    // Folder whose files take over from the built-in pack.
    std::optional<std::string> assets;
    // Told each command just before it is sent (so a crash still leaves the list behind).
    std::function<void(const std::string&)> onCommand;
};

struct Verdict {
    // Empty when every check held; otherwise what was wrong, e.g. "node 41: opacity 300".
    std::string fault;
    // How many commands had been sent when it was found.
    std::size_t after = 0;
    explicit operator bool() const { return fault.empty(); }
};

struct Run {
    std::vector<std::string> commands;
    Verdict verdict;
};

class Generator;

// The stream's commands on their own, for runs that hold their own driver: look at each state
// read, so that taps find what is shown, then take the next commands.
class Commands {
  public:
    Commands(std::uint64_t seed, const std::string& screen);
    ~Commands();
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;
    void look(const nlohmann::json& state);
    std::string next();

  private:
    std::unique_ptr<Generator> gen_;
};

// What is wrong with a state as the driver writes it, given the listeners bound; empty when
// it is sane: finite numbers, opacities in range, parents before children, known screens and
// transitions, and counts within the bounds above.
std::string checkState(const nlohmann::json& state, std::size_t listeners);

// Generates and sends a seeded stream on a fresh driver. The same options give the same
// commands and the same verdict.
Run runStream(const StreamOptions& options);

// Sends fixed commands on a fresh driver, checking after every checkEvery commands and at
// the end. seed is the engine's random seed.
Verdict replay(const std::vector<std::string>& commands, std::uint64_t seed,
               const std::optional<std::string>& assets, std::size_t checkEvery = 1);

// The shortest list found by dropping commands (never the first start) for which fails still
// holds.
std::vector<std::string> shrink(std::vector<std::string> commands,
                                const std::function<bool(const std::vector<std::string>&)>& fails);

// The lines to paste into the driver to see a failure again.
std::string reproducer(const std::vector<std::string>& commands, std::uint64_t seed);

}  // namespace dalewick::monkey
