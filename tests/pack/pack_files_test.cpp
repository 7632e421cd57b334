// The written pack against its recipe: pictures, sounds, particle definitions and the sheet.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <pugixml.hpp>
#include <set>

#include "pack_fixture.h"

// Opening the mixer loads D-Bus, which keeps its connection until the process ends; nothing of
// ours is left out of the leak check.
extern "C" const char* __lsan_default_suppressions() {
    // The leak checker calls this hook by its unmangled name. A leak: line drops reports whose
    // stack trace matches the pattern.
    return "leak:libdbus-1.so\n";
}

namespace dalewick::tools::testing {
namespace {

// Names the shapes that are excused from having clear corners. Being listed here does not mean a
// picture must fill its box; the test below asks that of fewer shapes.
bool isBackground(const PictureSpec& p) {
    return p.shape == "sky" || p.shape == "ground" || p.shape == "lake" || p.shape == "room" ||
           p.shape == "bordertrees" || p.shape == "drop";
}

// PNG stores its numbers big-endian. The caller must make sure that four bytes exist from at on.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
           std::uint32_t(b[at + 2]) << 8 | std::uint32_t(b[at + 3]);
}

// Checks the raw header bytes without decoding: the signature takes 8 bytes, the chunk length 4,
// the tag sits at 12, the width at 16 and the height at 20.
TEST(PackPictures, EveryPictureIsAn8BitRgbaPngOfItsRecipeSize) {
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // An empty recipe would let the loop pass without checking a single file.
    ASSERT_FALSE(projectRecipe().pictures.empty());
    for (const PictureSpec& p : projectRecipe().pictures) {
        SCOPED_TRACE(p.name);
        const auto bytes = readBytes(packDir() / p.name);
        ASSERT_TRUE(bytes.has_value()) << "missing from the pack";
        // 8 signature bytes plus a 25-byte IHDR chunk, made up of length, tag, 13 data bytes and
        // checksum.
        ASSERT_GE(bytes->size(), 33u);
        EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes->begin()));
        EXPECT_EQ(std::string(bytes->begin() + 12, bytes->begin() + 16), "IHDR");
        EXPECT_EQ(be32(*bytes, 16), std::uint32_t(p.width));
        EXPECT_EQ(be32(*bytes, 20), std::uint32_t(p.height));
        EXPECT_EQ((*bytes)[24], 8);  // bits per channel
        EXPECT_EQ((*bytes)[25], 6);  // RGBA
    }
}

// Pictures fall into three groups. Sky, room and ground with fill 1 must cover each pixel; shapes
// outside isBackground must leave the four corners clear; the rest, such as lake or a partly
// filled ground, need only have something drawn.
TEST(PackPictures, ShapesStandOnATransparentGroundAndBackgroundsFillTheirBox) {
    for (const PictureSpec& p : projectRecipe().pictures) {
        SCOPED_TRACE(p.name);
        const Decoded d = decodePng(packDir() / p.name);
        // decodePng returns a width of 0 on failure, so this comparison also catches a file that
        // is missing or does not decode.
        ASSERT_EQ(d.width, p.width) << "does not decode";
        ASSERT_EQ(d.height, p.height);
        std::size_t opaque = 0;
        for (int y = 0; y < d.height; ++y) {
            // The comparison adds 0 or 1. Half-transparent pixels count as well, so a full
            // background may still be translucent.
            for (int x = 0; x < d.width; ++x) opaque += d.alpha(x, y) != 0;
        }
        EXPECT_GT(opaque, 0u) << "nothing drawn";
        if (p.shape == "sky" || p.shape == "room" || (p.shape == "ground" && p.fill == 1)) {
            EXPECT_EQ(opaque, std::size_t(d.width) * d.height) << "a background with gaps";
        } else if (!isBackground(p)) {
            for (auto [x, y] : {std::pair{0, 0},
                                {d.width - 1, 0},
                                {0, d.height - 1},
                                {d.width - 1, d.height - 1}}) {
                EXPECT_EQ(d.alpha(x, y), 0) << "corner " << x << "," << y << " is not clear";
            }
        }
    }
}

