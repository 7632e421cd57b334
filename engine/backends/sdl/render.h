// Turns the director's frame (scenes, transitions) into textured triangles on an SDL renderer.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "draw_list.h"
#include "engine/desktop.h"
#include "engine/math.h"
#include "node_quads.h"
#include "pictures.h"

namespace engine {
class Director;
class Node;
class Sprite;
class Texture;
class MenuItemImage;
class ParticleSystem;
}  // namespace engine

namespace engine::sdl {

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
    // In place of drawFrame for a frame the game does not show (an overlay hides it): the
    // output starts black, and the overlay's shapes drawn after wait for endFrame, which leaves
    // out those wholly under a later opaque one.
    void coverFrame(const Director& director);
    // Draws the shapes waiting since coverFrame; call before the output is shown.
    void endFrame();
    // The calls of SDL's drawing made since the last drawFrame or coverFrame (for tests).
    std::size_t callsMade() const { return callsMade_; }
    // Starts decoding the pictures of a screen that is about to be shown, on worker threads,
    // while the current frames go on.
    void prepareAhead(const Node& scene) { pictures_.prepareAhead(scene); }
    // Uploads every picture of the tree under root now, before a frame needs it.
    void preload(const Node& root) { pictures_.preload(root); }
    // Until deadline (a performance-counter value), waits for the decoding started by
    // prepareAhead and uploads what it decoded; later frames finish what is left.
    // Pictures faded in the frame before are read back for the blend then too.
    void finishAhead(Uint64 deadline);
    // False while the screen now shown without a transition still has pictures being decoded
    // or uploaded by prepareAhead: a live window then keeps its last frame rather than stall.
    // A screen shown alone for the first time has the pictures not decoded yet (ones added after
    // it was asked for, or let go since) decoded ahead as well, not in its first frame.
    bool readyToShow(const Director& director);
    // On a live window the incoming screen of a transition may show without the pictures still
    // being decoded for a frame or two; a screenshot always waits for them.
    void setSkipUndecoded(bool allowed) { pictures_.setSkipAllowed(allowed); }
    // For a window's player: decoded pixels are let go once uploaded, and the textures of
    // pictures the shown screen does not use are kept up to idleBudget bytes.
    void keepLean(std::size_t idleBudget) {
        pictures_.setReleaseDecoded(true);
        idleBudget_ = idleBudget;
    }
    // Keeps each scene's drawing from frame to frame in a texture of the output's pixel format
    // (that of the window) and redraws only the parts that changed, pixel for pixel as a whole
    // redraw would. For a renderer that draws on the processor; off by default.
    void keepDrawing(Uint32 outputFormat) {
        retained_ = true;
        outputFormat_ = outputFormat;
    }
    // The output's pixels redrawn in the last frame, as a share of the output: 1 for a whole
    // frame, up to 2 while a transition redraws both screens.
    double redrawnShare() const { return redrawnShare_; }
    // Between a frame's drawing and finishAhead: false when the output may have changed all
    // over since the frame before; else true, with parts set to the output's pixels that may
    // have changed (none when nothing did), each within the output.
    bool changedOnOutput(std::vector<SDL_Rect>& parts) const;
    // While out is not null, every call made of SDL is written to it, one a line, in the form
    // the plain reference program of bench/ reads: "copy", "geometry", "polygon", "rect".
    void logDrawsTo(std::FILE* out) { drawLog_ = out; }
    // What drawing has cost so far, for the player's log of long frames.
    struct Work {
        PictureUploads::Work pictures;
        // Canvases or outputs drawn whole, and of those the ones with nothing to compare with.
        std::uint64_t wholeRedraws = 0;
        std::uint64_t uncompared = 0;
        // Faded copies left to SDL's blend as their picture was not read back yet.
        std::uint64_t slowFades = 0;
        // Sweeps of freed pictures' textures, and trims of idle ones.
        std::uint64_t sweeps = 0;
        std::uint64_t trims = 0;
        std::uint64_t destroyed = 0;
        // Spent decoding a newly shown screen's pictures on the frame's thread.
        Uint64 decodeTicks = 0;
    };
    Work work() const {
        Work w = work_;
        w.pictures = pictures_.work();
        w.destroyed = pictures_.destroyed();
        return w;
    }
    // SDL textures held now, and the bytes of their pixels (for tests).
    std::size_t uploadedTextures() const { return pictures_.size(); }
    std::size_t uploadedBytes() const { return pictures_.bytes(); }

