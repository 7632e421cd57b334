#include "tools/monkey/soak.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/driver.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/texture.h"
#include "host/host_bridge.h"
#include "host/recording_host.h"
#include "scenes/screens.h"
#include "tools/monkey/monkey.h"

namespace dalewick::monkey {

namespace {

using Json = nlohmann::json;

// Checks in a row the clock may stand still before the run counts as stuck.
constexpr int kStillChecks = 1000;

// Checks a screen needs in each half before its counts are compared: a short visit may meet
// only a busy moment or only a quiet one.
constexpr std::size_t kChecksToCompare = 10;

// Frames the soak waits, a frame at a time, for a transition to end before it gives up.
constexpr int kBringBackFrames = 600;

// The class name of a known screen as the table holds it (so it outlives the state read), or
// empty.
std::string_view knownScreen(std::string_view name) {
    const ScreenEntry* e = findScreen(name);
    return e ? e->className : std::string_view();
}

// The screen the engine shows now, by the class of the scene's first child that names one.
std::string_view shownScreen() {
    const engine::Scene* scene = engine::director().activeScene();
    if (scene == nullptr) return {};
    for (const auto& child : scene->children())
        if (!child->className().empty()) return child->className();
    return {};
}

void keepMost(Counts& most, const Counts& c) {
    most.nodes = std::max(most.nodes, c.nodes);
    most.actions = std::max(most.actions, c.actions);
    most.listeners = std::max(most.listeners, c.listeners);
}

void keep(CountRange& range, const Counts& c) {
    if (range.checks++ == 0) {
        range.least = range.most = c;
        return;
    }
    keepMost(range.most, c);
    range.least.nodes = std::min(range.least.nodes, c.nodes);
    range.least.actions = std::min(range.least.actions, c.actions);
    range.least.listeners = std::min(range.least.listeners, c.listeners);
}

class SoakSession {
  public:
    explicit SoakSession(std::uint64_t seed) : driver_(options(seed)) {}

    // The reply of one command, or a fault when it is not ok.
    bool send(const std::string& line, Json* reply, std::string& fault) {
        const std::optional<std::string> text = driver_.handle(line);
        Json j = text ? Json::parse(*text, nullptr, false) : Json();
        if (!j.is_object() || !j.contains("ok") || !j["ok"].is_boolean()) {
            fault = "reply to \"" + line + "\" is not {\"ok\": ...}";
            return false;
        }
        if (reply) *reply = std::move(j);
        return true;
    }

    // Reads and checks the state, and drops the events the driver has kept since the last
    // read (they would otherwise pile up as the soak's own growth).
    bool check(Json& state, Counts& counts, std::string& fault) {
        Json reply;
        if (!send("state", &reply, fault) || !send("events", nullptr, fault)) return false;
        state = std::move(reply["state"]);
        counts.listeners = engine::director().eventDispatcher().listenerCount();
        if (fault = checkState(state, counts.listeners); !fault.empty()) return false;
        counts.nodes = state["nodes"].size();
        counts.actions = 0;
        for (const Json& n : state["nodes"]) counts.actions += n["actions"].get<std::size_t>();
        return true;
    }

  private:
    static DriverOptions options(std::uint64_t seed) {
        DriverOptions o;
        o.seed = std::uint32_t(seed);
        o.logToStderr = false;
        return o;
    }

