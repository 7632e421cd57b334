// Turns the director's frame (scenes, transitions) into textured triangles on an SDL renderer.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/desktop.h"
#include "engine/math.h"

namespace engine {
class Director;
class Node;
class Texture;
class Sprite;
class MenuItemImage;
class ParticleSystem;
}  // namespace engine

namespace engine::sdl {

// Installs SDL2_image's decoder as the engine's picture decoder (once; later calls do nothing).
void installImageDecoder();

// Decodes the pictures of the tree under root on worker threads. Nothing may touch those
// pictures until the returned task is done (wait for it).
std::future<void> decodeTreeInBackground(const Node& root);

class FrameRenderer : public OverlayCanvas {
  public:
    // Draws with renderer, which must outlive this object.
    explicit FrameRenderer(SDL_Renderer* renderer);
    ~FrameRenderer() override;
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // Clears the output and draws what the player sees now: the active scene, or both
    // scenes of a running transition.
    void drawFrame(Director& director);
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
    // or uploaded by prepareAhead: a live window then keeps its last frame rather than stall.
    bool readyToShow(const Director& director) const;
    // On a live window the incoming screen of a transition may show without the pictures still
    // being decoded for a frame or two; a screenshot always waits for them.
    void setSkipUndecoded(bool allowed) { skipAllowed_ = allowed; }
    // SDL textures made so far (for tests).
    std::size_t uploadedTextures() const { return textures_.size(); }

    // Overlay shapes, drawn at once over the frame.
    void fillRect(const Rect& r, Color c) override;
    void drawLine(Vec2 from, Vec2 to, float thickness, Color c) override;
    void fillCircle(Vec2 centre, float radius, Color c) override;
    void fillArc(Vec2 centre, float innerRadius, float outerRadius, float fraction,
                 Color c) override;

  private:
    struct Uploaded {
        std::weak_ptr<void> token;
        SDL_Texture* texture = nullptr;
        // Every pixel fully opaque: drawn without blending when the node is opaque too.
        bool opaque = false;
    };

    void beginOutput();
    void drawNode(const Node& node, const Affine& world, float alpha);
    void drawSprite(const Sprite& sprite, const Affine& world, float alpha);
    void drawButton(const MenuItemImage& item, const Affine& world, float alpha);
    void drawParticles(const ParticleSystem& system, const Affine& world, float alpha);
    // Draws a quad of the texture; corners in content space and texture pixels, in the order
    // lower-left, lower-right, upper-right, upper-left.
    // Draws an upright, unskewed quad as a copy; false when it must be drawn as triangles.
    bool copyQuad(SDL_Texture* tex, const SDL_FPoint (&p)[4], const Vec2 (&uv)[4], SDL_Color color);
    void drawQuad(SDL_Texture* tex, const Affine& world, const Vec2 (&pos)[4], const Vec2 (&uv)[4],
                  int texW, int texH, SDL_Color color);
    void drawScene(const Node* scene, float alpha);
    void drawProgressVertical(const Node* from, const Node* to, float progress);
    void drawCrossFade(const Node* from, const Node* to, float progress);
    void drawFadeTiles(const Node* from, const Node* to, float progress);
    // Renders scene into the off-screen target; null when the renderer cannot.
    SDL_Texture* renderToTarget(const Node* scene);
    void setBlend(SDL_Texture* tex, int src, int dst);
    SDL_FPoint toPixels(Vec2 design) const;
    SDL_Texture* textureFor(const Texture* texture);
    // Whether the texture of the last textureFor() call is fully opaque.
    bool lastOpaque_ = false;
    const Node* decodedScene_ = nullptr;
    // The screen whose pictures decodeAhead has decoded.
    const Node* drawnScene_ = nullptr;
    // Pictures being decoded by prepareAhead's workers.
    struct AheadJob {
        std::vector<const Texture*> textures;
        std::unordered_set<const Texture*> members;
        std::atomic<std::size_t> next{0};
        std::vector<std::future<void>> workers;
        std::size_t uploaded = 0;
    };
    std::unique_ptr<AheadJob> ahead_;
    // While true, a picture still being decoded is left out of the frame instead of waited for.
    bool skipUndecoded_ = false;
    bool skipAllowed_ = false;
    // Waits for every worker of the job (the textures are then safe to touch here).
    void joinAhead();
    void forgetFreedTextures();
    void fillPolygon(const std::vector<Vec2>& ring, Color c);

    SDL_Renderer* renderer_;
    int outW_ = kDesignWidth;
    int outH_ = kDesignHeight;
    float designW_ = kDesignSize.width;
    float designH_ = kDesignSize.height;
    float sx_ = 1.0f;
    float sy_ = 1.0f;
    std::unordered_map<const Texture*, Uploaded> textures_;
    SDL_Texture* target_ = nullptr;
    int targetW_ = 0;
    int targetH_ = 0;
    bool targetsFailed_ = false;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::uint64_t drawnFrames_ = 0;
};

}  // namespace engine::sdl
