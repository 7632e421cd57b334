#include "opening_audio.h"

#include <algorithm>
#include <utility>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <SDL.h>

#include "engine/log.h"
#include "mixer_audio.h"
#include "mixer_library.h"

namespace engine::sdl {
namespace {

// A one-shot effect asked for longer ago than this when the device opens is not played late.
constexpr auto kLateEffect = std::chrono::milliseconds(250);

// SDL keeps an error text for each thread that set one, and frees it for threads it did not
// make only when asked to.
struct SdlThreadEnd {
    ~SdlThreadEnd() { SDL_TLSCleanup(); }
};

// Loading the library takes the processor for several milliseconds: on time the frames leave
// over. The device is opened by a thread of normal priority, as SDL's audio thread inherits its
// niceness and may not be able to raise it again.
void loadOnTimeLeftOver() {
    std::async(std::launch::async, [] {
        const SdlThreadEnd end;
#if defined(__linux__)
        setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
#endif
        loadMixerLibrary();
    }).wait();
}

}  // namespace

OpeningAudio::OpeningAudio(AssetSource& assets) : assets_(assets) {
    // Made on the game's thread, so SDL's audio thread made by it runs at the game's priority.
    opening_ = std::async(std::launch::async,
                          [start = start_.get_future()]() mutable -> std::optional<std::string> {
                              const SdlThreadEnd end;
                              if (!start.get()) return std::nullopt;
                              loadOnTimeLeftOver();
                              return openMixerDevice();
                          });
}

OpeningAudio::~OpeningAudio() {
    if (!started_) start_.set_value(false);
    // A device opened after the last frame is closed again by the backend made on it.
    if (opening_.valid()) {
        const std::optional<std::string> why = opening_.get();
        if (why && why->empty()) (void)mixerAudioOnOpenDevice(assets_);
    }
}

bool OpeningAudio::finishOpening() {
    if (open_) return true;
    if (!started_) {
        started_ = true;
        start_.set_value(true);
        return false;
    }
    if (opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    const std::optional<std::string> why = opening_.get();
    if (why && !why->empty()) log("audio", *why);
    open_ = why && why->empty() ? mixerAudioOnOpenDevice(assets_)
                                : std::make_unique<RecordingAudioBackend>();
    if (musicVolume_) open_->setBackgroundMusicVolume(*musicVolume_);
    if (music_) open_->playBackgroundMusic(*music_, musicLoops_);
    const Clock::time_point now = Clock::now();
    for (Effect& e : early_) {
        if (e.loop || now - e.asked <= kLateEffect)
            e.played = open_->playEffect(e.file, e.loop, e.pitch, e.pan, e.gain);
    }
    // Only those still playing keep their place, for a later stop by the early id.
    std::erase_if(early_, [](const Effect& e) { return e.played == 0; });
    if (paused_) open_->pauseAll();
    return true;
}

std::uint32_t OpeningAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                       float gain) {
    if (open_) return open_->playEffect(file, loop, pitch, pan, gain);
    const std::uint32_t id = nextEarlyId_--;
    early_.push_back({id, file, loop, pitch, pan, gain, Clock::now()});
    return id;
}

void OpeningAudio::stopEffect(std::uint32_t id) {
    const auto early =
        std::find_if(early_.begin(), early_.end(), [id](const Effect& e) { return e.id == id; });
    if (early != early_.end()) {
        if (open_) open_->stopEffect(early->played);
        early_.erase(early);
        return;
    }
    if (open_) open_->stopEffect(id);
}

void OpeningAudio::stopAllEffects() {
    early_.clear();
    if (open_) open_->stopAllEffects();
}

void OpeningAudio::playBackgroundMusic(const std::string& file, bool loop) {
    if (open_) return open_->playBackgroundMusic(file, loop);
    music_ = file;
    musicLoops_ = loop;
}

void OpeningAudio::setBackgroundMusicVolume(float volume) {
    if (open_) return open_->setBackgroundMusicVolume(volume);
    musicVolume_ = volume;
}

void OpeningAudio::pauseAll() {
    paused_ = true;
    if (open_) open_->pauseAll();
}

void OpeningAudio::resumeAll() {
    paused_ = false;
    if (open_) open_->resumeAll();
}

void OpeningAudio::expectEffects(std::span<const std::string> files) {
    if (open_) open_->expectEffects(files);
}

}  // namespace engine::sdl
