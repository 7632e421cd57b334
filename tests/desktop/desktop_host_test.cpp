// The desktop host: what each bridge method does, and the panels it shows above the game.
#include "app/desktop_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/headless.h"

namespace {

using dalewick::DesktopHost;
using engine::TouchPhase;
using engine::Vec2;

// The fixture's host is built with these two links. The gate tests ask for them letter for letter,
// since the same text with one space added is refused.
constexpr const char* kDeveloper = "https://example.org/developer";
constexpr const char* kRating = "https://example.org/rating";

// Draws nothing and counts the shapes it is given, so 0 after a draw means the host had nothing to
// show. These two overrides are all that a concrete canvas has to supply.
class NullCanvas : public engine::OverlayCanvas {
  public:
    void fillRect(const engine::Rect&, engine::Color) override { ++shapes; }
    void fillPolygon(std::span<const Vec2>, engine::Color) override { ++shapes; }
    int shapes = 0;
};

// Each test gets a fresh host with ads on, a headless runtime whose director can be asked whether
// the game has ended, and a list of the links opened.
class DesktopHostTest : public ::testing::Test {
  protected:
    // This runs in host_'s initialiser, before opened_ is constructed. That works because the
    // lambda only stores this, and touches opened_ when a link is opened.
    DesktopHost::LinkOpener recorder() {
        return [this](const std::string& url) {
            opened_.push_back(url);
            return true;
        };
    }
    // The host with its stand-in ads, as --ads makes it.
    DesktopHost host_{{kDeveloper, kRating}, recorder(), true};
    // The host is not handed this runtime, yet its leave button ends this runtime's director,
    // which is how the exit tests see that the game was left.
    engine::HeadlessRuntime runtime_;
    std::vector<std::string> opened_;

