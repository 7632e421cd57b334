// TIFF pictures as particle editors write them: read by content, checked through to the end
// before their size is trusted, decoded with straight alpha.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "engine/headless.h"
#include "engine/particles.h"
#include "engine/texture.h"
#include "resource_files.h"
#include "tests/support/tiff_fixture.h"

namespace {

using restest::Bytes;
using restest::LogRecorder;
using restest::TempFolder;
using tifftest::TiffSpec;
using namespace std::string_view_literals;

// Every pixel of the decoded picture is the fixture's colour, within tolerance (premultiplied
// files lose a little on the way back to straight alpha).
void expectFixturePixels(const engine::Image& img, const TiffSpec& spec, int tolerance) {
    // The size checks are fatal and come first because the loop indexes rgba by the spec's own
    // width and height. A failure here leaves only this helper, and the calling test goes on.
    ASSERT_EQ(img.width, spec.width);
    ASSERT_EQ(img.height, spec.height);
    ASSERT_EQ(img.rgba.size(), std::size_t(spec.width) * std::size_t(spec.height) * 4);
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            const auto want = tifftest::fixturePixel(spec, x, y);
            // Rows are packed without padding, four bytes a pixel: in a picture 5 wide, pixel
            // (2,1) starts at byte (1 * 5 + 2) * 4 = 28.
            const std::uint8_t* got = &img.rgba[(std::size_t(y) * std::size_t(spec.width) + x) * 4];
            for (int c = 0; c < 4; ++c) {
                ASSERT_LE(std::abs(int(got[c]) - int(want[c])), tolerance)
                    << "pixel " << x << "," << y << " channel " << c;
            }
        }
    }
}

