// Numbers that must come out the same on every toolchain: random draws of a seed, and decimal
// text read and written by the game's files and the driver.
#include "engine/numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/random.h"

namespace {

// The first draws of known seeds, pinned: a replay recorded today must replay on any build.
TEST(Random, KnownSeedsDrawPinnedNumbers) {
    // The length of draws also sets how many numbers are drawn.
    struct Case {
        std::uint32_t seed;
        int lo, hi;
        std::vector<int> draws;
    };
    // clang-format off
    const std::vector<Case> cases{
        {1, 1, 8, {4, 8, 6, 8, 1, 2, 3, 8}},
        {1234, -1000, 1000000, {190711, 497161, 621731, 817657, 437165, 611724}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        // Seeding afresh for each case restarts the sequence, so the cases do not depend on their
        // order.
        engine::seedRandom(c.seed);
        std::vector<int> got;
        for (std::size_t i = 0; i < c.draws.size(); ++i)
            got.push_back(engine::randomInt(c.lo, c.hi));
        EXPECT_EQ(got, c.draws);
    }
}

TEST(Random, DrawsStayInsideTheirBoundsBothIncluded) {
    engine::seedRandom(7);
    struct Range {
        int lo, hi;
    };
    // Covers single values, a reversed range, and ranges at the limits of int. The full range
    // holds 2^32 values, a count that does not fit in 32 bits.
    const std::vector<Range> ranges{{0, 0},
                                    {5, 5},
                                    {3, 1},
                                    {0, 1},
                                    {-3, 3},
                                    {INT_MIN, INT_MAX},
                                    {INT_MAX - 1, INT_MAX},
                                    {INT_MIN, INT_MIN + 2}};
    for (const Range& r : ranges) {
        SCOPED_TRACE(std::to_string(r.lo) + ".." + std::to_string(r.hi));
        bool sawLo = false, sawHi = false;
        for (int i = 0; i < 2000; ++i) {
            const int v = engine::randomInt(r.lo, r.hi);
            // A range whose end is not above its start gives its start: 3..1 gives 3.
            if (r.hi <= r.lo) {
                ASSERT_EQ(v, r.lo);
                continue;
            }
            ASSERT_GE(v, r.lo);
            ASSERT_LE(v, r.hi);
            sawLo = sawLo || v == r.lo;
            sawHi = sawHi || v == r.hi;
        }
        // Both ends can only be expected in a small range; 2000 draws would hardly hit them in the
        // full one. The difference is taken in 64 bits because INT_MAX - INT_MIN overflows an int.
        if (r.hi > r.lo && std::int64_t(r.hi) - r.lo < 100) {
            EXPECT_TRUE(sawLo && sawHi);
        }
    }
}

#if defined(__GLIBCXX__)
// On libstdc++ our draws are the library's own, so replays recorded before stay valid.
TEST(Random, DrawsMatchLibstdcxxForTheSameGenerator) {
    for (std::uint32_t seed : {1u, 2u, 99u, 4000000000u}) {
        for (auto [lo, hi] : {std::pair{1, 8},
                              {0, 1},
                              {-50, 50},
                              {0, 1 << 30},
                              {INT_MIN, INT_MAX},
                              {0, 2147483646},
                              {-7, 1999999999}}) {
            SCOPED_TRACE(std::to_string(seed) + ": " + std::to_string(lo) + ".." +
                         std::to_string(hi));
            // Both generators start from the same seed and run side by side for 200 draws. Each
            // number must also use up as many raw values as the library does, or every later draw
            // would differ.
            std::mt19937 reference(seed);
            engine::seedRandom(seed);
            for (int i = 0; i < 200; ++i)
                ASSERT_EQ(engine::randomInt(lo, hi),
                          std::uniform_int_distribution<int>(lo, hi)(reference));
        }
    }
}
#endif

TEST(Numbers, DecimalTextIsReadExactlyOrRefused) {
    struct Case {
        const char* text;
        // Empty when the text must be refused, which goes for a leading plus, surrounding spaces,
        // an exponent without digits and a value too large for a double.
        std::optional<double> value;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"0", 0.0}, {"-0", -0.0}, {"12", 12.0}, {"3.25", 3.25}, {".5", 0.5}, {"5.", 5.0},
        {"-1024.23", -1024.23}, {"1e3", 1000.0}, {"2.5E-2", 0.025}, {"1e+2", 100.0},
        {"0.1", 0.1}, {"1.7976931348623157e308", 1.7976931348623157e308},
        {"4.9e-324", 4.9e-324},
        {"", std::nullopt}, {"-", std::nullopt}, {".", std::nullopt}, {"+1", std::nullopt},
        {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1,5", std::nullopt}, {"0x10", std::nullopt},
        {"1e", std::nullopt}, {"1e+", std::nullopt}, {"e5", std::nullopt}, {"1.2.3", std::nullopt},
        {"--1", std::nullopt}, {"1e999", std::nullopt}, {"-1e999", std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const std::optional<double> got = engine::parseDecimal(c.text);
        // Must stop here on a mismatch, since the lines below read both values.
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.value);
            // -0.0 == 0.0 is true, so the sign needs a check of its own.
            EXPECT_EQ(std::signbit(*got), std::signbit(*c.value));
        }
    }
    // Infinity is accepted as a word, in these spellings, although an overflowing number such as
    // 1e999 is refused.
    EXPECT_EQ(engine::parseDecimal("INF"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(engine::parseDecimal("-Infinity"), -std::numeric_limits<double>::infinity());
    // NaN is not equal to itself, so it cannot sit in the table above.
    EXPECT_TRUE(std::isnan(*engine::parseDecimal("nan")));
}

TEST(Numbers, FloatsAreWrittenWithTheFewestDigitsThatReadBack) {
    struct Case {
        float value;
        // The double nearest to the short decimal, not the float widened: 0.1f widened is about
        // 0.10000000149, but the expected value is 0.1.
        double written;
    };
    const std::vector<Case> cases{
        {0.1f, 0.1},
        {1024.23f, 1024.23},
        {-50.87f, -50.87},
        {0.0f, 0.0},
        {1.0f / 3.0f, 0.33333334},
        {16777216.0f, 16777216.0},
        {3.4028235e38f, 3.4028235e38},
        {1e-45f, 1e-45},
        {1.01999962f, 1.0199996},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value));
        EXPECT_EQ(engine::shortestDecimal(c.value), c.written);
    }
    // Every written value reads back as the float it came from.
    std::mt19937 bits(5);
    // Random bit patterns reach all magnitudes and both signs, where random values would cluster.
    // The seed is fixed, so a failure repeats, and the message gives the bits of the float that
    // failed.
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t b = bits();
        float f = 0.0f;
        std::memcpy(&f, &b, sizeof f);
        // Infinities and NaN are skipped: a NaN would fail the comparison even if it came back
        // unchanged.
        if (!std::isfinite(f)) continue;
        ASSERT_EQ(float(engine::shortestDecimal(f)), f) << b;
    }
    // Infinity has no digits to shorten and must come back as infinity.
    EXPECT_TRUE(std::isinf(engine::shortestDecimal(std::numeric_limits<float>::infinity())));
}

}  // namespace