    // Fails the test when the host does not know the method. It says nothing about whether a panel
    // or banner came up.
    void call(const host::MethodRef& m) { EXPECT_TRUE(host_.callVoid(m)); }
    // A press and release at one point. The result is whether the host took the press; if it did
    // not, the touch is the game's and no release is sent to the host.
    bool tap(Vec2 p, int id = 0) {
        const bool taken = host_.handleTouch(TouchPhase::Began, id, p);
        if (taken) host_.handleTouch(TouchPhase::Ended, id, p);
        return taken;
    }
    // Left as an optional, so comparing with false passes only for a real answer of false; a
    // method that is not found gives an empty optional, which equals neither value.
    std::optional<bool> closed() { return host_.callBool(host::kIsInterstialClosed); }
    static Vec2 centre(const engine::Rect& r) { return {r.midX(), r.midY()}; }
    // Taps the gate's numbers in the order asked for.
    void solveGate(std::size_t taps = DesktopHost::kGateTaskLength) {
        // Taps from the task's first number, so the gate must be open with no progress yet. The
        // copy stays valid through the last tap, which closes the gate. Passing fewer taps leaves
        // the gate part solved.
        const auto task = host_.gateTask();
        for (std::size_t i = 0; i < taps; ++i) tap(centre(host_.gateKey(task[i])));
    }
};

TEST_F(DesktopHostTest, WithoutAdsTheHostShowsNoBannerAndNoInterstitial) {
    // The third argument is left out here, which leaves ads off; the fixture's host_ passes true.
    DesktopHost plain{{kDeveloper, kRating}, recorder()};
    for (const host::MethodRef& m :
         {host::kShowAddBanner, host::kRequestNewInterstitial, host::kShowAdmobInterstitial}) {
        EXPECT_TRUE(plain.callVoid(m)) << m.name << " is there, it just shows nothing";
    }
    EXPECT_FALSE(plain.bannerShown());
    EXPECT_EQ(plain.topPanel(), DesktopHost::Panel::None);
    // Never closed, so the loading screen runs its whole countdown.
    EXPECT_EQ(plain.callBool(host::kIsInterstialClosed), false);
    // A touch where the banner would be is not taken, so the game gets it.
    EXPECT_FALSE(plain.handleTouch(TouchPhase::Began, 0, centre(DesktopHost::bannerRect())));
    NullCanvas canvas;
    plain.draw(canvas);
    EXPECT_EQ(canvas.shapes, 0);
}

TEST(DesktopHostBanner, IsAPhonesStandardBannerCentredAtTheBottom) {
    // 320 by 50 dp on a 5-inch 16:9 phone that shows the design space on 110.7 by 62.3 mm.
    const engine::Rect r = DesktopHost::bannerRect();
    // A dp is 1/160 inch, or 0.15875 mm, so 320 dp is 50.8 mm and 50 dp about 7.94 mm. Each axis
    // has its own scale: 50.8 * 960 / 110.7 is about 440.5, and 7.94 * 640 / 62.3 about 81.5, both
    // within the half unit allowed.
    EXPECT_NEAR(r.width, 440.7f, 0.5f);
    EXPECT_NEAR(r.height, 81.6f, 0.5f);
    EXPECT_FLOAT_EQ(r.midX(), 480.0f);
    EXPECT_FLOAT_EQ(r.y, 0.0f);
}

// A method answers only through the call form that fits its signature: five through callVoid, one
// through callVoidString and one through callBool. The result says that the method was found, not
// that anything was shown.
TEST_F(DesktopHostTest, ProvidesTheSevenMethodsAndNothingElse) {
    for (const host::MethodRef& m :
         {host::kShowAddBanner, host::kHideAddBanner, host::kShowExitDialogue,
          host::kRequestNewInterstitial, host::kShowAdmobInterstitial}) {
        SCOPED_TRACE(std::string(m.name));
        EXPECT_TRUE(host_.callVoid(m));
        EXPECT_FALSE(host_.callVoidString(m, "x"));
        EXPECT_FALSE(host_.callBool(m).has_value());
    }
    EXPECT_TRUE(host_.callVoidString(host::kOpenURL, kRating));
    EXPECT_FALSE(host_.callVoid(host::kOpenURL));
    EXPECT_TRUE(host_.callBool(host::kIsInterstialClosed).has_value());
    // The right name on the wrong class or with the wrong signature is not found.
    EXPECT_FALSE(host_.callVoid({host::kEngineActivityClass, "showAddBanner", "()V"}));
    EXPECT_FALSE(host_.callVoid({host::kHostActivityClass, "showAddBanner", "(I)V"}));
    EXPECT_FALSE(host_.callVoid({host::kHostActivityClass, "launchMissiles", "()V"}));
}

TEST_F(DesktopHostTest, BannerShowsAndTakesOnlyTheTouchesOnIt) {
    const Vec2 onBanner = centre(DesktopHost::bannerRect());
    EXPECT_FALSE(tap(onBanner));
    call(host::kShowAddBanner);
    EXPECT_TRUE(host_.bannerShown());
    EXPECT_TRUE(tap(onBanner));
    EXPECT_FALSE(tap({480, 320}));
    // This point is low enough to be level with the banner, which is about 81.6 high, but the
    // banner's left edge is at about 480 - 220 = 260, so x = 20 misses it.
    EXPECT_FALSE(tap({20, 20})) << "beside the banner the game has the touch";
    NullCanvas canvas;
    host_.draw(canvas);
    EXPECT_GT(canvas.shapes, 0);
    call(host::kHideAddBanner);
    EXPECT_FALSE(host_.bannerShown());
    EXPECT_FALSE(tap(onBanner));
}

TEST_F(DesktopHostTest, InterstitialShowsOncePerRequestAndReportsItsClose) {
    // Nothing requested: nothing to show.
    call(host::kShowAdmobInterstitial);
    EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::None);
    EXPECT_EQ(closed(), false);

    call(host::kRequestNewInterstitial);
    call(host::kShowAdmobInterstitial);
    ASSERT_EQ(host_.topPanel(), DesktopHost::Panel::Interstitial);
    // Asking again while the panel is up neither restarts it nor counts as a close.
    call(host::kShowAdmobInterstitial);  // the loading screen asks on every tick
    EXPECT_EQ(closed(), false);
    // The panel covers everything; a tap beside the close button does not close it.
    EXPECT_TRUE(tap({300, 300}));
    EXPECT_EQ(closed(), false);
    // Pressing the close button and sliding off before letting go does not close it either.
    EXPECT_TRUE(host_.handleTouch(TouchPhase::Began, 0, DesktopHost::interstitialClose()));
    host_.handleTouch(TouchPhase::Ended, 0, {300, 300});
    EXPECT_EQ(closed(), false);

