#include "engine/texture.h"

#include <array>
#include <cstring>
#include <optional>

#include "asset_path.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/log.h"

namespace engine {

namespace {

constexpr std::string_view kTag = "texture";

// Larger than any picture the game's devices can show; a header claiming more is damaged.
constexpr int kMaxSide = 8192;

ImageDecoder gDecoder = nullptr;

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// Magenta and black squares inside a white frame: impossible to mistake for a real picture.
Image standInImage(int width, int height) {
    Image img;
    img.width = width;
    img.height = height;
    img.rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    constexpr int kBorder = 2;
    constexpr int kCell = 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px =
                &img.rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            const bool border =
                x < kBorder || y < kBorder || x >= width - kBorder || y >= height - kBorder;
            const bool magenta = ((x / kCell) + (y / kCell)) % 2 == 0;
            px[0] = border || magenta ? 255 : 0;
            px[1] = border ? 255 : 0;
            px[2] = border || magenta ? 255 : 0;
            px[3] = 255;
        }
    }
    return img;
}

std::unique_ptr<Texture> makeStandIn(std::string_view name) {
    return std::make_unique<Texture>(std::string(name), std::vector<std::uint8_t>{},
                                     int(kStandInSize.width), int(kStandInSize.height), true);
}

// A texture of the bytes, or a logged stand-in when they are not a usable PNG.
std::unique_ptr<Texture> textureFromBytes(std::string_view name, std::vector<std::uint8_t> bytes) {
    int w = 0;
    int h = 0;
    if (!readPngSize(bytes, w, h)) {
        log(kTag, "not a PNG picture: " + quotedName(name) + "; showing a stand-in box");
        return makeStandIn(name);
    }
    if (w > kMaxSide || h > kMaxSide) {
        log(kTag, "picture " + quotedName(name) + " claims " + std::to_string(w) + " by " +
                      std::to_string(h) + " pixels, more than " + std::to_string(kMaxSide) +
                      " a side; showing a stand-in box");
        return makeStandIn(name);
    }
    return std::make_unique<Texture>(std::string(name), std::move(bytes), w, h, false);
}

}  // namespace

void setImageDecoder(ImageDecoder decoder) {
    gDecoder = decoder;
}

bool readPngSize(std::span<const std::uint8_t> bytes, int& width, int& height) {
    // Signature, then the IHDR chunk: length 13, type, width, height, 5 more bytes, CRC.
    constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 13 + 4;
    if (bytes.size() < kHeaderBytes) return false;
    if (std::memcmp(bytes.data(), kPngSignature.data(), kPngSignature.size()) != 0) return false;
    const std::uint8_t* chunk = bytes.data() + 8;
    if (bigEndian32(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0) return false;
    const std::uint32_t w = bigEndian32(chunk + 8);
    const std::uint32_t h = bigEndian32(chunk + 12);
    // PNG sizes are 1 to 2^31 - 1.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
    width = int(w);
    height = int(h);
    return true;
}

Texture::Texture(std::string name, std::vector<std::uint8_t> bytes, int width, int height,
                 bool standIn)
    : name_(std::move(name)),
      bytes_(std::move(bytes)),
      width_(width),
      height_(height),
      standIn_(standIn) {}

const Image& Texture::image() const {
    if (decoded_) return image_;
    decoded_ = true;
    if (standIn_) {
        image_ = standInImage(width_, height_);
        return image_;
    }
    if (!gDecoder) {
        log(kTag,
            "no picture decoder installed; " + quotedName(name_) + " shows as a stand-in box");
        image_ = standInImage(width_, height_);
        return image_;
    }
    Image decoded;
    const bool ok = gDecoder(bytes_, decoded);
    const std::size_t expected = std::size_t(width_) * std::size_t(height_) * 4;
    if (!ok || decoded.width != width_ || decoded.height != height_ ||
        decoded.rgba.size() != expected) {
        log(kTag, "could not decode picture " + quotedName(name_) + "; showing a stand-in box");
        image_ = standInImage(width_, height_);
        return image_;
    }
    image_ = std::move(decoded);
    return image_;
}

Texture* TextureCache::textureForFile(std::string_view file) {
    if (auto it = textures_.find(file); it != textures_.end()) return it->second.get();
    std::unique_ptr<Texture> tex;
    if (std::optional<std::vector<std::uint8_t>> bytes = director().assets().read(file)) {
        ++fileLoads_;
        tex = textureFromBytes(file, std::move(*bytes));
    } else {
        // The asset source has logged the missing file already.
        tex = makeStandIn(file);
    }
    Texture* raw = tex.get();
    textures_.emplace(std::string(file), std::move(tex));
    return raw;
}

Texture* TextureCache::addImageData(std::string_view name, std::span<const std::uint8_t> bytes) {
    const std::string key(name);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    std::unique_ptr<Texture> tex =
        textureFromBytes(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    Texture* raw = tex.get();
    textures_.emplace(key, std::move(tex));
    return raw;
}

Texture* TextureCache::standInFor(std::string_view name, std::string_view why) {
    const std::string key(name);
    if (auto it = standIns_.find(key); it != standIns_.end()) return it->second.get();
    log(kTag, std::string(why) + "; showing a stand-in box");
    std::unique_ptr<Texture> tex = makeStandIn(name);
    Texture* raw = tex.get();
    standIns_.emplace(key, std::move(tex));
    return raw;
}

}  // namespace engine
