// A plain SDL program that draws what the player drew on one screen: the same pictures in the
// same order, at the same sizes and with the same blend modes, on SDL's software renderer, paced
// to 60 frames a second the way the player paces itself. The floor the player is measured
// against (tests/desktop/measure_desktop.py).
//
//   dalewick_sdl_reference DRAW_LOG SCREEN ASSET_FOLDER...
//
// DRAW_LOG is written by the player run with DALEWICK_DRAW_LOG=path. Writes "frame <n> <us>"
// for every frame to standard error, as the player does with DALEWICK_SMOKE=1.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One logged drawing call. The kind decides which fields count: Copy uses src, dst, angle and
// flip, Geometry and Polygon use the vertex and index lists, and Rect uses dst and color. Only
// Copy and Geometry name a picture.
struct Draw {
    enum class Kind { Copy, Geometry, Polygon, Rect } kind = Kind::Copy;
    std::string picture;
    SDL_Rect src{};
    SDL_FRect dst{};
    double angle = 0;
    int flip = 0;
    // An SDL_BlendMode as its plain number, cast back when drawn; flip above is an
    // SDL_RendererFlip in the same way.
    int blend = 0;
    SDL_Color color{};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

// Turns %XX back into the character with that hex code, so a name with spaces can be logged as one
// word: "a%20b" becomes "a b". A % with fewer than two characters after it is copied as it stands.
std::string unescape(const std::string& word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '%' && i + 2 < word.size()) {
            out += char(std::stoi(word.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += word[i];
        }
    }
    return out;
}

int readColour(std::istringstream& in, SDL_Color& c) {
    // Read as int because >> into a Uint8 would take a single character, not a number.
    int r = 0, g = 0, b = 0, a = 0;
    in >> r >> g >> b >> a;
    c = {Uint8(r), Uint8(g), Uint8(b), Uint8(a)};
    return a;
}

// The draws logged for screen, in order; empty when the log has none for it.
std::vector<Draw> readDraws(const char* path, const std::string& screen) {
    std::ifstream file(path);
    std::vector<Draw> draws;
    // True while the lines being read belong to the wanted screen.
    bool mine = false;
    for (std::string line; std::getline(file, line);) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "screen") {
            std::string name;
            in >> name;
            // Only the first block with draws counts: once draws has entries, a later block of the
            // same name is passed over.
            mine = name == screen && draws.empty();
            continue;
        }
        if (word == "end") {
            if (mine) break;
            continue;
        }
        if (!mine) continue;
        Draw d;
        if (word == "copy") {
            d.kind = Draw::Kind::Copy;
            in >> word >> d.src.x >> d.src.y >> d.src.w >> d.src.h >> d.dst.x >> d.dst.y >>
                d.dst.w >> d.dst.h >> d.angle >> d.flip >> d.blend;
            // word held the kind until the read above replaced it with the picture's name.
            d.picture = unescape(word);
            readColour(in, d.color);
        } else if (word == "geometry") {
            d.kind = Draw::Kind::Geometry;
            // Stays 0 if the line is cut short or malformed, so no vertices are read.
            int count = 0;
            in >> word >> d.blend >> count;
            d.picture = unescape(word);
            for (int k = 0; k < count; ++k) {
                SDL_Vertex v{};
                in >> v.position.x >> v.position.y;
                readColour(in, v.color);
                in >> v.tex_coord.x >> v.tex_coord.y;
                d.vertices.push_back(v);
            }
            // Every four vertices form a quad, split into triangles 0-1-2 and 0-2-3. A count of 8
            // gives q = 0 and 4, hence 12 indices; vertices left over from an incomplete quad get
            // none.
            for (int q = 0; q + 3 < count; q += 4)
                for (int k : {0, 1, 2, 0, 2, 3}) d.indices.push_back(q + k);
        } else if (word == "polygon") {
            d.kind = Draw::Kind::Polygon;
            readColour(in, d.color);
            int count = 0;
            in >> count;
            for (int k = 0; k < count; ++k) {
                SDL_Vertex v{};
                in >> v.position.x >> v.position.y;
                v.color = d.color;
                d.vertices.push_back(v);
            }
            // A fan around vertex 0, which fills a convex polygon: 5 vertices give 0-1-2, 0-2-3
            // and 0-3-4. Fewer than 3 give no triangles.
            for (int k = 1; k + 1 < count; ++k)
                for (int i : {0, k, k + 1}) d.indices.push_back(i);
        } else if (word == "rect") {
            d.kind = Draw::Kind::Rect;
            readColour(in, d.color);
            in >> d.dst.x >> d.dst.y >> d.dst.w >> d.dst.h;
        } else {
            // Unknown words are skipped without adding a draw.
            continue;
        }
        draws.push_back(std::move(d));
    }
    return draws;
}

