// Turns the director's frame (scenes, transitions) and the overlay's shapes into batches of
// textured triangles on a WebGL 2 context.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <span>
#include <vector>

#include "changed_area.h"
#include "draw_list.h"
#include "engine/desktop.h"
#include "engine/math.h"

namespace engine {
class Director;
class Node;
class Sprite;
class Texture;
}  // namespace engine

namespace engine::web {

class WebGLRenderer : public OverlayCanvas {
  public:
    // Needs the context current; false from ready() when its shaders failed.
    WebGLRenderer();
    ~WebGLRenderer() override;
    WebGLRenderer(const WebGLRenderer&) = delete;
    WebGLRenderer& operator=(const WebGLRenderer&) = delete;
    bool ready() const { return program_ != 0; }

    // Starts a frame on a drawing buffer of width by height pixels, cleared to black.
    void begin(int width, int height, Size design);
    // Draws what the player sees now: the active scene, or both scenes of a transition.
    void drawFrame(const Director& director);
    // Ends the frame. A frame without a transition is kept: the next one redraws only the box
    // where it differs (the buffer must be preserved between frames), or nothing when it draws
    // the same, so the browser has no new pixels to take.
    void finish();
    // For tests: redraws the kept frame whole and counts the pixels that differ from what the
    // buffer held (what the redraws of its parts left there); -1 when no frame is kept.
    long long wholeRedrawDiffers();
    // The share of the buffer's pixels drawn in the last frame (0 for a frame that drew nothing).
    double redrawnShare() const { return redrawn_; }
    // Uploads every picture of the tree under root now, before a frame needs it.
    void preload(const Node& root);
    // Textures held now.
    std::size_t textures() const { return textureCount_; }
    // Pictures this renderer has uploaded since it was made.
    std::size_t uploads() const { return uploads_; }
    // The draws sent to the GL, the quads drawn and the pixels they cover over the drawing
    // buffer's (how often each pixel is drawn) in the last frame begun.
    std::size_t drawCalls() const { return drawCalls_; }
    std::size_t quads() const { return quads_; }
    double overdraw() const { return fill_ / (double(outW_) * double(outH_)); }

    void fillRect(const Rect& r, Color c) override;
    void fillPolygon(std::span<const Vec2> ring, Color c) override;

    // A texture of the GL, deleted with the picture it was made of. One made by an earlier
    // renderer (before the context was lost) is made again from the picture when next drawn.
    struct Upload {
        GLuint texture = 0;
        bool opaque = false;
        int width = 0;
        int height = 0;
        unsigned renderer = 0;
        // For a picture with see-through parts: which kTileSide squares of it (rows from the
        // top) show nothing, counting a pixel's border; empty when none is empty.
        std::vector<bool> emptyTiles;
        int tilesWide = 0;
        int tilesHigh = 0;
    };
    static constexpr int kTileSide = 64;

  private:
    struct Vertex {
        float x, y, u, v;
        std::uint8_t r, g, b, a;
    };
    // Straight alpha blending, additive, none, or a particle definition's own factors.
    struct Blend {
        GLenum src = GL_ONE, dst = GL_ZERO, srcAlpha = GL_ONE, dstAlpha = GL_ZERO;
        bool on = false;
        bool operator==(const Blend&) const = default;
    };
    // Quads of the batch in a row sharing a texture and a blend.
    struct Run {
        GLuint texture = 0;
        Blend blend;
        GLint first = 0;
        GLsizei count = 0;
    };

