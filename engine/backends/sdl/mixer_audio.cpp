/*
 * Plays effects on mixing channels and one piece of background music through SDL2_mixer, decoding
 * files read from an AssetSource. openMixerDevice has to succeed before a backend is made, and the
 * backend's destructor then shuts down what it opened. playEffect gets its sound from chunkFor,
 * which looks in the cache, then among the decodings begun by expectEffects, and last reads the
 * file itself. The maps stay with the calling thread: a worker task fills only its own Decoded,
 * which is read once its future is done.
 */
#include "mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets.h"
#include "engine/log.h"
#include "mixer_library.h"
#include "pictures.h"

namespace engine::sdl {
namespace {

constexpr int kChannels = 32;

class MixerAudio : public AudioBackend {
  public:
    explicit MixerAudio(AssetSource& assets) : assets_(assets) {
        Mix_AllocateChannels(kChannels);
        // The index is the channel number; 0 means no effect has been given to the channel.
        channelIds_.assign(kChannels, 0);
    }

    // The order matters. Tasks still decoding are waited for first, as they use the mixer and
    // write the chunk pointers; playback is halted before the sounds it reads are freed; the
    // device is closed last. chunkFor takes an entry out of ahead_ before putting its chunk in
    // chunks_, so no chunk is freed twice.
    ~MixerAudio() override {
        for (auto& [file, ahead] : ahead_) {
            ahead.done.wait();
            if (ahead.decoded->chunk) Mix_FreeChunk(ahead.decoded->chunk);
        }
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [file, music] : music_) {
            // The music was loaded with freesrc 0, so freeing it leaves its stream open to be
            // closed here.
            if (music.music) Mix_FreeMusic(music.music);
            if (music.stream) SDL_RWclose(music.stream);
        }
        for (auto& [file, chunk] : chunks_) {
            if (chunk) Mix_FreeChunk(chunk);
        }
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::uint32_t playEffect(const std::string& file, bool loop, float pitch, float pan,
                             float gain) override {
        (void)pitch;  // the mixer has no pitch control; effects play at their own pitch
        // An id is used up even when nothing plays. The count skips 0 when it wraps, as 0 marks an
        // unused channel and stopEffect ignores it.
        const std::uint32_t id = nextId_++;
        if (nextId_ == 0) nextId_ = 1;
        Mix_Chunk* chunk = chunkFor(file);
        if (!chunk) return id;
        // Channel -1 asks for any free one. With all 32 busy the call gives -1: the effect is
        // dropped, though its id is still returned.
        const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0 || channel >= int(channelIds_.size())) return id;
        channelIds_[std::size_t(channel)] = id;
        // A channel keeps the volume of its last effect, so it is set each time. Adding 0.5
        // rounds: with a maximum of 128, a gain of 0.7 gives 90.1 and so 90. The clamp also keeps
        // out negative values, which Mix_Volume takes as a query.
        Mix_Volume(channel, std::clamp(int(gain * MIX_MAX_VOLUME + 0.5f), 0, MIX_MAX_VOLUME));
        pan = std::clamp(pan, -1.0f, 1.0f);
        // Only the side away from the sound is turned down: a pan of 0.5 gives left 127 and right
        // 255, -1 gives left 255 and right 0, and 0 leaves both at 255.
        const auto left = std::uint8_t(255.0f * (pan > 0 ? 1.0f - pan : 1.0f));
        const auto right = std::uint8_t(255.0f * (pan < 0 ? 1.0f + pan : 1.0f));
        Mix_SetPanning(channel, left, right);
        return id;
    }

    void stopEffect(std::uint32_t id) override {
        if (id == 0) return;
        for (std::size_t ch = 0; ch < channelIds_.size(); ++ch) {
            // A channel reused by a later effect is left alone.
            if (channelIds_[ch] == id) {
                // An effect that ended by itself leaves its id on the channel, so there may be
                // nothing to halt.
                if (Mix_Playing(int(ch))) Mix_HaltChannel(int(ch));
                channelIds_[ch] = 0;
            }
        }
    }

    void stopAllEffects() override {
        Mix_HaltChannel(-1);
        std::fill(channelIds_.begin(), channelIds_.end(), 0);
    }

