// Pictures: textures loaded once by file name, and sprite frames from XML plist sheets.
//
// Pictures are found through the asset search path (assets.h). In the headless runtime a
// picture is read through once, to be sure its size is backed by data that decodes; its pixels
// are decoded the first time something asks for them (a screenshot, the desktop renderer). A
// missing, unreadable or damaged picture is logged once by name and becomes a stand-in box of
// kStandInSize, so nothing that uses it fails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math.h"

namespace engine {

inline constexpr Size kStandInSize{64.0f, 64.0f};
// Larger than any picture the game's devices can show; a header claiming more is damaged.
inline constexpr int kMaxPictureSide = 8192;

// Hashes names given as std::string or std::string_view alike, so that a look-up by view (a
// picture swap every few frames) allocates nothing.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};
template <class T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

// Straight (not premultiplied) RGBA, 8 bits per channel, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Decodes an encoded picture (PNG and what else the decoder knows) into RGBA; false on failure.
using ImageDecoder = bool (*)(std::span<const std::uint8_t> bytes, Image& out);
// Installs the decoder used for pixels (the desktop backend installs SDL2_image's).
void setImageDecoder(ImageDecoder decoder);
// Reads the pixel size from a PNG header without decoding; false if it is not a PNG.
bool readPngSize(std::span<const std::uint8_t> bytes, int& width, int& height);
// Checks a PNG through to its end without keeping its pixels: every critical chunk's checksum,
// and image data that inflates to the rows the header promises. Empty when the picture will
// decode; otherwise what is wrong with it, e.g. "the file is cut short".
std::optional<std::string> checkPngData(std::span<const std::uint8_t> bytes);

class Texture {
  public:
    // A texture of the encoded picture bytes, of width by height pixels.
    Texture(std::string name, std::vector<std::uint8_t> bytes, int width, int height, bool standIn);

    // The name the texture was asked for with, exactly as the game wrote it.
    const std::string& name() const { return name_; }
    // Content size in points (one pixel is one point).
    Size size() const { return {float(width_), float(height_)}; }
    int pixelsWide() const { return width_; }
    int pixelsHigh() const { return height_; }
    // True for the box shown in place of a missing or unreadable file.
    bool isStandIn() const { return standIn_; }
    // Decoded pixels; decoded on the first call. A picture that fails to decode is logged and
    // shows as the stand-in box of kStandInSize, stretched over the texture's size.
    const Image& image() const;

    // Slot for a render backend's own copy of the texture.
    mutable std::shared_ptr<void> backendData;

  private:
    std::string name_;
    std::vector<std::uint8_t> bytes_;
    int width_ = 0;
    int height_ = 0;
    bool standIn_ = false;
    mutable bool decoded_ = false;
    mutable Image image_;
};

class TextureCache {
  public:
    // The texture of a picture file; loads it the first time, returns the same one afterwards.
    Texture* textureForFile(std::string_view file);
    // Adds a texture from bytes in memory under a name (e.g. a particle's embedded picture).
    Texture* addImageData(std::string_view name, std::span<const std::uint8_t> bytes);
    // A stand-in box shown under name where there is no picture at all (e.g. an unknown
    // sprite-frame name); made and logged with why only the first time. Reads no file.
    Texture* standInFor(std::string_view name, std::string_view why);
    // How many times a file was read from the asset search path.
    std::size_t fileLoads() const { return fileLoads_; }
    // Forgets every texture; sprites still showing one must not be drawn afterwards.
    void removeAll() {
        textures_.clear();
        standIns_.clear();
    }

  private:
    NameMap<std::unique_ptr<Texture>> textures_;
    NameMap<std::unique_ptr<Texture>> standIns_;
    std::size_t fileLoads_ = 0;
};

struct SpriteFrame {
    std::string name;
    Texture* texture = nullptr;
    // Rectangle in the texture's pixels (top-left origin, as in the sheet); when rotated, the
    // picture is stored turned 90 degrees clockwise and rect has the unrotated width/height.
    Rect rect;
    bool rotated = false;
    // Offset of the trimmed picture's centre from the centre of the untrimmed original.
    Vec2 offset;
    Size originalSize;
};

class SpriteFrameCache {
  public:
    // Loads every frame of an XML plist sheet (formats 0 to 3). Returns false and logs on a
    // missing or malformed sheet; frames already read stay loaded.
    bool addSpriteFramesWithFile(std::string_view plistFile);
    // The loaded frame of that name, or null.
    const SpriteFrame* frame(std::string_view name) const;
    // Forgets every frame; sprites still showing one must not be drawn afterwards.
    void removeAll() { frames_.clear(); }

  private:
    NameMap<SpriteFrame> frames_;
};

}  // namespace engine
