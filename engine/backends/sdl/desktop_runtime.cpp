#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/application.h"
#include "engine/assets.h"
#include "engine/audio.h"
#include "engine/desktop.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/random.h"
#include "engine/texture.h"
#include "engine/view.h"
#include "input_router.h"
#include "opening_audio.h"
#include "pictures.h"
#include "render.h"

namespace engine {
namespace {

// The longest step the game's clock takes at once, so a stall (a dragged window, a debugger)
// does not make everything jump.
constexpr double kMaxFrameSeconds = 0.1;
// Textures of pictures the shown screen does not use, kept for a quick way back: about six
// full-window pictures. The screens' own come on top.
constexpr std::size_t kIdleTextureBytes = std::size_t(16) << 20;
// The longest the launch and SDL's start hold back work ahead of need (see runDesktop).
constexpr std::chrono::seconds kStartHold{2};

// Desktop keys -> engine key codes. Escape is the phone's back key.
int engineKeyCode(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return keycode::kBack;
        case SDLK_MENU:
        case SDLK_APPLICATION:
            return keycode::kMenu;
        case SDLK_SPACE:
            return keycode::kSpace;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return keycode::kEnter;
        case SDLK_BACKSPACE:
            return 7;
        case SDLK_TAB:
            return 8;
        case SDLK_LEFT:
            return 26;
        case SDLK_RIGHT:
            return 27;
        case SDLK_UP:
            return 28;
        case SDLK_DOWN:
            return 29;
        default:
            break;
    }
    if (key >= SDLK_0 && key <= SDLK_9) return 76 + int(key - SDLK_0);
    if (key >= SDLK_a && key <= SDLK_z) return 124 + int(key - SDLK_a);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 47 + int(key - SDLK_F1);
    return keycode::kNone;
}

// The class shown for the screen: the first child of the scene that names one.
const std::string* screenClass(const Scene* scene) {
    if (!scene) return nullptr;
    for (const auto& child : scene->children()) {
        if (!child->className().empty()) return &child->className();
    }
    return nullptr;
}

class DesktopLoop {
  public:
    DesktopLoop(Director& director, Application& app, const DesktopOptions& options,
                SDL_Window* window, SDL_Renderer* renderer)
        : director_(director),
          options_(options),
          window_(window),
          frame_(renderer),
          renderer_(renderer),
          input_(director, app, options.overlay) {
        frame_.setSkipUndecoded(true);
        frame_.keepLean(kIdleTextureBytes);
        SDL_RendererInfo info{};
        pushesParts_ = SDL_GetRendererInfo(renderer, &info) == 0 && info.name != nullptr &&
                       std::string_view(info.name) == "software" &&
                       SDL_RenderGetWindow(renderer) == window;
        if (const char* path = std::getenv("DALEWICK_DRAW_LOG"); path && *path) {
            drawLog_ = std::fopen(path, "w");
            if (!drawLog_) log("desktop", std::string("cannot write the draw log ") + path);
        }
        if (const char* path = std::getenv("DALEWICK_SLOW_LOG"); path && *path) {
            slowLog_ = std::fopen(path, "a");
            if (!slowLog_) log("desktop", std::string("cannot write the slow frames' log ") + path);
        }
    }
    ~DesktopLoop() {
        if (drawLog_) std::fclose(drawLog_);
        if (slowLog_) std::fclose(slowLog_);
    }
    DesktopLoop(const DesktopLoop&) = delete;
    DesktopLoop& operator=(const DesktopLoop&) = delete;

    // Sound still opening: given what was asked for as soon as it is open, between frames.
    void finishOpening(sdl::OpeningAudio* sound) { sound_ = sound; }

    int run() {
        // A screen asked for is decoded while the current one still runs.
        const std::uint64_t replaceHook = director_.replaceRequested.connect(
            [this](const Scene& next, TransitionKind, float) { frame_.prepareAhead(next); });
        // The first screen's pictures, decoded while the window was made, go up before its
        // first frame rather than in it.
        if (const Scene* first = director_.runningScene()) frame_.preload(*first);
        const int status = loop();
        director_.replaceRequested.disconnect(replaceHook);
        return status;
    }

