// SDL2_mixer is opened when sound is first needed, not with the program: its decoders bring
// some forty libraries (FluidSynth, JACK, GLib and more) that would otherwise all load before
// main. The program links stand-ins for the mixer's functions (mixer_library.cpp); each passes
// its call on to the opened library.
#pragma once

namespace engine::sdl {

// Opens SDL2_mixer once; later and concurrent calls wait for the first. False, with the reason
// in SDL_GetError(), when it cannot be opened: every mixer function then fails as the mixer
// does without an audio device. Safe on any thread; it calls nothing else of SDL's.
bool loadMixerLibrary();

}  // namespace engine::sdl
