/*
 * Runs an engine application in a browser page: it creates the WebGL context, turns page events
 * into engine input, and advances and draws the game on the browser's animation frames. runWeb
 * makes the one WebRuntime, whose start() builds renderer, director, audio and input, launches the
 * application, then adds the listeners and the frame loop. A frame steps the director, sizes the
 * canvas, draws, and gives its timing to FramePace, whose ratio the next resizeCanvas() reads. The
 * free functions at the end hold, step and inspect that runtime, and give a neutral answer while
 * there is none.
 */
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/application.h"
#include "engine/assets.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/random.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/view.h"
#include "engine/web.h"
#include "frame_pace.h"
#include "input_router.h"
#include "web_audio.h"
#include "web_pictures.h"
#include "webgl_renderer.h"

// noopener: the store's page gets no handle back to the game.
EM_JS(void, dw_open_tab, (const char* url),
      { window.open(UTF8ToString(url), "_blank", "noopener,noreferrer"); });

namespace engine {
namespace {

// The longest step the game's clock takes at once, so a stall (a tab in the background, a
// debugger) does not make everything jump.
constexpr double kMaxFrameSeconds = 0.1;
// A step of the test hook's clock, the headless game's frame.
constexpr double kStepSeconds = 1.0 / 60.0;
// Frame times kept per screen for the test hook.
constexpr std::size_t kKeptFrames = 4000;

// Browser key names -> engine key codes, as the desktop maps its keys. Escape is the phone's
// back key.
int engineKeyCode(std::string_view key) {
    if (key == "Escape" || key == "BrowserBack") return keycode::kBack;
    if (key == "ContextMenu") return keycode::kMenu;
    if (key == " ") return keycode::kSpace;
    if (key == "Enter") return keycode::kEnter;
    if (key == "Backspace") return 7;
    if (key == "Tab") return 8;
    if (key == "ArrowLeft") return 26;
    if (key == "ArrowRight") return 27;
    if (key == "ArrowUp") return 28;
    if (key == "ArrowDown") return 29;
    // Digits and letters map to runs of consecutive codes: "3" gives 79, and both "c" and "C" give
    // 126, so Shift and Caps Lock make no difference.
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return 76 + (key[0] - '0');
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return 124 + (key[0] - 'a');
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return 124 + (key[0] - 'A');
    // F1 to F12 give 47 to 58. A lone "F" has size 1 and was taken as a letter above; a name whose
    // tail is not a number makes atoi return 0 and falls through to kNone.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        const int n = std::atoi(std::string(key.substr(1)).c_str());
        if (n >= 1 && n <= 12) return 47 + n - 1;
    }
    return keycode::kNone;
}

// A screen is named after the first direct child of the scene that has a class name, not after the
// scene itself. The result points at a name reached through that child, so it should not be kept
// past the scene; null means no scene or no named child.
const std::string* screenClass(const Node* scene) {
    if (!scene) return nullptr;
    for (const auto& child : scene->children()) {
        if (!child->className().empty()) return &child->className();
    }
    return nullptr;
}

// work and redrawn grow together, but gap skips frames with no frame before them, so the same
// index in gap may belong to another frame.
struct FrameTimes {
    std::vector<float> work;     // milliseconds spent in the frame's own callback
    std::vector<float> gap;      // milliseconds since the frame before
    std::vector<float> redrawn;  // the share of the buffer's pixels drawn
};

// Browser callbacks keep a plain pointer to this object, so it must neither move nor be destroyed
// once start() has registered them.
class WebRuntime {
  public:
    // held_ is read from the member options_, as the parameter has been moved from by then. This
    // relies on options_ being declared before held_.
    WebRuntime(std::unique_ptr<Application> app, WebOptions options)
        : app_(std::move(app)), options_(std::move(options)), held_(options_.held) {}

