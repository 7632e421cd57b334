// A picture's header, its data check (PNG or TIFF), and its decoding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/backends/sdl/pictures.h"
#include "engine/director.h"
#include "engine/texture.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Scratch scratch;
    static const bool installed = (engine::sdl::installImageDecoder(), true);
    (void)installed;
    const std::span<const std::uint8_t> bytes(data, size);
    int w = 0;
    int h = 0;
    (void)engine::readPngSize(bytes, w, h);
    (void)engine::checkPngData(bytes);
    engine::TextureCache& cache = scratch.runtime().director().textureCache();
    const engine::Texture* t = cache.addImageData("fuzzed.png", bytes);
    const engine::Image& img = t->image();
    // Whatever the bytes, the pixels match the size they report.
    if (img.rgba.size() != std::size_t(img.width) * std::size_t(img.height) * 4) __builtin_trap();
    cache.removeAll();
    return 0;
}
