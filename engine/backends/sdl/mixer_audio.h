// Sound through SDL2_mixer: effects on mixing channels, one stream of background music.
#pragma once

#include <memory>

#include "engine/audio.h"

namespace engine {
class AssetSource;
}

namespace engine::sdl {

// A backend that plays through the audio device, or a silent one when there is no device.
// Sound files are read through assets, which must outlive the backend.
std::unique_ptr<AudioBackend> makeMixerAudio(AssetSource& assets);

}  // namespace engine::sdl
