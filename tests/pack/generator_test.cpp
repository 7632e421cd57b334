// The generator's own pieces: name checks, recipe errors, encodings and file writing.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "canvas.h"
#include "encode.h"
#include "pack.h"
#include "pack_fixture.h"

namespace dalewick::tools {
namespace {

// Each row pairs a name with the verdict isSafePackName must give. The accepted names show that
// spaces, a backtick and nested folders are fine. The refused ones cover an empty name, an
// absolute path, "..", "." and empty segments, a backslash, a drive prefix and a trailing slash.
TEST(PackNames, OnlyRelativeNamesInsideThePackAreAccepted) {
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"Sounds/Rub 2.mp3", true},
        {"animal scene/bg-1`.png", true},
        {"garage scene/tool/ater pipe.png", true},
        {"", false},
        {"/etc/passwd", false},
        {"../outside.png", false},
        {"main/../../outside.png", false},
        {"main//sky.png", false},
        {"./sky.png", false},
        {"main\\sky.png", false},
        {"C:sky.png", false},
        {"main/", false},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a reason left by an earlier row cannot satisfy the
        // check below.
        std::string why;
        EXPECT_EQ(isSafePackName(c.name, why), c.safe) << '"' << c.name << '"';
        // A reason is demanded for refusals; what an accepted name leaves in why is not checked.
        if (!c.safe) {
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
}

// Each row pairs a faulty recipe with a fragment of the error it must produce. Matching a fragment
// leaves the rest of the wording free, but changing a quoted part of a message in the parser means
// changing its row here.
TEST(PackRecipe, BadRecipesAreRefusedWithAMessageNamingTheEntry) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {"not json", "not a JSON object"},
        {R"({"pictures": 3})", "must be a list"},
        {R"({"pictures": [{"name": "a.png", "shape": "rect"}]})", "\"a.png\": missing \"size\""},
        {R"({"pictures": [{"name": "a.png", "size": [0, 5], "shape": "rect"}]})", "1..4096"},
        {R"({"pictures": [{"name": "a.png", "size": [5, 5], "shape": "spiral"}]})",
         "unknown shape \"spiral\""},
        {R"({"pictures": [{"name": "a.png", "size": [5, 5], "shape": "rect", "color": "red"}]})",
         "#rrggbb"},
        {R"({"pictures": [{"name": "a%d.png", "size": [5, 5], "shape": "rect"}]})",
         "needs a \"range\""},
        {R"({"pictures": [{"name": "a.png", "range": [1, 2], "size": [5, 5], "shape": "rect"}]})",
         "only for names with %d"},
        {R"({"pictures": [{"name": "a%d.png", "range": [3, 1], "size": [5, 5], "shape": "rect"}]})",
         "first..last"},
        {R"({"pictures": [{"name": "../a.png", "size": [5, 5], "shape": "rect"}]})", "\"..\""},
        {R"({"pictures": [{"name": "a.png", "size": [5, 5], "shape": "rect"},
                          {"name": "a.png", "size": [6, 6], "shape": "rect"}]})",
         "named twice"},
        {R"({"sounds": [{"name": "a.mp3", "wave": "organ"}]})", "unknown wave"},
        {R"({"pictures": [{"name": "a.png", "size": [5, 5], "shape": "rect", "colour": "#ffffff"}]})",
         "unknown key \"colour\""},
        {R"({"picture": []})", "the recipe: unknown key \"picture\""},
        {R"({"sounds": [{"name": "a.mp3", "duration": 0}]})", "duration"},
        {R"({"particles": [{"name": "p.plist", "texture": {"file": "p.png"}, "keys": {}}]})",
         "not in the recipe"},
        {R"({"particles": [{"name": "p.plist", "texture": {}, "keys": {}}]})", "needs a \"file\""},
        {R"({"particles": [{"name": "p.plist", "texture": {"file": "p.png"}, "keys": {"a": "b"}}]})",
         "must be a number"},
        {R"({"sheets": [{"name": "s.plist", "texture": "s.png", "frames": "f.png", "frameSize": [8, 8]}]})",
         "needs a %d"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseRecipe(c.json, error).has_value()) << c.json;
        // find returns npos when the fragment is absent, and the full error is printed so that the
        // actual wording can be compared.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.json << "\n  got: " << error;
    }
}

