/*
 * Prints tagged text to stderr while that is switched on, then emits it on one shared signal
 * whatever the switch says.
 */
#include "engine/log.h"

#include <cstdio>

namespace engine {

namespace {
bool gToStderr = true;
}

void log(std::string_view tag, std::string_view text) {
    if (gToStderr) {
        // The views need not be zero-ended, so their lengths go in as precisions.
        std::fprintf(stderr, "%.*s: %.*s\n", int(tag.size()), tag.data(), int(text.size()),
                     text.data());
    }
    logSignal().emit(tag, text);
}

Signal<std::string_view, std::string_view>& logSignal() {
    static Signal<std::string_view, std::string_view> signal;
    return signal;
}

void setLogToStderr(bool enabled) {
    gToStderr = enabled;
}

}  // namespace engine
