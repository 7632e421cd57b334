/*
 * Draws the engine's node tree with WebGL 2 as batches of textured, tinted quads, and redraws as
 * little of the canvas as it can. A frame runs begin, then drawFrame and overlay shapes, then
 * finish; use picks texture and blending, and pushQuad appends six vertices to batch_ under the
 * newest run. While keeping_ holds, nothing reaches the canvas until finish has compared the new
 * quads with those of the last frame and drawn the parts that differ. Transitions give this up
 * through drawAsItComes and send batches as they fill. The fields boundTexture_, blend_ and
 * blendSet_ mirror the GL state, so code that binds a texture or changes blending elsewhere must
 * reset them.
 */
#include "webgl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

#include "engine/director.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "node_quads.h"

namespace engine::web {
namespace {

// Positions arrive in canvas pixels, counted from the top-left corner with y going down. With
// uScale at 2 / size, x = 400 on an 800 wide canvas gives 400 * 2 / 800 - 1 = 0, the middle, and y
// = 0 gives 1, the top edge.
constexpr const char* kVertexShader = R"(#version 300 es
uniform vec2 uScale;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos.x * uScale.x - 1.0, 1.0 - aPos.y * uScale.y, 0.0, 1.0);
}
)";

// The texel is multiplied by the vertex colour, alpha included, so fading needs only the vertex
// alpha, and a white texel gives the plain colour.
constexpr const char* kFragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main() {
    outColor = texture(uTexture, vUv) * vColor;
}
)";

// Sent to the GL in one draw once this many vertices wait.
constexpr std::size_t kBatchVertices = 6 * 4096;

// Counts the uploads alive across renderers: upload() raises it and the deleter of an Upload
// lowers it. The white, target and backdrop textures are not in it.
std::size_t gTextures = 0;
// Numbers the renderers from 1. The number goes into each Upload, so a texture uploaded for an
// earlier renderer is seen as foreign and uploaded again.
unsigned gRenderers = 0;
// Textures deleted so far: a kept frame naming one of them (or a new texture given its name)
// is not compared with.
std::uint64_t gDeleted = 0;

// Returns 0 when the source does not compile, after logging the GL's message and deleting the
// shader, so the caller has nothing to free.
GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[512] = {};
        glGetShaderInfoLog(shader, sizeof text, nullptr, text);
        log("webgl", std::string("shader does not compile: ") + text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Leaves the new texture bound, behind the back of boundTexture_: a caller must set that to 0
// afterwards, or drawRuns may skip a bind it needs. Null pixels reserve storage of that size, as
// the off-screen buffers do. No mipmaps are made, so the minifying filter has to be changed from
// the GL's default, which would leave the texture incomplete.
GLuint makeTexture(int width, int height, const void* pixels) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return tex;
}

// The blend constants carry the GL's own numbers, so a listed factor is just cast. An unlisted
// value becomes GL_ONE instead of raising a GL error.
GLenum glFactor(int gl) {
    switch (gl) {
        case blend::kZero:
        case blend::kOne:
        case blend::kSrcColor:
        case blend::kOneMinusSrcColor:
        case blend::kSrcAlpha:
        case blend::kOneMinusSrcAlpha:
        case blend::kDstAlpha:
        case blend::kOneMinusDstAlpha:
        case blend::kDstColor:
        case blend::kOneMinusDstColor:
            return GLenum(gl);
        default:
            return GL_ONE;
    }
}

// Large see-through pictures (a frame of trees over the whole screen) cost a blended read of
// every pixel they span; the squares that show nothing are left out of their drawing. A square
// counts as empty only with its one-pixel border, which filtering reaches into.
void findEmptyTiles(const Image& image, WebGLRenderer::Upload& up) {
    constexpr int side = WebGLRenderer::kTileSide;
    // A picture under two tiles in both directions gets no grid; one long side is enough to have
    // one.
    if (image.width < 2 * side && image.height < 2 * side) return;
    // Rounded up, so a picture two and a half tiles wide has three columns, the last one reaching
    // past its edge. The pixel ranges below are cut to the picture for that reason.
    up.tilesWide = (image.width + side - 1) / side;
    up.tilesHigh = (image.height + side - 1) / side;
    up.emptyTiles.assign(std::size_t(up.tilesWide) * std::size_t(up.tilesHigh), false);
    bool any = false;
    for (int ty = 0; ty < up.tilesHigh; ++ty) {
        for (int tx = 0; tx < up.tilesWide; ++tx) {
            const int x0 = std::max(0, tx * side - 1),
                      x1 = std::min(image.width, (tx + 1) * side + 1);
            const int y0 = std::max(0, ty * side - 1),
                      y1 = std::min(image.height, (ty + 1) * side + 1);
            bool empty = true;
            // One pixel with any alpha settles the tile, and both loops stop there.
            for (int y = y0; y < y1 && empty; ++y) {
                const std::uint8_t* row = image.rgba.data() + (std::size_t(y) * image.width) * 4;
                for (int x = x0; x < x1 && empty; ++x) empty = row[std::size_t(x) * 4 + 3] == 0;
            }
            up.emptyTiles[std::size_t(ty) * up.tilesWide + tx] = empty;
            any = any || empty;
        }
    }
    // With no empty tile the grid is dropped. An empty emptyTiles is what tells drawNode to draw
    // the picture as a single quad.
    if (!any) {
        up.emptyTiles.clear();
        up.tilesWide = up.tilesHigh = 0;
    }
}

}  // namespace