// Each row is held to two separate calls: checkPicture must name the format and size without
// fault, and decodeTiff must then give the pixels.
TEST(TiffPictures, EveryKindParticleEditorsWriteDecodesExactly) {
    struct Case {
        const char* what;
        TiffSpec spec;
        // Largest difference allowed in a channel. Premultiplied rows need some slack because
        // rounding loses detail: colour 100 under alpha 50 is stored as 20 and comes back as 102.
        int tolerance;
    };
    // Straight alpha and premultiplied alpha, as libtiff's tags name them. Rows without an alpha
    // sample pass kUn as well, only to fill the place.
    constexpr auto kUn = EXTRASAMPLE_UNASSALPHA;
    constexpr auto kAssoc = EXTRASAMPLE_ASSOCALPHA;
    // clang-format off
    const Case cases[] = {
        {"big-endian RGBA, uncompressed",        {5, 4, 4, true,  COMPRESSION_NONE,          kUn},    0},
        {"little-endian RGBA, uncompressed",     {5, 4, 4, false, COMPRESSION_NONE,          kUn},    0},
        {"big-endian RGBA, LZW",                 {5, 4, 4, true,  COMPRESSION_LZW,           kUn},    0},
        {"little-endian RGBA, deflate",          {5, 4, 4, false, COMPRESSION_ADOBE_DEFLATE, kUn},    0},
        {"big-endian RGBA, PackBits",            {5, 4, 4, true,  COMPRESSION_PACKBITS,      kUn},    0},
        {"big-endian RGBA, premultiplied",       {5, 4, 4, true,  COMPRESSION_LZW,           kAssoc}, 2},
        {"little-endian RGB, no alpha",          {5, 4, 3, false, COMPRESSION_NONE,          kUn},    0},
        {"big-endian RGB, deflate",              {5, 4, 3, true,  COMPRESSION_ADOBE_DEFLATE, kUn},    0},
        {"big-endian grey",                      {5, 4, 1, true,  COMPRESSION_NONE,          kUn},    0},
        {"little-endian grey and alpha, LZW",    {5, 4, 2, false, COMPRESSION_LZW,           kUn},    0},
        {"big-endian grey, premultiplied alpha", {5, 4, 2, true,  COMPRESSION_NONE,          kAssoc}, 2},
        {"16-bit RGBA, libtiff's general path",  {5, 4, 4, true,  COMPRESSION_NONE,          kUn, 16}, 3},
        {"one strip for the whole picture",      {7, 9, 4, true,  COMPRESSION_LZW,           kUn, 8, -1, 9}, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = tifftest::tiffBytes(c.spec);
        ASSERT_TRUE(engine::isTiff(bytes));
        // The check gets its own copy, so decodeTiff below reads the bytes just as the fixture
        // made them.
        Bytes checked = bytes;
        const engine::PictureCheck check = engine::checkPicture(checked);
        EXPECT_EQ(check.fault, engine::PictureCheck::Fault::None) << check.why;
        EXPECT_EQ(check.format, "TIFF");
        EXPECT_EQ(check.width, c.spec.width);
        EXPECT_EQ(check.height, c.spec.height);
        engine::Image img;
        ASSERT_TRUE(engine::decodeTiff(bytes, img));
        expectFixturePixels(img, c.spec, c.tolerance);
    }
}

// Min-is-white files store white as 0, so the decoder has to invert the grey: a stored 40 must
// come out as 215.
TEST(TiffPictures, MinIsWhiteGreyIsTurnedRightWayRound) {
    TiffSpec spec;
    spec.samples = 1;
    spec.photometric = PHOTOMETRIC_MINISWHITE;
    engine::Image img;
    ASSERT_TRUE(engine::decodeTiff(tifftest::tiffBytes(spec), img));
    // Pixel (1,0) is the second in the buffer: byte 4 is its red and byte 7 its alpha. The file
    // has a single grey sample, so the opaque 255 has to come from the decoder, and it must not be
    // inverted along with the grey.
    const auto stored = tifftest::fixturePixel(spec, 1, 0)[0];
    EXPECT_EQ(img.rgba[4], 255 - stored);
    EXPECT_EQ(img.rgba[7], 255);
}

// Reads n bytes from at as one number, high byte first: 0x20 0x00 gives 8192. The bytes must lie
// inside b, and n may be at most 4, or the first ones are shifted out.
std::uint32_t get(const Bytes& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[at + std::size_t(i)];
    return v;
}

// A big-endian file whose header claims another size (tags written as one inline value).
Bytes claiming(Bytes b, std::uint32_t w, std::uint32_t h) {
    // Bytes 4 to 7 of the file hold the offset of its directory, which opens with a two-byte count
    // of entries.
    const std::uint32_t ifd = get(b, 4, 4);
    const std::uint32_t entries = get(b, ifd, 2);
    for (std::uint32_t e = 0; e < entries; ++e) {
        // Entries are 12 bytes each: tag at 0, type at 2, count at 4, value at 8. With the
        // directory at 100, entry 2 starts at 100 + 2 + 24 = 126.
        const std::size_t at = ifd + 2 + 12 * e;
        const std::uint32_t tag = get(b, at, 2);
        // Everything but width and height stays as it was, so the strips still describe the small
        // picture and contradict the new size.
        if (tag != TIFFTAG_IMAGEWIDTH && tag != TIFFTAG_IMAGELENGTH) continue;
        const std::uint32_t v = tag == TIFFTAG_IMAGEWIDTH ? w : h;
        // A short fills only the first two bytes of the four-byte value field, so the type decides
        // how many bytes are written and how far each is shifted.
        const bool isShort = get(b, at + 2, 2) == TIFF_SHORT;
        for (int i = 0; i < (isShort ? 2 : 4); ++i) {
            // High byte first: 8192 is 0x2000, so as a short the shifts are 8 and 0 and the bytes
            // written are 0x20 and 0x00.
            b[at + 8 + i] = std::uint8_t(v >> (8 * ((isShort ? 1 : 3) - i)));
        }
    }
    // b came in by value, so the caller's file is unchanged and can serve for other rows.
    return b;
}

// A big-endian file whose header is intact but whose strips lie beyond its end, as when a
// file is cut short after a header written first.
Bytes stripsBeyondTheEnd(Bytes b) {
    const std::uint32_t ifd = get(b, 4, 4);
    const std::uint32_t entries = get(b, ifd, 2);
    for (std::uint32_t e = 0; e < entries; ++e) {
        const std::size_t at = ifd + 2 + 12 * e;
        // Only the strip offsets are altered; size, compression and strip lengths stay believable,
        // so the fault shows only when the pixels are looked for.
        if (get(b, at, 2) != TIFFTAG_STRIPOFFSETS) continue;
        const std::uint32_t type = get(b, at + 2, 2);
        const std::uint32_t count = get(b, at + 4, 4);
        const int size = type == TIFF_SHORT ? 2 : 4;
        // Values that fit in four bytes sit in the entry itself; otherwise the field holds the
        // offset of an array. One four-byte offset is inline, while two take 8 bytes and are
        // stored elsewhere.
        const std::size_t values = count * size <= 4 ? at + 8 : get(b, at + 8, 4);
        for (std::uint32_t k = 0; k < count; ++k) {
            // A four-byte offset becomes 0x007f7f7f, or 8355711, far past the end of these small
            // files.
            for (int i = 0; i < size; ++i) b[values + k * size + i] = i == 0 ? 0x00 : 0x7f;
        }
    }
    return b;
}

// Damaged TIFFs fail with a reason and never a size; gzip around a picture is taken off.
TEST(TiffPictures, DamagedOrWrappedFilesAreJudgedByTheirContent) {
    // The default spec has to be big-endian, since claiming and stripsBeyondTheEnd read this file
    // through get.
    const Bytes good = tifftest::tiffBytes({});
    // One grey row, wider than any picture may be.
    const Bytes wide =
        tifftest::tiffBytes({9000, 1, 1, true, COMPRESSION_NONE, EXTRASAMPLE_UNASSALPHA, 8, -1, 1});
    // The pixels come first, the header last: cutting the file takes the header.
    Bytes cutPixels = good;
    // The 8-byte file header stays, but its directory offset is now 32 too large, because
    // everything after the cut has moved forward.
    cutPixels.erase(cutPixels.begin() + 8, cutPixels.begin() + 40);
    using Fault = engine::PictureCheck::Fault;
    struct Case {
        const char* what;
        Bytes bytes;
        // A side of 8192 is still allowed, so the rows claiming 8192 by 8192 must fail as Damaged,
        // for want of pixel data, and not as TooLarge.
        Fault fault;
        // The format is expected even for a damaged file once its signature is known. It is empty
        // when nothing was recognised, as with gzip that cannot be unpacked.
        const char* format;
    };
    // clang-format off
    const Case cases[] = {
        {"whole", good, Fault::None, "TIFF"},
        {"gzip around a TIFF", restest::deflated(good, true), Fault::None, "TIFF"},
        {"gzip around a PNG", restest::deflated(restest::pngBytes(3, 2), true), Fault::None, "PNG"},
        {"cut in half", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)), Fault::Damaged, "TIFF"},
        {"only the first bytes", Bytes(good.begin(), good.begin() + 8), Fault::Damaged, "TIFF"},
        {"pixels cut out", cutPixels, Fault::Damaged, "TIFF"},
        {"an intact header, its pixels beyond the end", stripsBeyondTheEnd(good), Fault::Damaged, "TIFF"},
        {"the same, compressed", stripsBeyondTheEnd(tifftest::tiffBytes({5, 4, 4, true, COMPRESSION_LZW})), Fault::Damaged, "TIFF"},
        {"9000 pixels wide", wide, Fault::TooLarge, "TIFF"},
        {"a small file claiming 8192 by 8192", claiming(good, 8192, 8192), Fault::Damaged, "TIFF"},
        {"the same, 16 bits", claiming(tifftest::tiffBytes({5, 4, 4, true, COMPRESSION_NONE, EXTRASAMPLE_UNASSALPHA, 16}), 8192, 8192), Fault::Damaged, "TIFF"},
        {"the same, compressed", claiming(tifftest::tiffBytes({5, 4, 4, true, COMPRESSION_ADOBE_DEFLATE}), 8192, 8192), Fault::Damaged, "TIFF"},
        {"TIFF signature, then garbage", restest::bytesOf("MM\0*garbage garbage garbage garbage"sv), Fault::Damaged, "TIFF"},
        {"plain garbage", restest::bytesOf("no picture here, only words and more words"), Fault::NotAPicture, ""},
        {"damaged gzip", restest::bytesOf("\x1f\x8b\x08 this is not gzip at all"), Fault::Damaged, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.bytes;
        // The recorder must exist before the check runs, or lines logged during it would be
        // missed.
        LogRecorder log;
        const engine::PictureCheck check = engine::checkPicture(bytes);
        EXPECT_EQ(check.fault, c.fault) << check.why;
        EXPECT_EQ(check.format, c.format);
        // This holds both ways: a damaged file must give a reason, and a sound, oversized or
        // unrecognised one must leave it empty.
        EXPECT_EQ(check.fault == Fault::Damaged, !check.why.empty()) << check.why;
        // libtiff's own complaints go nowhere but into the reason.
        EXPECT_TRUE(log.lines.empty());
        engine::Image img;
        // decodeTiff has to refuse on its own as well, even the 9000 pixel row, which is well
        // formed. Rows without fault are left out because one of them is a PNG.
        if (c.fault != Fault::None) {
            EXPECT_FALSE(engine::decodeTiff(bytes, img));
        }
    }
}

