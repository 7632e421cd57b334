// A damaged picture through the whole game: its box takes the standard stand-in size, whatever
// its header claims, and decoding it on worker threads leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/driver.h"
#include "engine/backends/sdl/pictures.h"
#include "engine/headless.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "robustness_files.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using robust::Bytes;

const Json* nodeWithTexture(const Json& state, const std::string& texture) {
    for (const Json& n : state["nodes"])
        if (n["texture"] == texture) return &n;
    return nullptr;
}

// The play button's header rewritten to claim 8192 by 8192, its checksum left as it was.
Bytes claimingTheLargestSize(Bytes png) {
    for (int at : {16, 20}) {
        png[std::size_t(at)] = 0;
        png[std::size_t(at) + 1] = 0;
        png[std::size_t(at) + 2] = 0x20;
        png[std::size_t(at) + 3] = 0;
    }
    return png;
}

TEST(DamagedPicture, TakesTheStandInSizeWhateverItsHeaderClaims) {
    const std::string file = "main/play-button.png";
    const Bytes intact = robust::packFile(file);
    ASSERT_GT(intact.size(), 500u);
    struct Case {
        std::string what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"header claims 8192 by 8192", claimingTheLargestSize(intact)},
        {"cut to 500 bytes", Bytes(intact.begin(), intact.begin() + 500)},
        {"a byte of its data flipped", robust::flipped(intact, intact.size() - 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        robust::Folder art;
        art.write(file, c.bytes);
        dalewick::Driver driver({.assets = art.str(), .logToStderr = false});
        robust::send(driver, "start");
        const Json state = robust::send(driver, "state")["state"];
        const Json* button = nodeWithTexture(state, file);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ((*button)["w"], engine::kStandInSize.width);
        EXPECT_EQ((*button)["h"], engine::kStandInSize.height);
        const double wide = (*button)["box"][2].get<double>() - (*button)["box"][0].get<double>();
        EXPECT_LT(wide, 200.0);
        // A tap on the sky, far from the button, starts nothing.
        robust::send(driver, "down 40 620");
        robust::send(driver, "up 40 620");
        robust::send(driver, "frames 120");
        EXPECT_EQ(robust::send(driver, "state")["state"]["scene"], "MainScene");
        int logged = 0;
        const Json events = robust::send(driver, "events")["events"];
        for (const Json& e : events) {
            if (e["type"] == "log" && e["text"].get<std::string>().find(file) != std::string::npos)
                ++logged;
        }
        EXPECT_EQ(logged, 1) << events.dump();
    }
}

TEST(DamagedPicture, FailingToDecodeOnAWorkerThreadLeavesNothingBehind) {
    // Bytes that pass no check: only a texture made by hand reaches the decoder with them.
    const Bytes intact = robust::packFile("main/play-button.png");
    engine::HeadlessRuntime runtime;
    engine::sdl::installImageDecoder();
    engine::Texture broken("broken.png", Bytes(intact.begin(), intact.begin() + 500), 40, 30,
                           false);
    auto sprite = engine::Sprite::create("main/play-button.png");
    sprite->setTexture(&broken);
    engine::sdl::decodeTreeInBackground(*sprite).get();
    // Under the sanitizers, an error text the thread left would be reported as a leak at exit.
    EXPECT_EQ(broken.image().width, int(engine::kStandInSize.width));
    engine::setImageDecoder(nullptr);
}

TEST(DamagedPicture, AScreenshotOfABrokenPictureEndsCleanly) {
    robust::Folder art;
    const Bytes intact = robust::packFile("main/play-button.png");
    art.write("main/play-button.png", Bytes(intact.begin(), intact.begin() + 500));
    const fs::path shot = art.path() / "shot.png";
    const fs::path err = art.path() / "stderr.txt";
    const std::string cmd = "printf 'start\\nscreenshot " + shot.string() +
                            "\\nquit\\n' | \"" DALEWICK_BINARY "\" --driver --assets \"" +
                            art.str() + "\" > /dev/null 2> \"" + err.string() + "\"";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(fs::exists(shot));
    std::ifstream in(err);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("Sanitizer"), std::string::npos) << text;
    EXPECT_NE(text.find("main/play-button.png"), std::string::npos) << text;
}

}  // namespace
