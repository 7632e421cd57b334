// What SDL's software renderer draws: a picture copied over pixels, for comparing our own
// blends with.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace dalewick::test {

// The w by h ARGB8888 picture src copied blended at opacity alpha over below, of the format
// given and rows of pitch pixels.
inline std::vector<std::uint32_t> sdlBlend(const std::vector<std::uint32_t>& src, int w, int h,
                                           std::vector<std::uint32_t> below, int pitch,
                                           Uint32 format, Uint8 alpha) {
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormatFrom(below.data(), w, h, 32, pitch * 4, format);
    if (!out) return {};
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(out);
    SDL_Texture* tex =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(tex, nullptr, src.data(), w * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(tex, alpha);
    SDL_RenderCopy(renderer, tex, nullptr, nullptr);
    SDL_RenderFlush(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(out);
    return below;
}

}  // namespace dalewick::test
