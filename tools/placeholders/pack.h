// The placeholder pack: a recipe (assets/recipe.json) naming every picture, sound, particle
// definition and sprite-frame sheet the game loads, and the generator that writes them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"

namespace dalewick::tools {

struct Hole {
    float x = 0, y = 0, w = 0, h = 0;  // centre and size, from the picture's lower-left corner
};

struct PictureSpec {
    std::string name;
    int width = 0, height = 0;
    std::string shape;
    Rgba color{200, 200, 200, 255};
    Rgba accent{90, 70, 50, 255};
    std::string label;
    int variant = 1;
    float amount = 1;         // shape-specific: roundness of a tyre, how much grass is left, ...
    float fill = 1;           // part of the height a ground shape covers, from the bottom
    std::vector<Hole> holes;  // cut out of the shape; on a "room" wall, mirrors drawn there
    float labelX = -1, labelY = -1;  // where the label's centre goes, as parts of the size
};

struct SoundSpec {
    std::string name;
    std::string wave;  // sine, square, triangle, noise, chirp, laugh, pop
    double freq = 440, to = 0, duration = 0.2, volume = 0.6;
    bool loop = false;  // made of whole cycles with no fade, so it repeats without a click
};

struct MusicSpec {
    std::string name;
    double beat = 0.25;       // seconds per note
    std::vector<int> melody;  // MIDI note numbers, 0 for a rest
    std::vector<int> bass;    // one bass note per four melody notes
    double volume = 0.5;
};

struct ParticleSpec {
    std::string name;
    std::string textureFile;              // the textureFileName written into the definition
    std::optional<PictureSpec> embedded;  // the picture put inside it, if any
    std::vector<std::pair<std::string, double>> numbers;
    std::vector<std::pair<std::string, bool>> isInteger;
};

struct SheetSpec {
    std::string name;
    std::string textureFile;
    std::string framePattern;  // with one %d
    int first = 1, last = 1;
    int frameWidth = 0, frameHeight = 0;
    Rgba color{160, 130, 90, 255};
};

// A formatted name and the numbers it is used with, e.g. "loading scene/bg/%d.png" 1..6.
struct NameRange {
    std::string pattern;
    int first = 1, last = 1;
};

struct Recipe {
    std::vector<PictureSpec> pictures;
    std::vector<SoundSpec> sounds;
    std::vector<MusicSpec> music;
    std::vector<ParticleSpec> particles;
    std::vector<SheetSpec> sheets;
    std::vector<NameRange> ranges;
};

// True for a relative name that stays inside the pack folder (no "..", not absolute, no
// backslash or NUL); otherwise false with the reason in why.
bool isSafePackName(std::string_view name, std::string& why);
// Fills a "%d" pattern with a number.
std::string formatName(std::string_view pattern, int number);

// Reads a recipe from JSON text. On error returns nullopt and a message naming the entry.
std::optional<Recipe> parseRecipe(std::string_view jsonText, std::string& error);
// True for a shape the generator can draw.
bool isKnownShape(std::string_view shape);
// Draws one picture.
Canvas renderPicture(const PictureSpec& spec);
// The samples of one sound or of the looping tune, at kSampleRate.
std::vector<std::int16_t> synthesize(const SoundSpec& spec);
std::vector<std::int16_t> synthesize(const MusicSpec& spec);
inline constexpr int kSampleRate = 22050;

// Writes every file of the recipe under outDir (folders made as needed, each file replaced
// whole). Returns false with a message on the first failure.
bool writePack(const Recipe& recipe, const std::filesystem::path& outDir, std::string& error);

}  // namespace dalewick::tools