// When a shader fails to compile or link, the constructor returns early with program_ at 0 and
// makes no buffer, vertex array or white texture.
WebGLRenderer::WebGLRenderer() : generation_(++gRenderers) {
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vs && fs) {
        program_ = glCreateProgram();
        glAttachShader(program_, vs);
        glAttachShader(program_, fs);
        glLinkProgram(program_);
        GLint ok = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (!ok) {
            log("webgl", "shaders do not link");
            glDeleteProgram(program_);
            program_ = 0;
        }
    }
    // The linked program keeps its attached shaders alive, so their names can be given up now;
    // they go with the program.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (!program_) return;
    glUseProgram(program_);
    scaleUniform_ = glGetUniformLocation(program_, "uScale");
    // The sampler reads texture unit 0, the unit drawRuns binds to.
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &buffer_);
    // The buffer must be bound before the glVertexAttribPointer calls, since each records the
    // buffer bound at that moment in the vertex array. It also stays bound afterwards, and the
    // later glBufferData calls rely on that.
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kBatchVertices * sizeof(Vertex)), nullptr,
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    // The four colour bytes are normalized, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));
    // One white pixel lets plain shapes go through the same shader and batches as pictures.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = makeTexture(1, 1, white);
    glActiveTexture(GL_TEXTURE0);
    batch_.reserve(kBatchVertices);
}

