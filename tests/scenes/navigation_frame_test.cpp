// What the three navigation screens share: keys, touch swallowing, and the road between them.
#include <array>

#include "app/game_application.h"
#include "engine/events.h"
#include "navigation_fixture.h"
#include "scenes/navigation/loading_scene.h"
#include "scenes/navigation/main_scene.h"
#include "scenes/navigation/selection_scene.h"

namespace dalewick::testing {
namespace {

// A navigation screen with its factory; swallows tells whether its layer keeps touches from
// listeners below it.
struct Screen {
    std::string_view name;
    SceneFactory create;
    bool swallows;
};
const std::array<Screen, 3> kScreens{{
    {"MainScene", &MainScene::createScene, true},
    {"LoadingScene", &LoadingScene::createScene, false},
    {"SelectionScene", &SelectionScene::createScene, false},
}};

using NavigationFrameTest = NavigationTest;

// Each pairing of screen and key gets a fresh engine, so the counts stand for one key release. The
// log line is the same for the menu and space keys, while the dialogue is asked of the host for
// the back key alone. No key leaves the screen by itself.
TEST_F(NavigationFrameTest, BackKeyAsksForTheExitDialogueAndEveryKeyIsLogged) {
    struct Key {
        int code;
        std::size_t dialogues;
    };
    const std::array<Key, 3> keys{
        {{engine::keycode::kBack, 1}, {engine::keycode::kMenu, 0}, {engine::keycode::kSpace, 0}}};
    for (const Screen& s : kScreens) {
        for (const Key& k : keys) {
            SCOPED_TRACE(::testing::Message() << s.name << ", key " << k.code);
            restart();
            run(s.create());
            runtime().keyReleased(k.code);
            EXPECT_EQ(hostCalls().count("showExitDialogue"), k.dialogues);
            EXPECT_EQ(countLog("You pressed back button"), 1u);
            EXPECT_TRUE(replacements_.empty());
            EXPECT_EQ(screen()->className(), s.name);
        }
    }
}

TEST_F(NavigationFrameTest, BannerIsShownExceptOnTheLoadingScreen) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.name);
        restart();
        run(s.create());
        const bool loading = s.name == "LoadingScene";
        EXPECT_EQ(hostCalls().count("showAddBanner"), loading ? 0u : 1u);
        // Zero on the loading screen as well: it neither shows the banner nor hides one that is
        // already up.
        EXPECT_EQ(hostCalls().count("hideAddBanner"), 0u);
    }
}

TEST_F(NavigationFrameTest, OnlyTheMainMenuSwallowsTouches) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.name);
        restart();
        run(s.create());
        // A listener drawn below the screen's layer is asked after it.
        auto* below = director().activeScene()->addChild(engine::Node::create(), -1);
        int seen = 0;
        engine::TouchListener probe;
        // The probe counts the touches that get through to it. It holds a reference to seen, so
        // touches must be sent while this loop pass is still running.
        probe.onBegan = [&seen](const engine::Touch&) {
            ++seen;
            return true;
        };
        director().eventDispatcher().addTouchListener(below, std::move(probe));
        // A corner that no control covers.
        tap({950, 5});
        EXPECT_EQ(seen, s.swallows ? 0 : 1);
        // Shows that the chosen corner really hits no control that leads to another screen.
        EXPECT_TRUE(replacements_.empty());
    }
}

// Walks the whole road with real taps and the real application object, so it covers the joins
// between screens that the single-screen tests start from by hand.
TEST_F(NavigationFrameTest, NewGameRunsFromTheMenuThroughLoadingToTheMapAndHome) {
    GameApplication app;
    ASSERT_TRUE(runtime().launch(app));
    ASSERT_EQ(screen()->className(), "MainScene");
    // Set so that the clearing done by the play button can be seen below.
    boolFlag("GarageScene::GaragePlayed") = true;

    auto expectTransition = [&](engine::TransitionKind kind, float duration) {
        // Reads the transition in progress at this moment, so it has to be called right after the
        // frame that takes up the new scene.
        const engine::TransitionState* t = director().transition();
        if (kind == engine::TransitionKind::None) {
            EXPECT_EQ(t, nullptr);
            return;
        }
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->kind, kind);
        EXPECT_FLOAT_EQ(t->duration, duration);
    };

    tap(centreOf(*sprite("main/play-button.png")));
    frames(1);
    EXPECT_EQ(screen()->className(), "LoadingScene");
    expectTransition(engine::TransitionKind::ProgressVertical, 0.5f);
    EXPECT_FALSE(boolFlag("GarageScene::GaragePlayed"));
    EXPECT_TRUE(MainScene::gameStart);

    // Counting goes on during the transition; the screen leaves within 12.1 s.
    runtime().advance(12.1);
    EXPECT_EQ(screen()->className(), "SelectionScene");
    expectTransition(engine::TransitionKind::None, 0.0f);
    EXPECT_LT(LoadingScene::currentTime, 0.0f);

    tap(centreOf(*sprite("home.png")));
    frames(1);
    EXPECT_EQ(screen()->className(), "MainScene");
    expectTransition(engine::TransitionKind::FadeTilesBottomLeft, 0.5f);

    // Three entries, one for each change of screen; the launch into the main menu is not recorded
    // as a replacement.
    ASSERT_EQ(replacements_.size(), 3u);
    EXPECT_EQ(replacements_[0].to, "LoadingScene");
    EXPECT_EQ(replacements_[1].to, "SelectionScene");
    EXPECT_EQ(replacements_[2].to, "MainScene");
}

}  // namespace
}  // namespace dalewick::testing
