#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>

#include "engine/director.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/view.h"
#include "faded_blend.h"
#include "node_quads.h"

namespace engine::sdl {
namespace {

// How often uploads of pictures that no longer exist are swept, in frames.
constexpr std::uint64_t kSweepEveryFrames = 600;
// A screen drawn off-screen to be faded: without an alpha channel, which blended drawing there
// would leave a hair under opaque and let the screen below show through a tile at full opacity.
constexpr Uint32 kTargetFormat = SDL_PIXELFORMAT_RGB888;
// Pictures read back for our own faded blend, at most.
constexpr std::size_t kMaxSourceBytes = std::size_t(8) << 20;
// A copy at full opacity of fewer pixels is left to SDL: the blend's setting up costs more than
// its blit.
constexpr long long kMinWholeBlend = 64 * 64;

SDL_BlendFactor glFactor(int gl) {
    switch (gl) {
        case blend::kZero:
            return SDL_BLENDFACTOR_ZERO;
        case blend::kOne:
            return SDL_BLENDFACTOR_ONE;
        case blend::kSrcColor:
            return SDL_BLENDFACTOR_SRC_COLOR;
        case blend::kOneMinusSrcColor:
            return SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
        case blend::kSrcAlpha:
            return SDL_BLENDFACTOR_SRC_ALPHA;
        case blend::kOneMinusSrcAlpha:
            return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
        case blend::kDstAlpha:
            return SDL_BLENDFACTOR_DST_ALPHA;
        case blend::kOneMinusDstAlpha:
            return SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA;
        case blend::kDstColor:
            return SDL_BLENDFACTOR_DST_COLOR;
        case blend::kOneMinusDstColor:
            return SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR;
        default:
            return SDL_BLENDFACTOR_ONE;
    }
}

// Calls show(tile, alpha) for each tile of the outgoing screen still showing in a fade of
// tiles at progress, on an output of w by h pixels.
template <class Show>
void forEachFadingTile(int w, int h, float progress, Show&& show) {
    for (int row = 0; row < kTileRows; ++row) {  // row 0 at the top of the screen
        for (int col = 0; col < kTileColumns; ++col) {
            const float a = fadeTileAlpha(col, row, progress);
            if (a <= 0.0f) continue;
            const int x0 = w * col / kTileColumns;
            const int x1 = w * (col + 1) / kTileColumns;
            const int y0 = h * row / kTileRows;
            const int y1 = h * (row + 1) / kTileRows;
            show(SDL_Rect{x0, y0, x1 - x0, y1 - y0}, a);
        }
    }
}

// A picture's name as one word of the draw log: blanks and percent signs escaped.
std::string logName(const Texture* texture) {
    std::string out;
    for (char c : texture ? texture->name() : std::string("-")) {
        if (c == ' ')
            out += "%20";
        else if (c == '%')
            out += "%25";
        else
            out += c;
    }
    return out;
}

int blendOf(SDL_Texture* tex) {
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(tex, &mode);
    return int(mode);
}

}  // namespace

FrameRenderer::FrameRenderer(SDL_Renderer* renderer) : renderer_(renderer), pictures_(renderer) {
    // A window drawn on the processor redraws only what changed.
    SDL_RendererInfo info{};
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    if (window && SDL_GetRendererInfo(renderer, &info) == 0 && info.name &&
        std::string_view(info.name) == "software") {
        if (SDL_Surface* surface = SDL_GetWindowSurface(window))
            keepDrawing(surface->format->format);
    }
}

FrameRenderer::~FrameRenderer() {
    if (target_) SDL_DestroyTexture(target_);
    if (blendOut_) SDL_DestroyTexture(blendOut_);
    for (Canvas& c : canvases_) dropCanvas(c);
}

void FrameRenderer::beginOutput(const Director& director) {
    if (SDL_GetRendererOutputSize(renderer_, &outW_, &outH_) != 0 || outW_ <= 0 || outH_ <= 0) {
        outW_ = kDesignWidth;
        outH_ = kDesignHeight;
    }
    designW_ = kDesignSize.width;
    designH_ = kDesignSize.height;
    if (const GLView* view = director.view()) {
        Size design = view->designResolutionSize();
        if (design.width > 0 && design.height > 0) {
            designW_ = design.width;
            designH_ = design.height;
        }
    }
    sx_ = float(outW_) / designW_;
    sy_ = float(outH_) / designH_;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    callsMade_ = 0;
    shownPartly_ = false;
    shownParts_.clear();
}

bool FrameRenderer::readyToShow(const Director& director) {
    if (director.transition()) {
        readiedScene_ = nullptr;
    } else if (const Node* scene = director.activeScene(); scene && scene != readiedScene_) {
        readiedScene_ = scene;
        // Decoding them on the frame's thread took a frame of the map shown again 15 ms.
        pictures_.prepareAhead(*scene);
    }
    return pictures_.readyToShow(director);
}

bool FrameRenderer::changedOnOutput(std::vector<SDL_Rect>& parts) const {
    parts.clear();
    if (!shownPartly_) return false;
    parts = shownParts_;
    // Overlay shapes drawn over the frame, within the output.
    const SDL_Rect out{0, 0, outW_, outH_};
    for (SDL_Rect part : overlayDrawn_) {
        if (SDL_IntersectRect(&part, &out, &part)) parts.push_back(part);
    }
    return true;
}

void FrameRenderer::coverFrame(const Director& director) {
    beginOutput(director);
    // The window no longer holds a frame of ours.
    outputHolds_ = false;
    covered_.clear();
    covering_ = true;
    collecting_ = &covered_;
}

void FrameRenderer::endFrame() {
    if (!covering_) return;
    covering_ = false;
    collecting_ = nullptr;
    // Black where no opaque shape fills the output, as a clear leaves it.
    redraw(covered_, nullptr);
}

SDL_FPoint FrameRenderer::toPixels(Vec2 p) const {
    return {p.x * sx_, (designH_ - p.y) * sy_};
}

void FrameRenderer::drawFrame(Director& director) {
    if (covering_) {
        covering_ = false;
        collecting_ = nullptr;
    }
    beginOutput(director);

    pictures_.nextFrame();
    frameDrawn_ = true;
    shownCanvas_ = nullptr;
    if (++drawnFrames_ % kSweepEveryFrames == 0) {
        pictures_.forgetFreed();
        ++work_.sweeps;
    }
    redrawnShare_ = 1.0;

    const TransitionState* t = director.transition();
    const bool moving = t && t->kind != TransitionKind::None && t->from && t->to;
    if (moving) {
        // The incoming screen is decoded in the background; at the transition's very start it
        // is not visible yet, and later frames wait only for the pictures they draw.
        pictures_.prepareAhead(*t->to);
        // The screen shown after it is trimmed for even at the address of the one before.
        trimmedScene_ = nullptr;
    } else {
        const Node* scene = director.activeScene();
        if (idleBudget_ != kNoBudget &&
            (scene != trimmedScene_ || drawnFrames_ % kSweepEveryFrames == 0)) {
            trimmedScene_ = scene;
            pictures_.trim({scene}, idleBudget_);
            ++work_.trims;
        }
        const Uint64 began = SDL_GetPerformanceCounter();
        pictures_.decodeAhead(scene);
        work_.decodeTicks += SDL_GetPerformanceCounter() - began;
    }
    if (retained_ && !targetsFailed_ && drawFrameKept(director)) return;

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (moving) {
        float p = std::clamp(t->progress(), 0.0f, 1.0f);
        if (p <= 0.0f) {
            drawScene(t->from, 1.0f);
            return;
        }
        pictures_.setSkipping(true);
        switch (t->kind) {
            case TransitionKind::ProgressVertical:
                drawProgressVertical(t->from, t->to, p);
                break;
            case TransitionKind::CrossFade:
                drawCrossFade(t->from, t->to, p);
                break;
            case TransitionKind::FadeTilesBottomLeft:
                drawFadeTiles(t->from, t->to, p);
                break;
            case TransitionKind::None:
                break;
        }
        pictures_.setSkipping(false);
        return;
    }
    drawScene(director.activeScene(), 1.0f);
}

void FrameRenderer::drawScene(const Node* scene, float alpha) {
    if (!scene || alpha <= 0.0f) return;
    collectDrawList(*scene, drawList_);
    for (const DrawItem& item : drawList_) drawNode(*item.node, item.world, alpha);
}

void FrameRenderer::drawNode(const Node& node, const Affine& world, float alpha) {
    switch (node.kind()) {
        case NodeKind::Sprite:
            drawSprite(static_cast<const Sprite&>(node), world, alpha);
            break;
        case NodeKind::Button:
            drawButton(static_cast<const MenuItemImage&>(node), world, alpha);
            break;
        case NodeKind::Particles:
            drawParticles(static_cast<const ParticleSystem&>(node), world, alpha);
            break;
        default:
            break;
    }
}

void FrameRenderer::drawSprite(const Sprite& sprite, const Affine& world, float alpha) {
    const Texture* texture = sprite.texture();
    if (!texture) return;  // an empty sprite (a target zone) shows nothing
    const auto [tex, opaque, texW, texH, tiles] = pictures_.upload(texture);
    if (!tex) return;
    const auto a = opacityByte(float(sprite.opacity()) / 255.0f * alpha);
    if (a == 0) return;
    drawPicture(*texture, {tex, opaque, texW, texH, tiles}, world, spriteQuad(sprite, texW, texH),
                a);
}

void FrameRenderer::drawButton(const MenuItemImage& item, const Affine& world, float alpha) {
    const Texture* texture = item.currentTexture();
    if (!texture) return;
    const auto [tex, opaque, texW, texH, tiles] = pictures_.upload(texture);
    if (!tex) return;
    const auto a = opacityByte(float(item.opacity()) / 255.0f * alpha);
    if (a == 0) return;
    drawPicture(*texture, {tex, opaque, texW, texH, tiles}, world, buttonQuad(*texture, texW, texH),
                a);
}

void FrameRenderer::drawPicture(const Texture& texture, const Upload& up, const Affine& world,
                                const NodeQuad& q, std::uint8_t alpha) {
    // Blending an opaque picture changes nothing but costs a read of every pixel below.
    SDL_SetTextureBlendMode(up.texture,
                            up.opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    drawing_ = &texture;
    shownTiles_ = up.shownTiles;
    shownColumns_ = (up.width + kShownTile - 1) / kShownTile;
    drawQuad(up.texture, world, q.pos, q.uv, up.width, up.height, SDL_Color{255, 255, 255, alpha});
    shownTiles_ = nullptr;
}

void FrameRenderer::setBlend(SDL_Texture* tex, int src, int dst) {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    // Pictures are straight alpha, so ONE / ONE_MINUS_SRC_ALPHA (meant for premultiplied
    // pictures) looks right as ordinary blending.
    const bool alphaOrOne = src == blend::kSrcAlpha || src == blend::kOne;
    if (alphaOrOne && dst == blend::kOneMinusSrcAlpha) {
        mode = SDL_BLENDMODE_BLEND;
    } else if (alphaOrOne && dst == blend::kOne) {
        mode = SDL_BLENDMODE_ADD;
    } else {
        mode = SDL_ComposeCustomBlendMode(glFactor(src), glFactor(dst), SDL_BLENDOPERATION_ADD,
                                          glFactor(src), glFactor(dst), SDL_BLENDOPERATION_ADD);
    }
    // Renderers without custom modes fall back to ordinary blending.
    if (SDL_SetTextureBlendMode(tex, mode) != 0) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
}

void FrameRenderer::drawParticles(const ParticleSystem& system, const Affine& world, float alpha) {
    const auto particles = system.particles();
    if (particles.empty() || !system.texture()) return;
    SDL_Texture* tex = pictures_.upload(system.texture()).texture;
    if (!tex) return;
    const float nodeAlpha = float(system.opacity()) / 255.0f * alpha;
    if (nodeAlpha <= 0.0f) return;

    // Free particles stay where they were born in the world while the system moves on;
    // relative ones follow the system's position in its parent.
    const ParticleConfig& config = system.config();
    Vec2 current = system.position();
    if (config.positionType == ParticleConfig::PositionType::Free) {
        current = system.convertToWorldSpace({0, 0});
    }
    const bool grouped = config.positionType == ParticleConfig::PositionType::Grouped;

    vertices_.clear();
    indices_.clear();
    vertices_.reserve(particles.size() * 4);
    indices_.reserve(particles.size() * 6);
    for (const Particle& p : particles) {
        if (p.size * 0.5f <= 0.0f) continue;
        const SDL_Color color{opacityByte(p.color.r), opacityByte(p.color.g),
                              opacityByte(p.color.b), opacityByte(p.color.a * nodeAlpha)};
        if (color.a == 0) continue;
        Vec2 corners[4];
        particleCorners(p, grouped ? Vec2{0, 0} : current - p.startPos, world, corners);
        const SDL_FPoint tc[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        const int base = int(vertices_.size());
        for (int k = 0; k < 4; ++k) vertices_.push_back({toPixels(corners[k]), color, tc[k]});
        for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
    }
    if (indices_.empty()) return;
    setBlend(tex, config.blend.src, config.blend.dst);
    drawing_ = system.texture();
    logGeometry(tex, vertices_.data(), int(vertices_.size()));
    DrawCall call;
    call.kind = DrawCall::Kind::Geometry;
    call.texture = tex;
    submit(call, vertices_.data(), int(vertices_.size()), indices_.data(), int(indices_.size()));
}

void FrameRenderer::logGeometry(SDL_Texture* tex, const SDL_Vertex* v, int count) {
    if (!drawLog_) return;
    std::fprintf(drawLog_, "geometry %s %d %d", logName(drawing_).c_str(), blendOf(tex), count);
    for (int k = 0; k < count; ++k) {
        std::fprintf(drawLog_, " %g %g %d %d %d %d %g %g", v[k].position.x, v[k].position.y,
                     v[k].color.r, v[k].color.g, v[k].color.b, v[k].color.a, v[k].tex_coord.x,
                     v[k].tex_coord.y);
    }
    std::fprintf(drawLog_, "\n");
}

void FrameRenderer::drawQuad(SDL_Texture* tex, const Affine& world, const Vec2 (&pos)[4],
                             const Vec2 (&uv)[4], int texW, int texH, SDL_Color color) {
    if (texW <= 0 || texH <= 0) return;
    SDL_FPoint corners[4];
    for (int k = 0; k < 4; ++k) corners[k] = toPixels(world.apply(pos[k]));
    if (copyQuad(tex, corners, uv, color)) return;
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_Vertex v[4];
    for (int k = 0; k < 4; ++k) {
        v[k].position = corners[k];
        v[k].color = color;
        v[k].tex_coord = {uv[k].x / float(texW), uv[k].y / float(texH)};
    }
    // SDL's software renderer draws an axis-aligned quad as a plain blit and loses a picture
    // turned a quarter (a rotation of 90 degrees, a rotated sheet frame). A hundredth of a
    // pixel off square makes it draw triangles instead.
    const bool horizontal =
        v[0].position.y == v[1].position.y && v[1].position.x == v[2].position.x;
    const bool vertical = v[0].position.x == v[1].position.x && v[1].position.y == v[2].position.y;
    const bool uAlongEdge = v[0].tex_coord.x != v[1].tex_coord.x;
    if ((horizontal && !uAlongEdge) || (vertical && uAlongEdge)) v[2].position.x += 0.01f;
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    logGeometry(tex, v, 4);
    DrawCall call;
    call.kind = DrawCall::Kind::Geometry;
    call.texture = tex;
    submit(call, v, 4, kIndices, 6);
}

bool FrameRenderer::copyQuad(SDL_Texture* tex, const SDL_FPoint (&p)[4], const Vec2 (&uv)[4],
                             SDL_Color color) {
    // Only an upright part of the picture (not a quarter-turned sheet frame)...
    if (uv[0].y != uv[1].y || uv[0].x != uv[3].x || uv[2].x != uv[1].x || uv[2].y != uv[3].y)
        return false;
    const float ex = p[1].x - p[0].x, ey = p[1].y - p[0].y;  // the picture's x axis, in pixels
    const float fx = p[3].x - p[0].x, fy = p[3].y - p[0].y;  // its upward axis
    const float w = std::hypot(ex, ey), h = std::hypot(fx, fy);
    if (w < 1e-3f || h < 1e-3f) return true;  // nothing shows
    // ...turned and scaled but neither skewed nor mirrored: up is the x axis turned a quarter
    // anticlockwise on the screen.
    const float k = h / w;
    if (std::fabs(fx - ey * k) > 0.5f || std::fabs(fy + ex * k) > 0.5f) return false;
    float left = uv[0].x, right = uv[1].x, top = uv[3].y, bottom = uv[0].y;
    int flip = SDL_FLIP_NONE;
    if (left > right) {
        std::swap(left, right);
        flip |= SDL_FLIP_HORIZONTAL;
    }
    if (top > bottom) {
        std::swap(top, bottom);
        flip |= SDL_FLIP_VERTICAL;
    }
    const SDL_Rect src{int(std::lround(left)), int(std::lround(top)),
                       int(std::lround(right - left)), int(std::lround(bottom - top))};
    if (src.w <= 0 || src.h <= 0) return true;
    const float cx = p[0].x + (ex + fx) * 0.5f, cy = p[0].y + (ey + fy) * 0.5f;
    // Each edge on its nearest pixel: SDL cuts the fractions off, so a picture a hair under
    // its size (89.99997 wide) would lose a column and go through the slower scaling blit.
    const float x0 = std::round(cx - w * 0.5f), y0 = std::round(cy - h * 0.5f);
    const SDL_FRect dst{x0, y0, std::round(cx + w * 0.5f) - x0, std::round(cy + h * 0.5f) - y0};
    if (dst.w <= 0.0f || dst.h <= 0.0f) return true;
    const double angle = std::atan2(double(ey), double(ex)) * 180.0 / std::numbers::pi;
    SDL_SetTextureColorMod(tex, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(tex, color.a);
    // A copy rather than two triangles: the software renderer blits it with its fast blitters.
    if (drawLog_) {
        std::fprintf(drawLog_, "copy %s %d %d %d %d %g %g %g %g %g %d %d %d %d %d %d\n",
                     logName(drawing_).c_str(), src.x, src.y, src.w, src.h, dst.x, dst.y, dst.w,
                     dst.h, angle, flip, blendOf(tex), color.r, color.g, color.b, color.a);
    }
    DrawCall call;
    call.kind = DrawCall::Kind::Copy;
    call.texture = tex;
    call.src = src;
    call.dst = dst;
    call.angle = angle;
    call.flip = flip;
    if (!submitShownTiles(call)) submit(call);
    return true;
}

bool FrameRenderer::submitShownTiles(const DrawCall& call) {
    // Blending a pixel that shows nothing leaves the one below as it was, so a 1:1 copy of a
    // picture with see-through squares may leave them out, pixel for pixel as drawn whole;
    // only for a kept drawing, whose parts are then cut finer too.
    int texW = 0, texH = 0;
    if (!shownTiles_ || !collecting_ || call.angle != 0.0 || call.flip != SDL_FLIP_NONE ||
        float(call.src.w) != call.dst.w || float(call.src.h) != call.dst.h ||
        blendOf(call.texture) != SDL_BLENDMODE_BLEND ||
        SDL_QueryTexture(call.texture, nullptr, nullptr, &texW, &texH) != 0) {
        return false;
    }
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetTextureColorMod(call.texture, &r, &g, &b);
    SDL_GetTextureAlphaMod(call.texture, &a);
    const int x0 = call.src.x, y0 = call.src.y;
    const int x1 = x0 + call.src.w, y1 = y0 + call.src.h;
    if ((r & g & b & a) != 255 || x0 < 0 || y0 < 0 || x1 > texW || y1 > texH ||
        (shownColumns_ - 1) * kShownTile >= texW) {
        return false;
    }
    const std::vector<std::uint8_t>& shown = *shownTiles_;
    const auto at = [&](int col, int row) {
        const std::size_t k = std::size_t(row) * std::size_t(shownColumns_) + std::size_t(col);
        return k < shown.size() && shown[k] != 0;
    };
    for (int row = y0 / kShownTile; row * kShownTile < y1; ++row) {
        const int top = std::max(y0, row * kShownTile);
        const int bottom = std::min(y1, (row + 1) * kShownTile);
        for (int col = x0 / kShownTile; col * kShownTile < x1;) {
            if (!at(col, row)) {
                ++col;
                continue;
            }
            int end = col;
            while (end * kShownTile < x1 && at(end, row)) ++end;
            const int left = std::max(x0, col * kShownTile);
            const int right = std::min(x1, end * kShownTile);
            DrawCall piece = call;
            piece.src = {left, top, right - left, bottom - top};
            piece.dst = {call.dst.x + float(left - x0), call.dst.y + float(top - y0),
                         float(right - left), float(bottom - top)};
            submit(piece);
            col = end;
        }
    }
    return true;
}

SDL_Texture* FrameRenderer::renderToTarget(const Node* scene) {
    if (!ensureTarget()) return nullptr;
    if (SDL_SetRenderTarget(renderer_, target_) != 0) {
        targetsFailed_ = true;
        return nullptr;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    drawScene(scene, 1.0f);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_BLEND);
    return target_;
}

bool FrameRenderer::ensureTarget() {
    if (targetsFailed_) return false;
    if (!target_ || targetW_ != outW_ || targetH_ != outH_) {
        if (target_) SDL_DestroyTexture(target_);
        target_ =
            SDL_CreateTexture(renderer_, kTargetFormat, SDL_TEXTUREACCESS_TARGET, outW_, outH_);
        targetW_ = outW_;
        targetH_ = outH_;
        if (!target_) {
            targetsFailed_ = true;
            log("render", std::string("no off-screen drawing, transitions drawn directly: ") +
                              SDL_GetError());
            return false;
        }
    }
    return true;
}

void FrameRenderer::drawProgressVertical(const Node* from, const Node* to, float progress) {
    drawScene(from, 1.0f);
    const int band = int(std::lround(progress * float(outH_)));
    if (band <= 0) return;
    const SDL_Rect clip{0, outH_ - band, outW_, band};
    // The band of the incoming screen drawn whole: clipped, a scaled picture samples its rows
    // afresh at the band's edge and shifts a pixel while the band grows.
    if (SDL_Texture* shot = renderToTarget(to)) {
        SDL_SetTextureBlendMode(shot, SDL_BLENDMODE_NONE);
        SDL_SetTextureAlphaMod(shot, 255);
        SDL_RenderCopy(renderer_, shot, &clip, &clip);
        return;
    }
    SDL_RenderSetClipRect(renderer_, &clip);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderFillRect(renderer_, &clip);
    drawScene(to, 1.0f);
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void FrameRenderer::drawCrossFade(const Node* from, const Node* to, float progress) {
    drawScene(to, 1.0f);
    const float out = 1.0f - progress;
    if (out <= 0.0f) return;
    if (SDL_Texture* shot = renderToTarget(from)) {
        SDL_SetTextureAlphaMod(shot, opacityByte(out));
        SDL_RenderCopy(renderer_, shot, nullptr, nullptr);
        return;
    }
    drawScene(from, out);
}

void FrameRenderer::drawFadeTiles(const Node* from, const Node* to, float progress) {
    drawScene(to, 1.0f);
    SDL_Texture* shot = renderToTarget(from);
    forEachFadingTile(outW_, outH_, progress, [&](const SDL_Rect& tile, float a) {
        if (shot) {
            SDL_SetTextureAlphaMod(shot, opacityByte(a));
            SDL_RenderCopy(renderer_, shot, &tile, &tile);
        } else {
            SDL_RenderSetClipRect(renderer_, &tile);
            drawScene(from, a);
        }
    });
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// --- drawing kept from frame to frame --------------------------------------------------------

namespace {

// Calls looked ahead for the same call when calls came or went.
constexpr std::size_t kLookAhead = 8;
// Runs of one picture's squares taken together as one moved copy, at most.
constexpr std::size_t kMaxMovedRuns = 64;
// Pictures whose plain squares are kept, at most.
constexpr std::size_t kMaxPlainPictures = 32;
// More parts than this are joined: each part walks the whole call list.
constexpr std::size_t kMaxParts = 12;
// Parts are joined when their union adds no more pixels than this, or than a quarter of what
// they hold.
constexpr long long kJoinSlack = 32 * 32;
// Frames a canvas no scene drew into keeps that drawing.
constexpr std::uint64_t kCanvasIdleFrames = 120;
// A part's backdrop is kept when it is at least this share of the output (1 in so many).
constexpr long long kBackdropShare = 16;

bool isEmpty(const SDL_Rect& r) {
    return r.w <= 0 || r.h <= 0;
}

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

bool overlap(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Whether outer holds every pixel of inner.
bool holds(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

long long area(const SDL_Rect& r) {
    return isEmpty(r) ? 0 : (long long)r.w * r.h;
}

// The pixels of need that have lacks, when they make one rectangle (have covering need's
// columns or rows from one side); else all of need.
SDL_Rect missingPart(const SDL_Rect& need, const SDL_Rect& have) {
    if (holds(have, need)) return {};
    if (isEmpty(have) || !overlap(need, have)) return need;
    if (have.x <= need.x && have.x + have.w >= need.x + need.w) {
        if (have.y <= need.y)
            return {need.x, have.y + have.h, need.w, need.y + need.h - have.y - have.h};
        if (have.y + have.h >= need.y + need.h) return {need.x, need.y, need.w, have.y - need.y};
    }
    if (have.y <= need.y && have.y + have.h >= need.y + need.h) {
        if (have.x <= need.x)
            return {have.x + have.w, need.y, need.x + need.w - have.x - have.w, need.h};
        if (have.x + have.w >= need.x + need.w) return {need.x, need.y, have.x - need.x, need.h};
    }
    return need;
}

// Joins parts whose union holds few pixels that neither holds (close or overlapping ones, not
// two strips meeting at a corner), then the cheapest pairs until few are left.
void joinParts(std::vector<SDL_Rect>& parts) {
    std::erase_if(parts, isEmpty);
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < parts.size() && !joined; ++i) {
            for (std::size_t j = i + 1; j < parts.size() && !joined; ++j) {
                SDL_Rect both{};
                SDL_IntersectRect(&parts[i], &parts[j], &both);
                const SDL_Rect u = unite(parts[i], parts[j]);
                const long long held = area(parts[i]) + area(parts[j]) - area(both);
                if (area(u) - held > std::max(kJoinSlack, held / 4)) continue;
                parts[i] = u;
                parts.erase(parts.begin() + std::ptrdiff_t(j));
                joined = true;
            }
        }
    }
    while (parts.size() > kMaxParts) {
        std::size_t bi = 0, bj = 1;
        long long best = -1;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            for (std::size_t j = i + 1; j < parts.size(); ++j) {
                const long long grown =
                    area(unite(parts[i], parts[j])) - area(parts[i]) - area(parts[j]);
                if (best < 0 || grown < best) {
                    best = grown;
                    bi = i;
                    bj = j;
                }
            }
        }
        parts[bi] = unite(parts[bi], parts[bj]);
        parts.erase(parts.begin() + std::ptrdiff_t(bj));
    }
}

}  // namespace

SDL_Rect FrameRenderer::boundsOf(const SDL_Vertex* v, int count) const {
    if (count <= 0) return {};
    float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
    for (int k = 1; k < count; ++k) {
        x0 = std::min(x0, v[k].position.x);
        x1 = std::max(x1, v[k].position.x);
        y0 = std::min(y0, v[k].position.y);
        y1 = std::max(y1, v[k].position.y);
    }
    // A pixel of margin for the rasteriser's rounding.
    const int l = int(std::floor(x0)) - 1, t = int(std::floor(y0)) - 1;
    return {l, t, int(std::ceil(x1)) + 1 - l, int(std::ceil(y1)) + 1 - t};
}

void FrameRenderer::submit(DrawCall call, const SDL_Vertex* v, int vertexCount, const int* indices,
                           int indexCount) {
    if (call.texture) {
        // The texture's state as its caller set it, so a later redraw can set it again.
        SDL_GetTextureBlendMode(call.texture, &call.blend);
        SDL_GetTextureColorMod(call.texture, &call.color.r, &call.color.g, &call.color.b);
        SDL_GetTextureAlphaMod(call.texture, &call.color.a);
    }
    call.vertexCount = std::uint32_t(std::max(0, vertexCount));
    call.indexCount = std::uint32_t(std::max(0, indexCount));
    if (!collecting_) {
        run(call, v, indices);
        return;
    }
    switch (call.kind) {
        case DrawCall::Kind::Copy: {
            const SDL_FRect& d = call.dst;
            const bool upright = call.angle == 0.0 && call.flip == SDL_FLIP_NONE;
            if (upright) {
                const int l = int(std::floor(d.x)), t = int(std::floor(d.y));
                call.box = {l, t, int(std::ceil(d.x + d.w)) - l, int(std::ceil(d.y + d.h)) - t};
            } else {
                const double rad = call.angle * std::numbers::pi / 180.0;
                const double c = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
                const double hw = (d.w * c + d.h * sn) * 0.5, hh = (d.w * sn + d.h * c) * 0.5;
                const double cx = d.x + d.w * 0.5, cy = d.y + d.h * 0.5;
                // Margin for the turned picture's own rounding.
                const int l = int(std::floor(cx - hw)) - 2, t = int(std::floor(cy - hh)) - 2;
                call.box = {l, t, int(std::ceil(cx + hw)) + 2 - l, int(std::ceil(cy + hh)) + 2 - t};
            }
            // Only an upright 1:1 copy on whole pixels can be cut to a part exactly.
            call.drawWhole = !upright || float(call.src.w) != d.w || float(call.src.h) != d.h ||
                             d.x != std::floor(d.x) || d.y != std::floor(d.y);
            call.covers = upright && call.blend == SDL_BLENDMODE_NONE && call.color.a == 255 &&
                          d.x == std::floor(d.x) && d.y == std::floor(d.y) &&
                          d.w == std::floor(d.w) && d.h == std::floor(d.h);
            break;
        }
        case DrawCall::Kind::Rect: {
            const SDL_FRect& d = call.dst;
            call.drawWhole = true;
            // On whole pixels it fills exactly them.
            if (d.x == std::floor(d.x) && d.y == std::floor(d.y) && d.w == std::floor(d.w) &&
                d.h == std::floor(d.h)) {
                call.box = {int(d.x), int(d.y), int(d.w), int(d.h)};
                call.covers = call.blend == SDL_BLENDMODE_NONE && call.color.a == 255;
                break;
            }
            const int l = int(std::floor(d.x)) - 1, t = int(std::floor(d.y)) - 1;
            call.box = {l, t, int(std::ceil(d.x + d.w)) + 1 - l, int(std::ceil(d.y + d.h)) + 1 - t};
            break;
        }
        case DrawCall::Kind::Geometry:
        case DrawCall::Kind::Polygon:
            call.box = boundsOf(v, vertexCount);
            call.drawWhole = true;
            break;
    }
    const SDL_Rect out{0, 0, outW_, outH_};
    if (!SDL_IntersectRect(&call.box, &out, &call.box)) call.box = {};
    CallList& list = *collecting_;
    call.firstVertex = std::uint32_t(list.vertices.size());
    call.firstIndex = std::uint32_t(list.indices.size());
    if (vertexCount > 0) list.vertices.insert(list.vertices.end(), v, v + vertexCount);
    if (indexCount > 0) list.indices.insert(list.indices.end(), indices, indices + indexCount);
    list.calls.push_back(call);
}

void FrameRenderer::run(const DrawCall& call, const SDL_Vertex* v, const int* indices) {
    ++callsMade_;
    if (call.texture) {
        SDL_SetTextureBlendMode(call.texture, call.blend);
        SDL_SetTextureColorMod(call.texture, call.color.r, call.color.g, call.color.b);
        SDL_SetTextureAlphaMod(call.texture, call.color.a);
    }
    switch (call.kind) {
        case DrawCall::Kind::Copy:
            if (retained_ && blendFadedCopy(call)) break;
            SDL_RenderCopyExF(renderer_, call.texture, &call.src, &call.dst, call.angle, nullptr,
                              SDL_RendererFlip(call.flip));
            break;
        case DrawCall::Kind::Geometry:
        case DrawCall::Kind::Polygon:
            if (call.kind == DrawCall::Kind::Polygon)
                SDL_SetRenderDrawBlendMode(renderer_, call.blend);
            SDL_RenderGeometry(renderer_, call.texture, v, int(call.vertexCount), indices,
                               int(call.indexCount));
            break;
        case DrawCall::Kind::Rect:
            SDL_SetRenderDrawBlendMode(renderer_, call.blend);
            SDL_SetRenderDrawColor(renderer_, call.color.r, call.color.g, call.color.b,
                                   call.color.a);
            SDL_RenderFillRectF(renderer_, &call.dst);
            break;
    }
}

void FrameRenderer::forgetReadBack() {
    if (sourcesDestroyed_ == pictures_.destroyed()) return;
    if (pictures_.destroyedSince(sourcesDestroyed_, gone_)) {
        // The others stay: a trim of idle pictures leaves the shown ones' read back.
        const auto isGone = [this](SDL_Texture* t) {
            return std::find(gone_.begin(), gone_.end(), t) != gone_.end();
        };
        std::erase_if(sources_, [&](const Source& s) {
            if (!isGone(s.texture)) return false;
            sourceBytes_ -= s.pixels.size() * sizeof(std::uint32_t);
            return true;
        });
        std::erase_if(pendingSources_, isGone);
        std::erase_if(pendingWhole_, isGone);
        std::erase_if(plainCells_, [&](const PlainCells& c) { return isGone(c.texture); });
        std::erase_if(pendingPlain_, isGone);
    } else {
        sources_.clear();
        pendingSources_.clear();
        pendingWhole_.clear();
        sourceBytes_ = 0;
        plainCells_.clear();
        pendingPlain_.clear();
    }
    sourcesDestroyed_ = pictures_.destroyed();
}

bool FrameRenderer::namesDestroyed(const CallList& list, std::uint64_t mark) {
    if (mark == pictures_.destroyed()) return false;
    if (!pictures_.destroyedSince(mark, gone_)) return true;
    return std::any_of(list.calls.begin(), list.calls.end(), [this](const DrawCall& c) {
        return c.texture && std::find(gone_.begin(), gone_.end(), c.texture) != gone_.end();
    });
}

const std::vector<std::uint32_t>* FrameRenderer::findSource(SDL_Texture* tex) {
    forgetReadBack();
    for (const Source& s : sources_) {
        if (s.texture == tex) return &s.pixels;
    }
    return nullptr;
}

void FrameRenderer::finishAhead(Uint64 deadline) {
    // The frame is over: what the output now holds, for the next one.
    const bool frameDrawn = frameDrawn_;
    if (frameDrawn_) {
        outputHolds_ = shownCanvas_ != nullptr;
        outputCanvas_ = shownCanvas_;
        std::swap(overlayBefore_, overlayDrawn_);
    } else if (!overlayDrawn_.empty()) {
        // Shapes drawn without a frame of ours (over a cleared window): its pixels are unknown.
        outputHolds_ = false;
    }
    overlayDrawn_.clear();
    frameDrawn_ = false;
    shownCanvas_ = nullptr;
    // A canvas drawn onto the output for want of a texture takes the output's pixels, before
    // anything else is drawn there.
    for (Canvas& c : canvases_) {
        if (c.onOutput) fillFromOutput(c, frameDrawn);
    }
    pictures_.finishAhead(deadline);
    // The canvas a scene change needs is made in time to spare rather than in its frame.
    if (retained_ && !targetsFailed_ && SDL_GetPerformanceCounter() < deadline) {
        for (Canvas& c : canvases_) {
            if (c.texture || c.onOutput) continue;
            c.texture =
                SDL_CreateTexture(renderer_, outputFormat_, SDL_TEXTUREACCESS_TARGET, outW_, outH_);
            if (c.texture) {
                c.width = outW_;
                c.height = outH_;
            }
            break;
        }
    }
    forgetReadBack();
    // Pictures copied at full opacity only where they fit beside those read for fades.
    const auto readPending = [&](std::vector<SDL_Texture*>& pending, bool mayPushOut) {
        while (!pending.empty() && SDL_GetPerformanceCounter() < deadline) {
            SDL_Texture* tex = pending.back();
            pending.pop_back();
            int w = 0, h = 0;
            if (findSource(tex) || SDL_QueryTexture(tex, nullptr, nullptr, &w, &h) != 0) continue;
            if (!mayPushOut && sourceBytes_ + std::size_t(w) * std::size_t(h) * 4 > kMaxSourceBytes)
                continue;
            readSource(tex, w, h);
        }
    };
    readPending(pendingSources_, true);
    readPending(pendingWhole_, false);
    std::vector<std::uint32_t> pixels;
    while (!pendingPlain_.empty() && SDL_GetPerformanceCounter() < deadline) {
        SDL_Texture* tex = pendingPlain_.back();
        pendingPlain_.pop_back();
        int w = 0, h = 0;
        if (findPlainCells(tex) || SDL_QueryTexture(tex, nullptr, nullptr, &w, &h) != 0 ||
            !readPixels(tex, w, h, pixels)) {
            continue;
        }
        PlainCells cells;
        cells.texture = tex;
        cells.width = w;
        cells.height = h;
        cells.columns = (w + kPlainCell - 1) / kPlainCell;
        const int rows = (h + kPlainCell - 1) / kPlainCell;
        cells.colour.assign(std::size_t(cells.columns) * std::size_t(rows), 0);
        cells.plain.assign(cells.colour.size(), 1);
        const auto shown = [](std::uint32_t p) { return p >> 24 == 0 ? 0u : p; };
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* row = pixels.data() + std::size_t(y) * std::size_t(w);
            const std::size_t line = std::size_t(y / kPlainCell) * std::size_t(cells.columns);
            for (int x = 0; x < w; ++x) {
                const std::size_t k = line + std::size_t(x / kPlainCell);
                const std::uint32_t p = shown(row[x]);
                if (x % kPlainCell == 0 && y % kPlainCell == 0)
                    cells.colour[k] = p;
                else if (p != cells.colour[k])
                    cells.plain[k] = 0;
            }
        }
        if (plainCells_.size() >= kMaxPlainPictures) plainCells_.clear();
        plainCells_.push_back(std::move(cells));
    }
}

void FrameRenderer::fillFromOutput(Canvas& canvas, bool frameDrawn) {
    canvas.onOutput = false;
    // Only the canvas's calls drawn there this frame, at its size.
    int w = 0, h = 0;
    if (!frameDrawn || !canvas.listed || canvas.lastFrame != drawnFrames_ ||
        SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w != canvas.width ||
        h != canvas.height || targetsFailed_) {
        return;
    }
    canvas.texture = SDL_CreateTexture(renderer_, outputFormat_, SDL_TEXTUREACCESS_TARGET,
                                       canvas.width, canvas.height);
    if (!canvas.texture) {
        targetsFailed_ = true;
        log("render", std::string("no off-screen drawing, frames drawn whole: ") + SDL_GetError());
        return;
    }
    // Shapes drawn over it: the next frame draws the canvas whole instead.
    if (!overlayBefore_.empty()) return;
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    SDL_SetRenderTarget(renderer_, nullptr);
    if (SDL_RenderReadPixels(renderer_, nullptr, outputFormat_, pixels.data(), w * 4) != 0 ||
        SDL_UpdateTexture(canvas.texture, nullptr, pixels.data(), w * 4) != 0) {
        return;
    }
    canvas.valid = true;
    canvas.validPart = {0, 0, w, h};
    // The output holds the canvas now, as after a frame that copied it there.
    outputHolds_ = true;
    outputCanvas_ = canvas.texture;
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    outputSurface_ = window ? SDL_GetWindowSurface(window) : nullptr;
}

const FrameRenderer::PlainCells* FrameRenderer::findPlainCells(SDL_Texture* tex) {
    forgetReadBack();
    for (const PlainCells& c : plainCells_) {
        if (c.texture == tex) return &c;
    }
    return nullptr;
}

bool FrameRenderer::movedCopy(const DrawCall& a, const DrawCall& b) {
    return a.kind == DrawCall::Kind::Copy && b.kind == DrawCall::Kind::Copy && !a.drawWhole &&
           !b.drawWhole && a.texture == b.texture && a.blend == SDL_BLENDMODE_BLEND &&
           b.blend == SDL_BLENDMODE_BLEND && a.angle == 0.0 && b.angle == 0.0 &&
           a.flip == SDL_FLIP_NONE && b.flip == SDL_FLIP_NONE &&
           std::memcmp(&a.color, &b.color, sizeof a.color) == 0 &&
           std::memcmp(&a.src, &b.src, sizeof a.src) == 0 &&
           std::fabs(b.dst.x - a.dst.x) <= float(kPlainCell) &&
           std::fabs(b.dst.y - a.dst.y) <= float(kPlainCell);
}

bool FrameRenderer::movedAlike(const DrawCall& a, const DrawCall& b, const DrawCall& c,
                               const DrawCall& d) {
    return movedCopy(c, d) && c.texture == a.texture &&
           c.dst.x - float(c.src.x) == a.dst.x - float(a.src.x) &&
           c.dst.y - float(c.src.y) == a.dst.y - float(a.src.y) &&
           d.dst.x - c.dst.x == b.dst.x - a.dst.x && d.dst.y - c.dst.y == b.dst.y - a.dst.y &&
           std::memcmp(&c.color, &a.color, sizeof a.color) == 0;
}

bool FrameRenderer::movedParts(const CallList& was, const CallList& now, std::size_t first,
                               std::size_t end, std::vector<SDL_Rect>& parts) {
    const DrawCall& a = was.calls[first];
    const DrawCall& b = now.calls[first];
    const PlainCells* cells = findPlainCells(a.texture);
    if (!cells) {
        if (std::find(pendingPlain_.begin(), pendingPlain_.end(), a.texture) ==
            pendingPlain_.end()) {
            pendingPlain_.push_back(a.texture);
        }
        return false;
    }
    constexpr int K = kPlainCell;
    // Screen pixel p showed picture pixel p - o and now shows p - o - s.
    const int ox = int(a.dst.x) - a.src.x, oy = int(a.dst.y) - a.src.y;
    const int sx = int(b.dst.x) - int(a.dst.x), sy = int(b.dst.y) - int(a.dst.y);
    SDL_Rect bounds = a.src;
    const SDL_Rect picture{0, 0, cells->width, cells->height};
    for (std::size_t i = first; i < end; ++i) {
        const SDL_Rect& src = was.calls[i].src;
        if (!holds(picture, src)) return false;
        // Each picture pixel drawn once: the calls are the see-through squares' runs.
        for (std::size_t j = first; j < i; ++j) {
            if (overlap(was.calls[j].src, src)) return false;
        }
        bounds = unite(bounds, src);
    }
    const auto floorDiv = [](int v) { return v >= 0 ? v / K : -((-v + K - 1) / K); };
    // Picture pixels q where the calls show something then or now: bounds, and bounds + s.
    const SDL_Rect moved{bounds.x + sx, bounds.y + sy, bounds.w, bounds.h};
    const SDL_Rect reach = unite(bounds, moved);
    const int cx0 = floorDiv(reach.x) - 1, cy0 = floorDiv(reach.y) - 1;
    const int cx1 = floorDiv(reach.x + reach.w - 1) + 1, cy1 = floorDiv(reach.y + reach.h - 1) + 1;
    const int cw = cx1 - cx0 + 1, ch = cy1 - cy0 + 1;
    movedPlain_.assign(std::size_t(cw) * std::size_t(ch), 0);
    movedColour_.assign(movedPlain_.size(), 0);
    // Each square as the calls show it: nothing, one colour, or mixed.
    for (int cy = cy0; cy <= cy1; ++cy) {
        for (int cx = cx0; cx <= cx1; ++cx) {
            const SDL_Rect square{cx * K, cy * K, K, K};
            long long covered = 0;
            for (std::size_t i = first; i < end; ++i) {
                SDL_Rect in;
                if (SDL_IntersectRect(&square, &was.calls[i].src, &in)) covered += area(in);
            }
            const bool inside = cx >= 0 && cy >= 0 && cx < cells->columns && cy * K < cells->height;
            const std::size_t c =
                inside ? std::size_t(cy) * std::size_t(cells->columns) + std::size_t(cx) : 0;
            const bool clear = inside && cells->plain[c] && cells->colour[c] == 0;
            const std::size_t k = std::size_t(cy - cy0) * std::size_t(cw) + std::size_t(cx - cx0);
            if (covered == 0 || clear) {
                movedPlain_[k] = 1;
            } else if (covered == (long long)K * K && inside && cells->plain[c]) {
                movedPlain_[k] = 1;
                movedColour_[k] = cells->colour[c];
            }
        }
    }
    // A square of picture pixels shows the same through the move when it and the squares its
    // pixels came from are plain in one colour; the others are redrawn, in runs along a row.
    const SDL_Rect out{0, 0, outW_, outH_};
    const std::size_t firstPart = parts.size();
    for (int cy = cy0 + 1; cy < cy1; ++cy) {
        const int ny0 = floorDiv(cy * K - sy), ny1 = floorDiv(cy * K + K - 1 - sy);
        int run = 0;
        for (int cx = cx0 + 1; cx <= cx1; ++cx) {
            bool calm = cx < cx1;
            if (calm) {
                const std::size_t k =
                    std::size_t(cy - cy0) * std::size_t(cw) + std::size_t(cx - cx0);
                const int nx0 = floorDiv(cx * K - sx), nx1 = floorDiv(cx * K + K - 1 - sx);
                calm = movedPlain_[k] != 0;
                for (int ny = ny0; ny <= ny1 && calm; ++ny) {
                    for (int nx = nx0; nx <= nx1 && calm; ++nx) {
                        const std::size_t n =
                            std::size_t(ny - cy0) * std::size_t(cw) + std::size_t(nx - cx0);
                        calm = movedPlain_[n] && movedColour_[n] == movedColour_[k];
                    }
                }
            }
            if (!calm && cx < cx1) {
                ++run;
                continue;
            }
            if (run == 0) continue;
            SDL_Rect part{(cx - run) * K + ox, cy * K + oy, run * K, K};
            run = 0;
            if (!SDL_IntersectRect(&part, &out, &part)) continue;
            // Under the same run of the row above: one taller part.
            bool grown = false;
            for (std::size_t k = firstPart; k < parts.size() && !grown; ++k) {
                SDL_Rect& p = parts[k];
                grown = p.x == part.x && p.w == part.w && p.y + p.h == part.y;
                if (grown) p.h += part.h;
            }
            if (!grown) parts.push_back(part);
        }
    }
    return true;
}

bool FrameRenderer::readPixels(SDL_Texture* tex, int w, int h, std::vector<std::uint32_t>& out) {
    SDL_Texture* was = SDL_GetRenderTarget(renderer_);
    SDL_Texture* copy =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!copy) return false;
    out.resize(std::size_t(w) * std::size_t(h));
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    const SDL_Rect all{0, 0, w, h};
    const bool read =
        SDL_SetRenderTarget(renderer_, copy) == 0 &&
        SDL_RenderCopy(renderer_, tex, &all, &all) == 0 &&
        SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4) == 0;
    SDL_SetRenderTarget(renderer_, was);
    SDL_DestroyTexture(copy);
    return read;
}

const std::vector<std::uint32_t>* FrameRenderer::readSource(SDL_Texture* tex, int w, int h) {
    const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
    if (bytes > kMaxSourceBytes) return nullptr;
    if (sourceBytes_ + bytes > kMaxSourceBytes) {
        sources_.clear();
        sourceBytes_ = 0;
    }
    Source source;
    source.texture = tex;
    if (!readPixels(tex, w, h, source.pixels)) return nullptr;
    sourceBytes_ += bytes;
    sources_.push_back(std::move(source));
    return &sources_.back().pixels;
}

bool FrameRenderer::blendFadedCopy(const DrawCall& call) {
    const SDL_FRect& d = call.dst;
    if (call.blend != SDL_BLENDMODE_BLEND || call.color.a == 0 || call.color.r != 255 ||
        call.color.g != 255 || call.color.b != 255 || call.angle != 0.0 ||
        call.flip != SDL_FLIP_NONE || float(call.src.w) != d.w || float(call.src.h) != d.h ||
        d.x != std::floor(d.x) || d.y != std::floor(d.y) || SDL_RenderIsClipEnabled(renderer_)) {
        return false;
    }
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
    if (scaleX != 1.0f || scaleY != 1.0f) return false;
    Uint32 texFormat = 0;
    int texW = 0, texH = 0;
    if (SDL_QueryTexture(call.texture, &texFormat, nullptr, &texW, &texH) != 0 ||
        texFormat != SDL_PIXELFORMAT_ARGB8888) {
        return false;
    }
    // The target's format and size: a canvas, or the window's own surface.
    Uint32 format = 0;
    int targetW = 0, targetH = 0;
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_Surface* surface = nullptr;
    if (target) {
        if (SDL_QueryTexture(target, &format, nullptr, &targetW, &targetH) != 0) return false;
    } else {
        SDL_Window* window = SDL_RenderGetWindow(renderer_);
        surface = window ? SDL_GetWindowSurface(window) : nullptr;
        if (!surface || SDL_GetRendererOutputSize(renderer_, &targetW, &targetH) != 0) return false;
        format = surface->format->format;
    }
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) return false;
    // The copy's pixels on the target, and where they come from in the picture.
    const int dx = int(d.x), dy = int(d.y);
    SDL_Rect seen{dx, dy, call.src.w, call.src.h};
    const SDL_Rect onTarget{0, 0, targetW, targetH};
    const SDL_Rect inPicture{dx - call.src.x, dy - call.src.y, texW, texH};
    if (!SDL_IntersectRect(&seen, &onTarget, &seen)) return true;
    if (!SDL_IntersectRect(&seen, &inPicture, &seen)) return true;
    const bool whole = call.color.a == 255;
    // At full opacity only in the window's own pixels: read out of a canvas and written back,
    // they cost as much as SDL's blit.
    if (whole && (!surface || area(seen) < kMinWholeBlend)) return false;
    const std::vector<std::uint32_t>* source = findSource(call.texture);
    if (!source) {
        // Read back after the frame, in the time left; SDL blends it this once.
        std::vector<SDL_Texture*>& pending = whole ? pendingWhole_ : pendingSources_;
        if (!whole) ++work_.slowFades;
        if (std::find(pending.begin(), pending.end(), call.texture) == pending.end())
            pending.push_back(call.texture);
        return false;
    }
    const std::uint32_t* from = source->data() + std::size_t(seen.y - inPicture.y) * texW +
                                std::size_t(seen.x - inPicture.x);
    const auto blend = [&](std::uint32_t* to, int pitch) {
        if (whole)
            blendWhole(from, texW, to, pitch, seen.w, seen.h);
        else
            blendFaded(from, texW, to, pitch, seen.w, seen.h, call.color.a,
                       format == SDL_PIXELFORMAT_ARGB8888);
    };
    // The window's own pixels are blended in place once what is queued for them is drawn,
    // rather than read, blended and copied back.
    if (surface && surface->w == targetW && surface->h == targetH && !SDL_MUSTLOCK(surface) &&
        surface->pitch % 4 == 0 && SDL_RenderFlush(renderer_) == 0) {
        const int pitch = surface->pitch / 4;
        blend(static_cast<std::uint32_t*>(surface->pixels) + std::size_t(seen.y) * pitch + seen.x,
              pitch);
        return true;
    }
    blendRows_.resize(std::size_t(seen.w) * std::size_t(seen.h));
    if (SDL_RenderReadPixels(renderer_, &seen, format, blendRows_.data(), seen.w * 4) != 0)
        return false;
    blend(blendRows_.data(), seen.w);
    // The read drew what was queued for the canvas, so its pixels can be written in place.
    if (target) return SDL_UpdateTexture(target, &seen, blendRows_.data(), seen.w * 4) == 0;
    if (!blendOut_ || blendOutFormat_ != format || blendOutW_ < targetW || blendOutH_ < targetH) {
        if (blendOut_) SDL_DestroyTexture(blendOut_);
        blendOut_ =
            SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, targetW, targetH);
        blendOutFormat_ = format;
        blendOutW_ = targetW;
        blendOutH_ = targetH;
        if (!blendOut_) return false;
        SDL_SetTextureBlendMode(blendOut_, SDL_BLENDMODE_NONE);
    }
    const SDL_Rect at{0, 0, seen.w, seen.h};
    return SDL_UpdateTexture(blendOut_, &at, blendRows_.data(), seen.w * 4) == 0 &&
           SDL_RenderCopy(renderer_, blendOut_, &at, &seen) == 0;
}

