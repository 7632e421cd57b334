#include "app/desktop_host.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "store_links.h"

namespace dalewick {
namespace {

using engine::Color;
using engine::Rect;
using engine::Vec2;

constexpr float kButtonRadius = 80.0f;
constexpr float kSmallButtonRadius = 36.0f;
constexpr Rect kPanel{200, 160, 560, 320};

bool same(const host::MethodRef& a, const host::MethodRef& b) {
    return a.className == b.className && a.name == b.name && a.signature == b.signature;
}

bool inside(Vec2 p, Vec2 centre, float radius) {
    const float dx = p.x - centre.x;
    const float dy = p.y - centre.y;
    return dx * dx + dy * dy <= radius * radius;
}

void drawCross(engine::OverlayCanvas& c, Vec2 centre, float size, float thickness, Color colour) {
    c.drawLine({centre.x - size, centre.y - size}, {centre.x + size, centre.y + size}, thickness,
               colour);
    c.drawLine({centre.x - size, centre.y + size}, {centre.x + size, centre.y - size}, thickness,
               colour);
}

void drawDim(engine::OverlayCanvas& c) {
    c.fillRect({0, 0, engine::kDesignSize.width, engine::kDesignSize.height}, {0, 0, 0, 150});
}

void drawPanel(engine::OverlayCanvas& c) {
    c.fillRect({kPanel.x - 6, kPanel.y - 6, kPanel.width + 12, kPanel.height + 12},
               {60, 90, 40, 255});
    c.fillRect(kPanel, {250, 244, 225, 255});
}

}  // namespace

std::vector<std::string> buildStoreLinks() {
    return {kDeveloperLink, kRatingLink};
}

DesktopHost::DesktopHost(std::vector<std::string> allowedLinks, LinkOpener opener)
    : allowedLinks_(std::move(allowedLinks)), opener_(std::move(opener)) {}

Rect DesktopHost::bannerRect() {
    return {0, 0, engine::kDesignSize.width, 56};
}
Vec2 DesktopHost::interstitialClose() {
    return {900, 580};
}
Vec2 DesktopHost::exitStayButton() {
    return {360, 320};
}
Vec2 DesktopHost::exitLeaveButton() {
    return {600, 320};
}
Vec2 DesktopHost::gateHoldButton() {
    return {480, 310};
}
Vec2 DesktopHost::gateCancelButton() {
    return {kPanel.maxX() - 10, kPanel.maxY() - 10};
}

bool DesktopHost::callVoid(const host::MethodRef& m) {
    if (same(m, host::kShowAddBanner)) {
        banner_ = true;
    } else if (same(m, host::kHideAddBanner)) {
        banner_ = false;
    } else if (same(m, host::kShowExitDialogue)) {
        exitOpen_ = true;
    } else if (same(m, host::kRequestNewInterstitial)) {
        // Nothing to load on the desktop: a new request is ready to be shown once.
        interstitialRequested_ = true;
        interstitialShownForRequest_ = false;
        interstitialClosed_ = false;
    } else if (same(m, host::kShowAdmobInterstitial)) {
        if (interstitialRequested_ && !interstitialShownForRequest_) {
            interstitialShownForRequest_ = true;
            interstitialOpen_ = true;
        }
    } else {
        return false;
    }
    return true;
}

bool DesktopHost::callVoidString(const host::MethodRef& m, std::string_view text) {
    if (!same(m, host::kOpenURL)) return false;
    const std::string url(text);
    // Only the links this build was made with are opened, whatever text arrives.
    if (std::find(allowedLinks_.begin(), allowedLinks_.end(), url) == allowedLinks_.end()) {
        engine::log("host", "refused to open a link that is not one of the store links");
        return true;
    }
    openGate(url);
    return true;
}

std::optional<bool> DesktopHost::callBool(const host::MethodRef& m) {
    if (!same(m, host::kIsInterstialClosed)) return std::nullopt;
    return interstitialClosed_;
}

void DesktopHost::openGate(std::string url) {
    gateLink_ = std::move(url);
    holding_ = false;
    held_ = 0.0;
}

DesktopHost::Panel DesktopHost::topPanel() const {
    if (!gateLink_.empty()) return Panel::LinkGate;
    if (exitOpen_) return Panel::ExitDialogue;
    if (interstitialOpen_) return Panel::Interstitial;
    return Panel::None;
}

DesktopHost::Button DesktopHost::buttonAt(Vec2 p) const {
    switch (topPanel()) {
        case Panel::Interstitial:
            return inside(p, interstitialClose(), kSmallButtonRadius) ? Button::InterstitialClose
                                                                      : Button::None;
        case Panel::ExitDialogue:
            if (inside(p, exitLeaveButton(), kButtonRadius)) return Button::Leave;
            if (inside(p, exitStayButton(), kButtonRadius)) return Button::Stay;
            return Button::None;
        case Panel::LinkGate:
            if (inside(p, gateCancelButton(), kSmallButtonRadius)) return Button::Cancel;
            if (inside(p, gateHoldButton(), kButtonRadius)) return Button::Hold;
            return Button::None;
        case Panel::None:
            return Button::None;
    }
    return Button::None;
}

void DesktopHost::closeTop() {
    switch (topPanel()) {
        case Panel::LinkGate:
            openGate({});
            break;
        case Panel::ExitDialogue:
            exitOpen_ = false;
            break;
        case Panel::Interstitial:
            interstitialOpen_ = false;
            interstitialClosed_ = true;
            break;
        case Panel::None:
            break;
    }
    pressed_ = Button::None;
    holding_ = false;
}

void DesktopHost::press(Button b) {
    switch (b) {
        case Button::InterstitialClose:
        case Button::Stay:
        case Button::Cancel:
            closeTop();
            break;
        case Button::Leave:
            exitOpen_ = false;
            engine::director().end();
            break;
        case Button::Hold:
        case Button::None:
            break;
    }
}

void DesktopHost::update(double dt) {
    clock_ += dt;
    if (!holding_ || gateLink_.empty()) return;
    held_ += dt;
    if (held_ + 1e-9 < kGateHoldSeconds) return;
    const std::string url = gateLink_;
    openGate({});
    if (!opener_ || !opener_(url)) engine::log("host", "the store link could not be opened");
}

bool DesktopHost::handleTouch(engine::TouchPhase phase, int id, Vec2 p) {
    using engine::TouchPhase;
    if (topPanel() == Panel::None) {
        // The banner takes the touches that land on it; any other reaches the game.
        if (phase == TouchPhase::Began) return banner_ && bannerRect().containsPoint(p);
        if (id == activeTouch_ && phase != TouchPhase::Moved) activeTouch_ = -1;
        return true;
    }
    // A panel is modal: every touch is its own, only the first one works its buttons.
    if (phase == TouchPhase::Began) {
        if (activeTouch_ < 0) {
            activeTouch_ = id;
            pressed_ = buttonAt(p);
            if (pressed_ == Button::Hold) {
                holding_ = true;
                held_ = 0.0;
            }
        }
        return true;
    }
    if (id != activeTouch_) return true;
    if (phase == TouchPhase::Moved) {
        // Sliding off the hold button starts the count again.
        if (holding_ && buttonAt(p) != Button::Hold) {
            holding_ = false;
            held_ = 0.0;
        }
        return true;
    }
    activeTouch_ = -1;
    const Button released = buttonAt(p);
    const Button began = pressed_;
    pressed_ = Button::None;
    holding_ = false;
    held_ = 0.0;
    if (phase == TouchPhase::Ended && began == released && began != Button::Hold) press(began);
    return true;
}

bool DesktopHost::handleKeyReleased(int keyCode) {
    if (topPanel() == Panel::None) return false;
    if (keyCode == engine::keycode::kBack) closeTop();
    return true;
}

void DesktopHost::draw(engine::OverlayCanvas& c) {
    if (banner_) {
        const Rect r = bannerRect();
        c.fillRect(r, {40, 48, 64, 235});
        c.fillRect({r.x, r.maxY() - 3, r.width, 3}, {230, 200, 80, 255});
        for (int i = 0; i < 3; ++i) {
            c.fillCircle({380.0f + 100.0f * float(i), r.midY()}, 16, {230, 200, 80, 255});
        }
    }
    if (interstitialOpen_) {
        c.fillRect({0, 0, engine::kDesignSize.width, engine::kDesignSize.height},
                   {24, 32, 56, 255});
        c.fillRect({180, 120, 600, 400}, {60, 120, 190, 255});
        c.fillCircle({480, 320}, 110, {250, 210, 70, 255});
        c.fillCircle(interstitialClose(), kSmallButtonRadius, {245, 245, 245, 255});
        drawCross(c, interstitialClose(), 14, 7, {40, 40, 40, 255});
    }
    if (exitOpen_) {
        drawDim(c);
        drawPanel(c);
        const bool stayDown = pressed_ == Button::Stay;
        const bool leaveDown = pressed_ == Button::Leave;
        const Vec2 s = exitStayButton();
        c.fillCircle(s, kButtonRadius,
                     stayDown ? Color{40, 140, 40, 255} : Color{70, 180, 70, 255});
        // A left arrow: back to the game.
        c.drawLine({s.x + 36, s.y}, {s.x - 34, s.y}, 16, {255, 255, 255, 255});
        c.drawLine({s.x - 40, s.y + 4}, {s.x - 6, s.y + 36}, 16, {255, 255, 255, 255});
        c.drawLine({s.x - 40, s.y - 4}, {s.x - 6, s.y - 36}, 16, {255, 255, 255, 255});
        const Vec2 l = exitLeaveButton();
        c.fillCircle(l, kButtonRadius,
                     leaveDown ? Color{160, 40, 40, 255} : Color{210, 70, 60, 255});
        drawCross(c, l, 30, 16, {255, 255, 255, 255});
    }
    if (!gateLink_.empty()) {
        drawDim(c);
        drawPanel(c);
        const Vec2 h = gateHoldButton();
        c.fillCircle(h, kButtonRadius + 18, {210, 210, 200, 255});
        c.fillArc(h, kButtonRadius + 2, kButtonRadius + 16, float(held_ / kGateHoldSeconds),
                  {60, 160, 60, 255});
        c.fillCircle(h, kButtonRadius,
                     holding_ ? Color{40, 90, 170, 255} : Color{70, 120, 210, 255});
        // A hand-sized dot: press and hold here.
        c.fillCircle(h, 22, {255, 255, 255, 255});
        const Vec2 x = gateCancelButton();
        c.fillCircle(x, kSmallButtonRadius, {120, 120, 120, 255});
        drawCross(c, x, 13, 7, {255, 255, 255, 255});
    }
}

}  // namespace dalewick