// Runs a headless engine on a temporary asset folder, with an empty scene already running for the
// tests to add nodes to.
class TiffTextureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto scene = engine::Scene::create();
        // The pointer is taken before the scene is moved into the director, which owns it from
        // then on.
        scene_ = scene.get();
        runtime.director().runWithScene(std::move(scene));
    }

    // A particle definition of a few particles, with the picture entries given.
    static std::string definition(const std::string& pictureKeys) {
        // pictureKeys is pasted into the dict as it is, so it must be complete key and value
        // pairs.
        return restest::plistDoc(
            "<dict><key>maxParticles</key><real>20</real><key>particleLifespan</key>"
            "<real>1</real><key>duration</key><real>-1</real>" +
            pictureKeys + "</dict>");
    }

    // Declared before runtime, whose initialiser asks it for its path; members are built in this
    // order and destroyed in reverse.
    TempFolder folder;
    engine::HeadlessRuntime runtime{{.assetFolders = {folder.str()}}};
    engine::Scene* scene_ = nullptr;
};

// What a particle editor saves: the picture inside the definition, gzip-compressed TIFF.
TEST_F(TiffTextureTest, ParticleDefinitionsBringTheirOwnPicture) {
    // The two specs differ in size, samples and byte order, so a picture mistaken for the other
    // fails the checks.
    const TiffSpec big{6, 3, 4, true, COMPRESSION_LZW};
    const TiffSpec little{4, 7, 3, false, COMPRESSION_NONE};
    // Lies beside the definition in fx, which names it without the folder; the .png ending does
    // not match its content.
    folder.write("fx/star.tif.png", tifftest::tiffBytes(little));
    // The file name given here is never written to the folder, so the picture can only come from
    // the embedded data.
    const auto embedded = [](const Bytes& picture) {
        return "<key>textureFileName</key><string>fW_Red.png</string>"
               "<key>textureImageData</key><string>" +
               restest::base64(picture) + "</string>";
    };
    struct Case {
        const char* what;
        std::string keys;
        std::string texture;
        TiffSpec spec;
    };
    // clang-format off
    const Case cases[] = {
        {"gzip big-endian TIFF", embedded(restest::deflated(tifftest::tiffBytes(big), true)), "fx/case.plist#embedded", big},
        {"gzip little-endian TIFF", embedded(restest::deflated(tifftest::tiffBytes(little), true)), "fx/case.plist#embedded", little},
        {"plain TIFF", embedded(tifftest::tiffBytes(big)), "fx/case.plist#embedded", big},
        {"a TIFF file named .png", "<key>textureFileName</key><string>star.tif.png</string>", "fx/star.tif.png", little},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The embedded rows all share one texture name, so without this a row could be given the
        // picture cached for the row before.
        engine::director().textureCache().removeAll();
        folder.write("fx/case.plist", definition(c.keys));
        LogRecorder log;
        engine::ParticleSystem* ps =
            scene_->addChild(engine::ParticleSystem::create("fx/case.plist"));
        ASSERT_TRUE(ps->texture());
        EXPECT_EQ(ps->texture()->name(), c.texture);
        EXPECT_FALSE(ps->texture()->isStandIn());
        EXPECT_EQ(ps->texture()->pixelsWide(), c.spec.width);
        EXPECT_EQ(ps->texture()->pixelsHigh(), c.spec.height);
        // The engine decodes TIFF itself: no picture decoder is installed here.
        expectFixturePixels(ps->texture()->image(), c.spec, 0);
        // The message is evaluated only on failure, when there is a first line to show.
        EXPECT_TRUE(log.lines.empty()) << log.lines[0];
        runtime.runFrames(10);
        EXPECT_GT(ps->particles().size(), 0u);
        // The system goes before the next row empties the texture cache. ps is not to be used
        // after this.
        ps->removeFromParent();
        runtime.runFrames(1);
    }
}

