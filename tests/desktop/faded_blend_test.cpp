// Our blend of a picture at an opacity under full gives SDL's own software result, bit for bit.
#include "engine/backends/sdl/faded_blend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sdl_blit.h"

namespace {

// Every opacity over pixels of every kind: see-through, opaque and in between, on either
// format a window or a kept drawing has, with a pitch wider than the rows.
TEST(FadedBlend, MatchesSdlsSoftwareBlitAtEveryOpacity) {
    constexpr int kW = 61, kH = 17, kPitch = 64;
    std::mt19937 rng(7);
    std::vector<std::uint32_t> src(kW * kH), below(kPitch * kH);
    for (std::uint32_t& p : src) {
        p = rng();
        if (rng() % 4 == 0) p &= 0x00ffffff;
        if (rng() % 4 == 0) p |= 0xff000000;
    }
    for (std::uint32_t& p : below) p = rng();
    for (const Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888}) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        for (int alpha = 1; alpha < 255; ++alpha) {
            const std::vector<std::uint32_t> sdl =
                dalewick::test::sdlBlend(src, kW, kH, below, kPitch, format, Uint8(alpha));
            ASSERT_FALSE(sdl.empty());
            std::vector<std::uint32_t> ours;

            // The widest lanes the processor has, four, and one pixel at a time.
            for (const auto lanes : {engine::sdl::BlendLanes::Widest, engine::sdl::BlendLanes::Four,
                                     engine::sdl::BlendLanes::One}) {
                SCOPED_TRACE("lanes " + std::to_string(int(lanes)));
                ours = below;
                engine::sdl::blendFaded(src.data(), kW, ours.data(), kPitch, kW, kH,
                                        std::uint8_t(alpha), format == SDL_PIXELFORMAT_ARGB8888,
                                        lanes);
                for (int k = 0; k < kPitch * kH; ++k) {
                    ASSERT_EQ(ours[k], sdl[k])
                        << "opacity " << alpha << ", pixel " << k % kPitch << "," << k / kPitch
                        << ", picture " << std::hex
                        << src[(k / kPitch) * kW + std::min(k % kPitch, kW - 1)] << " over "
                        << below[k];
                }
            }
        }
    }
}

}  // namespace
