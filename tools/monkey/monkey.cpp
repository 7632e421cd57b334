/*
 * Drives the game through its text driver with seeded random commands and reports the first reply
 * or state that breaks a rule. Generator turns dice rolls into command lines, aiming at boxes
 * learnt from the last state. Session sends each line to its own driver, judges the reply, and
 * passes the state it reads to checkState. runStream alternates a check, a look and a batch of
 * commands until a fault or the command limit. A recorded list can then be run again with replay,
 * cut down with shrink and printed with reproducer.
 */
#include "tools/monkey/monkey.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_set>

#include "app/driver.h"
#include "engine/director.h"
#include "engine/events.h"
#include "scenes/screens.h"

namespace dalewick::monkey {

namespace {

using Json = nlohmann::json;

// A command that runs longer than this (seconds) counts as a hang.
constexpr double kHangSeconds = 30.0;

// One of these is picked by index for "host missing" and "host present". Adding or removing an
// entry changes which name a given seed picks.
constexpr const char* kHostMethods[] = {
    "showAddBanner",         "hideAddBanner",      "showExitDialogue", "requestNewInterstitial",
    "showAdmobInterstitial", "isInterstialClosed", "openURL"};

// Random numbers from the raw 64-bit generator only: the standard distributions differ
// between libraries, and a seed must give the same stream everywhere.
class Dice {
  public:
    explicit Dice(std::uint64_t seed) : gen_(seed) {}
    // An empty range gives 0 without drawing, so the stream does not move on.
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : gen_() % n; }
    // Both ends can come up: between(1, 5) adds 0 to 4 to 1. hi must not be less than lo.
    int between(int lo, int hi) { return lo + int(below(std::uint64_t(hi - lo + 1))); }
    // The top 53 bits are as many as a double holds exactly, so the result runs from 0 up to but
    // not including 1. That makes chance(0) never true and chance(1) always true.
    double unit() { return double(gen_() >> 11) * 0x1.0p-53; }
    double in(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(double p) { return unit() < p; }

  private:
    std::mt19937_64 gen_;
};

// Two opposite corners in the order of the state's box array, x0 and y0 being the lower values.
struct Box {
    double x0, y0, x1, y1;
};

// A finger's plan: down at one place, a few moves towards another, then up or cancel.
struct Finger {
    int id = 0;
    // x and y are where the finger is now, tx and ty where it is heading.
    double x = 0, y = 0, tx = 0, ty = 0;
    int stepsLeft = 0;
};

// Two decimals go into the command text, and that text is what gets sent and recorded, so a replay
// repeats the same rounded values. The finger's own position keeps its full precision.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

// Sits outside the unnamed namespace because the header declares it for the pointer in Commands.
// It keeps its own idea of which fingers are down and gets nothing back from the driver except
// through look.
class Generator {
  public:
    // Seed and screen name are mixed, so the same seed gives different streams on different
    // screens.
    Generator(std::uint64_t seed, std::string screen)
        : dice_(seed * 0x9e3779b97f4a7c15ull ^ std::hash<std::string>{}(screen)) {}

    // Learns where the shown things are, so that taps and drags find buttons and tools.
    void look(const Json& state) {
        targets_.clear();
        for (const Json& n : state["nodes"]) {
            if (!n.value("shown", false) || n["type"] == "scene" || n["type"] == "layer") continue;
            const Json& b = n["box"];
            // The loops that feed this run checkState first, which has already proved all four
            // entries to be finite numbers.
            if (!b.is_array() || b.size() != 4 || !b[0].is_number()) continue;
            Box box{b[0].get<double>(), b[1].get<double>(), b[2].get<double>(), b[3].get<double>()};
            // Boxes under one unit wide or high, or more than 2000 wide, are no use as targets.
            if (box.x1 - box.x0 < 1 || box.y1 - box.y0 < 1 || box.x1 - box.x0 > 2000) continue;
            targets_.push_back(box);
        }
    }

