// The monkey's program counts the bytes the C++ heap holds, so that the soak can tell memory
// the game keeps from pages the allocator keeps. The array, nothrow and sized forms forward to
// these three; the aligned ones are left to the library, uncounted on both sides.
#include <malloc.h>

#include <cstdlib>
#include <new>

#include "tools/monkey/soak.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DALEWICK_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DALEWICK_OWN_ALLOCATOR 1
#endif

// The sanitizers' allocator stays: it is what finds the faults.
#ifndef DALEWICK_OWN_ALLOCATOR

namespace {
const bool counting = [] {
    dalewick::monkey::liveBytes().counted = true;
    return true;
}();
}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    dalewick::monkey::liveBytes().bytes += malloc_usable_size(p);
    ++dalewick::monkey::liveBytes().calls;
    return p;
}

void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    dalewick::monkey::liveBytes().bytes -= malloc_usable_size(p);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    ::operator delete(p);
}

#endif
