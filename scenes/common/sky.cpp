/*
 * Adds clouds and a bird whose motions are endless actions on the sprites, so they need no
 * per-frame code. The bird's picture swap and its flight are two separate actions running side by
 * side.
 */
#include "scenes/common/sky.h"

#include <string>

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/texture.h"

namespace dalewick::sky {

engine::Sprite* addCloud(engine::Node& parent, const Cloud& cloud, int z) {
    auto* sprite = parent.addChild(engine::Sprite::create(cloud.file), z);
    sprite->setPosition(cloud.start);
    sprite->setScale(cloud.scale);
    // The move starts from wherever the cloud stands; the zero-second move is the jump back. The
    // third of kClouds crosses 1301.58 in its first 50 seconds but 1401.71 in later passes, so it
    // then drifts slightly faster.
    sprite->runAction(engine::repeatForever(engine::sequence(
        engine::moveTo(cloud.seconds, cloud.to), engine::moveTo(0.0, cloud.back))));
    return sprite;
}

std::array<engine::Sprite*, 3> addClouds(engine::Node& parent, int z,
                                         const std::array<Cloud, 3>& clouds) {
    return {addCloud(parent, clouds[0], z), addCloud(parent, clouds[1], z),
            addCloud(parent, clouds[2], z)};
}

void startPictureLoop(GameScene& scene, engine::Sprite* sprite, std::string_view first,
                      std::string_view second, float delay) {
    const std::string looks[] = {std::string(first), std::string(second)};
    engine::director().textureCache().expect(looks);
    GameScene* s = &scene;
    // The callbacks own string copies because the views may not last as long as the loop; the
    // scene is a plain pointer and must outlive it.
    sprite->runAction(engine::repeatForever(engine::sequence(
        engine::callFunc([s, sprite, f = std::string(first)] { s->changetexture(sprite, f); }),
        engine::delayTime(delay),
        engine::callFunc([s, sprite, f = std::string(second)] { s->changetexture(sprite, f); }),
        engine::delayTime(delay))));
}

engine::Sprite* addBird(GameScene& scene, engine::Node& parent, const Bird& bird, int z) {
    auto* sprite = parent.addChild(engine::Sprite::create(bird.firstPicture), z);
    sprite->setPosition(bird.start);
    startPictureLoop(scene, sprite, bird.firstPicture, bird.secondPicture, bird.wingBeat);
    // With the default values one round takes 20 + 0 + 10 = 30 seconds; the bird rests at its
    // start, wings still beating.
    sprite->runAction(engine::repeatForever(engine::sequence(engine::moveTo(bird.seconds, bird.to),
                                                             engine::moveTo(0.0, bird.start),
                                                             engine::delayTime(bird.rest))));
    return sprite;
}

}  // namespace dalewick::sky
