#include "engine/texture.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "asset_path.h"
#include "base64.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/log.h"
#include "inflate.h"
#include "tiff.h"

namespace engine {

namespace {

constexpr std::string_view kTag = "texture";

ImageDecoder gDecoder = nullptr;
AheadRunner gAheadRunner = nullptr;
// The most that one call of expect decodes ahead (a few full-window pictures), and the calls
// whose pictures are kept.
constexpr std::size_t kMostExpectedBytes = std::size_t(8) << 20;
constexpr std::size_t kExpectedCalls = 4;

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

// A texture of the bytes, or a logged stand-in when they are not a usable picture.
std::unique_ptr<Texture> textureFromBytes(std::string_view name, std::vector<std::uint8_t> bytes) {
    // The header alone is not enough: a damaged file's size would give the stand-in, and with
    // it every box and touch test of the sprite, a size nothing in the file backs. Inflating
    // every picture while a screen is built would cost its first frame milliseconds for each
    // full-screen picture, so pictures up to twice the design size are checked without it.
    const PictureCheck check = checkPicture(bytes, PixelCheck::AboveDesignSize);
    switch (check.fault) {
        case PictureCheck::Fault::None:
            return std::make_unique<Texture>(std::string(name), std::move(bytes), check.width,
                                             check.height, false);
        case PictureCheck::Fault::NotAPicture:
            log(kTag,
                "not a PNG or TIFF picture: " + quotedName(name) + "; showing a stand-in box");
            break;
        case PictureCheck::Fault::TooLarge:
            log(kTag, "picture " + quotedName(name) + " " + describePictureFault(check) +
                          "; showing a stand-in box");
            break;
        case PictureCheck::Fault::Damaged:
            log(kTag, "could not decode picture " + quotedName(name) + " (" + check.why +
                          "); showing a stand-in box");
            break;
    }
    return makeStandIn(name);
}

constexpr std::uint8_t kGzipMagic[2] = {0x1f, 0x8b};

}  // namespace

void setImageDecoder(ImageDecoder decoder) {
    gDecoder = decoder;
}

void setAheadRunner(AheadRunner runner) {
    gAheadRunner = runner;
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

namespace {

// What a PNG header promises: the rows of filtered pixel data its image data must inflate to.
class PngRows {
  public:
    // False for a bit depth and colour type PNG does not have.
    bool start(const std::uint8_t* ihdr) {
        const std::uint32_t w = bigEndian32(ihdr);
        const std::uint32_t h = bigEndian32(ihdr + 4);
        const int depth = ihdr[8];
        const int colour = ihdr[9];
        int channels = 0;
        switch (colour) {
            case 0:
                channels = 1;
                break;
            case 2:
                channels = 3;
                break;
            case 3:
                channels = 1;
                break;
            case 4:
                channels = 2;
                break;
            case 6:
                channels = 4;
                break;
            default:
                return false;
        }
        const bool depthOk =
            colour == 0   ? depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16
            : colour == 3 ? depth == 1 || depth == 2 || depth == 4 || depth == 8
                          : depth == 8 || depth == 16;
        if (!depthOk || ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] > 1) return false;
        const std::uint64_t bitsPerPixel = std::uint64_t(channels) * std::uint64_t(depth);
        const auto addPass = [&](std::uint64_t pw, std::uint64_t ph) {
            if (pw == 0 || ph == 0) return;
            passes_[passCount_++] = {ph, 1 + (pw * bitsPerPixel + 7) / 8};
        };
        if (ihdr[12] == 0) {
            addPass(w, h);
        } else {
            // Adam7: seven passes, each a sub-grid of the picture.
            constexpr std::uint32_t x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
            constexpr std::uint32_t y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
            for (int p = 0; p < 7; ++p) {
                addPass(w > x0[p] ? (w - x0[p] + dx[p] - 1) / dx[p] : 0,
                        h > y0[p] ? (h - y0[p] + dy[p] - 1) / dy[p] : 0);
            }
        }
        return true;
    }

    // Takes inflated bytes; false when a row starts with an unknown filter or there is far
    // more data than rows.
    bool take(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            if (pass_ == passCount_) {
                // Data beyond the last row is ignored by decoders, within reason.
                extra_ += size;
                return extra_ <= kMaxExtra;
            }
            const Pass& p = passes_[pass_];
            if (inRow_ == 0 && *data > 4) return false;
            const std::uint64_t n = std::min<std::uint64_t>(p.rowBytes - inRow_, size);
            data += n;
            size -= std::size_t(n);
            inRow_ += n;
            if (inRow_ == p.rowBytes) {
                inRow_ = 0;
                if (++row_ == p.rows) {
                    row_ = 0;
                    ++pass_;
                }
            }
        }
        return true;
    }

    bool complete() const { return pass_ == passCount_; }
    // The inflated size the header promises.
    std::uint64_t bytes() const {
        std::uint64_t n = 0;
        for (int p = 0; p < passCount_; ++p) n += passes_[p].rows * passes_[p].rowBytes;
        return n;
    }

    static constexpr std::uint64_t kMaxExtra = 1 << 20;

  private:
    struct Pass {
        std::uint64_t rows = 0;
        std::uint64_t rowBytes = 0;
    };
    std::array<Pass, 7> passes_{};
    int passCount_ = 0;
    int pass_ = 0;
    std::uint64_t row_ = 0;
    std::uint64_t inRow_ = 0;
    std::uint64_t extra_ = 0;
};

}  // namespace

