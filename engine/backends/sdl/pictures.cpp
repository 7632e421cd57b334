#include "pictures.h"

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "engine/director.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace engine::sdl {
namespace {

// The niceness of decoding ahead: a frame's thread takes the core from it at once.
constexpr int kAheadNice = 10;
// Textures destroyed of which the latest are remembered, at least.
constexpr std::size_t kRememberedDestroyed = 1024;

// For a picture of at least four squares of which some show nothing, whether each square
// shows anything (its pixels as uploaded, ARGB8888); empty otherwise.
std::vector<std::uint8_t> shownTiles(const Image& image) {
    constexpr std::size_t kAlpha = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 3 : 0;
    const int cols = (image.width + kShownTile - 1) / kShownTile;
    const int rows = (image.height + kShownTile - 1) / kShownTile;
    if (cols * rows < 4) return {};
    std::vector<std::uint8_t> shown(std::size_t(cols) * std::size_t(rows), 0);
    const std::uint8_t* px = image.rgba.data();
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* row = shown.data() + std::size_t(y / kShownTile) * std::size_t(cols);
        const std::uint8_t* p = px + std::size_t(y) * std::size_t(image.width) * 4;
        for (int x = 0; x < image.width; ++x) {
            if (p[std::size_t(x) * 4 + kAlpha] != 0) row[x / kShownTile] = 1;
        }
    }
    if (std::find(shown.begin(), shown.end(), 0) == shown.end()) return {};
    return shown;
}

// What a texture's backend slot holds here: the token its uploads are known by and, between a
// worker's decoding and the upload, the pixels already in the texture's order.
struct Ready {
    bool prepared = false;
    bool opaque = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> shownTiles;
};

// Whether a picture's decoded pixels may be handed over from the texture: not a stand-in box,
// which is kept so a failing picture is reported once (nor any picture of the box's size).
bool mayTakePixels(const Texture& texture, const Image& decoded) {
    const bool standInSized =
        decoded.width == int(kStandInSize.width) && decoded.height == int(kStandInSize.height);
    return !texture.isStandIn() && !standInSized && decoded.width == texture.pixelsWide() &&
           decoded.height == texture.pixelsHigh();
}

// Turns straight RGBA into the uploaded order, ARGB8888, in place; true when every pixel is
// fully opaque.
bool toUploadOrder(Image& image) {
    const std::size_t bytes = std::size_t(image.width) * std::size_t(image.height) * 4;
    std::uint8_t* px = image.rgba.data();
    bool opaque = true;
    for (std::size_t i = 0; i < bytes; i += 4) {
        opaque = opaque && px[i + 3] == 255;
        if constexpr (SDL_BYTEORDER == SDL_LIL_ENDIAN) std::swap(px[i], px[i + 2]);
    }
    if constexpr (SDL_BYTEORDER != SDL_LIL_ENDIAN) {
        std::vector<std::uint8_t> argb(bytes);
        SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_RGBA32, px, image.width * 4,
                          SDL_PIXELFORMAT_ARGB8888, argb.data(), image.width * 4);
        image.rgba.swap(argb);
    }
    return opaque;
}

// Decodes a picture and, with take, moves its pixels out of the texture into its slot, already
// in the uploaded order and looked through, so that what is left for the upload itself is the
// copy into the texture. Runs on a worker while nothing else touches the texture.
void decodeForUpload(const Texture* texture, bool take) {
    const Image& decoded = texture->image();
    if (!take || !mayTakePixels(*texture, decoded)) return;
    const std::size_t bytes = std::size_t(decoded.width) * std::size_t(decoded.height) * 4;
    if (decoded.width <= 0 || decoded.height <= 0 || decoded.rgba.size() < bytes) return;
    auto ready = std::make_shared<Ready>();
    Image image = texture->takeImage();
    ready->opaque = toUploadOrder(image);
    if (!ready->opaque) ready->shownTiles = shownTiles(image);
    ready->width = image.width;
    ready->height = image.height;
    ready->pixels = std::move(image.rgba);
    ready->prepared = true;
    texture->backendData = std::move(ready);
}

