// Overlay shapes on the desktop renderer: each has the very pixels SDL's software renderer gives
// the same triangles blended over the same picture, whatever way the renderer fills them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/backends/sdl/render.h"
#include "engine/math.h"

namespace {

// Draws the same polygon twice over the same striped picture, once through plain
// SDL_RenderGeometry and once through FrameRenderer::fillPolygon, and counts the pixels that
// differ. Each case gets two surfaces with a software renderer on each, index 0 for the reference
// and 1 for the renderer under test. Both are presented before their pixels are read, because SDL
// may hold drawing commands back until then. No difference in colour is tolerated.
constexpr int kW = 960, kH = 640;

// Stripes of colour, so that a pixel blended or left out shows.
void paintStripes(SDL_Surface* s) {
    // The bands are 60 pixels wide and fill the 960 exactly; k = 3 starts at x = 180 with the
    // colour (48, 228, 90).
    for (int k = 0; k < 16; ++k) {
        const SDL_Rect band{k * kW / 16, 0, kW / 16, kH};
        SDL_FillRect(s, &band, SDL_MapRGB(s->format, Uint8(k * 16), Uint8(255 - k * 9), 90));
    }
}

// The ring as plain SDL draws it: a fan of triangles from its first corner, blended.
void plainPolygon(SDL_Renderer* r, const std::vector<engine::Vec2>& ring, engine::Color c) {
    std::vector<SDL_Vertex> v;
    // Rings have y growing upwards and SDL has it growing downwards, so y = 500 becomes 140.
    for (engine::Vec2 p : ring) v.push_back({{p.x, float(kH) - p.y}, {c.r, c.g, c.b, c.a}, {0, 0}});
    std::vector<int> indices;
    // Four corners give the triangles 0,1,2 and 0,2,3. A fan like this covers the ring properly
    // only if it is convex.
    for (int k = 1; k + 1 < int(ring.size()); ++k) indices.insert(indices.end(), {0, k, k + 1});
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(r, nullptr, v.data(), int(v.size()), indices.data(), int(indices.size()));
}

std::vector<engine::Vec2> circle(engine::Vec2 centre, float radius, int corners) {
    std::vector<engine::Vec2> ring;
    for (int k = 0; k < corners; ++k) {
        const float a = float(k) * 6.2831853f / float(corners);
        ring.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return ring;
}

TEST(OverlayShapes, PolygonsHaveThePixelsOfSDLsBlendedTriangles) {
    // clang-format off
    const struct { const char* name; std::vector<engine::Vec2> ring; engine::Color color; } cases[] = {
        {"opaque circle", circle({590, 320}, 70.3f, 40), {250, 210, 70, 255}},
        {"translucent circle", circle({300, 200}, 50, 40), {40, 160, 90, 200}},
        {"opaque sliver", {{100.2f, 500}, {700.7f, 503.4f}, {700.9f, 504.1f}}, {20, 20, 20, 255}},
        {"turned square on half pixels", {{883.5f, 71.5f}, {911.5f, 43.5f}, {916.5f, 48.5f}, {888.5f, 76.5f}}, {40, 40, 40, 255}},
        {"opaque, partly off the window", circle({940, 20}, 60, 24), {245, 245, 245, 255}},
        {"see-through", circle({480, 320}, 40, 12), {255, 0, 0, 0}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* surface[2];
        SDL_Renderer* renderer[2];
        for (int k = 0; k < 2; ++k) {
            surface[k] = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
            ASSERT_NE(surface[k], nullptr);
            paintStripes(surface[k]);
            renderer[k] = SDL_CreateSoftwareRenderer(surface[k]);
            ASSERT_NE(renderer[k], nullptr);
        }
        plainPolygon(renderer[0], c.ring, c.color);
        SDL_RenderPresent(renderer[0]);
        {
            // The inner block ends the FrameRenderer's life before the SDL renderer it was given
            // is destroyed below.
            engine::sdl::FrameRenderer frame(renderer[1]);
            frame.fillPolygon(c.ring, c.color);
            SDL_RenderPresent(renderer[1]);
        }
        const auto* a = static_cast<const Uint32*>(surface[0]->pixels);
        const auto* b = static_cast<const Uint32*>(surface[1]->pixels);
        int differ = 0;
        // The mask leaves out the top byte, which carries no colour in RGB888.
        for (int i = 0; i < kW * kH; ++i) differ += ((a[i] ^ b[i]) & 0xffffff) != 0;
        EXPECT_EQ(differ, 0);
        for (int k = 0; k < 2; ++k) {
            SDL_DestroyRenderer(renderer[k]);
            SDL_FreeSurface(surface[k]);
        }
    }
}

}  // namespace
