// Base64 and zlib/gzip decoding for data embedded in XML files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "inflate.h"

namespace engine {

// Decodes standard base64 ('+', '/', '=' padding); blanks and line breaks are skipped.
// Empty on any other character or a malformed end.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace engine
