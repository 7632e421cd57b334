/*
 * Plays the game without a window from text commands, one to a line, and answers them in one-line
 * JSON. Driver::handle splits a line into words and Impl::run picks the method, which checks its
 * arguments, acts on the headless runtime and builds the reply. Meanwhile signals from the log,
 * the host, the sound and the director pass through record into one pending text, which the events
 * command hands out and empties. quit, host and set work at once; the commands that run or inspect
 * the game need start first. runDriver takes commands from a stream, and runScreenshot sends
 * start, wait and screenshot for a single picture.
 */
#include "app/driver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <istream>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "app/game_application.h"
#include "app/start_up.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/headless.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/numbers.h"
#include "engine/particles.h"
#include "engine/screenshot.h"
#include "engine/sprite.h"
#include "host/host_bridge.h"
#include "host/recording_host.h"
#include "scenes/screens.h"

namespace dalewick {

namespace {

using Json = nlohmann::ordered_json;

// The most frames one command may run: 10,000,000 / 60 is about 166,666.7 s of game time. The
// error texts in frames, wait and runScreenshot spell out 10000000 and 166666, so they must change
// along with this value.
constexpr std::uint64_t kMaxFrames = 10'000'000;

// ---- words and numbers ---------------------------------------------------------------------

bool isBlank(char c) {
    // Counting '\r' as blank lets a line ending in "\r\n" read like one ending in "\n", as
    // std::getline leaves the '\r' on it.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The words are views into line, so they hold only as long as its text does.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        // After trailing blanks i still equals start; without this test an empty word would be
        // added.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A whole number >= 0 written with digits only.
std::optional<std::uint64_t> parseWhole(std::string_view s) {
    if (!allDigits(s)) return std::nullopt;
    std::uint64_t v = 0;
    // A number too large for 64 bits is reported through ec and refused, not wrapped. Leading
    // zeros pass: "007" is 7.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// A whole number, optionally negative, that fits an int.
std::optional<int> parseInt(std::string_view s) {
    const std::string_view digits = (!s.empty() && s[0] == '-') ? s.substr(1) : s;
    if (!allDigits(digits)) return std::nullopt;
    int v = 0;
    // Reads s with its sign, so the range is checked on the signed value: with a 32-bit int
    // -2147483648 fits although 2147483648 does not.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// A decimal number: [-]digits[.digits] or [-].digits; finite.
std::optional<double> parseNumber(std::string_view s) {
    std::string_view body = (!s.empty() && s[0] == '-') ? s.substr(1) : s;
    // Without a dot, npos makes whole the entire body and leaves frac empty. "-.5" splits into ""
    // and "5" and passes, "." and "-" leave both parts empty and fail, and "1.2.3" fails because
    // frac is "2.3".
    const std::size_t dot = body.find('.');
    const std::string_view whole = body.substr(0, dot);
    const std::string_view frac =
        dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);
    if (!whole.empty() && !allDigits(whole)) return std::nullopt;
    if (!frac.empty() && !allDigits(frac)) return std::nullopt;
    if (whole.empty() && frac.empty()) return std::nullopt;
    // Just digits, one dot and a leading minus get this far, so "1e5", "inf" and "+1" are refused
    // whatever parseDecimal itself would accept.
    const std::optional<double> v = engine::parseDecimal(s);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// A number that must also fit a 32-bit float.
std::optional<float> parseFloat(std::string_view s) {
    const auto v = parseNumber(s);
    // The size is compared as a double before the cast, because converting a double outside the
    // float's range is undefined behaviour.
    if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max())) return std::nullopt;
    return float(*v);
}

// A 32-bit float as the JSON number with the fewest digits that reads back as the same float.
double f32(float v) {
    return engine::shortestDecimal(v);
}

// Frames of 1/60 s as seconds; dividing keeps whole seconds whole (36000 frames are 600 s).
double seconds(std::uint64_t frames) {
    return double(frames) / 60.0;
}

// Shortens text for an error message to 80 bytes and "..."; it adds no quote marks. The cut may
// fall inside a UTF-8 character, which dump then replaces.
std::string quoted(std::string_view s) {
    constexpr std::size_t kMax = 80;
    std::string out(s.substr(0, kMax));
    if (s.size() > kMax) out += "...";
    return out;
}

// An indent of -1 adds no line breaks and breaks inside strings are escaped, so a reply stays on
// one line and runDriver's reader can take line by line.
std::string dump(const Json& j) {
    // Text from the game or the command line may not be UTF-8; never let that throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// ordered_json keeps keys in the order they are added, so "ok" comes first in the replies built on
// this object.
Json ok() {
    return Json{{"ok", true}};
}

Json fail(std::string message) {
    return Json{{"ok", false}, {"error", std::move(message)}};
}

// ---- the scene graph as JSON ---------------------------------------------------------------

const char* typeName(engine::NodeKind kind) {
    switch (kind) {
        case engine::NodeKind::Scene:
            return "scene";
        case engine::NodeKind::Layer:
            return "layer";
        case engine::NodeKind::Sprite:
            return "sprite";
        case engine::NodeKind::Menu:
            return "menu";
        case engine::NodeKind::Button:
            return "button";
        case engine::NodeKind::Particles:
            return "particles";
        case engine::NodeKind::Node:
            break;
    }
    return "node";
}

// The class of a scene's screen: its first child that names one.
Json screenClass(const engine::Node* scene) {
    // Looks at direct children only. No scene, or no child with a class name, gives JSON null, so
    // callers may pass a null activeScene().
    if (scene == nullptr) return nullptr;
    for (const auto& child : scene->children())
        if (!child->className().empty()) return child->className();
    return nullptr;
}

Json box(const engine::Rect& r) {
    return Json::array({f32(r.minX()), f32(r.minY()), f32(r.maxX()), f32(r.maxY())});
}

// Adds n before its children, so a reader of the flat list meets a parent's entry before the
// entries that name it in "parent". It calls itself for each child, so the call depth is the depth
// of the tree.
void appendNode(const engine::Node& n, Json& nodes) {
    Json j;
    j["id"] = n.id();
    j["parent"] = n.parent() != nullptr ? Json(n.parent()->id()) : Json(nullptr);
    j["type"] = typeName(n.kind());
    if (!n.className().empty()) j["class"] = n.className();
    // These three keys are written for nodes of every kind, null where they do not apply, whereas
    // "class", "enabled" and "active" are left out where they do not apply.
    Json texture = nullptr, frame = nullptr, particles = nullptr;
    if (n.kind() == engine::NodeKind::Sprite) {
        // kind() alone decides the casts here and below, and nothing checks them at run time, so a
        // class may report one of these kinds only if it is, or derives from, the type cast to.
        const auto& sprite = static_cast<const engine::Sprite&>(n);
        if (!sprite.textureFile().empty()) texture = std::string(sprite.textureFile());
        if (sprite.spriteFrame() != nullptr) frame = sprite.spriteFrame()->name;
    } else if (n.kind() == engine::NodeKind::Button) {
        const auto& button = static_cast<const engine::MenuItemImage&>(n);
        if (button.normalTexture() != nullptr) texture = button.normalTexture()->name();
    } else if (n.kind() == engine::NodeKind::Particles) {
        particles = static_cast<const engine::ParticleSystem&>(n).file();
    }
    j["texture"] = std::move(texture);
    j["frame"] = std::move(frame);
    j["particles"] = std::move(particles);
    const engine::Vec2 p = n.position();
    const engine::Vec2 a = n.anchorPoint();
    const engine::Size size = n.contentSize();
    // The anchor is a fraction of the size, so it is scaled to a local point before the
    // conversion: a size of 100 by 40 with anchor (0.5, 0.5) gives (50, 20).
    const engine::Vec2 w = n.convertToWorldSpace({a.x * size.width, a.y * size.height});
    j["x"] = f32(p.x);
    j["y"] = f32(p.y);
    j["wx"] = f32(w.x);
    j["wy"] = f32(w.y);
    j["ax"] = f32(a.x);
    j["ay"] = f32(a.y);
    j["sx"] = f32(n.scaleX());
    j["sy"] = f32(n.scaleY());
    j["rotation"] = f32(n.rotation());
    j["opacity"] = n.opacity();
    j["visible"] = n.isVisible();
    j["shown"] = n.isShown();
    j["z"] = n.localZOrder();
    j["tag"] = n.tag();
    j["w"] = f32(size.width);
    j["h"] = f32(size.height);
    j["box"] = box(n.worldBoundingBox());
    j["flipX"] = n.isFlippedX();
    j["actions"] = n.numberOfRunningActions();
    if (n.kind() == engine::NodeKind::Button)
        j["enabled"] = static_cast<const engine::MenuItemImage&>(n).isEnabled();
    if (n.kind() == engine::NodeKind::Particles)
        j["active"] = static_cast<const engine::ParticleSystem&>(n).isActive();
    nodes.push_back(std::move(j));
    for (const auto& child : n.children()) appendNode(*child, nodes);
}

Json flagsJson() {
    Json flags = Json::object();
    // Reads the game's variables in place through untyped pointers, so type must name the
    // variable's real type. A new Type needs a case both here and in setFlag.
    for (const FlagEntry& flag : progressFlags()) {
        const std::string name(flag.name);
        switch (flag.type) {
            case FlagEntry::Type::Bool:
                flags[name] = *static_cast<bool*>(flag.value);
                break;
            case FlagEntry::Type::Float:
                flags[name] = f32(*static_cast<float*>(flag.value));
                break;
            case FlagEntry::Type::Int:
                flags[name] = *static_cast<int*>(flag.value);
                break;
        }
    }
    return flags;
}

}  // namespace

// ---- the driver ------------------------------------------------------------------------------

struct Driver::Impl {
    explicit Impl(const DriverOptions& options);
    ~Impl();

    Json run(const std::vector<std::string_view>& words, std::string_view line);
    Json start(const std::vector<std::string_view>& words);
    Json frames(const std::vector<std::string_view>& words);
    Json wait(const std::vector<std::string_view>& words);
    Json touch(const std::vector<std::string_view>& words, engine::TouchPhase phase);
    Json key(const std::vector<std::string_view>& words);
    Json hostCommand(const std::vector<std::string_view>& words);
    Json setFlag(const std::vector<std::string_view>& words);
    Json state();
    Json events();
    Json screenshot(std::string_view path);

    Json timeReply() {
        Json j = ok();
        j["time"] = seconds(runtime->frames());
        return j;
    }
    void record(Json fields);
    // Runs n frames with inFrame set, which record uses to date events. The guard clears it even
    // if a frame throws: handle catches the exception and the driver goes on, and a flag left set
    // would date later events one frame too late.
    void runFrames(std::uint64_t n) {
        struct InFrame {
            bool& flag;
            ~InFrame() { flag = false; }
        } guard{inFrame};
        inFrame = true;
        runtime->runFrames(n);
    }

    // The ids are kept because the log and host signals are reached through free functions, not
    // the runtime. Their handlers hold this, so the destructor must disconnect them.
    std::uint64_t logConnection = 0;
    std::uint64_t hostConnection = 0;
    std::unique_ptr<GameApplication> app;  // outlives the runtime's teardown of its scenes
    std::unique_ptr<engine::HeadlessRuntime> runtime;
    // Not owned: the recording host belongs to the backend slot once setBackend has taken it.
    host::RecordingHost* host = nullptr;
    // The events since the last read, as the text of a JSON array not yet closed: one block,
    // where a list of events would leave many small ones among the game's own until read.
    std::string pending = "[";
    // Set only after launch has returned, so a start that throws leaves the commands that need a
    // running game refused.
    bool started = false;
    bool quit = false;
    bool inFrame = false;
};

Driver::Impl::Impl(const DriverOptions& options) {
    // The flags live outside this object, so without the reset a second Driver in the process
    // would begin with the values the first one left.
    resetProgressFlags();
    // Connected before the runtime is made, so log lines written while it is built are caught too;
    // record then finds no runtime and dates them frame 0.
    logConnection =
        engine::logSignal().connect([this](std::string_view tag, std::string_view text) {
            record(Json{{"type", "log"}, {"tag", tag}, {"text", text}});
        });
    engine::HeadlessOptions headless;
    headless.assetFolders = assetSearchPath(options.assets);
    headless.seed = options.seed;
    headless.logToStderr = options.logToStderr;
    runtime = std::make_unique<engine::HeadlessRuntime>(std::move(headless));

    auto recording = std::make_unique<host::RecordingHost>();
    host = recording.get();
    host::setBackend(std::move(recording));
    hostConnection = host::calls().connect([this](const host::HostCall& c) {
        Json j{{"type", "host"}, {"call", c.name}};
        // "arg" appears for openURL alone, and "result" is left out, not null, when the call has
        // none.
        if (c.name == host::kOpenURL.name) j["arg"] = c.arg;
        if (c.result) j["result"] = *c.result;
        j["found"] = c.found;
        record(std::move(j));
    });

    engine::Director& director = runtime->director();
    // Sounds and music share this signal. Both have an op written as "play", so a reader must look
    // at "type" and "op" together.
    director.audio().events.connect([this](const engine::SoundEvent& e) {
        using Op = engine::SoundEvent::Op;
        switch (e.op) {
            case Op::Play:
                record(Json{{"type", "sound"},
                            {"op", "play"},
                            {"file", e.file},
                            {"loop", e.loop},
                            {"pitch", f32(e.pitch)},
                            {"pan", f32(e.pan)},
                            {"gain", f32(e.gain)},
                            {"id", e.id}});
                break;
            case Op::Stop:
                record(Json{{"type", "sound"}, {"op", "stop"}, {"id", e.id}});
                break;
            case Op::StopAll:
                record(Json{{"type", "sound"}, {"op", "stopAll"}});
                break;
            case Op::MusicPlay:
                record(Json{{"type", "music"}, {"op", "play"}, {"file", e.file}, {"loop", e.loop}});
                break;
            case Op::MusicVolume:
                record(Json{{"type", "music"}, {"op", "volume"}, {"volume", f32(e.volume)}});
                break;
        }
    });
    director.replaceRequested.connect(
        [this](const engine::Scene& scene, engine::TransitionKind kind, float duration) {
            record(Json{{"type", "replace"},
                        {"to", screenClass(&scene)},
                        {"transition", std::string(engine::transitionKindName(kind))},
                        {"duration", f32(duration)}});
        });
    director.paused.connect([this] { record(Json{{"type", "pause"}}); });
    director.resumed.connect([this] { record(Json{{"type", "resume"}}); });
    director.ended.connect([this] { record(Json{{"type", "end"}}); });
}

Driver::Impl::~Impl() {
    // The runtime goes first, then the app, while the log and host handlers are connected and the
    // recording host is in place, so what the teardown logs or calls still has somewhere to go.
    // reset() empties the pointer before it destroys the runtime, so record dates such events
    // frame 0. The handlers come off after that.
    runtime.reset();
    app.reset();
    host::calls().disconnect(hostConnection);
    host::setBackend(nullptr);
    engine::logSignal().disconnect(logConnection);
    setFirstScene(nullptr);
}

// Room made for the events' text at the first event after a read: a few dozen events.
constexpr std::size_t kEventTextFirst = 4096;

// Adds one event to pending, time and frame first, then the fields in their order. After 60
// finished frames an event inside the next frame gets frame 61, while one caused by a command
// between frames gets 60, which is 1 s.
void Driver::Impl::record(Json fields) {
    // Inside a frame the runtime has not counted it yet; between frames events belong to the
    // frame just run.
    const std::uint64_t frame = runtime ? runtime->frames() + (inFrame ? 1 : 0) : 0;
    Json j{{"time", seconds(frame)}, {"frame", frame}};
    for (auto& [k, v] : fields.items()) j[k] = std::move(v);
    // Right after a read pending is just "[", so the first event takes no comma and makes room
    // instead.
    if (pending.size() > 1)
        pending += ',';
    else
        pending.reserve(kEventTextFirst);
    // The replacing of bad UTF-8 in dump matters here too, since events() parses this text again.
    pending += dump(j);
}

Json Driver::Impl::run(const std::vector<std::string_view>& words, std::string_view line) {
    const std::string_view cmd = words[0];
    const std::size_t args = words.size() - 1;
    auto noArgs = [&](Json (Impl::*fn)()) -> Json {
        if (args != 0) return fail(std::string(cmd) + " takes no arguments");
        return (this->*fn)();
    };

    if (cmd == "quit") {
        if (args != 0) return fail("quit takes no arguments");
        quit = true;
        return ok();
    }
    if (cmd == "host") return hostCommand(words);
    if (cmd == "set") return setFlag(words);

    static constexpr std::string_view kAfterStart[] = {
        "frames", "wait",  "down",   "move",       "up",         "cancel",
        "key",    "state", "events", "background", "foreground", "screenshot",
    };
    // The name is checked before started, so a misspelt command is reported as unknown even before
    // start. A new command that needs start must go into kAfterStart and into the chain below:
    // missing from the list it is refused here, and missing from the chain it would fall through
    // to screenshot, which takes whatever is left.
    bool known = cmd == "start";
    for (std::string_view k : kAfterStart) known = known || cmd == k;
    if (!known) return fail("unknown command: " + quoted(cmd));
    if (cmd == "start") return start(words);
    if (!started) return fail(std::string(cmd) + " needs start first");

    if (cmd == "frames") return frames(words);
    if (cmd == "wait") return wait(words);
    if (cmd == "down") return touch(words, engine::TouchPhase::Began);
    if (cmd == "move") return touch(words, engine::TouchPhase::Moved);
    if (cmd == "up") return touch(words, engine::TouchPhase::Ended);
    if (cmd == "cancel") return touch(words, engine::TouchPhase::Cancelled);
    if (cmd == "key") return key(words);
    if (cmd == "state") return noArgs(&Impl::state);
    if (cmd == "events") return noArgs(&Impl::events);
    if (cmd == "background" || cmd == "foreground") {
        if (args != 0) return fail(std::string(cmd) + " takes no arguments");
        if (cmd == "background")
            runtime->enterBackground();
        else
            runtime->enterForeground();
        return ok();
    }
    // screenshot: the rest of the line is the path, blanks included.
    const std::size_t at = line.find(cmd) + cmd.size();
    return screenshot(trim(line.substr(at)));
}

Json Driver::Impl::start(const std::vector<std::string_view>& words) {
    if (started) return fail("already started");
    if (words.size() > 2) return fail("start takes at most one screen class");
    SceneFactory factory = nullptr;
    if (words.size() == 2) {
        const ScreenEntry* entry = findScreen(words[1]);
        if (entry == nullptr) return fail("no such screen: " + quoted(words[1]));
        if (entry->createScene == nullptr) return fail("screen not built yet: " + quoted(words[1]));
        factory = entry->createScene;
    }
    // The factory is in place while the game is created and launched and is taken back straight
    // after, so it does not carry over to a game made later in the process. With no class named it
    // is null throughout.
    setFirstScene(factory);
    app = nativeInit();
    runtime->launch(*app);
    setFirstScene(nullptr);
    started = true;
    Json j = ok();
    j["scene"] = screenClass(runtime->director().activeScene());
    return j;
}

Json Driver::Impl::frames(const std::vector<std::string_view>& words) {
    if (words.size() != 2) return fail("frames takes one count N");
    const auto n = parseWhole(words[1]);
    if (!n || *n < 1 || *n > kMaxFrames)
        return fail("frames: N must be a whole number from 1 to 10000000");
    runFrames(*n);
    return timeReply();
}

Json Driver::Impl::wait(const std::vector<std::string_view>& words) {
    if (words.size() != 2) return fail("wait takes one duration S");
    const auto s = parseNumber(words[1]);
    constexpr double kMaxSeconds = double(kMaxFrames) * engine::kFrameSeconds;
    if (!s || *s < 0 || *s > kMaxSeconds)
        return fail("wait: S must be a number of seconds from 0 to 166666");
    // The smallest whole number of frames covering S; a hair of slack so that 0.05 s is 3
    // frames and not 4 because of binary fractions.
    const auto n = std::uint64_t(std::ceil(*s * 60.0 - 1e-9));
    if (n > 0) runFrames(n);
    return timeReply();
}

// Serves down, move, up and cancel, which differ only in phase; words[0] puts the right command
// name into the errors.
Json Driver::Impl::touch(const std::vector<std::string_view>& words, engine::TouchPhase phase) {
    const std::string cmd(words[0]);
    if (words.size() < 3 || words.size() > 4) return fail(cmd + " takes X Y [ID]");
    const auto x = parseFloat(words[1]);
    const auto y = parseFloat(words[2]);
    if (!x || !y) return fail(cmd + ": X and Y must be numbers");
    int id = 0;
    if (words.size() == 4) {
        const auto parsed = parseWhole(words[3]);
        if (!parsed || *parsed > std::uint64_t(std::numeric_limits<int>::max()))
            return fail(cmd + ": ID must be a whole number from 0");
        id = int(*parsed);
    }
    // Touches are told apart by ID: a second "down 10 20" is refused while ID 0 is held, but "down
    // 10 20 1" adds another finger. Testing here lets the reply name the broken rule; the runtime
    // can still refuse the touch below.
    const bool isDown = runtime->director().eventDispatcher().isDown(id);
    if (phase == engine::TouchPhase::Began && isDown)
        return fail("touch " + std::to_string(id) + " is already down");
    if (phase != engine::TouchPhase::Began && !isDown)
        return fail("touch " + std::to_string(id) + " is not down");
    if (!runtime->touch(phase, {*x, *y}, id))
        return fail("touch " + std::to_string(id) + " was refused");
    return ok();
}

Json Driver::Impl::key(const std::vector<std::string_view>& words) {
    if (words.size() != 2) return fail("key takes one key code");
    const auto code = parseInt(words[1]);
    if (!code) return fail("key: CODE must be a whole number");
    // Only the release of a key is sent; no command stands for the press. Negative codes are
    // passed on as well.
    runtime->keyReleased(*code);
    return ok();
}

// Works before start, as the constructor has already installed the recording host, so a script can
// set the host up before the game is launched.
Json Driver::Impl::hostCommand(const std::vector<std::string_view>& words) {
    if (words.size() == 3 && words[1] == "interstitial-closed") {
        if (words[2] != "on" && words[2] != "off")
            return fail("host interstitial-closed takes on or off");
        host->setInterstitialClosed(words[2] == "on");
        return ok();
    }
    if (words.size() == 3 && (words[1] == "missing" || words[1] == "present")) {
        if (!host->setMissing(words[2], words[1] == "missing"))
            return fail("no such host method: " + quoted(words[2]));
        return ok();
    }
    return fail("host takes interstitial-closed on|off, missing NAME or present NAME");
}

// Writes straight into the game's variable, before start or between frames. The value is parsed in
// full before the assignment, so a refused one leaves the flag as it was. A Bool takes just "true"
// or "false", not 1 or 0.
Json Driver::Impl::setFlag(const std::vector<std::string_view>& words) {
    if (words.size() != 3) return fail("set takes FLAG VALUE");
    for (const FlagEntry& flag : progressFlags()) {
        if (flag.name != words[1]) continue;
        const std::string_view value = words[2];
        switch (flag.type) {
            case FlagEntry::Type::Bool:
                if (value != "true" && value != "false")
                    return fail("set: " + std::string(flag.name) + " takes true or false");
                *static_cast<bool*>(flag.value) = value == "true";
                return ok();
            case FlagEntry::Type::Float:
                if (const auto f = parseFloat(value)) {
                    *static_cast<float*>(flag.value) = *f;
                    return ok();
                }
                return fail("set: " + std::string(flag.name) + " takes a number");
            case FlagEntry::Type::Int:
                if (const auto i = parseInt(value)) {
                    *static_cast<int*>(flag.value) = *i;
                    return ok();
                }
                return fail("set: " + std::string(flag.name) + " takes a whole number");
        }
    }
    return fail("no such flag: " + quoted(words[1]));
}

Json Driver::Impl::state() {
    engine::Director& director = runtime->director();
    engine::Scene* active = director.activeScene();
    Json s;
    s["time"] = seconds(runtime->frames());
    s["frame"] = runtime->frames();
    s["scene"] = screenClass(active);
    if (const engine::TransitionState* t = director.transition()) {
        s["transition"] = Json{{"kind", std::string(engine::transitionKindName(t->kind))},
                               {"duration", f32(t->duration)},
                               {"to", screenClass(t->to)}};
    } else {
        s["transition"] = nullptr;
    }
    s["paused"] = director.isPaused();
    s["background"] = runtime->inBackground();
    s["flags"] = flagsJson();
    // Without an active scene "nodes" is an empty array and "scene" is null; the keys stay, so a
    // reader need not test for them.
    Json nodes = Json::array();
    if (active != nullptr) appendNode(*active, nodes);
    s["nodes"] = std::move(nodes);
    Json j = ok();
    j["state"] = std::move(s);
    return j;
}

// Hands out the events since the last call and starts the text anew. With none recorded, "["
// closes to "[]", an empty array. record tells the first event by pending being back at exactly
// "[".
Json Driver::Impl::events() {
    Json j = ok();
    pending += ']';
    j["events"] = Json::parse(pending);
    // Let go of, not kept at the largest size a run of frames between two reads grew it to.
    std::string("[").swap(pending);
    return j;
}

Json Driver::Impl::screenshot(std::string_view path) {
    if (path.empty()) return fail("screenshot takes a PATH");
    std::string error;
    const std::string file(path);
    // runScreenshot strips the exact words "screenshot failed: " from this message, so the two
    // must change together.
    if (!engine::saveScreenshot(file, error)) return fail("screenshot failed: " + error);
    Json j = ok();
    j["path"] = file;
    return j;
}

Driver::Driver(DriverOptions options) : impl_(std::make_unique<Impl>(options)) {}

// Defaulted here, where Impl is a complete type, as deleting it requires.
Driver::~Driver() = default;

bool Driver::quitRequested() const {
    return impl_->quit;
}

// No value means that the line asks for nothing, being blank or a comment starting with '#', so no
// reply is due, even after quit. Other lines get one reply.
std::optional<std::string> Driver::handle(std::string_view line) {
    const std::vector<std::string_view> words = splitWords(line);
    if (words.empty() || words[0].front() == '#') return std::nullopt;
    try {
        if (impl_->quit) return dump(fail("the driver has quit"));
        // An exception from a command becomes an error reply and the driver goes on; what the
        // command did before it threw is not undone.
        return dump(impl_->run(words, line));
    } catch (const std::exception& e) {
        return dump(fail(std::string("internal error: ") + e.what()));
    } catch (...) {
        return dump(fail("internal error"));
    }
}

// quit is tested before the read, so no line after it is taken from in. The result is 0 even when
// commands failed, as their errors are in the replies.
int runDriver(std::istream& in, std::ostream& out, const DriverOptions& options) {
    Driver driver(options);
    std::string line;
    while (!driver.quitRequested() && std::getline(in, line)) {
        if (auto reply = driver.handle(line)) {
            out << *reply << '\n';
            // The other side may wait for this reply before it sends its next command, so the
            // reply must not linger in the buffer.
            out.flush();
            if (!out) break;  // nobody is reading any more
        }
    }
    return 0;
}

// Returns 0 on success, 1 when a step fails and 2 for a bad screen or time, which is found before
// a Driver is built.
int runScreenshot(const DriverOptions& options, const std::optional<std::string>& scene,
                  std::string_view after, const std::string& file, std::ostream& err) {
    // The arguments are checked here, so every message speaks of the command line's options.
    if (scene) {
        const ScreenEntry* entry = findScreen(*scene);
        if (entry == nullptr || entry->createScene == nullptr) {
            err << "dalewick: --scene: "
                << (entry ? "'" + *scene + "' is not built yet"
                          : "no screen named '" + *scene + "'")
                << "; the screens are:";
            for (const ScreenEntry& s : screens()) {
                if (s.createScene != nullptr) err << " " << s.className;
            }
            err << "\n";
            return 2;
        }
    }
    constexpr double kMaxSeconds = double(kMaxFrames) * engine::kFrameSeconds;
    // The number serves for the check alone. The text goes on to the wait command, which reads it
    // with the same parseNumber and limit; a text that passes holds no blanks, so it stays one
    // word there.
    const std::optional<double> seconds = parseNumber(after);
    if (!seconds || *seconds < 0 || *seconds > kMaxSeconds) {
        err << "dalewick: --after takes a number of seconds from 0 to 166666, not '" << after
            << "'\n";
        return 2;
    }
    Driver driver(options);
    // The same road as the driver's commands, so a screenshot shows what a script would see.
    auto step = [&](const std::string& command) {
        // No reply stands in as "{}" and unreadable text parses to a discarded value without
        // throwing, so both end in the plain "failed".
        const Json reply = Json::parse(driver.handle(command).value_or("{}"), nullptr, false);
        if (reply.is_object() && reply.value("ok", false)) return true;
        std::string error =
            reply.is_object() ? reply.value("error", std::string("failed")) : "failed";
        constexpr std::string_view kDriverWords = "screenshot failed: ";
        // The line printed below already names --screenshot, so "screenshot failed: X" comes out
        // as "dalewick: --screenshot: X".
        if (error.starts_with(kDriverWords)) error.erase(0, kDriverWords.size());
        err << "dalewick: --screenshot: " << error << "\n";
        return false;
    };
    if (!step(scene ? "start " + *scene : std::string("start"))) return 1;
    if (!step("wait " + std::string(after))) return 1;
    // file may hold blanks, since the command takes the rest of its line as the path, but blanks
    // at its ends are trimmed away.
    if (!step("screenshot " + file)) return 1;
    return 0;
}

}  // namespace dalewick