    bool start() {
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.majorVersion = 2;
        attrs.minorVersion = 0;
        attrs.alpha = false;
        attrs.depth = false;
        attrs.stencil = false;
        attrs.antialias = false;
        attrs.premultipliedAlpha = false;
        // Kept between frames: a frame redraws only where it differs from the one before.
        attrs.preserveDrawingBuffer = true;
        attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_LOW_POWER;
        const char* canvas = options_.canvas.c_str();
        // Sized before the context exists, so its first drawing buffer already has the right size.
        // There is no director yet, so the design size falls back to kDesignSize.
        resizeCanvas();
        gl_ = emscripten_webgl_create_context(canvas, &attrs);
        if (gl_ <= 0) {
            log("web", "this browser cannot draw the game: no WebGL 2");
            return false;
        }
        emscripten_webgl_make_context_current(gl_);
        renderer_ = std::make_unique<web::WebGLRenderer>();
        if (!renderer_->ready()) return false;

        // The director is made current, and its asset folders, random seed, picture decoder and
        // audio are set, before the application is launched, so code run at launch finds them in
        // place.
        director_ = std::make_unique<Director>();
        setCurrentDirector(director_.get());
        director_->assets().setSearchPath(options_.assetFolders);
        seedRandom(options_.seed);
        web::installPictureDecoder();
        director_->audio().setBackend(web::makeWebAudio(director_->assets()));
        input_ = std::make_unique<InputRouter>(*director_, *app_, options_.overlay);
        app_->initGLContextAttrs();
        if (!app_->applicationDidFinishLaunching()) {
            log("web", "the game did not start");
            return false;
        }
        // Listeners come after a successful launch, so a start that fails earlier leaves no
        // callback pointing here.
        listen(canvas);
        if (const Scene* first = director_->runningScene()) renderer_->preload(*first);
        // The first frame at once, not an animation frame later.
        frame(emscripten_get_now());
        emscripten_request_animation_frame_loop(
            [](double now, void* self) -> EM_BOOL {
                // The loop goes on for as long as frame() returns EM_TRUE.
                return static_cast<WebRuntime*>(self)->frame(now);
            },
            this);
        return true;
    }

    std::string stateJson() const;
    void hold(bool held) { held_ = held; }
    void forgetTimes() { times_.clear(); }
    long long wholeRedrawDiffers() { return contextLost_ ? -1 : renderer_->wholeRedrawDiffers(); }
    // Moves the game on without drawing, whether or not the clock is held: 60 steps add one second
    // to clock_. Scene changes are noted after each step, so the scene's start time is exact to
    // one step. It stops early if the game ends.
    void step(int frames) {
        for (int k = 0; k < frames && !director_->hasEnded(); ++k) {
            director_->mainLoop(kStepSeconds);
            if (options_.overlay) options_.overlay->update(kStepSeconds);
            clock_ += kStepSeconds;
            noteScene();
        }
    }

  private:
    // The canvas' drawing buffer follows its shown size at the device's pixel ratio, but no
    // finer than the pictures' own pixels (drawn for the design size: more adds no detail, the
    // browser scales the canvas up), and coarser where the device cannot fill that many pixels
    // 60 times a second (FramePace).
    void resizeCanvas() {
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size(options_.canvas.c_str(), &cssW, &cssH);
        // At least one pixel, so a canvas with no size on the page does not lead to a division by
        // zero below.
        cssW_ = std::max(1.0, cssW);
        cssH_ = std::max(1.0, cssH);
        const GLView* view = director_ ? director_->view() : nullptr;
        const Size design = view ? view->designResolutionSize() : kDesignSize;
        const double device = std::max(1.0, emscripten_get_device_pixel_ratio());
        // For example, a design of 800 x 1200 shown at 400 x 600 CSS pixels has an art ratio of 2.
        // On a device with ratio 3 the ceiling is then 2 and the buffer 800 x 1200; one step down
        // of FramePace makes the ratio 1.6 and the buffer 640 x 960.
        const double art = std::max(double(design.width) / cssW_, double(design.height) / cssH_);
        pace_.setCeiling(std::min(device, art));
        pixelRatio_ = pace_.ratio();
        const int w = std::max(1, int(std::lround(cssW_ * pixelRatio_)));
        const int h = std::max(1, int(std::lround(cssH_ * pixelRatio_)));
        // Setting a canvas' size clears it even when the size is the same, and frames rely on the
        // picture kept from the one before, so it is set only on a real change.
        if (w != pixelsW_ || h != pixelsH_) {
            emscripten_set_canvas_element_size(options_.canvas.c_str(), w, h);
            pixelsW_ = w;
            pixelsH_ = h;
        }
    }

