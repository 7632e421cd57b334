// The automation driver's contract, in process: one JSON line per command, errors that change
// nothing, and the state and events a test suite reads.
#include "app/driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "scenes/screens.h"

namespace {

using Json = nlohmann::ordered_json;

// Feeds command lines straight to a dalewick::Driver and checks the JSON it returns. In the
// fixture, send checks the shape of a reply, good and error build on it to demand success or
// failure, and state and events unwrap the two large replies. A test usually starts a screen,
// sends commands and then compares state or events. Reading events empties the queue, so tests
// often call it once just to drop what came before the step they examine. The tests outside the
// fixture make drivers of their own.
class DriverTest : public ::testing::Test {
  protected:
    DriverTest() : driver_(options()) {}
    static dalewick::DriverOptions options() {
        dalewick::DriverOptions o;
        o.logToStderr = false;
        return o;
    }

    // Sends one command; the reply must be one line of JSON with a bool "ok".
    Json send(const std::string& line) {
        const auto reply = driver_.handle(line);
        EXPECT_TRUE(reply.has_value()) << line;
        // A line without an answer has already failed the check above; returning here avoids
        // reading an empty optional.
        if (!reply) return Json();
        EXPECT_EQ(reply->find('\n'), std::string::npos) << *reply;
        // The last argument turns parse exceptions off. Malformed text becomes a discarded value,
        // which is_object rejects, so the test fails with the reply shown instead of ending in an
        // exception.
        Json j = Json::parse(*reply, nullptr, false);
        EXPECT_TRUE(j.is_object() && j.contains("ok") && j["ok"].is_boolean()) << *reply;
        return j;
    }
    Json good(const std::string& line) {
        Json j = send(line);
        EXPECT_EQ(j.value("ok", false), true) << line << " -> " << j.dump();
        return j;
    }
    std::string error(const std::string& line) {
        Json j = send(line);
        // The fallback is true here and false in good, so a reply without "ok" fails whichever of
        // the two is asked.
        EXPECT_EQ(j.value("ok", true), false) << line << " -> " << j.dump();
        EXPECT_TRUE(j.contains("error") && j["error"].is_string()) << j.dump();
        return j.value("error", std::string());
    }
    Json state() { return good("state")["state"]; }
    // Hands over the events since the last call and leaves none behind, so keep the result if it
    // is needed twice.
    Json events() { return good("events")["events"]; }
    static std::vector<Json> ofType(const Json& events, const std::string& type) {
        std::vector<Json> out;
        for (const auto& e : events)
            if (e["type"] == type) out.push_back(e);
        return out;
    }
    // The result points into s, so the caller must keep s alive and unchanged while using it;
    // passing a temporary state() would leave it dangling. It is null when no node has the
    // texture.
    static const Json* nodeWithTexture(const Json& s, const std::string& texture) {
        for (const auto& n : s["nodes"])
            if (n["texture"] == texture) return &n;
        return nullptr;
    }

    // GoogleTest builds a new fixture for each test, so commands add up within one test but not
    // from one to the next.
    dalewick::Driver driver_;
};

TEST_F(DriverTest, BlankAndCommentLinesGetNoAnswer) {
    // A lone "\r" is what remains of a blank line with Windows line ends once the text is split at
    // "\n".
    for (const char* line : {"", " ", "\t  ", "#", "# start", "   # frames 10", "\r"})
        EXPECT_FALSE(driver_.handle(line).has_value()) << '"' << line << '"';
}

TEST_F(DriverTest, OnlyHostSetAndQuitBeforeStart) {
    for (const char* line :
         {"frames 1", "wait 1", "down 1 1", "move 1 1", "up 1 1", "cancel 1 1", "key 6",
          "background", "foreground", "state", "events", "screenshot shot.png"}) {
        // A refusal must mention start, so that the user learns which command has to come first.
        EXPECT_NE(error(line).find("start"), std::string::npos) << line;
    }
    good("host interstitial-closed on");
    good("host missing openURL");
    good("set MainScene::gameStart true");
    EXPECT_EQ(good("start")["scene"], "MainScene");
    // The flag was set before start, so this shows that starting keeps such settings instead of
    // resetting them.
    EXPECT_EQ(state()["flags"]["MainScene::gameStart"], true);
    EXPECT_EQ(error("start"), "already started");
    // Naming a different screen does not get round the rule: one driver starts once.
    EXPECT_EQ(error("start AnimalScene"), "already started");
}

TEST_F(DriverTest, StartRunsNativeInitThenTheMainMenu) {
    const Json reply = good("start");
    // Json is the ordered variant, which compares members in sequence, so this fixes the order of
    // the keys as well as their values.
    EXPECT_EQ(reply, (Json{{"ok", true}, {"scene", "MainScene"}}));
    const Json ev = events();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev[0]["type"], "log");
    EXPECT_EQ(ev[0]["tag"], "main");
    for (const auto& e : ev) {
        // Starting runs no frame, so everything logged or played during it carries time 0 and
        // frame 0.
        EXPECT_EQ(e["time"], 0.0);
        EXPECT_EQ(e["frame"], 0);
    }
    const auto host = ofType(ev, "host");
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(host[0], (Json{{"time", 0.0},
                             {"frame", 0},
                             {"type", "host"},
                             {"call", "showAddBanner"},
                             {"found", true}}));
    const auto music = ofType(ev, "music");
    ASSERT_FALSE(music.empty());
    EXPECT_EQ(music[0]["op"], "play");
    EXPECT_EQ(music[0]["file"], "Sounds/background music.mp3");
    EXPECT_EQ(music[0]["loop"], true);
    EXPECT_EQ(events(), Json::array()) << "events are handed out once";
}