namespace {

// The most that deflate packs into one byte: a 258-byte match in a bit or so.
constexpr std::uint64_t kMostDeflateRatio = 1032;

// checkPngData, or with `inflatePixels` false the same without inflating the pixel data: its
// chunks' checksums must hold and it must have room for the rows the header promises. That
// catches every cut, flipped or re-sized file not made to deceive, for the cost of a checksum.
std::optional<std::string> checkPng(std::span<const std::uint8_t> bytes, bool inflatePixels) {
    int w = 0;
    int h = 0;
    if (!readPngSize(bytes, w, h)) return "not a PNG picture";
    PngRows rows;
    if (!rows.start(bytes.data() + 16)) return "a bit depth or colour type PNG does not have";
    // The rows may be followed by a little more than decoders will ignore; far more is damage.
    const std::uint64_t most = rows.bytes() + PngRows::kMaxExtra;
    const std::unique_ptr<Inflater> inflater =
        makeInflater(InflateFormat::Zlib, std::size_t(std::min<std::uint64_t>(most, SIZE_MAX)));
    const Inflater::Sink sink = [&rows](std::span<const std::uint8_t> run) {
        return rows.take(run.data(), run.size());
    };
    Inflater::Status status = Inflater::Status::Going;
    std::uint64_t packed = 0;
    for (std::size_t at = 8;;) {
        if (bytes.size() - at < 12) return "the file is cut short";
        const std::uint32_t length = bigEndian32(bytes.data() + at);
        if (length > 0x7fffffffu || bytes.size() - at - 12 < length) return "the file is cut short";
        const std::uint8_t* type = bytes.data() + at + 4;
        const std::uint8_t* data = type + 4;
        // Decoders stop at a bad checksum in a critical chunk (upper-case first letter) and
        // skip the others.
        const bool critical = (type[0] & 0x20) == 0;
        if (critical &&
            crc32(std::span(type, 4 + std::size_t(length))) != bigEndian32(data + length)) {
            return "a chunk's checksum is wrong";
        }
        at += 12 + std::size_t(length);
        if (std::memcmp(type, "IEND", 4) == 0) break;
        if (std::memcmp(type, "IDAT", 4) != 0 || status != Inflater::Status::Going) continue;
        packed += length;
        if (!inflatePixels) continue;
        status = inflater->feed(std::span(data, length), sink);
        if (status != Inflater::Status::Going && status != Inflater::Status::Ended) {
            return "its pixel data is damaged";
        }
    }
    if (!inflatePixels) {
        if (packed == 0 || rows.bytes() > packed * kMostDeflateRatio + 1024)
            return "its pixel data is cut short";
        return std::nullopt;
    }
    if (status == Inflater::Status::Going) status = inflater->finish(sink);
    if (status == Inflater::Status::CutShort) return "its pixel data is cut short";
    if (status != Inflater::Status::Ended) return "its pixel data is damaged";
    if (!rows.complete()) return "its pixel data is cut short";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> checkPngData(std::span<const std::uint8_t> bytes) {
    return checkPng(bytes, true);
}

bool isTiff(std::span<const std::uint8_t> bytes) {
    return tiff::isTiff(bytes);
}

bool decodeTiff(std::span<const std::uint8_t> bytes, Image& out) {
    Image decoded;
    if (!tiff::isTiff(bytes) || tiff::readTiffPixels(bytes, &decoded)) return false;
    out = std::move(decoded);
    return true;
}

PictureCheck checkPicture(std::vector<std::uint8_t>& bytes, PixelCheck pixels) {
    PictureCheck check;
    using Fault = PictureCheck::Fault;
    if (bytes.size() >= 2 && bytes[0] == kGzipMagic[0] && bytes[1] == kGzipMagic[1]) {
        std::optional<std::vector<std::uint8_t>> plain =
            inflateData(bytes, kMaxInflatedPictureBytes);
        if (!plain) {
            check.fault = Fault::Damaged;
            check.why = "its gzip compression is damaged or it inflates to more than " +
                        std::to_string(kMaxInflatedPictureBytes >> 20) + " MB";
            return check;
        }
        bytes = std::move(*plain);
        check.gzipped = true;
    }
    const bool png = readPngSize(bytes, check.width, check.height);
    if (!png && !tiff::isTiff(bytes)) {
        check.fault = Fault::NotAPicture;
        return check;
    }
    check.format = png ? "PNG" : "TIFF";
    if (!png && !tiff::readTiffSize(bytes, check.width, check.height, check.why)) {
        check.fault = Fault::Damaged;
        return check;
    }
    if (check.width > kMaxPictureSide || check.height > kMaxPictureSide) {
        check.fault = Fault::TooLarge;
        return check;
    }
    const bool inflate =
        pixels == PixelCheck::Always ||
        std::uint64_t(check.width) * std::uint64_t(check.height) > kQuickCheckPixels;
    std::optional<std::string> fault =
        png ? checkPng(bytes, inflate) : tiff::readTiffPixels(bytes, nullptr);
    if (fault) {
        check.fault = Fault::Damaged;
        check.why = std::move(*fault);
    }
    return check;
}

std::string describePictureFault(const PictureCheck& check) {
    switch (check.fault) {
        case PictureCheck::Fault::None:
            return {};
        case PictureCheck::Fault::NotAPicture:
            return "not a PNG or TIFF picture";
        case PictureCheck::Fault::TooLarge:
            return "claims " + std::to_string(check.width) + " by " + std::to_string(check.height) +
                   " pixels, more than " + std::to_string(kMaxPictureSide) + " a side";
        case PictureCheck::Fault::Damaged:
            break;
    }
    return "does not decode: " + check.why;
}

Texture::Texture(std::string name, std::vector<std::uint8_t> bytes, int width, int height,
                 bool standIn)
    : name_(std::move(name)),
      bytes_(std::move(bytes)),
      width_(width),
      height_(height),
      standIn_(standIn) {}

bool Texture::decodeQuietly() const {
    if (decoded_) return true;
    if (standIn_) return false;
    // TIFF is the engine's own (libtiff): picture decoders tend to hand back its alpha
    // premultiplied.
    const bool isTiffData = tiff::isTiff(bytes_);
    if (!isTiffData && !gDecoder) return false;
    Image decoded;
    const bool ok = isTiffData ? decodeTiff(bytes_, decoded) : gDecoder(bytes_, decoded);
    const std::size_t expected = std::size_t(width_) * std::size_t(height_) * 4;
    if (!ok || decoded.width != width_ || decoded.height != height_ ||
        decoded.rgba.size() != expected) {
        return false;
    }
    image_ = std::move(decoded);
    decoded_ = true;
    return true;
}

const Image& Texture::image() const {
    if (decoded_ || decodeQuietly()) return image_;
    decoded_ = true;
    // A failed decode draws the standard box stretched over the sprite: its pixels cost no
    // more than the box's, whatever size the picture gave itself.
    if (!standIn_) {
        if (!tiff::isTiff(bytes_) && !gDecoder) {
            log(kTag,
                "no picture decoder installed; " + quotedName(name_) + " shows as a stand-in box");
        } else {
            log(kTag, "could not decode picture " + quotedName(name_) + "; showing a stand-in box");
        }
    }
    image_ = standInImage(int(kStandInSize.width), int(kStandInSize.height));
    return image_;
}

TextureCache::~TextureCache() {
    // The worker may still be decoding with the installed decoder, which the backend is about
    // to shut down.
    for (const Expected& job : expected_) job.batch->dropped = true;
    for (const Expected& job : expected_) job.done.wait();
}

void TextureCache::dropExpected() {
    for (const Expected& job : expected_) job.batch->dropped = true;
    expected_.clear();
}

void TextureCache::expect(std::span<const std::string> files) {
    if (!gAheadRunner) return;
    // The oldest call is given up on rather than waited for: the frame goes on.
    if (expected_.size() == kExpectedCalls) {
        expected_.front().batch->dropped = true;
        expected_.erase(expected_.begin());
    }
    auto batch = std::make_shared<Batch>();
    for (const std::string& file : files) {
        if (textures_.find(file) == textures_.end()) batch->names.push_back(file);
    }
    if (batch->names.empty()) return;
    batch->ready.resize(batch->names.size());
    const std::vector<std::string> folders = director().assets().searchPath();
    // The worker reads as textureForFile would, into textures of its own; nothing else is
    // touched until done.
    std::future<void> done = gAheadRunner([batch, folders] {
        std::size_t decodedBytes = 0;
        for (std::size_t k = 0; k < batch->names.size() && !batch->dropped; ++k) {
            std::optional<std::vector<std::uint8_t>> bytes =
                AssetSource::readQuietly(folders, batch->names[k]);
            if (!bytes) continue;
            const PictureCheck check = checkPicture(*bytes, PixelCheck::AboveDesignSize);
            if (check.fault != PictureCheck::Fault::None) continue;
            auto texture = std::make_unique<Texture>(batch->names[k], std::move(*bytes),
                                                     check.width, check.height, false);
            const std::size_t bytesOfPixels =
                std::size_t(check.width) * std::size_t(check.height) * 4;
            // Past the bound a picture is kept read and checked only, its pixels left to the
            // window's own decoding.
            if (decodedBytes + bytesOfPixels <= kMostExpectedBytes) {
                if (!texture->decodeQuietly()) continue;
                decodedBytes += bytesOfPixels;
            }
            batch->ready[k] = std::move(texture);
        }
    });
    expected_.push_back({std::move(batch), std::move(done)});
}

bool TextureCache::readingAhead() const {
    return std::any_of(expected_.begin(), expected_.end(), [](const Expected& job) {
        return job.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    });
}

std::unique_ptr<Texture> TextureCache::takeExpected(std::string_view file) {
    for (const Expected& job : expected_) {
        // Still reading: the file is read here as ever, and the worker's copy goes unused.
        if (job.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
        Batch& b = *job.batch;
        const auto it = std::find(b.names.begin(), b.names.end(), file);
        if (it != b.names.end() && b.ready[std::size_t(it - b.names.begin())])
            return std::move(b.ready[std::size_t(it - b.names.begin())]);
    }
    return nullptr;
}

Texture* TextureCache::textureForFile(std::string_view file) {
    if (auto it = textures_.find(file); it != textures_.end()) return it->second.get();
    std::unique_ptr<Texture> tex = takeExpected(file);
    if (tex) {
        ++fileLoads_;
    } else if (std::optional<std::vector<std::uint8_t>> bytes = director().assets().read(file)) {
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
