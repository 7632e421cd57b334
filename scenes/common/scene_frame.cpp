/*
 * Connects a screen to the engine and the host: touches arrive through a listener that forwards to
 * the virtual handlers, while sounds, scene changes and texture lookups go through the director. A
 * screen calls beginFrame, or registerTouches directly, to fill visibleSize_ and start receiving
 * touches, so layout that reads visibleSize_ has to come after that call.
 */
#include "scenes/common/scene_frame.h"

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "host/host_bridge.h"

namespace dalewick {

void SceneFrame::menuCloseCallback(engine::Node*) {
    engine::director().end();
}

void SceneFrame::onKeyReleased(int keyCode) {
    if (keyCode == engine::keycode::kBack) host::showExitDialogue();
    engine::log("You pressed back button");
}

bool SceneFrame::onTouchBegan(const engine::Touch&) {
    return true;
}
// Empty defaults, so a screen overrides only the touch phases it uses.
void SceneFrame::onTouchMoved(const engine::Touch&) {}
void SceneFrame::onTouchEnded(const engine::Touch&) {}
void SceneFrame::onTouchCancelled(const engine::Touch&) {}

void SceneFrame::registerTouches(bool swallow) {
    visibleSize_ = engine::director().visibleSize();
    engine::TouchListener listener;
    listener.swallowTouches = swallow;
    // Each callback captures this and calls a virtual handler, so a derived screen's override
    // runs; the layer must therefore outlive the listener.
    listener.onBegan = [this](const engine::Touch& t) { return onTouchBegan(t); };
    listener.onMoved = [this](const engine::Touch& t) { onTouchMoved(t); };
    listener.onEnded = [this](const engine::Touch& t) { onTouchEnded(t); };
    listener.onCancelled = [this](const engine::Touch& t) { onTouchCancelled(t); };
    engine::director().eventDispatcher().addTouchListener(this, std::move(listener));
}

engine::Vec2 SceneFrame::touchPoint(const engine::Touch& touch) {
    return engine::director().convertToGL(touch.locationInView);
}

std::uint32_t SceneFrame::playEffect(std::string_view file, bool loop) {
    return engine::director().audio().playEffect(file, loop, 1.0f, 0.0f, 1.0f);
}

void SceneFrame::stopEffect(std::uint32_t id) {
    engine::director().audio().stopEffect(id);
}

void SceneFrame::stopAllEffects() {
    engine::director().audio().stopAllEffects();
}

void SceneFrame::replaceWith(std::unique_ptr<engine::Scene> next, engine::TransitionKind kind,
                             float duration) {
    engine::director().replaceScene(std::move(next), kind, duration);
}

void GameScene::changetexture(engine::Sprite* sprite, std::string_view file) {
    engine::Texture* texture = engine::director().textureCache().textureForFile(file);
    // Size and picture come from the same texture, so they keep matching when the old and new
    // files differ in size.
    sprite->setContentSize(texture->size());
    sprite->setTexture(texture);
}

void GameScene::openURL(const char* url) {
    host::openURL(url);
}
void GameScene::showAddBanner() {
    host::showAddBanner();
}
void GameScene::hideAddBanner() {
    host::hideAddBanner();
}

void GameScene::beginFrame(bool swallowTouches, Banner banner) {
    registerTouches(swallowTouches);
    // Banner::Untouched matches neither test, so the banner stays as it was.
    if (banner == Banner::Show) showAddBanner();
    if (banner == Banner::Hide) hideAddBanner();
}

}  // namespace dalewick