// Every screen class either starts or says it is not built; unknown classes are refused.
TEST(DriverStartTest, StartSceneBuildsThatScreenFirst) {
    for (const auto& screen : dalewick::screens()) {
        const std::string name(screen.className);
        SCOPED_TRACE(name);
        dalewick::DriverOptions o;
        o.logToStderr = false;
        dalewick::Driver driver(o);
        // A refused name must leave the driver unstarted, because the same driver is started
        // properly two lines further on.
        const Json nope = Json::parse(*driver.handle("start " + name + "X"));
        EXPECT_EQ(nope["error"], "no such screen: " + name + "X");
        const Json reply = Json::parse(*driver.handle("start " + name));
        // A screen without a createScene function is refused by name, and a plain start must still
        // work on that driver afterwards.
        if (screen.createScene == nullptr) {
            EXPECT_EQ(reply, (Json{{"ok", false}, {"error", "screen not built yet: " + name}}));
            EXPECT_EQ(Json::parse(*driver.handle("start"))["scene"], "MainScene");
        } else {
            EXPECT_EQ(reply, (Json{{"ok", true}, {"scene", name}}));
            const Json s = Json::parse(*driver.handle("state"))["state"];
            EXPECT_EQ(s["scene"], name);
            // Node 0 is the scene and node 1 the screen's own layer, the one that carries the
            // class name.
            EXPECT_EQ(s["nodes"][1]["class"], name);
        }
    }
}

TEST_F(DriverTest, BadCommandsAnswerAnErrorAndChangeNothing) {
    good("start");
    good("frames 3");
    // Holding touch 7 makes the later "down 100 100 7" an error, while "move 1 2" fails because it
    // means touch 0, which is up.
    good("down 100 100 7");
    events();
    const Json before = state();
    // Some cases are about range: 1e400 is too big for a double, 1e40 for a 32-bit float and
    // 99999999999 for a 32-bit integer. "wait 200000" would be 12,000,000 frames, even more than
    // the refused "frames 10000001". START and ON show that words are case-sensitive, and the
    // lines with an extra word show that trailing text is not ignored.
    const char* bad[] = {
        "bogus",
        "START",
        "frames",
        "frames 0",
        "frames 10000001",
        "frames -1",
        "frames 1.5",
        "frames 12x",
        "frames 1 2",
        "frames 0x10",
        "frames +5",
        "frames 1e3",
        "wait",
        "wait -1",
        "wait abc",
        "wait 1.2.3",
        "wait 200000",
        "wait nan",
        "wait inf",
        "wait .",
        "wait 1 2",
        "down",
        "down 1",
        "down a b",
        "down 1 2 -1",
        "down 1 2 x",
        "down 1 2 3 4",
        "down 1 2 1.5",
        "down 1e400 1",
        "down 1 2 99999999999",
        "down 100 100 7",
        "move 1 2",
        "up 1 2 5",
        "cancel 1 2 3",
        "move 1 nan 7",
        "key",
        "key x",
        "key 6.5",
        "key 6 6",
        "key 99999999999",
        "host",
        "host missing",
        "host missing foo",
        "host present showAddBanner x",
        "host interstitial-closed",
        "host interstitial-closed maybe",
        "host interstitial-closed ON",
        "set",
        "set NoFlag 1",
        "set MainScene::gameStart",
        "set MainScene::gameStart 1",
        "set MainScene::gameStart True",
        "set LoadingScene::sceneNum 1.5",
        "set LoadingScene::sceneNum x",
        "set LoadingScene::sceneNum 99999999999",
        "set LoadingScene::currentTime abc",
        "set LoadingScene::currentTime 1e40",
        "set LoadingScene::currentTime 1 2",
        "state now",
        "events please",
        "background 1",
        "foreground now",
        "quit now",
        "screenshot",
        "start",
    };
    for (const char* line : bad) EXPECT_FALSE(error(line).empty()) << line;
    // The state holds the clock, the flags and every listed node, so one comparison covers all
    // that a half-applied command might have altered.
    EXPECT_EQ(state(), before);
    EXPECT_EQ(events(), Json::array());
    // This succeeds only if touch 7 is still down, which the state does not list.
    good("up 100 100 7");
}

