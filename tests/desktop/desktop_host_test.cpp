// The desktop host: what each bridge method does, and the panels it shows above the game.
#include "app/desktop_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/headless.h"

namespace {

using dalewick::DesktopHost;
using engine::TouchPhase;
using engine::Vec2;

constexpr const char* kDeveloper = "https://example.org/developer";
constexpr const char* kRating = "https://example.org/rating";

class NullCanvas : public engine::OverlayCanvas {
  public:
    void fillRect(const engine::Rect&, engine::Color) override { ++shapes; }
    void drawLine(Vec2, Vec2, float, engine::Color) override { ++shapes; }
    void fillCircle(Vec2, float, engine::Color) override { ++shapes; }
    void fillArc(Vec2, float, float, float, engine::Color) override { ++shapes; }
    int shapes = 0;
};

class DesktopHostTest : public ::testing::Test {
  protected:
    DesktopHost host_{{kDeveloper, kRating}, [this](const std::string& url) {
                          opened_.push_back(url);
                          return true;
                      }};
    engine::HeadlessRuntime runtime_;
    std::vector<std::string> opened_;

    void call(const host::MethodRef& m) { EXPECT_TRUE(host_.callVoid(m)); }
    bool tap(Vec2 p, int id = 0) {
        const bool taken = host_.handleTouch(TouchPhase::Began, id, p);
        if (taken) host_.handleTouch(TouchPhase::Ended, id, p);
        return taken;
    }
    std::optional<bool> closed() { return host_.callBool(host::kIsInterstialClosed); }
};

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
    const Vec2 onBanner{480, DesktopHost::bannerRect().midY()};
    EXPECT_FALSE(tap(onBanner));
    call(host::kShowAddBanner);
    EXPECT_TRUE(host_.bannerShown());
    EXPECT_TRUE(tap(onBanner));
    EXPECT_FALSE(tap({480, 320}));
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
    EXPECT_TRUE(tap({480, 600}));  // outside the buttons: nothing
    EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::ExitDialogue);
    EXPECT_TRUE(tap(DesktopHost::exitStayButton()));
    EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::None);
    EXPECT_FALSE(runtime_.director().hasEnded());

    call(host::kShowExitDialogue);
    EXPECT_TRUE(host_.handleKeyReleased(engine::keycode::kBack));
    EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::None);
    EXPECT_FALSE(runtime_.director().hasEnded());

    call(host::kShowExitDialogue);
    EXPECT_TRUE(tap(DesktopHost::exitLeaveButton()));
    EXPECT_TRUE(runtime_.director().hasEnded());
}

TEST_F(DesktopHostTest, OnlyTheFirstTouchWorksAPanel) {
    call(host::kShowExitDialogue);
    EXPECT_TRUE(host_.handleTouch(TouchPhase::Began, 1, {480, 600}));
    // A second finger on the leave button while the first is down does nothing.
    EXPECT_TRUE(tap(DesktopHost::exitLeaveButton(), 2));
    EXPECT_FALSE(runtime_.director().hasEnded());
    host_.handleTouch(TouchPhase::Ended, 1, {480, 600});
    EXPECT_TRUE(tap(DesktopHost::exitLeaveButton(), 2));
    EXPECT_TRUE(runtime_.director().hasEnded());
}

TEST_F(DesktopHostTest, StoreLinkOpensOnlyAfterTheButtonIsHeldLongEnough) {
    EXPECT_TRUE(host_.callVoidString(host::kOpenURL, kDeveloper));
    ASSERT_EQ(host_.topPanel(), DesktopHost::Panel::LinkGate);
    const Vec2 hold = DesktopHost::gateHoldButton();

    // Let go early: nothing opens and the count starts again.
    host_.handleTouch(TouchPhase::Began, 0, hold);
    host_.update(2.5);
    host_.handleTouch(TouchPhase::Ended, 0, hold);
    host_.update(1.0);
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(host_.gateHeld(), 0.0);

    // Slide off the button: the count starts again.
    host_.handleTouch(TouchPhase::Began, 0, hold);
    host_.update(2.0);
    host_.handleTouch(TouchPhase::Moved, 0, {hold.x + 200, hold.y});
    host_.update(2.0);
    host_.handleTouch(TouchPhase::Ended, 0, {hold.x + 200, hold.y});
    EXPECT_TRUE(opened_.empty());

    // Hold it for the whole time, in frames.
    host_.handleTouch(TouchPhase::Began, 0, hold);
    for (int i = 0; i < 179; ++i) host_.update(1.0 / 60.0);
    EXPECT_TRUE(opened_.empty());
    host_.update(1.0 / 60.0);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], kDeveloper);
    EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::None);
    host_.handleTouch(TouchPhase::Ended, 0, hold);
    host_.update(5.0);
    EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(DesktopHostTest, StoreLinkGateCanBeCancelled) {
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "cancel button");
        EXPECT_TRUE(host_.callVoidString(host::kOpenURL, kRating));
        if (byKey) {
            EXPECT_TRUE(host_.handleKeyReleased(engine::keycode::kBack));
        } else {
            EXPECT_TRUE(tap(DesktopHost::gateCancelButton()));
        }
        EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::None);
        host_.update(10.0);
        EXPECT_TRUE(opened_.empty());
    }
}

TEST_F(DesktopHostTest, RefusesLinksThatAreNotTheBuildsOwn) {
    for (const char* url :
         {"https://evil.example/", "file:///etc/passwd", "", "https://example.org/rating "}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(host_.callVoidString(host::kOpenURL, url));
        EXPECT_EQ(host_.topPanel(), DesktopHost::Panel::None);
    }
    EXPECT_TRUE(opened_.empty());
}

TEST(DesktopHostLinks, BuildLinksAreWebAddresses) {
    const auto links = dalewick::buildStoreLinks();
    ASSERT_EQ(links.size(), 2u);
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
