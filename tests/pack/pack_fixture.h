// Shared reading helpers for the pack tests: the recipe, the written files, decoded pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pack.h"

namespace dalewick::tools::testing {

// The folder the build wrote the pack to, and the source tree.
std::filesystem::path packDir();
std::filesystem::path sourceDir();
// The project's recipe, read once; the test fails when it does not parse.
const Recipe& projectRecipe();
// A file's bytes; nullopt when it cannot be read.
std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& path);
// A pack file decoded to RGBA rows from the top (SDL2_image); empty image on failure.
struct Decoded {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint8_t alpha(int x, int y) const { return rgba[(std::size_t(y) * width + x) * 4 + 3]; }
};
Decoded decodePng(const std::filesystem::path& path);
// The recipe entry of a picture; nullptr if the recipe has none of that name.
const PictureSpec* pictureNamed(const std::string& name);

}  // namespace dalewick::tools::testing