    int loop() {
        const double freq = double(SDL_GetPerformanceFrequency());
        const auto interval = [&] {
            const float seconds = director_.animationInterval();
            return seconds > 0.0f ? double(seconds) : 1.0 / 60.0;
        };
        Uint64 last = SDL_GetPerformanceCounter();
        double nextFrame = double(last) / freq;
        while (!quit_) {
            // What this frame asks to be done ahead starts once it is on the window.
            sdl::beginFrameWork();
            const Uint64 start = SDL_GetPerformanceCounter();
            const sdl::FrameRenderer::Work before =
                slowLog_ ? frame_.work() : sdl::FrameRenderer::Work{};
            const ThreadTime threadBefore = slowLog_ ? threadTime() : ThreadTime{};
            SDL_Event e;
            while (SDL_PollEvent(&e)) handle(e);
            if (quit_ || director_.hasEnded()) break;
            if (input_.inBackground() || !director_.isAnimating()) {
                sdl::endFrameWork();
                // No frames while minimised: sleep until something happens.
                SDL_WaitEventTimeout(nullptr, 100);
                last = SDL_GetPerformanceCounter();
                nextFrame = double(last) / freq;
                continue;
            }
            const double dt = std::clamp(double(start - last) / freq, 0.0, kMaxFrameSeconds);
            last = start;
            const Uint64 input = SDL_GetPerformanceCounter();
            director_.mainLoop(dt);
            if (options_.overlay) options_.overlay->update(dt);
            if (director_.hasEnded()) break;
            const Uint64 updated = SDL_GetPerformanceCounter();
            // A new screen whose pictures are still on their way keeps the last frame on the
            // window for a few frames instead of stalling one frame on them.
            const bool show = frame_.readyToShow(director_) || ++heldFrames_ > kMaxHeldFrames;
            std::FILE* drawLog = show ? drawLogFor() : nullptr;
            frame_.logDrawsTo(drawLog);
            Uint64 sceneDrawn = updated;
            if (show) {
                heldFrames_ = 0;
                if (options_.overlay && options_.overlay->coversWindow()) {
                    frame_.coverFrame(director_);
                } else {
                    frame_.drawFrame(director_);
                }
                sceneDrawn = SDL_GetPerformanceCounter();
                if (options_.overlay) options_.overlay->draw(frame_);
                frame_.endFrame();
            }
            if (drawLog) {
                frame_.logDrawsTo(nullptr);
                std::fprintf(drawLog, "end\n");
                std::fflush(drawLog);
            }
            const Uint64 drawn = SDL_GetPerformanceCounter();
            const bool wholePush = pushWhole_;
            if (show) {
                present();
            } else {
                pushWhole_ = true;
            }
            ++frames_;
            if (slowLog_) {
                logIfSlow(before,
                          {SDL_GetPerformanceCounter() - start, input - start, updated - input,
                           drawn - updated, drawn - sceneDrawn},
                          freq, show, wholePush, threadBefore);
            }
            if (options_.traceFrames) {
                const Uint64 end = SDL_GetPerformanceCounter();
                trace({end - start, input - start, updated - input, drawn - updated, end - drawn},
                      freq);
            }

            // The frame is on the window: what it asked to be done ahead starts now, in the
            // time left before the next one.
            sdl::endFrameWork();

            // Sleep until the next frame is due; with vsync the present has waited already.
            nextFrame += interval();
            const double now = double(SDL_GetPerformanceCounter()) / freq;
            if (nextFrame < now - interval()) nextFrame = now;
            // Time left in this frame uploads the pictures of a screen about to be shown.
            frame_.finishAhead(Uint64((nextFrame - 0.002) * freq));
            releaseFreedMemory();
            if (sound_ && sound_->finishOpening()) sound_ = nullptr;
            const double wait = nextFrame - double(SDL_GetPerformanceCounter()) / freq;
            if (wait > 0.001) SDL_Delay(Uint32(wait * 1000.0));
        }
        sdl::endFrameWork();
        input_.cancelAllTouches();
        return 0;
    }