    // Overlay shapes, drawn at once over the frame.
    void fillRect(const Rect& r, Color c) override;
    void fillPolygon(std::span<const Vec2> ring, Color c) override;

  private:
    // One call of SDL's drawing, as made or as kept for comparing with the next frame's.
    struct DrawCall {
        enum class Kind : std::uint8_t { Copy, Geometry, Rect, Polygon };
        Kind kind = Kind::Copy;
        SDL_Texture* texture = nullptr;
        SDL_BlendMode blend = SDL_BLENDMODE_NONE;
        // The texture's colour and alpha modulation, or the fill colour.
        SDL_Color color{};
        int flip = 0;
        double angle = 0;
        SDL_Rect src{};
        SDL_FRect dst{};
        // Vertices and indices in the call list's own arrays.
        std::uint32_t firstVertex = 0;
        std::uint32_t vertexCount = 0;
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
        // The output pixels the call may touch.
        SDL_Rect box{};
        // Cut to a part of the output, it might not give the pixels it gives whole.
        bool drawWhole = false;
        // An opaque upright copy or fill on whole pixels: nothing under its box shows.
        bool covers = false;
    };
    struct CallList {
        std::vector<DrawCall> calls;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
        void clear() {
            calls.clear();
            vertices.clear();
            indices.clear();
        }
    };
    // A scene's drawing kept from the last frame.
    struct Canvas {
        SDL_Texture* texture = nullptr;
        const Node* scene = nullptr;
        int width = 0;
        int height = 0;
        // Drawn holds the last frame's calls; the texture holds their pixels.
        bool listed = false;
        bool valid = false;
        std::uint64_t destroyed = 0;
        std::uint64_t lastFrame = 0;
        CallList drawn;
        CallList next;
        // What one part held after the first backdropCalls calls, kept while they stay the
        // same: a picture fading over still ones redraws only what lies over it.
        SDL_Texture* backdrop = nullptr;
        SDL_Rect backdropPart{};
        std::size_t backdropCalls = 0;
        bool backdropValid = false;
        // The largest part redrawn in the last frame.
        SDL_Rect lastPart{};
        // Where the texture holds the drawn calls' pixels (all of it but while a wipe shows a
        // part).
        SDL_Rect validPart{};
        // Drawn straight onto the output for want of a texture: the output's pixels are its
        // own, to be taken in the time left after the frame (fillFromOutput).
        bool onOutput = false;
    };

