// The frame every screen follows: the factory, the touch listener, the back key, effect sounds,
// the host calls and leaving for another screen. A screen derives from SceneFrame (the loading
// screen) or GameScene (every other screen), and builds itself in init().
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "engine/director.h"
#include "engine/events.h"
#include "engine/node.h"
#include "engine/sprite.h"

namespace dalewick {

enum class Banner { Show, Hide, Untouched };

class SceneFrame : public engine::Layer {
  public:
    // Ends the application through the engine. No control is attached to it.
    void menuCloseCallback(engine::Node* sender);
    // Back key: asks the host for the exit dialogue; every released key is logged.
    void onKeyReleased(int keyCode) override;

    // Touch handlers, called with the touch as the engine delivers it. Began claims the touch.
    virtual bool onTouchBegan(const engine::Touch& touch);
    virtual void onTouchMoved(const engine::Touch& touch);
    virtual void onTouchEnded(const engine::Touch& touch);
    virtual void onTouchCancelled(const engine::Touch& touch);

    engine::Size visibleSize() const { return visibleSize_; }

  protected:
    // Reads the visible size and registers the one-by-one touch listener for this layer.
    void registerTouches(bool swallow);
    // Enables the key-released handler.
    void enableKeys() { setKeyboardEnabled(true); }
    // The touch's location converted from view to design coordinates.
    static engine::Vec2 touchPoint(const engine::Touch& touch);

    // An effect sound with pitch 1, pan 0, gain 1; returns its effect id.
    static std::uint32_t playEffect(std::string_view file, bool loop = false);
    static void stopEffect(std::uint32_t id);
    static void stopAllEffects();
    // Replaces the running scene with next, inside a transition unless kind is None.
    static void replaceWith(std::unique_ptr<engine::Scene> next,
                            engine::TransitionKind kind = engine::TransitionKind::None,
                            float duration = 0.0f);

    engine::Size visibleSize_;
};

// SceneFrame plus the picture swap and the host calls that every screen but the loading
// screen has.
class GameScene : public SceneFrame {
  public:
    // Gives sprite the picture of file: its texture and content size change, nothing else.
    void changetexture(engine::Sprite* sprite, std::string_view file);
    void openURL(const char* url);
    void showAddBanner();
    void hideAddBanner();

  protected:
    // Frame steps 1 to 3: visible size, touch listener, banner.
    void beginFrame(bool swallowTouches, Banner banner);
};

// The instance factory: allocates without throwing, constructs (fields start from their
// default member initialisers), builds with init(); nothing is returned if building fails.
template <class T>
std::unique_ptr<T> createInstance() {
    std::unique_ptr<T> layer(new (std::nothrow) T());
    if (!layer || !layer->init()) return nullptr;
    return layer;
}

// createScene(): an empty scene holding one new instance of T as its only child. If the
// instance cannot be built the scene stays empty.
template <class T>
std::unique_ptr<engine::Scene> createSceneWith() {
    auto scene = engine::Scene::create();
    if (auto layer = createInstance<T>()) scene->addChild(std::move(layer), 0);
    return scene;
}

}  // namespace dalewick
