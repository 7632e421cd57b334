// The host on the desktop: the banner, the interstitial, the exit dialogue and a grown-up gate
// in front of store links, drawn in the game's window above the game.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/desktop.h"
#include "host/host_bridge.h"

namespace dalewick {

class DesktopHost : public host::HostBackend, public engine::DesktopOverlay {
  public:
    using LinkOpener = std::function<bool(const std::string& url)>;

    enum class Panel { None, Interstitial, ExitDialogue, LinkGate };

    // How long a grown-up holds the gate's button before a link opens.
    static constexpr double kGateHoldSeconds = 3.0;

    // Opens only links equal to one of allowedLinks, through opener, after the gate.
    DesktopHost(std::vector<std::string> allowedLinks, LinkOpener opener);

    // The banner, exit dialogue and interstitial methods; false for any other.
    bool callVoid(const host::MethodRef& m) override;
    // openURL: shows the gate for a store link of this build, refuses any other text.
    bool callVoidString(const host::MethodRef& m, std::string_view text) override;
    // isInterstialClosed: true once the interstitial of the last request was closed.
    std::optional<bool> callBool(const host::MethodRef& m) override;

    // Counts how long the gate's button is held; opens the link after kGateHoldSeconds.
    void update(double dt) override;
    // Draws the banner and the open panels.
    void draw(engine::OverlayCanvas& canvas) override;
    // Panels take every touch; the banner only those on it.
    bool handleTouch(engine::TouchPhase phase, int id, engine::Vec2 designPoint) override;
    // Back closes the panel on top (the dialogue's "stay", the gate's cancel, the
    // interstitial's close).
    bool handleKeyReleased(int keyCode) override;
    // The interstitial hides the whole window.
    bool coversWindow() const override { return interstitialOpen_; }

    // The panel on top, if any.
    Panel topPanel() const;
    // Whether the banner is shown.
    bool bannerShown() const { return banner_; }
    // The link waiting behind the gate; empty when the gate is closed.
    const std::string& pendingLink() const { return gateLink_; }
    // Seconds the gate's button has been held.
    double gateHeld() const { return held_; }

    // Where things are, in design space: the banner strip and the buttons' centres.
    static engine::Rect bannerRect();
    static engine::Vec2 interstitialClose();
    static engine::Vec2 exitLeaveButton();
    static engine::Vec2 exitStayButton();
    static engine::Vec2 gateHoldButton();
    static engine::Vec2 gateCancelButton();

  private:
    enum class Button { None, InterstitialClose, Leave, Stay, Hold, Cancel };

    Button buttonAt(engine::Vec2 p) const;
    void press(Button b);
    void closeTop();
    void openGate(std::string url);

    std::vector<std::string> allowedLinks_;
    LinkOpener opener_;
    bool banner_ = false;
    bool interstitialRequested_ = false;
    bool interstitialShownForRequest_ = false;
    bool interstitialOpen_ = false;
    bool interstitialClosed_ = false;
    bool exitOpen_ = false;
    std::string gateLink_;
    // The one touch that works the panels' buttons.
    int activeTouch_ = -1;
    Button pressed_ = Button::None;
    bool holding_ = false;
    double held_ = 0.0;
    double clock_ = 0.0;
};

// The store links of this build: the developer page and the rating page.
std::vector<std::string> buildStoreLinks();

}  // namespace dalewick