    // Makes the call now, or adds it to the list being kept.
    void submit(DrawCall call, const SDL_Vertex* v = nullptr, int vertexCount = 0,
                const int* indices = nullptr, int indexCount = 0);
    void run(const DrawCall& call, const SDL_Vertex* v, const int* indices);
    // Draws an upright 1:1 blended copy with our own blend, pixel for pixel as SDL's much slower
    // one; false when the call or the target is not of the kind it handles, or SDL's is quick.
    bool blendFadedCopy(const DrawCall& call);
    // For a picture that moves as a 1:1 copy: each square of kPlainCell pixels whose pixels all
    // have one colour (see-through ones counting as 0), and that colour, so that a move redraws
    // only where what shows changes.
    struct PlainCells {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        int columns = 0;
        std::vector<std::uint32_t> colour;
        std::vector<std::uint8_t> plain;
    };
    static constexpr int kPlainCell = 16;
    // The squares of a picture read back already, or null.
    const PlainCells* findPlainCells(SDL_Texture* tex);
    // An upright 1:1 blended copy on whole pixels, moved by at most a plain square each way
    // and otherwise the same.
    static bool movedCopy(const DrawCall& was, const DrawCall& now);
    // Whether the copy c (now d) is of a's picture, placed and moved as a (now b).
    static bool movedAlike(const DrawCall& a, const DrawCall& b, const DrawCall& c,
                           const DrawCall& d);
    // Adds the parts of the output where the calls first to end (copies of one picture, each
    // moved by the same whole pixels) change what shows; false when that is not known.
    bool movedParts(const CallList& was, const CallList& now, std::size_t first, std::size_t end,
                    std::vector<SDL_Rect>& parts);
    // Forgets pictures read back whose texture was destroyed (its address may be reused).
    void forgetReadBack();
    // Whether a call of the list may name a texture destroyed since the pictures' destroyed()
    // gave mark, whose address another picture may have now.
    bool namesDestroyed(const CallList& list, std::uint64_t mark);
    // Draws tex unblended into a picture of its own and reads its ARGB8888 pixels from there.
    bool readPixels(SDL_Texture* tex, int w, int h, std::vector<std::uint32_t>& out);
    // The ARGB8888 pixels of an uploaded picture read back already, or null.
    const std::vector<std::uint32_t>* findSource(SDL_Texture* tex);
    // Reads them back now; null when they cannot be.
    const std::vector<std::uint32_t>* readSource(SDL_Texture* tex, int w, int h);
    bool sameCall(const DrawCall& a, const CallList& la, const DrawCall& b,
                  const CallList& lb) const;
    SDL_Rect boundsOf(const SDL_Vertex* v, int count) const;
    // Brings the scene's canvas up to date; null when the renderer cannot draw off-screen.
    // Given drawnOnOutput, a frame that changed nearly all over may instead be drawn straight
    // onto the output, which sets it (and returns null).
    // Given shown, only that part of the output is brought up to date while the rest has not
    // been needed yet.
    SDL_Texture* drawKept(const Node* scene, bool* drawnOnOutput = nullptr,
                          const SDL_Rect* shown = nullptr);
    // Given mayWait, a canvas still to be made is left without a texture for now.
    Canvas* canvasFor(const Node* scene, bool mayWait = false);
    // Makes the texture of a canvas drawn onto the output and copies the output's pixels into
    // it, when the output holds only its drawing.
    void fillFromOutput(Canvas& canvas, bool frameDrawn);
    // The parts of the output where the canvas's last and next drawing differ; false for all.
    // Sets sameOrder when the calls are as many as in the last frame (each then in its place),
    // and notes where each changed call lies.
    bool changedParts(const Canvas& canvas, std::vector<SDL_Rect>& parts, bool& sameOrder);
    // How many calls at the start of the list touch the part of the output the same way as in
    // the last frame (with the calls in the same order).
    std::size_t sameCallsUnder(const SDL_Rect& part, std::size_t calls) const;
    // Redraws the list, or the part of it; given the canvas being drawn and the count of its
    // first calls unchanged over the part since the last frame, the part starts from the
    // canvas's backdrop.
    void redraw(const CallList& list, const SDL_Rect* part, Canvas* canvas = nullptr,
                std::size_t sameHead = 0);
    // Keeps the canvas's pixels in part as its backdrop after calls calls.
    void keepBackdrop(Canvas& canvas, const SDL_Rect& part, std::size_t calls);
    // Forgets the scene and what was drawn, keeping the texture.
    void idleCanvas(Canvas& canvas);
    void dropCanvas(Canvas& canvas);
    // The frame from the scenes' canvases; false when they cannot be drawn off-screen.
    bool drawFrameKept(Director& director);

    // The output's size and the design's scale to it.
    void beginOutput(const Director& director);
    void drawNode(const Node& node, const Affine& world, float alpha);
    void drawSprite(const Sprite& sprite, const Affine& world, float alpha);
    void drawButton(const MenuItemImage& item, const Affine& world, float alpha);
    // Draws one uploaded picture of a sprite or a button at an opacity above zero.
    void drawPicture(const Texture& texture, const Upload& up, const Affine& world,
                     const NodeQuad& q, std::uint8_t alpha);
    void drawParticles(const ParticleSystem& system, const Affine& world, float alpha);
    // Draws an upright, unskewed quad as a copy; false when it must be drawn as triangles.
    bool copyQuad(SDL_Texture* tex, const SDL_FPoint (&p)[4], const Vec2 (&uv)[4], SDL_Color color);
    // Submits a 1:1 copy of a picture with see-through squares as the runs of its squares that
    // show something; false when it is to be submitted whole.
    bool submitShownTiles(const DrawCall& call);
    // Draws a quad of the texture; corners in content space and texture pixels, in the order
    // lower-left, lower-right, upper-right, upper-left.
    void drawQuad(SDL_Texture* tex, const Affine& world, const Vec2 (&pos)[4], const Vec2 (&uv)[4],
                  int texW, int texH, SDL_Color color);
    void drawScene(const Node* scene, float alpha);
    void drawProgressVertical(const Node* from, const Node* to, float progress);
    void drawCrossFade(const Node* from, const Node* to, float progress);
    void drawFadeTiles(const Node* from, const Node* to, float progress);
    // Renders scene into the off-screen target; null when the renderer cannot.
    SDL_Texture* renderToTarget(const Node* scene);
    // Makes the off-screen target of the output's size; false when the renderer cannot.
    bool ensureTarget();
    void setBlend(SDL_Texture* tex, int src, int dst);
    SDL_FPoint toPixels(Vec2 design) const;
    void logGeometry(SDL_Texture* tex, const SDL_Vertex* v, int count);

