// The input routing every windowed backend shares: overlay first, touch ids, cancelling,
// background and window points.
#include "input_router.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/desktop.h"

namespace {

using engine::TouchPhase;
using engine::Vec2;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Takes touches that start in the strip above y 600 (design space) and the back key when asked.
class StripOverlay : public engine::DesktopOverlay {
  public:
    void draw(engine::OverlayCanvas&) override {}
    // Logs the call whether or not the touch is taken, so the log shows what the router offered
    // and not just what the overlay kept.
    bool handleTouch(TouchPhase phase, int id, Vec2 p) override {
        log.push_back(std::string(engine::touchPhaseName(phase)) + std::to_string(id));
        // Only a start can be refused. In design space kInStrip has y 630, above 600, and is
        // taken; kInGame has y 340 and is left to the game.
        return phase != TouchPhase::Began || p.y > 600.0f;
    }
    bool handleKeyReleased(int code) override {
        keys.push_back(code);
        return takesKeys;
    }
    std::vector<std::string> log;
    std::vector<int> keys;
    bool takesKeys = false;
};

// Counts the calls, so that a repeated enterBackground or enterForeground on the router shows up
// as a 2.
class CountingApp : public engine::Application {
  public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { ++backgrounds; }
    void applicationWillEnterForeground() override { ++foregrounds; }
    int backgrounds = 0;
    int foregrounds = 0;
};

class PauseCounter : public engine::RecordingAudioBackend {
  public:
    explicit PauseCounter(int& pauses, int& resumes) : pauses_(pauses), resumes_(resumes) {}
    void pauseAll() override { ++pauses_; }
    void resumeAll() override { ++resumes_; }

  private:
    // References to the fixture's counters: the backend itself is handed over to the audio in a
    // unique_ptr, and the test keeps no pointer to it.
    int& pauses_;
    int& resumes_;
};

class InputRouterTest : public coretest::CoreTest {
  protected:
    InputRouterTest() {
        engine::Node* whole = addNode({0, 0}, {960, 640});
        engine::TouchListener l;
        // record returns nothing, so the comma operator supplies the true that claims the touch.
        // Without it the listener would not get the later phases of that touch.
        l.onBegan = [this](const engine::Touch& t) { return record("began", t), true; };
        l.onMoved = [this](const engine::Touch& t) { record("moved", t); };
        l.onEnded = [this](const engine::Touch& t) { record("ended", t); };
        l.onCancelled = [this](const engine::Touch& t) { record("cancelled", t); };
        dir().eventDispatcher().addTouchListener(whole, std::move(l));
        dir().audio().setBackend(std::make_unique<PauseCounter>(pauses, resumes));
    }
    void record(const char* what, const engine::Touch& t) {
        game.push_back(what + std::to_string(t.id));
        // Kept from the latest event of any phase, so a test can check where the last one landed.
        lastGamePoint = t.location();
    }