  private:
    // Drawn on the window surface, only the parts that changed go to the display server: the
    // whole window each frame is most of a frame's time there.
    void present() {
        if (!pushesParts_ || pushWhole_ || !frame_.changedOnOutput(pushed_)) {
            SDL_RenderPresent(renderer_);
            pushWhole_ = false;
            return;
        }
        SDL_RenderFlush(renderer_);
        if (!pushed_.empty() &&
            SDL_UpdateWindowSurfaceRects(window_, pushed_.data(), int(pushed_.size())) != 0) {
            SDL_RenderPresent(renderer_);
        }
    }

    // Half a second after a screen shows, what the screen before it let go of (pixels, nodes)
    // goes back to the system instead of staying with the process.
    void releaseFreedMemory() {
#if defined(__GLIBC__)
        const Node* shown = director_.transition() ? nullptr : director_.activeScene();
        if (shown != lastShown_) {
            lastShown_ = shown;
            trimInFrames_ = kTrimAfterFrames;
        } else if (trimInFrames_ > 0 && --trimInFrames_ == 0) {
            malloc_trim(0);
            lastTrim_ = SDL_GetPerformanceCounter();
        }
#endif
    }

    // The draw log when this frame is the one logged for its screen: each screen once, a second
    // after it first shows, headed by "screen <class>".
    std::FILE* drawLogFor() {
        if (!drawLog_ || director_.transition()) return nullptr;
        const std::string* cls = screenClass(director_.activeScene());
        const std::string name = cls ? *cls : std::string("-");
        if (name != drawLogScreen_) {
            drawLogScreen_ = name;
            framesShown_ = 0;
        }
        if (++framesShown_ != kDrawLogAfterFrames || !loggedScreens_.insert(name).second)
            return nullptr;
        std::fprintf(drawLog_, "screen %s\n", name.c_str());
        return drawLog_;
    }

    // The frame thread's processor time, its switches away (waits, and preemptions) and its
    // page faults (memory the system handed back in, page by page).
    struct ThreadTime {
        long long micros = 0;
        long long voluntary = 0;
        long long involuntary = 0;
        long long minorFaults = 0;
        long long majorFaults = 0;
    };
    static ThreadTime threadTime() {
        ThreadTime t;
#if defined(__linux__)
        timespec ts{};
        if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0)
            t.micros = (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
        rusage use{};
        if (getrusage(RUSAGE_THREAD, &use) == 0) {
            t.voluntary = use.ru_nvcsw;
            t.involuntary = use.ru_nivcsw;
            t.minorFaults = use.ru_minflt;
            t.majorFaults = use.ru_majflt;
        }
#endif
        return t;
    }

    // The system's monotonic clock, which a scheduler trace (perf -k monotonic) also keeps: a
    // slow frame can be found in one.
    static double monotonicSeconds() {
#if defined(__linux__)
        timespec ts{};
        if (clock_gettime(CLOCK_MONOTONIC, &ts) == 0) return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
#endif
        return 0.0;
    }

