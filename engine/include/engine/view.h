// The view: title, window (frame) size, design resolution and its fit, and conversion of a
// window point to view coordinates.
#pragma once

#include <memory>
#include <string>

#include "engine/math.h"

namespace engine {

enum class ResolutionPolicy { ExactFit, NoBorder, ShowAll };

// Bits per channel or buffer of the drawing surface.
struct GLContextAttrs {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class GLView {
  public:
    explicit GLView(std::string title, Size frameSize = kDesignSize);
    static std::unique_ptr<GLView> create(std::string title);

    const std::string& title() const { return title_; }
    // Window size in pixels.
    Size frameSize() const { return frameSize_; }
    void setFrameSize(Size s) { frameSize_ = s; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size designResolutionSize() const { return design_; }
    ResolutionPolicy resolutionPolicy() const { return policy_; }
    // Under ExactFit the design size itself.
    Size visibleSize() const;
    // Pixels per design unit on each axis.
    float scaleX() const;
    float scaleY() const;
    // A window pixel -> view coordinates (design units, top-left origin).
    Vec2 frameToView(Vec2 pixel) const;

    // Set before the drawing surface is made; read by the backend when it makes it.
    static void setGLContextAttrs(GLContextAttrs attrs);
    static GLContextAttrs glContextAttrs();

  private:
    std::string title_;
    Size frameSize_;
    Size design_ = kDesignSize;
    ResolutionPolicy policy_ = ResolutionPolicy::ExactFit;
};

}  // namespace engine
