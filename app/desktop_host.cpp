#include "app/desktop_host.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "font.h"
#include "store_links.h"

namespace dalewick {
namespace {

using engine::Color;
using engine::Rect;
using engine::Vec2;

constexpr float kButtonRadius = 80.0f;
constexpr float kSmallButtonRadius = 36.0f;
constexpr Rect kPanel{200, 160, 560, 320};
constexpr Rect kGatePanel{130, 24, 700, 592};

// A 5-inch 16:9 phone shows the 960 by 640 design space on 110.7 by 62.3 mm; a phone's
// standard banner is 320 by 50 dp (1 dp = 1/160 inch).
constexpr float kDpMm = 25.4f / 160.0f;
constexpr float kBannerWidth = 320.0f * kDpMm / (110.7f / 960.0f);
constexpr float kBannerHeight = 50.0f * kDpMm / (62.3f / 640.0f);

constexpr std::array<const char*, 10> kNumberWords{"ZERO", "ONE", "TWO",   "THREE", "FOUR",
                                                   "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"};

// The gate's keys: three rows of three, the top row first.
constexpr float kKeyGap = 14.0f;
constexpr Vec2 kFirstKeyCentre{480.0f - (DesktopHost::kGateKeySide + kKeyGap), 340.0f};

bool same(const host::MethodRef& a, const host::MethodRef& b) {
    return a.className == b.className && a.name == b.name && a.signature == b.signature;
}

bool inside(Vec2 p, Vec2 centre, float radius) {
    const float dx = p.x - centre.x;
    const float dy = p.y - centre.y;
    return dx * dx + dy * dy <= radius * radius;
}

Rect square(Vec2 centre, float side) {
    return {centre.x - side / 2, centre.y - side / 2, side, side};
}

void drawCross(engine::OverlayCanvas& c, Vec2 centre, float size, float thickness, Color colour) {
    c.drawLine({centre.x - size, centre.y - size}, {centre.x + size, centre.y + size}, thickness,
               colour);
    c.drawLine({centre.x - size, centre.y + size}, {centre.x + size, centre.y - size}, thickness,
               colour);
}

// A left arrow: back to the game.
void drawBackArrow(engine::OverlayCanvas& c, Vec2 centre, float size, float thickness) {
    const Color white{255, 255, 255, 255};
    c.drawLine({centre.x + size, centre.y}, {centre.x - size, centre.y}, thickness, white);
    c.drawLine({centre.x - size - 6, centre.y + 4}, {centre.x - 6, centre.y + size}, thickness,
               white);
    c.drawLine({centre.x - size - 6, centre.y - 4}, {centre.x - 6, centre.y - size}, thickness,
               white);
}

// Text in the bitmap font, centred on centre; scale is the design units of one font pixel.
void drawText(engine::OverlayCanvas& c, std::string_view text, Vec2 centre, float scale,
              Color colour) {
    const float width = (float(text.size()) * 6.0f - 1.0f) * scale;
    const float left = centre.x - width / 2.0f;
    const float top = centre.y + 3.5f * scale;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const font::Glyph& g = font::glyphOf(text[i]);
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                if (!(g.rows[std::size_t(row)] & (0x10 >> col))) continue;
                c.fillRect({left + (float(i) * 6.0f + float(col)) * scale,
                            top - float(row + 1) * scale, scale, scale},
                           colour);
            }
        }
    }
}

void drawDim(engine::OverlayCanvas& c) {
    c.fillRect({0, 0, engine::kDesignSize.width, engine::kDesignSize.height}, {0, 0, 0, 150});
}

void drawPanel(engine::OverlayCanvas& c, const Rect& panel) {
    c.fillRect({panel.x - 6, panel.y - 6, panel.width + 12, panel.height + 12}, {60, 90, 40, 255});
    c.fillRect(panel, {250, 244, 225, 255});
}

}  // namespace

std::vector<std::string> buildStoreLinks() {
    return {kDeveloperLink, kRatingLink};
}