bool decodeWithSdlImage(std::span<const std::uint8_t> bytes, Image& out) {
    if (bytes.empty() || bytes.size() > std::size_t(INT32_MAX)) return false;
    // The decoder makes its surface at the size the header claims, before it reads any data.
    int w = 0;
    int h = 0;
    if (readPngSize(bytes, w, h) && (w > kMaxPictureSide || h > kMaxPictureSide)) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return false;
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return false;
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
    SDL_LockSurface(rgba);
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    const std::size_t row = std::size_t(out.width) * 4;
    for (int y = 0; y < out.height; ++y) {
        std::memcpy(out.rgba.data() + row * std::size_t(y), src + std::size_t(rgba->pitch) * y,
                    row);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

// Ends a decoding thread SDL did not create. SDL keeps the error text of a failed decode per
// thread and frees it for such threads only when asked to.
struct DecodeThreadEnd {
    DecodeThreadEnd() = default;
    DecodeThreadEnd(const DecodeThreadEnd&) = delete;
    DecodeThreadEnd& operator=(const DecodeThreadEnd&) = delete;
    ~DecodeThreadEnd() { SDL_TLSCleanup(); }
};

// The pictures a node shows or may show (a button's two looks), null for none.
void collectTextures(const Node& node, std::vector<const Texture*>& out) {
    switch (node.kind()) {
        case NodeKind::Sprite:
            out.push_back(static_cast<const Sprite&>(node).texture());
            break;
        case NodeKind::Button:
            out.push_back(static_cast<const MenuItemImage&>(node).normalTexture());
            out.push_back(static_cast<const MenuItemImage&>(node).pressedTexture());
            break;
        case NodeKind::Particles:
            out.push_back(static_cast<const ParticleSystem&>(node).texture());
            break;
        default:
            break;
    }
    for (const auto& child : node.children()) collectTextures(*child, out);
}

// The cores this process may run on (a process pinned to two of sixteen has two).
std::size_t usableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return std::size_t(n);
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// Threads for decoding count pictures: no more than there are pictures or cores, at most
// eight; spare leaves that many cores to the frames (and the display server) going on.
std::size_t decodeThreads(std::size_t count, std::size_t spare = 0) {
    const std::size_t cores = usableCores();
    const std::size_t threads = cores > spare ? cores - spare : 1;
    return std::min<std::size_t>(count, std::clamp<std::size_t>(threads, 1, 8));
}

// Work ahead of need gives way to the frames and the display server: a decoder taking a core
// from them would make the frame it shares the core with late. Lowered, not made idle, as a
// frame may have to wait for it on a machine busy with other work.
void yieldToFrames() {
#if defined(__linux__)
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), kAheadNice);
#endif
}

// A frame being made, for work ahead of need to wait for (beginFrameWork).
struct FrameWork {
    std::mutex mutex;
    std::condition_variable ended;
    bool working = false;
    std::chrono::steady_clock::time_point holdUntil;
};

FrameWork& frameWork() {
    static FrameWork work;
    return work;
}

// Called by work ahead of need before it starts a task or picture; stop, once set by
// stopWaiting, ends the wait too.
void waitForFrameMade(const std::atomic<bool>* stop = nullptr) {
    FrameWork& f = frameWork();
    std::unique_lock lock(f.mutex);
    f.ended.wait_until(lock, f.holdUntil, [&f, stop] { return !f.working || (stop && *stop); });
}

void stopWaiting(std::atomic<bool>& stop) {
    FrameWork& f = frameWork();
    {
        const std::lock_guard lock(f.mutex);
        stop = true;
    }
    f.ended.notify_all();
}

// Decodes every picture, each by exactly one thread, this one included, and waits for all;
// with take, ready for an upload that lets the decoded pixels go (decodeForUpload).
void decodeAll(const std::vector<const Texture*>& pictures, bool take) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < pictures.size();)
            decodeForUpload(pictures[k], take);
    };
    const std::size_t threads = decodeThreads(pictures.size());
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < threads; ++i) {
        workers.emplace_back([&work] {
            const DecodeThreadEnd end;
            work();
        });
    }
    work();
    for (auto& w : workers) w.join();
}

}  // namespace

void beginFrameWork(std::chrono::steady_clock::duration hold) {
    FrameWork& f = frameWork();
    const std::lock_guard lock(f.mutex);
    f.working = true;
    f.holdUntil = std::chrono::steady_clock::now() + hold;
}

void endFrameWork() {
    FrameWork& f = frameWork();
    {
        const std::lock_guard lock(f.mutex);
        f.working = false;
    }
    f.ended.notify_all();
}

void installImageDecoder() {
    static const bool initialised = (IMG_Init(IMG_INIT_PNG), true);
    (void)initialised;
    setImageDecoder(&decodeWithSdlImage);
}

