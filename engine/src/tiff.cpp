// TIFF pictures through libtiff, read from memory: particle editors embed their pictures as
// TIFF, in either byte order.
#include "tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "engine/texture.h"

namespace engine::tiff {

namespace {

// Bounds what one damaged header can make libtiff allocate at once.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t(512) << 20;

// Passed on as a plain C string through data(), which works because a literal ends in a null byte.
// onError strips this name off messages again.
constexpr std::string_view kOpenName = "picture";

// Serves both as libtiff's client handle and as the user pointer of its message handlers, so it
// must stay at one address and outlive the TIFF handle. Callers declare it before the handle,
// which is therefore closed first. The bytes are only viewed, not owned.
struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    // May lie beyond the end after a seek; readProc then finds nothing left.
    std::uint64_t at = 0;
    // libtiff's first complaint, for the log line.
    std::string error;
};

MemoryFile& fileOf(thandle_t handle) {
    return *static_cast<MemoryFile*>(handle);
}

// Hands out at most what is left and returns that count, so a read over the end comes back short.
// With 10 bytes and the position at 8, a request for 4 copies 2, returns 2 and leaves the position
// at 10.
tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& f = fileOf(handle);
    if (size < 0) return -1;
    const std::uint64_t left = f.at < f.bytes.size() ? f.bytes.size() - f.at : 0;
    const std::uint64_t n = std::min<std::uint64_t>(left, std::uint64_t(size));
    // Skipped when nothing is left, since the position may then be beyond the end and the source
    // pointer would be invalid.
    if (n > 0) std::memcpy(buffer, f.bytes.data() + f.at, std::size_t(n));
    f.at += n;
    return tmsize_t(n);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t) {
    return -1;
}

// An absolute offset is taken as it is, even past the end. Relative ones are added to the current
// position or the size: in 100 bytes, a step of -8 from the end gives 92. A refused seek leaves
// the position where it was.
toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& f = fileOf(handle);
    // Offsets are unsigned; relative ones may stand for negative steps.
    const auto step = std::int64_t(offset);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = std::int64_t(f.at);
    if (whence == SEEK_END) base = std::int64_t(f.bytes.size());
    if (whence == SEEK_SET) {
        f.at = offset;
        return f.at;
    }
    if ((step < 0 && -step > base) ||
        (step > 0 && step > std::numeric_limits<std::int64_t>::max() - base)) {
        return toff_t(-1);
    }
    f.at = std::uint64_t(base + step);
    return f.at;
}

// Nothing to release: the bytes belong to the caller and the MemoryFile to its stack frame.
int closeProc(thandle_t) {
    return 0;
}

toff_t sizeProc(thandle_t handle) {
    return fileOf(handle).bytes.size();
}

// Zero tells libtiff that no mapping is available, so it goes through readProc and seekProc.
int mapProc(thandle_t, void**, toff_t*) {
    return 0;
}

void unmapProc(thandle_t, void*, toff_t) {}

// Keeps only the first message, as later ones are often consequences of it. Text longer than 255
// characters is cut by vsnprintf.
int onError(TIFF*, void* user, const char*, const char* format, va_list args) {
    MemoryFile& f = *static_cast<MemoryFile*>(user);
    if (f.error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        f.error = text;
        // Some messages start with the name the file was opened under; it says nothing here.
        if (f.error.starts_with(kOpenName) && f.error.compare(kOpenName.size(), 2, ": ") == 0) {
            // Turns "picture: bad header" into "bad header"; the 2 covers the colon and the space.
            f.error.erase(0, kOpenName.size() + 2);
        }
    }
    return 1;  // handled: nothing on standard error
}

// Warnings are dropped and marked as handled, so they neither reach standard error nor take the
// place of an error in the report.
int onWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// What is wrong, with libtiff's own words on it when it had any.
std::string withDetail(const MemoryFile& file, const char* what) {
    return file.error.empty() ? std::string(what) : std::string(what) + " (" + file.error + ")";
}

struct TiffClose {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffClose>;

// Opens the first picture of the file; null with file.error set when it is unreadable.
TiffHandle open(MemoryFile& file) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        file.error = "out of memory";
        return nullptr;
    }
    // The limit holds for each allocation by itself, not for their sum.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
    // The handlers are set for this one open rather than globally, so messages land in the
    // MemoryFile they concern.
    TIFFOpenOptionsSetErrorHandlerExtR(options, &onError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &onWarning, &file);
    // "m": no memory mapping; the reads come from the bytes themselves.
    TiffHandle tif(TIFFClientOpenExt(kOpenName.data(), "rm", &file, &readProc, &writeProc,
                                     &seekProc, &closeProc, &sizeProc, &mapProc, &unmapProc,
                                     options));
    // libtiff has copied the settings by now, so the options can go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    if (!tif) file.error = withDetail(file, "its header is damaged or cut short");
    return tif;
}