SDL_Texture* load(SDL_Renderer* renderer, const std::string& picture,
                  const std::vector<std::string>& folders) {
    // The first folder with a readable picture wins, so the order on the command line is the order
    // of precedence. The surface can be freed at once because the texture has its own copy of the
    // pixels.
    for (const std::string& folder : folders) {
        if (SDL_Surface* s = IMG_Load((folder + "/" + picture).c_str())) {
            SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
            SDL_FreeSurface(s);
            return t;
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DRAW_LOG SCREEN ASSET_FOLDER...\n", argv[0]);
        return 2;
    }
    // Taken before the log is read, so the start-up time printed below covers reading, opening the
    // window and loading the pictures.
    const Uint64 started = SDL_GetPerformanceCounter();
    const std::vector<Draw> draws = readDraws(argv[1], argv[2]);
    if (draws.empty()) {
        std::fprintf(stderr, "no draws for %s in %s\n", argv[2], argv[1]);
        return 1;
    }
    const std::vector<std::string> folders(argv + 3, argv + argc);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    // Set before the window exists, so that SDL does not put the software-drawn frame on screen
    // through an accelerated renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window =
        SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 640, 0);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "no window: %s\n", SDL_GetError());
        return 1;
    }
    std::map<std::string, SDL_Texture*> textures;
    for (const Draw& d : draws) {
        // Each picture is loaded once, ahead of the loop, so no frame time includes disk reads. A
        // failed load is stored as null, which stops further tries and makes its draws be skipped.
        if (!d.picture.empty() && !textures.count(d.picture))
            textures[d.picture] = load(renderer, d.picture, folders);
    }
    const double freq = double(SDL_GetPerformanceFrequency());
    std::fprintf(stderr, "start window %.1f ms\n",
                 double(SDL_GetPerformanceCounter() - started) * 1000.0 / freq);
    // The time the next frame is due, in seconds; it moves on by a fixed step so that small delays
    // do not add up.
    double next = double(SDL_GetPerformanceCounter()) / freq;
    for (unsigned long long frame = 0;; ++frame) {
        const Uint64 start = SDL_GetPerformanceCounter();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) return 0;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Draw& d : draws) {
            SDL_Texture* t = d.picture.empty() ? nullptr : textures[d.picture];
            switch (d.kind) {
                case Draw::Kind::Copy:
                    if (!t) break;
                    // Blend mode and tint stay on a texture between draws, and several draws may
                    // share one, so they are set anew each time.
                    SDL_SetTextureBlendMode(t, SDL_BlendMode(d.blend));
                    SDL_SetTextureColorMod(t, d.color.r, d.color.g, d.color.b);
                    SDL_SetTextureAlphaMod(t, d.color.a);
                    SDL_RenderCopyExF(renderer, t, &d.src, &d.dst, d.angle, nullptr,
                                      SDL_RendererFlip(d.flip));
                    break;
                case Draw::Kind::Geometry:
                    if (!t) break;
                    SDL_SetTextureBlendMode(t, SDL_BlendMode(d.blend));
                    // The colours are in the vertices here; this clears any tint an earlier Copy
                    // left on the texture.
                    SDL_SetTextureColorMod(t, 255, 255, 255);
                    SDL_SetTextureAlphaMod(t, 255);
                    SDL_RenderGeometry(renderer, t, d.vertices.data(), int(d.vertices.size()),
                                       d.indices.data(), int(d.indices.size()));
                    break;
                case Draw::Kind::Polygon:
                    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
                    SDL_RenderGeometry(renderer, nullptr, d.vertices.data(), int(d.vertices.size()),
                                       d.indices.data(), int(d.indices.size()));
                    break;
                case Draw::Kind::Rect:
                    // An opaque fill looks the same without blending and spares the renderer
                    // reading back what lies beneath.
                    SDL_SetRenderDrawBlendMode(
                        renderer, d.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                    SDL_SetRenderDrawColor(renderer, d.color.r, d.color.g, d.color.b, d.color.a);
                    SDL_RenderFillRectF(renderer, &d.dst);
                    break;
            }
        }
        SDL_RenderPresent(renderer);
        // Measured before the wait below, so it is the frame's work alone, in microseconds.
        std::fprintf(
            stderr, "frame %llu %lld\n", frame,
            static_cast<long long>(double(SDL_GetPerformanceCounter() - start) * 1e6 / freq));
        next += 1.0 / 60.0;
        const double now = double(SDL_GetPerformanceCounter()) / freq;
        // More than one frame behind, the missed time is dropped instead of being made up in a
        // burst. After a 50 ms frame, next is about 17 ms and is moved to 50; after a 25 ms frame
        // it stays at 17, and the following frame catches up.
        if (next < now - 1.0 / 60.0) next = now;
        const double wait = next - now;
        // SDL_Delay takes whole milliseconds, so the wait is rounded down: 12.6 ms becomes 12.
        // Waits of a millisecond or less are skipped.
        if (wait > 0.001) SDL_Delay(Uint32(wait * 1000.0));
    }
}