bool FrameRenderer::sameCall(const DrawCall& a, const CallList& la, const DrawCall& b,
                             const CallList& lb) const {
    if (a.kind != b.kind || a.texture != b.texture || a.blend != b.blend || a.flip != b.flip ||
        a.angle != b.angle || a.vertexCount != b.vertexCount || a.indexCount != b.indexCount ||
        std::memcmp(&a.color, &b.color, sizeof a.color) != 0 ||
        std::memcmp(&a.src, &b.src, sizeof a.src) != 0 ||
        std::memcmp(&a.dst, &b.dst, sizeof a.dst) != 0) {
        return false;
    }
    const SDL_Vertex* va = la.vertices.data() + a.firstVertex;
    const SDL_Vertex* vb = lb.vertices.data() + b.firstVertex;
    for (std::uint32_t k = 0; k < a.vertexCount; ++k) {
        if (va[k].position.x != vb[k].position.x || va[k].position.y != vb[k].position.y ||
            va[k].tex_coord.x != vb[k].tex_coord.x || va[k].tex_coord.y != vb[k].tex_coord.y ||
            std::memcmp(&va[k].color, &vb[k].color, sizeof va[k].color) != 0) {
            return false;
        }
    }
    return std::equal(la.indices.begin() + a.firstIndex,
                      la.indices.begin() + a.firstIndex + a.indexCount,
                      lb.indices.begin() + b.firstIndex);
}

