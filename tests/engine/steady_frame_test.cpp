// Counts heap allocations made while a flag is on, to prove a steady frame makes none.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "core_fixture.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

// Every form is replaced, so nothing allocated here is freed by another allocator.
namespace {
void* counted(std::size_t n, std::size_t align) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
    if (n == 0) n = 1;
    if (align <= alignof(std::max_align_t)) return std::malloc(n);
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

namespace {

using coretest::CoreTest;

class SteadyFrameTest : public CoreTest {};

TEST_F(SteadyFrameTest, ABusyTreeRunsFramesWithoutAllocating) {
    long calls = 0, ticks = 0, updates = 0;
    struct Updating : engine::Node {
        explicit Updating(long& u) : count(u) {}
        void update(float) override { ++count; }
        long& count;
    };
    for (int i = 0; i < 40; ++i) {
        auto* n = scene->addChild(std::make_unique<Updating>(updates), i % 3);
        n->setContentSize({20, 20});
        n->scheduleUpdate();
        n->schedule([&ticks](float) { ++ticks; }, 0.01f, "tick");
        n->runAction(engine::repeatForever(engine::sequence(
            engine::moveTo(0.3, {float(i), 100}), engine::rotateTo(0.2, -180),
            engine::rotateTo(0.2, -360), engine::fadeTo(0.1, 40), engine::fadeIn(0.1),
            engine::place({0, 0}), engine::callFunc([&calls] { ++calls; }))));
        n->runAction(engine::repeatForever(engine::easeElasticInOut(
            engine::sequence(engine::scaleTo(0.4, 1.2f), engine::scaleTo(0.7, 1.0f)))));
        n->runAction(engine::repeatForever(engine::spawn(
            engine::repeat(engine::sequence(engine::delayTime(0.05), engine::flipX(true),
                                            engine::delayTime(0.05), engine::flipX(false)),
                           3),
            engine::delayTime(0.5))));
    }
    frames(10);  // settle: everything started has joined the loops
    gAllocations = 0;
    gCounting = true;
    frames(100);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(updates, 40 * 110);
    EXPECT_EQ(ticks, 40L * (110 * 10 / 6));
}

}  // namespace
