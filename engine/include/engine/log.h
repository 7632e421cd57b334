// The engine's debug log: every line goes to standard error and to the observers of logSignal().
#pragma once

#include <string_view>

#include "engine/signal.h"

namespace engine {

inline constexpr std::string_view kDefaultLogTag = "engine";

// Writes one line "tag: text" to standard error and emits it to logSignal().
void log(std::string_view tag, std::string_view text);
// Writes one line under kDefaultLogTag.
inline void log(std::string_view text) {
    log(kDefaultLogTag, text);
}

// Emitted for every line written with log(): (tag, text).
Signal<std::string_view, std::string_view>& logSignal();

// Silences the standard-error copy (the signal still fires); tests use it to keep output short.
void setLogToStderr(bool enabled);

}  // namespace engine
