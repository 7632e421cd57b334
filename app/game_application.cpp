/*
 * Prepares the engine's view and picks the first scene once launching has finished, then stops and
 * restarts the animation as the app leaves and returns to the foreground. The choice of scene is
 * held in one process-wide pointer, so setFirstScene has to be called before
 * applicationDidFinishLaunching reads it.
 */
#include "app/game_application.h"

#include "app/start_up.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/view.h"
#include "scenes/navigation/main_scene.h"

#ifndef DALEWICK_PACK_DIR
// Used only when the build defines no folder; being relative, it depends on the working directory.
#define DALEWICK_PACK_DIR "assets"
#endif

namespace dalewick {

namespace {

SceneFactory gFirstScene = nullptr;

}  // namespace

void setFirstScene(SceneFactory factory) {
    gFirstScene = factory;
}

void GameApplication::initGLContextAttrs() {
    engine::GLContextAttrs attrs;
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    engine::GLView::setGLContextAttrs(attrs);
}

bool GameApplication::applicationDidFinishLaunching() {
    engine::Director& director = engine::director();
    // A view already set is kept; the calls below need one in place.
    if (director.view() == nullptr) director.setView(engine::GLView::create("Dalewick"));
    director.setAnimationInterval(1.0f / 60.0f);
    director.view()->setDesignResolutionSize(engine::kDesignSize.width, engine::kDesignSize.height,
                                             engine::ResolutionPolicy::ExactFit);
    director.setProjection(engine::Projection::TwoD);
    director.runWithScene(gFirstScene != nullptr ? gFirstScene() : MainScene::createScene());
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    engine::director().stopAnimation();
}

void GameApplication::applicationWillEnterForeground() {
    engine::director().startAnimation();
}

std::unique_ptr<GameApplication> nativeInit() {
    engine::log("main", "Dalewick native start-up");
    return std::make_unique<GameApplication>();
}

std::vector<std::string> assetSearchPath(const std::optional<std::string>& overrideFolder) {
    std::vector<std::string> folders;
    // Comes before the pack so that its files win; an empty name counts as none.
    if (overrideFolder && !overrideFolder->empty()) folders.push_back(*overrideFolder);
    folders.emplace_back(DALEWICK_PACK_DIR);
    return folders;
}

}  // namespace dalewick
