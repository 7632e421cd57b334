/*
 * Tests how the director changes scenes and ends, and with it the headless runtime, the view and
 * the audio front. A scene given to replaceScene only waits; the next frame puts it in place or
 * starts a transition, during which both scenes are stepped. Tests therefore look at the state
 * before and after each frames call. Those outside the fixture make their own runtime or view,
 * because they are about how these are created, nested and destroyed.
 */
#include <algorithm>

#include "core_fixture.h"

namespace {

using coretest::CoreTest;
using engine::TransitionKind;

// A scene that reports when it is freed and counts its enters and exits.
class WatchedScene : public engine::Scene {
  public:
    // The counter is optional; without one the scene only counts its enters and exits.
    explicit WatchedScene(int* freed = nullptr) : freed_(freed) {}
    ~WatchedScene() override {
        if (freed_) ++*freed_;
    }
    void onEnter() override {
        // The base class enters first and, in onExit, leaves last, so the counts change while the
        // scene is entered.
        Scene::onEnter();
        ++enters;
    }
    void onExit() override {
        ++exits;
        Scene::onExit();
    }
    int enters = 0;
    int exits = 0;

  private:
    int* freed_;
};

class DirectorTest : public CoreTest {};

TEST_F(DirectorTest, AReplacementTakesEffectAtTheStartOfTheNextFrame) {
    std::vector<std::string> requested;
    // The signal comes with the request itself, not with the change of scene, so two entries are
    // there before the second scene runs.
    dir().replaceRequested.connect([&](const engine::Scene&, TransitionKind k, float d) {
        requested.push_back(std::string(engine::transitionKindName(k)) + " " + std::to_string(d));
    });
    int freedOld = 0;
    auto first = std::make_unique<WatchedScene>(&freedOld);
    WatchedScene* a = first.get();
    dir().replaceScene(std::move(first));
    frames(1);
    EXPECT_EQ(dir().runningScene(), a);
    EXPECT_EQ(a->enters, 1);

    int freedB = 0;
    auto second = std::make_unique<WatchedScene>(&freedB);
    WatchedScene* b = second.get();
    dir().replaceScene(std::move(second));
    EXPECT_EQ(requested.size(), 2u);
    // The request alone changes nothing: a goes on running until the next frame begins.
    EXPECT_EQ(dir().runningScene(), a);
    EXPECT_TRUE(dir().hasPendingScene());
    frames(1);
    EXPECT_EQ(dir().runningScene(), b);
    // With no transition under way the running and the active scene are the same.
    EXPECT_EQ(dir().activeScene(), b);
    EXPECT_EQ(freedOld, 1);
    EXPECT_EQ(freedB, 0);
    // Without further arguments a replacement has no transition and no duration. std::to_string
    // writes six decimals.
    EXPECT_EQ(requested.front(), "none 0.000000");
}

TEST_F(DirectorTest, ALaterRequestTakesThePlaceOfAnEarlierOne) {
    int freedEarlier = 0;
    dir().replaceScene(std::make_unique<WatchedScene>(&freedEarlier));
    auto later = engine::Scene::create();
    engine::Scene* l = later.get();
    dir().replaceScene(std::move(later));
    frames(1);
    // The scene that was replaced while waiting is freed and does not become the running one.
    EXPECT_EQ(freedEarlier, 1);
    EXPECT_EQ(dir().runningScene(), l);
}

TEST_F(DirectorTest, ATransitionRunsBothScenesForItsDurationThenDropsTheOldOne) {
    engine::Node* oldNode = addNode({0, 0});
    oldNode->runAction(engine::moveTo(1.0, {60, 0}));
    int freedNew = 0;
    auto next = std::make_unique<WatchedScene>(&freedNew);
    WatchedScene* incoming = next.get();
    auto n = engine::Node::create();
    engine::Node* newNode = incoming->addChild(std::move(n));
    // Started before the scene is on show. It uses up no time until the scene enters, so both
    // nodes can be compared frame by frame below.
    newNode->runAction(engine::moveTo(1.0, {60, 0}));
    dir().replaceScene(std::move(next), TransitionKind::ProgressVertical, 0.5f);
    EXPECT_EQ(dir().transition(), nullptr);
    frames(1);
    const engine::TransitionState* t = dir().transition();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, TransitionKind::ProgressVertical);
    EXPECT_EQ(t->from, scene);
    EXPECT_EQ(t->to, incoming);
    // During a transition runningScene is still the old scene, while activeScene is already the
    // new one, which has been entered.
    EXPECT_EQ(dir().runningScene(), scene);
    EXPECT_EQ(dir().activeScene(), incoming);
    EXPECT_EQ(incoming->enters, 1);