// Pictures that take turns in an animation must not look alike.
TEST(PackPictures, PicturesThatAlternateDiffer) {
    // Order matters within a group, since each picture is compared with the next one only: the
    // seven eggs give six comparisons, and the first is not held against the last.
    const std::vector<std::vector<std::string>> groups = {
        {"main/bird1.png", "main/bird2.png"},
        {"main/duck1.png", "main/duck2.png"},
        {"lake scene/hen/1.png", "lake scene/hen/2.png"},
        {"animal scene/chick/1.png", "animal scene/chick/2.png"},
        {"cow/1.png", "cow/2.png"},
        {"home repairing/house/scissor/1.png", "home repairing/house/scissor/2.png"},
        {"lake scene/small fishes/1/1.png", "lake scene/small fishes/1/2.png"},
        {"lake scene/small fishes/2/1.png", "lake scene/small fishes/2/2.png"},
        {"lake scene/small fishes/3/1.png", "lake scene/small fishes/3/2.png"},
        {"lake scene/small fishes/4/1.png", "lake scene/small fishes/4/2.png"},
        {"animal scene/eating animation/grass/1.png", "animal scene/eating animation/grass/2.png",
         "animal scene/eating animation/grass/3.png", "animal scene/eating animation/grass/4.png",
         "animal scene/eating animation/grass/5.png", "animal scene/eating animation/grass/6.png"},
        {"animal scene/eggs/1.png", "animal scene/eggs/2.png", "animal scene/eggs/3.png",
         "animal scene/eggs/4.png", "animal scene/eggs/5.png", "animal scene/eggs/6.png",
         "animal scene/eggs/7.png"},
        {"tyre/2/3.png", "tyre/2/2.png", "tyre/2/1.png", "garage scene/vehicle/tyre-2.png"},
    };
    for (const auto& group : groups) {
        for (std::size_t i = 0; i + 1 < group.size(); ++i) {
            const Decoded a = decodePng(packDir() / group[i]);
            const Decoded b = decodePng(packDir() / group[i + 1]);
            // Two pictures that failed to decode would be equal and be reported as looking the
            // same, so a failure is named here first.
            ASSERT_FALSE(a.rgba.empty()) << group[i];
            ASSERT_FALSE(b.rgba.empty()) << group[i + 1];
            // A different size is enough; pixels decide only between pictures of equal size.
            EXPECT_TRUE(a.width != b.width || a.height != b.height || a.rgba != b.rgba)
                << group[i] << " looks the same as " << group[i + 1];
        }
    }
}

// What parseWav found in a file. Samples of several channels would lie interleaved, which is why
// the length in seconds is divided by channels.
struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

// Walks the chunks after the 12-byte RIFF header and collects format and samples. Chunks with
// other tags are skipped, and the order of "fmt " and "data" does not matter. Returns nullopt for
// a wrong header, a chunk running past the end, or when either chunk is absent.
std::optional<Wav> parseWav(const std::vector<std::uint8_t>& b) {
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 |
               std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24;
    };
    auto u16 = [&](std::size_t at) { return int(b[at]) | int(b[at + 1]) << 8; };
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
        return std::nullopt;
    }
    Wav w;
    bool haveFormat = false, haveData = false;
    // The condition guarantees that a tag and a length can be read; fewer than 8 trailing bytes
    // end the walk.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string tag(b.begin() + at, b.begin() + at + 4);
        const std::size_t size = u32(at + 4);
        // Must come before the chunk's content is read, since u16 and u32 do no bounds checks.
        if (at + 8 + size > b.size()) return std::nullopt;
        // The last field read here, the bit depth, ends at byte 16 of the content, hence the
        // minimum size.
        if (tag == "fmt " && size >= 16) {
            w.format = u16(at + 8);
            w.channels = u16(at + 10);
            w.rate = int(u32(at + 12));
            w.bits = u16(at + 22);
            haveFormat = true;
        } else if (tag == "data") {
            // Bytes are paired as 16-bit samples whatever the format says, so callers have to
            // check bits themselves. An odd last byte is dropped.
            for (std::size_t i = 0; i + 1 < size; i += 2) {
                w.samples.push_back(std::int16_t(u16(at + 8 + i)));
            }
            haveData = true;
        }
        // RIFF pads chunks to an even length without counting the pad byte: a chunk of 5 bytes
        // moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    if (!haveFormat || !haveData) return std::nullopt;
    return w;
}