// Frees what the renderer made for itself. Uploaded pictures belong to the backendData of their
// textures and are deleted when that is let go.
WebGLRenderer::~WebGLRenderer() {
    if (backdropTexture_) glDeleteTextures(1, &backdropTexture_);
    if (backdrop_) glDeleteFramebuffers(1, &backdrop_);
    if (targetTexture_) glDeleteTextures(1, &targetTexture_);
    if (target_) glDeleteFramebuffers(1, &target_);
    if (white_) glDeleteTextures(1, &white_);
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

// Starts a frame and sets the scale from design units to pixels: 1600 pixels over a design width
// of 800 give sx_ = 2. A size of 0 is raised to 1 and a missing design size is replaced by the
// default, so no later division is by zero. The kept lists are left alone, as finish compares
// against them.
void WebGLRenderer::begin(int width, int height, Size design) {
    outW_ = std::max(1, width);
    outH_ = std::max(1, height);
    const float designW = design.width > 0 ? design.width : kDesignSize.width;
    designH_ = design.height > 0 ? design.height : kDesignSize.height;
    sx_ = float(outW_) / designW;
    sy_ = float(outH_) / designH_;
    batch_.clear();
    runs_.clear();
    quadRuns_.clear();
    keeping_ = true;
    drawCalls_ = 0;
    quads_ = 0;
    fill_ = 0;
}

// Makes sure there is an off-screen buffer of the canvas size for the kept copies. A new buffer
// holds none of the old copies, so backdrops_ is emptied with it. On failure both names go back to
// 0, finish does without copies this time, and the next call tries again.
bool WebGLRenderer::makeBackdrop() {
    if (backdrop_ && backdropTextureW_ == outW_ && backdropTextureH_ == outH_) return true;
    if (backdropTexture_) glDeleteTextures(1, &backdropTexture_);
    if (!backdrop_) glGenFramebuffers(1, &backdrop_);
    backdropTexture_ = makeTexture(outW_, outH_, nullptr);
    // makeTexture has bound the new texture, so the remembered binding no longer holds.
    boundTexture_ = 0;
    backdropTextureW_ = outW_;
    backdropTextureH_ = outH_;
    backdrops_.clear();
    glBindFramebuffer(GL_FRAMEBUFFER, backdrop_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backdropTexture_,
                           0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (complete) return true;
    glDeleteTextures(1, &backdropTexture_);
    glDeleteFramebuffers(1, &backdrop_);
    backdropTexture_ = backdrop_ = 0;
    backdropTextureW_ = backdropTextureH_ = 0;
    return false;
}

void WebGLRenderer::copyPart(GLuint from, GLuint to, const PixelBox& part) {
    // Pixel for pixel: both are of the buffer's size, rows counted from the bottom.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // Boxes count rows from the top, the GL from the bottom: in a canvas 100 high, rows 10 to 30
    // become 70 to 90.
    const int y0 = outH_ - part.y1, y1 = outH_ - part.y0;
    glBlitFramebuffer(part.x0, y0, part.x1, y1, part.x0, y0, part.x1, y1, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Sets up the canvas for drawing, whole or limited to a box. The scissor is set before the clear
// because the clear obeys it. The clear colour set here, opaque black, is also the one used by
// later clears in finish, drawFrame and drawToTarget.
void WebGLRenderer::startOutput(const PixelBox* box, bool clear) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, outW_, outH_);
    if (box) {
        glEnable(GL_SCISSOR_TEST);
        // The GL counts rows from the bottom.
        glScissor(box->x0, outH_ - box->y1, box->x1 - box->x0, box->y1 - box->y0);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glClearColor(0, 0, 0, 1);
    if (clear) glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program_);
    glBindVertexArray(vao_);
    glUniform2f(scaleUniform_, 2.0f / float(outW_), 2.0f / float(outH_));
    // Forgetting the remembered blending and texture makes the next run set both again, whatever
    // was done to the GL in between.
    blendSet_ = false;
    boundTexture_ = 0;
}

// Switches the frame from comparing to direct drawing, once; later calls return at once. It clears
// the canvas, so it has to come before anything is drawn there. With kept_ off, the next frame is
// drawn whole, since the kept quads no longer describe what the canvas shows.
void WebGLRenderer::drawAsItComes() {
    if (!keeping_) return;
    keeping_ = false;
    kept_ = false;
    startOutput(nullptr);
}

// Compares quad was of the last frame with quad now of the new one, by texture, blending and the
// bytes of all six vertices. It is meaningful only before finish swaps the lists. A difference in
// bytes alone, such as 0.0 against -0.0, costs a needless redraw but never a wrong picture.
bool WebGLRenderer::sameQuad(std::size_t was, std::size_t now) const {
    const Run& a = keptRuns_[keptQuadRuns_[was]];
    const Run& b = runs_[quadRuns_[now]];
    return a.texture == b.texture && a.blend == b.blend &&
           std::memcmp(&keptBatch_[was * 6], &batch_[now * 6], 6 * sizeof(Vertex)) == 0;
}

// Ends the frame. In a directly drawn one only the last batch is left to send. Otherwise the work
// goes in order: find the changed parts, plan what each can start from, make the new quads the
// kept ones, then draw. Redrawing in parts relies on the canvas still holding the last frame's
// pixels.
void WebGLRenderer::finish() {
    if (!keeping_) {
        flush();
        glDisable(GL_SCISSOR_TEST);
        redrawn_ = 1.0;
        return;
    }
    const PixelBox all{0, 0, outW_, outH_};
    const auto boxOf = [this](const std::vector<Vertex>& list, std::size_t quad) {
        return boxAround(&list[quad * 6], 6, outW_, outH_);
    };
    parts_.clear();
    // The last frame is of use only if it was kept, had the same size, and no texture was deleted
    // since; otherwise everything is drawn again.
    const bool compared = kept_ && keptW_ == outW_ && keptH_ == outH_ && keptDeleted_ == gDeleted;
    if (compared) {
        changedParts(
            keptQuadRuns_.size(), quadRuns_.size(),
            [this](std::size_t i, std::size_t j) { return sameQuad(i, j); },
            [&](std::size_t i) { return boxOf(keptBatch_, i); },
            [&](std::size_t j) { return boxOf(batch_, j); }, parts_);
        joinParts(parts_, kMostParts);
    }
    // A part may start from what the quads unchanged under it left there, kept from an
    // earlier frame: a picture fading over still ones redraws only what lies over it. The
    // copies share one off-screen buffer, so only parts apart from each other (the largest
    // first) keep one. Each part's first quad that changed over it, when the quads are as many.
    plans_.assign(parts_.size(), {});
    // Quads are paired by index here, which needs equal counts. With one more or one less, no part
    // keeps a copy.
    if (compared && keptQuadRuns_.size() == quadRuns_.size()) {
        std::vector<std::size_t> order(parts_.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
            return parts_[a].area() > parts_[b].area();
        });
        for (std::size_t n = 0; n < order.size(); ++n) {
            const std::size_t k = order[n];
            const PixelBox& part = parts_[k];
            bool apart = true;
            // Only parts that were granted a copy stand in the way; overlapping a larger part
            // without one does no harm.
            for (std::size_t m = 0; m < n && apart; ++m)
                apart = !(plans_[order[m]].kept && parts_[order[m]].overlaps(part));
            if (!apart) continue;
            // The head passes over quads that are unchanged or that miss the part both before and
            // after. If quad 5 is the first to change over the part, head is 5 and quads 0 to 4
            // can be kept as a copy. A head of 0 leaves nothing worth copying.
            std::size_t head = 0;
            while (head < quadRuns_.size() &&
                   (sameQuad(head, head) || !(boxOf(keptBatch_, head).overlaps(part) ||
                                              boxOf(batch_, head).overlaps(part))))
                ++head;
            plans_[k].kept = head > 0;
            plans_[k].head = head;
        }
    }
    // From here on the kept lists are the new frame, and the drawing below reads those. Swapping
    // also leaves the old storage in batch_ and runs_ to be filled again.
    std::swap(batch_, keptBatch_);
    std::swap(runs_, keptRuns_);
    std::swap(quadRuns_, keptQuadRuns_);
    kept_ = true;
    keptW_ = outW_;
    keptH_ = outH_;
    keptDeleted_ = gDeleted;
    long long redrawn = 0;
    for (const PixelBox& part : parts_) redrawn += part.area();
    // Parts may overlap and have their shared area counted twice, hence the limit at 1.
    redrawn_ = compared ? std::min(1.0, double(redrawn) / double(all.area())) : 1.0;
    // A whole redraw goes through no part plans, so the quads under the old copies are not checked
    // and the copies are dropped.
    if (!compared || (parts_.size() == 1 && parts_[0] == all)) {
        backdrops_.clear();
        startOutput(nullptr);
        drawBatch(keptBatch_, keptRuns_);
        return;
    }
    // Nothing changed: no call at all, so the canvas is not marked as drawn.
    if (parts_.empty()) return;
    // Each part starts from its kept copy when the quads under it are as they were when it was
    // made, else it is cleared and, where it keeps a copy, one is made after its unchanged
    // quads. Copies of parts not drawn this frame go.
    const bool canKeep = makeBackdrop();
    std::vector<Backdrop> keptNow;
    for (std::size_t k = 0; k < parts_.size(); ++k) {
        Plan& plan = plans_[k];
        if (!plan.kept || !canKeep) {
            plan.kept = false;
            continue;
        }
        // A copy holds the first b.quads quads over this part, so it is still right while none of
        // them changed, which is when head is at least as large. A copy of 12 quads with head 15
        // is used, and drawing goes on from quad 12; with head 9 it is made anew. Since a planned
        // head is above 0, from = 0 can stand for having no copy.
        for (const Backdrop& b : backdrops_) {
            if (b.part == parts_[k] && b.quads <= plan.head) plan.from = b.quads;
        }
        keptNow.push_back({parts_[k], plan.from ? plan.from : plan.head});
    }
    backdrops_ = std::move(keptNow);
    // Each part is drawn again by the quads that reach into it, in their order; their
    // vertices go up at once.
    quadBoxes_.resize(keptQuadRuns_.size());
    for (std::size_t q = 0; q < quadBoxes_.size(); ++q) quadBoxes_[q] = boxOf(keptBatch_, q);
    partBatch_.clear();
    partRuns_.clear();
    for (std::size_t k = 0; k < parts_.size(); ++k) {
        const PixelBox& part = parts_[k];
        Plan& plan = plans_[k];
        // A copy has to be taken this frame, so the part's runs are split in two at head: below it
        // what goes into the copy, from it on what is drawn over.
        const bool making = plan.kept && !plan.from;
        std::size_t firstRun = partRuns_.size();
        plan.firstRun = firstRun;
        plan.keepRun = firstRun;
        for (std::size_t q = plan.from; q < quadBoxes_.size(); ++q) {
            // Moving firstRun forces a new run at head, even if texture and blending go on the
            // same; a run reaching across could not be stopped for the copy.
            if (making && q == plan.head) firstRun = plan.keepRun = partRuns_.size();
            if (!quadBoxes_[q].overlaps(part)) continue;
            const Run& run = keptRuns_[keptQuadRuns_[q]];
            // The test against firstRun also keeps a part from extending the last run of the part
            // before, which is drawn under another scissor.
            if (partRuns_.size() == firstRun || partRuns_.back().texture != run.texture ||
                !(partRuns_.back().blend == run.blend)) {
                partRuns_.push_back({run.texture, run.blend, GLint(partBatch_.size()), 0});
            }
            partBatch_.insert(partBatch_.end(), keptBatch_.begin() + std::ptrdiff_t(q * 6),
                              keptBatch_.begin() + std::ptrdiff_t(q * 6 + 6));
            partRuns_.back().count += 6;
        }
        // When head lies past the last quad, the loop ends without meeting it, so the split is put
        // at the end and all runs go into the copy.
        if (making && plan.head >= quadBoxes_.size()) plan.keepRun = partRuns_.size();
        plan.endRun = partRuns_.size();
    }
    // The box matters only for switching the scissor on; each part sets its own below. Nothing is
    // cleared here, as the canvas outside the parts must stay.
    startOutput(&parts_[0], false);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(partBatch_.size() * sizeof(Vertex)), partBatch_.data(),
                 GL_STREAM_DRAW);
    const std::span<const Run> runs(partRuns_);
    for (std::size_t k = 0; k < parts_.size(); ++k) {
        const PixelBox& part = parts_[k];
        const Plan& plan = plans_[k];
        glScissor(part.x0, outH_ - part.y1, part.x1 - part.x0, part.y1 - part.y0);
        // The copy replaces the pixels of the part, so no clear is needed, and the part's runs
        // begin with the first quad not in the copy.
        if (plan.from) {
            copyPart(backdrop_, 0, part);
        } else {
            glClear(GL_COLOR_BUFFER_BIT);
        }
        if (plan.kept && !plan.from) {
            drawRuns(runs.subspan(plan.firstRun, plan.keepRun - plan.firstRun));
            // The copy is taken between the two halves: later it would contain the changing quads,
            // and the next frame would draw them a second time over themselves.
            copyPart(0, backdrop_, part);
            drawRuns(runs.subspan(plan.keepRun, plan.endRun - plan.keepRun));
        } else {
            drawRuns(runs.subspan(plan.firstRun, plan.endRun - plan.firstRun));
        }
    }
    // A quad that reaches into two parts is drawn, and counted, twice.
    quads_ += partBatch_.size() / 6;
    glDisable(GL_SCISSOR_TEST);
}