    // A request during the transition waits until it is over.
    auto third = engine::Scene::create();
    engine::Scene* after = third.get();
    // With the first frame this makes 15, or 0.25 s of the 0.5 s.
    frames(14);
    EXPECT_NEAR(dir().transition()->progress(), 0.5f, 1e-4f);
    dir().replaceScene(std::move(third));
    frames(14);
    ASSERT_NE(dir().transition(), nullptr);
    // After 29 frames both nodes have moved 29 units, so both scenes were stepped in every frame,
    // including the one that started the transition.
    EXPECT_NEAR(oldNode->position().x, 29.0f, 1e-3f);
    EXPECT_NEAR(newNode->position().x, 29.0f, 1e-3f);
    frames(1);  // frame 30: 0.5 s have passed
    EXPECT_EQ(dir().transition(), nullptr);
    EXPECT_EQ(dir().runningScene(), incoming);
    // The new scene goes from incoming to running without leaving and entering again.
    EXPECT_EQ(incoming->exits, 0);
    EXPECT_TRUE(dir().hasPendingScene());
    // The waiting request is taken up one frame after the transition ends, not in the frame that
    // ends it.
    frames(1);
    EXPECT_EQ(dir().runningScene(), after);
    EXPECT_EQ(freedNew, 1);
}

TEST_F(DirectorTest, TransitionNamesAndProgress) {
    const std::pair<TransitionKind, const char*> names[] = {
        {TransitionKind::None, "none"},
        {TransitionKind::ProgressVertical, "progressVertical"},
        {TransitionKind::CrossFade, "crossFade"},
        {TransitionKind::FadeTilesBottomLeft, "fadeTilesBottomLeft"},
    };
    for (auto [kind, name] : names) EXPECT_EQ(engine::transitionKindName(kind), name);
    engine::TransitionState s;
    // A state that has not been filled in counts as finished.
    EXPECT_EQ(s.progress(), 1.0f);
    s.duration = 0.5f;
    // More time than the duration is held at 1: 0.75 / 0.5 would be 1.5.
    s.elapsed = 0.75;
    EXPECT_EQ(s.progress(), 1.0f);
    s.elapsed = 0.125;
    EXPECT_EQ(s.progress(), 0.25f);
}

TEST_F(DirectorTest, EndIsSignalledOnceAndStopsTheRuntime) {
    int ended = 0;
    dir().ended.connect([&] { ++ended; });
    dir().end();
    // The second call has no effect, and the signal is not sent again.
    dir().end();
    EXPECT_TRUE(dir().hasEnded());
    EXPECT_EQ(ended, 1);
    // Once the director has ended, the runtime steps no frames, however many are asked for.
    rt.runFrames(10);
    EXPECT_EQ(rt.frames(), 0u);
}

TEST_F(DirectorTest, RuntimeClockAndView) {
    rt.advance(1.0);
    EXPECT_EQ(rt.frames(), 60u);
    // Far less than a sixtieth of a second still brings a whole frame, while advancing by zero
    // below brings none.
    rt.advance(0.001);
    EXPECT_EQ(rt.frames(), 61u);
    rt.advance(0.0);
    EXPECT_EQ(rt.frames(), 61u);
    ASSERT_NE(dir().view(), nullptr);
    EXPECT_EQ(dir().visibleSize(), (engine::Size{960, 640}));
    EXPECT_EQ(dir().view()->resolutionPolicy(), engine::ResolutionPolicy::ExactFit);
}

TEST(GLViewTest, WindowPixelsMapToViewCoordinates) {
    // The design size is 960 by 640 throughout. In a window of 1920 by 640, ExactFit stretches x
    // alone, ShowAll keeps scale 1 with bars of 480 pixels at the sides, so pixel 960 is view x
    // 480, and NoBorder scales by 2, so only 320 of the 640 units in height are visible, starting
    // at 160.
    const struct {
        engine::Size frame;
        engine::ResolutionPolicy policy;
        engine::Vec2 pixel, view;
        engine::Size visible;
    } cases[] = {
        {{960, 640}, engine::ResolutionPolicy::ExactFit, {100, 40}, {100, 40}, {960, 640}},
        {{1920, 1280}, engine::ResolutionPolicy::ExactFit, {100, 40}, {50, 20}, {960, 640}},
        {{1920, 640}, engine::ResolutionPolicy::ExactFit, {1920, 640}, {960, 640}, {960, 640}},
        {{1920, 640}, engine::ResolutionPolicy::ShowAll, {960, 0}, {480, 0}, {960, 640}},
        {{1920, 640}, engine::ResolutionPolicy::NoBorder, {0, 0}, {0, 160}, {960, 320}},
    };
    for (const auto& c : cases) {
        engine::GLView view("v", c.frame);
        view.setDesignResolutionSize(960, 640, c.policy);
        EXPECT_EQ(view.frameToView(c.pixel), c.view) << c.frame.width << "x" << c.frame.height;
        EXPECT_EQ(view.visibleSize(), c.visible);
    }
    engine::GLView view("v");
    view.setDesignResolutionSize(0, 640, engine::ResolutionPolicy::ExactFit);  // refused
    // A size of zero is not taken over, and the view keeps the size it was made with.
    EXPECT_EQ(view.designResolutionSize(), (engine::Size{960, 640}));
}

