/*
 * Fits a design area into a window's frame and turns frame pixels into design coordinates. The
 * policy picks the scale for each axis, and both the visible size and the pixel conversion build
 * on those scales. The GL context attributes stand apart from the views, in one value shared by
 * the whole process.
 */
#include "engine/view.h"

#include <algorithm>

namespace engine {

namespace {
GLContextAttrs gAttrs;
}

GLView::GLView(std::string title, Size frameSize)
    : title_(std::move(title)), frameSize_(frameSize) {}

std::unique_ptr<GLView> GLView::create(std::string title) {
    return std::make_unique<GLView>(std::move(title));
}

// The negated comparisons also turn away NaN; a refused call keeps the previous size and policy.
void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // A design size of zero would make every conversion divide by zero.
    if (!(width > 0.0f) || !(height > 0.0f)) return;
    design_ = {width, height};
    policy_ = policy;
}

// For a 1200x600 frame and a 400x300 design the ratios are 3 and 2: ExactFit gives 3 here and 2 in
// scaleY, NoBorder 3 in both, ShowAll 2 in both.
float GLView::scaleX() const {
    const float sx = frameSize_.width / design_.width;
    const float sy = frameSize_.height / design_.height;
    switch (policy_) {
        case ResolutionPolicy::ExactFit:
            return sx;
        case ResolutionPolicy::NoBorder:
            return std::max(sx, sy);
        case ResolutionPolicy::ShowAll:
            return std::min(sx, sy);
    }
    return sx;
}

float GLView::scaleY() const {
    const float sx = frameSize_.width / design_.width;
    const float sy = frameSize_.height / design_.height;
    switch (policy_) {
        case ResolutionPolicy::ExactFit:
            return sy;
        case ResolutionPolicy::NoBorder:
            return std::max(sx, sy);
        case ResolutionPolicy::ShowAll:
            return std::min(sx, sy);
    }
    return sy;
}

Size GLView::visibleSize() const {
    if (policy_ != ResolutionPolicy::NoBorder) return design_;
    // The part of the design that the cropped window still shows.
    const float s = scaleX();
    if (!(s > 0.0f)) return design_;
    return {frameSize_.width / s, frameSize_.height / s};
}

Vec2 GLView::frameToView(Vec2 pixel) const {
    const float sx = scaleX();
    const float sy = scaleY();
    if (!(sx > 0.0f) || !(sy > 0.0f)) return {0, 0};
    // Letterbox (ShowAll) or crop (NoBorder) offsets centre the design in the window.
    const float offX = (frameSize_.width - design_.width * sx) * 0.5f;
    const float offY = (frameSize_.height - design_.height * sy) * 0.5f;
    // In that example ShowAll gives offX = (1200 - 800) / 2 = 200, so pixel 200 maps to 0 and
    // pixel 0 to -100: points in the bars are not clamped.
    return {(pixel.x - offX) / sx, (pixel.y - offY) / sy};
}

void GLView::setGLContextAttrs(GLContextAttrs attrs) {
    gAttrs = attrs;
}

GLContextAttrs GLView::glContextAttrs() {
    return gAttrs;
}

}  // namespace engine
