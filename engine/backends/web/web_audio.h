// Sound in the page through Web Audio: effects and music decoded by the browser, all through
// one master gain that a test can listen to. The page's first touch (or key) lets it start, as
// browsers ask.
#pragma once

#include <memory>

#include "engine/audio.h"

namespace engine {
class AssetSource;
}  // namespace engine

namespace engine::web {

// A recording backend (silent) when the browser has no Web Audio.
std::unique_ptr<AudioBackend> makeWebAudio(AssetSource& assets);

}  // namespace engine::web
