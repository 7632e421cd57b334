// Small TIFF pictures written with libtiff itself, as particle editors write them.
#pragma once

#include <tiffio.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tifftest {

using Bytes = std::vector<std::uint8_t>;

// Describes one picture to write. The default 5 by 4 size keeps the gradient within 8 bits; with
// rowsPerStrip 2 its four rows fill two strips. alpha matters only for 2 or 4 samples.
struct TiffSpec {
    int width = 5;
    int height = 4;
    int samples = 4;  // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
    bool bigEndian = true;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t alpha = EXTRASAMPLE_UNASSALPHA;  // or EXTRASAMPLE_ASSOCALPHA (premultiplied)
    int bits = 8;                                  // 8 or 16
    int photometric = -1;                          // -1: grey or RGB by samples
    int rowsPerStrip = 2;
    // One straight RGBA colour for every pixel instead of the gradient.
    std::optional<std::array<std::uint8_t, 4>> solid;
};

// The straight RGBA colour of the fixture pictures at (x, y), y from the top.
inline std::array<std::uint8_t, 4> fixturePixel(const TiffSpec& s, int x, int y) {
    // A solid colour is returned as given, without the grey and opaque adjustments below.
    if (s.solid) return *s.solid;
    // Red follows x and green follows y, so swapped axes or channels show up: (2, 1) gives 110,
    // 70, 200, 100. Values wrap past 255, from x = 6 for red and y = 5 for green.
    std::array<std::uint8_t, 4> px{std::uint8_t(30 + 40 * x), std::uint8_t(20 + 50 * y), 200,
                                   std::uint8_t(x == 0 ? 255 : 60 + 40 * y)};
    if (s.samples <= 2) px[1] = px[2] = px[0];
    if (s.samples == 1 || s.samples == 3) px[3] = 255;
    return px;
}

// The picture's file bytes.
inline Bytes tiffBytes(const TiffSpec& s) {
    // Process id and counter together keep names apart between parallel test programs and between
    // threads.
    static std::atomic<int> counter{0};
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("dalewick-tiff-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tif");
    // The letter after w sets the byte order of the file: b for big-endian, l for little-endian.
    TIFF* tif = TIFFOpen(path.c_str(), s.bigEndian ? "wb" : "wl");
    if (!tif) return {};
    const bool colour = s.samples >= 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(s.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(s.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(s.samples));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(s.bits));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 std::uint16_t(s.photometric >= 0 ? s.photometric
                               : colour           ? PHOTOMETRIC_RGB
                                                  : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(s.rowsPerStrip));
    if (s.samples == 2 || s.samples == 4) {
        std::uint16_t extra[] = {s.alpha};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), extra);
    }
    const int bytesPerSample = s.bits / 8;
    std::vector<std::uint8_t> row(std::size_t(s.width) * std::size_t(s.samples) *
                                  std::size_t(bytesPerSample));
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const auto px = fixturePixel(s, x, y);
            std::array<int, 4> v{};
            if (colour) {
                v = {px[0], px[1], px[2], px[3]};
            } else {
                // Grey files keep alpha in the second sample, so it moves from index 3 to index 1.
                v = {px[0], px[3], 0, 0};
            }
            const int alphaAt = colour ? 3 : 1;
            if (s.alpha == EXTRASAMPLE_ASSOCALPHA && s.samples % 2 == 0) {
                // Premultiplies with rounding and leaves alpha itself alone: 150 at alpha 100
                // gives (15000 + 127) / 255 = 59.
                for (int c = 0; c < alphaAt; ++c) v[c] = (v[c] * v[alphaAt] + 127) / 255;
            }
            for (int c = 0; c < s.samples; ++c) {
                const std::size_t at =
                    (std::size_t(x) * std::size_t(s.samples) + std::size_t(c)) * bytesPerSample;
                if (bytesPerSample == 1) {
                    row[at] = std::uint8_t(v[c]);
                } else {
                    // 257 stretches 8 bits over the full 16: 0 stays 0 and 255 becomes 65535. The
                    // value is stored in the machine's own byte order, and libtiff swaps it when
                    // the file's order differs.
                    const std::uint16_t wide = std::uint16_t(v[c] * 257);
                    std::memcpy(&row[at], &wide, 2);
                }
            }
        }
        TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
    }
    // Closing writes out the remaining data and the directory, so it must come before the file is
    // read back.
    TIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return bytes;
}

}  // namespace tifftest
