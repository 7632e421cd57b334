// The pictures' side of drawing: decoding with SDL2_image, on worker threads ahead of need,
// and uploading each picture once as an SDL texture.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {
class Director;
class Node;
class Texture;
}  // namespace engine

namespace engine::sdl {

// Installs SDL2_image's decoder as the engine's picture decoder, again should another have been
// installed since.
void installImageDecoder();

// One long-lived thread for work ahead of need that gives way to the frames, taking tasks in
// the order given. While one lives, runAhead gives it its tasks; it finishes them all before
// it goes.
class AheadWorker {
  public:
    AheadWorker();
    ~AheadWorker();
    AheadWorker(const AheadWorker&) = delete;
    AheadWorker& operator=(const AheadWorker&) = delete;

    std::future<void> post(std::function<void()> task);

    struct Queue;

  private:
    std::unique_ptr<Queue> queue_;
};

// Runs a task ahead of need (an AheadRunner): on the live AheadWorker, or with none on a
// thread of its own, which gives way to the frames too.
std::future<void> runAhead(std::function<void()> task);

// Between these two, while a frame is being made (its events, drawing and push to the display
// server), work ahead of need starts no task and no picture: a decoder started by a click
// shared a core with that frame's push and held it up by up to 4 ms, whatever its niceness.
// Work already under way goes on. Should the frame's thread itself wait for such work, it
// waits no longer than hold after beginFrameWork.
inline constexpr std::chrono::milliseconds kFrameHold{10};
void beginFrameWork(std::chrono::steady_clock::duration hold = kFrameHold);
void endFrameWork();

// Decodes the pictures of the tree under root on worker threads. Nothing may touch those
// pictures until the returned task is done (wait for it).
std::future<void> decodeTreeInBackground(const Node& root);

// Of the pictures of a screen coming in through a transition, those uploaded by one frame
// while it is drawn: about a millisecond of uploading (always one picture at the least).
inline constexpr std::size_t kAheadBytesPerFrame = std::size_t(1) << 20;

// An uploaded picture.
struct Upload {
    // Null when the picture could not be uploaded or is left out for now.
    SDL_Texture* texture = nullptr;
    // Every pixel fully opaque: drawn without blending when the node is opaque too.
    bool opaque = false;
    // The uploaded pixels' size (a stand-in box's own, for a picture that did not decode).
    int width = 0;
    int height = 0;
    // For a large picture with see-through squares of kShownTile pixels, one byte a square,
    // row by row: whether any pixel of it shows (null for every other picture). Valid until
    // the next upload.
    const std::vector<std::uint8_t>* shownTiles = nullptr;
};

// The side of the squares of Upload::shownTiles.
inline constexpr int kShownTile = 64;

// The SDL textures of one renderer's pictures, uploaded on first use and dropped once their
// picture is freed or they are trimmed.
class PictureUploads {
  public:
    // Uploads to renderer, which must outlive this object.
    explicit PictureUploads(SDL_Renderer* renderer);
    ~PictureUploads();
    PictureUploads(const PictureUploads&) = delete;
    PictureUploads& operator=(const PictureUploads&) = delete;