// Each file is read twice, by parseWav and by SDL, and both must find the same amount of data.
// Effects and tunes differ only in the length allowed.
TEST(PackSounds, EverySoundIsShort16BitPcmWavAndTheTuneIsLonger) {
    std::vector<std::pair<std::string, bool>> all;  // name, is the tune
    for (const SoundSpec& s : projectRecipe().sounds) all.emplace_back(s.name, false);
    for (const MusicSpec& m : projectRecipe().music) all.emplace_back(m.name, true);
    ASSERT_FALSE(all.empty());
    for (const auto& [name, tune] : all) {
        SCOPED_TRACE(name);
        const auto bytes = readBytes(packDir() / name);
        ASSERT_TRUE(bytes.has_value()) << "missing from the pack";
        const auto wav = parseWav(*bytes);
        ASSERT_TRUE(wav.has_value()) << "not a RIFF/WAVE file";
        EXPECT_EQ(wav->format, 1);
        EXPECT_EQ(wav->bits, 16);
        EXPECT_TRUE(wav->rate == 22050 || wav->rate == 44100) << wav->rate;
        ASSERT_GT(wav->samples.size(), 0u);
        // 2205 mono samples at 22050 per second make 0.1 seconds.
        const double seconds = double(wav->samples.size()) / wav->channels / wav->rate;
        if (tune) {
            EXPECT_GE(seconds, 2.0);
            EXPECT_LE(seconds, 30.0);
        } else {
            EXPECT_GE(seconds, 0.05);
            EXPECT_LE(seconds, 0.6);
        }
        // SDL's own reader, the one the mixer falls back on for WAV data, agrees.
        SDL_AudioSpec spec;
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        // SDL reads straight from this memory, so bytes has to outlive the load.
        SDL_RWops* ops = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
        // The 1 makes SDL close the stream, whether or not loading succeeds.
        ASSERT_NE(SDL_LoadWAV_RW(ops, 1, &spec, &buffer, &length), nullptr) << SDL_GetError();
        // SDL counts bytes, two for each sample.
        EXPECT_EQ(length, wav->samples.size() * 2);
        SDL_FreeWAV(buffer);
    }
}