// Checks the partial drawing: reads the canvas, draws the kept frame whole, reads again, and
// returns how many pixels differ, or -1 when there is no kept frame of this size. The canvas is
// left with the whole redraw, and the drawing adds to drawCalls_ and quads_.
long long WebGLRenderer::wholeRedrawDiffers() {
    if (!kept_ || keptW_ != outW_ || keptH_ != outH_) return -1;
    const std::size_t bytes = std::size_t(outW_) * std::size_t(outH_) * 4;
    std::vector<std::uint8_t> before(bytes), after(bytes);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, outW_, outH_, GL_RGBA, GL_UNSIGNED_BYTE, before.data());
    startOutput(nullptr);
    drawBatch(keptBatch_, keptRuns_);
    glReadPixels(0, 0, outW_, outH_, GL_RGBA, GL_UNSIGNED_BYTE, after.data());
    long long differ = 0;
    // A pixel counts once, however many of its four bytes differ.
    for (std::size_t k = 0; k < bytes; k += 4) differ += std::memcmp(&before[k], &after[k], 4) != 0;
    return differ;
}

// Turns design space, with y up from the bottom, into canvas pixels with y down. With a design
// height of 320 on 640 pixels, y = 300 becomes (320 - 300) * 2 = 40.
Vec2 WebGLRenderer::toPixels(Vec2 p) const {
    return {p.x * sx_, (designH_ - p.y) * sy_};
}

