#include "changed_area.h"

namespace engine {
namespace {

PixelBox unite(PixelBox a, const PixelBox& b) {
    a.add(b);
    return a;
}

// The pixels one box over both adds to drawing the two apart.
long long growth(const PixelBox& a, const PixelBox& b) {
    return unite(a, b).area() - a.area() - b.area();
}

}  // namespace

void joinParts(std::vector<PixelBox>& parts, std::size_t most) {
    most = std::max<std::size_t>(most, 1);
    // Many boxes (a cloud of particles) are first gathered into a few more parts than asked
    // for: each into the part it adds the fewest pixels to, if that adds none or no part is
    // left to start.
    const std::size_t gathered = std::max<std::size_t>(4 * most, 16);
    std::vector<PixelBox> joined;
    joined.reserve(gathered);
    for (const PixelBox& b : parts) {
        std::size_t best = joined.size();
        long long least = 0;
        for (std::size_t k = 0; k < joined.size(); ++k) {
            const long long g = growth(joined[k], b);
            if (best == joined.size() || g < least) {
                best = k;
                least = g;
            }
        }
        if (best < joined.size() && (least <= 0 || joined.size() == gathered))
            joined[best].add(b);
        else
            joined.push_back(b);
    }
    // Then the two parts that add the fewest pixels as one are joined, while that adds none
    // or the parts are too many.
    while (joined.size() > 1) {
        std::size_t bi = 0, bj = 1;
        long long least = growth(joined[0], joined[1]);
        for (std::size_t i = 0; i < joined.size(); ++i) {
            for (std::size_t j = i + 1; j < joined.size(); ++j) {
                const long long g = growth(joined[i], joined[j]);
                if (g < least) {
                    least = g;
                    bi = i;
                    bj = j;
                }
            }
        }
        if (least > 0 && joined.size() <= most) break;
        joined[bi].add(joined[bj]);
        joined.erase(joined.begin() + std::ptrdiff_t(bj));
    }
    parts = std::move(joined);
}

}  // namespace engine