TEST_F(DriverTest, FramesAndWaitMoveTheVirtualClock) {
    good("start");
    struct Step {
        std::string command;
        std::uint64_t frame;
    };
    // A wait is rounded up to whole frames. 0.05 s is 3 frames (60 to 63), 0.051 s is 3.06 and so
    // takes 4 (63 to 67), and 0.3833333 s is just under 23 and takes 23 (727 to 750).
    const std::vector<Step> steps{
        {"frames 1", 1},    {"frames 59", 60}, {"wait 0", 60},      {"wait 0.05", 63},
        {"wait 0.051", 67}, {"wait 1", 127},   {"frames 600", 727}, {"wait 0.3833333", 750},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        // The comparison is exact, so the time has to be the frame count divided by 60; adding
        // 1/60 for each frame would gather rounding errors.
        EXPECT_EQ(good(s.command)["time"], double(s.frame) / 60.0);
        const Json st = state();
        EXPECT_EQ(st["frame"], s.frame);
        EXPECT_EQ(st["time"], double(s.frame) / 60.0);
    }
    EXPECT_EQ(state()["time"], 12.5);
}

TEST_F(DriverTest, TouchIdsMustBeDownToMoveAndUpToGoDown) {
    good("start");
    good("down 10 10");
    EXPECT_EQ(error("down 20 20"), "touch 0 is already down");
    // Touches are tracked by id, so 3 can go down while 0 is held. A command without an id means
    // touch 0.
    good("down 20.5 20.25 3");
    good("move 30 30");
    good("move 31 31 3");
    good("up 30 30");
    EXPECT_EQ(error("up 30 30"), "touch 0 is not down");
    // A cancel frees the id just as up does, which the refused move after it confirms.
    good("cancel 31 31 3");
    EXPECT_EQ(error("move 1 1 3"), "touch 3 is not down");
    // Points outside the 960 by 640 design area are accepted, and touch 0 can go down again once
    // it has been lifted.
    good("down -5 700 0");
    good("up -5 700 0");
}

