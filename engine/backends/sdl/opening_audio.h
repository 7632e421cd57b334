// Sound whose library and device open on a worker once the first frame is shown, so that
// neither the mixer's forty libraries nor a sound server's answer stand between the start and
// the first frame. What the game asks for meanwhile is kept and goes to the device once open.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/audio.h"

namespace engine {
class AssetSource;
}

namespace engine::sdl {

class OpeningAudio : public AudioBackend {
  public:
    // Nothing opens before the first finishOpening. assets must outlive this.
    explicit OpeningAudio(AssetSource& assets);
    ~OpeningAudio() override;
    OpeningAudio(const OpeningAudio&) = delete;
    OpeningAudio& operator=(const OpeningAudio&) = delete;

    // On the game's thread, between frames, SDL started: the first call starts the opening
    // (loading a library takes the loader's lock, which SDL's own start and the first frame
    // are not kept waiting on); once the device has opened (or failed to), the music, its
    // volume, looping effects and effects of the last moment asked for so far go to it (or
    // the reason for no sound to the log). True from then on.
    bool finishOpening();

    std::uint32_t playEffect(const std::string& file, bool loop, float pitch, float pan,
                             float gain) override;
    void stopEffect(std::uint32_t id) override;
    void stopAllEffects() override;
    void playBackgroundMusic(const std::string& file, bool loop) override;
    void setBackgroundMusicVolume(float volume) override;
    void pauseAll() override;
    void resumeAll() override;
    // Passed on once open; before that the effects decode when played, as ever.
    void expectEffects(std::span<const std::string> files) override;

  private:
    using Clock = std::chrono::steady_clock;
    struct Effect {
        std::uint32_t id = 0;
        std::string file;
        bool loop = false;
        float pitch = 1.0f, pan = 0.0f, gain = 1.0f;
        Clock::time_point asked;
        // The device's id for it once played there; 0 while kept or when stopped.
        std::uint32_t played = 0;
    };

    AssetSource& assets_;
    std::promise<bool> start_;
    bool started_ = false;
    // Empty when the device opened, else why not; no value when it was not tried.
    std::future<std::optional<std::string>> opening_;
    std::unique_ptr<AudioBackend> open_;
    // Effects asked for before the device opened. Their ids count down from the top, so they
    // never meet the device's own, which count up from 1.
    std::vector<Effect> early_;
    std::uint32_t nextEarlyId_ = 0xFFFFFFFFu;
    std::optional<std::string> music_;
    bool musicLoops_ = true;
    std::optional<float> musicVolume_;
    bool paused_ = false;
};

}  // namespace engine::sdl