bool FrameRenderer::changedParts(const Canvas& canvas, std::vector<SDL_Rect>& parts,
                                 bool& sameOrder) {
    // A pixel outside every part is touched by the same calls, in the same order, in both
    // frames: each call there is the same call, or neither frame's call touches it.
    const CallList& was = canvas.drawn;
    const CallList& now = canvas.next;
    const std::size_t n = was.calls.size(), m = now.calls.size();
    changes_.clear();
    sameOrder = n == m;
    if (n == m) {
        for (std::size_t i = 0; i < n;) {
            if (sameCall(was.calls[i], was, now.calls[i], now)) {
                ++i;
                continue;
            }
            // The runs of one picture's shown squares, all moved alike, change only where
            // what shows through the move differs.
            std::size_t end = i + 1;
            if (movedCopy(was.calls[i], now.calls[i])) {
                while (end < n && end - i < kMaxMovedRuns &&
                       movedAlike(was.calls[i], now.calls[i], was.calls[end], now.calls[end])) {
                    ++end;
                }
            }
            const bool known =
                movedCopy(was.calls[i], now.calls[i]) && movedParts(was, now, i, end, parts);
            for (; i < end; ++i) {
                if (!known) {
                    parts.push_back(was.calls[i].box);
                    parts.push_back(now.calls[i].box);
                }
                changes_.push_back({i, unite(was.calls[i].box, now.calls[i].box)});
            }
        }
        return true;
    }
    // Calls came or went (a picture faded out, one added): the lists lined up in order, a call
    // matched to the same call a few places on in the other list, else taken as changed. A
    // pixel outside the parts then sees the same calls in the same order.
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && sameCall(was.calls[i], was, now.calls[j], now)) {
            ++i;
            ++j;
            continue;
        }
        std::size_t gone = 0, came = 0;
        for (std::size_t k = 1; k <= kLookAhead && gone == 0 && came == 0; ++k) {
            if (j < m && i + k < n && sameCall(was.calls[i + k], was, now.calls[j], now))
                gone = k;
            else if (i < n && j + k < m && sameCall(was.calls[i], was, now.calls[j + k], now))
                came = k;
        }
        if (gone == 0 && came == 0) gone = came = 1;
        for (; gone > 0 && i < n; --gone) parts.push_back(was.calls[i++].box);
        for (; came > 0 && j < m; --came) parts.push_back(now.calls[j++].box);
    }
    return true;
}