    // One roll picks the kind of command against rising limits, so each share is the gap to the
    // limit before: 0.85 to 0.855 gives long runs half a percent of the time. Those 600 to 3600
    // frames are 10 to 60 seconds of game time at 60 frames a second. The tests must stay in
    // rising order, and any change to the draws shifts everything later in the stream.
    std::string next() {
        const double r = dice_.unit();
        if (r < 0.60) return touch();
        if (r < 0.80) return "frames " + std::to_string(dice_.between(1, 5));
        if (r < 0.85) return "frames " + std::to_string(dice_.between(30, 240));
        if (r < 0.855) return "frames " + std::to_string(dice_.between(600, 3600));
        if (r < 0.87) return "wait " + number(dice_.in(0, 2));
        if (r < 0.90) return "key 6";
        if (r < 0.91) return "key " + std::to_string(dice_.between(0, 200));
        if (r < 0.935) return dice_.chance(0.5) ? "background" : "foreground";
        if (r < 0.95)
            return std::string("host interstitial-closed ") + (dice_.chance(0.5) ? "on" : "off");
        if (r < 0.965) {
            return std::string("host ") + (dice_.chance(0.5) ? "missing " : "present ") +
                   kHostMethods[dice_.below(std::size(kHostMethods))];
        }
        if (r < 0.975) return setFlag();
        return "frames 1";
    }

  private:
    // Just over half the points fall inside a known box. With no boxes known, that share goes to
    // the 960 by 640 area instead. The last tenth reaches 300 units beyond each edge, hence 1260
    // and 940.
    std::pair<double, double> point() {
        const double r = dice_.unit();
        if (r < 0.55 && !targets_.empty()) {
            const Box& b = targets_[dice_.below(targets_.size())];
            // Braces fix the order of the two draws, x before y; plain function arguments would
            // leave it to the compiler.
            return {dice_.in(b.x0, b.x1), dice_.in(b.y0, b.y1)};
        }
        if (r < 0.9) return {dice_.in(0, 960), dice_.in(0, 640)};
        return {dice_.in(-300, 1260), dice_.in(-300, 940)};
    }

    std::string at(const char* phase, double x, double y, int id) {
        return std::string(phase) + " " + number(x) + " " + number(y) + " " + std::to_string(id);
    }

    std::string touch() {
        // Now and then a phase for any finger, down or not: every order must be taken.
        if (dice_.chance(0.08)) {
            static constexpr const char* kPhases[] = {"down", "move", "up", "cancel"};
            const auto [x, y] = point();
            return at(kPhases[dice_.below(4)], x, y, dice_.between(0, 6));
        }
        // With no finger planned one always goes down; with one or two, another joins 15 times in
        // 100; three is the most.
        if (fingers_.empty() || (fingers_.size() < 3 && dice_.chance(0.15))) {
            int id = dice_.between(0, 4);
            // An id already in the plan moves some finger instead, which keeps the ids in fingers_
            // distinct.
            for (const Finger& f : fingers_)
                if (f.id == id) return moveOne();
            Finger f;
            f.id = id;
            std::tie(f.x, f.y) = point();
            std::tie(f.tx, f.ty) = point();
            // Zero steps make a tap: the finger's next planned event is already its up or cancel.
            f.stepsLeft = dice_.between(0, 12);
            fingers_.push_back(f);
            return at("down", f.x, f.y, f.id);
        }
        return moveOne();
    }

    // Needs at least one planned finger. It advances a random one, so the events of several
    // fingers interleave.
    std::string moveOne() {
        const std::size_t k = dice_.below(fingers_.size());
        Finger& f = fingers_[k];
        if (f.stepsLeft > 0) {
            // Dividing what is left by the steps left gives equal steps that end on the target:
            // from 0 to 100 in 4 steps it goes 25, 50, 75, 100.
            f.x += (f.tx - f.x) / f.stepsLeft;
            f.y += (f.ty - f.y) / f.stepsLeft;
            --f.stepsLeft;
            return at("move", f.x, f.y, f.id);
        }
        // Copied first, because f refers into the vector and the erase would leave it pointing at
        // another finger or past the end.
        const Finger done = f;
        fingers_.erase(fingers_.begin() + std::ptrdiff_t(k));
        return at(dice_.chance(0.1) ? "cancel" : "up", done.x, done.y, done.id);
    }