// One entry with range [2, 4] must become three pictures, since both ends count. The index is the
// number minus the first one, so pictures[1] is number 3.
TEST(PackRecipe, FormattedEntriesExpandWithTheirNumbersColoursAndLabels) {
    std::string error;
    const auto r = parseRecipe(R"({"pictures": [{"name": "roof/%d.png", "range": [2, 4],
        "size": [10, 8], "shape": "rect", "colors": ["#ff0000", "#00ff00"],
        "label": "roof %d"}]})",
                               error);
    ASSERT_TRUE(r.has_value()) << error;
    // Stops the test here on a wrong count, because the lines below index up to 2.
    ASSERT_EQ(r->pictures.size(), 3u);
    EXPECT_EQ(r->pictures[0].name, "roof/2.png");
    EXPECT_EQ(r->pictures[2].name, "roof/4.png");
    EXPECT_EQ(r->pictures[1].label, "roof 3");
    EXPECT_EQ(r->pictures[1].variant, 3);
    // Two colours serve three pictures: index 1 takes #00ff00, so green is 255, and index 2 wraps
    // round to #ff0000, so red is 255.
    EXPECT_EQ(r->pictures[1].color.g, 255);
    EXPECT_EQ(r->pictures[2].color.r, 255);  // the colours cycle
    // Besides the expanded pictures, the recipe keeps the unexpanded pattern with its first and
    // last number, one record for this one entry.
    ASSERT_EQ(r->ranges.size(), 1u);
    EXPECT_EQ(r->ranges[0].pattern, "roof/%d.png");
    EXPECT_EQ(r->ranges[0].first, 2);
    EXPECT_EQ(r->ranges[0].last, 4);
}

// Lengths 0 to 6 reach each remainder of a division by three: "f" leaves one byte over and gets
// two padding signs, "fo" leaves two and gets one, "foo" gets none.
TEST(PackEncoding, Base64MatchesTheStandardVectors) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        const std::string in = c.in;
        // The length comes from the string, so the terminating zero is not encoded.
        EXPECT_EQ(base64({reinterpret_cast<const std::uint8_t*>(in.data()), in.size()}), c.out);
    }
}

TEST(PackEncoding, GzipIsAGzipMemberThatInflatesBackToTheInput) {
    std::vector<std::uint8_t> data(5000);
    // 7 and 251 share no factor, so the bytes run through 251 different values before repeating;
    // at i = 36, for instance, 252 wraps to 1.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t((i * 7) % 251);
    const std::vector<std::uint8_t> packed = gzip(data);
    // A gzip member has at least a 10-byte header and an 8-byte trailer.
    ASSERT_GE(packed.size(), 18u);
    EXPECT_EQ(packed[0], 0x1f);
    EXPECT_EQ(packed[1], 0x8b);
    // The 16 spare bytes let output that is slightly too long show up as a difference in the final
    // comparison.
    std::vector<std::uint8_t> back(data.size() + 16);
    z_stream zs{};
    // 15 is the largest window and the added 16 makes zlib expect a gzip wrapper, so a bare zlib
    // stream would fail here.
    ASSERT_EQ(inflateInit2(&zs, 15 + 16), Z_OK);
    zs.next_in = const_cast<Bytef*>(packed.data());
    zs.avail_in = uInt(packed.size());
    zs.next_out = back.data();
    zs.avail_out = uInt(back.size());
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    // Trimmed to what inflate produced, so the comparison covers the length as well as the
    // content.
    back.resize(zs.total_out);
    inflateEnd(&zs);
    EXPECT_EQ(back, data);
}