// Read through a stream, as the desktop player does, the mixer picks the decoder from the
// bytes, so ".mp3" names holding WAV data play.
TEST(PackSounds, TheMixerLoadsEffectsAndTheTuneDespiteTheirMp3Names) {
    // The dummy driver needs no sound hardware. The hint has to be set before the audio subsystem
    // starts, because that is when the driver is chosen.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    // The mixer must be open before effects are loaded, since it converts them to the output
    // format given here.
    ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    for (const SoundSpec& s : projectRecipe().sounds) {
        // The 1 hands the stream over to the mixer, which closes it.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile((packDir() / s.name).c_str(), "rb"), 1);
        EXPECT_NE(chunk, nullptr) << s.name << ": " << Mix_GetError();
        if (chunk) Mix_FreeChunk(chunk);
    }
    for (const MusicSpec& m : projectRecipe().music) {
        Mix_Music* music = Mix_LoadMUS_RW(SDL_RWFromFile((packDir() / m.name).c_str(), "rb"), 1);
        EXPECT_NE(music, nullptr) << m.name << ": " << Mix_GetError();
        if (music) Mix_FreeMusic(music);
    }
    // Chunks and music have been freed by now, as they must be before the mixer closes; the audio
    // subsystem goes last.
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The whole file content is the map key, so this finds byte-for-byte copies, not sounds that are
// merely alike. Effects and music share one map and are compared with each other too.
TEST(PackSounds, NoTwoSoundsAreTheSame) {
    std::map<std::vector<std::uint8_t>, std::string> seen;
    auto check = [&](const std::string& name) {
        const auto bytes = readBytes(packDir() / name);
        // An ASSERT in a lambda leaves only the lambda, so a missing file fails the test while the
        // other sounds are still checked.
        ASSERT_TRUE(bytes.has_value()) << name;
        // emplace keeps the existing entry on a duplicate, so it->second is the name seen earlier.
        const auto [it, fresh] = seen.emplace(*bytes, name);
        EXPECT_TRUE(fresh) << name << " sounds just like " << it->second;
    };
    for (const SoundSpec& s : projectRecipe().sounds) check(s.name);
    for (const MusicSpec& m : projectRecipe().music) check(m.name);
}

// Sounds the game loops (and the tune) must not click where the end meets the start: that
// step is no larger than the largest step inside the sound.
TEST(PackSounds, LoopedSoundsJoinTheirEndToTheirStartSmoothly) {
    std::vector<std::string> looped;
    for (const SoundSpec& s : projectRecipe().sounds) {
        if (s.loop) looped.push_back(s.name);
    }
    for (const MusicSpec& m : projectRecipe().music) looped.push_back(m.name);
    // Without this list, a sound that lost its loop flag in the recipe would just drop out of the
    // check below.
    for (const char* needed :
         {"Sounds/Rub 2.mp3", "Sounds/shower.mp3", "Sounds/eat.mp3", "Sounds/fuel.mp3",
          "Sounds/scissor cutting sound.mp3", "Sounds/background music.mp3"}) {
        EXPECT_NE(std::find(looped.begin(), looped.end(), needed), looped.end())
            << needed << " is played looping but is not made as a loop";
    }
    for (const std::string& name : looped) {
        const auto bytes = readBytes(packDir() / name);
        ASSERT_TRUE(bytes.has_value()) << name;
        const auto wav = parseWav(*bytes);
        ASSERT_TRUE(wav.has_value() && wav->samples.size() > 2) << name;
        const auto& s = wav->samples;
        int inner = 0;
        // Samples are promoted to int before subtracting, so even the widest step, 65535, does not
        // overflow.
        for (std::size_t i = 1; i < s.size(); ++i)
            inner = std::max(inner, std::abs(s[i] - s[i - 1]));
        // The floor of 200 keeps quiet sounds from failing over tiny steps: with a largest inner
        // step of 50, a seam of 150 passes; with 900, the seam may reach 900.
        EXPECT_LE(std::abs(s.front() - s.back()), std::max(inner, 200)) << name;
    }
}

// The keys of a flat plist dictionary with the element that holds each value.
std::map<std::string, pugi::xml_node> plistKeys(const pugi::xml_node& dict) {
    std::map<std::string, pugi::xml_node> keys;
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        // In a plist the value is the element right after its key. pugixml drops blank text
        // between elements by default, so the next sibling is that element.
        keys[k.text().get()] = k.next_sibling();
    }
    return keys;
}

// Gathers six bits per character and emits a byte whenever eight are there. "Zg==" gives 25 and
// 32, so acc is 1632 with 12 bits; shifted right by 4 this is 102, the letter f, and the 4 bits
// left over are dropped.
std::vector<std::uint8_t> unbase64(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            continue;
        acc = acc << 6 | std::uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // acc is not masked: bits already emitted move up, and the cast cuts them off.
            out.push_back(std::uint8_t(acc >> bits));
        }
    }
    return out;
}