    EXPECT_TRUE(tap(DesktopHost::interstitialClose()));
    EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::None);
    EXPECT_EQ(closed(), true);
    // Already shown for this request: it does not come back.
    call(host::kShowAdmobInterstitial);
    EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::None);
    EXPECT_EQ(closed(), true);

    // A new request starts over.
    call(host::kRequestNewInterstitial);
    // The request alone clears the earlier close, before anything is shown; otherwise a caller
    // waiting for the new interstitial would see the old answer.
    EXPECT_EQ(closed(), false);
    call(host::kShowAdmobInterstitial);
    EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::Interstitial);
    // Back closes it too.
    EXPECT_TRUE(host_.handleKeyReleased(engine::keycode::kBack));
    EXPECT_EQ(closed(), true);
}

TEST_F(DesktopHostTest, ExitDialogueEndsTheGameOrGoesBack) {
    EXPECT_FALSE(host_.handleKeyReleased(engine::keycode::kBack));  // no panel: the game's key
    call(host::kShowExitDialogue);
    ASSERT_EQ(host_.topPanel(), DesktopHost::Panel::ExitDialogue);
    // The touch is still reported as taken, so it does not reach the game behind the dialogue.
    EXPECT_TRUE(tap({480, 600}));  // outside the buttons: nothing
    EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::ExitDialogue);
    EXPECT_TRUE(tap(DesktopHost::exitStayButton()));
    EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::None);
    EXPECT_FALSE(runtime_.director().hasEnded());

    call(host::kShowExitDialogue);
    // Back means stay: it closes the dialogue and the game goes on.
    EXPECT_TRUE(host_.handleKeyReleased(engine::keycode::kBack));
    EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::None);
    EXPECT_FALSE(runtime_.director().hasEnded());

    call(host::kShowExitDialogue);
    EXPECT_TRUE(tap(DesktopHost::exitLeaveButton()));
    EXPECT_TRUE(runtime_.director().hasEnded());
}

TEST_F(DesktopHostTest, OnlyTheFirstTouchWorksAPanel) {
    call(host::kShowExitDialogue);
    // This press misses both buttons but still holds the panel until it is released.
    EXPECT_TRUE(host_.handleTouch(TouchPhase::Began, 1, {480, 600}));
    // A second finger on the leave button while the first is down does nothing.
    EXPECT_TRUE(tap(DesktopHost::exitLeaveButton(), 2));
    EXPECT_FALSE(runtime_.director().hasEnded());
    host_.handleTouch(TouchPhase::Ended, 1, {480, 600});
    // With the first finger up, the same id that was ignored now works: the panel follows
    // whichever touch begins while none is held.
    EXPECT_TRUE(tap(DesktopHost::exitLeaveButton(), 2));
    EXPECT_TRUE(runtime_.director().hasEnded());
}

TEST_F(DesktopHostTest, GateAsksInWordsForFourDifferentNumbers) {
    ASSERT_TRUE(host_.callVoidString(host::kOpenURL, kDeveloper));
    ASSERT_EQ(host_.topPanel(), DesktopHost::Panel::LinkGate);
    const auto task = host_.gateTask();
    // A set drops duplicates, so equal sizes mean that no number occurs twice in the task.
    EXPECT_EQ(std::set<int>(task.begin(), task.end()).size(), task.size());
    // Indexed by the number itself. The keys run from 1 to 9, so entry 0 is only a filler.
    const char* words[] = {"",     "ONE", "TWO",   "THREE", "FOUR",
                           "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"};
    const auto lines = host_.gateInstruction();
    ASSERT_EQ(lines.size(), 3u);
    std::string expected;
    // The comma goes in only once there is text before it: a task of 4, 1, 7, 2 gives "FOUR, ONE,
    // SEVEN, TWO".
    for (int n : task) expected += (expected.empty() ? "" : ", ") + std::string(words[n]);
    EXPECT_EQ(lines[2], expected);
    // Nine finger-sized keys, one per number, apart from each other and from the back button.
    std::vector<engine::Rect> keys;
    for (int n = 1; n <= 9; ++n) keys.push_back(host_.gateKey(n));
    keys.push_back(DesktopHost::gateBackButton());
    // Starting j after i compares each pair once: ten rectangles make 45 pairs.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_GE(std::min(keys[i].width, keys[i].height), 78.0f);
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_FALSE(keys[i].intersectsRect(keys[j])) << i << " and " << j;
    }
    NullCanvas canvas;
    host_.draw(canvas);
    EXPECT_GT(canvas.shapes, 100) << "the instruction is written out";
}