TEST(DirectorDeathTest, DirectorWithoutOneIsAClearError) {
    // The call has to end the process with this message. Where death tests are not supported the
    // check is left out.
    EXPECT_DEATH_IF_SUPPORTED(engine::director(), "no director");
}

TEST(HeadlessRuntimeTest, EachRuntimeIsFreshAndSeedsRandom) {
    std::vector<int> first, second;
    std::vector<float> firstF, secondF;
    for (auto [out, outF] : {std::pair{&first, &firstF}, std::pair{&second, &secondF}}) {
        // Both passes use the seed 42 and draw in the same order, so both must give the same
        // numbers.
        engine::HeadlessRuntime rt({{}, 42, false});
        for (int i = 0; i < 20; ++i) out->push_back(engine::randomInt(1, 6));
        for (int i = 0; i < 1000; ++i) outF->push_back(engine::randomFloat01());
        EXPECT_EQ(rt.director().frameCount(), 0u);
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(firstF, secondF);
    // Floats stay below 1, while the integers checked next include both ends of their range.
    EXPECT_TRUE(std::all_of(firstF.begin(), firstF.end(), [](float v) { return v >= 0 && v < 1; }));
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](int v) { return v >= 1 && v <= 6; }));
    // Both runtimes are gone by now, so randomInt also has to work without one. If the range is
    // turned round, its first argument comes back.
    EXPECT_EQ(engine::randomInt(5, 5), 5);
    EXPECT_EQ(engine::randomInt(9, 2), 9);
}

TEST(HeadlessRuntimeTest, AnInnerRuntimeHandsTheOuterDirectorBack) {
    engine::HeadlessRuntime outer;
    {
        engine::HeadlessRuntime inner;
        EXPECT_EQ(&engine::director(), &inner.director());
    }
    EXPECT_EQ(&engine::director(), &outer.director());
    // Out of order: the outer goes first, then the inner leaves no director behind.
    auto a = std::make_unique<engine::HeadlessRuntime>();
    auto b = std::make_unique<engine::HeadlessRuntime>();
    // The older runtime goes while the newer one is current, which must not change the current
    // director.
    a.reset();
    EXPECT_EQ(&engine::director(), &b->director());
    b.reset();
    // When b goes, the director from before it was a's, which no longer exists, so the one still
    // alive, outer's, has to come back.
    EXPECT_EQ(&engine::director(), &outer.director());
}

TEST(AudioTest, EveryCallIsForwardedAndEmitted) {
    engine::HeadlessRuntime rt;
    engine::Audio& audio = rt.director().audio();
    std::vector<std::string> seen;
    audio.events.connect([&](const engine::SoundEvent& e) {
        // Each event becomes "op file id", so the checks below can compare plain text.
        seen.push_back(std::to_string(int(e.op)) + " " + std::string(e.file) + " " +
                       std::to_string(e.id));
    });
    const std::uint32_t loop = audio.playEffect("Sounds/Rub 2.mp3", true);
    const std::uint32_t once = audio.playEffect("Sounds/click.mp3");
    EXPECT_NE(loop, 0u);
    EXPECT_NE(once, loop);
    EXPECT_TRUE(rt.audio().isPlaying(loop));
    // An effect that does not loop is not reported as playing, though it has an id of its own.
    EXPECT_FALSE(rt.audio().isPlaying(once));
    audio.stopEffect(loop);
    EXPECT_TRUE(rt.audio().loopingEffects().empty());
    audio.playEffect("Sounds/Rub 2.mp3", true);
    audio.stopAllEffects();
    EXPECT_TRUE(rt.audio().loopingEffects().empty());
    audio.playBackgroundMusic("Sounds/background music.mp3");
    audio.setBackgroundMusicVolume(0.5f);
    EXPECT_EQ(rt.audio().music(), "Sounds/background music.mp3");
    EXPECT_EQ(rt.audio().musicVolume(), 0.5f);
    // One event for each call that changes something: three plays, one stop, one stop of all, the
    // music and its volume.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0], "0 Sounds/Rub 2.mp3 " + std::to_string(loop));
    // A stop carries only the id. The file is empty, which leaves the two spaces.
    EXPECT_EQ(seen[2], "1  " + std::to_string(loop));
}

}  // namespace
