// The one translation unit that compiles stb_image: PNG only, no files, its allocations
// through a growth limit the inflater sets (a hostile stream cannot make it allocate more).
#include "stb.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// Per thread, so a decode on a worker does not disturb the limit of another thread. SIZE_MAX means
// no limit, which is how decodePng runs.
thread_local std::size_t gStbAllowance = SIZE_MAX;
thread_local bool gStbRefused = false;

// Serves as both malloc and realloc, since realloc of null allocates. The limit applies to each
// block, not to their sum. On a refusal p is untouched and still belongs to the caller.
void* stbGrow(void* p, std::size_t size) {
    if (size > gStbAllowance) {
        gStbRefused = true;
        return nullptr;
    }
    return std::realloc(p, size);
}

// The allowance for one call, lifted again after it.
class Allowance {
  public:
    explicit Allowance(std::size_t bytes) {
        gStbAllowance = bytes;
        // Cleared at the start rather than the end, so the flag tells of the latest limited call.
        gStbRefused = false;
    }
    ~Allowance() { gStbAllowance = SIZE_MAX; }
    Allowance(const Allowance&) = delete;
    Allowance& operator=(const Allowance&) = delete;
};

}  // namespace

#define STBI_MALLOC(size) stbGrow(nullptr, size)
#define STBI_REALLOC(p, size) stbGrow(p, size)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 8192
#define STBI_ASSERT(x) ((void)0)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace engine::stb {

// Ties the limit given to stb to the engine's own, so that one cannot change without the other.
static_assert(kMaxPictureSide == STBI_MAX_DIMENSIONS);

Inflated inflateRaw(std::span<const std::uint8_t> input, std::size_t firstSize,
                    std::size_t allowance) {
    Inflated result;
    // stb takes the buffer size as an int.
    if (input.size() > std::size_t(INT_MAX) || firstSize > std::size_t(INT_MAX)) {
        result.refused = true;
        return result;
    }
    // Set before the first buffer is allocated, so firstSize is held to the allowance too.
    const Allowance limit(allowance);
    char* start = static_cast<char*>(stbGrow(nullptr, firstSize));
    if (!start) {
        result.refused = true;
        return result;
    }
    stbi__zbuf z{};
    z.zbuffer = const_cast<stbi_uc*>(input.data());
    z.zbuffer_end = z.zbuffer + input.size();
    // The 1 lets the buffer grow; the 0 says that no zlib header precedes the data.
    result.ok = stbi__do_zlib(&z, start, int(firstSize), 1, 0) != 0;
    // Growing may have moved the buffer, so ownership is taken from z and not from start. After a
    // failed growth this is still the old block.
    result.out.reset(z.zout_start);
    result.produced = std::size_t(z.zout - z.zout_start);
    // The bits stb has taken, less those still in its bit buffer.
    result.usedBits = std::uint64_t(z.zbuffer - input.data()) * 8 - std::uint64_t(z.num_bits);
    result.refused = gStbRefused;
    return result;
}

bool decodePng(std::span<const std::uint8_t> bytes, Image& out) {
    if (bytes.empty() || bytes.size() > std::size_t(INT_MAX)) return false;
    int w = 0, h = 0, channels = 0;
    // The 4 asks for RGBA whatever the file holds; channels receives the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) return false;
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
        stbi_image_free(pixels);
        return false;
    }
    out.width = w;
    out.height = h;
    // Copied, so stb's buffer can be freed at once; out changes only on success.
    out.rgba.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(pixels);
    return true;
}

}  // namespace engine::stb