    const Upload* upload(const Texture* texture);
    // Sets the context up for drawing on the buffer within the box (all of it if null), cleared
    // there unless asked not to.
    void startOutput(const PixelBox* box, bool clear = true);
    // The off-screen copy of the buffer's size that keeps a part's pixels; false without one.
    bool makeBackdrop();
    // Copies a part of one framebuffer (0: the buffer) to the same place in another.
    void copyPart(GLuint from, GLuint to, const PixelBox& part);
    // Sends what is batched to the context (before the target changes, or the frame's end).
    void flush();
    void drawBatch(const std::vector<Vertex>& batch, const std::vector<Run>& runs);
    // Draws runs of the batch sent last.
    void drawRuns(std::span<const Run> runs);
    // Leaves keeping: the frame is drawn as it comes (a transition draws off-screen).
    void drawAsItComes();
    // Quad i of the kept frame and of this one draw the same pixels.
    bool sameQuad(std::size_t was, std::size_t now) const;
    void use(GLuint texture, Blend blend);
    void drawNode(const Node& node, const Affine& world, float alpha);
    void drawQuad(const Affine& world, const Vec2 (&pos)[4], const Vec2 (&uv)[4], float texW,
                  float texH, Color c);
    void pushQuad(const Vertex (&v)[4]);
    // A whole-picture sprite drawn as the runs of its tiles that show something.
    void drawShownTiles(const Sprite& sprite, const Upload& up, const Affine& world, Color c);
    void drawScene(const Node* scene, float alpha);
    // Draws scene into the off-screen target; its texture, or 0 when there is none.
    GLuint drawToTarget(const Node* scene);
    // A part of the screen (pixels, top-left origin) copied from the off-screen target.
    void copyTarget(float x0, float y0, float x1, float y1, std::uint8_t alpha);
    Vec2 toPixels(Vec2 design) const;

    // Which renderer this is: each new one (a context restored) uploads every picture anew.
    unsigned generation_ = 0;
    GLuint program_ = 0;
    GLuint vao_ = 0;
    GLuint buffer_ = 0;
    GLint scaleUniform_ = -1;
    GLuint white_ = 0;
    GLuint target_ = 0;
    GLuint targetTexture_ = 0;
    int targetW_ = 0;
    int targetH_ = 0;
    int outW_ = kDesignWidth;
    int outH_ = kDesignHeight;
    float designH_ = kDesignSize.height;
    float sx_ = 1.0f;
    float sy_ = 1.0f;
    GLuint boundTexture_ = 0;
    Blend blend_;
    bool blendSet_ = false;
    // The quads waiting to be drawn, and the runs of them sharing a texture and a blend.
    std::vector<Vertex> batch_;
    std::vector<Run> runs_;
    // Whether this frame is batched whole to compare with the kept one, and that frame: its
    // vertices, runs, each quad's run, the buffer's size, and the textures deleted before it.
    bool keeping_ = false;
    std::vector<std::uint32_t> quadRuns_;
    bool kept_ = false;
    std::vector<Vertex> keptBatch_;
    std::vector<Run> keptRuns_;
    std::vector<std::uint32_t> keptQuadRuns_;
    int keptW_ = 0;
    int keptH_ = 0;
    std::uint64_t keptDeleted_ = 0;
    double redrawn_ = 1.0;
    // The parts of the buffer redrawn this frame (each a pass of draws: a few), the boxes of
    // the kept quads, and the quads reaching into one part.
    static constexpr std::size_t kMostParts = 6;
    std::vector<PixelBox> parts_;
    std::vector<PixelBox> quadBoxes_;
    std::vector<Vertex> partBatch_;
    std::vector<Run> partRuns_;
    // How a part is drawn: from a kept copy of what its first `from` quads left there, or
    // cleared and (when kept) copied after its first `head` quads, which are unchanged over it;
    // its runs in partRuns_ (those before the copy is made, and all).
    struct Plan {
        bool kept = false;
        std::size_t head = 0;
        std::size_t from = 0;
        std::size_t firstRun = 0;
        std::size_t keepRun = 0;
        std::size_t endRun = 0;
    };
    std::vector<Plan> plans_;
    // The kept copies, in one off-screen buffer of the buffer's size, each at its part's place.
    struct Backdrop {
        PixelBox part;
        std::size_t quads = 0;
    };
    std::vector<Backdrop> backdrops_;
    GLuint backdrop_ = 0;
    GLuint backdropTexture_ = 0;
    int backdropTextureW_ = 0;
    int backdropTextureH_ = 0;
    std::vector<DrawItem> drawList_;
    std::size_t textureCount_ = 0;
    std::size_t uploads_ = 0;
    std::size_t drawCalls_ = 0;
    std::size_t quads_ = 0;
    double fill_ = 0;
};

}  // namespace engine::web
