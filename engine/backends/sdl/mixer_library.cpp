/*
 * Defines SDL2_mixer's functions within the program and passes each call on to the shared library,
 * which is opened with dlopen on first need. One macro list of functions is expanded three times:
 * into the pointers of Library, the lookups in open, and the forwarding functions at the end, so a
 * function added to the list gets all three. The forwarders and loadMixerLibrary share one Library
 * through library(), which runs open once and keeps the result, whether it succeeded or not.
 */
#include "mixer_library.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <mutex>
#include <string>

// The mixer's functions the program calls: return type, name, parameters, arguments, and what
// the function gives when the library could not be opened.
// clang-format off
#define DALEWICK_MIXER_FUNCTIONS(X)                                                            \
    X(int, Mix_Init, (int flags), (flags), 0)                                                  \
    X(void, Mix_Quit, (void), (), (void)0)                                                     \
    X(int, Mix_OpenAudio, (int frequency, Uint16 format, int channels, int chunksize),         \
      (frequency, format, channels, chunksize), -1)                                            \
    X(void, Mix_CloseAudio, (void), (), (void)0)                                               \
    X(int, Mix_QuerySpec, (int* frequency, Uint16* format, int* channels),                     \
      (frequency, format, channels), 0)                                                        \
    X(int, Mix_AllocateChannels, (int numchans), (numchans), 0)                                \
    X(Mix_Chunk*, Mix_LoadWAV_RW, (SDL_RWops* src, int freesrc), (src, freesrc),               \
      (freesrc && src ? (void)SDL_RWclose(src) : (void)0, nullptr))                            \
    X(Mix_Music*, Mix_LoadMUS_RW, (SDL_RWops* src, int freesrc), (src, freesrc),               \
      (freesrc && src ? (void)SDL_RWclose(src) : (void)0, nullptr))                            \
    X(void, Mix_FreeChunk, (Mix_Chunk* chunk), (chunk), (void)0)                               \
    X(void, Mix_FreeMusic, (Mix_Music* music), (music), (void)0)                               \
    X(int, Mix_PlayChannel, (int channel, Mix_Chunk* chunk, int loops),                        \
      (channel, chunk, loops), -1)                                                             \
    X(int, Mix_PlayChannelTimed, (int channel, Mix_Chunk* chunk, int loops, int ticks),        \
      (channel, chunk, loops, ticks), -1)                                                      \
    X(int, Mix_PlayMusic, (Mix_Music* music, int loops), (music, loops), -1)                   \
    X(int, Mix_FadeInMusic, (Mix_Music* music, int loops, int ms), (music, loops, ms), -1)     \
    X(int, Mix_Volume, (int channel, int volume), (channel, volume), 0)                        \
    X(int, Mix_VolumeChunk, (Mix_Chunk* chunk, int volume), (chunk, volume), 0)                \
    X(int, Mix_VolumeMusic, (int volume), (volume), 0)                                         \
    X(int, Mix_SetPanning, (int channel, Uint8 left, Uint8 right), (channel, left, right), 0)  \
    X(int, Mix_HaltChannel, (int channel), (channel), 0)                                       \
    X(int, Mix_HaltMusic, (void), (), 0)                                                       \
    X(int, Mix_FadeOutChannel, (int which, int ms), (which, ms), 0)                            \
    X(int, Mix_FadeOutMusic, (int ms), (ms), 0)                                                \
    X(int, Mix_ExpireChannel, (int channel, int ticks), (channel, ticks), 0)                   \
    X(void, Mix_Pause, (int channel), (channel), (void)0)                                      \
    X(void, Mix_Resume, (int channel), (channel), (void)0)                                     \
    X(int, Mix_Paused, (int channel), (channel), 0)                                            \
    X(void, Mix_PauseMusic, (void), (), (void)0)                                               \
    X(void, Mix_ResumeMusic, (void), (), (void)0)                                              \
    X(int, Mix_PausedMusic, (void), (), 0)                                                     \
    X(int, Mix_Playing, (int channel), (channel), 0)                                           \
    X(int, Mix_PlayingMusic, (void), (), 0)                                                    \
    X(double, Mix_MusicDuration, (Mix_Music* music), (music), -1.0)
