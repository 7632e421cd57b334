/*
 * Plays the engine's effects and music through the page's Web Audio. The backend reads a sound's
 * bytes from the asset source the first time it is named and hands them to the page, which decodes
 * them; later calls refer to the sound by name. The page's state lives in Module.dwAudio, so
 * dw_audio_open has to succeed before the other dw_audio calls, an order makeWebAudio keeps.
 * Effects are tracked by the number playEffect gives out, while one song at most is current.
 */
#include "web_audio.h"

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <unordered_set>

#include "engine/assets.h"

// The page's side: one AudioContext, a master gain feeding an analyser and the speakers, and a
// gain for the music. Sounds are decoded once by name; a play asked for while its sound is
// still being decoded starts once it is, unless it was stopped in between.
// clang-format off
EM_JS(int, dw_audio_open, (), {
    const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Context) return 0;
    const ctx = new Context();
    const master = ctx.createGain();
    const analyser = ctx.createAnalyser();
    analyser.fftSize = 2048;
    master.connect(analyser);
    analyser.connect(ctx.destination);
    const music = ctx.createGain();
    music.connect(master);
    const a = {ctx, master, analyser, music, sounds: new Map(), effects: new Map(),
               song: null, songName: "", paused: false, unlocked: false};
    Module.dwAudio = a;
    // Browsers start sound only after a gesture on the page.
    const unlock = () => {
        a.unlocked = true;
        if (!a.paused) ctx.resume();
        if (ctx.state === "running")
            for (const e of ["touchend", "pointerup", "mousedown", "keydown"])
                document.removeEventListener(e, unlock, true);
    };
    for (const e of ["touchend", "pointerup", "mousedown", "keydown"])
        document.addEventListener(e, unlock, true);
    return 1;
});

// The slice copies the bytes out of the program's memory: decoding goes on after this call
// returns, and decodeAudioData takes over the buffer it is given.
EM_JS(void, dw_audio_sound, (const char* name, const std::uint8_t* bytes, int size), {
    const a = Module.dwAudio;
    const key = UTF8ToString(name);
    const sound = {buffer: null, waiting: []};
    a.sounds.set(key, sound);
    const data = HEAPU8.slice(bytes, bytes + size).buffer;
    a.ctx.decodeAudioData(data).then((buffer) => {
        sound.buffer = buffer;
        for (const start of sound.waiting) start();
        sound.waiting = [];
    }, () => { sound.waiting = []; console.warn("audio: cannot play sound " + key); });
});

// The effect is entered under its id before its sound is decoded, so a stop that comes first can
// mark it and start() then does nothing. A pitch of zero or less plays at normal speed, and pan is
// kept within -1 to 1. onended removes the entry only if it is still this effect's, because ids
// are used again after the counter wraps.
EM_JS(void, dw_audio_play, (int id, const char* name, int loop, float pitch, float pan,
                            float gain), {
    const a = Module.dwAudio;
    const sound = a.sounds.get(UTF8ToString(name));
    if (!sound) return;
    // A short effect asked for while the page may not make sound yet is not kept for later.
    if (!loop && a.ctx.state !== "running") return;
    const effect = {source: null, stopped: false};
    a.effects.set(id, effect);
    const start = () => {
        if (effect.stopped) return;
        const source = a.ctx.createBufferSource();
        source.buffer = sound.buffer;
        source.loop = !!loop;
        source.playbackRate.value = pitch > 0 ? pitch : 1;
        const level = a.ctx.createGain();
        level.gain.value = Math.max(0, gain);
        const panner = a.ctx.createStereoPanner();
        panner.pan.value = Math.max(-1, Math.min(1, pan));
        source.connect(level).connect(panner).connect(a.master);
        source.onended = () => { if (a.effects.get(id) === effect) a.effects.delete(id); };
        effect.source = source;
        source.start();
    };
    if (sound.buffer) start(); else sound.waiting.push(start);
});