    // The texture of a picture, decoded and uploaded first if need be. A failing picture is
    // tried and reported once.
    Upload upload(const Texture* texture);
    // Decodes and uploads every picture of the tree under root that is not uploaded yet.
    void preload(const Node& root);
    // Decodes, on several threads at once, the pictures of the tree under root that are not
    // decoded yet, so a new screen's first frame does not decode them one after the other.
    void decodeAhead(const Node* root);
    // Starts decoding the pictures of a screen that is about to be shown, on worker threads,
    // while the current frames go on.
    void prepareAhead(const Node& scene);
    // Until deadline (a performance-counter value), waits for the decoding started by
    // prepareAhead and uploads what it decoded; later frames finish what is left.
    void finishAhead(Uint64 deadline);
    // False while the screen now shown without a transition still has pictures being decoded
    // or uploaded by prepareAhead.
    bool readyToShow(const Director& director) const;
    // Whether setSkipping may leave pictures out at all (a screenshot always waits for them).
    void setSkipAllowed(bool allowed) { skipAllowed_ = allowed; }
    // While true (and allowed), a picture still being decoded by prepareAhead's workers is
    // left out (upload returns no texture) instead of waited for; so is one decoded whose
    // texture was not made in time to spare before, or once a frame has uploaded
    // kAheadBytesPerFrame of them, so that they go up over several frames.
    void setSkipping(bool skipping) { skipping_ = skipping; }
    // When on, a picture's decoded pixels are let go once uploaded: the texture is the one copy
    // kept (a window's player); off, they stay for the next renderer (screenshots).
    void setReleaseDecoded(bool release) { releaseDecoded_ = release; }
    // Destroys the textures of pictures that no longer exist.
    void forgetFreed();
    // Counts a frame drawn (for which textures were drawn last).
    void nextFrame() {
        ++frame_;
        aheadBytesThisFrame_ = 0;
    }
    // Destroys the least recently drawn textures that no node under the shown scenes uses
    // until those left weigh at most idleBudget bytes.
    void trim(const std::vector<const Node*>& shown, std::size_t idleBudget);
    // SDL textures held now.
    std::size_t size() const { return textures_.size(); }
    // Bytes of pixels those textures hold.
    std::size_t bytes() const { return bytes_; }
    // Counts the textures destroyed so far: a drawing kept from an earlier frame may name a
    // texture whose address SDL has since given to another picture.
    std::uint64_t destroyed() const { return destroyed_; }
    // Sets out to the textures destroyed since destroyed() gave mark; false when they are no
    // longer all known.
    bool destroyedSince(std::uint64_t mark, std::vector<SDL_Texture*>& out) const;
    // What uploading has cost so far, for the player's log of long frames.
    struct Work {
        std::uint64_t uploads = 0;
        // Of those, pictures decoded or converted on the frame's thread (not read ahead).
        std::uint64_t unprepared = 0;
        std::uint64_t bytes = 0;
        // Textures an upload made itself, not made ahead in time to spare.
        std::uint64_t made = 0;
        Uint64 ticks = 0;
    };
    const Work& work() const { return work_; }

  private:
    struct Uploaded {
        std::weak_ptr<void> token;
        SDL_Texture* texture = nullptr;
        bool opaque = false;
        int width = 0;
        int height = 0;
        std::uint64_t lastFrame = 0;
        std::vector<std::uint8_t> shownTiles;
    };
    // Pictures being decoded by prepareAhead's workers.
    struct AheadJob {
        std::vector<const Texture*> textures;
        std::unordered_set<const Texture*> members;
        // Of the members, those the workers decode (textures): a worker writes their slots.
        std::unordered_set<const Texture*> decoding;
        std::atomic<std::size_t> next{0};
        // Set when the job is given up: its workers take no more pictures.
        std::atomic<bool> stopped{false};
        std::vector<std::future<void>> workers;
        std::size_t uploaded = 0;
    };

    // Whether texture's current picture has an upload (possibly a failed one).
    bool isUploaded(const Texture* texture) const;
    // Waits for every worker of the job (the textures are then safe to touch here).
    void joinAhead();
    // Waits for prepareAhead's workers; false, without waiting, when one is still at work and
    // mayLeaveOut.
    bool workersDone(bool mayLeaveOut);
    // Destroys an upload's texture and forgets it.
    void drop(std::unordered_map<const Texture*, Uploaded>::iterator it);
    // In time to spare, makes the texture of the next of prepareAhead's pictures to go up:
    // making one zeroes its pixels on fresh pages, most of an upload's time.
    void makeNext(Uint64 deadline);
    void dropMade();

    SDL_Renderer* renderer_;
    std::unordered_map<const Texture*, Uploaded> textures_;
    std::unique_ptr<AheadJob> ahead_;
    // The texture made by makeNext, for that picture (only compared, never read).
    const Texture* madeFor_ = nullptr;
    SDL_Texture* made_ = nullptr;
    int madeWidth_ = 0;
    int madeHeight_ = 0;
    // The screen whose pictures prepareAhead is decoding.
    const Node* preparedScene_ = nullptr;
    // The screen whose pictures decodeAhead has decoded.
    const Node* decodedScene_ = nullptr;
    bool skipping_ = false;
    bool skipAllowed_ = false;
    bool releaseDecoded_ = false;
    std::uint64_t frame_ = 0;
    std::size_t bytes_ = 0;
    std::uint64_t destroyed_ = 0;
    // The latest textures destroyed, the last of them destroyed_'s.
    std::vector<SDL_Texture*> recentlyDestroyed_;
    Work work_;
    // Bytes of prepareAhead's pictures uploaded by this frame's drawing.
    std::size_t aheadBytesThisFrame_ = 0;
};

}  // namespace engine::sdl