// clang-format on

namespace engine::sdl {
namespace {

// Either handle and all the function pointers are set, or none are and error holds the reason.
struct Library {
    void* handle = nullptr;
    std::string error;
// The type comes from the declaration in SDL_mixer.h, so a pointer cannot differ from the function
// it stands for. The leading :: is needed because the member has the same name.
#define DALEWICK_POINTER(ret, name, params, args, fail) decltype(&::name) name = nullptr;
    DALEWICK_MIXER_FUNCTIONS(DALEWICK_POINTER)
#undef DALEWICK_POINTER
};

// A library without one of the functions (an older mixer) is not used at all: half a mixer
// could open the device and then fail to play on it.
Library open() {
    Library lib;
    // RTLD_NOW binds the library's functions here, so an unresolved one fails the opening and not
    // a later call in the middle of play.
    void* handle = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror() may return null, which a std::string cannot be made from.
        const char* why = dlerror();
        lib.error = why ? why : "libSDL2_mixer-2.0.so.0 not found";
        return lib;
    }
    std::string missing;
// Looking in this handle finds the library's own function, not the forwarder of the same name
// defined below. Names not found are gathered, not stopped at, so the error lists them all: two
// missing ones read "Mix_Paused, Mix_MusicDuration".
#define DALEWICK_RESOLVE(ret, name, params, args, fail)                   \
    lib.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    if (lib.name == nullptr) missing += missing.empty() ? #name : ", " #name;
    DALEWICK_MIXER_FUNCTIONS(DALEWICK_RESOLVE)
#undef DALEWICK_RESOLVE
    if (!missing.empty()) {
        // A fresh Library is returned because the pointers already found in lib lead into the
        // library that dlclose lets go.
        Library none;
        none.error = "SDL2_mixer has no " + missing;
        dlclose(handle);
        return none;
    }
    // Set only once every function is found, so a handle that is not null vouches for all the
    // pointers. The library then stays open until the program ends.
    lib.handle = handle;
    return lib;
}

// Once call_once returns, lib is only read, so threads can share it without a lock. A failed
// opening counts as done and is not tried again.
const Library& library() {
    static Library lib;
    static std::once_flag once;
    std::call_once(once, [] { lib = open(); });
    return lib;
}

}  // namespace

bool loadMixerLibrary() {
    const Library& lib = library();
    // Set on each call, not just the first, because SDL keeps its error text per thread: a thread
    // that asks after another one's failure still finds the reason.
    if (lib.handle == nullptr) SDL_SetError("no sound library: %s", lib.error.c_str());
    return lib.handle != nullptr;
}

}  // namespace engine::sdl

extern "C" {
// The fail expression is expanded inside the function, so it can use the parameters: the two
// loaders close src there when freesrc asks for it, as their caller has handed it over. Calling
// loadMixerLibrary on that path sets the error text for the calling thread. Without the library
// Mix_PlayChannel, for example, gives -1, which playEffect takes as no channel.
#define DALEWICK_FORWARD(ret, name, params, args, fail) \
    ret SDLCALL name params {                           \
        const auto& lib = engine::sdl::library();       \
        if (lib.name == nullptr) {                      \
            engine::sdl::loadMixerLibrary();            \
            return fail;                                \
        }                                               \
        return lib.name args;                           \
    }
// These have C linkage and the signatures of SDL_mixer.h, so ordinary calls to the mixer link to
// them. A return type or parameter in the list that disagrees with the header does not compile.
DALEWICK_MIXER_FUNCTIONS(DALEWICK_FORWARD)
#undef DALEWICK_FORWARD
}