    Driver driver_;
};

// Whether the game has left screen, or is on its way out: another screen shown, a transition
// running or a replacement asked for.
bool away(std::string_view screen) {
    engine::Director& d = engine::director();
    return d.hasPendingScene() || d.transition() != nullptr || shownScreen() != screen;
}

// Builds screen anew and shows it, as a visit from the map would, after the foreground and
// the end of any transition: the engine takes no replacement in the background or while a
// transition runs.
bool bringBack(SoakSession& session, std::string_view screen, std::string& fault) {
    engine::Director& d = engine::director();
    if (d.hasEnded()) {
        fault = "the game ended";
        return false;
    }
    if (!d.isAnimating() && !session.send("foreground", nullptr, fault)) return false;
    for (int i = 0; d.transition() != nullptr; ++i) {
        if (i == kBringBackFrames) {
            fault = "a transition still running after " + std::to_string(i) + " frames";
            return false;
        }
        if (!session.send("frames 1", nullptr, fault)) return false;
    }
    const ScreenEntry* entry = findScreen(screen);
    if (entry == nullptr || entry->createScene == nullptr) {
        fault = "no screen " + std::string(screen) + " to bring back";
        return false;
    }
    d.replaceScene(entry->createScene());
    if (!session.send("frames 1", nullptr, fault)) return false;
    // The screen may ask to leave in its first frame (the loading screen does when the host
    // says the advert is closed): it is shown, and leaves again with the stream.
    if (d.transition() != nullptr || shownScreen() != screen) {
        fault = "could not bring back " + std::string(screen);
        return false;
    }
    return true;
}

// Frames a long run of the stream's frames is cut into, so that a screen that leaves in the
// middle of one is back within a second.
constexpr std::uint64_t kFramesInOnePiece = 60;

// Sends one command of the stream, a long run of frames in pieces, bringing the screen back
// whenever the game has left it.
bool sendKeepingTo(SoakSession& session, const std::string& line, SoakRun& run) {
    std::uint64_t frames = 0;
    if (line.rfind("frames ", 0) == 0) frames = std::strtoull(line.c_str() + 7, nullptr, 10);
    std::vector<std::string> pieces;
    if (frames > kFramesInOnePiece) {
        for (; frames > 0; frames -= std::min(frames, kFramesInOnePiece))
            pieces.push_back("frames " + std::to_string(std::min(frames, kFramesInOnePiece)));
    } else {
        pieces.push_back(line);
    }
    for (const std::string& piece : pieces) {
        if (!session.send(piece, nullptr, run.fault)) return false;
        if (!away(run.screen)) continue;
        if (!bringBack(session, run.screen, run.fault)) return false;
        ++run.returns;
    }
    return true;
}

// The monkey reaches new screens at any hour, and the texture cache keeps each picture read
// (at most the pack): all of them read first, so that what grows after the warm-up is growth.
void readEveryPicture() {
    namespace fs = std::filesystem;
    engine::Director& d = engine::director();
    for (const std::string& folder : d.assets().searchPath()) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->is_regular_file(ec) && it->path().extension() == ".png")
                d.textureCache().textureForFile(fs::relative(it->path(), folder).generic_string());
        }
    }
}

// The recording host keeps a window of the latest calls, which a screen with few calls takes
// hours to fill: filled first with a question that changes nothing, so that it is not what
// grows after the warm-up.
void fillHostWindow() {
    for (std::size_t i = 0; i < ::host::RecordingHost::kKept; ++i) ::host::isInterstialClosed();
}

// The deepest call of a run may come hours in (a rare path through a screen), and the stack
// pages it reached stay resident: reached first, well below any call's depth, so that they are
// not what grows after the warm-up.
[[gnu::noinline]] void reachDownTheStack() {
    volatile char room[64 * 1024];
    for (std::size_t i = 0; i < sizeof room; i += 1024) room[i] = 0;
}

// Frames a screen built for a sample runs before its memory is read.
constexpr int kSampleAfterFrames = 60;

// Builds the soaked screen anew, runs it kSampleAfterFrames frames untouched and checks its
// state, read and dropped as at every other check. The host says the advert is still open
// meanwhile, or the loading screen would leave at once; its last answer stands again after.
bool sampleOnNewVisit(SoakSession& session, SoakRun& run) {
    const bool closed = ::host::isInterstialClosed().value_or(false);
    if (closed && !session.send("host interstitial-closed off", nullptr, run.fault)) return false;
    if (!bringBack(session, run.screen, run.fault)) return false;
    if (!session.send("frames " + std::to_string(kSampleAfterFrames), nullptr, run.fault))
        return false;
    if (away(run.screen)) {
        run.fault = "left " + std::string(run.screen) + " before its sample";
        return false;
    }
    Json state;
    Counts counts;
    if (!session.check(state, counts, run.fault)) return false;
    return !closed || session.send("host interstitial-closed on", nullptr, run.fault);
}

}  // namespace

std::size_t residentKiB() {
    malloc_trim(0);
    // Read into the stack: a stream's buffer taken from the heap would touch pages just handed
    // back, in whichever gap it lands, and be counted as the game's.
    char text[4096];
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t size = 0;
    for (ssize_t n;
         size < sizeof text - 1 && (n = read(fd, text + size, sizeof text - 1 - size)) > 0;)
        size += std::size_t(n);
    close(fd);
    text[size] = '\0';
    const char* found = std::strstr(text, "\nRssAnon:");
    return found ? std::strtoull(found + 10, nullptr, 10) : 0;
}

std::size_t heapKiB() {
    return mallinfo2().uordblks / 1024;
}

LiveBytes& liveBytes() {
    // Set up before any code runs and never torn down: operator new needs it throughout.
    static constinit LiveBytes live;
    return live;
}