    // Picks any progress flag and writes a value of that flag's own type. progressFlags must list
    // at least one entry.
    std::string setFlag() {
        const auto flags = progressFlags();
        const FlagEntry& f = flags[dice_.below(flags.size())];
        std::string value;
        switch (f.type) {
            case FlagEntry::Type::Bool:
                value = dice_.chance(0.5) ? "true" : "false";
                break;
            case FlagEntry::Type::Float:
                value = number(dice_.in(0, 12));
                break;
            case FlagEntry::Type::Int:
                value = std::to_string(dice_.between(1, 2));
                break;
        }
        return "set " + std::string(f.name) + " " + value;
    }

    Dice dice_;
    // Replaced at each look, so within a batch taps aim at where things were when the state was
    // last read.
    std::vector<Box> targets_;
    std::vector<Finger> fingers_;
};

Commands::Commands(std::uint64_t seed, const std::string& screen)
    : gen_(std::make_unique<Generator>(seed, screen)) {}
// Defined here because unique_ptr can only delete a Generator where its full definition is known.
Commands::~Commands() = default;
void Commands::look(const Json& state) {
    gen_->look(state);
}
std::string Commands::next() {
    return gen_->next();
}

namespace {

// Also turns down null, which is how nlohmann/json writes a NaN or an infinity.
bool finite(const Json& v) {
    return v.is_number() && std::isfinite(v.get<double>());
}

// The views point into the screen table's own names, so the table must outlive the set, which
// checkState keeps for the whole run.
std::set<std::string_view> screenNames() {
    std::set<std::string_view> names;
    for (const ScreenEntry& s : screens()) names.insert(s.className);
    return names;
}

// A fresh driver and the checks of its replies.
class Session {
  public:
    Session(std::uint64_t seed, const std::optional<std::string>& assets)
        : driver_(options(seed, assets)) {}

    // Sends one command; a reply that is not one JSON object with a bool ok is a fault.
    std::string send(const std::string& line, Json* reply = nullptr) {
        const auto begun = std::chrono::steady_clock::now();
        const std::optional<std::string> text = driver_.handle(line);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        // The time is taken around the call, so a slow command is reported once it has returned.
        if (took > kHangSeconds) return "hang: \"" + line + "\" took " + number(took) + " s";
        if (!text) return "no reply to \"" + line + "\"";
        if (text->find('\n') != std::string::npos) return "a reply of several lines";
        // With exceptions off, bad JSON comes back as a discarded value, which then fails the
        // object test below.
        Json j = Json::parse(*text, nullptr, false);
        // Only the shape counts: a command refused with ok false is a proper answer, since the
        // stream sends odd keys and touches on purpose.
        if (!j.is_object() || !j.contains("ok") || !j["ok"].is_boolean()) {
            return "reply to \"" + line + "\" is not {\"ok\": ...}: " + text->substr(0, 200);
        }
        if (reply) *reply = std::move(j);
        return {};
    }

    // Reads the state and the events and checks them; the state is kept for the generator.
    std::string check() {
        Json reply;
        if (std::string f = send("state", &reply); !f.empty()) return f;
        state_ = std::move(reply["state"]);
        // Taken straight from the engine's director, in the same process as the driver, and handed
        // to checkState beside the state.
        const std::size_t listeners = engine::director().eventDispatcher().listenerCount();
        if (std::string f = checkState(state_, listeners); !f.empty()) return f;
        Json events;
        if (std::string f = send("events", &events); !f.empty()) return f;
        for (const Json& e : events["events"]) {
            if (!e.is_object() || !e.contains("type") || !finite(e["time"]))
                return "an event without a type or time: " + e.dump().substr(0, 200);
        }
        return {};
    }

    const Json& state() const { return state_; }

  private:
    static DriverOptions options(std::uint64_t seed, const std::optional<std::string>& assets) {
        DriverOptions o;
        // The engine gets the low 32 bits while Generator uses all 64, so two seeds may share an
        // engine seed and still send different commands.
        o.seed = std::uint32_t(seed);
        o.assets = assets;
        o.logToStderr = false;
        return o;
    }

