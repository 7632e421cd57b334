// Sound through SDL2_mixer: effects on mixing channels, one stream of background music.
#pragma once

#include <memory>
#include <string>

#include "engine/audio.h"

namespace engine {
class AssetSource;
}

namespace engine::sdl {

// A backend that plays through the audio device, or a silent one when there is no device.
// Sound files are read through assets, which must outlive the backend.
std::unique_ptr<AudioBackend> makeMixerAudio(AssetSource& assets);

// The two halves of makeMixerAudio. Opening the library and the device may run on a worker
// thread once SDL has started, and logs nothing: the reason there is no sound, or empty when
// the device is open. The backend on the open device is then made on the game's thread.
std::string openMixerDevice();
std::unique_ptr<AudioBackend> mixerAudioOnOpenDevice(AssetSource& assets);

}  // namespace engine::sdl
