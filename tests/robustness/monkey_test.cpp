// A short monkey stream on every screen built, and the monkey's own checks of a state.
#include "tools/monkey/monkey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "robustness_files.h"

namespace {

using dalewick::monkey::checkState;
using Json = nlohmann::json;

// Runs once per name from startUpAndScreens: the parameter is a screen's class name, or an empty
// string for start-up through to the main menu.
class MonkeyStream : public ::testing::TestWithParam<std::string> {};

TEST_P(MonkeyStream, EveryBatchLeavesASaneState) {
    // Fixed seeds let a failing stream be run again. A failure is added without ending the test,
    // so the seeds after it still run.
    for (std::uint64_t seed : {1, 2, 3}) {
        dalewick::monkey::StreamOptions o;
        o.screen = GetParam();
        o.seed = seed;
        o.commands = 3000;
        const dalewick::monkey::Run run = dalewick::monkey::runStream(o);
        if (run.verdict) continue;
        // Cut down to the commands that still fail, for the report.
        const auto fails = [&](const std::vector<std::string>& list) {
            // A verdict converts to true when the state held, so this is negated: the list counts
            // as failing while its replay, under the stream's own seed, still ends in a fault.
            return !dalewick::monkey::replay(list, seed, {});
        };
        const std::vector<std::string> shortest = dalewick::monkey::shrink(run.commands, fails);
        ADD_FAILURE() << "seed " << seed << ", after " << run.verdict.after
                      << " commands: " << run.verdict.fault << "\nshortest reproduction:\n"
                      << dalewick::monkey::reproducer(shortest, seed);
    }
}

// The start-up parameter is empty and googletest refuses an empty test name, so screenTestName
// turns it into "StartUp".
INSTANTIATE_TEST_SUITE_P(Screens, MonkeyStream, ::testing::ValuesIn(robust::startUpAndScreens()),
                         robust::screenTestName);

TEST(MonkeyCheck, FindsWhatNoStateMayHold) {
    // The base every case breaks in one place. It must agree with itself: frame 30 at 60 frames a
    // second is time 0.5, and node 1 comes before its child, node 2.
    const Json sane = Json::parse(R"({"time": 0.5, "frame": 30, "scene": "MainScene",
        "transition": null, "flags": {"MainScene::gameStart": false},
        "nodes": [
          {"id": 1, "parent": null, "type": "scene", "x": 0, "y": 0, "wx": 0, "wy": 0,
           "ax": 0, "ay": 0, "sx": 1, "sy": 1, "rotation": 0, "w": 960, "h": 640,
           "box": [0, 0, 960, 640], "opacity": 255, "actions": 0},
          {"id": 2, "parent": 1, "type": "layer", "class": "MainScene", "x": 0, "y": 0, "wx": 0,
           "wy": 0, "ax": 0, "ay": 0, "sx": 1, "sy": 1, "rotation": 0, "w": 960, "h": 640,
           "box": [0, 0, 960, 640], "opacity": 255, "actions": 1}]})");
    ASSERT_EQ(checkState(sane, 3), "");
    struct Case {
        std::string what;
        std::string pointer;
        // Null stands in for a NaN scale, since JSON has no NaN and nlohmann writes one as null.
        Json value;
        std::string fault;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"opacity over 255", "/nodes/1/opacity", 300, "node 2: opacity 300"},
        {"a scale that is not a number", "/nodes/1/sx", nullptr, "node 2: sx is null"},
        {"a child before its parent", "/nodes/1/parent", 7, "node 2: its parent does not come before it"},
        {"a box inside out", "/nodes/1/box", Json::array({5, 0, 1, 640}), "node 2: box [5,0,1,640] turned inside out"},
        {"an unknown screen", "/scene", "NoScene", "unknown scene \"NoScene\""},
        {"time and frames apart", "/time", 9.0, "time is not frame / 60"},
        {"an unknown transition", "/transition", Json{{"kind", "spin"}, {"duration", 1}, {"to", "MainScene"}}, "bad transition {\"duration\":1,\"kind\":\"spin\",\"to\":\"MainScene\"}"},
        {"too many actions", "/nodes/1/actions", 20000u, "20000 actions"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that one fault never hides the next. Pointers count from
        // 0: /nodes/1 is the node whose id is 2.
        Json broken = sane;
        broken[Json::json_pointer(c.pointer)] = c.value;
        EXPECT_EQ(checkState(broken, 3), c.fault);
    }
    // The listener count is passed beside the state, so a sane state can still fail on it.
    EXPECT_EQ(checkState(sane, 5000), "5000 listeners");
}

TEST(MonkeyShrink, KeepsOnlyWhatTheFailureNeeds) {
    const std::vector<std::string> commands{"start", "a", "b", "x", "c", "y", "d"};
    const auto fails = [](const std::vector<std::string>& list) {
        int found = 0;
        for (const std::string& c : list) found += c == "x" || c == "y";
        // Fails only while both x and y are left, so neither can be dropped alone.
        return found == 2;
    };
    // "start" stays although the predicate never asks for it, and x still comes before y.
    EXPECT_EQ(dalewick::monkey::shrink(commands, fails),
              (std::vector<std::string>{"start", "x", "y"}));
}

}  // namespace
