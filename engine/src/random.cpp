#include "engine/random.h"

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
    return std::uniform_int_distribution<int>(lo, hi)(generator());
}

float randomFloat01() {
    // 24 random bits: every value is exact in a float and 1.0 is never reached.
    return float(generator()() >> 8) * (1.0f / 16777216.0f);
}

}  // namespace engine
