// The automation driver: text commands in, one JSON line out per command, on the headless
// runtime's virtual clock. docs/automation-protocol.md is its contract.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dalewick {

struct DriverOptions {
    // Folder whose files take over from the built-in pack (--assets).
    std::optional<std::string> assets;
    std::uint32_t seed = 1;
    // Copy the engine's log lines to standard error.
    bool logToStderr = true;
};

class Driver {
  public:
    // Makes a fresh headless engine with a recording host; progress flags start from their
    // values at load, as in a new process.
    explicit Driver(DriverOptions options = {});
    // Tears the engine down and uninstalls the host.
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Runs one command line and returns its one-line JSON reply; nothing for a blank line or
    // a # comment. Never throws.
    std::optional<std::string> handle(std::string_view line);
    // True once quit has been answered.
    bool quitRequested() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads commands from in until end of input or quit, writing each reply to out as one line,
// flushed at once. Returns the exit status (0).
int runDriver(std::istream& in, std::ostream& out, const DriverOptions& options);

// Starts at scene (the main menu if none), runs after seconds on the virtual clock and writes
// the frame to file as a PNG. Returns 0; 2 for a bad scene or duration and 1 when the picture
// cannot be written, with the reason on err.
int runScreenshot(const DriverOptions& options, const std::optional<std::string>& scene,
                  std::string_view after, const std::string& file, std::ostream& err);

}  // namespace dalewick