    Driver driver_;
    Json state_;
};

}  // namespace

std::string checkState(const Json& state, std::size_t listeners) {
    static const std::set<std::string_view> kScreens = screenNames();
    static const std::set<std::string> kTransitions{"progressVertical", "crossFade",
                                                    "fadeTilesBottomLeft"};
    static const std::set<std::string> kTypes{"scene",  "layer",     "sprite", "menu",
                                              "button", "particles", "node"};
    if (!state.is_object()) return "no state";
    if (!finite(state["time"]) || state["time"].get<double>() < 0) return "time not finite";
    if (!state["frame"].is_number_integer()) return "frame not a whole number";
    const double frame = state["frame"].get<double>();
    // The allowance grows with the frame count to leave room for rounding: at frame 120 the time
    // must be 2 seconds to within about 0.00012.
    if (std::abs(state["time"].get<double>() - frame / 60.0) > 1e-6 * (frame + 1))
        return "time is not frame / 60";
    const Json& scene = state["scene"];
    if (!scene.is_string() || !kScreens.count(scene.get<std::string>()))
        return "unknown scene " + scene.dump();
    const Json& t = state["transition"];
    if (!t.is_null()) {
        if (!t.is_object() || !kTransitions.count(t.value("kind", std::string())) ||
            !finite(t["duration"]) || !t["to"].is_string() ||
            !kScreens.count(t["to"].get<std::string>())) {
            return "bad transition " + t.dump();
        }
    }
    for (const auto& [name, value] : state["flags"].items()) {
        if (!value.is_boolean() && !finite(value)) return "flag " + name + " is " + value.dump();
    }
    const Json& nodes = state["nodes"];
    if (!nodes.is_array() || nodes.empty()) return "no nodes";
    if (nodes.size() > kMaxNodes) return std::to_string(nodes.size()) + " nodes";
    if (listeners > kMaxListeners) return std::to_string(listeners) + " listeners";
    // Ids met so far. A node's parent is looked up before its own id goes in, so a node that names
    // itself as parent fails as well.
    std::unordered_set<std::int64_t> seen;
    std::size_t actions = 0;
    bool screenLayer = false;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Json& n = nodes[i];
        const std::string at = "node " + n["id"].dump() + ": ";
        if (!n["id"].is_number_integer()) return "node " + std::to_string(i) + " has no id";
        if (i == 0) {
            if (!n["parent"].is_null() || n["type"] != "scene")
                return "the first node is not the engine scene";
        } else if (!n["parent"].is_number_integer() ||
                   !seen.count(n["parent"].get<std::int64_t>())) {
            return at + "its parent does not come before it";
        }
        if (!seen.insert(n["id"].get<std::int64_t>()).second) return at + "id seen twice";
        if (!n["type"].is_string() || !kTypes.count(n["type"].get<std::string>()))
            return at + "type " + n["type"].dump();
        // The scene's name must also turn up as the class of some node; a state where it does not
        // is reported after the loop.
        if (n.contains("class") && n["class"] == scene) screenLayer = true;
        for (const char* f : {"x", "y", "wx", "wy", "ax", "ay", "sx", "sy", "rotation", "w", "h"}) {
            if (!finite(n[f])) return at + f + " is " + n[f].dump();
        }
        const Json& box = n["box"];
        if (!box.is_array() || box.size() != 4) return at + "no box";
        for (const Json& v : box)
            if (!finite(v)) return at + "box " + box.dump();
        // Equal edges pass, so a node without size may have an empty box.
        if (box[0].get<double>() > box[2].get<double>() ||
            box[1].get<double>() > box[3].get<double>()) {
            return at + "box " + box.dump() + " turned inside out";
        }
        if (!n["opacity"].is_number_integer() || n["opacity"].get<int>() < 0 ||
            n["opacity"].get<int>() > 255) {
            return at + "opacity " + n["opacity"].dump();
        }
        if (n["w"].get<double>() < 0 || n["h"].get<double>() < 0) return at + "negative size";
        // The parser stores whole numbers from zero up as unsigned, so a negative or fractional
        // count fails here.
        if (!n["actions"].is_number_unsigned()) return at + "actions " + n["actions"].dump();
        actions += n["actions"].get<std::size_t>();
    }
    if (!screenLayer) return "no layer of class " + scene.get<std::string>();
    if (actions > kMaxActions) return std::to_string(actions) + " actions";
    return {};
}

Run runStream(const StreamOptions& options) {
    Run run;
    Session session(options.seed, options.assets);
    Generator gen(options.seed, options.screen);
    const auto send = [&](const std::string& line) {
        // Recorded before it is sent, so a command that fails is the last in the list and its
        // place, counted from 1, is the verdict's after.
        run.commands.push_back(line);
        if (options.onCommand) options.onCommand(line);
        std::string fault = session.send(line);
        if (!fault.empty()) run.verdict = {std::move(fault), run.commands.size()};
        return run.verdict.fault.empty();
    };
    if (!send(options.screen.empty() ? "start" : "start " + options.screen)) return run;
    // A batch of 0 would send nothing and the loop below would never end.
    const std::size_t batch = std::max<std::size_t>(options.batch, 1);
    while (run.commands.size() < options.commands) {
        // Checking first also fills the state that look needs. With 1000 commands in batches of
        // 50, the start is followed by 19 full batches and one of 49, with 20 checks here and one
        // after the loop.
        if (std::string fault = session.check(); !fault.empty()) {
            run.verdict = {std::move(fault), run.commands.size()};
            return run;
        }
        gen.look(session.state());
        for (std::size_t i = 0; i < batch && run.commands.size() < options.commands; ++i) {
            if (!send(gen.next())) return run;
        }
    }
    if (std::string fault = session.check(); !fault.empty())
        run.verdict = {std::move(fault), run.commands.size()};
    return run;
}

Verdict replay(const std::vector<std::string>& commands, std::uint64_t seed,
               const std::optional<std::string>& assets, std::size_t checkEvery) {
    Session session(seed, assets);
    const std::size_t every = std::max<std::size_t>(checkEvery, 1);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (std::string fault = session.send(commands[i]); !fault.empty()) return {fault, i + 1};
        // The last command is checked even when it falls between two steps: 7 commands with
        // checkEvery 3 are checked after 3, 6 and 7. An empty list sends and checks nothing and
        // passes.
        if ((i + 1) % every == 0 || i + 1 == commands.size()) {
            if (std::string fault = session.check(); !fault.empty()) return {fault, i + 1};
        }
    }
    return {};
}

