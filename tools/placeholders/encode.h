// Byte encodings the pack needs: base64, gzip, 16-bit PCM WAV, PNG through SDL2_image, and
// the XML plist text of particle definitions and sprite-frame sheets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas.h"

namespace dalewick::tools {

// Standard base64 with padding, no line breaks.
std::string base64(std::span<const std::uint8_t> bytes);
// A gzip member (header, deflate data, CRC and length) of the bytes; empty on a zlib failure.
std::vector<std::uint8_t> gzip(std::span<const std::uint8_t> bytes);
// A RIFF/WAVE file of mono 16-bit samples.
std::vector<std::uint8_t> wavFile(std::span<const std::int16_t> samples, int sampleRate);
// The canvas as PNG bytes written by SDL2_image; empty with a message in error on failure.
std::vector<std::uint8_t> pngBytes(const Canvas& canvas, std::string& error);

// One value of a plist dictionary: an integer, a real or a string.
struct PlistValue {
    enum class Kind { Integer, Real, String } kind = Kind::Real;
    long long integer = 0;
    double real = 0;
    std::string text;
};
using PlistDict = std::vector<std::pair<std::string, PlistValue>>;

// An XML plist document whose root is one flat dictionary, keys in the given order.
std::string plistDocument(const PlistDict& dict);

struct SheetFrame {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;  // in the sheet picture, from its top-left corner
};
// A format-2 sprite-frame sheet: untrimmed, unrotated frames of one picture.
std::string sheetDocument(const std::vector<SheetFrame>& frames, std::string_view textureFile,
                          int sheetWidth, int sheetHeight);

// Escapes the five XML special characters.
std::string xmlEscape(std::string_view text);

}  // namespace dalewick::tools
