// Where two frames of drawing steps differ: every pixel a changed, moved, added or dropped step
// touches is in a part, and the parts, joined, still cover them all within their limit.
#include "engine/backends/common/changed_area.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::PixelBox;

// A drawing step: what it draws (a picture, an opacity...) and the pixels it touches.
struct Step {
    // Only compared, never drawn: two steps with different numbers stand for different drawing.
    int look = 0;
    PixelBox box;
    // Both members count, so a step that moved and one that looks different are equally unequal to
    // the old one.
    bool operator==(const Step&) const = default;
};

// Calls changedParts with plain lists. The engine sees the steps only through the three functions:
// whether old step i equals new step j, and the box of an old or a new step.
std::vector<PixelBox> changed(const std::vector<Step>& was, const std::vector<Step>& now) {
    std::vector<PixelBox> parts;
    engine::changedParts(
        was.size(), now.size(), [&](std::size_t i, std::size_t j) { return was[i] == now[j]; },
        [&](std::size_t i) { return was[i].box; }, [&](std::size_t j) { return now[j].box; },
        parts);
    return parts;
}

// Whether some part holds the pixel.
bool covered(const std::vector<PixelBox>& parts, int x, int y) {
    // Boxes are half open: x1 and y1 are the first column and row outside. An empty box therefore
    // holds no pixel.
    for (const PixelBox& p : parts)
        if (x >= p.x0 && x < p.x1 && y >= p.y0 && y < p.y1) return true;
    return false;
}

// The pixels (of a 64 by 64 buffer) whose steps, in order, are not the same in both frames.
std::vector<std::pair<int, int>> differentPixels(const std::vector<Step>& was,
                                                 const std::vector<Step>& now) {
    // Keeps the drawing order, so two overlapping steps that change places count as a difference
    // even though the same steps touch the pixel.
    const auto touching = [](const std::vector<Step>& steps, int x, int y) {
        std::vector<Step> on;
        for (const Step& s : steps)
            if (x >= s.box.x0 && x < s.box.x1 && y >= s.box.y0 && y < s.box.y1) on.push_back(s);
        return on;
    };
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (touching(was, x, y) != touching(now, x, y)) out.push_back({x, y});
    return out;
}

// The sky fills the upper half of the buffer, with the sun and the bird lying over it and the cart
// below.
const Step kSky{1, {0, 0, 64, 32}};
const Step kSun{2, {40, 4, 50, 14}};
const Step kCart{3, {4, 40, 20, 50}};
// The cart moved by 4 pixels: same look, other box. Its old and new boxes overlap, and both have
// to be redrawn.
const Step kCartOn{3, {8, 40, 24, 50}};
const Step kCartFaded{4, {4, 40, 20, 50}};
const Step kBird{5, {30, 20, 34, 24}};