// The list passed in should already fail, as that is not tested here. If fails answers the same
// way each time, no single command after the first can be dropped from the result without losing
// the failure.
std::vector<std::string> shrink(std::vector<std::string> commands,
                                const std::function<bool(const std::vector<std::string>&)>& fails) {
    // Drops ever smaller runs of commands while the failure stays; the first start is kept.
    for (std::size_t chunk = std::max<std::size_t>(commands.size() / 2, 1); chunk >= 1;) {
        bool dropped = false;
        // Starts at 1 to keep the first command. With 9 commands the first runs tried are places 1
        // to 4 and 5 to 8.
        for (std::size_t from = 1; from < commands.size();) {
            std::vector<std::string> shorter(commands.begin(),
                                             commands.begin() + std::ptrdiff_t(from));
            const std::size_t to = std::min(commands.size(), from + chunk);
            shorter.insert(shorter.end(), commands.begin() + std::ptrdiff_t(to), commands.end());
            if (fails(shorter)) {
                // from stays put, since the commands after the gap have moved down into its place.
                commands = std::move(shorter);
                dropped = true;
            } else {
                from = to;
            }
        }
        // A size is tried again until a whole pass drops nothing, because one drop may make
        // another possible. Then it is halved, and the search ends after a fruitless pass of
        // single commands.
        if (!dropped) {
            if (chunk == 1) break;
            chunk /= 2;
        }
    }
    return commands;
}

std::string reproducer(const std::vector<std::string>& commands, std::uint64_t seed) {
    std::ostringstream out;
    // The seed is cut to 32 bits just as Session cuts it, so the printed number is the one the
    // engine ran with.
    out << "# build/dalewick --driver --seed " << std::uint32_t(seed) << "\n";
    for (const std::string& c : commands) out << c << "\n";
    // Ends by asking for the state, so the run shows where the commands led.
    out << "state\n";
    return out.str();
}

}  // namespace dalewick::monkey