// Returns an empty vector on any failure, including output that does not fit the 1 MiB buffer, as
// inflate then does not reach Z_STREAM_END.
std::vector<std::uint8_t> gunzip(const std::vector<std::uint8_t>& in) {
    std::vector<std::uint8_t> out(1 << 20);
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK) return {};
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? out : std::vector<std::uint8_t>{};
}

TEST(PackParticles, DefinitionsAreXmlPlistsWithTheCommonKeysAndAPicture) {
    const char* required[] = {"maxParticles",
                              "angle",
                              "angleVariance",
                              "duration",
                              "blendFuncSource",
                              "blendFuncDestination",
                              "startColorRed",
                              "startColorGreen",
                              "startColorBlue",
                              "startColorAlpha",
                              "finishColorRed",
                              "finishColorGreen",
                              "finishColorBlue",
                              "finishColorAlpha",
                              "startParticleSize",
                              "finishParticleSize",
                              "emitterType",
                              "gravityx",
                              "gravityy",
                              "speed",
                              "particleLifespan",
                              "sourcePositionVariancex",
                              "sourcePositionVariancey",
                              "radialAcceleration",
                              "tangentialAcceleration",
                              "textureFileName"};
    // Counts the definitions that carry their picture inside, so the check after the loop can tell
    // that this form was tried at all.
    int embedded = 0;
    for (const ParticleSpec& spec : projectRecipe().particles) {
        SCOPED_TRACE(spec.name);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((packDir() / spec.name).c_str())) << "not XML";
        const pugi::xml_node dict = doc.child("plist").child("dict");
        ASSERT_TRUE(dict) << "no plist dictionary";
        auto keys = plistKeys(dict);
        for (const char* key : required) {
            // An ASSERT here because keys[key] would otherwise insert an empty node for the absent
            // key.
            ASSERT_TRUE(keys.count(key)) << "lacks " << key;
            const std::string type = keys[key].name();
            if (std::string(key) == "textureFileName") {
                EXPECT_EQ(type, "string");
            } else {
                EXPECT_TRUE(type == "real" || type == "integer") << key << " is " << type;
            }
        }
        // The fallback of -1 keeps an empty value from passing as 0.
        EXPECT_EQ(keys["emitterType"].text().as_int(-1), 0) << "a gravity emitter";
        if (keys.count("textureImageData")) {
            ++embedded;
            // The data is unpacked in the reverse order of its making: base64 first, then gzip,
            // which leaves a PNG file.
            const auto png = gunzip(unbase64(keys["textureImageData"].text().get()));
            ASSERT_GE(png.size(), 8u) << "textureImageData is not base64 of gzip data";
            // Byte 0 of a PNG is 0x89; the letters follow it.
            EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
        } else {
            // A picture file beside the definition.
            const std::string file = keys["textureFileName"].text().get();
            // The picture is looked up relative to the definition: for "Sounds/fW_Red.plist" the
            // folder is "Sounds", and for a name without a folder it is empty, which means the
            // pack's root.
            const auto folder = std::filesystem::path(spec.name).parent_path();
            EXPECT_TRUE(std::filesystem::is_regular_file(packDir() / folder / file)) << file;
        }
    }
    EXPECT_GE(embedded, 1) << "one definition carries its picture inside";

    // These two definitions are opened by fixed names, so renaming them in the recipe means
    // changing them here.
    pugi::xml_document sparkle, shower;
    ASSERT_TRUE(sparkle.load_file((packDir() / "Sounds/fW_Red.plist").c_str()));
    ASSERT_TRUE(shower.load_file((packDir() / "showerParticle.plist").c_str()));
    auto s = plistKeys(sparkle.child("plist").child("dict"));
    auto w = plistKeys(shower.child("plist").child("dict"));
    // The burst ends by itself; the spray runs until it is stopped.
    EXPECT_GE(s["duration"].text().as_double(), 0.3);
    EXPECT_LE(s["duration"].text().as_double(), 0.5);
    EXPECT_GE(s["maxParticles"].text().as_int(), 100);
    EXPECT_LE(s["maxParticles"].text().as_int(), 200);
    // The longest life of a particle is its lifespan plus the variance. The variance is not a
    // required key; if absent, it reads as 0.
    EXPECT_LE(
        s["particleLifespan"].text().as_double() + s["particleLifespanVariance"].text().as_double(),
        1.2);
    EXPECT_EQ(w["duration"].text().as_double(), -1.0);
    EXPECT_GT(w["maxParticles"].text().as_int(), 0);
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// "{{16,0},{8,8}}" gives x 16, y 0, w 8 and h 8. sscanf returns how many numbers it stored, so
// text that breaks off early gives nullopt.
std::optional<Rect> parseRect(const std::string& text) {
    Rect r;
    if (std::sscanf(text.c_str(), "{{%d,%d},{%d,%d}}", &r.x, &r.y, &r.w, &r.h) != 4) return {};
    return r;
}

