// Broken art, one file at a time: missing, empty, cut short or with flipped bytes, a file a
// screen reads gives one log line naming it and a stand-in, and nothing else on the screen
// changes. The tests take a few files of each screen; DALEWICK_BROKEN_ART=all takes every
// file of the pack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/driver.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/src/plist.h"
#include "robustness_files.h"
#include "scenes/screens.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using robust::Bytes;

// Files a sample takes from each screen in the short run.
constexpr std::size_t kSampleFiles = 3;

struct Outcome {
    Json nodes = Json::array();
    Json events = Json::array();  // everything but log lines
    std::vector<std::string> logs;
};

// The screen started from the art in folder alone, after a second and a half of play.
Outcome play(const std::string& screen, const fs::path& folder) {
    dalewick::Driver driver({.logToStderr = false});
    engine::director().assets().setSearchPath({folder.string()});
    Outcome out;
    robust::send(driver, "start " + screen);
    robust::send(driver, "frames 90");
    out.nodes = robust::send(driver, "state")["state"]["nodes"];
    const Json events = robust::send(driver, "events")["events"];
    for (const Json& e : events) {
        if (e["type"] == "log") {
            out.logs.push_back(e["text"].get<std::string>());
        } else {
            out.events.push_back(e);
        }
    }
    return out;
}

// What a node shows and does, leaving out what follows from its own picture's size (its size,
// place and boxes, and where its children land) and the ids, which count on through the
// process. A frame of a broken sheet shows the frame's own stand-in in place of the sheet's
// picture.
Json looks(const Json& node, bool showsFile) {
    Json j;
    for (const char* f :
         {"type", "class", "texture", "frame", "particles", "ax", "ay", "sx", "sy", "rotation",
          "opacity", "visible", "shown", "z", "tag", "flipX", "actions", "enabled", "active"}) {
        if (node.contains(f)) j[f] = node[f];
    }
    if (showsFile) {
        if (node.value("frame", Json()).is_string()) j.erase("texture");
    } else {
        for (const char* f : {"w", "h", "x", "y"}) j[f] = node[f];
    }
    return j;
}

// A node whose picture is a stand-in may move only as a screen places a picture by its size:
// on each axis its position, its box's near edge or its far edge stays where it was.
std::string moved(const Json& after, const Json& intact) {
    const auto near = [](const Json& a, const Json& b) {
        return std::abs(a.get<double>() - b.get<double>()) < 1e-3;
    };
    for (int axis = 0; axis < 2; ++axis) {
        const char* at = axis == 0 ? "x" : "y";
        if (near(after[at], intact[at]) || near(after["box"][axis], intact["box"][axis]) ||
            near(after["box"][axis + 2], intact["box"][axis + 2]))
            continue;
        return std::string(at) + " " + after[at].dump() + " in place of " + intact[at].dump();
    }
    return "";
}

// The frames a sprite sheet gives; none when the file is not one.
std::set<std::string> framesOf(const std::string& file, const Bytes& bytes) {
    std::set<std::string> names;
    if (fs::path(file).extension() != ".plist") return names;
    const engine::plist::ParseResult sheet = engine::plist::parse(bytes);
    const engine::plist::Dict* root = sheet.root ? sheet.root->dict() : nullptr;
    const engine::plist::Value* frames = root ? root->find("frames") : nullptr;
    if (frames && frames->dict())
        names.insert(frames->dict()->keys.begin(), frames->dict()->keys.end());
    return names;
}

// The damaged copies of a file.
std::map<std::string, Bytes> damaged(const Bytes& intact) {
    // clang-format off
    return {
        {"empty", {}},
        {"cut short", Bytes(intact.begin(), intact.begin() + std::ptrdiff_t(intact.size() / 2))},
        {"first byte flipped", robust::flipped(intact, 0)},
        {"a middle byte flipped", robust::flipped(intact, intact.size() / 2)},
    };
    // clang-format on
}

bool names(const std::string& line, const std::string& file) {
    return line.find("\"" + file + "\"") != std::string::npos;
}

