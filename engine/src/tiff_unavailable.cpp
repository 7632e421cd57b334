// TIFF in a build without libtiff: recognised, and refused with the reason.
#include "tiff.h"

namespace engine::tiff {

namespace {

constexpr const char* kWhy = "TIFF pictures cannot be read in this build";

}  // namespace

bool readTiffSize(std::span<const std::uint8_t>, int&, int&, std::string& why) {
    why = kWhy;
    return false;
}

std::optional<std::string> readTiffPixels(std::span<const std::uint8_t>, Image*) {
    return kWhy;
}

}  // namespace engine::tiff