    // A frame over the budget, with what its drawing did: one line of "name value" pairs.
    void logIfSlow(const sdl::FrameRenderer::Work& was, std::initializer_list<Uint64> parts,
                   double freq, bool shown, bool wholePush, const ThreadTime& began) {
        const auto us = [freq](Uint64 t) { return static_cast<long long>(double(t) * 1e6 / freq); };
        const Uint64* p = parts.begin();
        if (us(p[0]) <= kSlowFrameMicros) return;
        const sdl::FrameRenderer::Work now = frame_.work();
        const std::string* cls = screenClass(director_.activeScene());
        long long pushedArea = 0;
        for (const SDL_Rect& r : pushed_) pushedArea += (long long)r.w * r.h;
        // Time on a processor against the frame's own: a frame that waited for one shows here.
        const ThreadTime ended = threadTime();
        std::fprintf(
            slowLog_,
            "slow frame %llu screen %s transition %d shown %d total %lld events %lld "
            "update %lld draw %lld (overlay %lld) present %lld redrawn %.3f calls %zu uploads %llu "
            "unprepared %llu upload_bytes %llu upload_us %lld decode_us %lld whole %llu uncompared "
            "%llu slow_fades %llu sweeps %llu trims %llu destroyed %llu push_whole %d "
            "pushed_parts %zu pushed_area %lld thread_us %lld switches %lld %lld faults %lld %lld "
            "heap_trim_ago_ms %lld at %.6f\n",
            static_cast<unsigned long long>(frames_), cls ? cls->c_str() : "-",
            director_.transition() ? 1 : 0, shown ? 1 : 0, us(p[0]), us(p[1]), us(p[2]), us(p[3]),
            us(p[4]), us(p[0] - p[1] - p[2] - p[3]), frame_.redrawnShare(), frame_.callsMade(),
            static_cast<unsigned long long>(now.pictures.uploads - was.pictures.uploads),
            static_cast<unsigned long long>(now.pictures.unprepared - was.pictures.unprepared),
            static_cast<unsigned long long>(now.pictures.bytes - was.pictures.bytes),
            us(now.pictures.ticks - was.pictures.ticks), us(now.decodeTicks - was.decodeTicks),
            static_cast<unsigned long long>(now.wholeRedraws - was.wholeRedraws),
            static_cast<unsigned long long>(now.uncompared - was.uncompared),
            static_cast<unsigned long long>(now.slowFades - was.slowFades),
            static_cast<unsigned long long>(now.sweeps - was.sweeps),
            static_cast<unsigned long long>(now.trims - was.trims),
            static_cast<unsigned long long>(now.destroyed - was.destroyed), wholePush ? 1 : 0,
            pushed_.size(), pushedArea, ended.micros - began.micros,
            ended.voluntary - began.voluntary, ended.involuntary - began.involuntary,
            ended.minorFaults - began.minorFaults, ended.majorFaults - began.majorFaults,
            lastTrim_ ? static_cast<long long>(double(SDL_GetPerformanceCounter() - lastTrim_) *
                                               1e3 / freq)
                      : -1LL,
            monotonicSeconds());
        std::fflush(slowLog_);
    }

    // "frame <n> <total> <input> <update> <draw> <present>", in microseconds.
    void trace(std::initializer_list<Uint64> parts, double freq) {
        std::fprintf(stderr, "frame %llu", static_cast<unsigned long long>(frames_));
        for (Uint64 p : parts)
            std::fprintf(stderr, " %lld", static_cast<long long>(double(p) * 1e6 / freq));
        std::fprintf(stderr, "\n");
        const std::string* cls = screenClass(director_.activeScene());
        const std::string name = cls ? *cls : std::string();
        if (name != tracedScene_) {
            tracedScene_ = name;
            std::fprintf(stderr, "scene %s\n", name.c_str());
            std::fprintf(stderr, "textures %zu, %zu bytes\n", frame_.uploadedTextures(),
                         frame_.uploadedBytes());
        }
    }

