// Inflating through stb's zlib decoder, for builds without zlib (the browser's). stb decodes a
// whole raw deflate stream at once and checks neither wrapper, so the zlib and gzip headers and
// trailers are read here, as zlib reads them.
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "inflate.h"
#include "stb.h"

namespace engine {

namespace {

std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t v : bytes) {
        a = (a + v) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

std::uint32_t littleEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

using Status = Inflater::Status;

// Where the deflate data starts after a wrapper header, or what is wrong with the header.
struct Header {
    Status status = Status::Ended;
    std::size_t size = 0;
};

Header zlibHeader(std::span<const std::uint8_t> in) {
    if (in.size() < 2) return {Status::CutShort};
    const unsigned cmf = in[0];
    const unsigned flg = in[1];
    // Deflate with at most a 32 KB window, a sound check value, no preset dictionary.
    if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 32) != 0)
        return {Status::Damaged};
    return {Status::Ended, 2};
}

Header gzipHeader(std::span<const std::uint8_t> in) {
    if (in.size() < 10)
        return {in.size() >= 2 && (in[0] != 0x1f || in[1] != 0x8b) ? Status::Damaged
                                                                   : Status::CutShort};
    const unsigned flags = in[3];
    if (in[0] != 0x1f || in[1] != 0x8b || in[2] != 8 || (flags & 0xe0) != 0)
        return {Status::Damaged};
    std::size_t at = 10;
    if (flags & 4) {  // extra field
        if (in.size() - at < 2) return {Status::CutShort};
        const std::size_t length = std::size_t(in[at]) | (std::size_t(in[at + 1]) << 8);
        at += 2;
        if (in.size() - at < length) return {Status::CutShort};
        at += length;
    }
    for (const unsigned flag : {8u, 16u}) {  // file name, comment: zero-ended
        if ((flags & flag) == 0) continue;
        while (at < in.size() && in[at] != 0) ++at;
        if (at == in.size()) return {Status::CutShort};
        ++at;
    }
    if (flags & 2) {  // the header's own check: the low half of its CRC-32
        if (in.size() - at < 2) return {Status::CutShort};
        const std::uint32_t crc = smallCrc32(in.first(at)) & 0xffffu;
        if (crc != (std::uint32_t(in[at]) | (std::uint32_t(in[at + 1]) << 8)))
            return {Status::Damaged};
        at += 2;
    }
    return {Status::Ended, at};
}

class StbInflater final : public Inflater {
  public:
    StbInflater(InflateFormat format, std::size_t limit) : format_(format), limit_(limit) {}

    Status feed(std::span<const std::uint8_t> input, const Sink&) override {
        if (!done_) input_.insert(input_.end(), input.begin(), input.end());
        return Status::Going;
    }

    Status finish(const Sink& sink) override {
        if (!done_) {
            done_ = true;
            status_ = run(sink);
        }
        return status_;
    }

  private:
    Status run(const Sink& sink) {
        const std::span<const std::uint8_t> in(input_);
        const Header header = format_ == InflateFormat::Gzip ? gzipHeader(in) : zlibHeader(in);
        if (header.status != Status::Ended) return header.status;
        const std::span<const std::uint8_t> body = in.subspan(header.size);
        if (body.size() > std::size_t(INT_MAX) - kPadding) return Status::TooLarge;
        // Readable padding past the end: stb reads zeros beyond its input without a word, so
        // a stream that needed any of these bytes was cut short.
        std::vector<std::uint8_t> padded(body.size() + kPadding, 0);
        if (!body.empty()) std::memcpy(padded.data(), body.data(), body.size());

        const std::size_t allowance =
            limit_ <= (SIZE_MAX - 65536) / 2 ? limit_ * 2 + 65536 : SIZE_MAX;
        const std::size_t firstSize =
            std::min<std::size_t>(std::max<std::size_t>(body.size() * 4, 4096),
                                  std::min<std::size_t>(allowance, INT_MAX));
        const stb::Inflated z = stb::inflateRaw(padded, firstSize, allowance);
        if (!z.out) return Status::TooLarge;
        const std::size_t produced = z.produced;
        const std::uint64_t usedBits = z.usedBits;
        const bool pastEnd = usedBits > std::uint64_t(body.size()) * 8;
        const std::span<const std::uint8_t> bytes(
            reinterpret_cast<const std::uint8_t*>(z.out.get()), std::min(produced, limit_));
        if (!z.ok) {
            // What came before the fault, as zlib hands it over before its error.
            if (!bytes.empty() && !sink(bytes)) return Status::Stopped;
            if (z.refused) return Status::TooLarge;
            return pastEnd ? Status::CutShort : Status::Damaged;
        }
        if (pastEnd) return Status::CutShort;
        if (produced > limit_) return Status::TooLarge;
        if (!bytes.empty() && !sink(bytes)) return Status::Stopped;
        // The trailer starts at the next whole byte.
        const std::size_t end = std::size_t((usedBits + 7) / 8);
        const std::span<const std::uint8_t> trailer = body.subspan(end);
        if (format_ == InflateFormat::Zlib) {
            if (trailer.size() < 4) return Status::CutShort;
            return bigEndian32(trailer.data()) == adler32(bytes) ? Status::Ended : Status::Damaged;
        }
        if (trailer.size() < 8) return Status::CutShort;
        if (littleEndian32(trailer.data()) != smallCrc32(bytes) ||
            littleEndian32(trailer.data() + 4) != std::uint32_t(produced))
            return Status::Damaged;
        return Status::Ended;
    }

    static constexpr std::size_t kPadding = 16;
    InflateFormat format_;
    std::size_t limit_;
    std::vector<std::uint8_t> input_;
    bool done_ = false;
    Status status_ = Status::Going;
};

}  // namespace

std::unique_ptr<Inflater> makeStbInflater(InflateFormat format, std::size_t limit) {
    return std::make_unique<StbInflater>(format, limit);
}

std::uint32_t smallCrc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    static const std::array<std::uint32_t, 256> table = makeCrcTable();
    crc = ~crc;
    for (std::uint8_t v : bytes) crc = table[(crc ^ v) & 0xffu] ^ (crc >> 8);
    return ~crc;
}

}  // namespace engine
