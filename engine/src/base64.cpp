#include "base64.h"

#include <zlib.h>

#include <array>
#include <climits>

namespace engine {

namespace {

constexpr std::array<std::int8_t, 256> makeTable() {
    std::array<std::int8_t, 256> t{};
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
        group = (group << 6) | std::uint32_t(v);
        if (++filled == 4) {
            out.push_back(std::uint8_t(group >> 16));
            out.push_back(std::uint8_t(group >> 8));
            out.push_back(std::uint8_t(group));
            group = 0;
            filled = 0;
        }
    }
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
                                                     std::size_t maxSize) {
    if (bytes.empty() || bytes.size() > UINT_MAX) return std::nullopt;
    z_stream zs{};
    // 15 window bits + 32: accept both the gzip and the zlib header.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return std::nullopt;
    zs.next_in = const_cast<Bytef*>(bytes.data());
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::vector<std::uint8_t> out;
    std::array<std::uint8_t, 16384> chunk{};
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = chunk.data();
        zs.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        const std::size_t produced = chunk.size() - zs.avail_out;
        if (out.size() + produced > maxSize) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(produced));
        // No input left and no progress: the stream was cut short.
        if (rc == Z_OK && zs.avail_in == 0 && produced == 0) {
            rc = Z_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace engine