SoakRun soak(const SoakOptions& options) {
    SoakRun run;
    run.monkey = options.monkey;
    reachDownTheStack();
    SoakSession session(options.seed);
    Commands commands(options.seed, options.screen);
    const std::uint64_t every = std::max<std::uint64_t>(options.sampleEvery, 1);
    const std::uint64_t half = every + (options.frames - std::min(options.frames, every)) / 2;
    if (!session.send(options.screen.empty() ? "start" : "start " + options.screen, nullptr,
                      run.fault)) {
        return run;
    }
    run.screen = knownScreen(shownScreen());
    if (options.monkey && run.screen.empty()) {
        run.fault = "start-up shows no known screen";
        return run;
    }
    if (options.monkey) {
        readEveryPicture();
        fillHostWindow();
    }
    // Room for every sample first, and the screen's place in each half, so that the soak's own
    // lists do not grow as it runs.
    run.samples.reserve(options.frames / every + 1);
    if (!run.screen.empty()) {
        const std::string name(run.screen);
        run.firstHalf[name];
        run.secondHalf[name];
        run.warmUpMost[name];
    }
    Json state;
    Counts counts;
    SoakSample sample;
    std::uint64_t frame = 0;
    std::uint64_t nextSample = every;
    int still = 0;
    while (true) {
        if (!session.check(state, counts, run.fault)) return run;
        const std::uint64_t before = frame;
        frame = state["frame"].get<std::uint64_t>();
        still = frame == before ? still + 1 : 0;
        if (still > kStillChecks) {
            run.fault = "the clock stood still at frame " + std::to_string(frame);
            return run;
        }
        keepMost(sample.most, counts);
        const std::string screen = state["scene"].get<std::string>();
        sample.screen = knownScreen(screen);
        if (frame > every) {
            keep((frame <= half ? run.firstHalf : run.secondHalf)[screen], counts);
        } else {
            keepMost(run.warmUpMost[screen], counts);
        }
        if (options.monkey) commands.look(state);
        // The soak's own copy of the state goes before memory is read: what is read is the game's.
        state = Json();
        if (frame >= nextSample) {
            if (options.monkey && options.sampleOnNewVisit && !sampleOnNewVisit(session, run))
                return run;
            sample.frame = frame;
            sample.residentKiB = residentKiB();
            sample.heapKiB = heapKiB();
            if (liveBytes().counted) sample.liveKiB = liveBytes().bytes / 1024;
            if (const auto* h = dynamic_cast<const ::host::RecordingHost*>(::host::backend()))
                sample.hostCalls = h->total();
            run.samples.push_back(sample);
            if (options.onSample) options.onSample(sample);
            sample = {};
            nextSample += every;
        }
        if (frame >= options.frames) break;
        const std::uint64_t left = std::min(options.frames, nextSample) - frame;
        if (options.monkey) {
            // A batch of the stream; its own frames carry the clock on. Whatever takes the game
            // off the screen, the screen is back before the next command and the next check.
            for (int i = 0; i < 50; ++i) {
                if (!sendKeepingTo(session, commands.next(), run)) return run;
            }
        } else {
            const std::uint64_t n =
                std::min(left, std::max<std::uint64_t>(options.idleCheckEvery, 1));
            if (!session.send("frames " + std::to_string(n), nullptr, run.fault)) return run;
        }
    }
    return run;
}

std::string notFlat(const SoakRun& run, double memoryTolerance) {
    if (!run.fault.empty()) return run.fault;
    if (run.samples.size() < 2) return "fewer than two samples";
    const double first = double(run.samples.front().residentKiB);
    const double last = double(run.samples.back().residentKiB);
    if (memoryTolerance >= 0 && first > 0 && std::abs(last - first) > memoryTolerance * first) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "memory %.0f KiB after the warm-up, %.0f KiB at the end",
                      first, last);
        return buf;
    }
    for (const auto& [screen, later] : run.secondHalf) {
        const auto found = run.firstHalf.find(screen);
        if (found == run.firstHalf.end()) continue;
        const CountRange& earlier = found->second;
        if (earlier.checks < kChecksToCompare || later.checks < kChecksToCompare) continue;
        const std::pair<const char*, std::size_t Counts::*> kinds[] = {
            {"nodes", &Counts::nodes},
            {"actions", &Counts::actions},
            {"listeners", &Counts::listeners}};
        for (const auto& [what, field] : kinds) {
            const std::size_t low = earlier.least.*field;
            std::size_t high = earlier.most.*field;
            if (const auto warm = run.warmUpMost.find(screen); warm != run.warmUpMost.end())
                high = std::max(high, warm->second.*field);
            // Under the monkey the nodes and actions follow the game's progress (a spray made,
            // an animation started): only a runaway counts there.
            const bool followsPlay = run.monkey && field != &Counts::listeners;
            if (later.least.*field > low && !followsPlay) {
                return screen + ": " + what + " never below " + std::to_string(later.least.*field) +
                       " in the second half, " + std::to_string(low) + " in the first";
            }
            if (later.most.*field > 2 * high) {
                return screen + ": " + what + " up to " + std::to_string(later.most.*field) +
                       " in the second half, at most " + std::to_string(high) + " before";
            }
        }
    }
    return {};
}

}  // namespace dalewick::monkey