struct AheadWorker::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::packaged_task<void()>> tasks;
    bool stopping = false;
    std::thread thread;

    std::future<void> push(std::function<void()> task) {
        std::packaged_task<void()> job(std::move(task));
        std::future<void> done = job.get_future();
        {
            const std::lock_guard lock(mutex);
            tasks.push_back(std::move(job));
        }
        wake.notify_one();
        return done;
    }

    void run() {
        const DecodeThreadEnd end;
        yieldToFrames();
        for (;;) {
            std::packaged_task<void()> task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !tasks.empty(); });
                if (tasks.empty()) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            waitForFrameMade();
            task();
        }
    }
};

namespace {
AheadWorker::Queue* gAheadQueue = nullptr;
}  // namespace

AheadWorker::AheadWorker() : queue_(std::make_unique<Queue>()) {
    queue_->thread = std::thread([q = queue_.get()] { q->run(); });
    gAheadQueue = queue_.get();
}

AheadWorker::~AheadWorker() {
    if (gAheadQueue == queue_.get()) gAheadQueue = nullptr;
    {
        const std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
    }
    queue_->wake.notify_one();
    queue_->thread.join();
}

std::future<void> AheadWorker::post(std::function<void()> task) {
    return queue_->push(std::move(task));
}

std::future<void> runAhead(std::function<void()> task) {
    if (gAheadQueue) return gAheadQueue->push(std::move(task));
    return std::async(std::launch::async, [task = std::move(task)] {
        const DecodeThreadEnd end;
        yieldToFrames();
        waitForFrameMade();
        task();
    });
}

std::future<void> decodeTreeInBackground(const Node& root) {
    std::vector<const Texture*> all;
    collectTextures(root, all);
    std::unordered_set<const Texture*> seen;
    auto pending = std::make_shared<std::vector<const Texture*>>();
    for (const Texture* t : all) {
        if (t && seen.insert(t).second) pending->push_back(t);
    }
    return std::async(std::launch::async, [pending] {
        const DecodeThreadEnd end;
        decodeAll(*pending, true);
    });
}

PictureUploads::PictureUploads(SDL_Renderer* renderer) : renderer_(renderer) {}

PictureUploads::~PictureUploads() {
    joinAhead();
    dropMade();
    for (auto& [texture, uploaded] : textures_) {
        if (uploaded.texture) SDL_DestroyTexture(uploaded.texture);
    }
}

bool PictureUploads::isUploaded(const Texture* texture) const {
    auto it = textures_.find(texture);
    if (it == textures_.end()) return false;
    // An expired token is a freed picture's whose address this one has: not uploaded, and its
    // slot is not read, as a worker may be writing it.
    const std::shared_ptr<void> token = it->second.token.lock();
    return token && token == texture->backendData;
}

void PictureUploads::decodeAhead(const Node* root) {
    if (!root || root == decodedScene_) return;
    decodedScene_ = root;
    std::vector<const Texture*> all;
    collectTextures(*root, all);
    std::unordered_set<const Texture*> seen;
    std::vector<const Texture*> pending;
    for (const Texture* t : all) {
        if (!t || !seen.insert(t).second) continue;
        // A screen about to be shown keeps its own workers; theirs are left to them.
        if (ahead_ && ahead_->members.count(t)) continue;
        if (isUploaded(t)) continue;
        pending.push_back(t);
    }
    if (pending.size() < 2) return;
    decodeAll(pending, releaseDecoded_);
}

void PictureUploads::prepareAhead(const Node& scene) {
    // Only while its job runs: a screen made later may have the address of one prepared before.
    if (&scene == preparedScene_ && ahead_) return;
    preparedScene_ = &scene;
    joinAhead();
    auto job = std::make_unique<AheadJob>();
    std::vector<const Texture*> all;
    collectTextures(scene, all);
    for (const Texture* t : all) {
        if (!t || !job->members.insert(t).second) continue;
        if (isUploaded(t)) continue;
        job->textures.push_back(t);
        job->decoding.insert(t);
    }
    if (job->textures.empty()) return;
    const std::size_t threads = decodeThreads(job->textures.size(), 1);
    AheadJob* j = job.get();
    const bool take = releaseDecoded_;
    for (std::size_t i = 0; i < threads; ++i) {
        j->workers.push_back(std::async(std::launch::async, [j, take] {
            const DecodeThreadEnd end;
            yieldToFrames();
            for (;;) {
                waitForFrameMade(&j->stopped);
                const std::size_t k = j->next.fetch_add(1);
                if (j->stopped || k >= j->textures.size()) break;
                decodeForUpload(j->textures[k], take);
            }
        }));
    }
    ahead_ = std::move(job);
}

bool PictureUploads::readyToShow(const Director& director) const {
    if (!ahead_ || director.transition() != nullptr) return true;
    return director.activeScene() != preparedScene_;
}

