// Base64 and zlib/gzip decoding for data embedded in XML files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

// Decodes standard base64 ('+', '/', '=' padding); blanks and line breaks are skipped.
// Empty on any other character or a malformed end.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

// Inflates gzip or zlib data (the header tells which). Empty when the data is damaged or
// would grow beyond maxSize bytes.
std::optional<std::vector<std::uint8_t>> inflateData(std::span<const std::uint8_t> bytes,
                                                     std::size_t maxSize);

}  // namespace engine
