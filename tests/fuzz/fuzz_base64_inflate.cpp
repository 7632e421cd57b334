// Base64 text, and the zlib or gzip data it carries, as in an embedded particle picture.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kMax = 1 << 20;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto raw = engine::base64Decode(text)) {
        if (auto out = engine::inflateData(*raw, kMax); out && out->size() > kMax) __builtin_trap();
    }
    // The bytes themselves as compressed data too.
    if (auto out = engine::inflateData(std::span(data, size), kMax); out && out->size() > kMax)
        __builtin_trap();
    return 0;
}