void PictureUploads::joinAhead() {
    if (!ahead_) return;
    // Given up, the job's workers only finish the picture they are on: one held back for a
    // frame being made is not waited for.
    stopWaiting(ahead_->stopped);
    for (auto& w : ahead_->workers) {
        if (w.valid()) w.wait();
    }
    ahead_.reset();
}

void PictureUploads::dropMade() {
    if (made_) SDL_DestroyTexture(made_);
    made_ = nullptr;
    madeFor_ = nullptr;
}

void PictureUploads::makeNext(Uint64 deadline) {
    // One at a time, so that the pixels waiting to go up are not held twice over.
    if (made_ && ahead_ && ahead_->members.count(madeFor_) && !isUploaded(madeFor_)) return;
    dropMade();
    if (!ahead_ || SDL_GetPerformanceCounter() >= deadline) return;
    for (std::size_t k = ahead_->uploaded; k < ahead_->textures.size(); ++k) {
        const Texture* t = ahead_->textures[k];
        if (isUploaded(t)) continue;
        if (t->pixelsWide() <= 0 || t->pixelsHigh() <= 0) return;
        made_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                  t->pixelsWide(), t->pixelsHigh());
        if (made_) {
            madeFor_ = t;
            madeWidth_ = t->pixelsWide();
            madeHeight_ = t->pixelsHigh();
        }
        return;
    }
}

void PictureUploads::finishAhead(Uint64 deadline) {
    makeNext(deadline);
    if (!ahead_) return;
    const double freq = double(SDL_GetPerformanceFrequency());
    for (auto& w : ahead_->workers) {
        const Uint64 now = SDL_GetPerformanceCounter();
        if (now >= deadline) return;
        const auto left =
            std::chrono::microseconds(std::int64_t(double(deadline - now) * 1e6 / freq));
        if (w.valid() && w.wait_for(left) != std::future_status::ready) return;
    }
    // Every picture is decoded: upload them while there is time left in this frame.
    AheadJob& job = *ahead_;
    while (job.uploaded < job.textures.size() && SDL_GetPerformanceCounter() < deadline) {
        upload(job.textures[job.uploaded++]);
    }
    if (job.uploaded == job.textures.size()) ahead_.reset();
    makeNext(deadline);
}

void PictureUploads::preload(const Node& root) {
    std::vector<const Texture*> all;
    collectTextures(root, all);
    for (const Texture* t : all) {
        if (t) upload(t);
    }
}

bool PictureUploads::workersDone(bool mayLeaveOut) {
    for (auto& w : ahead_->workers) {
        if (!w.valid()) continue;
        if (mayLeaveOut && w.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return false;
        w.wait();
    }
    return true;
}

Upload PictureUploads::upload(const Texture* texture) {
    // A worker may be decoding this very picture and writing its slot: nothing of it is read
    // before the workers have finished.
    if (ahead_ && ahead_->decoding.count(texture) && !workersDone(skipping_ && skipAllowed_))
        return {};
    if (!texture->backendData) texture->backendData = std::make_shared<Ready>();
    auto it = textures_.find(texture);
    if (it != textures_.end()) {
        if (it->second.token.lock() == texture->backendData) {
            it->second.lastFrame = frame_;
            const Uploaded& u = it->second;
            return {u.texture, u.opaque, u.width, u.height,
                    u.shownTiles.empty() ? nullptr : &u.shownTiles};
        }
        // A new picture at the address of one that was freed.
        drop(it);
    }
    // Any picture of the screen being prepared waits for its workers as well or, for the
    // incoming screen of a transition, is left out until they have finished.
    const bool ahead = ahead_ && ahead_->members.count(texture);
    const bool mayLeaveOut = ahead && skipping_ && skipAllowed_;
    if (ahead && !workersDone(mayLeaveOut)) return {};
    // The rest wait for the next frame, or for the time left after this one (finishAhead).
    if (mayLeaveOut && (aheadBytesThisFrame_ >= kAheadBytesPerFrame || madeFor_ != texture))
        return {};
    const Uint64 began = SDL_GetPerformanceCounter();
    // Pixels let go are decoded again should the texture be dropped. A stand-in box is kept,
    // so a picture that fails is reported once; so is any picture of the box's size.
    auto& ready = *static_cast<Ready*>(texture->backendData.get());
    Image image;
    bool opaque = false;
    std::vector<std::uint8_t> tiles;
    const bool prepared = ready.prepared;
    if (prepared) {
        ready.prepared = false;
        image.width = ready.width;
        image.height = ready.height;
        image.rgba = std::move(ready.pixels);
        opaque = ready.opaque;
        tiles = std::move(ready.shownTiles);
        ready.pixels = {};
        ready.shownTiles = {};
    } else {
        const Image& decoded = texture->image();
        image =
            releaseDecoded_ && mayTakePixels(*texture, decoded) ? texture->takeImage() : decoded;
    }
    SDL_Texture* tex = nullptr;
    const std::size_t bytes = std::size_t(image.width) * std::size_t(image.height) * 4;
    if (image.width > 0 && image.height > 0 && image.rgba.size() >= bytes) {
        // ARGB8888 is the window surface's own order, which the software renderer blends with
        // its fast blitters (other orders take a per-pixel conversion on every draw).
        if (madeFor_ == texture && madeWidth_ == image.width && madeHeight_ == image.height) {
            tex = std::exchange(made_, nullptr);
            madeFor_ = nullptr;
        } else {
            tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                    image.width, image.height);
            ++work_.made;
        }
        if (tex) {
            if (!prepared) {
                opaque = toUploadOrder(image);
                if (!opaque) tiles = shownTiles(image);
            }
            SDL_UpdateTexture(tex, nullptr, image.rgba.data(), image.width * 4);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            bytes_ += bytes;
            if (ahead) aheadBytesThisFrame_ += bytes;
        } else {
            opaque = true;
            for (std::size_t i = 3; opaque && i < image.rgba.size(); i += 4)
                opaque = image.rgba[i] == 255;
            log("render", "cannot upload picture " + texture->name() + ": " + SDL_GetError());
        }
    }
    ++work_.uploads;
    if (!prepared) ++work_.unprepared;
    if (tex) work_.bytes += bytes;
    // Remembered even when it failed, so a failing picture is tried and reported once.
    Uploaded& u = textures_[texture];
    u = Uploaded{texture->backendData,
                 tex,
                 opaque,
                 image.width,
                 image.height,
                 frame_,
                 tex && !opaque ? std::move(tiles) : std::vector<std::uint8_t>{}};
    work_.ticks += SDL_GetPerformanceCounter() - began;
    return {tex, opaque, image.width, image.height, u.shownTiles.empty() ? nullptr : &u.shownTiles};
}

