/*
 * Draws the current director's frame once into an off-screen surface of the design size and saves
 * it as a PNG. A step that fails leaves its reason in error and returns false.
 */
#include "engine/screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <memory>

#include "engine/director.h"
#include "pictures.h"
#include "render.h"

namespace engine {

bool saveScreenshot(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no file name given";
        return false;
    }
    sdl::installImageDecoder();
    // A software renderer on a plain surface needs no window and no display.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, kDesignWidth, kDesignHeight, 32, SDL_PIXELFORMAT_RGBA32),
        &SDL_FreeSurface);
    if (!surface) {
        error = std::string("cannot make the picture: ") + SDL_GetError();
        return false;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
    if (!renderer) {
        error = std::string("cannot draw: ") + SDL_GetError();
        return false;
    }
    {
        // The block ends the FrameRenderer's life before its SDL renderer is destroyed.
        // SDL_RenderPresent carries out drawing that is still queued, so the surface is complete
        // when it is saved.
        sdl::FrameRenderer frame(renderer);
        frame.drawFrame(director());
        SDL_RenderPresent(renderer);
    }
    SDL_DestroyRenderer(renderer);
    if (IMG_SavePNG(surface.get(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

}  // namespace engine
