/*
 * Checks the loading screen from its build to the scene it leaves for. Each test puts the screen
 * into the headless engine, runs a chosen number of frames and reads the outcome from the recorded
 * host calls, the recorded replacements and the scene's static countdown. Ticks are counted
 * through the showAdmobInterstitial calls. The countdown is driven along three routes: to its end,
 * cut short by a closed interstitial, and halted by a touch or by the background. Host answers and
 * static values must be set after a restart, because a restart replaces the host and resets the
 * flags.
 */
#include "scenes/navigation/loading_scene.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <set>
#include <utility>

#include "app/game_application.h"
#include "engine/random.h"
#include "navigation_fixture.h"

namespace dalewick::testing {
namespace {

// The screen's four sprites, all at z 0, in the order they are added.
enum Part { kBackground, kTitle, kBarFrame, kProgressBar };

// Seconds per countdown tick. A frame is 1/60 s, so three frames hold five ticks and 720 frames
// hold 1200.
constexpr float kTick = 0.01f;
// Share of the bar gained per tick, about 1/1200. The tests compare floats exactly, so regrouping
// this product could change the last bits and fail them.
constexpr float kStep = (1.0f / 12.0f) * kTick;

// Finds the sprites by their place among the layer's children, so adding or reordering a child of
// the screen means changing Part as well.
class LoadingSceneTest : public NavigationTest {
  protected:
    void open() { run(LoadingScene::createScene()); }