    Vec2 viewPoint(float windowX, float windowY) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return input_.viewPoint({windowX, windowY}, {float(w), float(h)});
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_WINDOWEVENT:
                // The window may have lost what was pushed to it.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN ||
                    e.window.event == SDL_WINDOWEVENT_RESIZED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED ||
                    e.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
                    pushWhole_ = true;
                }
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) input_.enterBackground();
                if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                    e.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
                    input_.enterForeground();
                }
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_.mouseLost();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                input_.mouseDown(viewPoint(float(e.button.x), float(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || !input_.mousePressed()) break;
                input_.mouseMoved(viewPoint(float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                input_.mouseUp(viewPoint(float(e.button.x), float(e.button.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                int w = 0, h = 0;
                SDL_GetWindowSize(window_, &w, &h);
                const Vec2 view = viewPoint(e.tfinger.x * float(w), e.tfinger.y * float(h));
                const TouchPhase phase = e.type == SDL_FINGERDOWN     ? TouchPhase::Began
                                         : e.type == SDL_FINGERMOTION ? TouchPhase::Moved
                                                                      : TouchPhase::Ended;
                input_.finger(phase, std::int64_t(e.tfinger.fingerId), view);
                break;
            }
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                    fullscreen_ = !fullscreen_;
                    SDL_SetWindowFullscreen(window_,
                                            fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                }
                break;
            case SDL_KEYUP: {
                if (e.key.keysym.sym == SDLK_F11) break;
                input_.keyReleased(engineKeyCode(e.key.keysym.sym));
                break;
            }
            default:
                break;
        }
    }

    Director& director_;
    const DesktopOptions& options_;
    SDL_Window* window_;
    sdl::FrameRenderer frame_;
    SDL_Renderer* renderer_;
    InputRouter input_;
    sdl::OpeningAudio* sound_ = nullptr;
    bool quit_ = false;
    bool fullscreen_ = false;
    std::uint64_t frames_ = 0;
    // Frames the window has kept showing the previous frame (see readyToShow).
    int heldFrames_ = 0;
    // The software renderer draws on the window's surface, which can be pushed in parts.
    bool pushesParts_ = false;
    // The next frame goes to the window whole (the first, or one after the window lost its).
    bool pushWhole_ = true;
    std::vector<SDL_Rect> pushed_;
    static constexpr int kMaxHeldFrames = 30;
    std::string tracedScene_ = "\x01";
    const Node* lastShown_ = nullptr;
    int trimInFrames_ = 0;
    // When the heap was last trimmed (the slow frames' log shows how long ago), or 0.
    Uint64 lastTrim_ = 0;
    static constexpr int kTrimAfterFrames = 30;
    std::FILE* drawLog_ = nullptr;
    // Frames over the budget, with what their drawing did (DALEWICK_SLOW_LOG).
    std::FILE* slowLog_ = nullptr;
    static constexpr long long kSlowFrameMicros = 8000;
    std::string drawLogScreen_;
    int framesShown_ = 0;
    static constexpr int kDrawLogAfterFrames = 60;
    std::set<std::string> loggedScreens_;
};

// True when the renderer draws through OpenGL on the CPU (Mesa's llvmpipe or softpipe, as under
// Xvfb): SDL's own software renderer then does the same work for about half the processor time.
bool drawsGlOnTheCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
    const std::string_view name = info.name;
    if (name != "opengl" && name != "opengles2") return false;
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
    if (text == nullptr) return false;
    const std::string_view gl = reinterpret_cast<const char*>(text);
    for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (gl.find(soft) != std::string_view::npos) return true;
    return false;
}

// False when the process can open no graphics device (Xvfb, a container): OpenGL could then
// only draw on the processor, and trying it would load a rasteriser only to drop it.
bool mayHaveGraphicsDevice() {
#if defined(__linux__)
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        const bool device = name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0;
        if (device && access(entry.path().c_str(), R_OK | W_OK) == 0) return true;
    }
    // NVIDIA's own driver, and the one of Windows' Linux subsystem.
    return access("/dev/nvidia0", R_OK | W_OK) == 0 || access("/dev/dxg", R_OK | W_OK) == 0;
#else
    return true;
#endif
}

// SDL's X11 input method reads the locale's table of compose sequences (thousands of lines, a
// good part of SDL's start) only to compose typed text, which the game never takes: an empty
// one is named while SDL starts, unless the user names one. Set before any thread runs that
// could read the environment, and taken out again once SDL has started, so that nothing the
// player opens later inherits it. True when ours was set.
bool skipComposeTable() {
#if defined(__linux__)
    if (std::getenv("XCOMPOSEFILE") != nullptr) return false;
    return setenv("XCOMPOSEFILE", "/dev/null", 0) == 0;
#else
    return false;
#endif
}

SDL_Renderer* makeSoftwareRenderer(SDL_Window* window) {
    // The window's pixels go straight to the display, not through another GL renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Renderer* soft = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) return soft;
    return SDL_CreateRenderer(window, -1, 0);
}

SDL_Renderer* makeRenderer(SDL_Window* window) {
    const bool chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (!chosen && !mayHaveGraphicsDevice()) return makeSoftwareRenderer(window);
    if (SDL_Renderer* r =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)) {
        if (chosen || !drawsGlOnTheCpu(r)) return r;
        SDL_DestroyRenderer(r);
        return makeSoftwareRenderer(window);
    }
    if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, 0)) return r;
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