TEST_F(TiffTextureTest, ABrokenTiffIsAStandInWithOneLineNamingIt) {
    const Bytes good = tifftest::tiffBytes({});
    // Half the file still begins with the TIFF signature but has lost its end, where the directory
    // is.
    folder.write("cut.tif", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)));
    folder.write("huge.tif", tifftest::tiffBytes({20000, 1, 1, true, COMPRESSION_NONE,
                                                  EXTRASAMPLE_UNASSALPHA, 8, -1, 1}));
    folder.write("junk.png", restest::bytesOf("MM\0*and nothing a TIFF reader could use"sv));
    struct Case {
        const char* name;
        // Text the log line must contain. Where the reason comes from the decoder, it stops at the
        // opening bracket, so the reason's wording is free to change.
        const char* logged;
    };
    // clang-format off
    const Case cases[] = {
        {"cut.tif", "could not decode picture \"cut.tif\" ("},
        {"huge.tif", "picture \"huge.tif\" claims 20000 by 1 pixels, more than 8192 a side; showing a stand-in box"},
        {"junk.png", "could not decode picture \"junk.png\" ("},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        engine::Texture* tex = engine::director().textureCache().textureForFile(c.name);
        EXPECT_TRUE(tex->isStandIn());
        EXPECT_EQ(tex->size(), engine::kStandInSize);
        // Fatal, because the lines below read the first entry. A second line for the same picture
        // would fail here too.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find("showing a stand-in box"), std::string::npos) << log.lines[0];
    }
}

}  // namespace