TEST(PackEncoding, WavHeaderDescribesMono16BitPcm) {
    const std::int16_t samples[] = {0, 1000, -1000};
    const std::vector<std::uint8_t> wav = wavFile(samples, 22050);
    // 44 header bytes plus three samples of two bytes. The fixed offsets read below rely on this
    // size.
    ASSERT_EQ(wav.size(), 44u + 6u);
    // WAV numbers are little-endian. Each byte is widened to unsigned before the shift, so a high
    // top byte cannot overflow a signed int.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(wav[at]) | std::uint32_t(wav[at + 1]) << 8 |
               std::uint32_t(wav[at + 2]) << 16 | std::uint32_t(wav[at + 3]) << 24;
    };
    auto u16 = [&](std::size_t at) {
        return std::uint32_t(wav[at]) | std::uint32_t(wav[at + 1]) << 8;
    };
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out its own tag and length field: 50 - 8 = 42.
    EXPECT_EQ(u32(4), wav.size() - 8);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1u);      // PCM
    EXPECT_EQ(u16(22), 1u);      // mono
    EXPECT_EQ(u32(24), 22050u);  // rate
    // The rate times one channel times two bytes per sample.
    EXPECT_EQ(u32(28), 44100u);  // bytes per second
    EXPECT_EQ(u16(34), 16u);     // bits
    EXPECT_EQ(u32(40), 6u);      // data bytes
    // Samples start at byte 44, so the second one is at 46.
    EXPECT_EQ(std::int16_t(u16(46)), 1000);
}

// label must return whether it drew the text, and the pixels must agree with that answer. Text too
// large for the canvas is left out whole, not clipped.
TEST(PackPictures, LabelsFitOrAreLeftOutButNeverSpillOrCrash) {
    const struct {
        int w, h;
        const char* text;
        bool drawn;
    } cases[] = {
        {1, 1, "cloud", false},
        {24, 30, "seed", false},
        {110, 40, "flowers", true},
        {96, 96, "dirty water", true},  // wraps onto two lines
        {60, 20, "a rather long label that cannot fit", false},
    };
    for (const auto& c : cases) {
        Canvas canvas(c.w, c.h);
        EXPECT_EQ(canvas.label(c.text, c.w / 2.0f, c.h / 2.0f), c.drawn) << c.text;
        // Any non-zero alpha counts as ink. This relies on a new Canvas being fully transparent,
        // so a label that was left out must not leave a single mark.
        bool inked = false;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) inked = inked || canvas.pixel(x, y).a != 0;
        }
        EXPECT_EQ(inked, c.drawn) << c.text;
    }
}

TEST(PackWriting, WritesEveryFileWholeAndReportsAnUnwritableFolder) {
    std::string error;
    // One entry of each kind, with a space, a backtick and subfolders in the names, so writePack
    // has to create folders as well as files.
    const auto recipe = parseRecipe(R"({
        "pictures": [{"name": "a b/c`d.png", "size": [20, 10], "shape": "round", "label": "x"}],
        "sounds": [{"name": "Sounds/x.mp3", "duration": 0.1}],
        "particles": [{"name": "p.plist", "texture": {"size": [8, 8], "shape": "drop"},
                       "keys": {"maxParticles": 10, "duration": -1.0}}],
        "sheets": [{"name": "s.plist", "texture": "s.png", "frames": "f%d.png", "range": [1, 3],
                    "frameSize": [16, 16]}]})",
                                    error);
    ASSERT_TRUE(recipe.has_value()) << error;
    // One folder per process, so builds testing side by side do not meet.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("dalewick_pack_writing_test_" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same id would add stray names to the listing.
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(writePack(*recipe, dir, error)) << error;
    ASSERT_TRUE(writePack(*recipe, dir, error)) << error;  // a second run replaces the files
    std::vector<std::string> written;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (e.is_regular_file())
            written.push_back(std::filesystem::relative(e.path(), dir).string());
    }
    // Directory iteration has no fixed order. Sorting goes by byte value, which puts "Sounds"
    // before "a b".
    std::sort(written.begin(), written.end());
    // Four entries give five files: the sheet writes its definition and its texture. Its frames f1
    // to f3 get no files of their own, nor does the particle texture, which names no file.
    EXPECT_EQ(written, (std::vector<std::string>{"Sounds/x.mp3", "a b/c`d.png", "p.plist",
                                                 "s.plist", "s.png"}));

    // A file standing where the folder must go.
    const auto blocked = dir / "blocked";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // writePack meets it.
    std::ofstream(blocked) << "x";
    EXPECT_FALSE(writePack(*recipe, blocked, error));
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dalewick::tools