DesktopHost::DesktopHost(std::vector<std::string> allowedLinks, LinkOpener opener, bool ads,
                         std::uint32_t gateSeed)
    : allowedLinks_(std::move(allowedLinks)),
      opener_(std::move(opener)),
      ads_(ads),
      gateRandom_(gateSeed) {}

Rect DesktopHost::bannerRect() {
    return {(engine::kDesignSize.width - kBannerWidth) / 2.0f, 0, kBannerWidth, kBannerHeight};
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
Rect DesktopHost::gateKey(int n) const {
    for (std::size_t slot = 0; slot < kGateKeys; ++slot) {
        if (keyNumbers_[slot] != n) continue;
        const float step = kGateKeySide + kKeyGap;
        return square({kFirstKeyCentre.x + float(slot % 3) * step,
                       kFirstKeyCentre.y - float(slot / 3) * step},
                      kGateKeySide);
    }
    return {};
}
Rect DesktopHost::gateBackButton() {
    return square({kGatePanel.x + 24 + kGateKeySide / 2, kGatePanel.y + 24 + kGateKeySide / 2},
                  kGateKeySide);
}

bool DesktopHost::callVoid(const host::MethodRef& m) {
    if (same(m, host::kShowAddBanner)) {
        banner_ = ads_;
    } else if (same(m, host::kHideAddBanner)) {
        banner_ = false;
    } else if (same(m, host::kShowExitDialogue)) {
        exitOpen_ = true;
    } else if (same(m, host::kRequestNewInterstitial)) {
        // Nothing to load on the desktop: a new request is ready to be shown once.
        interstitialRequested_ = ads_;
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
    misses_ = 0;
    progress_ = 0;
    if (!gateLink_.empty()) newGateTask();
}

void DesktopHost::newGateTask() {
    for (std::size_t slot = 0; slot < kGateKeys; ++slot) keyNumbers_[slot] = int(slot) + 1;
    std::shuffle(keyNumbers_.begin(), keyNumbers_.end(), gateRandom_);
    // The task takes the first numbers of a second shuffle: all different.
    std::array<int, kGateKeys> order = keyNumbers_;
    std::shuffle(order.begin(), order.end(), gateRandom_);
    std::copy_n(order.begin(), kGateTaskLength, task_.begin());
    progress_ = 0;
}

std::vector<std::string> DesktopHost::gateInstruction() const {
    std::string numbers;
    for (std::size_t i = 0; i < kGateTaskLength; ++i) {
        if (i > 0) numbers += ", ";
        numbers += kNumberWords[std::size_t(task_[i])];
    }
    return {"FOR GROWN-UPS", "TO OPEN THE STORE, TAP", numbers};
}

DesktopHost::Panel DesktopHost::topPanel() const {
    if (!gateLink_.empty()) return Panel::LinkGate;
    if (exitOpen_) return Panel::ExitDialogue;
    if (interstitialOpen_) return Panel::Interstitial;
    return Panel::None;
}

DesktopHost::Hit DesktopHost::buttonAt(Vec2 p) const {
    switch (topPanel()) {
        case Panel::Interstitial:
            if (inside(p, interstitialClose(), kSmallButtonRadius))
                return {Button::InterstitialClose};
            return {};
        case Panel::ExitDialogue:
            if (inside(p, exitLeaveButton(), kButtonRadius)) return {Button::Leave};
            if (inside(p, exitStayButton(), kButtonRadius)) return {Button::Stay};
            return {};
        case Panel::LinkGate:
            if (gateBackButton().containsPoint(p)) return {Button::GateBack};
            for (int n = 1; n <= int(kGateKeys); ++n) {
                if (gateKey(n).containsPoint(p)) return {Button::GateKey, n};
            }
            return {};
        case Panel::None:
            return {};
    }
    return {};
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
    pressed_ = {};
}

void DesktopHost::press(Hit hit) {
    switch (hit.button) {
        case Button::InterstitialClose:
        case Button::Stay:
        case Button::GateBack:
            closeTop();
            break;
        case Button::Leave:
            exitOpen_ = false;
            engine::director().end();
            break;
        case Button::GateKey: {
            // A wrong number starts over with a new task, so guessing gains nothing; too many
            // close the gate.
            if (hit.number != task_[progress_]) {
                if (++misses_ >= kGateMisses) {
                    closeTop();
                } else {
                    newGateTask();
                }
                break;
            }
            if (++progress_ < kGateTaskLength) break;
            const std::string url = gateLink_;
            openGate({});
            if (!opener_ || !opener_(url))
                engine::log("host", "the store link could not be opened");
            break;
        }
        case Button::None:
            break;
    }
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
        }
        return true;
    }
    if (id != activeTouch_ || phase == TouchPhase::Moved) return true;
    activeTouch_ = -1;
    const Hit released = buttonAt(p);
    const Hit began = pressed_;
    pressed_ = {};
    // A button works when the finger that pressed it lets go on it.
    if (phase == TouchPhase::Ended && began == released) press(began);
    return true;
}