    // Takes the animation frame's time in milliseconds. EM_FALSE, given once the director has
    // ended, stops the loop for good; a frame that is merely skipped returns EM_TRUE so that the
    // next one still comes.
    EM_BOOL frame(double now) {
        if (director_->hasEnded()) return EM_FALSE;
        if (input_->inBackground() || !director_->isAnimating() || contextLost_) {
            // Forgets the last time, so the first frame after a pause has a step and a gap of zero
            // rather than the length of the pause.
            last_ = -1;
            return EM_TRUE;
        }
        // A frame 16 ms after the last steps 0.016 s; one 400 ms after it steps 0.1 s. The gap
        // below stays uncut, because FramePace and the statistics need the real distance.
        double dt = last_ < 0 ? 0.0 : std::clamp((now - last_) / 1000.0, 0.0, kMaxFrameSeconds);
        const double gap = last_ < 0 ? 0.0 : now - last_;
        last_ = now;
        // A held game is still run and drawn with a step of zero, so input and the picture stay
        // live while its clock stands still.
        if (held_) dt = 0.0;
        const double begin = emscripten_get_now();
        director_->mainLoop(dt);
        if (options_.overlay) options_.overlay->update(dt);
        // The step may have ended the game, in which case nothing more is drawn.
        if (director_->hasEnded()) return EM_FALSE;
        clock_ += dt;
        noteScene();
        // After the game's step and before drawing, so the view's frame size, the renderer and the
        // canvas agree on the same pixels for this frame.
        resizeCanvas();
        Size design = kDesignSize;
        if (GLView* view = director_->view()) {
            view->setFrameSize({float(pixelsW_), float(pixelsH_)});
            design = view->designResolutionSize();
        }
        renderer_->begin(pixelsW_, pixelsH_, design);
        // The game's own picture is skipped when the overlay hides all of it.
        if (!(options_.overlay && options_.overlay->coversWindow()))
            renderer_->drawFrame(*director_);
        if (options_.overlay) options_.overlay->draw(*renderer_);
        renderer_->finish();
        const double end = emscripten_get_now();
        if (firstFrameAt_ < 0) firstFrameAt_ = end;
        ++frames_;
        // A share of zero means that nothing had changed, so the last real value is kept for the
        // state report.
        if (renderer_->redrawnShare() > 0) lastRedrawn_ = renderer_->redrawnShare();
        record(float(end - begin), float(gap), float(renderer_->redrawnShare()));
        // Pictures going up or a new screen: what comes next says nothing of the buffer's size.
        if (renderer_.get() != pacedRenderer_ || renderer_->uploads() != pacedUploads_ ||
            director_->runningScene() != pacedScene_) {
            pacedRenderer_ = renderer_.get();
            pacedUploads_ = renderer_->uploads();
            pacedScene_ = director_->runningScene();
            pace_.wait(web::FramePace::kWindow);
        }
        // The gap runs from the start of the frame before to the start of this one, so it is
        // paired with that frame's work, and lastWork_ is updated afterwards. The result can be
        // ignored because resizeCanvas() reads the ratio on the next frame anyway.
        pace_.note(gap, lastWork_);
        lastWork_ = end - begin;
        return EM_TRUE;
    }

    void noteScene() {
        // Scenes are told apart by address. The start is taken from the game's clock, so a held
        // clock does not age the scene.
        if (director_->runningScene() == shownScene_) return;
        shownScene_ = director_->runningScene();
        sceneStart_ = clock_;
    }

    // Frames during a transition, or of a screen without a class name, go under "-", so they do
    // not blur the times of a named screen.
    void record(float work, float gap, float redrawn) {
        const std::string* cls =
            director_->transition() ? nullptr : screenClass(director_->activeScene());
        FrameTimes& t = times_[cls ? *cls : std::string("-")];
        // The first 4000 frames of a screen are kept and later ones dropped, a little over a
        // minute at 60 a second, until forgetTimes() clears them.
        if (t.work.size() >= kKeptFrames) return;
        t.work.push_back(work);
        t.redrawn.push_back(redrawn);
        if (gap > 0) t.gap.push_back(gap);
    }

    // A point of the canvas in CSS pixels -> view coordinates.
    Vec2 viewPoint(double x, double y) {
        // Events carry CSS pixels, so the canvas' CSS size is passed here and not the buffer's,
        // which changes with the pixel ratio.
        return input_->viewPoint({float(x), float(y)}, {float(cssW_), float(cssH_)});
    }

