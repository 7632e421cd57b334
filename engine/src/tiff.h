// TIFF pictures, read from memory with libtiff. Builds without libtiff (the browser's) know a
// TIFF by its header and refuse it with a reason, so it shows as a stand-in box.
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
inline bool isTiff(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8) return false;
    // Classic TIFF (42) or BigTIFF (43), little- or big-endian.
    const bool little =
        bytes[0] == 'I' && bytes[1] == 'I' && bytes[3] == 0 && (bytes[2] == 42 || bytes[2] == 43);
    const bool big =
        bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && (bytes[3] == 42 || bytes[3] == 43);
    return little || big;
}
// The first picture's size from the header alone; false with why when it cannot be read.
bool readTiffSize(std::span<const std::uint8_t> bytes, int& width, int& height, std::string& why);
// Reads the first picture's pixels through to the end, into out as straight RGBA unless out is
// null. Empty when they decode; otherwise what is wrong.
std::optional<std::string> readTiffPixels(std::span<const std::uint8_t> bytes, Image* out);

}  // namespace engine::tiff
