// Inflating zlib and gzip streams, and the CRC-32 that PNG chunks and gzip trailers carry.
// Two implementations: zlib's where it is installed, stb's zlib decoder where it is not (the
// browser build). Both give the same answers; the tests hold them to one table of cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace engine {

enum class InflateFormat { Zlib, Gzip };

// A stream inflated as its bytes come. Bytes after the stream's end (its trailer checked) are
// ignored, as decoders do.
class Inflater {
  public:
    enum class Status {
        Going,     // more input wanted
        Ended,     // the stream and its trailer are complete
        Damaged,   // not a valid stream of this format
        CutShort,  // the input ended inside the stream
        TooLarge,  // it inflates to more than the limit
        Stopped,   // the sink refused more
    };
    // Takes each run of inflated bytes; false stops the inflating.
    using Sink = std::function<bool(std::span<const std::uint8_t>)>;

    virtual ~Inflater() = default;
    // The next bytes of input. Output may come now or only at finish().
    virtual Status feed(std::span<const std::uint8_t> input, const Sink& sink) = 0;
    // No more input: Ended for a complete stream, otherwise what went wrong.
    virtual Status finish(const Sink& sink) = 0;
};

// limit: the most output wanted; more is TooLarge.
std::unique_ptr<Inflater> makeZlibInflater(InflateFormat format, std::size_t limit);
std::unique_ptr<Inflater> makeStbInflater(InflateFormat format, std::size_t limit);
// This build's: zlib's, or stb's in the browser build.
inline std::unique_ptr<Inflater> makeInflater(InflateFormat format, std::size_t limit) {
#ifdef DALEWICK_NO_ZLIB
    return makeStbInflater(format, limit);
#else
    return makeZlibInflater(format, limit);
#endif
}

using InflaterMaker = std::unique_ptr<Inflater> (*)(InflateFormat format, std::size_t limit);

// Inflates gzip or zlib data (the header tells which). Empty when the data is damaged or
// would grow beyond maxSize bytes.
std::optional<std::vector<std::uint8_t>> inflateData(std::span<const std::uint8_t> bytes,
                                                     std::size_t maxSize,
                                                     InflaterMaker make = &makeInflater);

// CRC-32 (the PNG and gzip one) of bytes, continuing from crc (0 to start).
std::uint32_t zlibCrc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
std::uint32_t smallCrc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
inline std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0) {
#ifdef DALEWICK_NO_ZLIB
    return smallCrc32(bytes, crc);
#else
    return zlibCrc32(bytes, crc);
#endif
}

}  // namespace engine