// Leaves width and height untouched on failure.
bool size(TIFF* tif, int& width, int& height) {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h))
        return false;
    // The upper bound keeps the casts to int from turning a huge side negative.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
    width = int(w);
    height = int(h);
    return true;
}

// Divides colour by alpha, rounding to nearest through the added a / 2: c = 64 with a = 128 gives
// (16320 + 64) / 128 = 128. A colour larger than its alpha would pass 255 and is capped. With zero
// alpha the colour cannot be recovered, so it becomes 0.
std::uint8_t unpremultiply(std::uint8_t c, std::uint8_t a) {
    if (a == 0) return 0;
    return std::uint8_t(std::min(255u, (unsigned(c) * 255u + a / 2u) / a));
}

// The layouts particle editors write, read row by row with straight alpha kept exact: 8-bit
// grey or RGB, with or without alpha, interleaved, stored top row first.
struct PlainLayout {
    int channels = 0;  // 1 grey, 3 RGB
    bool alpha = false;
    bool premultiplied = false;
    bool whiteIsZero = false;
};

// An empty result is not an error: it sends the picture to readGeneral. Photometric is the one tag
// here that must be present, as it has no default to fall back on.
std::optional<PlainLayout> plainLayout(TIFF* tif) {
    std::uint16_t bits = 0, samples = 0, planar = 0, photometric = 0, orientation = 0, format = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return std::nullopt;
    if (TIFFIsTiled(tif) || bits != 8 || planar != PLANARCONFIG_CONTIG ||
        orientation != ORIENTATION_TOPLEFT || format != SAMPLEFORMAT_UINT) {
        return std::nullopt;
    }
    PlainLayout l;
    if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) {
        l.channels = 1;
        l.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    } else if (photometric == PHOTOMETRIC_RGB) {
        l.channels = 3;
    } else {
        return std::nullopt;
    }
    // Grey may have 1 or 2 samples, RGB 3 or 4; a picture with more extra samples goes to
    // readGeneral.
    if (samples != l.channels && samples != l.channels + 1) return std::nullopt;
    l.alpha = samples == l.channels + 1;
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    // The array of types stays libtiff's property and is looked at only when the count is above
    // zero.
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    // A fourth RGB sample with no word on what it is counts as premultiplied alpha, as
    // libtiff's own reader takes it.
    l.premultiplied =
        l.alpha && (extraCount > 0 ? extraTypes[0] == EXTRASAMPLE_ASSOCALPHA : l.channels == 3);
    return l;
}

// With a null out every row is still decoded, so damage is found without storing a picture. A
// failure midway leaves out with its full size and the rows read so far.
std::optional<std::string> readPlain(TIFF* tif, const MemoryFile& file, const PlainLayout& l,
                                     int width, int height, Image* out) {
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    const int samples = l.channels + (l.alpha ? 1 : 0);
    // The pixel loop trusts this check to stay inside the line: 10 RGBA pixels need 40 bytes.
    if (lineSize < tmsize_t(width) * samples) return withDetail(file, "its rows are damaged");
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineSize));
    if (out) {
        out->width = width;
        out->height = height;
        out->rgba.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    }
    for (int y = 0; y < height; ++y) {
        // Rows are asked for in rising order, which compressed strips need because they decode
        // from their start.
        if (TIFFReadScanline(tif, line.data(), std::uint32_t(y), 0) < 0) {
            return withDetail(file, "its pixel data is damaged or cut short");
        }
        if (!out) continue;
        std::uint8_t* px = out->rgba.data() + std::size_t(y) * std::size_t(width) * 4;
        const std::uint8_t* s = line.data();
        for (int x = 0; x < width; ++x, px += 4, s += samples) {
            if (l.channels == 1) {
                const std::uint8_t v = l.whiteIsZero ? std::uint8_t(255 - s[0]) : s[0];
                px[0] = px[1] = px[2] = v;
            } else {
                px[0] = s[0];
                px[1] = s[1];
                px[2] = s[2];
            }
            // Alpha follows the colours, at index 1 for grey and 3 for RGB. It has to be stored
            // before the division below, which reads px[3].
            px[3] = l.alpha ? s[l.channels] : 255;
            if (l.premultiplied) {
                for (int c = 0; c < 3; ++c) px[c] = unpremultiply(px[c], px[3]);
            }
        }
    }
    return std::nullopt;
}