void PictureUploads::drop(std::unordered_map<const Texture*, Uploaded>::iterator it) {
    if (it->second.texture) {
        // Only the latest are remembered: a drawing kept from longer ago is compared no more.
        if (recentlyDestroyed_.size() >= kRememberedDestroyed * 2) {
            recentlyDestroyed_.erase(recentlyDestroyed_.begin(),
                                     recentlyDestroyed_.end() - kRememberedDestroyed);
        }
        recentlyDestroyed_.push_back(it->second.texture);
        SDL_DestroyTexture(it->second.texture);
        ++destroyed_;
        bytes_ -= std::size_t(it->second.width) * std::size_t(it->second.height) * 4;
    }
    textures_.erase(it);
}

bool PictureUploads::destroyedSince(std::uint64_t mark, std::vector<SDL_Texture*>& out) const {
    out.clear();
    if (mark > destroyed_ || destroyed_ - mark > recentlyDestroyed_.size()) return false;
    out.assign(recentlyDestroyed_.end() - std::ptrdiff_t(destroyed_ - mark),
               recentlyDestroyed_.end());
    return true;
}

void PictureUploads::trim(const std::vector<const Node*>& shown, std::size_t idleBudget) {
    forgetFreed();
    std::vector<const Texture*> used;
    for (const Node* scene : shown) {
        if (scene) collectTextures(*scene, used);
    }
    const std::unordered_set<const Texture*> keep(used.begin(), used.end());
    std::vector<std::pair<std::uint64_t, const Texture*>> idle;
    std::size_t idleBytes = 0;
    for (const auto& [texture, uploaded] : textures_) {
        // Failed uploads stay remembered; pictures a worker may be decoding are left alone.
        if (!uploaded.texture || keep.count(texture)) continue;
        if (ahead_ && ahead_->members.count(texture)) continue;
        idle.emplace_back(uploaded.lastFrame, texture);
        idleBytes += std::size_t(uploaded.width) * std::size_t(uploaded.height) * 4;
    }
    if (idleBytes <= idleBudget) return;
    std::sort(idle.begin(), idle.end());
    for (const auto& [frame, texture] : idle) {
        if (idleBytes <= idleBudget) break;
        auto it = textures_.find(texture);
        idleBytes -= std::size_t(it->second.width) * std::size_t(it->second.height) * 4;
        drop(it);
    }
}

void PictureUploads::forgetFreed() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.token.expired()) {
            drop(it++);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::sdl
