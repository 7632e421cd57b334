/*
 * Turns base64 text into bytes and unpacks zlib or gzip data. base64Decode() looks characters up
 * in a table built at compile time and gathers them in groups of four, each giving three bytes.
 * inflateData() tells the format from the leading bytes and collects the output of an inflater
 * made by the caller's function. Both return nullopt instead of partial output when the input is
 * malformed.
 */
#include "base64.h"

#include <array>
#include <climits>

namespace engine {

namespace {

constexpr std::array<std::int8_t, 256> makeTable() {
    std::array<std::int8_t, 256> t{};
    // -1 marks characters outside the alphabet; valid ones hold 0 to 63.
    for (auto& v : t) v = -1;
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return t;
}

constexpr auto kTable = makeTable();

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int filled = 0;
    int padding = 0;
    for (char c : text) {
        if (isBlank(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const std::int8_t v = kTable[static_cast<unsigned char>(c)];
        // Nothing but padding and blanks may follow the first '='.
        if (v < 0 || padding > 0) return std::nullopt;
        // "TWFu" has the values 19, 22, 5 and 46, which join to 0x4d616e, the bytes of "Man".
        group = (group << 6) | std::uint32_t(v);
        if (++filled == 4) {
            out.push_back(std::uint8_t(group >> 16));
            out.push_back(std::uint8_t(group >> 8));
            out.push_back(std::uint8_t(group));
            group = 0;
            filled = 0;
        }
    }
    // What remains after the last full group. Two characters hold 12 bits, one byte and 4 spare
    // bits; three hold 18, two bytes and 2 spare. "TQ==" leaves 1232, and 1232 >> 4 is 77, 'M'.
    // Padding may also be left out. A single character has too few bits for a byte and is refused.
    switch (filled) {
        case 0:
            if (padding != 0) return std::nullopt;
            break;
        case 2:
            if (padding > 2) return std::nullopt;
            out.push_back(std::uint8_t(group >> 4));
            break;
        case 3:
            if (padding > 1) return std::nullopt;
            out.push_back(std::uint8_t(group >> 10));
            out.push_back(std::uint8_t(group >> 2));
            break;
        default:
            return std::nullopt;
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> inflateData(std::span<const std::uint8_t> bytes,
                                                     std::size_t maxSize, InflaterMaker make) {
    if (bytes.empty()) return std::nullopt;
    const bool gzip = bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
    const std::unique_ptr<Inflater> inflater =
        make(gzip ? InflateFormat::Gzip : InflateFormat::Zlib, maxSize);
    std::vector<std::uint8_t> out;
    const Inflater::Sink sink = [&out](std::span<const std::uint8_t> run) {
        out.insert(out.end(), run.begin(), run.end());
        return true;
    };
    Inflater::Status status = inflater->feed(bytes, sink);
    // The whole input went in with one call, so an inflater still waiting for more is told that
    // this was all.
    if (status == Inflater::Status::Going) status = inflater->finish(sink);
    if (status != Inflater::Status::Ended) return std::nullopt;
    return out;
}

}  // namespace engine
