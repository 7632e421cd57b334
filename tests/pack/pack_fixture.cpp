/*
 * Reads the project's recipe and the written pack files for the tests. File content comes in
 * through readBytes: projectRecipe hands it to parseRecipe, decodePng to SDL_image. The recipe is
 * kept in a function-local static, so pointers from pictureNamed stay valid while tests run.
 */
#include "pack_fixture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace dalewick::tools::testing {

std::filesystem::path packDir() {
    return DALEWICK_PACK_DIR;
}
std::filesystem::path sourceDir() {
    return DALEWICK_SOURCE_DIR;
}

std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const Recipe& projectRecipe() {
    static const Recipe recipe = [] {
        const auto bytes = readBytes(sourceDir() / "assets" / "recipe.json");
        EXPECT_TRUE(bytes.has_value()) << "assets/recipe.json cannot be read";
        std::string error;
        auto r = parseRecipe(bytes ? std::string(bytes->begin(), bytes->end()) : "", error);
        EXPECT_TRUE(r.has_value()) << error;
        // A failed parse marks the test as failed and yields an empty recipe, so callers still get
        // a usable reference.
        return r.value_or(Recipe{});
    }();
    return recipe;
}

const PictureSpec* pictureNamed(const std::string& name) {
    for (const PictureSpec& p : projectRecipe().pictures) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

Decoded decodePng(const std::filesystem::path& path) {
    Decoded out;
    const auto bytes = readBytes(path);
    if (!bytes) return out;
    SDL_RWops* ops = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
    SDL_Surface* loaded = ops ? IMG_LoadTyped_RW(ops, 1, "PNG") : nullptr;
    if (!loaded) return out;
    // RGBA32 means the byte order R, G, B, A on any machine, which alpha() relies on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return out;
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(std::size_t(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        // The pitch may exceed width * 4, so rows are copied singly, without their padding.
        const auto* row =
            static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t(y) * rgba->pitch;
        std::copy(row, row + std::size_t(out.width) * 4,
                  out.rgba.begin() + std::size_t(y) * out.width * 4);
    }
    SDL_FreeSurface(rgba);
    return out;
}

}  // namespace dalewick::tools::testing