// The flag holds back a start still waiting for decoding, where there is no source to stop yet.
// Ids that are unknown or already finished are ignored.
EM_JS(void, dw_audio_stop, (int id), {
    const a = Module.dwAudio;
    const effect = a.effects.get(id);
    if (!effect) return;
    effect.stopped = true;
    if (effect.source) effect.source.stop();
    a.effects.delete(id);
});

EM_JS(void, dw_audio_stop_all, (), {
    const a = Module.dwAudio;
    for (const effect of a.effects.values()) {
        effect.stopped = true;
        if (effect.source) effect.source.stop();
    }
    a.effects.clear();
});

// The current song is stopped before the new name is checked, so asking for an unknown sound
// leaves silence. Naming the song already playing starts it again from the beginning.
EM_JS(void, dw_audio_music, (const char* name, int loop), {
    const a = Module.dwAudio;
    const key = UTF8ToString(name);
    const sound = a.sounds.get(key);
    if (a.song) { a.song.stopped = true; if (a.song.source) a.song.source.stop(); }
    a.song = null;
    if (!sound) return;
    const song = {source: null, stopped: false};
    a.song = song;
    const start = () => {
        if (song.stopped) return;
        const source = a.ctx.createBufferSource();
        source.buffer = sound.buffer;
        source.loop = !!loop;
        source.connect(a.music);
        song.source = source;
        source.start();
    };
    if (sound.buffer) start(); else sound.waiting.push(start);
});

EM_JS(void, dw_audio_music_volume, (float volume), {
    Module.dwAudio.music.gain.value = Math.max(0, Math.min(1, volume));
});

// Before the first gesture a resume just clears the paused flag; the unlock handler reads that
// flag and starts the context itself.
EM_JS(void, dw_audio_pause, (int paused), {
    const a = Module.dwAudio;
    a.paused = !!paused;
    if (paused) a.ctx.suspend(); else if (a.unlocked) a.ctx.resume();
});
// clang-format on

namespace engine::web {
namespace {

class WebAudio : public AudioBackend {
  public:
    explicit WebAudio(AssetSource& assets) : assets_(assets) {}

    std::uint32_t playEffect(const std::string& file, bool loop, float pitch, float pan,
                             float gain) override {
        // Ids run from 1 to 0x7ffffffe and then start over at 1, so they stay positive as the
        // page's int and 0 is left to mean no effect.
        const std::uint32_t id = nextId_++;
        if (nextId_ == 0x7fffffff) nextId_ = 1;
        // A missing file still uses up an id; stopping that id later finds nothing on the page.
        if (know(file)) dw_audio_play(int(id), file.c_str(), loop, pitch, pan, gain);
        return id;
    }
    void stopEffect(std::uint32_t id) override {
        if (id != 0) dw_audio_stop(int(id));
    }
    void stopAllEffects() override { dw_audio_stop_all(); }
    void playBackgroundMusic(const std::string& file, bool loop) override {
        // The result is not needed: for a missing song the page still has to be called, as that
        // stops the one playing.
        know(file);
        dw_audio_music(file.c_str(), loop);
    }
    void setBackgroundMusicVolume(float volume) override { dw_audio_music_volume(volume); }
    void pauseAll() override { dw_audio_pause(1); }
    void resumeAll() override { dw_audio_pause(0); }

  private:
    // Hands a sound's bytes to the page the first time it is named; false when there are none
    // (the asset source has reported the file once).
    bool know(const std::string& file) {
        if (known_.count(file)) return true;
        if (missing_.count(file)) return false;
        const auto bytes = assets_.read(file);
        if (!bytes) {
            missing_.insert(file);
            return false;
        }
        dw_audio_sound(file.c_str(), bytes->data(), int(bytes->size()));
        known_.insert(file);
        return true;
    }

    // Not owned; it has to outlive the backend, which reads from it whenever a new sound is named.
    AssetSource& assets_;
    std::uint32_t nextId_ = 1;
    std::unordered_set<std::string> known_;
    std::unordered_set<std::string> missing_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeWebAudio(AssetSource& assets) {
    if (!dw_audio_open()) return std::make_unique<RecordingAudioBackend>();
    return std::make_unique<WebAudio>(assets);
}

}  // namespace engine::web