int runDesktop(Application& app, const DesktopOptions& options) {
    const Uint64 entered = SDL_GetPerformanceCounter();
    const auto stage = [&](const char* what) {
        if (!options.traceFrames) return;
        const double ms = double(SDL_GetPerformanceCounter() - entered) * 1000.0 /
                          double(SDL_GetPerformanceFrequency());
        std::fprintf(stderr, "start %s %.1f ms\n", what, ms);
    };
    const bool emptyComposeTable = skipComposeTable();
#if defined(__GLIBC__)
    // Pictures' pixels come and go by the megabyte, on worker threads too: straight from and
    // back to the system, so that what a screen let go does not stay with the process.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    // Touches reach the game as touches; their mouse copies would double them.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    sdl::installImageDecoder();
    // Pictures a screen says it will swap in are read and decoded ahead (the headless runtime,
    // whose time is not real, reads them when asked).
    setAheadRunner(&sdl::runAhead);

    int status = 0;
    {
        // Outlives the director, whose caches wait for what they gave it.
        const sdl::AheadWorker aheadWorker;
        auto director = std::make_unique<Director>();
        setCurrentDirector(director.get());
        director->assets().setSearchPath(options.assetFolders);
        seedRandom(options.seed);
        // The sound's library and device open on a worker after the first frame.
        auto sound = std::make_unique<sdl::OpeningAudio>(director->assets());
        sdl::OpeningAudio* opening = sound.get();
        director->audio().setBackend(std::move(sound));

        // No thread may work while SDL starts: without a session bus, its D-Bus start forks to
        // look for one, and a fork copies every page a worker then writes and, in the child,
        // any lock a worker held (the sanitizers' allocator's: the child hangs). Work ahead
        // asked for by the launch waits; the hold is a bound, should anything wait for it.
        sdl::beginFrameWork(kStartHold);
        // The game is launched before the display is opened, so that the first screen's
        // pictures decode while the window is made.
        app.initGLContextAttrs();
        if (!app.applicationDidFinishLaunching()) {
            log("desktop", "the game did not start");
            status = 1;
        }
        stage("launched");
        if (status == 0 && SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            log("desktop", std::string("cannot open a window: ") + SDL_GetError());
            status = 1;
        }
        sdl::endFrameWork();
        if (emptyComposeTable) unsetenv("XCOMPOSEFILE");
        stage("sdl");
        std::future<void> firstPictures;
        if (status == 0 && director->runningScene()) {
            firstPictures = sdl::decodeTreeInBackground(*director->runningScene());
        }
        const std::string title = director->view() ? director->view()->title() : "Dalewick";
        SDL_Window* window = nullptr;
        SDL_Renderer* renderer = nullptr;
        if (status == 0) {
            window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      std::max(1, options.windowWidth),
                                      std::max(1, options.windowHeight), SDL_WINDOW_RESIZABLE);
            renderer = window ? makeRenderer(window) : nullptr;
            if (!renderer) {
                log("desktop", std::string("cannot open a window: ") + SDL_GetError());
                status = 1;
            }
        }
        if (renderer) {
            // The window's surface and its first trip to the display are set up here, while
            // the first screen's pictures decode, instead of in the first frame: one black
            // frame, as the window shows until the first one anyway.
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
            SDL_PumpEvents();
        }
        stage("window");
        if (firstPictures.valid()) firstPictures.wait();
        stage("pictures");
        if (status == 0) {
            if (GLView* view = director->view()) {
                int w = 0, h = 0;
                SDL_GetWindowSize(window, &w, &h);
                view->setFrameSize({float(w), float(h)});
            }
            if (options.traceFrames) {
                SDL_RendererInfo info;
                if (SDL_GetRendererInfo(renderer, &info) == 0) {
                    std::fprintf(stderr, "renderer %s%s\n", info.name,
                                 (info.flags & SDL_RENDERER_PRESENTVSYNC) ? " vsync" : "");
                }
            }
            DesktopLoop loop(*director, app, options, window, renderer);
            loop.finishOpening(opening);
            status = loop.run();
        }
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        // The scenes leave while the director is still the current one.
        director.reset();
        setCurrentDirector(nullptr);
    }
    setAheadRunner(nullptr);
    SDL_Quit();
    return status;
}

bool openInBrowser(const std::string& url) {
    // Only web addresses: anything else (a file, a command) could do more than show a page.
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
    });
    if (!web || !clean) {
        log("desktop", "refused to open a link that is not a web address");
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        log("desktop", std::string("cannot open the link: ") + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace engine