// Compares the sheet's definition with its decoded texture, then goes through dig1 to dig7 in
// order and measures the alpha in each frame's rectangle. Both measures must change strictly from
// frame to frame, so two equal neighbours fail.
TEST(PackSheet, DigFramesAreAFormat2SheetOfAGrowingFadingDustCloud) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((packDir() / "particle.plist").c_str()));
    auto top = plistKeys(doc.child("plist").child("dict"));
    ASSERT_TRUE(top.count("frames") && top.count("metadata"));
    auto meta = plistKeys(top["metadata"]);
    EXPECT_EQ(meta["format"].text().as_int(), 2);
    const std::string texture = meta["textureFileName"].text().get();
    const Decoded sheet = decodePng(packDir() / texture);
    ASSERT_GT(sheet.width, 0) << texture;
    int sw = 0, sh = 0;
    ASSERT_EQ(std::sscanf(meta["size"].text().get(), "{%d,%d}", &sw, &sh), 2);
    EXPECT_EQ(sw, sheet.width);
    EXPECT_EQ(sh, sheet.height);

    auto frames = plistKeys(top["frames"]);
    std::size_t lastCoverage = 0;
    // One above the highest possible alpha, so the first frame passes whatever its peak; likewise
    // a coverage of 0 asks the first frame merely to show something.
    int lastPeak = 256;
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "dig" + std::to_string(i) + ".png";
        SCOPED_TRACE(name);
        ASSERT_TRUE(frames.count(name));
        auto f = plistKeys(frames[name]);
        for (const char* key : {"frame", "offset", "rotated", "sourceColorRect", "sourceSize"}) {
            EXPECT_TRUE(f.count(key)) << key;
        }
        // A plist boolean is the element itself, so its name is checked and not its text. An
        // unrotated frame lets the loops below use w and h as they stand.
        EXPECT_STREQ(f["rotated"].name(), "false");
        const auto r = parseRect(f["frame"].text().get());
        ASSERT_TRUE(r.has_value());
        // Has to hold before the pixels are read, because alpha() indexes the decoded rows without
        // a bounds check.
        ASSERT_LE(r->x + r->w, sheet.width);
        ASSERT_LE(r->y + r->h, sheet.height);
        std::size_t coverage = 0;
        int peak = 0;
        for (int y = r->y; y < r->y + r->h; ++y) {
            for (int x = r->x; x < r->x + r->w; ++x) {
                coverage += sheet.alpha(x, y) != 0;
                // The template argument is needed because peak is an int and alpha() returns a
                // byte.
                peak = std::max<int>(peak, sheet.alpha(x, y));
            }
        }
        EXPECT_GT(coverage, lastCoverage) << "the cloud grows";
        EXPECT_LT(peak, lastPeak) << "the cloud fades";
        lastCoverage = coverage;
        lastPeak = peak;
    }
}

}  // namespace
}  // namespace dalewick::tools::testing
