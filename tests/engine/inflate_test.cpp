// zlib's inflater and stb's (the browser build's) held to the same answers on one table.
#include "engine/src/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <string>

#include "resource_files.h"

namespace {

using restest::Bytes;
using restest::bytesOf;

// Pairs an inflater factory with a name for failure messages; the tests run each entry through the
// same checks.
struct Implementation {
    const char* name;
    engine::InflaterMaker make;
};
const Implementation kImplementations[] = {{"zlib", &engine::makeZlibInflater},
                                           {"stb", &engine::makeStbInflater}};

// The step of 7 makes a repeating pattern and i / 300 shifts it slowly, so the data compresses
// without being constant. Byte 300 is (2100 + 1) % 251 = 93.
Bytes sample(std::size_t n) {
    Bytes b;
    for (std::size_t i = 0; i < n; ++i) b.push_back(std::uint8_t((i * 7 + i / 300) % 251));
    return b;
}

// Raw deflate data (no wrapper): a zlib stream without its header and check value.
Bytes rawDeflate(const Bytes& bytes) {
    const Bytes zlib = restest::deflated(bytes, false);
    // Drops the two header bytes and the four bytes of the check value at the end.
    return Bytes(zlib.begin() + 2, zlib.end() - 4);
}

// Raw deflate data in stored blocks of at most 20000 bytes, as an encoder that does not
// compress writes them.
Bytes storedBlocks(const Bytes& bytes) {
    Bytes out;
    std::size_t at = 0;
    // Runs at least once, so empty input still yields one final block of length 0.
    do {
        // 50000 bytes split into 20000, 20000 and 10000. The cap also keeps each length within the
        // 16 bits the block header has for it.
        const std::size_t n = std::min<std::size_t>(20000, bytes.size() - at);
        // The lowest bit marks the final block and the type bits are zero for stored data. The
        // length starts on a byte boundary, so a whole byte can be written.
        out.push_back(at + n == bytes.size() ? 1 : 0);
        // The length goes low byte first, followed by its complement: 20000 is 0x4e20, written as
        // 20 4e df b1.
        out.insert(out.end(), {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(~n),
                               std::uint8_t(~n >> 8)});
        out.insert(out.end(), bytes.begin() + std::ptrdiff_t(at),
                   bytes.begin() + std::ptrdiff_t(at + n));
        at += n;
    } while (at < bytes.size());
    return out;
}

void putLittle32(Bytes& out, std::uint32_t v) {
    // Lowest byte first: 50000 is 0xc350, written as 50 c3 00 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(v >> shift));
}

// A gzip member with the optional header fields flags asks for (4 extra, 8 name, 16 comment,
// 2 header check).
Bytes gzipWith(const Bytes& plain, std::uint8_t flags) {
    // The fixed ten bytes of the header, with flags in the fourth. The optional fields must follow
    // in the order below, since a reader finds each one by walking past those before it.
    Bytes out{0x1f, 0x8b, 8, flags, 1, 2, 3, 4, 0, 3};
    // The extra field carries its own length, 3 in two bytes with the low one first; the name and
    // comment end at a zero byte instead.
    if (flags & 4) out.insert(out.end(), {3, 0, 'a', 'b', 'c'});
    if (flags & 8) out.insert(out.end(), {'f', '.', 'p', 'n', 'g', 0});
    if (flags & 16) out.insert(out.end(), {'h', 'i', 0});
    if (flags & 2) {
        // Covers all header bytes written so far, so it has to come after the other optional
        // fields and before the body. Only the low 16 bits are stored.
        const std::uint32_t crc = std::uint32_t(crc32(0, out.data(), uInt(out.size())));
        out.insert(out.end(), {std::uint8_t(crc), std::uint8_t(crc >> 8)});
    }
    const Bytes body = rawDeflate(plain);
    out.insert(out.end(), body.begin(), body.end());
    // The trailer's checksum and length describe the uncompressed data, not the body.
    putLittle32(out, std::uint32_t(crc32(0, plain.data(), uInt(plain.size()))));
    putLittle32(out, std::uint32_t(plain.size()));
    return out;
}

// The argument is a copy, so the caller's stream stays whole for other rows. drop must not exceed
// its size, or the subtraction wraps round.
Bytes cut(Bytes b, std::size_t drop) {
    b.resize(b.size() - drop);
    return b;
}

// at must lie inside the data. With a mask of 1 just one bit changes, enough to upset a check
// value while the rest stays intact.
Bytes flipped(Bytes b, std::size_t at, std::uint8_t mask = 0xff) {
    b[at] ^= mask;
    return b;
}

Bytes plus(Bytes b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return b;
}

TEST(Inflate, BothInflatersGiveTheSameAnswersOnOneTable) {
    const Bytes plain = sample(50000);
    const Bytes zlib = restest::deflated(plain, false);
    // The member ends with four bytes of checksum and four of length, so the rows that damage size
    // - 6 and size - 4 hit one each.
    const Bytes gzip = restest::deflated(plain, true);
    // After the two header bytes and the block's first byte come the length at 3 and 4 and its
    // complement at 5 and 6, so flipping byte 5 breaks just that match.
    Bytes storedZlib = plus({0x78, 0x01}, storedBlocks(plain));
    // zlib's check value is the Adler-32 of the uncompressed data, started from 1.
    restest::put32(storedZlib, std::uint32_t(adler32(1, plain.data(), uInt(plain.size()))));
    const Bytes empty = restest::deflated({}, false);
    Bytes withDictionary = zlib;
    withDictionary[1] |= 0x20;
    withDictionary[1] = std::uint8_t(
        withDictionary[1] + (31 - (withDictionary[0] * 256 + withDictionary[1]) % 31) % 31);
    struct Case {
        const char* what;
        Bytes in;
        // Largest output allowed, inclusive: 50000 bytes pass a limit of 50000 and fail one of
        // 49999.
        std::size_t limit;
        // No value means the input must be refused. That differs from an empty result, which is
        // right for a valid stream holding nothing.
        std::optional<Bytes> out;
    };
    // clang-format off
    const Case cases[] = {
        {"zlib", zlib, 1 << 20, plain},
        {"gzip", gzip, 1 << 20, plain},
        {"gzip with every header field", gzipWith(plain, 4 | 8 | 16 | 2), 1 << 20, plain},
        {"gzip with a name only", gzipWith(plain, 8), 1 << 20, plain},
        {"stored blocks", storedZlib, 1 << 20, plain},
        {"a stored block's length check wrong", flipped(storedZlib, 5, 1), 1 << 20, std::nullopt},
        {"nothing in it", empty, 1 << 20, Bytes{}},
        {"exactly the limit", zlib, plain.size(), plain},
        {"one byte over the limit", zlib, plain.size() - 1, std::nullopt},
        {"bytes after the stream's end", plus(zlib, bytesOf("trailing")), 1 << 20, plain},
        {"bytes after the gzip member", plus(gzip, Bytes(40, 0)), 1 << 20, plain},
        {"cut in half", Bytes(zlib.begin(), zlib.begin() + std::ptrdiff_t(zlib.size() / 2)), 1 << 20, std::nullopt},
        {"zlib check value cut", cut(zlib, 2), 1 << 20, std::nullopt},
        {"gzip length cut", cut(gzip, 3), 1 << 20, std::nullopt},
        {"gzip header cut", Bytes(gzip.begin(), gzip.begin() + 6), 1 << 20, std::nullopt},
        {"header only", Bytes(zlib.begin(), zlib.begin() + 2), 1 << 20, std::nullopt},
        {"damaged body", flipped(flipped(zlib, zlib.size() / 2), zlib.size() / 2 + 1, 0x55), 1 << 20, std::nullopt},
        {"wrong zlib check value", flipped(zlib, zlib.size() - 1, 1), 1 << 20, std::nullopt},
        {"wrong gzip checksum", flipped(gzip, gzip.size() - 6, 1), 1 << 20, std::nullopt},
        {"wrong gzip length", flipped(gzip, gzip.size() - 4, 1), 1 << 20, std::nullopt},
        {"wrong gzip header check", flipped(gzipWith(plain, 2), 10, 1), 1 << 20, std::nullopt},
        {"reserved gzip flag", flipped(gzip, 3, 0x20), 1 << 20, std::nullopt},
        {"wrong zlib header check", flipped(zlib, 1, 1), 1 << 20, std::nullopt},
        {"a preset dictionary", withDictionary, 1 << 20, std::nullopt},
        {"not compressed at all", bytesOf("not compressed at all"), 1 << 20, std::nullopt},
        {"empty", Bytes{}, 1 << 20, std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (const Implementation& impl : kImplementations) {
            SCOPED_TRACE(std::string(c.what) + " through " + impl.name);
            EXPECT_EQ(engine::inflateData(c.in, c.limit, impl.make), c.out);
        }
    }
}

// Uses the streaming interface directly, with a fresh inflater for each of three endings:
// complete, stopped by the sink, and cut short.
TEST(Inflate, InputInPiecesInflatesAsAWholeAndTheSinkCanStopIt) {
    const Bytes plain = sample(70000);
    const Bytes zlib = restest::deflated(plain, false);
    using Status = engine::Inflater::Status;
    for (const Implementation& impl : kImplementations) {
        SCOPED_TRACE(impl.name);
        Bytes out;
        // Output comes in runs of whatever size the inflater chooses, so they are joined here;
        // returning true asks for more.
        const engine::Inflater::Sink keep = [&out](std::span<const std::uint8_t> run) {
            out.insert(out.end(), run.begin(), run.end());
            return true;
        };
        const auto inflater = impl.make(engine::InflateFormat::Zlib, 1 << 20);
        Status status = Status::Going;
        // Stops feeding as soon as the status is no longer Going. The last piece is usually
        // shorter than 1000 bytes.
        for (std::size_t at = 0; at < zlib.size() && status == Status::Going; at += 1000) {
            const std::size_t n = std::min<std::size_t>(1000, zlib.size() - at);
            status = inflater->feed(std::span(zlib).subspan(at, n), keep);
        }
        // An inflater may report its result while being fed or only on finish, so finish is called
        // just when the matter is still open. The same pattern serves the two checks below.
        if (status == Status::Going) status = inflater->finish(keep);
        EXPECT_EQ(status, Status::Ended);
        EXPECT_EQ(out, plain);

        const auto refused = impl.make(engine::InflateFormat::Zlib, 1 << 20);
        // Turning down the first run must give Stopped, which keeps a sink's refusal apart from
        // bad data.
        const engine::Inflater::Sink refuse = [](std::span<const std::uint8_t>) { return false; };
        Status s = refused->feed(zlib, refuse);
        if (s == Status::Going) s = refused->finish(refuse);
        EXPECT_EQ(s, Status::Stopped);

        const auto cutShort = impl.make(engine::InflateFormat::Zlib, 1 << 20);
        s = cutShort->feed(std::span(zlib).first(zlib.size() / 2), keep);
        if (s == Status::Going) s = cutShort->finish(keep);
        // Half a stream is valid as far as it goes, so only finish can tell that the rest is not
        // coming.
        EXPECT_EQ(s, Status::CutShort);
    }
}

TEST(Crc32, TheSmallCrcIsZlibs) {
    const Bytes data = sample(10000);
    // Includes no bytes at all and a few short odd lengths, with the full sample as the longest.
    for (std::size_t n : {0, 1, 3, 255, 10000}) {
        const std::span<const std::uint8_t> part(data.data(), n);
        EXPECT_EQ(engine::smallCrc32(part), engine::zlibCrc32(part)) << n;
    }
    // The usual check value for CRC-32 over these nine digits, which ties the result to the
    // standard and not just to zlib's function.
    EXPECT_EQ(engine::smallCrc32(bytesOf("123456789")), 0xcbf43926u);
    // Continued over pieces, as over a PNG chunk's type and data.
    const std::uint32_t whole = engine::zlibCrc32(data);
    // The inner call covers the first 4000 bytes and its result seeds the outer one over the other
    // 6000, which must equal one pass over all 10000.
    const std::uint32_t pieces = engine::smallCrc32(
        std::span(data).subspan(4000), engine::smallCrc32(std::span(data).first(4000)));
    EXPECT_EQ(pieces, whole);
}

}  // namespace
