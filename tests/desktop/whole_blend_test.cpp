// Our blend of a picture at full opacity gives SDL's own software result, bit for bit.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/backends/sdl/faded_blend.h"
#include "sdl_blit.h"

namespace {

// Every alpha a pixel may have, in runs of see-through and opaque pixels as pictures have them
// and mixed with every other alpha, over random pixels of either format a window or a kept
// drawing has, with a pitch wider than the rows.
TEST(WholeBlend, MatchesSdlsSoftwareBlitForEveryAlpha) {
    constexpr int kW = 61, kH = 23, kPitch = 64;
    std::mt19937 rng(11);
    std::vector<std::uint32_t> src(kW * kH), below(kPitch * kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            std::uint32_t alpha = std::uint32_t(y * kW + x) % 256;
            if (y % 4 == 1) alpha = x < 24 ? 0 : x < 48 ? 255 : alpha;  // eight in a row alike
            src[std::size_t(y * kW + x)] = alpha << 24 | (rng() & 0xffffff);
        }
    }
    for (std::uint32_t& p : below) p = rng();
    for (const Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888}) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        const std::vector<std::uint32_t> sdl =
            dalewick::test::sdlBlend(src, kW, kH, below, kPitch, format, 255);
        ASSERT_FALSE(sdl.empty());
        for (const auto lanes : {engine::sdl::BlendLanes::Widest, engine::sdl::BlendLanes::Four,
                                 engine::sdl::BlendLanes::One}) {
            SCOPED_TRACE("lanes " + std::to_string(int(lanes)));
            std::vector<std::uint32_t> ours = below;
            engine::sdl::blendWhole(src.data(), kW, ours.data(), kPitch, kW, kH, lanes);
            for (int k = 0; k < kPitch * kH; ++k) {
                const int x = k % kPitch, y = k / kPitch;
                ASSERT_EQ(ours[std::size_t(k)], sdl[std::size_t(k)])
                    << "pixel " << x << "," << y << ", picture " << std::hex
                    << (x < kW ? src[std::size_t(y * kW + x)] : 0u) << " over "
                    << below[std::size_t(k)];
            }
        }
    }
}

}  // namespace
