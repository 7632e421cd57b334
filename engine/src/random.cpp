#include "engine/random.h"

#include <cstdint>
#include <random>

namespace engine {

namespace {
std::mt19937& generator() {
    static std::mt19937 gen(1);
    return gen;
}
}  // namespace

void seedRandom(std::uint32_t seed) {
    generator().seed(seed);
}

int randomInt(int lo, int hi) {
    if (hi <= lo) return lo;
    // Our own range reduction, so that a seed draws the same numbers whatever standard library
    // the game was built with (their uniform_int_distribution differ). It is the unbiased
    // multiply-and-reject method of Lemire (2019), which libstdc++ also uses for this
    // generator, so replays recorded on it stay as they were.
    const std::uint64_t span = std::uint64_t(std::int64_t(hi) - std::int64_t(lo)) + 1;
    std::mt19937& g = generator();
    if (span > 0xFFFFFFFFu) return int(std::int64_t(lo) + std::int64_t(g()));
    const auto range = std::uint32_t(span);
    std::uint64_t product = std::uint64_t(g()) * range;
    auto low = std::uint32_t(product);
    if (low < range) {
        const std::uint32_t threshold = std::uint32_t(-range) % range;
        while (low < threshold) {
            product = std::uint64_t(g()) * range;
            low = std::uint32_t(product);
        }
    }
    return int(std::int64_t(lo) + std::int64_t(product >> 32));
}

float randomFloat01() {
    // 24 random bits: every value is exact in a float and 1.0 is never reached.
    return float(generator()() >> 8) * (1.0f / 16777216.0f);
}

}  // namespace engine