// Gives the GL copy of a texture, making it on first use. The texture owns the result through
// backendData, so the pointer is good only as long as that is kept. Null comes back for no texture
// or an empty image; then nothing is stored and the next call asks for the image again.
const WebGLRenderer::Upload* WebGLRenderer::upload(const Texture* texture) {
    if (!texture) return nullptr;
    auto* known = static_cast<const Upload*>(texture->backendData.get());
    if (known && known->renderer == generation_) return known;
    // The texture is the one copy kept: the decoded pixels go once uploaded.
    const Image image = texture->takeImage();
    if (image.width <= 0 || image.height <= 0) return nullptr;
    bool opaque = true;
    // Looks at alpha bytes only and stops at the first below 255. The result lets drawNode switch
    // blending off.
    for (std::size_t k = 3; k < image.rgba.size() && opaque; k += 4) opaque = image.rgba[k] == 255;
    auto up = std::shared_ptr<Upload>(
        new Upload{makeTexture(image.width, image.height, image.rgba.data()),
                   opaque,
                   image.width,
                   image.height,
                   generation_,
                   {},
                   0,
                   0},
        [](Upload* u) {
            glDeleteTextures(1, &u->texture);
            --gTextures;
            // Makes the next finish draw whole, because the GL may hand the freed name to a new
            // texture that would then look the same in sameQuad.
            ++gDeleted;
            delete u;
        });
    // An opaque picture has no empty tile to look for.
    if (!opaque) findEmptyTiles(image, *up);
    ++gTextures;
    textureCount_ = gTextures;
    ++uploads_;
    boundTexture_ = 0;
    texture->backendData = up;
    return up.get();
}

// Uploads the pictures of a tree ahead of time, hidden nodes included, so that showing them later
// does not wait for an upload. For a button only the look it has now is taken; another look is
// uploaded when first drawn.
void WebGLRenderer::preload(const Node& root) {
    forEachInDrawOrder(root, HiddenNodes::Visit, [this](const Node& node, const Affine&) {
        if (node.kind() == NodeKind::Sprite) upload(static_cast<const Sprite&>(node).texture());
        if (node.kind() == NodeKind::Button)
            upload(static_cast<const MenuItemImage&>(node).currentTexture());
        if (node.kind() == NodeKind::Particles)
            upload(static_cast<const ParticleSystem&>(node).texture());
    });
}

// Chooses texture and blending for the quads that follow, and must come before pushQuad. A run
// opens only when one of the two changes, so neighbours with the same state share a draw call.
void WebGLRenderer::use(GLuint texture, Blend blend) {
    if (!runs_.empty() && runs_.back().texture == texture && runs_.back().blend == blend) return;
    // A run that got no quads is removed. No entry of quadRuns_ can point to it, since those are
    // added along with quads.
    if (!runs_.empty() && runs_.back().count == 0) runs_.pop_back();
    runs_.push_back({texture, blend, GLint(batch_.size()), 0});
}

// Sends the waiting quads now, into whichever framebuffer and scissor are set. If any were
// waiting, a fresh run with the same state stays open, so pushQuad can go on without a new use; if
// none were, the runs are cleared and use has to be called again.
void WebGLRenderer::flush() {
    if (batch_.empty()) {
        runs_.clear();
        return;
    }
    drawBatch(batch_, runs_);
    // What comes next goes on in the same state.
    const Run last = runs_.back();
    runs_.clear();
    batch_.clear();
    runs_.push_back({last.texture, last.blend, 0, 0});
}

// The runs hold offsets into this very batch, so the two must come from the same frame.
void WebGLRenderer::drawBatch(const std::vector<Vertex>& batch, const std::vector<Run>& runs) {
    if (batch.empty()) return;
    // The whole batch goes up at once, in a fresh buffer, then one draw per run of quads.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.size() * sizeof(Vertex)), batch.data(),
                 GL_STREAM_DRAW);
    drawRuns(runs);
    quads_ += batch.size() / 6;
}

// Expects the vertices to be uploaded already. Binding and blending are changed only where a run
// differs from the remembered state, which holds across calls until startOutput resets it.
void WebGLRenderer::drawRuns(std::span<const Run> runs) {
    for (const Run& run : runs) {
        if (run.count == 0) continue;
        if (run.texture != boundTexture_) {
            glBindTexture(GL_TEXTURE_2D, run.texture);
            boundTexture_ = run.texture;
        }
        if (!blendSet_ || !(run.blend == blend_)) {
            if (run.blend.on) {
                glEnable(GL_BLEND);
                glBlendFuncSeparate(run.blend.src, run.blend.dst, run.blend.srcAlpha,
                                    run.blend.dstAlpha);
            } else {
                glDisable(GL_BLEND);
            }
            blend_ = run.blend;
            blendSet_ = true;
        }
        glDrawArrays(GL_TRIANGLES, run.first, run.count);
        ++drawCalls_;
    }
}

