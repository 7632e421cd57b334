// The engine's integer random function: seedable, deterministic for a given seed.
#pragma once

#include <cstdint>

namespace engine {

// Reseeds the generator. The default seed is 1.
void seedRandom(std::uint32_t seed);
// A whole number drawn uniformly from lo to hi, both included. Returns lo when hi <= lo.
int randomInt(int lo, int hi);
// A float drawn uniformly from [0, 1).
float randomFloat01();

}  // namespace engine