TEST_F(DesktopHostTest, GateOpensTheLinkAfterTheNumbersInOrder) {
    ASSERT_TRUE(host_.callVoidString(host::kOpenURL, kRating));
    // Holding a finger still opens nothing.
    const Vec2 first = centre(host_.gateKey(host_.gateTask()[0]));
    host_.handleTouch(TouchPhase::Began, 0, first);
    // A key counts on release, so time passing with the finger down makes no progress.
    host_.update(60.0);
    EXPECT_EQ(host_.gateProgress(), 0u);
    // Cancelling drops the press without counting it as right or wrong. It also frees the panel
    // for the taps below, as only the first touch works it.
    host_.handleTouch(TouchPhase::Cancelled, 0, first);
    EXPECT_EQ(host_.gateProgress(), 0u);

    solveGate(DesktopHost::kGateTaskLength - 1);
    EXPECT_EQ(host_.gateProgress(), DesktopHost::kGateTaskLength - 1);
    EXPECT_TRUE(opened_.empty());
    // The task can be read again here because right numbers leave it unchanged; only a wrong one
    // replaces it.
    tap(centre(host_.gateKey(host_.gateTask().back())));
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], kRating);
    EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::None);
}

TEST_F(DesktopHostTest, AWrongNumberStartsOverWithANewTaskAndThirdClosesTheGate) {
    std::set<std::vector<int>> seen;
    for (int round = 0; round < 10; ++round) {
        // The last miss of the round before closed the gate, so it is opened anew, and its count
        // of misses starts over; a count carried on would close it too early and fail the check
        // below.
        ASSERT_TRUE(host_.callVoidString(host::kOpenURL, kDeveloper));
        for (int miss = 1; miss <= DesktopHost::kGateMisses; ++miss) {
            const auto task = host_.gateTask();
            seen.insert({task.begin(), task.end()});
            solveGate(2);
            ASSERT_EQ(host_.gateProgress(), 2u);
            // The smallest number that is not the third one asked for: 2 when that is 1, else 1.
            // It may be a number already tapped, which is just as wrong at this place.
            int wrong = 1;
            while (wrong == task[2]) ++wrong;
            tap(centre(host_.gateKey(wrong)));
            EXPECT_EQ(host_.gateProgress(), 0u);
            const bool closed = host_.topPanel() == DesktopHost::Panel::None;
            ASSERT_EQ(closed, miss == DesktopHost::kGateMisses) << miss;
        }
    }
    // Four different numbers out of nine can be ordered in 9 * 8 * 7 * 6 = 3024 ways, so few
    // repeats are expected among the tasks of ten rounds.
    EXPECT_GT(seen.size(), 20u) << "a new task each time";
    EXPECT_TRUE(opened_.empty());

    ASSERT_TRUE(host_.callVoidString(host::kOpenURL, kDeveloper));
    // Pressing one key and letting go on another presses neither; a tap between the keys does
    // nothing at all.
    solveGate(1);
    host_.handleTouch(TouchPhase::Began, 0, centre(host_.gateKey(host_.gateTask()[1])));
    host_.handleTouch(TouchPhase::Ended, 0, centre(host_.gateKey(host_.gateTask()[0])));
    tap({480, 600});
    // Progress tells the cases apart: counting the pressed key would give 2, and counting the
    // other as wrong would give 0.
    EXPECT_EQ(host_.gateProgress(), 1u);
    EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::LinkGate);
}

