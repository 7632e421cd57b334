// The automation driver's command lines: one fresh driver per input, every line answered with
// one line of JSON. Lines that write files are left out, and so is what only costs time: frames
// past a budget per input, and state dumps past the first few (each writes out every node).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/driver.h"

namespace {

// Game time one input may run (10 s): the long runs of play are the monkey's.
constexpr double kFrameBudget = 10 * 60;
constexpr int kStateDumps = 2;
constexpr int kMaxLines = 64;

// The most frames the line could run: every plain number in it, read as seconds if it may be a
// wait and as frames otherwise.
double framesAsked(std::string_view line) {
    const bool frames = line.find("frames") != std::string_view::npos;
    const bool wait = line.find("wait") != std::string_view::npos;
    if (!frames && !wait) return 0;
    double most = 0;
    for (std::size_t at = 0; at < line.size();) {
        std::size_t end = at;
        while (end < line.size() && ((line[end] >= '0' && line[end] <= '9') || line[end] == '.'))
            ++end;
        if (end == at) {
            ++at;
            continue;
        }
        const double v = std::strtod(std::string(line.substr(at, end - at)).c_str(), nullptr);
        most += wait ? std::ceil(v * 60) : v;
        at = end;
    }
    return most;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dalewick::DriverOptions options;
    options.logToStderr = false;
    dalewick::Driver driver(options);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double framesLeft = kFrameBudget;
    int dumpsLeft = kStateDumps;
    int lines = 0;
    for (std::size_t at = 0; at <= text.size() && lines < kMaxLines; ++lines) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text.substr(at, nl - at);
        at = nl + 1;
        if (line.find("screenshot") != std::string_view::npos) continue;
        const double frames = framesAsked(line);
        if (!(frames <= framesLeft)) continue;
        framesLeft -= frames;
        if (line.find("state") != std::string_view::npos && dumpsLeft-- <= 0) continue;
        const auto reply = driver.handle(line);
        if (reply && (reply->find('\n') != std::string::npos || reply->rfind("{\"ok\":", 0) != 0))
            __builtin_trap();
        if (driver.quitRequested()) break;
    }
    return 0;
}
