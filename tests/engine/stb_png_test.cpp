// The browser build's picture decoder (stb's, compiled once in the engine core): the PNG
// layouts art is saved in come out as straight RGBA, and what is not a usable picture is
// refused rather than shown as garbage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/src/stb.h"
#include "resource_files.h"

namespace {

using restest::Bytes;

// A PNG of w by h pixels of the given depth and colour type, from its unfiltered rows (a
// filter byte of 0 is put before each), with extra chunks before the data (PLTE, tRNS).
Bytes png(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t colour,
          const std::vector<Bytes>& rows,
          const std::vector<std::pair<const char*, Bytes>>& extra = {}) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    restest::put32(ihdr, w);
    restest::put32(ihdr, h);
    ihdr.insert(ihdr.end(), {depth, colour, 0, 0, 0});
    restest::chunk(out, "IHDR", ihdr);
    for (const auto& [type, data] : extra) restest::chunk(out, type, data);
    Bytes raw;
    for (const Bytes& row : rows) {
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    restest::chunk(out, "IDAT", restest::deflated(raw, false));
    restest::chunk(out, "IEND", {});
    return out;
}

TEST(StbPng, DecodesEachLayoutToStraightRgba) {
    struct Case {
        std::string what;
        Bytes bytes;
        int w, h;
        Bytes rgba;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"RGBA 8 bits, alpha kept apart from colour", png(2, 1, 8, 6, {{10, 20, 30, 255, 200, 100, 50, 0}}), 2, 1, {10, 20, 30, 255, 200, 100, 50, 0}},
        {"RGB 8 bits: opaque", png(1, 2, 8, 2, {{1, 2, 3}, {4, 5, 6}}), 1, 2, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"grey and alpha", png(2, 1, 8, 4, {{90, 128, 7, 255}}), 2, 1, {90, 90, 90, 128, 7, 7, 7, 255}},
        {"palette with see-through entries", png(3, 1, 8, 3, {{0, 1, 2}}, {{"PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255}}, {"tRNS", {0, 64}}}), 3, 1, {255, 0, 0, 0, 0, 255, 0, 64, 0, 0, 255, 255}},
        {"RGBA 16 bits: the high bytes", png(1, 1, 16, 6, {{0x12, 0x34, 0xab, 0xcd, 0x00, 0xff, 0xff, 0xff}}), 1, 1, {0x12, 0xab, 0x00, 0xff}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Image image;
        ASSERT_TRUE(engine::stb::decodePng(c.bytes, image));
        EXPECT_EQ(image.width, c.w);
        EXPECT_EQ(image.height, c.h);
        EXPECT_EQ(image.rgba, c.rgba);
    }
}

TEST(StbPng, RefusesWhatIsNoUsablePicture) {
    const Bytes good = restest::pngBytes(4, 4);
    Bytes wide = png(engine::kMaxPictureSide + 1, 1, 8, 0, {Bytes(engine::kMaxPictureSide + 1, 0)});
    // clang-format off
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"nothing", {}},
        {"not a PNG", restest::bytesOf("GIF89a and some more bytes after it")},
        {"cut inside the data", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"wider than any picture may be", wide},
    };
    // clang-format on
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        engine::Image image;
        EXPECT_FALSE(engine::stb::decodePng(bytes, image));
    }
}

}  // namespace