    // Takes the layer as an argument so that a layer which was created but never run can be
    // examined too. The cast is unchecked: the child at that index must be a sprite.
    static engine::Sprite* part(engine::Node& layer, Part p) {
        return static_cast<engine::Sprite*>(layer.children().at(p).get());
    }
    engine::Sprite* part(Part p) { return part(*screen(), p); }
    std::size_t ticks() { return hostCalls().count("showAdmobInterstitial"); }
    // Expects one replacement since the list was last cleared; a second request fails here as
    // surely as none. The assertion ends this helper only, and the calling test goes on.
    void expectLeftFor(std::string_view to, engine::TransitionKind kind, float duration) {
        ASSERT_EQ(replacements_.size(), 1u);
        EXPECT_EQ(replacements_[0].to, to);
        EXPECT_EQ(replacements_[0].kind, kind);
        EXPECT_FLOAT_EQ(replacements_[0].duration, duration);
    }
};

TEST_F(LoadingSceneTest, BuildAsksForAnInterstitialAndLeavesTheBannerAlone) {
    // A leftover value from an earlier visit; the build must set it back to 12.
    LoadingScene::currentTime = 3.0f;
    open();
    EXPECT_EQ(screen()->className(), "LoadingScene");
    EXPECT_EQ(LoadingScene::currentTime, 12.0f);
    // A log of exactly one entry also proves that no banner call was made.
    ASSERT_EQ(hostCalls().log().size(), 1u);
    EXPECT_EQ(hostCalls().log()[0].name, "requestNewInterstitial");

    engine::Sprite* bar = part(kProgressBar);
    // Anchored at its left edge, the bar grows to the right as scaleX rises from 0.
    EXPECT_EQ(bar->anchorPoint(), (engine::Vec2{0.0f, 0.5f}));
    EXPECT_EQ(bar->position(), (engine::Vec2{274.14f, 131.31f}));
    EXPECT_EQ(bar->scaleX(), 0.0f);
    EXPECT_EQ(bar->scaleY(), 1.0f);
    EXPECT_EQ(part(kBackground)->position(), (engine::Vec2{480.0f, 320.0f}));
    EXPECT_EQ(part(kBarFrame)->textureFile(), "loading scene/bar/bgBar.png");
    EXPECT_EQ(part(kBarFrame)->position(), (engine::Vec2{480.0f, 131.31f}));
}

TEST_F(LoadingSceneTest, BackgroundTakesTheFirstRandomNumberAndTheBarTheSecond) {
    auto name = [](const char* pattern, int n) {
        char file[64];
        std::snprintf(file, sizeof file, pattern, n);
        return std::string(file);
    };
    std::set<std::pair<int, int>> seen;
    for (std::uint32_t seed = 1; seed <= 100; ++seed) {
        // Seeding twice with the same number replays the sequence: the first pass reads the two
        // numbers to expect, the second lets the screen draw them itself. Swapping the two draws
        // in the screen would fail wherever the numbers differ.
        engine::seedRandom(seed);
        const int first = engine::randomInt(1, 6);
        const int second = engine::randomInt(1, 6);
        engine::seedRandom(seed);
        auto layer = LoadingScene::create();
        ASSERT_TRUE(layer);
        EXPECT_EQ(part(*layer, kBackground)->textureFile(), name("loading scene/bg/%d.png", first));
        EXPECT_EQ(part(*layer, kProgressBar)->textureFile(),
                  name("loading scene/bar/%d.png", second));
        seen.insert({first, second});
    }
    // Any background can come with any bar.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](auto& p) { return p.first != p.second; }));
    // There are 36 possible pairs. More than 20 of them in 100 seeds rules out a bar tied to its
    // background, which could give 6 at most.
    EXPECT_GT(seen.size(), 20u);
}

TEST_F(LoadingSceneTest, CountdownRunsTwelveHundredTicksAndLeavesOnTheNext) {
    open();
    float time = 12.0f;
    float progress = 0.0f;
    float lastScale = 0.0f;
    // Repeats the countdown's own float additions and subtractions, since 1200 rounded steps do
    // not land exactly on 0 and 1. The scale is taken before the step is added, so the bar shows
    // one step less than the progress: 1199 steps after 1200 ticks, about 0.9992.
    for (int i = 0; i < 1200; ++i) {
        lastScale = progress;
        progress = progress + kStep;
        time = time - kTick;
    }

    frames(720);
    EXPECT_EQ(ticks(), 1200u);
    EXPECT_EQ(LoadingScene::currentTime, time);
    // Rounding leaves the time slightly below zero after tick 1200, yet the screen is still there;
    // leaving is left to the following tick.
    EXPECT_LT(LoadingScene::currentTime, 0.0f);
    EXPECT_GT(LoadingScene::currentTime, -0.001f);
    EXPECT_EQ(part(kProgressBar)->scaleX(), lastScale);
    EXPECT_GT(lastScale, 0.999f);
    EXPECT_LT(lastScale, 1.0f);
    EXPECT_TRUE(replacements_.empty());

    frames(1);  // frame 721: tick 1201
    // Tick 1201 leaves without another interstitial call, so the count stays at 1200.
    EXPECT_EQ(ticks(), 1200u);
    expectLeftFor("SelectionScene", engine::TransitionKind::None, 0.0f);
    frames(1);
    EXPECT_EQ(screen()->className(), "SelectionScene");
    EXPECT_EQ(director().transition(), nullptr);
}

// A closed interstitial is noticed inside a tick, after that tick has made its host call and
// lowered the time. With one open frame, frame 1 runs tick 1 and frame 2 runs tick 2, which
// leaves; tick 3 would fall in the same frame and must be dropped.
TEST_F(LoadingSceneTest, ClosedInterstitialLeavesAtOnceWithoutAnotherTick) {
    struct Case {
        const char* name;
        std::uint64_t openFrames;  // frames before the host says closed
        std::size_t ticksBeforeLeaving;
    };
    // Frame 1 holds one tick, frame 2 two: the second of those must not run.
    const std::array<Case, 2> cases{{{"closed from the start", 0, 1}, {"closed in frame 2", 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        open();
        frames(c.openFrames);
        hostCalls().setInterstitialClosed(true);
        frames(1);
        EXPECT_EQ(ticks(), c.ticksBeforeLeaving);
        EXPECT_EQ(hostCalls().count("isInterstialClosed"), c.ticksBeforeLeaving);
        expectLeftFor("SelectionScene", engine::TransitionKind::None, 0.0f);
        float time = 12.0f;
        float scale = 0.0f;
        for (std::size_t i = 0; i < c.ticksBeforeLeaving; ++i) {
            time -= kTick;
            // The bar trails by one step: it is still 0 after one tick and at one step after two.
            if (i + 1 < c.ticksBeforeLeaving) scale += kStep;
        }
        EXPECT_EQ(LoadingScene::currentTime, time);
        EXPECT_EQ(part(kProgressBar)->scaleX(), scale);
        // Further frames must bring neither ticks nor a second replacement.
        frames(5);
        EXPECT_EQ(ticks(), c.ticksBeforeLeaving);
        EXPECT_EQ(replacements_.size(), 1u);
    }
}

TEST_F(LoadingSceneTest, HostWithoutTheAnswerRunsTheFullCountdown) {
    // The host is set to closed but cannot be asked, so the missing answer has to count as not
    // closed.
    hostCalls().setMissing("isInterstialClosed", true);
    hostCalls().setInterstitialClosed(true);
    open();
    frames(720);
    EXPECT_TRUE(replacements_.empty());
    EXPECT_EQ(ticks(), 1200u);
    frames(1);
    expectLeftFor("SelectionScene", engine::TransitionKind::None, 0.0f);
}

TEST_F(LoadingSceneTest, FingerOrBackgroundHaltsTheCountdownUntilReleased) {
    struct Case {
        const char* name;
        std::function<void(engine::HeadlessRuntime&)> hold;
        std::function<void(engine::HeadlessRuntime&)> release;
    };
    const std::array<Case, 2> cases{{
        {"finger",
         [](auto& rt) {
             rt.touch(engine::TouchPhase::Began, {480, 320});
         },
         [](auto& rt) {
             rt.touch(engine::TouchPhase::Ended, {480, 320});
         }},
        {"background", [](auto& rt) { rt.enterBackground(); },
         [](auto& rt) { rt.enterForeground(); }},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // The application object turns background and foreground into engine calls.
        GameApplication app;
        ASSERT_TRUE(runtime().launch(app));
        director().replaceScene(LoadingScene::createScene());
        frames(1);
        ASSERT_EQ(screen()->className(), "LoadingScene");
        // Drops the replacement that brought the loading screen in, because expectLeftFor wants
        // exactly one entry.
        replacements_.clear();
        frames(99);
        const float time = LoadingScene::currentTime;
        const std::size_t before = ticks();
        const float titleScale = part(kTitle)->scale();
        const float barScale = part(kProgressBar)->scaleX();

        c.hold(runtime());
        // Five seconds held. Time, ticks, title pulse and bar must all stand still.
        frames(300);
        EXPECT_EQ(LoadingScene::currentTime, time);
        EXPECT_EQ(ticks(), before);
        EXPECT_EQ(part(kTitle)->scale(), titleScale);
        EXPECT_EQ(part(kProgressBar)->scaleX(), barScale);

        c.release(runtime());
        EXPECT_FALSE(director().isPaused());
        // The time held does not count: 721 running frames in all.
        frames(620);
        EXPECT_TRUE(replacements_.empty());
        frames(1);
        expectLeftFor("SelectionScene", engine::TransitionKind::None, 0.0f);
    }
}

// A cancelled touch does not resume the director, but the end of any later touch does. The single
// tick after the tap shows that the 30 paused frames were not saved up and run at once.
TEST_F(LoadingSceneTest, CancelledTouchLeavesThePauseUntilATouchEnds) {
    open();
    runtime().touch(engine::TouchPhase::Began, {100, 100});
    EXPECT_TRUE(director().isPaused());
    runtime().touch(engine::TouchPhase::Cancelled, {100, 100});
    EXPECT_TRUE(director().isPaused());
    frames(30);
    EXPECT_EQ(ticks(), 0u);
    tap({100, 100});
    EXPECT_FALSE(director().isPaused());
    frames(1);
    EXPECT_EQ(ticks(), 1u);
}

TEST_F(LoadingSceneTest, FingerDownAsTheScreenLeavesDoesNotFreezeTheNextOne) {
    open();
    // Frame 721 asks for the replacement, and frame 722 carries it out.
    frames(721);
    ASSERT_EQ(replacements_.size(), 1u);
    // The replacement is taken up in the next frame; a touch lands just before it.
    runtime().touch(engine::TouchPhase::Began, {480, 320});
    frames(1);
    EXPECT_EQ(screen()->className(), "SelectionScene");
    EXPECT_FALSE(director().isPaused());
    runtime().touch(engine::TouchPhase::Ended, {480, 320});
    EXPECT_FALSE(director().isPaused());
}

// Number 2 leads to the melon screen with a cross-fade, and the other numbers tried lead to the
// map without a transition. The closed interstitial makes the screen leave on its first tick,
// which saves running the countdown for each case.
TEST_F(LoadingSceneTest, SceneNumberChoosesTheNextScreen) {
    struct Case {
        int sceneNum;
        std::string_view to;
        engine::TransitionKind kind;
        float duration;
    };
    // clang-format off
    const std::array<Case, 4> cases{{
        {1, "SelectionScene", engine::TransitionKind::None, 0.0f},
        {2, "WaterMelonScene", engine::TransitionKind::CrossFade, 0.5f},
        // Values nothing stores still lead somewhere: to the map.
        {0, "SelectionScene", engine::TransitionKind::None, 0.0f},
        {3, "SelectionScene", engine::TransitionKind::None, 0.0f},
    }};
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sceneNum);
        restart();
        LoadingScene::sceneNum = c.sceneNum;
        hostCalls().setInterstitialClosed(true);
        open();
        frames(1);
        expectLeftFor(c.to, c.kind, c.duration);
        frames(1);
        EXPECT_EQ(screen()->className(), c.to);
        const engine::TransitionState* t = director().transition();
        if (c.kind == engine::TransitionKind::None) {
            EXPECT_EQ(t, nullptr);
        } else {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->kind, c.kind);
            EXPECT_FLOAT_EQ(t->duration, c.duration);
        }
    }
}

}  // namespace
}  // namespace dalewick::testing
