// TIFF pictures, read from memory with libtiff.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace engine {
struct Image;
}

namespace engine::tiff {

// Whether the bytes start like a TIFF file (either byte order).
bool isTiff(std::span<const std::uint8_t> bytes);
// The first picture's size from the header alone; false with why when it cannot be read.
bool readTiffSize(std::span<const std::uint8_t> bytes, int& width, int& height, std::string& why);
// Reads the first picture's pixels through to the end, into out as straight RGBA unless out is
// null. Empty when they decode; otherwise what is wrong.
std::optional<std::string> readTiffPixels(std::span<const std::uint8_t> bytes, Image* out);

}  // namespace engine::tiff