// Every other kind libtiff knows (palettes, 16 bits, tiles, separate planes, other
// orientations): its whole-picture reader, which hands back premultiplied alpha.
std::optional<std::string> readGeneral(TIFF* tif, const MemoryFile& file, int width, int height,
                                       Image* out) {
    // libtiff writes its message here without being told the size; 1024 bytes is what its
    // interface asks for.
    char message[1024] = {};
    TIFFRGBAImage img{};
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&img, tif, 0, message)) {
        return std::string("a kind of TIFF that cannot be shown (") + message + ")";
    }
    // Must be set between Begin and Get: the default origin is bottom left, which would deliver
    // the rows upside down.
    img.req_orientation = ORIENTATION_TOPLEFT;
    std::vector<std::uint32_t> raster(std::size_t(width) * std::size_t(height));
    const int ok =
        TIFFRGBAImageGet(&img, raster.data(), std::uint32_t(width), std::uint32_t(height));
    // Taken from img while it is still in use, before End releases what it holds.
    const bool alpha = img.alpha != 0;
    TIFFRGBAImageEnd(&img);
    if (!ok) return withDetail(file, "its pixel data is damaged or cut short");
    if (!out) return std::nullopt;
    out->width = width;
    out->height = height;
    out->rgba.resize(raster.size() * 4);
    for (std::size_t i = 0; i < raster.size(); ++i) {
        // Each pixel is one packed 32-bit word; the TIFFGet macros pick channels by shifting, so
        // the host's byte order does not matter.
        const std::uint32_t p = raster[i];
        std::uint8_t* px = out->rgba.data() + i * 4;
        px[3] = std::uint8_t(TIFFGetA(p));
        px[0] = std::uint8_t(TIFFGetR(p));
        px[1] = std::uint8_t(TIFFGetG(p));
        px[2] = std::uint8_t(TIFFGetB(p));
        if (alpha) {
            for (int c = 0; c < 3; ++c) px[c] = unpremultiply(px[c], px[3]);
        }
    }
    return std::nullopt;
}

}  // namespace

// Does not apply the kMaxPictureSide limit, so it can report a size that readTiffPixels refuses.
bool readTiffSize(std::span<const std::uint8_t> bytes, int& width, int& height, std::string& why) {
    MemoryFile file{bytes};
    const TiffHandle tif = open(file);
    if (!tif) {
        why = file.error;
        return false;
    }
    if (!size(tif.get(), width, height)) {
        why = withDetail(file, "it gives no size");
        return false;
    }
    return true;
}

// The cheap checks on side, codec and piece positions come first, since both readers allocate by
// width times height.
std::optional<std::string> readTiffPixels(std::span<const std::uint8_t> bytes, Image* out) {
    MemoryFile file{bytes};
    const TiffHandle tif = open(file);
    if (!tif) return file.error;
    int w = 0;
    int h = 0;
    if (!size(tif.get(), w, h)) return withDetail(file, "it gives no size");
    if (w > kMaxPictureSide || h > kMaxPictureSide) return "larger than any picture can be";
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsCODECConfigured(compression)) {
        return "compressed in a way this build cannot read (scheme " + std::to_string(compression) +
               ")";
    }
    // Every strip or tile must lie inside the file: a file cut short is refused before any
    // buffer for its pixels is made.
    const bool tiled = TIFFIsTiled(tif.get()) != 0;
    const std::uint32_t pieces =
        tiled ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get());
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // Zero would divide by zero below. An absent tag defaults to the largest 32-bit value, which
    // becomes h and so means one strip per plane.
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, std::uint32_t(h));
    // Separate planes repeat the strips once for each sample.
    const std::uint32_t stripsPerPlane = (std::uint32_t(h) + rowsPerStrip - 1) / rowsPerStrip;
    for (std::uint32_t k = 0; k < pieces; ++k) {
        // Uncompressed pieces have a size known in advance.
        std::uint64_t needed = 1;
        // The stored size of a compressed piece cannot be foreseen, so it merely has to be
        // non-empty.
        if (compression == COMPRESSION_NONE && tiled) {
            // Tiles at the picture's edge are padded, so each one has the full size.
            needed = std::uint64_t(TIFFTileSize64(tif.get()));
        } else if (compression == COMPRESSION_NONE) {
            // With h = 100 and 32 rows per strip there are 4 strips per plane. Strip 7 is then the
            // last of the second plane: it starts at row 96 and holds 4 rows.
            const std::uint32_t first = (k % stripsPerPlane) * rowsPerStrip;
            const std::uint32_t rows =
                first < std::uint32_t(h) ? std::min(rowsPerStrip, std::uint32_t(h) - first) : 0;
            needed = std::uint64_t(TIFFVStripSize64(tif.get(), rows));
        }
        int failed = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif.get(), k, &failed);
        const std::uint64_t count = TIFFGetStrileByteCountWithErr(tif.get(), k, &failed);
        // Comparing with size minus offset avoids a sum that could wrap. In 1000 bytes, offset 990
        // with count 20 fails because 20 > 10.
        if (failed || count < needed || offset > bytes.size() || count > bytes.size() - offset) {
            return "its pixel data is cut short";
        }
    }
    if (const std::optional<PlainLayout> layout = plainLayout(tif.get())) {
        return readPlain(tif.get(), file, *layout, w, h, out);
    }
    return readGeneral(tif.get(), file, w, h, out);
}

}  // namespace engine::tiff