// Takes four corners in order around the quad and stores the triangles 0-1-2 and 0-2-3. Finish and
// sameQuad count on six vertices per quad when they index by quad * 6.
void WebGLRenderer::pushQuad(const Vertex (&v)[4]) {
    if (runs_.empty()) return;  // no texture chosen: nothing to draw it with
    // A kept frame is batched whole, to be compared.
    if (!keeping_ && batch_.size() + 6 > kBatchVertices) flush();
    // Its area (off-screen parts too), for the overdraw figure.
    double area = 0;
    // Half the sum of cross products around the outline: a quad of 10 by 5 sums to 100 in size and
    // gives 50. The sign depends on the direction of the corners, so it is dropped.
    for (int k = 0; k < 4; ++k)
        area += double(v[k].x) * v[(k + 1) % 4].y - double(v[(k + 1) % 4].x) * v[k].y;
    fill_ += std::abs(area) * 0.5;
    for (int k : {0, 1, 2, 0, 2, 3}) batch_.push_back(v[k]);
    runs_.back().count += 6;
    // Remembers the run of each quad, so sameQuad can find its texture and blending.
    if (keeping_) quadRuns_.push_back(std::uint32_t(runs_.size() - 1));
}

// Draws the active scene, or both scenes of a running transition. Transitions change framebuffer,
// scissor and target in the middle of the frame, which needs quads sent in order, so they are
// drawn directly. At progress 0 the old scene alone is drawn.
void WebGLRenderer::drawFrame(const Director& director) {
    const TransitionState* t = director.transition();
    if (t && t->kind != TransitionKind::None && t->from && t->to) {
        drawAsItComes();
        const float p = std::clamp(t->progress(), 0.0f, 1.0f);
        if (p <= 0.0f) {
            drawScene(t->from, 1.0f);
            return;
        }
        switch (t->kind) {
            case TransitionKind::ProgressVertical: {
                drawScene(t->from, 1.0f);
                // The new scene rises from the bottom: at p = 0.25 on 600 rows, the lowest 150
                // show it.
                const int band = int(std::lround(p * float(outH_)));
                if (band <= 0) return;
                // The old scene's waiting quads have to go out before the scissor is set, or they
                // would be cut to the band. In the same way the new scene is flushed before the
                // scissor is switched off.
                flush();
                glEnable(GL_SCISSOR_TEST);
                glScissor(0, 0, outW_, band);  // the GL counts rows from the bottom
                glClear(GL_COLOR_BUFFER_BIT);
                drawScene(t->to, 1.0f);
                flush();
                glDisable(GL_SCISSOR_TEST);
                return;
            }
            case TransitionKind::CrossFade: {
                // The old scene is drawn off-screen as one flat picture, then laid over the new
                // one with alpha 1 - p. Without a target its nodes are faded one by one, and those
                // lying over each other show through.
                const GLuint shot = drawToTarget(t->from);
                drawScene(t->to, 1.0f);
                const float out = 1.0f - p;
                if (out <= 0.0f) return;
                if (shot) {
                    copyTarget(0, 0, float(outW_), float(outH_), opacityByte(out));
                } else {
                    drawScene(t->from, out);
                }
                return;
            }
            case TransitionKind::FadeTilesBottomLeft: {
                const GLuint shot = drawToTarget(t->from);
                drawScene(t->to, 1.0f);
                // Without a picture of the old scene there are no tiles to fade, and the new scene
                // shows at once.
                if (!shot) return;
                for (int row = 0; row < kTileRows; ++row) {
                    for (int col = 0; col < kTileColumns; ++col) {
                        const float a = fadeTileAlpha(col, row, p);
                        if (a <= 0.0f) continue;
                        // A tile's right edge and its neighbour's left edge come from the same
                        // integer division, so no gap or overlap appears. A width of 100 in three
                        // columns would be cut at 33 and 66.
                        copyTarget(float(outW_ * col / kTileColumns),
                                   float(outH_ * row / kTileRows),
                                   float(outW_ * (col + 1) / kTileColumns),
                                   float(outH_ * (row + 1) / kTileRows), opacityByte(a));
                    }
                }
                return;
            }
            case TransitionKind::None:
                break;
        }
    }
    drawScene(director.activeScene(), 1.0f);
}

// The alpha is multiplied into the opacity of each node, for fading a whole scene. The list in
// drawList_ is shared, so a scene must be finished before the next one is drawn.
void WebGLRenderer::drawScene(const Node* scene, float alpha) {
    if (!scene || alpha <= 0.0f) return;
    collectDrawList(*scene, drawList_);
    for (const DrawItem& item : drawList_) drawNode(*item.node, item.world, alpha);
}

// Draws a scene into an off-screen texture of the canvas size and returns that texture, or 0 if
// the GL cannot draw there. It relies on the program, viewport and clear colour from startOutput,
// so drawAsItComes has to come first.
GLuint WebGLRenderer::drawToTarget(const Node* scene) {
    if (!target_ || targetW_ != outW_ || targetH_ != outH_) {
        if (targetTexture_) glDeleteTextures(1, &targetTexture_);
        if (!target_) glGenFramebuffers(1, &target_);
        targetTexture_ = makeTexture(outW_, outH_, nullptr);
        targetW_ = outW_;
        targetH_ = outH_;
        glBindFramebuffer(GL_FRAMEBUFFER, target_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetTexture_,
                               0);
        boundTexture_ = 0;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log("webgl", "no off-screen drawing, transitions drawn directly");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteTextures(1, &targetTexture_);
            glDeleteFramebuffers(1, &target_);
            targetTexture_ = target_ = 0;
            return 0;
        }
    }
    // Quads still waiting belong to the canvas and must leave before the target is bound; likewise
    // the scene's own are flushed before the canvas comes back.
    flush();
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    // The clear is opaque black, so the picture has no holes and the alpha given to copyTarget
    // alone decides how much of it shows.
    glClear(GL_COLOR_BUFFER_BIT);
    drawScene(scene, 1.0f);
    flush();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return targetTexture_;
}