    void listen(const char* canvas) {
        // The handlers capture nothing, as they have to convert to plain C function pointers; the
        // runtime reaches them through the user data pointer.
        const auto touches = [](int type, const EmscriptenTouchEvent* e, void* self) -> EM_BOOL {
            auto& rt = *static_cast<WebRuntime*>(self);
            const TouchPhase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? TouchPhase::Began
                                     : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? TouchPhase::Moved
                                     : type == EMSCRIPTEN_EVENT_TOUCHEND  ? TouchPhase::Ended
                                                                          : TouchPhase::Cancelled;
            for (int k = 0; k < e->numTouches; ++k) {
                const EmscriptenTouchPoint& t = e->touches[k];
                // The list also holds fingers that are down but had no part in this event; passing
                // them on would repeat a phase for them.
                if (!t.isChanged) continue;
                rt.input_->finger(phase, std::int64_t(t.identifier),
                                  rt.viewPoint(double(t.targetX), double(t.targetY)));
            }
            // Taken here: no scrolling, no zoom and no mouse events made up from the touch.
            return EM_TRUE;
        };
        emscripten_set_touchstart_callback(canvas, this, EM_TRUE, touches);
        emscripten_set_touchmove_callback(canvas, this, EM_TRUE, touches);
        emscripten_set_touchend_callback(canvas, this, EM_TRUE, touches);
        emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, touches);

        const auto mouse = [](int type, const EmscriptenMouseEvent* e, void* self) -> EM_BOOL {
            auto& rt = *static_cast<WebRuntime*>(self);
            const Vec2 view = rt.viewPoint(double(e->targetX), double(e->targetY));
            if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && e->button == 0) rt.input_->mouseDown(view);
            if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) rt.input_->mouseMoved(view);
            if (type == EMSCRIPTEN_EVENT_MOUSEUP && e->button == 0) rt.input_->mouseUp(view);
            return EM_TRUE;
        };
        emscripten_set_mousedown_callback(canvas, this, EM_TRUE, mouse);
        emscripten_set_mousemove_callback(canvas, this, EM_TRUE, mouse);
        emscripten_set_mouseup_callback(canvas, this, EM_TRUE, mouse);
        // A button let go outside the canvas sends it no mouseup, so leaving the canvas ends the
        // press here. Losing the window's focus, below, is handled the same way.
        emscripten_set_mouseleave_callback(
            canvas, this, EM_TRUE, [](int, const EmscriptenMouseEvent*, void* self) -> EM_BOOL {
                static_cast<WebRuntime*>(self)->input_->mouseLost();
                return EM_FALSE;
            });
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE,
                                     [](int, const EmscriptenFocusEvent*, void* self) -> EM_BOOL {
                                         static_cast<WebRuntime*>(self)->input_->mouseLost();
                                         return EM_FALSE;
                                     });
        emscripten_set_keyup_callback(
            EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE,
            [](int, const EmscriptenKeyboardEvent* e, void* self) -> EM_BOOL {
                // Keys act on release. A key without an engine code returns EM_FALSE, which leaves
                // it to the browser.
                const int code = engineKeyCode(e->key);
                if (code == keycode::kNone) return EM_FALSE;
                static_cast<WebRuntime*>(self)->input_->keyReleased(code);
                return EM_TRUE;
            });
        // A lost context (the browser took the GPU back) draws nothing until it is restored;
        // then a new renderer uploads every picture again as it is drawn. The game meanwhile
        // stands still, as in the background.
        emscripten_set_webglcontextlost_callback(
            canvas, this, EM_TRUE, [](int, const void*, void* self) -> EM_BOOL {
                auto& rt = *static_cast<WebRuntime*>(self);
                log("web", "the page lost its drawing context; waiting for it to come back");
                rt.contextLost_ = true;
                rt.input_->cancelAllTouches();
                return EM_TRUE;  // asks the browser to restore it
            });
        emscripten_set_webglcontextrestored_callback(
            canvas, this, EM_TRUE, [](int, const void*, void* self) -> EM_BOOL {
                auto& rt = *static_cast<WebRuntime*>(self);
                emscripten_webgl_make_context_current(rt.gl_);
                // Built while the old renderer still exists, so the two addresses differ and
                // frame() notices the exchange. If it is not ready, contextLost_ stays set and the
                // game goes on standing still.
                auto renderer = std::make_unique<web::WebGLRenderer>();
                if (!renderer->ready()) return EM_FALSE;
                rt.renderer_ = std::move(renderer);
                rt.contextLost_ = false;
                log("web", "the drawing context is back");
                return EM_TRUE;
            });
        emscripten_set_visibilitychange_callback(
            this, EM_TRUE,
            [](int, const EmscriptenVisibilityChangeEvent* e, void* self) -> EM_BOOL {
                auto& rt = *static_cast<WebRuntime*>(self);
                if (e->hidden)
                    rt.input_->enterBackground();
                else
                    rt.input_->enterForeground();
                return EM_FALSE;
            });
    }

    std::unique_ptr<Application> app_;
    WebOptions options_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl_ = 0;
    bool contextLost_ = false;
    std::unique_ptr<web::WebGLRenderer> renderer_;
    std::unique_ptr<Director> director_;
    std::unique_ptr<InputRouter> input_;
    // The time of the last frame run, in milliseconds, or -1 when there is none to measure from.
    double last_ = -1;
    double cssW_ = 1, cssH_ = 1;
    int pixelsW_ = 0, pixelsH_ = 0;
    // When the first frame was finished, in milliseconds on the page's clock; -1 until then.
    double firstFrameAt_ = -1;
    // Frames drawn by the loop; those advanced through step() are not counted.
    std::uint64_t frames_ = 0;
    std::map<std::string, FrameTimes> times_;
    // The drawing buffer's pixels per CSS pixel, now and as the frames so far allow, and the
    // last frame's own work in milliseconds.
    web::FramePace pace_;
    double pixelRatio_ = 1.0;
    // The share of the buffer redrawn by the last frame that drew anything.
    double lastRedrawn_ = 1.0;
    double lastWork_ = 0;
    // The renderer, its uploads and the scene of the frame before, to tell pictures going up.
    const web::WebGLRenderer* pacedRenderer_ = nullptr;
    std::size_t pacedUploads_ = 0;
    const Scene* pacedScene_ = nullptr;
    // The game's clock (standing still while held), and when the running scene last changed
    // on it.
    double clock_ = 0;
    bool held_ = false;
    double sceneStart_ = 0;
    const Scene* shownScene_ = nullptr;
};

