// Start-up as the platform runs it: native initialisation, GL attributes, launching finished,
// background and foreground.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_application.h"
#include "engine/director.h"
#include "engine/headless.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/view.h"
#include "scenes/screens.h"

namespace {

// Drives start-up on a headless runtime and checks what it leaves in the director, the view and
// the log. Each start-up test makes the runtime first, then the application with nativeInit; the
// later two go on to launch it. The screen is identified by screenOf, which takes the first child
// of the scene with a class name and gives an empty string when there is no scene or no such
// child.
std::string screenOf(const engine::Scene* scene) {
    if (scene == nullptr) return "";
    for (const auto& child : scene->children())
        if (!child->className().empty()) return child->className();
    return "";
}

TEST(StartUpTest, NativeInitWritesOneLineUnderMainAndMakesTheApplication) {
    engine::HeadlessRuntime runtime({{DALEWICK_PACK_DIR}, 1, false});
    std::vector<std::pair<std::string, std::string>> lines;
    // The callback receives string views and stores copies as strings, so the lines can still be
    // read after the call that logged them.
    const auto id = engine::logSignal().connect(
        [&](std::string_view tag, std::string_view text) { lines.emplace_back(tag, text); });
    auto app = dalewick::nativeInit();
    // Disconnected at once, so that only lines from nativeInit are counted and the signal does not
    // keep a callback that refers to a local vector.
    engine::logSignal().disconnect(id);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(engine::Application::instance(), app.get());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, "main");
    EXPECT_FALSE(lines[0].second.empty());
}

// Launching keeps a view the platform made and makes one titled "Dalewick" when there is none.
TEST(StartUpTest, LaunchingSetsUpTheViewAndRunsTheMainMenu) {
    for (const bool platformView : {true, false}) {
        SCOPED_TRACE(platformView ? "platform view" : "no view");
        engine::HeadlessRuntime runtime({{DALEWICK_PACK_DIR}, 1, false});
        engine::Director& director = runtime.director();
        // The runtime comes with a view of its own, titled "headless"; removing it forces the
        // launch to make one.
        if (!platformView) director.setView(nullptr);
        // These three settings are deliberately unlike the expected ones, so the checks below pass
        // only if start-up really sets them and not because a default happens to match.
        engine::GLView::setGLContextAttrs({1, 1, 1, 1, 1, 1});
        director.setAnimationInterval(0.5f);
        director.setProjection(engine::Projection::ThreeD);
        auto app = dalewick::nativeInit();

        ASSERT_TRUE(runtime.launch(*app));

        const engine::GLContextAttrs attrs = engine::GLView::glContextAttrs();
        EXPECT_EQ((std::vector<int>{attrs.red, attrs.green, attrs.blue, attrs.alpha, attrs.depth,
                                    attrs.stencil}),
                  (std::vector<int>{8, 8, 8, 8, 24, 8}));
        ASSERT_NE(director.view(), nullptr);
        EXPECT_EQ(director.view()->title(), platformView ? "headless" : "Dalewick");
        EXPECT_EQ(director.animationInterval(), 1.0f / 60.0f);
        EXPECT_EQ(director.view()->designResolutionSize(), (engine::Size{960, 640}));
        EXPECT_EQ(director.view()->resolutionPolicy(), engine::ResolutionPolicy::ExactFit);
        EXPECT_EQ(director.projection(), engine::Projection::TwoD);
        EXPECT_EQ(director.visibleSize(), (engine::Size{960, 640}));
        EXPECT_EQ(screenOf(director.runningScene()), "MainScene");
        // The first screen is shown directly, with no transition still running after the launch.
        EXPECT_EQ(director.transition(), nullptr);
    }
}

TEST(StartUpTest, BackgroundStopsTheLoopAndForegroundRestartsIt) {
    engine::HeadlessRuntime runtime({{DALEWICK_PACK_DIR}, 1, false});
    auto app = dalewick::nativeInit();
    ASSERT_TRUE(runtime.launch(*app));
    engine::Director& director = runtime.director();
    const auto flags = dalewick::progressFlags();
    // The flag's value is an untyped pointer, so this cast relies on the first entry of
    // progressFlags being a bool.
    const bool gameStart = *static_cast<bool*>(flags[0].value);

    app->applicationDidEnterBackground();
    EXPECT_FALSE(director.isAnimating());
    // Stopping the loop and pausing are separate states: going to the background ends the
    // animation without marking the director as paused.
    EXPECT_FALSE(director.isPaused());
    app->applicationWillEnterForeground();
    EXPECT_TRUE(director.isAnimating());
    // Compared with the value read before, since the round trip must not alter progress.
    EXPECT_EQ(*static_cast<bool*>(flags[0].value), gameStart);
}

TEST(StartUpTest, AssetSearchPathPutsTheOverrideFirst) {
    EXPECT_EQ(dalewick::assetSearchPath(std::nullopt), std::vector<std::string>{DALEWICK_PACK_DIR});
    // The override is added in front and the built-in folder stays in the list behind it.
    EXPECT_EQ(dalewick::assetSearchPath(std::string("my pack")),
              (std::vector<std::string>{"my pack", DALEWICK_PACK_DIR}));
}

}  // namespace