TEST_F(DriverTest, StateListsEveryFieldOfEveryNodeParentsFirst) {
    good("start");
    good("frames 5");
    const Json s = state();
    std::vector<std::string> keys;
    // Json keeps members in the order they were written, so this list checks the order of the keys
    // and not just their presence.
    for (const auto& [k, v] : s.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"time", "frame", "scene", "transition", "paused",
                                              "background", "flags", "nodes"}));
    EXPECT_EQ(s["scene"], "MainScene");
    EXPECT_EQ(s["transition"], nullptr);
    EXPECT_EQ(s["paused"], false);
    EXPECT_EQ(s["background"], false);

    std::vector<std::string> flagNames;
    for (const auto& [k, v] : s["flags"].items()) flagNames.push_back(k);
    std::vector<std::string> want;
    for (const auto& f : dalewick::progressFlags()) want.emplace_back(f.name);
    // The flags must appear in the order of progressFlags, so a flag added there shows up here
    // without a change to the test.
    EXPECT_EQ(flagNames, want);
    EXPECT_EQ(s["flags"]["LoadingScene::currentTime"], 12.0);
    EXPECT_EQ(s["flags"]["LoadingScene::sceneNum"], 1);

    const Json& nodes = s["nodes"];
    // This has to be an ASSERT: the lines below index nodes 0 and 1, which must exist.
    ASSERT_GE(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]["type"], "scene");
    EXPECT_EQ(nodes[0]["parent"], nullptr);
    EXPECT_FALSE(nodes[0].contains("class"));
    EXPECT_EQ(nodes[1]["type"], "layer");
    EXPECT_EQ(nodes[1]["class"], "MainScene");
    EXPECT_EQ(nodes[1]["parent"], nodes[0]["id"]);
    EXPECT_EQ(nodes[1]["box"], Json::array({0, 0, 960, 640}));

    const std::vector<std::string> fields{
        "id", "parent", "type", "texture", "frame", "particles", "x",       "y",       "wx",
        "wy", "ax",     "ay",   "sx",      "sy",    "rotation",  "opacity", "visible", "shown",
        "z",  "tag",    "w",    "h",       "box",   "flipX",     "actions"};
    std::set<std::uint64_t> seen;
    for (const auto& n : nodes) {
        SCOPED_TRACE(n.dump());
        for (const auto& f : fields) EXPECT_TRUE(n.contains(f)) << f;
        // These three keys are optional and must be present exactly when they apply: enabled on
        // buttons, active on particles and class on the screen layer alone.
        EXPECT_EQ(n.contains("enabled"), n["type"] == "button");
        EXPECT_EQ(n.contains("active"), n["type"] == "particles");
        EXPECT_EQ(n.contains("class"), n["id"] == nodes[1]["id"]);
        if (!n["parent"].is_null()) {
            // The node's own id goes into seen only after this check, so a node naming itself as
            // parent fails too.
            EXPECT_TRUE(seen.contains(n["parent"].get<std::uint64_t>())) << "parent listed first";
        }
        EXPECT_TRUE(seen.insert(n["id"].get<std::uint64_t>()).second) << "ids are unique";
        EXPECT_EQ(n["box"].size(), 4u);
        // Only one direction is checked: a shown node must be visible, but a visible one need not
        // be shown.
        if (n["shown"] == true) {
            EXPECT_EQ(n["visible"], true);
        }
    }
    // The anchor's design-space point of an unrotated, unscaled child of the screen layer is its
    // position; its box runs from there by its size.
    for (const auto& n : nodes) {
        if (n["parent"] != nodes[1]["id"] || n["rotation"] != 0 || n["sx"] != 1 || n["sy"] != 1)
            continue;
        // The anchor is a fraction of the size. A node at x 480 with ax 0.5 and w 200 has its left
        // edge at 480 - 100 = 380 and its right edge at 580.
        const double x0 = n["x"].get<double>() - n["ax"].get<double>() * n["w"].get<double>();
        const double y0 = n["y"].get<double>() - n["ay"].get<double>() * n["h"].get<double>();
        EXPECT_NEAR(n["wx"].get<double>(), n["x"].get<double>(), 1e-3);
        EXPECT_NEAR(n["wy"].get<double>(), n["y"].get<double>(), 1e-3);
        EXPECT_NEAR(n["box"][0].get<double>(), x0, 1e-3);
        EXPECT_NEAR(n["box"][1].get<double>(), y0, 1e-3);
        EXPECT_NEAR(n["box"][2].get<double>(), x0 + n["w"].get<double>(), 1e-3);
        EXPECT_NEAR(n["box"][3].get<double>(), y0 + n["h"].get<double>(), 1e-3);
    }
    // Numbers are printed as the 32-bit floats they are, with no stray digits.
    EXPECT_EQ(good("state").dump().find("00000001"), std::string::npos);
}

TEST_F(DriverTest, SetFlagsAreTypeCheckedAndShownInState) {
    good("set LoadingScene::currentTime 3.25");
    good("set LoadingScene::sceneNum 2");
    good("set AnimalScene::AnimalPlayed true");
    good("set LoadingScene::currentTime 0.1");
    good("start");
    const Json flags = state()["flags"];
    EXPECT_EQ(flags["LoadingScene::sceneNum"], 2);
    EXPECT_EQ(flags["AnimalScene::AnimalPlayed"], true);
    // The text is compared, not the number, because only the text shows whether the float was
    // printed in its short form.
    EXPECT_EQ(flags["LoadingScene::currentTime"].dump(), "0.1");
    good("set AnimalScene::AnimalPlayed false");
    // Flags can still be set once a screen is running, and integers may be negative.
    good("set LoadingScene::sceneNum -3");
    EXPECT_EQ(state()["flags"]["AnimalScene::AnimalPlayed"], false);
    EXPECT_EQ(state()["flags"]["LoadingScene::sceneNum"], -3);
}

