// Work ahead of need on the window's one worker: tasks in the order given, none lost when it
// goes, and a screen that expects more pictures than are kept never waits for it.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/backends/sdl/pictures.h"
#include "engine/director.h"
#include "engine/headless.h"
#include "engine/texture.h"
#include "tests/support/temp_folder.h"

namespace {

// Holds the worker until opened.
class Gate {
  public:
    void wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return open_; });
    }
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

TEST(AheadWorker, RunsTasksInOrderOnOneThreadAndFinishesThemBeforeItGoes) {
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::future<void> last;
    Gate gate;
    {
        engine::sdl::AheadWorker worker;
        // runAhead goes to the live worker.
        std::future<void> held = engine::sdl::runAhead([&] { gate.wait(); });
        for (int k = 0; k < 5; ++k) {
            last = worker.post([&, k] {
                order.push_back(k);
                threads.push_back(std::this_thread::get_id());
            });
        }
        // Nothing ran past the held task yet: one thread, in order.
        EXPECT_EQ(last.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        gate.open();
    }
    EXPECT_EQ(last.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    ASSERT_EQ(threads.size(), 5u);
    for (const auto& id : threads) {
        EXPECT_EQ(id, threads[0]);
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

// Work asked for while a frame is made starts once the frame is on the window; a frame that
// waits for that work itself (a hang here is caught by the test's timeout) waits no longer
// than the hold.
TEST(AheadWorker, StartsNothingWhileAFrameIsMade) {
    engine::sdl::AheadWorker worker;
    std::atomic<bool> ran{false};
    engine::sdl::beginFrameWork(std::chrono::hours(1));
    std::future<void> task = engine::sdl::runAhead([&] { ran = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(ran);
    engine::sdl::endFrameWork();
    task.wait();
    EXPECT_TRUE(ran);

    engine::sdl::beginFrameWork(std::chrono::milliseconds(20));
    worker.post([] {}).wait();
    engine::sdl::endFrameWork();
}

// Each call of expect beyond those kept gives up the oldest instead of waiting for the worker
// (a hang here is caught by the test's timeout); what the cache then gives is what asking
// alone gives, the given-up call's pictures read when asked for.
TEST(AheadWorker, ExpectingMoreThanIsKeptNeverWaitsForTheWorker) {
    testsupport::TempFolder folder;
    std::vector<std::string> files;
    for (int k = 0; k < 6; ++k) {
        const std::string name = "p" + std::to_string(k) + ".png";
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8 + k, 5, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 20, 30, 255));
        ASSERT_EQ(IMG_SavePNG(s, (folder.path() / name).c_str()), 0);
        SDL_FreeSurface(s);
        files.push_back(name);
    }
    engine::sdl::installImageDecoder();
    engine::sdl::AheadWorker worker;
    engine::setAheadRunner(&engine::sdl::runAhead);
    {
        engine::HeadlessRuntime run{{.assetFolders = {folder.str()}}};
        engine::TextureCache& cache = run.director().textureCache();
        Gate gate;
        std::future<void> held = worker.post([&] { gate.wait(); });
        for (const std::string& f : files) cache.expect(std::span(&f, 1));
        gate.open();
        held.wait();
        while (cache.readingAhead()) std::this_thread::yield();
        for (int k = 0; k < 6; ++k) {
            const engine::Texture* t = cache.textureForFile(files[std::size_t(k)]);
            ASSERT_NE(t, nullptr);
            EXPECT_FALSE(t->isStandIn());
            EXPECT_EQ(t->pixelsWide(), 8 + k);
            EXPECT_EQ(t->image().rgba[0], 10);
        }
        EXPECT_EQ(cache.fileLoads(), 6u);
    }
    engine::setAheadRunner(nullptr);
}

// Pictures past what is decoded ahead are still read and checked ahead: gone from the disk
// afterwards, each is what it was, and its pixels decode when asked for.
TEST(AheadWorker, PicturesPastTheDecodedBoundAreReadAheadAllTheSame) {
    testsupport::TempFolder folder;
    // Two of about 5 MiB of pixels each: the second is past the bound.
    const std::vector<std::string> files = {"big1.png", "big2.png", "small.png"};
    for (const std::string& name : files) {
        const int side = name == "small.png" ? 6 : 1200;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 70, 80, 90, 255));
        ASSERT_EQ(IMG_SavePNG(s, (folder.path() / name).c_str()), 0);
        SDL_FreeSurface(s);
    }
    engine::sdl::installImageDecoder();
    engine::sdl::AheadWorker worker;
    engine::setAheadRunner(&engine::sdl::runAhead);
    {
        engine::HeadlessRuntime run{{.assetFolders = {folder.str()}}};
        engine::TextureCache& cache = run.director().textureCache();
        cache.expect(files);
        worker.post([] {}).wait();
        for (const std::string& f : files) std::filesystem::remove(folder.path() / f);
        for (const std::string& f : files) {
            SCOPED_TRACE(f);
            const engine::Texture* t = cache.textureForFile(f);
            ASSERT_NE(t, nullptr);
            EXPECT_FALSE(t->isStandIn());
            EXPECT_EQ(t->pixelsWide(), f == "small.png" ? 6 : 1200);
            EXPECT_EQ(t->image().rgba[0], 70);
        }
    }
    engine::setAheadRunner(nullptr);
}

}  // namespace
