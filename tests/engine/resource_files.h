// Helpers for the resource tests: a throw-away asset folder, real PNG bytes, gzip, base64,
// and a log recorder.
#pragma once

#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "tests/support/temp_folder.h"

namespace restest {

using Bytes = std::vector<std::uint8_t>;

// The cast to unsigned turns a char such as '\x80' into 128. No terminator is added, and a view
// made from a literal ends at its first zero byte.
inline Bytes bytesOf(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

using TempFolder = testsupport::TempFolder;

// Writes the high byte first, as PNG requires: 0x01020304 becomes 01 02 03 04 on any host.
inline void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// The length counts data alone, while the CRC covers the type and the data, which is why the two
// are joined in typed first. type must have at least four characters, since exactly four are read.
// Empty data is fine and gives a length of 0, as for IEND.
inline void chunk(Bytes& out, const char* type, const Bytes& data) {
    put32(out, std::uint32_t(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, std::uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// The signature and the IHDR chunk of an RGBA PNG of w by h pixels.
inline Bytes pngHeader(std::uint32_t w, std::uint32_t h) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    put32(ihdr, w);
    put32(ihdr, h);
    // Eight bits per sample and colour type 6, which is RGBA, then three zero method bytes. With
    // the two sizes this makes the 13 bytes an IHDR must have.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    return out;
}

// A complete RGBA PNG of one colour.
inline Bytes pngBytes(std::uint32_t w, std::uint32_t h, std::uint8_t r = 10, std::uint8_t g = 200,
                      std::uint8_t b = 30) {
    Bytes out = pngHeader(w, h);
    Bytes raw;
    for (std::uint32_t y = 0; y < h; ++y) {
        // Each row starts with a filter byte, 0 for unfiltered. A 2 by 3 image therefore gives 3 *
        // (1 + 2 * 4) = 27 raw bytes.
        raw.push_back(0);
        for (std::uint32_t x = 0; x < w; ++x) raw.insert(raw.end(), {r, g, b, 255});
    }
    // size goes into compress as the capacity and comes back as the length used, so packed has to
    // be trimmed afterwards or IDAT would end in stray zeros.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), uLong(raw.size()));
    packed.resize(size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

// bytes as a gzip stream (gzip = true) or a zlib stream.
inline Bytes deflated(const Bytes& bytes, bool gzip) {
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream. A buffer of at least that size lets the single
    // Z_FINISH call below write the whole stream.
    Bytes out(deflateBound(&zs, uLong(bytes.size())) + 32);
    zs.next_in = const_cast<Bytef*>(bytes.data());
    zs.avail_in = uInt(bytes.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

inline std::string base64(const Bytes& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes fill 24 bits, read back as four 6-bit indexes. For "Ma", n is 0x4D6100, the
        // indexes are 19, 22 and 4, and the missing third byte becomes '=', giving "TWE=".
        std::uint32_t n = std::uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= std::uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= bytes[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

// Records the engine's log lines while it lives.
class LogRecorder {
  public:
    LogRecorder() {
        // The slot captures this, so the recorder must stay at one address and disconnect before
        // it dies; that is why copying is deleted.
        id_ = engine::logSignal().connect([this](std::string_view tag, std::string_view text) {
            lines.push_back(std::string(tag) + ": " + std::string(text));
        });
    }
    ~LogRecorder() { engine::logSignal().disconnect(id_); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    // How many lines contain needle.
    int count(std::string_view needle) const {
        int n = 0;
        // A line counts once however often needle occurs in it, and an empty needle matches every
        // line.
        for (const std::string& l : lines) n += l.find(needle) != std::string::npos ? 1 : 0;
        return n;
    }

    std::vector<std::string> lines;

  private:
    std::uint64_t id_ = 0;
};

// An XML plist document around body.
inline std::string plistDoc(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           std::string(body) + "\n</plist>\n";
}

}  // namespace restest