// Queues a piece of the target over the same place on the canvas. Corners are already canvas
// pixels from the top, so toPixels is not used. The top edge, y0 = 0, reads v = 1, the target's
// last row.
void WebGLRenderer::copyTarget(float x0, float y0, float x1, float y1, std::uint8_t alpha) {
    use(targetTexture_,
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, true});
    const float w = float(outW_), h = float(outH_);
    // The target's rows run from the bottom.
    const Vertex v[4] = {{x0, y1, x0 / w, 1.0f - y1 / h, 255, 255, 255, alpha},
                         {x1, y1, x1 / w, 1.0f - y1 / h, 255, 255, 255, alpha},
                         {x1, y0, x1 / w, 1.0f - y0 / h, 255, 255, 255, alpha},
                         {x0, y0, x0 / w, 1.0f - y0 / h, 255, 255, 255, alpha}};
    pushQuad(v);
}

void WebGLRenderer::drawNode(const Node& node, const Affine& world, float alpha) {
    // Alpha has its own factors so that an opaque canvas stays opaque: alpha 0.5 over 1 gives 0.5
    // + 1 * 0.5 = 1. With the colour factors it would be 0.25 + 0.5 = 0.75, and the page could
    // show through.
    const Blend normal{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, true};
    switch (node.kind()) {
        case NodeKind::Sprite: {
            const auto& sprite = static_cast<const Sprite&>(node);
            const Upload* up = upload(sprite.texture());
            if (!up) return;  // an empty sprite (a target zone) shows nothing
            const auto a = opacityByte(float(sprite.opacity()) / 255.0f * alpha);
            if (a == 0) return;
            // Blending an opaque picture changes nothing but costs a read of every pixel below.
            use(up->texture, up->opaque && a == 255 ? Blend{} : normal);
            const Rect r = sprite.textureRect();
            // The tile grid is laid over the full picture, so it fits only a sprite without a
            // frame whose rectangle is unset or covers the whole texture.
            const bool whole =
                !sprite.spriteFrame() && (r.width <= 0 || r.height <= 0 ||
                                          (r.x == 0 && r.y == 0 && r.width == float(up->width) &&
                                           r.height == float(up->height)));
            if (whole && !up->emptyTiles.empty()) {
                drawShownTiles(sprite, *up, world, {255, 255, 255, a});
                return;
            }
            const NodeQuad q = spriteQuad(sprite, up->width, up->height);
            drawQuad(world, q.pos, q.uv, float(up->width), float(up->height), {255, 255, 255, a});
            return;
        }
        case NodeKind::Button: {
            const auto& item = static_cast<const MenuItemImage&>(node);
            const Texture* look = item.currentTexture();
            // A missing look also gives null here, so the look can be dereferenced below.
            const Upload* up = upload(look);
            if (!up) return;
            const auto a = opacityByte(float(item.opacity()) / 255.0f * alpha);
            if (a == 0) return;
            use(up->texture, up->opaque && a == 255 ? Blend{} : normal);
            const NodeQuad q = buttonQuad(*look, up->width, up->height);
            drawQuad(world, q.pos, q.uv, float(up->width), float(up->height), {255, 255, 255, a});
            return;
        }
        case NodeKind::Particles: {
            const auto& system = static_cast<const ParticleSystem&>(node);
            const auto particles = system.particles();
            // A system without particles leaves before its picture is uploaded.
            if (particles.empty()) return;
            const Upload* up = upload(system.texture());
            if (!up) return;
            const float nodeAlpha = float(system.opacity()) / 255.0f * alpha;
            if (nodeAlpha <= 0.0f) return;
            const ParticleConfig& config = system.config();
            // Pictures are straight alpha, so ONE / ONE_MINUS_SRC_ALPHA (meant for
            // premultiplied pictures) is drawn as ordinary blending, ONE / ONE as additive.
            const int src = config.blend.src, dst = config.blend.dst;
            const bool alphaOrOne = src == blend::kSrcAlpha || src == blend::kOne;
            // The factors of the configuration are used as given, except for the two common pairs
            // replaced below. The additive one keeps the canvas alpha, with ZERO and ONE, and adds
            // colour only.
            Blend mode{glFactor(src), glFactor(dst), glFactor(src), glFactor(dst), true};
            if (alphaOrOne && dst == blend::kOneMinusSrcAlpha) mode = normal;
            if (alphaOrOne && dst == blend::kOne)
                mode = {GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE, true};
            use(up->texture, mode);
            // Free particles stay where they were born in the world while the system moves
            // on; relative ones follow the system's position in its parent.
            Vec2 current = system.position();
            if (config.positionType == ParticleConfig::PositionType::Free)
                current = system.convertToWorldSpace({0, 0});
            const bool grouped = config.positionType == ParticleConfig::PositionType::Grouped;
            constexpr float kUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            for (const Particle& p : particles) {
                // Particles shrunk to nothing or below are skipped, as are those whose alpha comes
                // to 0, so they take no room in the batch.
                if (p.size * 0.5f <= 0.0f) continue;
                const std::uint8_t ca = opacityByte(p.color.a * nodeAlpha);
                if (ca == 0) continue;
                Vec2 corners[4];
                // The offset is how far the system has moved since the particle's birth: born at
                // (100, 50) with the system now at (130, 50), it is (30, 0). Grouped particles get
                // none.
                particleCorners(p, grouped ? Vec2{0, 0} : current - p.startPos, world, corners);
                Vertex v[4];
                for (int k = 0; k < 4; ++k) {
                    const Vec2 px = toPixels(corners[k]);
                    v[k] = {px.x,
                            px.y,
                            kUv[k][0],
                            kUv[k][1],
                            opacityByte(p.color.r),
                            opacityByte(p.color.g),
                            opacityByte(p.color.b),
                            ca};
                }
                pushQuad(v);
            }
            return;
        }
        default:
            return;
    }
}