    StripOverlay overlay;
    CountingApp app;
    // Declared after app and overlay because it is built from them, and members are constructed in
    // the order of their declaration.
    engine::InputRouter router{dir(), app, &overlay};
    std::vector<std::string> game;
    Vec2 lastGamePoint;
    int pauses = 0;
    int resumes = 0;
};

// View points have y down: y 10 is design y 630, inside the overlay's strip.
constexpr Vec2 kInStrip{100, 10};
// y 300 is design y 340, below the strip but inside the listener's node, which covers the whole
// 960 by 640.
constexpr Vec2 kInGame{100, 300};

TEST_F(InputRouterTest, ATouchStaysWithWhoeverTookItsStart) {
    // The overlay takes the start, so it also gets the move and the end, although both lie outside
    // its strip.
    router.touch(TouchPhase::Began, 1, kInStrip);
    router.touch(TouchPhase::Moved, 1, kInGame);
    router.touch(TouchPhase::Ended, 1, kInGame);
    EXPECT_THAT(overlay.log, ElementsAre("began1", "moved1", "ended1"));
    EXPECT_THAT(game, IsEmpty());

    overlay.log.clear();
    router.touch(TouchPhase::Began, 2, kInGame);
    router.touch(TouchPhase::Moved, 2, kInStrip);
    router.touch(TouchPhase::Ended, 2, kInStrip);
    // The overlay is asked about the start only.
    EXPECT_THAT(overlay.log, ElementsAre("began2"));
    EXPECT_THAT(game, ElementsAre("began2", "moved2", "ended2"));
    // The game sees design points: view y 10 becomes 640 - 10 = 630.
    EXPECT_FLOAT_EQ(lastGamePoint.y, 630.0f);
}

TEST_F(InputRouterTest, ARepeatedStartAndAnEndOfNoTouchAreDropped) {
    router.touch(TouchPhase::Began, 3, kInGame);
    // Id 3 is still down, so this start is dropped. Id 4 below never began, and the last move
    // comes after id 3 has ended.
    router.touch(TouchPhase::Began, 3, kInGame);
    router.touch(TouchPhase::Ended, 4, kInGame);
    router.touch(TouchPhase::Ended, 3, kInGame);
    router.touch(TouchPhase::Moved, 3, kInGame);
    EXPECT_THAT(game, ElementsAre("began3", "ended3"));
}

TEST_F(InputRouterTest, FingersTakeTheSmallestFreeIdAndTheMouseIsTouchZero) {
    // Platform finger ids can be any number. 7000 becomes touch 1 and 42 becomes touch 2; once
    // 7000 has ended, 1 is free again and goes to 99. Id 0 stays reserved for the mouse.
    router.finger(TouchPhase::Began, 7000, kInGame);
    router.finger(TouchPhase::Began, 42, kInGame);
    router.finger(TouchPhase::Ended, 7000, kInGame);
    router.finger(TouchPhase::Began, 99, kInGame);
    router.finger(TouchPhase::Moved, 12345, kInGame);  // never down
    router.finger(TouchPhase::Cancelled, 42, kInGame);
    router.mouseUp(kInGame);  // never pressed
    // A move with no button held makes no touch, so the first mouse event in the game's list is
    // the press below.
    router.mouseMoved(kInGame);
    router.mouseDown(kInGame);
    router.mouseMoved(kInGame);
    router.mouseUp(kInGame);
    EXPECT_THAT(game, ElementsAre("began1", "began2", "ended1", "began1", "cancelled2", "began0",
                                  "moved0", "ended0"));
    EXPECT_FALSE(router.mousePressed());
}

TEST_F(InputRouterTest, LostMouseAndBackgroundCancelEveryTouchOnce) {
    router.mouseDown(kInGame);
    router.mouseLost();
    // The first loss already cancelled touch 0, so the second has nothing left to cancel.
    router.mouseLost();
    EXPECT_THAT(game, ElementsAre("began0", "cancelled0"));

    game.clear();
    // Finger 5 becomes touch 1 and belongs to the overlay; finger 6 becomes touch 2 and belongs to
    // the game. Each side must get the cancel of its own touch only.
    router.finger(TouchPhase::Began, 5, kInStrip);
    router.finger(TouchPhase::Began, 6, kInGame);
    router.enterBackground();
    // The second call must change nothing: the app and the audio are told once, and no touch is
    // cancelled twice.
    router.enterBackground();
    // Every start is offered to the overlay; only the touch it took is cancelled there.
    EXPECT_THAT(overlay.log, ElementsAre("began0", "began1", "began2", "cancelled1"));
    EXPECT_THAT(game, ElementsAre("began2", "cancelled2"));
    EXPECT_TRUE(router.inBackground());
    EXPECT_EQ(app.backgrounds, 1);
    EXPECT_EQ(pauses, 1);
    // The cancelled fingers are forgotten: their ends do nothing, a new one is 1 again.
    router.finger(TouchPhase::Ended, 6, kInGame);
    router.enterForeground();
    router.enterForeground();
    EXPECT_EQ(app.foregrounds, 1);
    EXPECT_EQ(resumes, 1);
    router.finger(TouchPhase::Began, 8, kInGame);
    EXPECT_THAT(game, ElementsAre("began2", "cancelled2", "began1"));
}

TEST_F(InputRouterTest, KeysGoToTheOverlayFirst) {
    std::vector<int> gameKeys;
    dir().eventDispatcher().addKeyListener(scene, [&](int code) { gameKeys.push_back(code); });
    router.keyReleased(engine::keycode::kBack);
    overlay.takesKeys = true;
    router.keyReleased(engine::keycode::kBack);
    // The overlay is asked both times, but only the press it declined goes on to the game.
    EXPECT_THAT(overlay.keys, ElementsAre(6, 6));
    EXPECT_THAT(gameKeys, ElementsAre(6));
}

TEST_F(InputRouterTest, WindowPointsBecomeDesignPointsAtAnyWindowSize) {
    // clang-format off
    const struct { float w, h, x, y, viewX, viewY; } cases[] = {
        {960, 640, 480, 320, 480, 320},
        {1920, 1280, 1920, 1280, 960, 640},
        {480, 320, 120, 80, 240, 160},
        {1000, 500, 500, 0, 480, 0},
        {390, 844, 195, 844, 480, 640},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Each axis is scaled on its own, with no bars to keep the shape: in a 1000 by 500 window
        // x 500 gives 500 / 1000 * 960 = 480. y still points down here.
        const Vec2 v = router.viewPoint({c.x, c.y}, {c.w, c.h});
        EXPECT_FLOAT_EQ(v.x, c.viewX) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(v.y, c.viewY) << c.w << "x" << c.h;
        // The conversion also tells the view the window's size, so no separate resize call is
        // needed first.
        EXPECT_EQ(dir().view()->frameSize().width, c.w);
    }
}

}  // namespace
