/*
 * Checks what the engine makes of a picture at each step: readPngSize() reads the header,
 * checkPngData() and checkPicture() judge the data, and TextureCache turns names or bytes into
 * textures whose pixels image() supplies. The pictures are built in memory, some then damaged at
 * chosen byte offsets, and the cache tests mostly write them to a temporary folder. The decoder
 * and the read-ahead runner are global settings, and fakeDecoder() counts its calls in a global,
 * so a test that sets one must have it put back.
 */
#include "engine/texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include "engine/director.h"
#include "engine/headless.h"
#include "resource_files.h"

namespace {

using restest::Bytes;
using restest::bytesOf;
using restest::LogRecorder;
using restest::pngBytes;
using restest::TempFolder;

// The size is taken from the first 33 bytes, signature and IHDR chunk, so a file that ends right
// after the header still passes, while one cut to 32 bytes fails. A width of 0x80000000 is
// refused, as it would not fit the int it is returned in.
TEST(ReadPngSize, ReadsTheHeaderAndRefusesAnythingElse) {
    const Bytes good = pngBytes(300, 200);
    struct Case {
        std::string what;
        Bytes bytes;
        bool ok;
        int width, height;
    };
    Bytes wrongChunk = good;
    // Bytes 12 to 15 hold the first chunk's type, after the 8-byte signature and the 4-byte
    // length.
    std::memcpy(&wrongChunk[12], "IDAT", 4);
    Bytes wrongLength = good;
    // Byte 11 is the lowest byte of the big-endian chunk length, which must be 13 for IHDR.
    wrongLength[11] = 12;
    Bytes badSignature = good;
    badSignature[1] = 'p';
    const Case cases[] = {
        {"good", good, true, 300, 200},
        {"one pixel", pngBytes(1, 1), true, 1, 1},
        {"header only", restest::pngHeader(300, 200), true, 300, 200},
        {"header cut short", Bytes(good.begin(), good.begin() + 32), false, 0, 0},
        {"signature only", Bytes(good.begin(), good.begin() + 8), false, 0, 0},
        {"empty", {}, false, 0, 0},
        {"bad signature", badSignature, false, 0, 0},
        {"first chunk not IHDR", wrongChunk, false, 0, 0},
        {"IHDR of the wrong length", wrongLength, false, 0, 0},
        {"zero width", restest::pngHeader(0, 5), false, 0, 0},
        {"width over 2^31-1", restest::pngHeader(0x80000000u, 5), false, 0, 0},
        {"a JPEG", {0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F', 0}, false, 0, 0},
        {"text", bytesOf("<plist>this is not a picture at all, not even close</plist>"), false, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int w = 0;
        int h = 0;
        EXPECT_EQ(engine::readPngSize(c.bytes, w, h), c.ok);
        if (c.ok) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
    }
}

// A PNG of the given header fields whose image data is raw (the filtered rows), deflated.
Bytes pngOfRows(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t colour,
                std::uint8_t interlace, const Bytes& raw) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    restest::put32(ihdr, w);
    restest::put32(ihdr, h);
    // With width and height these five bytes make the 13 of an IHDR chunk. The two zeros are the
    // compression and filter methods, for which PNG defines no other value.
    ihdr.insert(ihdr.end(), {depth, colour, 0, 0, interlace});
    restest::chunk(out, "IHDR", ihdr);
    // Colour type 3 stores palette indices, so a PLTE chunk must come before the data; two entries
    // will do, as the rows use index 0.
    if (colour == 3) restest::chunk(out, "PLTE", {0, 0, 0, 255, 255, 255});
    restest::chunk(out, "IDAT", restest::deflated(raw, false));
    restest::chunk(out, "IEND", {});
    return out;
}

TEST(CheckPngData, TakesEveryLayoutPngHasAndOnlyDataThatFillsItsRows) {
    const Bytes good = pngBytes(30, 20);
    // The header's width and height, rewritten without mending its checksum.
    Bytes claimsMore = good;
    // Offsets 16 to 19 hold the width and 20 to 23 the height, highest byte first, so 0x20, 0 in
    // the last two bytes of each makes 0x2000: a claim of 8192 by 8192.
    claimsMore[18] = 0x20;
    claimsMore[19] = 0;
    claimsMore[22] = 0x20;
    claimsMore[23] = 0;
    Bytes flippedData = good;
    // Counted from the end: 12 bytes of IEND, 4 of the data chunk's checksum, then the data
    // itself, whose last byte but one is changed here.
    flippedData[good.size() - 12 - 6] ^= 0x5a;
    // The first row's filter, 9: no such filter; checksums mended.
    Bytes rows(20 * (1 + 30 * 4), 0);
    Bytes badFilterRows = rows;
    badFilterRows[0] = 9;
    // A row is a filter byte and 30 pixels of 4 bytes, 121 in all, so 20 rows need 2420 bytes and
    // this leaves 2419.
    Bytes tooFewRows(rows.begin(), rows.end() - 1);
    // An IEND chunk carries no data: length, type and checksum make 12 bytes.
    Bytes noEnd(good.begin(), good.end() - 12);
    // A text chunk with a wrong checksum before the IEND chunk.
    Bytes ancillaryChecksum = noEnd;
    restest::chunk(ancillaryChecksum, "tEXt", restest::bytesOf("Comment"));
    // The chunk's checksum comes last, so changing the final byte spoils it and nothing else. IEND
    // is then put back, leaving the checksum as the file's one flaw.
    ancillaryChecksum.back() ^= 1;
    ancillaryChecksum.insert(ancillaryChecksum.end(), good.end() - 12, good.end());
    struct Case {
        std::string what;
        Bytes bytes;
        // Empty when the picture must pass. Row lengths round up to whole bytes and add a filter
        // byte: 10 pixels of 1 bit take 2 + 1 = 3 bytes, 5 of 4 bits take 3 + 1 = 4, and 2 RGBA
        // pixels of 16 bits take 16 + 1 = 17. Interlacing splits the picture into passes with
        // filter bytes of their own: 3 by 3 grey needs 2 + 2 + 3 + 4 + 4 = 15 bytes, two of the
        // seven passes being empty, so the 12 bytes of a plain picture are too few.
        std::string fault;
    };
    // clang-format off
    const Case cases[] = {
        {"RGBA 8 bits", good, ""},
        {"grey 1 bit, rows of 3 bytes", pngOfRows(10, 2, 1, 0, 0, Bytes(6, 0)), ""},
        {"palette 4 bits", pngOfRows(5, 3, 4, 3, 0, Bytes(3 * 4, 0)), ""},
        {"RGBA 16 bits", pngOfRows(2, 2, 16, 6, 0, Bytes(2 * 17, 0)), ""},
        {"grey and alpha 8 bits", pngOfRows(3, 1, 8, 4, 0, Bytes(7, 0)), ""},
        {"interlaced 3 by 3 grey: 15 bytes in five passes", pngOfRows(3, 3, 8, 0, 1, Bytes(15, 0)), ""},
        {"bytes after the last row", pngOfRows(2, 1, 8, 0, 0, Bytes(40, 0)), ""},
        {"a bad checksum in an ancillary chunk", ancillaryChecksum, ""},
        {"interlaced, given the rows of a plain picture", pngOfRows(3, 3, 8, 0, 1, Bytes(12, 0)), "its pixel data is cut short"},
        {"header size changed, checksum left", claimsMore, "a chunk's checksum is wrong"},
        {"a flipped byte in the data", flippedData, "a chunk's checksum is wrong"},
        {"a filter PNG does not have", pngOfRows(30, 20, 8, 6, 0, badFilterRows), "its pixel data is damaged"},
        {"one byte short of its rows", pngOfRows(30, 20, 8, 6, 0, tooFewRows), "its pixel data is cut short"},
        {"a header larger than its data", pngOfRows(8192, 8192, 8, 6, 0, rows), "its pixel data is cut short"},
        {"no IEND", noEnd, "the file is cut short"},
        {"cut inside the data", Bytes(good.begin(), good.begin() + 50), "the file is cut short"},
        {"RGB of 4 bits", pngOfRows(2, 2, 4, 2, 0, Bytes(4, 0)), "a bit depth or colour type PNG does not have"},
        {"colour type 5", pngOfRows(2, 2, 8, 5, 0, Bytes(4, 0)), "a bit depth or colour type PNG does not have"},
        {"not a PNG", bytesOf("GIF89a, and then some more bytes to be long enough"), "not a PNG picture"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A picture that passes gives an empty optional, which becomes the empty string the cases
        // use.
        EXPECT_EQ(engine::checkPngData(c.bytes).value_or(""), c.fault);
    }
}

// The check a screen's pictures get as it is built: checksums and room for the rows, no
// inflating, except for pictures over twice the design size.
TEST(CheckPicture, WithoutInflatingCatchesEveryDamageNotMadeToDeceive) {
    const Bytes good = pngBytes(30, 20);
    Bytes claimsMore = good;
    claimsMore[18] = 0x20;
    claimsMore[19] = 0;
    claimsMore[22] = 0x20;
    claimsMore[23] = 0;
    Bytes flippedData = good;
    flippedData[good.size() - 12 - 6] ^= 0x5a;
    const Bytes rows(20 * (1 + 30 * 4), 0);
    const Bytes tooFewRows(rows.begin(), rows.end() - 1);
    struct Case {
        std::string what;
        Bytes bytes;
        // Expected text of why. A 1000 by 1000 header needs 4,001,000 bytes of rows and gets 2420,
        // a gap wide enough to see without inflating. The 30 by 20 picture gets 2419 of 2420 and
        // passes. At 1400 by 1000 the data is inflated, so even one missing byte is found.
        std::string fault;
    };
    // clang-format off
    const Case cases[] = {
        {"a whole picture", good, ""},
        {"header size changed, checksum left", claimsMore, "a chunk's checksum is wrong"},
        {"a flipped byte in the data", flippedData, "a chunk's checksum is wrong"},
        {"cut inside the data", Bytes(good.begin(), good.begin() + 50), "the file is cut short"},
        {"no IEND", Bytes(good.begin(), good.end() - 12), "the file is cut short"},
        {"a mended header far larger than its data", pngOfRows(1000, 1000, 8, 6, 0, rows), "its pixel data is cut short"},
        {"over twice the design size: inflated in full", pngOfRows(1400, 1000, 8, 6, 0, Bytes(1000 * (1 + 1400 * 4) - 1, 0)), "its pixel data is cut short"},
        // Made to deceive, within the bound: only a decode tells, which then shows the stand-in.
        {"one byte short, checksums mended", pngOfRows(30, 20, 8, 6, 0, tooFewRows), ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.bytes;
        const engine::PictureCheck check =
            engine::checkPicture(bytes, engine::PixelCheck::AboveDesignSize);
        EXPECT_EQ(check.why, c.fault);
        // The two results must agree: no fault exactly when there is no text.
        EXPECT_EQ(check.fault == engine::PictureCheck::Fault::None, c.fault.empty());
    }
}

int gDecodeCalls = 0;

// Decodes only complete files (ending in an IEND chunk) into one colour, as a real decoder
// would refuse a cut-off file.
bool fakeDecoder(std::span<const std::uint8_t> bytes, engine::Image& out) {
    // Counted before any refusal, so a decode that fails counts as well.
    ++gDecodeCalls;
    int w = 0;
    int h = 0;
    // A file's last 8 bytes must be IEND's type and checksum. One byte added after them shifts the
    // match and is refused, which the read-ahead test relies on. The length test comes first so
    // that the subtraction stays inside the data.
    if (!engine::readPngSize(bytes, w, h) || bytes.size() < 12 ||
        std::memcmp(bytes.data() + bytes.size() - 8, "IEND", 4) != 0) {
        return false;
    }
    out.width = w;
    out.height = h;
    // Widened before multiplying, so the product is not worked out in int.
    out.rgba.assign(std::size_t(w) * std::size_t(h) * 4, 0);
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        out.rgba[i] = 1;
        out.rgba[i + 1] = 2;
        out.rgba[i + 2] = 3;
        out.rgba[i + 3] = 255;
    }
    return true;
}

// Decodes to a picture of the wrong size.
bool lyingDecoder(std::span<const std::uint8_t>, engine::Image& out) {
    // Reports success with a 1 by 1 picture whatever the file says, so the caller has to compare
    // the size with the header's.
    out.width = 1;
    out.height = 1;
    out.rgba = {1, 2, 3, 4};
    return true;
}

class TextureCacheTest : public ::testing::Test {
  protected:
    void SetUp() override { gDecodeCalls = 0; }
    // The decoder outlives the runtime, so it is taken out here; otherwise the next test would
    // start with this one's.
    void TearDown() override { engine::setImageDecoder(nullptr); }

    engine::TextureCache& cache() { return runtime.director().textureCache(); }

    TempFolder folder;
    engine::HeadlessRuntime runtime{{.assetFolders = {folder.str()}}};
};

// Pixel (x, y) of an image, as {r, g, b, a}.
std::array<std::uint8_t, 4> pixel(const engine::Image& img, int x, int y) {
    // Rows lie one after another, 4 bytes a pixel: (11, 8) in a picture 12 wide starts at (8 * 12
    // + 11) * 4 = 428. Coordinates are not checked, so callers confirm the size first.
    const std::size_t at = (std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 4;
    return {img.rgba[at], img.rgba[at + 1], img.rgba[at + 2], img.rgba[at + 3]};
}

// The stand-in picture: opaque, a white frame, magenta and black inside.
void expectStandInPicture(const engine::Image& img, int w, int h) {
    // These stop the helper before it reads pixels outside a picture of another size; the calling
    // test itself goes on.
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    ASSERT_EQ(img.rgba.size(), std::size_t(w) * std::size_t(h) * 4);
    using Px = std::array<std::uint8_t, 4>;
    EXPECT_EQ(pixel(img, 0, 0), (Px{255, 255, 255, 255}));
    EXPECT_EQ(pixel(img, w - 1, h - 1), (Px{255, 255, 255, 255}));
    EXPECT_EQ(pixel(img, 2, 2), (Px{255, 0, 255, 255}));
    EXPECT_EQ(pixel(img, 10, 2), (Px{0, 0, 0, 255}));
}

// Four requests for two names make two file loads, the repeats being answered with the same
// pointers. Spaces, the backtick and the odd spelling in the names must reach the file system
// unchanged.
TEST_F(TextureCacheTest, LoadsEachNameOnceExactlyAsWritten) {
    folder.write("animal scene/bg-1`.png", pngBytes(96, 48));
    folder.write("garage scene/tool/ater pipe.png", pngBytes(30, 70));

    engine::Texture* bg = cache().textureForFile("animal scene/bg-1`.png");
    engine::Texture* pipe = cache().textureForFile("garage scene/tool/ater pipe.png");
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(cache().textureForFile("animal scene/bg-1`.png"), bg);
    EXPECT_EQ(cache().textureForFile("garage scene/tool/ater pipe.png"), pipe);
    EXPECT_EQ(cache().fileLoads(), 2u);

    EXPECT_EQ(bg->name(), "animal scene/bg-1`.png");
    EXPECT_EQ(bg->size(), (engine::Size{96, 48}));
    EXPECT_EQ(pipe->pixelsWide(), 30);
    EXPECT_EQ(pipe->pixelsHigh(), 70);
    EXPECT_FALSE(bg->isStandIn());
    // Reading the size decodes nothing.
    EXPECT_EQ(gDecodeCalls, 0);
}

TEST_F(TextureCacheTest, AMissingOrBrokenFileIsAStandInLoggedOnce) {
    folder.write("notes.png", "plain text, not a picture of any kind at all");
    const Bytes small = pngBytes(20, 20);
    // 20 bytes end inside the header, so this is not recognised as a PNG at all. "cut data.png"
    // below loses its last 20 bytes, keeps a whole header, and is reported as cut short instead.
    folder.write("cut.png", Bytes(small.begin(), small.begin() + 20));
    folder.write("huge.png", restest::pngHeader(9000, 10));
    const Bytes whole = pngBytes(40, 30);
    folder.write("cut data.png", Bytes(whole.begin(), whole.end() - 20));
    // A broken header claiming the largest size allowed: the box must not take that size.
    Bytes claimsMore = whole;
    claimsMore[18] = 0x20;
    claimsMore[19] = 0;
    claimsMore[22] = 0x20;
    claimsMore[23] = 0;
    folder.write("claims more.png", claimsMore);
    struct Case {
        std::string name;
        std::string logged;
    };
    // clang-format off
    const Case cases[] = {
        {"main/none.png", "asset file not found: \"main/none.png\""},
        {"notes.png", "not a PNG or TIFF picture: \"notes.png\""},
        {"cut.png", "not a PNG or TIFF picture: \"cut.png\""},
        {"huge.png", "picture \"huge.png\" claims 9000 by 10 pixels"},
        {"cut data.png", "could not decode picture \"cut data.png\" (the file is cut short); showing a stand-in box"},
        {"claims more.png", "could not decode picture \"claims more.png\" (a chunk's checksum is wrong)"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        engine::Texture* tex = cache().textureForFile(c.name);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(cache().textureForFile(c.name), tex);
        EXPECT_TRUE(tex->isStandIn());
        EXPECT_EQ(tex->name(), c.name);
        EXPECT_EQ(tex->size(), engine::kStandInSize);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
        // Its picture is the stand-in box, without asking the decoder.
        engine::setImageDecoder(&fakeDecoder);
        expectStandInPicture(tex->image(), 64, 64);
        EXPECT_EQ(gDecodeCalls, 0);
    }
}

TEST_F(TextureCacheTest, DecodesPixelsOnceOnDemand) {
    engine::setImageDecoder(&fakeDecoder);
    folder.write("a.png", pngBytes(12, 9));
    engine::Texture* tex = cache().textureForFile("a.png");
    EXPECT_EQ(gDecodeCalls, 0);
    // The first image() call decodes and the second returns the same object, so the count stays at
    // 1. Loading the texture had decoded nothing.
    const engine::Image& img = tex->image();
    EXPECT_EQ(&tex->image(), &img);
    EXPECT_EQ(gDecodeCalls, 1);
    ASSERT_EQ(img.width, 12);
    ASSERT_EQ(img.height, 9);
    EXPECT_EQ(pixel(img, 11, 8), (std::array<std::uint8_t, 4>{1, 2, 3, 255}));
}

TEST_F(TextureCacheTest, APictureThatWillNotDecodeShowsTheStandardStandIn) {
    const Bytes whole = pngBytes(40, 30);
    folder.write("lying.png", whole);
    folder.write("no decoder.png", whole);
    struct Case {
        std::string name;
        engine::ImageDecoder decoder;
        std::string logged;
    };
    const Case cases[] = {
        {"lying.png", &lyingDecoder, "could not decode picture \"lying.png\""},
        {"no decoder.png", nullptr, "no picture decoder installed; \"no decoder.png\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::setImageDecoder(c.decoder);
        engine::Texture* tex = cache().textureForFile(c.name);
        // The size comes from the intact file.
        EXPECT_FALSE(tex->isStandIn());
        EXPECT_EQ(tex->size(), (engine::Size{40, 30}));
        LogRecorder log;
        expectStandInPicture(tex->image(), 64, 64);
        // A second call must not try again or log again; the line count below covers both calls.
        tex->image();
        EXPECT_EQ(log.count(c.logged), 1) << (log.lines.empty() ? "" : log.lines[0]);
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

TEST_F(TextureCacheTest, AddsPicturesFromMemoryUnderTheirName) {
    const Bytes png = pngBytes(8, 6);
    engine::Texture* tex = cache().addImageData("Sounds/fW_Red.plist#embedded", png);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->name(), "Sounds/fW_Red.plist#embedded");
    EXPECT_EQ(tex->size(), (engine::Size{8, 6}));
    EXPECT_FALSE(tex->isStandIn());
    // The same name gives the same texture; nothing was read from a file.
    EXPECT_EQ(cache().addImageData("Sounds/fW_Red.plist#embedded", pngBytes(2, 2)), tex);
    EXPECT_EQ(cache().textureForFile("Sounds/fW_Red.plist#embedded"), tex);
    EXPECT_EQ(cache().fileLoads(), 0u);

    LogRecorder log;
    engine::Texture* bad = cache().addImageData("bad#embedded", bytesOf("junk"));
    EXPECT_TRUE(bad->isStandIn());
    EXPECT_EQ(bad->size(), engine::kStandInSize);
    EXPECT_EQ(log.count("not a PNG or TIFF picture: \"bad#embedded\""), 1);
}

TEST_F(TextureCacheTest, StandInsForMissingNamesAreKeptApartFromFiles) {
    folder.write("dig1.png", pngBytes(5, 5));
    LogRecorder log;
    engine::Texture* box = cache().standInFor("dig1.png", "no sprite frame named \"dig1.png\"");
    // The name is already known, so this second reason is not logged.
    EXPECT_EQ(cache().standInFor("dig1.png", "again"), box);
    EXPECT_TRUE(box->isStandIn());
    EXPECT_EQ(box->name(), "dig1.png");
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.count("no sprite frame named \"dig1.png\"; showing a stand-in box"), 1);
    // The real file of that name is still loaded as itself.
    engine::Texture* file = cache().textureForFile("dig1.png");
    EXPECT_NE(file, box);
    EXPECT_FALSE(file->isStandIn());
}

}  // namespace

namespace {

// A window's way of reading ahead: the task on a thread of its own.
std::future<void> ownThread(std::function<void()> task) {
    // launch::async makes the task start on another thread at once instead of waiting for get().
    // The future must be kept by the caller, since destroying it blocks until the task is done.
    return std::async(std::launch::async, std::move(task));
}

}  // namespace

// Pictures a screen expects give, when asked for, what asking alone gives: the same textures,
// pixels, file loads and log lines, for missing, refused, broken and undecodable files too;
// read ahead, the usable ones were decoded on the worker and are not decoded again. Without a
// runner (the headless runtime) nothing is read ahead.
TEST_F(TextureCacheTest, PicturesExpectedAheadAreThoseReadWhenAskedFor) {
    engine::setImageDecoder(&fakeDecoder);
    folder.write("a.png", pngBytes(12, 9));
    folder.write("b/c.png", pngBytes(5, 7));
    folder.write("notes.png", bytesOf("plain text, not a picture of any kind at all"));
    Bytes trailing = pngBytes(8, 8);
    trailing.push_back(0);  // passes the check; the decoder refuses it
    folder.write("trailing.png", trailing);
    const std::vector<std::string> files = {"a.png",     "b/c.png",      "none.png",
                                            "notes.png", "trailing.png", "../a.png"};
    struct Seen {
        std::vector<std::string> log;
        std::vector<std::tuple<engine::Size, bool, std::vector<std::uint8_t>>> textures;
        std::size_t fileLoads = 0;
    };
    std::vector<Seen> seen;
    // Plain reading comes first, so seen[0] is the reference and seen[1] the read-ahead round.
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read when asked for");
        // A new runtime for each round starts with an empty cache, so the second round cannot
        // reuse the first one's textures.
        engine::HeadlessRuntime run{{.assetFolders = {folder.str()}}};
        engine::TextureCache& c = run.director().textureCache();
        engine::setAheadRunner(ahead ? &ownThread : nullptr);
        LogRecorder log;
        gDecodeCalls = 0;
        c.expect(files);
        // A hang here is caught by the test's timeout.
        while (c.readingAhead()) std::this_thread::yield();
        // a.png, b/c.png and the refused trailing.png.
        EXPECT_EQ(gDecodeCalls, ahead ? 3 : 0);
        EXPECT_TRUE(log.lines.empty());
        Seen s;
        for (const std::string& f : files) {
            const engine::Texture* t = c.textureForFile(f);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(c.textureForFile(f), t);
            // image() forces the decode in both rounds, so pixels are compared as well as sizes.
            s.textures.emplace_back(t->size(), t->isStandIn(), t->image().rgba);
        }
        // Only trailing.png is decoded again, by image(), which reports it.
        EXPECT_EQ(gDecodeCalls, ahead ? 4 : 3);
        s.log = log.lines;
        s.fileLoads = c.fileLoads();
        seen.push_back(std::move(s));
    }
    // The fixture's TearDown() resets the decoder but not the runner, so that is done here.
    engine::setAheadRunner(nullptr);
    EXPECT_EQ(seen[1].log, seen[0].log);
    EXPECT_EQ(seen[1].textures, seen[0].textures);
    EXPECT_EQ(seen[1].fileLoads, seen[0].fileLoads);
    EXPECT_EQ(seen[0].fileLoads, 4u);
    EXPECT_EQ(seen[0].log.size(), 4u);
}