// Set once by runWeb and not freed, as the page's callbacks go on using it.
WebRuntime* gRuntime = nullptr;

std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string number(double v) {
    char buf[32];
    // JSON has no way to write infinity or NaN, so those become 0. Nine significant digits are
    // enough to give a float back exactly.
    std::snprintf(buf, sizeof buf, "%.9g", std::isfinite(v) ? v : 0.0);
    return buf;
}

// The mean, the 99th percentile and the worst of a list of times.
std::string summary(std::vector<float> v) {
    if (v.empty()) return "{\"count\":0}";
    // The list came by value, so sorting leaves the recorded order alone.
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (float x : v) sum += x;
    // Nearest rank, counted from zero: 150 values give ceil(148.5) - 1 = 148, the second largest,
    // and a single value gives index 0.
    const std::size_t p99 =
        std::min(v.size() - 1, std::size_t(std::ceil(0.99 * double(v.size()))) - 1);
    return "{\"count\":" + std::to_string(v.size()) +
           ",\"mean\":" + number(sum / double(v.size())) + ",\"p99\":" + number(v[p99]) +
           ",\"max\":" + number(v.back()) + "}";
}

// Builds the report as text, so commas are placed by hand: the two "first" flags put one before
// each entry but the first. It reads the values left by the last frame and changes nothing.
std::string WebRuntime::stateJson() const {
    const Scene* active = director_->activeScene();
    const std::string* cls = screenClass(active);
    std::string j = "{\"scene\":" + (cls ? quoted(*cls) : std::string("null"));
    j += ",\"transition\":" + std::string(director_->transition() ? "true" : "false");
    j += ",\"background\":" + std::string(input_->inBackground() ? "true" : "false");
    j += ",\"frames\":" + std::to_string(frames_);
    j += ",\"sceneTime\":" + number(clock_ - sceneStart_);
    j += ",\"firstFrameMs\":" + number(firstFrameAt_);
    j += ",\"canvas\":[" + std::to_string(pixelsW_) + "," + std::to_string(pixelsH_) + "]";
    j += ",\"pixelRatio\":" + number(pixelRatio_);
    j += ",\"textures\":" + std::to_string(renderer_->textures());
    j += ",\"drawCalls\":" + std::to_string(renderer_->drawCalls());
    j += ",\"quads\":" + std::to_string(renderer_->quads());
    j += ",\"overdraw\":" + number(renderer_->overdraw());
    j += ",\"redrawn\":" + number(lastRedrawn_);
    j += ",\"times\":{";
    bool firstScreen = true;
    for (const auto& [screen, t] : times_) {
        if (!firstScreen) j += ",";
        firstScreen = false;
        j += quoted(screen) + ":{\"work\":" + summary(t.work) + ",\"gap\":" + summary(t.gap) +
             ",\"redrawn\":" + summary(t.redrawn) + "}";
    }
    j += "},\"nodes\":[";
    bool firstNode = true;
    if (active) {
        // Hidden nodes are visited too and told apart by "shown". Kinds other than sprites and
        // buttons return before the comma is written, so they leave no gap in the list.
        forEachInDrawOrder(*active, HiddenNodes::Visit, [&](const Node& n, const Affine&) {
            std::string texture;
            if (n.kind() == NodeKind::Sprite) {
                texture = std::string(static_cast<const Sprite&>(n).textureFile());
            } else if (n.kind() == NodeKind::Button) {
                // kind() is what justifies the cast: a node that reported Button without being a
                // MenuItemImage would break it. A button without a normal picture is listed with a
                // null texture.
                const Texture* look = static_cast<const MenuItemImage&>(n).normalTexture();
                if (look) texture = look->name();
            } else {
                return;
            }
            const Rect b = n.worldBoundingBox();
            if (!firstNode) j += ",";
            firstNode = false;
            j += "{\"type\":\"" + std::string(n.kind() == NodeKind::Button ? "button" : "sprite") +
                 "\",\"texture\":" + (texture.empty() ? std::string("null") : quoted(texture)) +
                 ",\"shown\":" + (n.isShown() ? "true" : "false") +
                 ",\"opacity\":" + std::to_string(n.opacity()) +
                 ",\"w\":" + number(n.contentSize().width) +
                 ",\"h\":" + number(n.contentSize().height) + ",\"box\":[" + number(b.minX()) +
                 "," + number(b.minY()) + "," + number(b.maxX()) + "," + number(b.maxY()) + "]";
            if (n.kind() == NodeKind::Button) {
                j += std::string(",\"enabled\":") +
                     (static_cast<const MenuItemImage&>(n).isEnabled() ? "true" : "false");
            }
            j += "}";
        });
    }
    return j + "]}";
}

}  // namespace