    void playBackgroundMusic(const std::string& file, bool loop) override {
        auto it = music_.find(file);
        if (it == music_.end()) {
            Music entry;
            if (auto bytes = assets_.read(file)) {
                entry.bytes = std::move(*bytes);
                // The stream reads from these bytes while it plays, so they stay with it.
                entry.stream = SDL_RWFromConstMem(entry.bytes.data(), int(entry.bytes.size()));
                entry.music = entry.stream ? Mix_LoadMUS_RW(entry.stream, 0) : nullptr;
                if (!entry.music) log("audio", "cannot play music " + file + ": " + Mix_GetError());
            }
            // Moving the vector keeps its buffer in place, so the address held by the stream stays
            // good; a copy would leave it pointing at freed bytes.
            it = music_.emplace(file, std::move(entry)).first;
        }
        // A file that failed keeps its entry without music, so it is not read or logged again, and
        // music already playing goes on.
        if (!it->second.music) return;
        // Mix_PlayMusic counts plays, so 1 means once; Mix_PlayChannel counts repeats, where once
        // is 0.
        Mix_PlayMusic(it->second.music, loop ? -1 : 1);
        // Newly started music is not paused, so music asked for between pauseAll and resumeAll has
        // to be paused again.
        if (paused_) Mix_PauseMusic();
    }

    void setBackgroundMusicVolume(float volume) override {
        Mix_VolumeMusic(std::clamp(int(volume * MIX_MAX_VOLUME + 0.5f), 0, MIX_MAX_VOLUME));
    }

    void expectEffects(std::span<const std::string> files) override {
        for (const std::string& file : files) {
            if (chunks_.count(file) || ahead_.count(file)) continue;
            auto decoded = std::make_shared<Decoded>();
            // Read and decoded as chunkFor would; a file that fails is left to it, which
            // reports it.
            std::future<void> done = runAhead([decoded, file, folders = assets_.searchPath()] {
                if (auto bytes = AssetSource::readQuietly(folders, file)) {
                    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
                    decoded->chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
                    if (rw) SDL_RWclose(rw);
                }
            });
            ahead_.emplace(file, Ahead{std::move(decoded), std::move(done)});
        }
    }

    void pauseAll() override {
        paused_ = true;
        Mix_Pause(-1);
        Mix_PauseMusic();
    }

    void resumeAll() override {
        paused_ = false;
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }

  private:
    struct Music {
        std::vector<std::uint8_t> bytes;
        // Reads from bytes while the music plays; closed after the music is freed.
        SDL_RWops* stream = nullptr;
        Mix_Music* music = nullptr;
    };

    // A sound decoded on the worker; the worker's own copy, so no cycle holds it.
    struct Decoded {
        Mix_Chunk* chunk = nullptr;
    };
    struct Ahead {
        std::shared_ptr<Decoded> decoded;
        std::future<void> done;
    };

    Mix_Chunk* chunkFor(const std::string& file) {
        auto it = chunks_.find(file);
        if (it != chunks_.end()) return it->second;
        if (auto ahead = ahead_.find(file); ahead != ahead_.end()) {
            // Played before the worker got to it: its decoding is waited for, not repeated.
            ahead->second.done.wait();
            Mix_Chunk* decoded = ahead->second.decoded->chunk;
            // The pointer is taken out before the entry goes. A null one falls through to the read
            // below, which logs the reason.
            ahead_.erase(ahead);
            if (decoded) return chunks_.emplace(file, decoded).first->second;
        }
        Mix_Chunk* chunk = nullptr;
        // A missing file is reported once by the asset source; it is then remembered as silent.
        if (auto bytes = assets_.read(file)) {
            // The stream is closed here whatever the loader did, so a failed load leaks nothing.
            SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
            chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
            if (rw) SDL_RWclose(rw);
            if (!chunk) log("audio", "cannot play sound " + file + ": " + Mix_GetError());
        }
        chunks_.emplace(file, chunk);
        return chunk;
    }

    AssetSource& assets_;
    std::uint32_t nextId_ = 1;
    std::vector<std::uint32_t> channelIds_;
    // Owns its chunks until the destructor; a null one marks a file that failed and is not tried
    // again.
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    std::unordered_map<std::string, Ahead> ahead_;
    std::unordered_map<std::string, Music> music_;
    bool paused_ = false;
};

}  // namespace

std::string openMixerDevice() {
    // Either step leaves its reason in SDL_GetError(). Without the library the audio subsystem is
    // not started, so there is nothing to undo.
    if (!loadMixerLibrary() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return std::string("no sound: ") + SDL_GetError();
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // The text is copied before the shutdown calls, which could change it. On success both
        // stay up for the backend's destructor to close.
        std::string why = std::string("no sound device: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return why;
    }
    return {};
}

// Call this only after openMixerDevice has returned an empty string; the backend then owns the
// open device.
std::unique_ptr<AudioBackend> mixerAudioOnOpenDevice(AssetSource& assets) {
    return std::make_unique<MixerAudio>(assets);
}

std::unique_ptr<AudioBackend> makeMixerAudio(AssetSource& assets) {
    if (const std::string why = openMixerDevice(); !why.empty()) {
        log("audio", why);
        return std::make_unique<RecordingAudioBackend>();
    }
    return mixerAudioOnOpenDevice(assets);
}

}  // namespace engine::sdl
