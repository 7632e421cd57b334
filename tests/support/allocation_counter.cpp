/*
 * Replaces the global operator new and delete so that a test can count the heap allocations made
 * between two calls. Every new form goes through counted(), which adds to a shared counter while
 * the counting flag is on, and every delete form goes to std::free. The flag and the counter are
 * atomic and shared by all threads, so allocations on other threads count too, while direct calls
 * to malloc do not.
 */
#include "support/allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

// Every form is replaced, so nothing allocated here is freed by another allocator.
namespace {
void* counted(std::size_t n, std::size_t align) {
    // Counted before the memory is requested, so a request that then fails is included.
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
    // malloc(0) may return null, which orThrow() would turn into bad_alloc.
    if (n == 0) n = 1;
    if (align <= alignof(std::max_align_t)) return std::malloc(n);
    // aligned_alloc takes a size that is a multiple of the alignment, so 100 bytes at 64 become
    // 128. Its memory may go to std::free like any other.
    return std::aligned_alloc(align, (n + align - 1) / align * align);
}
void* orThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t n) {
    return orThrow(counted(n, 0));
}
void* operator new[](std::size_t n) {
    return orThrow(counted(n, 0));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return counted(n, 0);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return counted(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return orThrow(counted(n, std::size_t(a)));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return orThrow(counted(n, std::size_t(a)));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return counted(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return counted(n, std::size_t(a));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace testsupport {

void startCountingAllocations() {
    // Reset before the flag goes up, so no counted allocation is wiped out.
    gAllocations = 0;
    gCounting = true;
}

long stopCountingAllocations() {
    gCounting = false;
    return gAllocations.load();
}

}  // namespace testsupport
