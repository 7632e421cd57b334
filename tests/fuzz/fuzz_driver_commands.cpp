// The automation driver's command lines: one fresh driver per input, every line answered with
// one line of JSON. Lines that write files, and long runs of frames, are left out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/driver.h"

namespace {

bool leftOut(std::string_view line) {
    if (line.find("screenshot") != std::string_view::npos) return true;
    // A count of frames or seconds of more than three digits only costs time.
    std::size_t run = 0;
    std::size_t longest = 0;
    for (char c : line) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return (line.find("frames") != std::string_view::npos ||
            line.find("wait") != std::string_view::npos) &&
           longest > 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dalewick::DriverOptions options;
    options.logToStderr = false;
    dalewick::Driver driver(options);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int lines = 0;
    for (std::size_t at = 0; at <= text.size() && lines < 64; ++lines) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text.substr(at, nl - at);
        at = nl + 1;
        if (leftOut(line)) continue;
        const auto reply = driver.handle(line);
        if (reply && (reply->find('\n') != std::string::npos || reply->rfind("{\"ok\":", 0) != 0))
            __builtin_trap();
        if (driver.quitRequested()) break;
    }
    return 0;
}
