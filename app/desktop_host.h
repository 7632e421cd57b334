// The host on the desktop: the exit dialogue and a grown-up gate in front of store links, and,
// when asked for, a stand-in banner and interstitial, drawn in the game's window above the game.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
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

    // The gate's task: tap these numbers, written out in words, in this order.
    static constexpr std::size_t kGateTaskLength = 4;
    // The nine number keys, 1 to 9, shuffled anew with each task.
    static constexpr std::size_t kGateKeys = 9;
    // Wrong numbers the gate takes before it closes: a grown-up's slip is forgiven, a child's
    // mashing ends back in the game.
    static constexpr int kGateMisses = 3;
    // The side of a gate key and of the gate's back button, in design units.
    static constexpr float kGateKeySide = 96.0f;

    // Opens only links equal to one of allowedLinks, through opener, after the gate. Without
    // ads the banner and interstitial calls are answered but show nothing, like a phone
    // without a network; gateSeed draws the gate's tasks.
    DesktopHost(std::vector<std::string> allowedLinks, LinkOpener opener, bool ads = false,
                std::uint32_t gateSeed = 1);

    // The banner, exit dialogue and interstitial methods; false for any other.
    bool callVoid(const host::MethodRef& m) override;
    // openURL: shows the gate for a store link of this build, refuses any other text.
    bool callVoidString(const host::MethodRef& m, std::string_view text) override;
    // isInterstialClosed: true once the interstitial of the last request was closed.
    std::optional<bool> callBool(const host::MethodRef& m) override;

    // Draws the banner and the open panels.
    void draw(engine::OverlayCanvas& canvas) override;
    // Panels take every touch; the banner only those on it.
    bool handleTouch(engine::TouchPhase phase, int id, engine::Vec2 designPoint) override;
    // Back closes the panel on top (the dialogue's "stay", the gate's back, the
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
    // The numbers the gate asks for, in order, and how many have been tapped right so far.
    const std::array<int, kGateTaskLength>& gateTask() const { return task_; }
    std::size_t gateProgress() const { return progress_; }
    // The gate's written instruction, one line each.
    std::vector<std::string> gateInstruction() const;

    // Where things are, in design space: the banner strip and the buttons.
    static engine::Rect bannerRect();
    static engine::Vec2 interstitialClose();
    static engine::Vec2 exitLeaveButton();
    static engine::Vec2 exitStayButton();
    // The key of number n (1 to 9) in the gate's current task.
    engine::Rect gateKey(int n) const;
    static engine::Rect gateBackButton();

  private:
    enum class Button { None, InterstitialClose, Leave, Stay, GateKey, GateBack };
    struct Hit {
        Button button = Button::None;
        int number = 0;  // the gate key's number
        bool operator==(const Hit&) const = default;
    };

    Hit buttonAt(engine::Vec2 p) const;
    void press(Hit hit);
    void closeTop();
    void openGate(std::string url);
    void newGateTask();
    void drawGate(engine::OverlayCanvas& canvas) const;

    std::vector<std::string> allowedLinks_;
    LinkOpener opener_;
    bool ads_ = false;
    bool banner_ = false;
    bool interstitialRequested_ = false;
    bool interstitialShownForRequest_ = false;
    bool interstitialOpen_ = false;
    bool interstitialClosed_ = false;
    bool exitOpen_ = false;
    std::string gateLink_;
    std::mt19937 gateRandom_;
    std::array<int, kGateTaskLength> task_{};
    std::size_t progress_ = 0;
    int misses_ = 0;
    // Which number each key slot shows, slots left to right, top to bottom.
    std::array<int, kGateKeys> keyNumbers_{};
    // The one touch that works the panels' buttons.
    int activeTouch_ = -1;
    Hit pressed_;
};

// The store links of this build: the developer page and the rating page.
std::vector<std::string> buildStoreLinks();

}  // namespace dalewick
