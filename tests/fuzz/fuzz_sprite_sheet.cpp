// A sprite-frame sheet read from a file, and sprites made from its frames.
#include <cstddef>
#include <cstdint>

#include "engine/director.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and kept for the whole run, so whatever one input loads is still
    // there for the next.
    static fuzz::Scratch scratch;
    scratch.put("sheet.plist", data, size);
    engine::Director& d = scratch.runtime().director();
    d.spriteFrameCache().addSpriteFramesWithFile("sheet.plist");
    for (const char* name : {"dig1.png", "dig3.png", "a.png"}) {
        if (auto sprite = engine::Sprite::createWithSpriteFrameName(name)) {
            (void)sprite->boundingBox();
        }
    }
    // Empty both caches, or frames from this sheet could answer the names looked up for a later
    // input.
    d.spriteFrameCache().removeAll();
    d.textureCache().removeAll();
    return 0;
}