std::size_t FrameRenderer::sameCallsUnder(const SDL_Rect& part, std::size_t calls) const {
    std::size_t same = calls;
    for (const Change& c : changes_) {
        if (c.index < same && overlap(c.box, part)) same = c.index;
    }
    return same;
}

void FrameRenderer::keepBackdrop(Canvas& canvas, const SDL_Rect& part, std::size_t calls) {
    // Of the output's size, made once: a part of another size is kept in its corner.
    int w = 0, h = 0;
    if (canvas.backdrop) SDL_QueryTexture(canvas.backdrop, nullptr, nullptr, &w, &h);
    if (canvas.backdrop && (w < part.w || h < part.h)) {
        SDL_DestroyTexture(canvas.backdrop);
        canvas.backdrop = nullptr;
    }
    if (!canvas.backdrop) {
        canvas.backdrop = SDL_CreateTexture(renderer_, outputFormat_, SDL_TEXTUREACCESS_TARGET,
                                            std::max(part.w, outW_), std::max(part.h, outH_));
        if (!canvas.backdrop) return;
    }
    const SDL_Rect at{0, 0, part.w, part.h};
    SDL_SetTextureBlendMode(canvas.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(canvas.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(canvas.texture, 255);
    canvas.backdropValid = SDL_SetRenderTarget(renderer_, canvas.backdrop) == 0 &&
                           SDL_RenderCopy(renderer_, canvas.texture, &part, &at) == 0;
    canvas.backdropPart = part;
    canvas.backdropCalls = calls;
    if (SDL_SetRenderTarget(renderer_, canvas.texture) != 0) {
        canvas.backdropValid = false;
        targetsFailed_ = true;
    }
}

void FrameRenderer::redraw(const CallList& list, const SDL_Rect* part, Canvas* canvas,
                           std::size_t sameHead) {
    const SDL_Rect whole{0, 0, outW_, outH_};
    const SDL_Rect area = part ? *part : whole;
    if (!part) ++work_.wholeRedraws;
    const auto& calls = list.calls;
    // Nothing under the last opaque picture that fills the part shows.
    std::size_t start = 0;
    bool covered = false;
    for (std::size_t i = calls.size(); i-- > 0 && !covered;) {
        covered = calls[i].covers && holds(calls[i].box, area);
        if (covered) start = i;
    }
    // Calls before sameHead give the part the pixels they gave it last frame: from the
    // backdrop kept of them, or kept now for the next frames.
    std::size_t keepAfter = calls.size() + 1;
    if (canvas && part && sameHead > start && sameHead <= calls.size()) {
        if (canvas->backdropValid && canvas->backdropCalls == sameHead &&
            SDL_RectEquals(&canvas->backdropPart, part)) {
            const SDL_Rect at{0, 0, part->w, part->h};
            SDL_SetTextureBlendMode(canvas->backdrop, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(renderer_, canvas->backdrop, &at, part);
            start = sameHead;
            covered = true;
        } else if (SDL_RectEquals(&canvas->lastPart, part) &&
                   (long long)part->w * part->h * kBackdropShare >= (long long)outW_ * outH_) {
            // Kept only for a part that stays where it was: one that moves every frame (the
            // map's flood) would pay the copy for nothing.
            keepAfter = sameHead;
        }
    }
    if (!covered) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        if (part) {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_RenderFillRect(renderer_, part);
        } else {
            SDL_RenderClear(renderer_);
        }
    }
    for (std::size_t i = start; i < calls.size(); ++i) {
        if (i == keepAfter) keepBackdrop(*canvas, *part, i);
        const DrawCall& call = calls[i];
        SDL_Rect seen;
        if (!SDL_IntersectRect(&call.box, &area, &seen)) continue;
        // Wholly under an opaque picture drawn later.
        bool hidden = false;
        for (std::size_t j = i + 1; j < calls.size() && !hidden; ++j)
            hidden = calls[j].covers && holds(calls[j].box, seen);
        if (hidden) continue;
        if (part && !call.drawWhole && call.kind == DrawCall::Kind::Copy) {
            // The part of an upright 1:1 copy that lies in the part, cut here rather than by a
            // clip rectangle: the same pixels of the picture land on the same pixels.
            DrawCall cut = call;
            // Offsets from the copy's own corner, which may lie off the output (unlike its box).
            cut.src = {call.src.x + seen.x - int(call.dst.x), call.src.y + seen.y - int(call.dst.y),
                       seen.w, seen.h};
            cut.dst = {float(seen.x), float(seen.y), float(seen.w), float(seen.h)};
            run(cut, nullptr, nullptr);
            continue;
        }
        run(call, list.vertices.data() + call.firstVertex, list.indices.data() + call.firstIndex);
    }
    if (keepAfter == calls.size()) keepBackdrop(*canvas, *part, keepAfter);
}

FrameRenderer::Canvas* FrameRenderer::canvasFor(const Node* scene, bool mayWait) {
    for (Canvas& c : canvases_) {
        if ((c.texture || c.onOutput) && c.scene == scene && c.width == outW_ &&
            c.height == outH_) {
            c.lastFrame = drawnFrames_;
            return &c;
        }
    }
    // The one drawn longest ago, not this frame.
    Canvas* pick = nullptr;
    for (Canvas& c : canvases_) {
        if (c.texture && c.lastFrame == drawnFrames_) continue;
        if (!pick || !c.texture || (pick->texture && c.lastFrame < pick->lastFrame)) pick = &c;
    }
    if (!pick) return nullptr;
    if (pick->texture && (pick->width != outW_ || pick->height != outH_)) dropCanvas(*pick);
    pick->onOutput = false;
    if (!pick->texture && mayWait) {
        // The frame is drawn onto the output, and the canvas made of it after: making one of
        // the output's size zeroes fresh pages, a good part of a first frame's time.
        pick->onOutput = true;
        pick->width = outW_;
        pick->height = outH_;
    } else if (!pick->texture) {
        pick->texture =
            SDL_CreateTexture(renderer_, outputFormat_, SDL_TEXTUREACCESS_TARGET, outW_, outH_);
        if (!pick->texture) {
            targetsFailed_ = true;
            log("render",
                std::string("no off-screen drawing, frames drawn whole: ") + SDL_GetError());
            return nullptr;
        }
        pick->width = outW_;
        pick->height = outH_;
    }
    pick->scene = scene;
    pick->listed = false;
    pick->valid = false;
    pick->backdropValid = false;
    pick->drawn.clear();
    pick->lastFrame = drawnFrames_;
    return pick;
}

void FrameRenderer::idleCanvas(Canvas& canvas) {
    // The textures stay for the next screen: making one of the output's size costs a frame's
    // budget at a scene change (the pixels zeroed, fresh pages faulted in). The backdrop's
    // pixels no longer count.
    SDL_Texture* texture = canvas.texture;
    SDL_Texture* backdrop = canvas.backdrop;
    const int w = canvas.width, h = canvas.height;
    canvas = Canvas{};
    canvas.texture = texture;
    canvas.backdrop = backdrop;
    canvas.width = w;
    canvas.height = h;
}

void FrameRenderer::dropCanvas(Canvas& canvas) {
    if (canvas.texture) SDL_DestroyTexture(canvas.texture);
    if (canvas.backdrop) SDL_DestroyTexture(canvas.backdrop);
    canvas = Canvas{};
}

SDL_Texture* FrameRenderer::drawKept(const Node* scene, bool* drawnOnOutput,
                                     const SDL_Rect* shown) {
    Canvas* canvas = canvasFor(scene, drawnOnOutput != nullptr);
    if (!canvas) return nullptr;
    canvas->next.clear();
    collecting_ = &canvas->next;
    drawScene(scene, 1.0f);
    collecting_ = nullptr;

    // A texture of its calls destroyed since the last frame may have left its address to
    // another picture.
    const bool compared = canvas->listed && !namesDestroyed(canvas->drawn, canvas->destroyed);
    if (!compared) ++work_.uncompared;
    const SDL_Rect all{0, 0, outW_, outH_};
    // Where the frame shows the canvas, and where the canvas holds its calls' pixels after it.
    const SDL_Rect need = shown ? *shown : all;
    const bool held = compared && canvas->valid;
    SDL_Rect validPart = need;
    // Only a part of it shown (the band of a wipe): that part alone is drawn at first.
    const bool partly = held ? !holds(canvas->validPart, need) : shown != nullptr;
    bool whole = !compared && !partly;
    parts_.clear();
    const long long outArea = (long long)outW_ * outH_;
    long long redrawn = 0;
    bool sameOrder = false;
    if (!whole) {
        if (held) changedParts(*canvas, parts_, sameOrder);
        if (partly) {
            const SDL_Rect missing = held ? missingPart(need, canvas->validPart) : need;
            parts_.push_back(missing);
            // The two together, when they make one rectangle.
            SDL_Rect both{};
            SDL_IntersectRect(&canvas->validPart, &need, &both);
            const SDL_Rect u = unite(canvas->validPart, need);
            if (held && area(u) == area(canvas->validPart) + area(need) - area(both)) validPart = u;
        } else if (held) {
            validPart = canvas->validPart;
        }
        joinParts(parts_);
        // A part cutting a scaled or turned picture, triangles or a fill grows to hold it all;
        // parts joined after growing may cut another, so until nothing changes.
        const SDL_Rect out{0, 0, outW_, outH_};
        for (bool changed = true; changed;) {
            changed = false;
            for (SDL_Rect& part : parts_) {
                for (const DrawCall& call : canvas->next.calls) {
                    if (!call.drawWhole || !overlap(call.box, part) || holds(part, call.box))
                        continue;
                    part = unite(part, call.box);
                    SDL_IntersectRect(&part, &out, &part);
                    changed = true;
                }
            }
            const std::size_t before = parts_.size();
            joinParts(parts_);
            changed = changed || parts_.size() != before;
        }
        for (const SDL_Rect& part : parts_) redrawn += area(part);
        // Most of the output changed: one pass draws it with less walking.
        whole = redrawn * 10 >= outArea * 6;
    }
    if (!canvas->texture || (whole && compared && drawnOnOutput)) {
        // Most of it moved: straight onto the output, saving the canvas's copy there. The
        // canvas's pixels are brought up to date once less changes; one not made yet takes the
        // output's after the frame.
        redraw(canvas->next, nullptr);
        std::swap(canvas->drawn, canvas->next);
        canvas->listed = true;
        canvas->valid = false;
        canvas->backdropValid = false;
        canvas->destroyed = pictures_.destroyed();
        redrawnShare_ += 1.0;
        *drawnOnOutput = true;
        return nullptr;
    }
    if (!canvas->valid && !partly) {
        whole = true;
        parts_.clear();
    }
    // The backdrop holds what calls that have changed since gave.
    const std::size_t calls = canvas->next.calls.size();
    if (whole || !sameOrder ||
        sameCallsUnder(canvas->backdropPart, calls) < canvas->backdropCalls) {
        canvas->backdropValid = false;
    }
    if (SDL_SetRenderTarget(renderer_, canvas->texture) != 0) {
        targetsFailed_ = true;
        return nullptr;
    }
    keptWhole_ = whole;
    if (whole) {
        redraw(canvas->next, nullptr);
        redrawn = outArea;
        canvas->lastPart = {};
        validPart = all;
    } else {
        // The largest part alone keeps a backdrop.
        std::size_t largest = 0;
        for (std::size_t k = 1; k < parts_.size(); ++k) {
            if (area(parts_[k]) > area(parts_[largest])) largest = k;
        }
        for (std::size_t k = 0; k < parts_.size(); ++k) {
            const bool kept = k == largest && sameOrder;
            redraw(canvas->next, &parts_[k], kept ? canvas : nullptr,
                   kept ? sameCallsUnder(parts_[k], calls) : 0);
        }
        if (!parts_.empty()) canvas->lastPart = sameOrder ? parts_[largest] : SDL_Rect{};
    }
    SDL_SetRenderTarget(renderer_, nullptr);
    std::swap(canvas->drawn, canvas->next);
    canvas->listed = true;
    canvas->valid = true;
    canvas->validPart = validPart;
    canvas->destroyed = pictures_.destroyed();
    redrawnShare_ += double(redrawn) / double(outArea);
    return canvas->texture;
}

bool FrameRenderer::drawFrameKept(Director& director) {
    for (Canvas& c : canvases_) {
        if (c.scene && drawnFrames_ - c.lastFrame > kCanvasIdleFrames) idleCanvas(c);
    }
    redrawnShare_ = 0.0;
    // Copies a canvas, or one part of it, onto the output.
    const auto show = [this](SDL_Texture* canvas, Uint8 alpha, const SDL_Rect* part) {
        SDL_SetTextureBlendMode(canvas, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(canvas, 255, 255, 255);
        SDL_SetTextureAlphaMod(canvas, alpha);
        SDL_RenderCopy(renderer_, canvas, part, part);
    };
    const TransitionState* t = director.transition();
    if (!(t && t->kind != TransitionKind::None && t->from && t->to)) {
        const Node* scene = director.activeScene();
        if (!scene) {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            return true;
        }
        bool drawnOnOutput = false;
        SDL_Texture* canvas = drawKept(scene, &drawnOnOutput);
        if (drawnOnOutput) return true;
        if (!canvas) return false;
        SDL_Window* window = SDL_RenderGetWindow(renderer_);
        SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
        if (outputHolds_ && outputCanvas_ == canvas && !keptWhole_ && surface == outputSurface_) {
            // The output holds the canvas of the last frame but where shapes were drawn over
            // it: only those and the parts redrawn since are copied again.
            const SDL_Rect out{0, 0, outW_, outH_};
            for (const auto* list : {&parts_, &overlayBefore_}) {
                for (SDL_Rect part : *list) {
                    if (!SDL_IntersectRect(&part, &out, &part)) continue;
                    show(canvas, 255, &part);
                    shownParts_.push_back(part);
                }
            }
            shownPartly_ = true;
        } else {
            show(canvas, 255, nullptr);
        }
        shownCanvas_ = canvas;
        outputSurface_ = surface;
        return true;
    }
    const float p = std::clamp(t->progress(), 0.0f, 1.0f);
    if (p <= 0.0f) {
        SDL_Texture* from = drawKept(t->from);
        if (!from) return false;
        show(from, 255, nullptr);
        return true;
    }
    pictures_.setSkipping(true);
    // A wipe shows only the band of the incoming screen that has come up so far.
    const int band = int(std::lround(p * float(outH_)));
    const SDL_Rect bandPart{0, outH_ - band, outW_, band};
    SDL_Texture* to =
        drawKept(t->to, nullptr, t->kind == TransitionKind::ProgressVertical ? &bandPart : nullptr);
    const float out = 1.0f - p;
    // A screen faded out wholly is not drawn at all.
    const bool fromShows = t->kind != TransitionKind::CrossFade || out > 0.0f;
    SDL_Texture* from = fromShows && to ? drawKept(t->from) : nullptr;
    pictures_.setSkipping(false);
    if (!to || (fromShows && !from)) return false;
    if (from && t->kind != TransitionKind::ProgressVertical && outputFormat_ != kTargetFormat) {
        // Faded from the format a whole frame fades from: SDL rounds fades of others otherwise.
        if (!ensureTarget() || SDL_SetRenderTarget(renderer_, target_) != 0) return false;
        show(from, 255, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        from = target_;
    }
    switch (t->kind) {
        case TransitionKind::ProgressVertical:
            show(from, 255, nullptr);
            if (band > 0) show(to, 255, &bandPart);
            break;
        case TransitionKind::CrossFade:
            show(to, 255, nullptr);
            if (from) show(from, opacityByte(out), nullptr);
            break;
        case TransitionKind::FadeTilesBottomLeft: {
            show(to, 255, nullptr);
            forEachFadingTile(outW_, outH_, p, [&](const SDL_Rect& tile, float a) {
                show(from, opacityByte(a), &tile);
            });
            break;
        }
        case TransitionKind::None:
            break;
    }
    return true;
}

// --- overlay shapes ---------------------------------------------------------------------------

void FrameRenderer::fillPolygon(std::span<const Vec2> ring, Color c) {
    if (ring.size() < 3) return;
    vertices_.clear();
    indices_.clear();
    const SDL_Color color{c.r, c.g, c.b, c.a};
    for (Vec2 p : ring) vertices_.push_back({toPixels(p), color, {0, 0}});
    for (int k = 1; k + 1 < int(ring.size()); ++k) {
        indices_.push_back(0);
        indices_.push_back(k);
        indices_.push_back(k + 1);
    }
    if (drawLog_) {
        std::fprintf(drawLog_, "polygon %d %d %d %d %d", c.r, c.g, c.b, c.a, int(ring.size()));
        for (const SDL_Vertex& v : vertices_)
            std::fprintf(drawLog_, " %g %g", v.position.x, v.position.y);
        std::fprintf(drawLog_, "\n");
    }
    if (!collecting_) overlayDrawn_.push_back(boundsOf(vertices_.data(), int(vertices_.size())));
    DrawCall call;
    call.kind = DrawCall::Kind::Polygon;
    // Blended, SDL fills each triangle into a picture of its own first and blends that; at full
    // opacity the blend gives the colour itself, so the same pixels are filled directly.
    call.blend = c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    call.color = color;
    submit(call, vertices_.data(), int(vertices_.size()), indices_.data(), int(indices_.size()));
}

void FrameRenderer::fillRect(const Rect& r, Color c) {
    // A plain rectangle fill: the software renderer fills it row by row instead of as triangles.
    const SDL_FPoint a = toPixels({r.minX(), r.maxY()});
    const SDL_FPoint b = toPixels({r.maxX(), r.minY()});
    const SDL_FRect rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                         std::fabs(b.y - a.y)};
    if (drawLog_) {
        std::fprintf(drawLog_, "rect %d %d %d %d %g %g %g %g\n", c.r, c.g, c.b, c.a, rect.x, rect.y,
                     rect.w, rect.h);
    }
    if (!collecting_) {
        const int l = int(std::floor(rect.x)) - 1, t = int(std::floor(rect.y)) - 1;
        overlayDrawn_.push_back({l, t, int(std::ceil(rect.x + rect.w)) + 1 - l,
                                 int(std::ceil(rect.y + rect.h)) + 1 - t});
    }
    DrawCall call;
    call.kind = DrawCall::Kind::Rect;
    call.blend = c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    call.color = {c.r, c.g, c.b, c.a};
    call.dst = rect;
    submit(call);
}

}  // namespace engine::sdl
