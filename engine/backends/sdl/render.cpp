#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "engine/director.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/view.h"

namespace engine::sdl {
namespace {

constexpr int kTileColumns = 12;
constexpr int kTileRows = 8;
// The share of the transition each tile takes to fade; the rest staggers the wave.
constexpr float kTileFadeSpan = 0.35f;
// How often uploads of pictures that no longer exist are swept, in frames.
constexpr std::uint64_t kSweepEveryFrames = 600;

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

std::uint8_t toByte(float v) {
    return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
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

FrameRenderer::FrameRenderer(SDL_Renderer* renderer) : renderer_(renderer), pictures_(renderer) {}

FrameRenderer::~FrameRenderer() {
    if (target_) SDL_DestroyTexture(target_);
}

void FrameRenderer::beginOutput() {
    if (SDL_GetRendererOutputSize(renderer_, &outW_, &outH_) != 0 || outW_ <= 0 || outH_ <= 0) {
        outW_ = kDesignWidth;
        outH_ = kDesignHeight;
    }
    designW_ = kDesignSize.width;
    designH_ = kDesignSize.height;
    sx_ = float(outW_) / designW_;
    sy_ = float(outH_) / designH_;
}

SDL_FPoint FrameRenderer::toPixels(Vec2 p) const {
    return {p.x * sx_, (designH_ - p.y) * sy_};
}

void FrameRenderer::drawFrame(Director& director) {
    beginOutput();
    if (GLView* view = director.view()) {
        Size design = view->designResolutionSize();
        if (design.width > 0 && design.height > 0) {
            designW_ = design.width;
            designH_ = design.height;
            sx_ = float(outW_) / designW_;
            sy_ = float(outH_) / designH_;
        }
    }
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);

    pictures_.nextFrame();
    if (++drawnFrames_ % kSweepEveryFrames == 0) pictures_.forgetFreed();

    const TransitionState* t = director.transition();
    if (t && t->kind != TransitionKind::None && t->from && t->to) {
        // The incoming screen is decoded in the background; at the transition's very start it
        // is not visible yet, and later frames wait only for the pictures they draw.
        pictures_.prepareAhead(*t->to);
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
    const Node* scene = director.activeScene();
    if (idleBudget_ != kNoBudget &&
        (scene != trimmedScene_ || drawnFrames_ % kSweepEveryFrames == 0)) {
        trimmedScene_ = scene;
        pictures_.trim({scene}, idleBudget_);
    }
    pictures_.decodeAhead(scene);
    drawScene(scene, 1.0f);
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
    const auto [tex, opaque, texW, texH] = pictures_.upload(texture);
    if (!tex) return;
    const auto a = toByte(float(sprite.opacity()) / 255.0f * alpha);
    if (a == 0) return;
    const SDL_Color color{255, 255, 255, a};
    const bool flip = sprite.isFlippedX();
    const Size content = sprite.contentSize();

    Vec2 pos[4];
    Vec2 uv[4];
    const SpriteFrame* frame = sprite.spriteFrame();
    if (frame && frame->texture == texture) {
        const float w = frame->rect.width;
        const float h = frame->rect.height;
        const Size original = frame->originalSize.width > 0 ? frame->originalSize : Size{w, h};
        float ox = (original.width - w) * 0.5f + frame->offset.x;
        const float oy = (original.height - h) * 0.5f + frame->offset.y;
        if (flip) ox = content.width - ox - w;
        pos[0] = {ox, oy};
        pos[1] = {ox + w, oy};
        pos[2] = {ox + w, oy + h};
        pos[3] = {ox, oy + h};
        // Corners in the unrotated picture's pixels (top-left origin), mirrored when flipped.
        Vec2 pic[4] = {{0, h}, {w, h}, {w, 0}, {0, 0}};
        for (int k = 0; k < 4; ++k) {
            float px = flip ? w - pic[k].x : pic[k].x;
            float py = pic[k].y;
            // A rotated frame is stored turned a quarter clockwise: the picture's top row is
            // the stored region's right column.
            uv[k] = frame->rotated ? Vec2{frame->rect.x + h - py, frame->rect.y + px}
                                   : Vec2{frame->rect.x + px, frame->rect.y + py};
        }
    } else {
        const float w = content.width;
        const float h = content.height;
        pos[0] = {0, 0};
        pos[1] = {w, 0};
        pos[2] = {w, h};
        pos[3] = {0, h};
        // The sprite's part of the texture (all of it unless a rectangle was set).
        const Rect r = sprite.textureRect();
        const bool whole = r.width <= 0 || r.height <= 0;
        const float left = whole ? 0.0f : r.x;
        const float top = whole ? 0.0f : r.y;
        const float right = whole ? float(texW) : r.x + r.width;
        const float bottom = whole ? float(texH) : r.y + r.height;
        const float l = flip ? right : left;
        const float rr = flip ? left : right;
        uv[0] = {l, bottom};
        uv[1] = {rr, bottom};
        uv[2] = {rr, top};
        uv[3] = {l, top};
    }
    // Blending an opaque picture changes nothing but costs a read of every pixel below.
    SDL_SetTextureBlendMode(tex, opaque && a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    drawing_ = texture;
    drawQuad(tex, world, pos, uv, texW, texH, color);
}

void FrameRenderer::drawButton(const MenuItemImage& item, const Affine& world, float alpha) {
    const Texture* texture = item.currentTexture();
    if (!texture) return;
    const auto [tex, opaque, texW, texH] = pictures_.upload(texture);
    if (!tex) return;
    const auto a = toByte(float(item.opacity()) / 255.0f * alpha);
    if (a == 0) return;
    // Each look shows at its own picture's size from the button's lower-left corner.
    const Size s = texture->size();
    const Vec2 pos[4] = {{0, 0}, {s.width, 0}, {s.width, s.height}, {0, s.height}};
    const Vec2 uv[4] = {{0, float(texH)}, {float(texW), float(texH)}, {float(texW), 0}, {0, 0}};
    SDL_SetTextureBlendMode(tex, opaque && a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    drawing_ = texture;
    drawQuad(tex, world, pos, uv, texW, texH, SDL_Color{255, 255, 255, a});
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
    Vec2 shift{0, 0};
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
        if (!grouped) shift = current - p.startPos;
        const Vec2 c = p.pos - shift;
        const float half = p.size * 0.5f;
        if (half <= 0.0f) continue;
        const float rad = p.rotation * std::numbers::pi_v<float> / 180.0f;
        const float cs = std::cos(rad);
        const float sn = std::sin(rad);
        const SDL_Color color{toByte(p.color.r), toByte(p.color.g), toByte(p.color.b),
                              toByte(p.color.a * nodeAlpha)};
        if (color.a == 0) continue;
        const Vec2 corners[4] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
        const SDL_FPoint tc[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        const int base = int(vertices_.size());
        for (int k = 0; k < 4; ++k) {
            // Clockwise on screen with y up.
            const Vec2 r{corners[k].x * cs + corners[k].y * sn,
                         -corners[k].x * sn + corners[k].y * cs};
            vertices_.push_back({toPixels(world.apply(c + r)), color, tc[k]});
        }
        for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
    }
    if (indices_.empty()) return;
    setBlend(tex, config.blend.src, config.blend.dst);
    drawing_ = system.texture();
    logGeometry(tex, vertices_.data(), int(vertices_.size()));
    SDL_RenderGeometry(renderer_, tex, vertices_.data(), int(vertices_.size()), indices_.data(),
                       int(indices_.size()));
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
    SDL_RenderGeometry(renderer_, tex, v, 4, kIndices, 6);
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
    SDL_RenderCopyExF(renderer_, tex, &src, &dst, angle, nullptr, SDL_RendererFlip(flip));
    return true;
}

SDL_Texture* FrameRenderer::renderToTarget(const Node* scene) {
    if (targetsFailed_) return nullptr;
    if (!target_ || targetW_ != outW_ || targetH_ != outH_) {
        if (target_) SDL_DestroyTexture(target_);
        target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    outW_, outH_);
        targetW_ = outW_;
        targetH_ = outH_;
        if (!target_) {
            targetsFailed_ = true;
            log("render", std::string("no off-screen drawing, transitions drawn directly: ") +
                              SDL_GetError());
            return nullptr;
        }
    }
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

void FrameRenderer::drawProgressVertical(const Node* from, const Node* to, float progress) {
    drawScene(from, 1.0f);
    const int band = int(std::lround(progress * float(outH_)));
    if (band <= 0) return;
    const SDL_Rect clip{0, outH_ - band, outW_, band};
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
        SDL_SetTextureAlphaMod(shot, toByte(out));
        SDL_RenderCopy(renderer_, shot, nullptr, nullptr);
        return;
    }
    drawScene(from, out);
}

void FrameRenderer::drawFadeTiles(const Node* from, const Node* to, float progress) {
    drawScene(to, 1.0f);
    SDL_Texture* shot = renderToTarget(from);
    const float maxDistance = float((kTileColumns - 1) + (kTileRows - 1));
    for (int row = 0; row < kTileRows; ++row) {  // row 0 at the top of the screen
        for (int col = 0; col < kTileColumns; ++col) {
            // The wave starts at the top-right tile and runs towards the bottom-left one.
            const float distance = float((kTileColumns - 1 - col) + row) / maxDistance;
            const float start = distance * (1.0f - kTileFadeSpan);
            const float fade = std::clamp((progress - start) / kTileFadeSpan, 0.0f, 1.0f);
            const float a = 1.0f - fade;
            if (a <= 0.0f) continue;
            const int x0 = outW_ * col / kTileColumns;
            const int x1 = outW_ * (col + 1) / kTileColumns;
            const int y0 = outH_ * row / kTileRows;
            const int y1 = outH_ * (row + 1) / kTileRows;
            const SDL_Rect tile{x0, y0, x1 - x0, y1 - y0};
            if (shot) {
                SDL_SetTextureAlphaMod(shot, toByte(a));
                SDL_RenderCopy(renderer_, shot, &tile, &tile);
            } else {
                SDL_RenderSetClipRect(renderer_, &tile);
                drawScene(from, a);
            }
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// --- overlay shapes ---------------------------------------------------------------------------

void FrameRenderer::fillPolygon(const std::vector<Vec2>& ring, Color c) {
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
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (drawLog_) {
        std::fprintf(drawLog_, "polygon %d %d %d %d %d", c.r, c.g, c.b, c.a, int(ring.size()));
        for (const SDL_Vertex& v : vertices_)
            std::fprintf(drawLog_, " %g %g", v.position.x, v.position.y);
        std::fprintf(drawLog_, "\n");
    }
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), int(vertices_.size()), indices_.data(),
                       int(indices_.size()));
}

void FrameRenderer::fillRect(const Rect& r, Color c) {
    // A plain rectangle fill: the software renderer fills it row by row instead of as triangles.
    const SDL_FPoint a = toPixels({r.minX(), r.maxY()});
    const SDL_FPoint b = toPixels({r.maxX(), r.minY()});
    const SDL_FRect rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                         std::fabs(b.y - a.y)};
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    if (drawLog_) {
        std::fprintf(drawLog_, "rect %d %d %d %d %g %g %g %g\n", c.r, c.g, c.b, c.a, rect.x, rect.y,
                     rect.w, rect.h);
    }
    SDL_RenderFillRectF(renderer_, &rect);
}

void FrameRenderer::drawLine(Vec2 from, Vec2 to, float thickness, Color c) {
    const Vec2 d = to - from;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len <= 0.0f) return;
    const Vec2 n{-d.y / len * thickness * 0.5f, d.x / len * thickness * 0.5f};
    fillPolygon({from + n, to + n, to - n, from - n}, c);
}

void FrameRenderer::fillCircle(Vec2 centre, float radius, Color c) {
    constexpr int kSegments = 40;
    std::vector<Vec2> ring;
    ring.reserve(kSegments);
    for (int k = 0; k < kSegments; ++k) {
        const float a = 2.0f * std::numbers::pi_v<float> * float(k) / kSegments;
        ring.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    fillPolygon(ring, c);
}

void FrameRenderer::fillArc(Vec2 centre, float innerRadius, float outerRadius, float fraction,
                            Color c) {
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    const int segments = std::max(1, int(std::ceil(fraction * 60.0f)));
    for (int k = 0; k < segments; ++k) {
        // Clockwise from the top: angle measured from +y towards +x.
        const float a0 = 2.0f * std::numbers::pi_v<float> * fraction * float(k) / segments;
        const float a1 = 2.0f * std::numbers::pi_v<float> * fraction * float(k + 1) / segments;
        const Vec2 u0{std::sin(a0), std::cos(a0)};
        const Vec2 u1{std::sin(a1), std::cos(a1)};
        fillPolygon({centre + u0 * innerRadius, centre + u0 * outerRadius,
                     centre + u1 * outerRadius, centre + u1 * innerRadius},
                    c);
    }
}

}  // namespace engine::sdl
