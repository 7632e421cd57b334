/*
 * Plays effects and background music through a backend that can be exchanged, and announces these
 * calls to listeners. Audio passes a call to the backend first and emits a SoundEvent after it, so
 * a play event can carry the id the backend gave out. The backend set up at the start makes no
 * sound: it records looping effects, the last music file and the volume.
 */
#include "engine/audio.h"

#include <algorithm>

#include "engine/log.h"

namespace engine {

std::uint32_t RecordingAudioBackend::playEffect(const std::string& file, bool loop, float, float,
                                                float) {
    const std::uint32_t id = nextId_++;
    // Keeps 0 from being given out on wrap-around: after 4294967295 comes 1.
    if (nextId_ == 0) nextId_ = 1;
    // An effect that plays once gets an id but is not recorded, so isPlaying() is false for it
    // from the start.
    if (loop) looping_.push_back({id, file});
    return id;
}

void RecordingAudioBackend::stopEffect(std::uint32_t id) {
    std::erase_if(looping_, [id](const Playing& p) { return p.id == id; });
}

void RecordingAudioBackend::stopAllEffects() {
    looping_.clear();
}

void RecordingAudioBackend::playBackgroundMusic(const std::string& file, bool) {
    music_ = file;
}

void RecordingAudioBackend::setBackgroundMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

bool RecordingAudioBackend::isPlaying(std::uint32_t id) const {
    return std::any_of(looping_.begin(), looping_.end(),
                       [id](const Playing& p) { return p.id == id; });
}

Audio::Audio() : backend_(std::make_unique<RecordingAudioBackend>()) {}

Audio::~Audio() = default;

void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
    // backend_ must never become null, as the other methods use it without a check.
    if (!backend) {
        log("audio: no backend given; keeping the current one");
        return;
    }
    // Nothing is carried over: loops and music started on the old backend are not started on the
    // new one here.
    backend_ = std::move(backend);
}

std::uint32_t Audio::playEffect(std::string_view file, bool loop, float pitch, float pan,
                                float gain) {
    const std::string name(file);
    const std::uint32_t id = backend_->playEffect(name, loop, pitch, pan, gain);
    SoundEvent e;
    e.op = SoundEvent::Op::Play;
    e.file = name;
    e.loop = loop;
    e.pitch = pitch;
    e.pan = pan;
    e.gain = gain;
    e.id = id;
    events.emit(e);
    return id;
}

void Audio::stopEffect(std::uint32_t id) {
    backend_->stopEffect(id);
    SoundEvent e;
    e.op = SoundEvent::Op::Stop;
    e.id = id;
    events.emit(e);
}

void Audio::stopAllEffects() {
    backend_->stopAllEffects();
    SoundEvent e;
    e.op = SoundEvent::Op::StopAll;
    events.emit(e);
}

void Audio::playBackgroundMusic(std::string_view file, bool loop) {
    const std::string name(file);
    backend_->playBackgroundMusic(name, loop);
    SoundEvent e;
    e.op = SoundEvent::Op::MusicPlay;
    e.file = name;
    e.loop = loop;
    events.emit(e);
}

void Audio::setBackgroundMusicVolume(float volume) {
    backend_->setBackgroundMusicVolume(volume);
    SoundEvent e;
    e.op = SoundEvent::Op::MusicVolume;
    // The volume as the caller gave it; RecordingAudioBackend clamps only its own copy to 0..1.
    e.volume = volume;
    events.emit(e);
}

}  // namespace engine