// Draws a whole picture without its empty tiles. The caller has already chosen texture and
// blending with use.
void WebGLRenderer::drawShownTiles(const Sprite& sprite, const Upload& up, const Affine& world,
                                   Color c) {
    const Size content = sprite.contentSize();
    const bool flip = sprite.isFlippedX();
    const float texW = float(up.width), texH = float(up.height);
    // A picture pixel (top-left origin) -> content space (lower-left origin), as the whole
    // quad maps it.
    const auto at = [&](float u, float v) {
        // Picture pixels are scaled to the content size: with a texture 200 wide and content 100
        // wide, u = 50 lands at 25, or at 75 when flipped.
        return Vec2{(flip ? texW - u : u) / texW * content.width,
                    (texH - v) / texH * content.height};
    };
    for (int ty = 0; ty < up.tilesHigh; ++ty) {
        for (int tx = 0; tx < up.tilesWide;) {
            if (up.emptyTiles[std::size_t(ty) * up.tilesWide + tx]) {
                ++tx;
                continue;
            }
            // A run of shown tiles along the row is one quad.
            int end = tx + 1;
            while (end < up.tilesWide && !up.emptyTiles[std::size_t(ty) * up.tilesWide + end])
                ++end;
            // The last column and row end at the picture's edge, not at the full tile.
            const float u0 = float(tx * kTileSide), u1 = std::min(texW, float(end * kTileSide));
            const float v0 = float(ty * kTileSide),
                        v1 = std::min(texH, float((ty + 1) * kTileSide));
            // Flipping is done by the positions alone; the texture coordinates stay as they are,
            // since mirroring both would cancel out.
            const Vec2 pos[4] = {at(u0, v1), at(u1, v1), at(u1, v0), at(u0, v0)};
            const Vec2 uv[4] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
            drawQuad(world, pos, uv, texW, texH, c);
            tx = end;
        }
    }
}

// Places a quad given in the node's own space: through the world transform, then to canvas pixels.
// Texture coordinates come in picture pixels and are divided down to 0..1, so an empty texture
// size is turned away first.
void WebGLRenderer::drawQuad(const Affine& world, const Vec2 (&pos)[4], const Vec2 (&uv)[4],
                             float texW, float texH, Color c) {
    if (texW <= 0 || texH <= 0) return;
    Vertex v[4];
    for (int k = 0; k < 4; ++k) {
        const Vec2 p = toPixels(world.apply(pos[k]));
        v[k] = {p.x, p.y, uv[k].x / texW, uv[k].y / texH, c.r, c.g, c.b, c.a};
    }
    pushQuad(v);
}

// --- overlay shapes ---------------------------------------------------------------------------

void WebGLRenderer::fillPolygon(std::span<const Vec2> ring, Color c) {
    // Fills a ring of design-space points as a fan around the first one, which suits convex
    // outlines. Five points give three triangles, each stored as a quad whose last two corners
    // coincide, so its second triangle has no area. Fewer than three points draw nothing.
    const int count = int(ring.size());
    if (count < 3) return;
    // An opaque colour needs no blending. All corners read the middle of the white pixel, so the
    // colour comes from the vertices alone.
    use(white_, c.a == 255 ? Blend{}
                           : Blend{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                   GL_ONE_MINUS_SRC_ALPHA, true});
    const Vec2 first = toPixels(ring[0]);
    for (int k = 1; k + 1 < count; ++k) {
        const Vec2 b = toPixels(ring[k]);
        const Vec2 d = toPixels(ring[k + 1]);
        // A fan as degenerate quads: the fourth corner repeats the first.
        const Vertex v[4] = {{first.x, first.y, 0.5f, 0.5f, c.r, c.g, c.b, c.a},
                             {b.x, b.y, 0.5f, 0.5f, c.r, c.g, c.b, c.a},
                             {d.x, d.y, 0.5f, 0.5f, c.r, c.g, c.b, c.a},
                             {d.x, d.y, 0.5f, 0.5f, c.r, c.g, c.b, c.a}};
        pushQuad(v);
    }
}

// The corners go around the rectangle in order, as the fan needs; crossing them would fill a
// bow-tie.
void WebGLRenderer::fillRect(const Rect& r, Color c) {
    const Vec2 ring[4] = {
        {r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}};
    fillPolygon(ring, c);
}

}  // namespace engine::web
