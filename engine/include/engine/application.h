// The application life cycle. The game derives one object from Application; the platform
// calls it when launching has finished and when the application goes to and comes back from
// the background.
#pragma once

namespace engine {

class Application {
  public:
    // Makes this object the application; there is one at a time.
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* instance();

    // Asked before the drawing surface is made.
    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

}  // namespace engine
