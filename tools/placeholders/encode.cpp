/*
 * Builds the contents of files in memory: PNG pictures, WAV sound, gzip data, base64 text and
 * property lists. pngBytes copies a canvas into an SDL surface and has SDL_image write it to a
 * stream whose callbacks append to a vector. The WAV header is laid down field by field with the
 * little-endian helpers, and both property list writers continue the same opening text and escape
 * the names they are given. gzip reports failure by an empty result, pngBytes by an empty result
 * and a message in error.
 */
#include "encode.h"

#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace dalewick::tools {
namespace {

// Low byte first whatever the machine's own order: 0x1234 is stored as 34 12. Higher bits of v are
// dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v & 0xFF));
    out.push_back(std::uint8_t((v >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Takes exactly four characters and no terminator, so a shorter tag needs its blank, as in "fmt ".
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

// SDL_RWops that appends to a byte vector, so PNGs can be made in memory.
struct VectorSink {
    // Borrowed: the vector must outlive the stream that points here.
    std::vector<std::uint8_t>* out;
};

size_t sinkWrite(SDL_RWops* ops, const void* data, size_t size, size_t count) {
    auto* sink = static_cast<VectorSink*>(ops->hidden.unknown.data1);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    sink->out->insert(sink->out->end(), bytes, bytes + size * count);
    // SDL expects the number of objects written, not of bytes.
    return count;
}

Sint64 sinkSize(SDL_RWops* ops) {
    // As writing only appends, the size is also the current position, which sinkSeek makes use of.
    return Sint64(static_cast<VectorSink*>(ops->hidden.unknown.data1)->out->size());
}

Sint64 sinkSeek(SDL_RWops* ops, Sint64 offset, int whence) {
    // Only the position queries a writer makes are answered; writing is append-only.
    if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return sinkSize(ops);
    return -1;
}

size_t sinkRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}

int sinkClose(SDL_RWops* ops) {
    // Frees the stream object alone; the sink and its vector belong to pngBytes, which still needs
    // the bytes.
    SDL_FreeRW(ops);
    return 0;
}

}  // namespace

std::string base64(std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Three bytes make 24 bits, read out as four groups of six. Missing bytes count as 0 and their
    // characters become '=': the single byte "M" (0x4D) gives indexes 19 and 16, so "TQ==".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t b0 = bytes[i];
        const std::uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

std::vector<std::uint8_t> gzip(std::span<const std::uint8_t> bytes) {
    z_stream zs{};
    // 15 window bits plus 16 asks zlib for a gzip wrapper instead of a zlib one.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    // deflateBound gives room for the worst case, so a single deflate call with Z_FINISH can
    // complete the stream.
    std::vector<std::uint8_t> out(deflateBound(&zs, uLong(bytes.size())) + 32);
    zs.next_in = const_cast<Bytef*>(bytes.data());
    zs.avail_in = uInt(bytes.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const std::size_t written = zs.total_out;
    deflateEnd(&zs);
    // Anything but Z_STREAM_END means the stream is incomplete, and it is dropped. Empty input
    // still yields a gzip header and trailer, so an empty result always means failure. deflateEnd
    // has run by now on either path.
    if (rc != Z_STREAM_END) return {};
    out.resize(written);
    return out;
}

std::vector<std::uint8_t> wavFile(std::span<const std::int16_t> samples, int sampleRate) {
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // This size leaves out the 8 bytes of the tag and itself: of the 44 header bytes, 36 follow.
    // 100 samples give 200 data bytes, 236 here and a file of 244.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, std::uint32_t(sampleRate));
    // Bytes a second, then bytes per sample frame, then bits per sample; with one channel of 16
    // bits the factor is 2. All three must change with the sample format.
    put32(out, std::uint32_t(sampleRate) * 2);
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    // The cast keeps the two's complement bits, so -2 is stored as FE FF.
    for (std::int16_t s : samples) put16(out, std::uint16_t(s));
    return out;
}

std::vector<std::uint8_t> pngBytes(const Canvas& canvas, std::string& error) {
    // SDL_PIXELFORMAT_RGBA32 means the bytes R, G, B, A in memory order on any machine, which is
    // how the canvas holds them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, canvas.width(), canvas.height(), 32,
                                                          SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = std::string("cannot make a picture surface: ") + SDL_GetError();
        return {};
    }
    const auto& px = canvas.bytes();
    const std::size_t rowBytes = std::size_t(canvas.width()) * 4;
    for (int y = 0; y < canvas.height(); ++y) {
        // Copied row by row, since the surface's pitch may be larger than the canvas's packed
        // rows.
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + std::size_t(y) * surface->pitch,
                    px.data() + std::size_t(y) * rowBytes, rowBytes);
    }
    std::vector<std::uint8_t> out;
    VectorSink sink{&out};
    SDL_RWops* ops = SDL_AllocRW();
    if (!ops) {
        SDL_FreeSurface(surface);
        error = std::string("cannot make a memory stream: ") + SDL_GetError();
        return {};
    }
    ops->type = SDL_RWOPS_UNKNOWN;
    ops->size = sinkSize;
    ops->seek = sinkSeek;
    ops->read = sinkRead;
    ops->write = sinkWrite;
    ops->close = sinkClose;
    ops->hidden.unknown.data1 = &sink;
    // The 1 has SDL_image close the stream, which runs sinkClose, so ops must not be freed or used
    // after this. The sink is a local that lives until the call is done.
    const int rc = IMG_SavePNG_RW(surface, ops, 1);
    SDL_FreeSurface(surface);
    // A PNG's signature alone is 8 bytes, so less than that counts as failure even when the call
    // reports success.
    if (rc != 0 || out.size() < 8) {
        error = std::string("cannot encode PNG: ") + IMG_GetError();
        return {};
    }
    return out;
}

std::string xmlEscape(std::string_view text) {
    std::string out;
    // Each character of the input is looked at once, so the ampersands of the replacements are not
    // escaped again. Text that is already escaped would be escaped a second time.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

// Leaves the plist element open; each document writer closes it at its end.
constexpr const char* kPlistHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

std::string realText(double v) {
    char buf[64];
    // Six significant digits: 0.25 stays 0.25, 1234567 becomes 1.23457e+06.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

}  // namespace

std::string plistDocument(const PlistDict& dict) {
    std::string out = kPlistHead;
    out += "<dict>\n";
    for (const auto& [key, value] : dict) {
        out += "\t<key>" + xmlEscape(key) + "</key>\n";
        // A property list pairs each key with one value, so a new Kind needs a case here, or its
        // key would stand alone.
        switch (value.kind) {
            case PlistValue::Kind::Integer:
                out += "\t<integer>" + std::to_string(value.integer) + "</integer>\n";
                break;
            case PlistValue::Kind::Real:
                out += "\t<real>" + realText(value.real) + "</real>\n";
                break;
            case PlistValue::Kind::String:
                out += "\t<string>" + xmlEscape(value.text) + "</string>\n";
                break;
        }
    }
    out += "</dict>\n</plist>\n";
    return out;
}

std::string sheetDocument(const std::vector<SheetFrame>& frames, std::string_view textureFile,
                          int sheetWidth, int sheetHeight) {
    auto sizeText = [](int w, int h) {
        return "{" + std::to_string(w) + "," + std::to_string(h) + "}";
    };
    std::string out = kPlistHead;
    out += "<dict>\n\t<key>frames</key>\n\t<dict>\n";
    for (const SheetFrame& f : frames) {
        // A frame at 2, 4 of 30 by 16 becomes {{2,4},{30,16}}: origin, then size.
        const std::string rect = "{{" + std::to_string(f.x) + "," + std::to_string(f.y) + "}," +
                                 sizeText(f.w, f.h) + "}";
        out += "\t\t<key>" + xmlEscape(f.name) + "</key>\n\t\t<dict>\n";
        out += "\t\t\t<key>frame</key>\n\t\t\t<string>" + rect + "</string>\n";
        // Frames are described as untrimmed and unrotated: no offset, and a source rectangle and
        // source size equal to the frame's own.
        out += "\t\t\t<key>offset</key>\n\t\t\t<string>{0,0}</string>\n";
        out += "\t\t\t<key>rotated</key>\n\t\t\t<false/>\n";
        out += "\t\t\t<key>sourceColorRect</key>\n\t\t\t<string>{{0,0}," + sizeText(f.w, f.h) +
               "}</string>\n";
        out += "\t\t\t<key>sourceSize</key>\n\t\t\t<string>" + sizeText(f.w, f.h) + "</string>\n";
        out += "\t\t</dict>\n";
    }
    out += "\t</dict>\n\t<key>metadata</key>\n\t<dict>\n";
    // Tells a reader which set of frame keys to expect, so it belongs with the keys written in the
    // loop above.
    out += "\t\t<key>format</key>\n\t\t<integer>2</integer>\n";
    out += "\t\t<key>size</key>\n\t\t<string>" + sizeText(sheetWidth, sheetHeight) + "</string>\n";
    out += "\t\t<key>textureFileName</key>\n\t\t<string>" + xmlEscape(textureFile) + "</string>\n";
    out += "\t</dict>\n</dict>\n</plist>\n";
    return out;
}

}  // namespace dalewick::tools