TEST(DriverFlagsTest, EachDriverStartsFromTheFlagsAtLoad) {
    dalewick::DriverOptions o;
    o.logToStderr = false;
    {
        // The inner scope destroys the first driver before the second is made. The flags are
        // reached through the free function progressFlags and outlive a driver, so without a reset
        // the second would see true and 1 where the load values are false and 12.
        dalewick::Driver first(o);
        first.handle("set GarageScene::GaragePlayed true");
        first.handle("set LoadingScene::currentTime 1");
    }
    dalewick::Driver second(o);
    second.handle("start");
    const Json flags = Json::parse(*second.handle("state"))["state"]["flags"];
    EXPECT_EQ(flags["GarageScene::GaragePlayed"], false);
    EXPECT_EQ(flags["LoadingScene::currentTime"], 12.0);
}

TEST_F(DriverTest, BackKeyAndHostSwitchesShowInEvents) {
    good("start");
    events();
    good("key 6");
    good("host missing showExitDialogue");
    good("key 6");
    good("host present showExitDialogue");
    good("key 40");
    const Json ev = events();
    const auto host = ofType(ev, "host");
    // Three keys give only two host calls: key 40 is logged but does not ask for the exit
    // dialogue. The second call is recorded although the method was switched to missing, with
    // found false.
    ASSERT_EQ(host.size(), 2u);
    EXPECT_EQ(host[0]["found"], true);
    EXPECT_EQ(host[1]["call"], "showExitDialogue");
    EXPECT_EQ(host[1]["found"], false);
    const auto logs = ofType(ev, "log");
    ASSERT_EQ(logs.size(), 3u);
    for (const auto& l : logs) EXPECT_EQ(l["text"], "You pressed back button");
}

TEST_F(DriverTest, LoadingScreenLeavesWhenTheInterstitialIsClosed) {
    // The answer is set before the start, so that the screen gets true as soon as it asks whether
    // the interstitial is closed.
    good("host interstitial-closed on");
    good("start LoadingScene");
    good("frames 2");
    const Json ev = events();
    const auto host = ofType(ev, "host");
    bool answered = false;
    for (const auto& h : host)
        if (h["call"] == "isInterstialClosed") answered = answered || h["result"] == true;
    EXPECT_TRUE(answered);
    const auto replace = ofType(ev, "replace");
    ASSERT_EQ(replace.size(), 1u);
    EXPECT_EQ(replace[0]["to"], "SelectionScene");
    EXPECT_EQ(replace[0]["transition"], "none");
    EXPECT_EQ(replace[0]["duration"], 0);
    EXPECT_GE(replace[0]["frame"].get<int>(), 1) << "asked for inside a frame";
    // The replacement was only requested in the frames before, so the new screen needs one more
    // frame to take over.
    good("frames 1");
    EXPECT_EQ(state()["scene"], "SelectionScene");
}