std::vector<std::string> packPictures() {
    std::vector<std::string> files;
    const fs::path pack(DALEWICK_PACK_DIR);
    for (const auto& e : fs::recursive_directory_iterator(pack)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".png" || ext == ".plist"))
            files.push_back(fs::relative(e.path(), pack).generic_string());
    }
    return files;
}

class BrokenArt : public ::testing::TestWithParam<std::string> {};

TEST_P(BrokenArt, EachFileOnItsOwnGivesOneLineAndAStandIn) {
    const std::string screen = GetParam();
    robust::Folder art;
    fs::copy(DALEWICK_PACK_DIR, art.path(), fs::copy_options::recursive);
    const Outcome intact = play(screen, art.path());

    // The files to break: every picture and definition of the pack, or a few the screen shows.
    const bool all = std::getenv("DALEWICK_BROKEN_ART") &&
                     std::string(std::getenv("DALEWICK_BROKEN_ART")) == "all";
    std::vector<std::string> files;
    if (all) {
        files = packPictures();
    } else {
        std::set<std::string> shown;
        for (const Json& n : intact.nodes) {
            for (const char* f : {"texture", "particles"})
                if (n.contains(f) && n[f].is_string()) shown.insert(n[f].get<std::string>());
        }
        const std::vector<std::string> list(shown.begin(), shown.end());
        const std::size_t step = std::max<std::size_t>(1, list.size() / kSampleFiles);
        for (std::size_t i = 0; i < list.size() && files.size() < kSampleFiles; i += step)
            files.push_back(list[i]);
    }
    ASSERT_FALSE(files.empty());

    std::size_t broken = 0;
    for (const std::string& file : files) {
        const fs::path path = art.path() / file;
        const Bytes original = robust::readFile(path);
        const std::set<std::string> frames = framesOf(file, original);
        // Missing first: a file the screen never reads is known at once.
        std::vector<std::pair<std::string, Bytes>> cases{{"missing", {}}};
        for (auto& c : damaged(original)) cases.emplace_back(c.first, std::move(c.second));
        for (const auto& [how, bytes] : cases) {
            SCOPED_TRACE(file + ", " + how);
            if (how == "missing") {
                fs::remove(path);
            } else {
                art.write(file, bytes);
            }
            const Outcome after = play(screen, art.path());
            art.write(file, original);
            int naming = 0;
            for (const std::string& line : after.logs) naming += names(line, file) ? 1 : 0;
            // A file this screen never reads changes nothing at all; nor does a flipped byte
            // that leaves a text definition readable (no checksum can tell it).
            const bool unread = all && how == "missing";
            const bool stillText =
                how.find("flipped") != std::string::npos && fs::path(file).extension() == ".plist";
            if (naming == 0 && (unread || stillText)) {
                EXPECT_EQ(after.logs, intact.logs);
                EXPECT_EQ(after.events, intact.events);
                EXPECT_EQ(after.nodes.size(), intact.nodes.size());
                if (unread) break;
                continue;
            }
            ++broken;
            EXPECT_EQ(naming, 1) << ::testing::PrintToString(after.logs);
            EXPECT_EQ(after.logs.size(), intact.logs.size() + 1)
                << ::testing::PrintToString(after.logs);
            EXPECT_EQ(after.events, intact.events);
            ASSERT_EQ(after.nodes.size(), intact.nodes.size());
            for (std::size_t i = 0; i < after.nodes.size(); ++i) {
                const Json& n = intact.nodes[i];
                const Json frame = n.value("frame", Json());
                const bool shows = n.value("texture", Json()) == file ||
                                   n.value("particles", Json()) == file ||
                                   (frame.is_string() && frames.contains(frame.get<std::string>()));
                EXPECT_EQ(looks(after.nodes[i], shows), looks(n, shows)) << "node " << i;
                if (shows) {
                    EXPECT_EQ(moved(after.nodes[i], n), "") << "node " << i;
                }
            }
        }
    }
    EXPECT_GT(broken, 0u);
}

std::vector<std::string> screensBuilt() {
    std::vector<std::string> names;
    for (const dalewick::ScreenEntry& s : dalewick::screens())
        if (s.createScene) names.emplace_back(s.className);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Screens, BrokenArt, ::testing::ValuesIn(screensBuilt()),
                         [](const auto& param) { return param.param; });

}  // namespace