bool DesktopHost::handleKeyReleased(int keyCode) {
    if (topPanel() == Panel::None) return false;
    if (keyCode == engine::keycode::kBack) closeTop();
    return true;
}

void DesktopHost::drawGate(engine::OverlayCanvas& c) const {
    drawDim(c);
    drawPanel(c, kGatePanel);
    const Color ink{40, 60, 30, 255};
    const std::vector<std::string> lines = gateInstruction();
    const float middle = kGatePanel.midX();
    drawText(c, lines[0], {middle, kGatePanel.maxY() - 40}, 4, {150, 60, 40, 255});
    drawText(c, lines[1], {middle, kGatePanel.maxY() - 92}, 3, ink);
    drawText(c, lines[2], {middle, kGatePanel.maxY() - 140}, 4, ink);
    // One dot per number, filled once tapped.
    for (std::size_t i = 0; i < kGateTaskLength; ++i) {
        const Vec2 dot{middle + (float(i) - float(kGateTaskLength - 1) / 2.0f) * 40.0f,
                       kGatePanel.maxY() - 186};
        c.fillCircle(dot, 12, ink);
        if (i >= progress_) c.fillCircle(dot, 8, {250, 244, 225, 255});
    }
    for (int n = 1; n <= int(kGateKeys); ++n) {
        const Rect key = gateKey(n);
        const bool down = pressed_ == Hit{Button::GateKey, n};
        c.fillRect(key, down ? Color{40, 90, 170, 255} : Color{70, 120, 210, 255});
        drawText(c, std::string(1, char('0' + n)), {key.midX(), key.midY()}, 7,
                 {255, 255, 255, 255});
    }
    const Rect back = gateBackButton();
    c.fillRect(back, pressed_.button == Button::GateBack ? Color{90, 90, 90, 255}
                                                         : Color{120, 120, 120, 255});
    drawBackArrow(c, {back.midX(), back.midY()}, 28, 12);
}

void DesktopHost::draw(engine::OverlayCanvas& c) {
    if (banner_) {
        const Rect r = bannerRect();
        c.fillRect(r, {40, 48, 64, 235});
        c.fillRect({r.x, r.maxY() - 3, r.width, 3}, {230, 200, 80, 255});
        for (int i = -1; i <= 1; ++i) {
            c.fillCircle({r.midX() + 100.0f * float(i), r.midY()}, 16, {230, 200, 80, 255});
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
        drawPanel(c, kPanel);
        const bool stayDown = pressed_.button == Button::Stay;
        const bool leaveDown = pressed_.button == Button::Leave;
        const Vec2 s = exitStayButton();
        c.fillCircle(s, kButtonRadius,
                     stayDown ? Color{40, 140, 40, 255} : Color{70, 180, 70, 255});
        drawBackArrow(c, s, 36, 16);
        const Vec2 l = exitLeaveButton();
        c.fillCircle(l, kButtonRadius,
                     leaveDown ? Color{160, 40, 40, 255} : Color{210, 70, 60, 255});
        drawCross(c, l, 30, 16, {255, 255, 255, 255});
    }
    if (!gateLink_.empty()) drawGate(c);
}

}  // namespace dalewick
