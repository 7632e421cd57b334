// Sound: effect sounds and looping background music, played through a pluggable backend.
// Every call is also emitted to Audio::events, so tools can record what was played.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/signal.h"

namespace engine {

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // Starts an effect; returns its id (never 0).
    virtual std::uint32_t playEffect(const std::string& file, bool loop, float pitch, float pan,
                                     float gain) = 0;
    virtual void stopEffect(std::uint32_t id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;
    // Platform pause while the application is in the background; not the game's own calls.
    virtual void pauseAll() {}
    virtual void resumeAll() {}
    // Effect files a screen will play soon: a backend that decodes sounds may do so ahead, so
    // that the first play does not. Plays nothing.
    virtual void expectEffects(std::span<const std::string> files) { (void)files; }
};

// A backend that plays nothing and remembers what is playing: ids count from 1; an effect that
// does not loop ends as soon as it starts (it has no length here).
class RecordingAudioBackend : public AudioBackend {
  public:
    std::uint32_t playEffect(const std::string& file, bool loop, float pitch, float pan,
                             float gain) override;
    void stopEffect(std::uint32_t id) override;
    void stopAllEffects() override;
    void playBackgroundMusic(const std::string& file, bool loop) override;
    void setBackgroundMusicVolume(float volume) override;

    struct Playing {
        std::uint32_t id;
        std::string file;
    };
    // Looping effects that have been started and not stopped.
    const std::vector<Playing>& loopingEffects() const { return looping_; }
    bool isPlaying(std::uint32_t id) const;
    const std::string& music() const { return music_; }
    float musicVolume() const { return musicVolume_; }

  private:
    std::uint32_t nextId_ = 1;
    std::vector<Playing> looping_;
    std::string music_;
    float musicVolume_ = 1.0f;
};

struct SoundEvent {
    enum class Op { Play, Stop, StopAll, MusicPlay, MusicVolume };
    Op op = Op::Play;
    std::string_view file;
    bool loop = false;
    float pitch = 1.0f, pan = 0.0f, gain = 1.0f;
    std::uint32_t id = 0;
    float volume = 0.0f;
};

class Audio {
  public:
    Audio();
    ~Audio();
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }

    std::uint32_t playEffect(std::string_view file, bool loop = false, float pitch = 1.0f,
                             float pan = 0.0f, float gain = 1.0f);
    void stopEffect(std::uint32_t id);
    void stopAllEffects();
    void playBackgroundMusic(std::string_view file, bool loop = true);
    void setBackgroundMusicVolume(float volume);
    // Effects about to be played (see AudioBackend::expectEffects); not a sound event.
    void expectEffects(std::span<const std::string> files) { backend_->expectEffects(files); }

    Signal<const SoundEvent&> events;

  private:
    std::unique_ptr<AudioBackend> backend_;
};

}  // namespace engine