TEST_F(DesktopHostTest, StoreLinkGateHasAWayBack) {
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "back button");
        EXPECT_TRUE(host_.callVoidString(host::kOpenURL, kRating));
        // One number short of opening, so a way back that kept the progress would show when the
        // gate is opened again.
        solveGate(DesktopHost::kGateTaskLength - 1);
        if (byKey) {
            EXPECT_TRUE(host_.handleKeyReleased(engine::keycode::kBack));
        } else {
            EXPECT_TRUE(tap(centre(DesktopHost::gateBackButton())));
        }
        EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::None);
        EXPECT_TRUE(opened_.empty());
        // Coming back asks again from the start.
        EXPECT_TRUE(host_.callVoidString(host::kOpenURL, kRating));
        EXPECT_EQ(host_.gateProgress(), 0u);
        // Closes the gate again so that the next pass starts without a panel.
        host_.handleKeyReleased(engine::keycode::kBack);
    }
}

// A child mashing the screen: each try opens the gate and taps at random until the gate
// closes, anywhere on the window or only on the number keys. The share of tries that open
// the link.
double randomPassRate(bool onKeysOnly, int tries) {
    int opens = 0;
    // The comma expression counts the link and then returns true, the opener's answer for a link
    // that was opened.
    DesktopHost host{{kDeveloper}, [&](const std::string&) { return ++opens, true; }, false, 7};
    // A fixed seed repeats the same sequence of draws on each run, so the measured share does not
    // wander between runs.
    std::mt19937 tapper(2024);
    std::uniform_real_distribution<float> x(0, 960), y(0, 640);
    std::uniform_int_distribution<int> key(1, 9);
    for (int t = 0; t < tries; ++t) {
        host.callVoidString(host::kOpenURL, kDeveloper);
        // Ends when the gate closes for whatever reason: the link opened, too many misses or, when
        // tapping anywhere, a hit on the back button. Taps that hit nothing just go round again.
        while (host.topPanel() == DesktopHost::Panel::LinkGate) {
            // The key is drawn even when tapping anywhere, where it goes unused.
            const engine::Rect k = host.gateKey(key(tapper));
            const Vec2 p = onKeysOnly ? Vec2{k.midX(), k.midY()} : Vec2{x(tapper), y(tapper)};
            host.handleTouch(TouchPhase::Began, 0, p);
            host.handleTouch(TouchPhase::Ended, 0, p);
        }
    }
    return double(opens) / tries;
}

TEST(DesktopHostGate, RandomTappingOpensItLessThanOnceInAThousandTries) {
    // Tapping only keys, four right in a row has a chance of 1 in 9^4 = 6561. The third miss
    // closes the gate, so a try gets three tasks: about 0.00046, or some 91 opens in 200000 tries,
    // where the limit of 0.001 allows fewer than 200.
    constexpr int kTries = 200000;
    const double anywhere = randomPassRate(false, kTries);
    const double onKeys = randomPassRate(true, kTries);
    std::printf(
        "gate opened by random tapping in %d tries: %.4f%% tapping anywhere, %.4f%% "
        "tapping only the number keys\n",
        kTries, 100 * anywhere, 100 * onKeys);
    EXPECT_LT(anywhere, 0.001);
    EXPECT_LT(onKeys, 0.001);
}

TEST_F(DesktopHostTest, RefusesLinksThatAreNotTheBuildsOwn) {
    for (const char* url :
         {"https://evil.example/", "file:///etc/passwd", "", "https://example.org/rating "}) {
        SCOPED_TRACE(url);
        // True even for a refused link: the method exists, and the refusal shows only in that no
        // gate comes up. The last address differs from kRating by a trailing space, so a link has
        // to match as a whole.
        EXPECT_TRUE(host_.callVoidString(host::kOpenURL, url));
        EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::None);
    }
    EXPECT_TRUE(opened_.empty());
}

TEST(DesktopHostLinks, BuildLinksAreWebAddresses) {
    const auto links = dalewick::buildStoreLinks();
    ASSERT_EQ(links.size(), 2u);
    // Searching backwards from position 0 can match only at the very start, so 0 means that the
    // link begins with the prefix.
    for (const auto& l : links) EXPECT_EQ(l.rfind("https://", 0), 0u) << l;
}

TEST(OpenInBrowser, RefusesWhatIsNotAWebAddress) {
    for (const char* url : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)",
                            "https://a.example/ --x", "https://a.example/\nrm"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(engine::openInBrowser(url));
    }
}

}  // namespace
