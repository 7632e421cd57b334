// stb_image's decoders, compiled once for the whole engine (stb.cpp): its zlib inflater, for
// builds without zlib, and its PNG decoder, for the browser's pictures.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "engine/texture.h"

namespace engine::stb {

// What stb made of a raw deflate stream.
struct Inflated {
    bool ok = false;       // the stream ended as deflate streams end
    bool refused = false;  // it needed more room than allowed
    std::unique_ptr<char, void (*)(void*)> out{nullptr, &std::free};
    std::size_t produced = 0;
    std::uint64_t usedBits = 0;  // of the input, the bits stb took
};

// Inflates a raw deflate stream into a buffer that starts at firstSize bytes and grows by
// doubling to at most allowance bytes. stb reads past the stream's end without a word: input
// must carry zero padding after it.
Inflated inflateRaw(std::span<const std::uint8_t> input, std::size_t firstSize,
                    std::size_t allowance);

// A PNG decoded to straight RGBA; false when it is none stb can read or larger than
// kMaxPictureSide a side.
bool decodePng(std::span<const std::uint8_t> bytes, Image& out);

}  // namespace engine::stb
