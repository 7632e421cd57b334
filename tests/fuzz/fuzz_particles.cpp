// A particle definition read from a file, emitting for a few frames.
#include <cstddef>
#include <cstdint>

#include "engine/director.h"
#include "engine/particles.h"
#include "engine/texture.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Scratch scratch;
    scratch.put("effect.plist", data, size);
    {
        auto scene = engine::Scene::create();
        engine::ParticleSystem* system = nullptr;
        if (auto p = engine::ParticleSystem::create("effect.plist")) {
            system = p.get();
            scene->addChild(std::move(p));
        }
        engine::Director& d = scratch.runtime().director();
        if (d.runningScene()) {
            d.replaceScene(std::move(scene));
        } else {
            d.runWithScene(std::move(scene));
        }
        scratch.runtime().runFrames(20);
        if (system) {
            system->resetSystem();
            scratch.runtime().runFrames(5);
        }
        // The system goes with its scene before its textures do.
        d.replaceScene(engine::Scene::create());
        scratch.runtime().runFrames(1);
    }
    scratch.runtime().director().textureCache().removeAll();
    return 0;
}