TEST_F(DriverTest, PlayButtonReplacesTheMenuInsideATransition) {
    good("start");
    // Kept in a variable because play points into it.
    const Json s = state();
    const Json* play = nodeWithTexture(s, "main/play-button.png");
    ASSERT_NE(play, nullptr);
    // wx and wy are design-space coordinates, the same ones down and up take, so the tap follows
    // the button if the layout moves.
    const std::string at = std::to_string((*play)["wx"].get<double>()) + " " +
                           std::to_string((*play)["wy"].get<double>());
    events();
    good("down " + at);
    good("up " + at);
    // No frame runs between the tap and this read, so the sound and the request for a new screen
    // must come from the touch itself.
    const Json ev = events();
    const auto sounds = ofType(ev, "sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]["op"], "play");
    EXPECT_EQ(sounds[0]["file"], "Sounds/bubble_pop-01.mp3");
    EXPECT_EQ(sounds[0]["loop"], false);
    EXPECT_EQ(sounds[0]["pitch"], 1.0);
    EXPECT_EQ(sounds[0]["pan"], 0.0);
    EXPECT_EQ(sounds[0]["gain"], 1.0);
    EXPECT_GE(sounds[0]["id"].get<int>(), 1);
    const auto replace = ofType(ev, "replace");
    ASSERT_EQ(replace.size(), 1u);
    EXPECT_EQ(replace[0]["to"], "LoadingScene");
    EXPECT_EQ(replace[0]["transition"], "progressVertical");
    EXPECT_EQ(replace[0]["duration"], 0.5);
    EXPECT_EQ(state()["scene"], "MainScene") << "the replacement waits for the next frame";
    good("frames 1");
    const Json during = state();
    // While the transition runs, the state already names the incoming screen and lists its nodes.
    EXPECT_EQ(during["scene"], "LoadingScene");
    EXPECT_EQ(during["transition"],
              (Json{{"kind", "progressVertical"}, {"duration", 0.5}, {"to", "LoadingScene"}}));
    EXPECT_EQ(during["nodes"][1]["class"], "LoadingScene");
    EXPECT_EQ(during["flags"]["MainScene::gameStart"], true);
    // One second is 60 frames, well past the 30 of the half-second transition.
    good("wait 1");
    EXPECT_EQ(state()["transition"], nullptr);
}

TEST_F(DriverTest, BackgroundStopsFramesButTheClockCountsThem) {
    good("start");
    good("frames 10");
    const Json before = state();
    good("background");
    events();
    // The clock goes from 10 to 40 frames although nothing is updated, hence 40/60.
    EXPECT_EQ(good("frames 30")["time"], 40.0 / 60.0);
    // Not const, because the three fields allowed to differ are set back below before the two
    // states are compared whole.
    Json during = state();
    EXPECT_EQ(during["background"], true);
    EXPECT_EQ(during["frame"], 40);
    EXPECT_EQ(events(), Json::array()) << "nothing runs in the background";
    // Nothing moved while in the background.
    during["time"] = before["time"];
    during["frame"] = before["frame"];
    during["background"] = false;
    EXPECT_EQ(during, before);
    good("foreground");
    EXPECT_EQ(state()["background"], false);
}

TEST_F(DriverTest, ScreenshotWritesAPngOrSaysWhyNot) {
    good("start");
    const auto dir = std::filesystem::temp_directory_path() / "dalewick driver test";
    std::filesystem::create_directories(dir);
    // The path contains spaces and is sent without quotes, so the command has to take the rest of
    // the line as one path.
    const std::string path = (dir / "main menu.png").string();
    std::filesystem::remove(path);
    const Json reply = good("screenshot " + path);
    EXPECT_EQ(reply["path"], path);
    std::ifstream png(path, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_FALSE(error("screenshot " + (dir / "no such folder" / "x.png").string()).empty());
    std::filesystem::remove_all(dir);
}

TEST_F(DriverTest, QuitEndsTheConversation) {
    EXPECT_EQ(good("quit"), (Json{{"ok", true}}));
    EXPECT_TRUE(driver_.quitRequested());
    // This driver was never started, so the refusal can only come from the quit before it.
    EXPECT_FALSE(error("start").empty());
}

// Random lines of command words, numbers and raw bytes: every one gets a JSON answer.
TEST_F(DriverTest, NeverBreaksOnRandomLines) {
    good("start");
    // The fixed seed repeats the same lines on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(12345);
    // The plain word quit is left out because the driver must still answer state at the end;
    // screenshot is left out too, so the random lines write no pictures.
    const std::vector<std::string> words{
        "frames",
        "wait",
        "down",
        "move",
        "up",
        "cancel",
        "key",
        "state",
        "events",
        "background",
        "foreground",
        "host",
        "missing",
        "present",
        "interstitial-closed",
        "on",
        "off",
        "set",
        "MainScene::gameStart",
        "LoadingScene::sceneNum",
        "LoadingScene::currentTime",
        "true",
        "start",
        "AnimalScene",
        "0",
        "1",
        "-1",
        "6",
        "0.5",
        "1e9",
        "99999999999",
        "nan",
        "-",
        ".",
        "#",
        "\t",
        "showAddBanner",
        "openURL",
        "quit-not",
    };
    std::uniform_int_distribution<int> pick(0, int(words.size()) - 1), len(0, 6), byte(0, 255),
        kind(0, 3);
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        const int n = len(rng);
        for (int w = 0; w < n; ++w) {
            if (w > 0) line += ' ';
            if (kind(rng) == 0) {
                // About one word in four is zero to six raw bytes, which may include newlines,
                // zero bytes and invalid UTF-8.
                for (int b = len(rng); b > 0; --b) line += char(byte(rng));
            } else {
                line += words[std::size_t(pick(rng))];
            }
        }
        const auto reply = driver_.handle(line);
        // Lines that are blank or begin with # rightly get no answer.
        if (!reply) continue;
        // The input may itself contain a newline, so a reply that quotes it has to escape it to
        // stay on one line.
        ASSERT_EQ(reply->find('\n'), std::string::npos);
        const Json j = Json::parse(*reply, nullptr, false);
        ASSERT_TRUE(j.is_object() && j["ok"].is_boolean()) << *reply;
    }
    // After 3000 lines the driver must still be working, not merely have avoided a crash.
    good("state");
}

}  // namespace