TEST(ChangedParts, HoldEveryPixelWhoseStepsDiffer) {
    struct Case {
        std::string name;
        std::vector<Step> was, now;
        // The order counts too. Equal steps at both ends drop out, and what lies between gives the
        // old box, then the new one, pair by pair. Swapping sun and cart thus gives sun, cart,
        // cart, sun, while a bird dropped between sky and sun gives the bird alone.
        std::vector<PixelBox> parts;  // exactly, where it matters
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"the same steps",            {kSky, kSun, kCart}, {kSky, kSun, kCart},       {}},
        {"a step moved",              {kSky, kSun, kCart}, {kSky, kSun, kCartOn},     {kCart.box, kCartOn.box}},
        {"a step drawn otherwise",    {kSky, kSun, kCart}, {kSky, kSun, kCartFaded},  {kCart.box, kCartFaded.box}},
        {"a step added at the end",   {kSky, kSun},        {kSky, kSun, kBird},       {kBird.box}},
        {"a step added first",        {kSun, kCart},       {kBird, kSun, kCart},      {kBird.box}},
        {"a step dropped between",    {kSky, kBird, kSun}, {kSky, kSun},              {kBird.box}},
        {"two steps swapped",         {kSky, kSun, kCart}, {kSky, kCart, kSun},       {kSun.box, kCart.box, kCart.box, kSun.box}},
        {"nothing drawn before",      {},                  {kSky, kSun},              {kSky.box, kSun.box}},
        {"nothing drawn now",         {kSky, kSun},        {},                        {kSky.box, kSun.box}},
        {"an empty step changed",     {kSky, {6, {}}},     {kSky, {7, {}}},           {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PixelBox> parts = changed(c.was, c.now);
        EXPECT_EQ(parts, c.parts);
        // A second check that does not rely on the table: it works out the differing pixels one at
        // a time and looks for each in the parts.
        for (const auto& [x, y] : differentPixels(c.was, c.now))
            EXPECT_TRUE(covered(parts, x, y)) << x << "," << y;
    }
}

TEST(JoinParts, CoverEveryBoxWithinTheLimitAndJoinOnlyWhatCostsNoMore) {
    struct Case {
        std::string name;
        std::vector<PixelBox> boxes;
        // The largest number of boxes that may be left. Above it boxes are joined even where that
        // adds pixels: two of 4 by 4 with a gap of 2 become 10 by 4, 40 pixels instead of 32, as
        // that is the cheapest pair.
        std::size_t most;
        // Within the limit, a join must not add area. Two touching boxes of 100 pixels make one of
        // 200, so they join, and the result may then touch a third.
        std::vector<PixelBox> joined;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"apart stay apart",        {{0, 0, 10, 10}, {50, 50, 60, 60}},                   4, {{0, 0, 10, 10}, {50, 50, 60, 60}}},
        {"one inside another",      {{0, 0, 20, 20}, {5, 5, 10, 10}},                     4, {{0, 0, 20, 20}}},
        {"side by side",            {{0, 0, 10, 10}, {10, 0, 20, 10}},                    4, {{0, 0, 20, 10}}},
        {"the same twice",          {{4, 4, 8, 8}, {4, 4, 8, 8}},                         4, {{4, 4, 8, 8}}},
        {"too many: nearest join",  {{0, 0, 4, 4}, {6, 0, 10, 4}, {60, 60, 64, 64}},      2, {{0, 0, 10, 4}, {60, 60, 64, 64}}},
        {"joined ones then join",   {{0, 0, 10, 10}, {20, 0, 30, 10}, {10, 0, 20, 10}},   4, {{0, 0, 30, 10}}},
        {"at most one",             {{0, 0, 4, 4}, {60, 60, 64, 64}},                     1, {{0, 0, 64, 64}}},
        {"none",                    {},                                                   4, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // joinParts works in place, so the original boxes are kept for the check of coverage
        // below.
        std::vector<PixelBox> parts = c.boxes;
        engine::joinParts(parts, c.most);
        EXPECT_EQ(parts, c.joined);
        for (const PixelBox& b : c.boxes)
            for (int y = b.y0; y < b.y1; ++y)
                for (int x = b.x0; x < b.x1; ++x) EXPECT_TRUE(covered(parts, x, y));
    }
}

TEST(BoxAround, HoldsThePixelsAShapeTouchesWithinTheBuffer) {
    // A local type is enough, as boxAround needs only points with an x and a y.
    struct Point {
        float x = 0, y = 0;
    };
    // A corner that is not a number says nothing about where the shape is, so the whole buffer is
    // expected.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Far beyond what an int can hold, so the limits of the buffer have to be applied before the
    // value becomes a pixel number.
    constexpr float kHuge = 1e30f;
    struct Case {
        std::string name;
        std::vector<Point> corners;
        // One pixel wider on each side than the corners rounded outwards: 10.5 goes down to 10 and
        // then 9, 30.75 up to 31 and then 32. The result is cut to the buffer, and a shape wholly
        // outside gives the empty box.
        PixelBox box;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"on whole pixels",        {{10, 20}, {30, 20}, {30, 40}, {10, 40}},         {9, 19, 31, 41}},
        {"between pixels",         {{10.5f, 20.25f}, {30.75f, 20.25f}, {30.75f, 39.5f}}, {9, 19, 32, 41}},
        {"turned",                 {{50, 10}, {60, 20}, {50, 30}, {40, 20}},         {39, 9, 61, 31}},
        {"partly outside",         {{-5, -5}, {10, -5}, {10, 10}, {-5, 10}},         {0, 0, 11, 11}},
        {"wholly outside",         {{200, 10}, {220, 10}, {220, 30}},                {}},
        {"far outside",            {{-kHuge, 0}, {kHuge, 0}, {0, kHuge}},            {0, 0, 100, 80}},
        {"a corner no number",     {{10, 10}, {kNaN, 10}, {10, 20}},                 {0, 0, 100, 80}},
        {"no corners",             {},                                               {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is 100 by 80 pixels, the box expected where a shape cannot be bounded.
        EXPECT_EQ(engine::boxAround(c.corners.data(), c.corners.size(), 100, 80), c.box);
    }
}

}  // namespace