    SDL_Renderer* renderer_;
    PictureUploads pictures_;
    // The nodes of the scene being drawn (kept to reuse its memory).
    std::vector<DrawItem> drawList_;
    int outW_ = kDesignWidth;
    int outH_ = kDesignHeight;
    float designW_ = kDesignSize.width;
    float designH_ = kDesignSize.height;
    float sx_ = 1.0f;
    float sy_ = 1.0f;
    SDL_Texture* target_ = nullptr;
    int targetW_ = 0;
    int targetH_ = 0;
    bool targetsFailed_ = false;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::uint64_t drawnFrames_ = 0;
    static constexpr std::size_t kNoBudget = std::size_t(-1);
    std::size_t idleBudget_ = kNoBudget;
    std::FILE* drawLog_ = nullptr;
    bool retained_ = false;
    Uint32 outputFormat_ = SDL_PIXELFORMAT_UNKNOWN;
    // Where calls go while a canvas's drawing is collected; null: made at once.
    CallList* collecting_ = nullptr;
    Canvas canvases_[2];
    std::vector<SDL_Rect> parts_;
    // The calls changed since the last frame: their place in the list and the pixels they touch.
    struct Change {
        std::size_t index = 0;
        SDL_Rect box{};
    };
    std::vector<Change> changes_;
    double redrawnShare_ = 1.0;
    // The frame showed only shownParts_ of the canvas over the output's last frame.
    bool shownPartly_ = false;
    std::vector<SDL_Rect> shownParts_;
    // The last drawKept redrew the whole canvas (else the parts in parts_).
    bool keptWhole_ = true;
    // Between drawFrame and finishAhead: a frame is being drawn, the canvas it showed whole.
    bool frameDrawn_ = false;
    // Between coverFrame and present: the overlay's shapes, drawn then.
    CallList covered_;
    bool covering_ = false;
    std::size_t callsMade_ = 0;
    Work work_;
    SDL_Texture* shownCanvas_ = nullptr;
    // After finishAhead: the output holds outputCanvas_ but under the boxes of the shapes
    // drawn over it (overlayBefore_); the window surface it was drawn into.
    bool outputHolds_ = false;
    SDL_Texture* outputCanvas_ = nullptr;
    SDL_Surface* outputSurface_ = nullptr;
    std::vector<SDL_Rect> overlayDrawn_;
    std::vector<SDL_Rect> overlayBefore_;
    // Pictures read back for blendFadedCopy, while no texture is destroyed.
    struct Source {
        SDL_Texture* texture = nullptr;
        std::vector<std::uint32_t> pixels;
    };
    std::vector<Source> sources_;
    std::vector<SDL_Texture*> pendingSources_;
    // Read back only while they fit: a picture copied at full opacity is blended by SDL else.
    std::vector<SDL_Texture*> pendingWhole_;
    std::vector<PlainCells> plainCells_;
    std::vector<SDL_Texture*> pendingPlain_;
    // The squares around a moved picture as the calls show them: plain or not, and the colour.
    std::vector<std::uint8_t> movedPlain_;
    std::vector<std::uint32_t> movedColour_;
    std::size_t sourceBytes_ = 0;
    std::uint64_t sourcesDestroyed_ = 0;
    std::vector<SDL_Texture*> gone_;
    // Its results go up through this, of the output's size and the target's format.
    SDL_Texture* blendOut_ = nullptr;
    Uint32 blendOutFormat_ = SDL_PIXELFORMAT_UNKNOWN;
    int blendOutW_ = 0;
    int blendOutH_ = 0;
    std::vector<std::uint32_t> blendRows_;
    // The squares of the picture being drawn that show something, and their columns.
    const std::vector<std::uint8_t>* shownTiles_ = nullptr;
    int shownColumns_ = 0;
    // The picture being drawn (for the draw log).
    const Texture* drawing_ = nullptr;
    // The screen the textures were last trimmed for.
    const Node* trimmedScene_ = nullptr;
    // The screen shown alone whose pictures readyToShow has had decoded ahead.
    const Node* readiedScene_ = nullptr;
};

}  // namespace engine::sdl
