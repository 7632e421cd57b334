// The engine reads the pack as the game does: every picture with its size, both particle
// definitions with a real picture, and the dig frames from the sheet.
#include <gtest/gtest.h>

#include "engine/director.h"
#include "engine/headless.h"
#include "engine/particles.h"
#include "engine/texture.h"
#include "pack_fixture.h"

namespace dalewick::tools::testing {
namespace {

// Every test gets a runtime of its own over the pack directory, so nothing cached by one test can
// hide a missing file from another.
class EngineReadsPack : public ::testing::Test {
  protected:
    engine::HeadlessRuntime runtime{engine::HeadlessOptions{{packDir().string()}}};
};

TEST_F(EngineReadsPack, EveryPictureLoadsWithItsRecipeSize) {
    for (const PictureSpec& p : projectRecipe().pictures) {
        engine::Texture* t = runtime.director().textureCache().textureForFile(p.name);
        ASSERT_NE(t, nullptr) << p.name;
        // A texture that is not null does not yet prove that its file was read, so this is asked
        // separately before the sizes are compared with the recipe.
        EXPECT_FALSE(t->isStandIn()) << p.name;
        EXPECT_EQ(t->pixelsWide(), p.width) << p.name;
        EXPECT_EQ(t->pixelsHigh(), p.height) << p.name;
    }
}

TEST_F(EngineReadsPack, ParticleDefinitionsMakeActiveSystemsWithTheirPictures) {
    for (const ParticleSpec& spec : projectRecipe().particles) {
        auto system = engine::ParticleSystem::create(spec.name);
        ASSERT_NE(system, nullptr) << spec.name;
        EXPECT_TRUE(system->isActive()) << spec.name;
        ASSERT_NE(system->texture(), nullptr) << spec.name;
        EXPECT_FALSE(system->texture()->isStandIn()) << spec.name;
        EXPECT_GT(system->config().maxParticles, 0) << spec.name;
    }
    // Besides the recipe's list, two definitions are checked by name because their durations
    // differ in kind: the first must be above zero, the second exactly -1, so the sign has to
    // survive the reading.
    auto sparkle = engine::ParticleSystem::create("Sounds/fW_Red.plist");
    auto shower = engine::ParticleSystem::create("showerParticle.plist");
    EXPECT_GT(sparkle->config().duration, 0);
    EXPECT_EQ(shower->config().duration, -1);
}

TEST_F(EngineReadsPack, TheSheetGivesTheSevenDigFrames) {
    engine::SpriteFrameCache& frames = runtime.director().spriteFrameCache();
    ASSERT_TRUE(frames.addSpriteFramesWithFile("particle.plist"));
    // Frames are numbered from one, dig1.png to dig7.png. The ASSERTs stop at the first one
    // missing, before its pointer is used.
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "dig" + std::to_string(i) + ".png";
        const engine::SpriteFrame* f = frames.frame(name);
        ASSERT_NE(f, nullptr) << name;
        ASSERT_NE(f->texture, nullptr) << name;
        EXPECT_FALSE(f->texture->isStandIn()) << name;
        EXPECT_GT(f->originalSize.width, 0) << name;
    }
}

}  // namespace
}  // namespace dalewick::tools::testing
