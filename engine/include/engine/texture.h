// Pictures: textures loaded once by file name, and sprite frames from XML plist sheets.
//
// Pictures are found through the asset search path (assets.h). In the headless runtime a
// picture is read through once, to be sure its size is backed by data that decodes; its pixels
// are decoded the first time something asks for them (a screenshot, the desktop renderer). A
// missing, unreadable or damaged picture is logged once by name and becomes a stand-in box of
// kStandInSize, so nothing that uses it fails.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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
// Whether the bytes start like a TIFF file (either byte order).
bool isTiff(std::span<const std::uint8_t> bytes);
// Decodes the first picture of a TIFF file (any kind libtiff reads) into straight RGBA; false
// when it is not one, is larger than kMaxPictureSide a side or does not decode.
bool decodeTiff(std::span<const std::uint8_t> bytes, Image& out);

// A gzip-compressed picture inflating to more than this is refused.
inline constexpr std::size_t kMaxInflatedPictureBytes = std::size_t(64) << 20;

// What the game makes of a picture's bytes, going by their content.
struct PictureCheck {
    enum class Fault { None, NotAPicture, TooLarge, Damaged };
    Fault fault = Fault::None;
    // "PNG" or "TIFF" once recognised.
    std::string format;
    bool gzipped = false;
    // Known once recognised (for TooLarge, the size the header claims).
    int width = 0;
    int height = 0;
    // For Damaged: what is wrong, e.g. "the file is cut short".
    std::string why;
};
// How far checkPicture goes into a PNG's pixel data. Always: it is inflated to its end.
// AboveDesignSize: only for pictures larger than kQuickCheckPixels; smaller ones pass on their
// chunks' checksums and their data's room for the rows the header promises, which every cut,
// flipped or re-sized file not made to deceive fails.
enum class PixelCheck { Always, AboveDesignSize };
// Twice the design size in pixels.
inline constexpr std::uint64_t kQuickCheckPixels =
    2 * std::uint64_t(kDesignWidth) * std::uint64_t(kDesignHeight);

// Checks a picture, PNG or TIFF, plain or gzip-compressed, through to its end without keeping
// its pixels; a gzip-compressed picture's bytes are replaced by the inflated picture. Usable
// (Fault::None) only when it is within kMaxPictureSide a side and its data decodes.
PictureCheck checkPicture(std::vector<std::uint8_t>& bytes, PixelCheck pixels = PixelCheck::Always);
// The fault in a few words, e.g. "claims 9000 by 10 pixels, more than 8192 a side"; empty for
// none.
std::string describePictureFault(const PictureCheck& check);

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
    // Decodes the pixels now if they decode to the texture's size, logging nothing; false (and
    // nothing kept) otherwise, so that image() later logs the fault as ever.
    bool decodeQuietly() const;
    // Hands over the decoded pixels (decoding them first) and lets go of them here, for a
    // backend that keeps its own copy; asking again decodes again.
    Image takeImage() const {
        image();
        decoded_ = false;
        return std::exchange(image_, Image{});
    }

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

// Runs a task on a worker thread of the backend's choosing, on time the frames leave over; the
// future is done once the task is.
using AheadRunner = std::future<void> (*)(std::function<void()> task);
// Installed by a backend that shows frames in real time; with none (the headless runtime),
// TextureCache::expect does nothing.
void setAheadRunner(AheadRunner runner);

class TextureCache {
  public:
    TextureCache() = default;
    // Waits for the pictures still being read ahead.
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Picture files a screen will swap in later by name (an animation's other looks) or that
    // the next screen starts with: read, checked and decoded ahead on a worker (past a few
    // full-window pictures, read and checked only), so that the frame which first shows one
    // does not do it. What textureForFile gives and logs stays the same: a file that is missing or
    // does not decode is left to it. Only the last few calls' pictures are kept for it.
    void expect(std::span<const std::string> files);
    // Whether pictures expected are still being read (for tests).
    bool readingAhead() const;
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
        dropExpected();
        textures_.clear();
        standIns_.clear();
    }

  private:
    // Pictures read ahead by one call of expect; the worker fills ready, in the order of names.
    // Shared with the worker, so that a call given up on is left to it rather than waited for.
    struct Batch {
        std::vector<std::string> names;
        std::vector<std::unique_ptr<Texture>> ready;
        // Set when given up on: the worker reads no more of it.
        std::atomic<bool> dropped{false};
    };
    struct Expected {
        std::shared_ptr<Batch> batch;
        std::future<void> done;
    };
    // Gives up every call's pictures, without waiting for the worker.
    void dropExpected();
    // The texture read ahead for file, if its reading has finished and it is usable.
    std::unique_ptr<Texture> takeExpected(std::string_view file);

    NameMap<std::unique_ptr<Texture>> textures_;
    NameMap<std::unique_ptr<Texture>> standIns_;
    std::vector<Expected> expected_;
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
    // While a sheet asked for could not be read (that was logged), a frame of a stand-in box
    // for a name no sheet gave: the missing frame is the same fault, so it is not logged again.
    // Null when every sheet asked for was read.
    const SpriteFrame* standInFrame(std::string_view name);
    // How many frames are loaded.
    std::size_t size() const { return frames_.size(); }
    // Forgets every frame; sprites still showing one must not be drawn afterwards.
    void removeAll() {
        frames_.clear();
        unreadSheets_.clear();
        standInFrames_.clear();
        standIns_.clear();
    }

  private:
    bool readSheet(std::string_view plistFile);

    NameMap<SpriteFrame> frames_;
    // Sheets whose last reading failed, and the stand-ins made for their frames.
    NameMap<bool> unreadSheets_;
    NameMap<SpriteFrame> standInFrames_;
    std::vector<std::unique_ptr<Texture>> standIns_;
};

}  // namespace engine