bool runWeb(std::unique_ptr<Application> app, const WebOptions& options) {
    // One runtime per page: a second call, or one without an application, changes nothing and
    // returns false.
    if (gRuntime || !app) return false;
    // The page keeps it for as long as it is open.
    gRuntime = new WebRuntime(std::move(app), options);
    return gRuntime->start();
}

bool openInNewTab(const std::string& url) {
    // Only web addresses: anything else (a script, a file) could do more than show a page.
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    // Spaces, control characters, quotes and backslashes must be percent-encoded by the caller, or
    // the address is refused.
    const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '"' || c == '\\';
    });
    if (!web || !clean) {
        log("web", "refused to open a link that is not a web address");
        return false;
    }
    dw_open_tab(url.c_str());
    return true;
}

std::string webStateJson() {
    // "null" is valid JSON, so a caller can parse the answer before the game runs as well.
    return gRuntime ? gRuntime->stateJson() : std::string("null");
}

void holdWebClock(bool held) {
    if (gRuntime) gRuntime->hold(held);
}

void stepWebClock(int frames) {
    // Zero or negative counts do nothing.
    if (gRuntime && frames > 0) gRuntime->step(frames);
}

void forgetWebFrameTimes() {
    if (gRuntime) gRuntime->forgetTimes();
}

long long webWholeRedrawDiffers() {
    // -1 means that no comparison could be made: there is no runtime, or its drawing context is
    // lost.
    return gRuntime ? gRuntime->wholeRedrawDiffers() : -1;
}

}  // namespace engine
