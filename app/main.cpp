// The command line: the desktop game, the automation driver, one headless screenshot, or the
// check of an art pack.
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/asset_check.h"
#include "app/desktop_player.h"
#include "app/driver.h"
#include "app/game_application.h"

namespace {

constexpr const char* kUsage =
    "usage: dalewick [--ads] [--sound-log] [--assets DIR] [--seed N]\n"
    "       dalewick --driver [--assets DIR] [--seed N]\n"
    "       dalewick --screenshot FILE --after SECONDS [--scene SCENE] [--assets DIR] [--seed N]\n"
    "       dalewick --check-assets DIR [--json]\n"
    "  --ads        show the stand-in banner and interstitial in the window\n"
    "  --sound-log  keep the sound library's own messages\n"
    "  --check-assets DIR  for an art pack in DIR: every file the game names, what it is and\n"
    "               what differs from its placeholder; exit status 0 when complete and readable\n"
    "  --json       the check as JSON, for tools\n";

// What parse fills in. An optional that is still empty means its option was not given, which is
// also how takeValue notices a repeat.
struct Arguments {
    bool driver = false;
    bool ads = false;
    bool soundLog = false;
    std::optional<std::string> screenshot;
    std::optional<std::string> after;
    std::optional<std::string> scene;
    std::optional<std::string> assets;
    std::optional<std::string> checkAssets;
    bool json = false;
    std::uint32_t seed = 1;
    // Kept beside seed because the default, 1, is also a value that can be asked for.
    bool seedGiven = false;
    bool help = false;
};

// Writes to standard error, leaving standard output to replies and reports, and returns 2 for main
// to use as the exit status.
int usageError(const std::string& message) {
    std::cerr << "dalewick: " << message << "\n" << kUsage;
    return 2;
}

// Parses argv; on a bad argument returns a message instead.
std::optional<std::string> parse(int argc, char** argv, Arguments& args) {
    // Stores the argument after argv[i] in slot and moves i onto it, so that the loop's ++i then
    // passes both. With "--after 5" at i = 1, slot becomes "5" and i becomes 2. The value is taken
    // whatever it begins with. Returns a message on failure, nothing on success.
    auto takeValue = [&](int& i, std::optional<std::string>& slot) -> std::optional<std::string> {
        const std::string name = argv[i];
        if (slot) return name + " given twice";
        if (i + 1 >= argc) return name + " needs a value";
        slot = argv[++i];
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        std::optional<std::string> error;
        if (a == "--help" || a == "-h") {
            // Parsing goes on, so a bad argument beside --help is still an error, and a repeated
            // --help is accepted.
            args.help = true;
        } else if (a == "--driver") {
            if (args.driver) return std::string("--driver given twice");
            args.driver = true;
        } else if (a == "--ads" || a == "--sound-log") {
            bool& flag = a == "--ads" ? args.ads : args.soundLog;
            if (flag) return std::string(a) + " given twice";
            flag = true;
        } else if (a == "--screenshot") {
            error = takeValue(i, args.screenshot);
        } else if (a == "--after") {
            error = takeValue(i, args.after);
        } else if (a == "--scene") {
            error = takeValue(i, args.scene);
        } else if (a == "--assets") {
            error = takeValue(i, args.assets);
        } else if (a == "--check-assets") {
            error = takeValue(i, args.checkAssets);
        } else if (a == "--json") {
            if (args.json) return std::string("--json given twice");
            args.json = true;
        } else if (a == "--seed") {
            if (args.seedGiven) return std::string("--seed given twice");
            if (i + 1 >= argc) return std::string("--seed needs a value");
            const std::string value = argv[++i];
            std::uint64_t seed = 0;
            // The length limit keeps stoull from overflowing: ten digits reach 9999999999 at most,
            // which fits 64 bits. 4294967296 passes this test and is turned down by the range test
            // below. The digit test matters because stoull itself would accept a sign or leading
            // spaces. Leading zeros count towards the ten.
            bool good = !value.empty() && value.size() <= 10;
            for (char c : value) good = good && c >= '0' && c <= '9';
            if (good) seed = std::stoull(value);
            if (!good || seed > 0xFFFFFFFFull)
                return "--seed takes a whole number from 0 to 4294967295, not '" + value + "'";
            args.seed = std::uint32_t(seed);
            args.seedGiven = true;
        } else {
            return "unknown argument '" + std::string(a) + "'";
        }
        if (error) return error;
    }
    // Combinations are judged once the whole line has been read, so the order of the options makes
    // no difference.
    if (args.checkAssets) {
        if (args.driver || args.screenshot || args.after || args.scene || args.assets ||
            args.seedGiven || args.ads || args.soundLog) {
            return std::string("--check-assets goes alone (with --json at most)");
        }
        // With an error_code, is_directory returns false instead of throwing, so a missing or
        // unreadable path ends in the same message.
        std::error_code ec;
        if (!std::filesystem::is_directory(*args.checkAssets, ec))
            return "--check-assets: '" + *args.checkAssets + "' is not a folder";
    } else if (args.json) {
        return std::string("--json goes with --check-assets");
    }
    if (args.driver && args.screenshot)
        return std::string("--driver and --screenshot exclude each other");
    if (args.screenshot && !args.after) return std::string("--screenshot needs --after SECONDS");
    // Both modes together were refused above, so the message can name the one that was given.
    if ((args.driver || args.screenshot) && (args.ads || args.soundLog))
        return std::string("--ads and --sound-log go with the window, not ") +
               (args.driver ? "--driver" : "--screenshot");
    // This also refuses --scene with --driver, where the scene is chosen by a command instead.
    if (!args.screenshot && (args.after || args.scene))
        return std::string("--after and --scene go with --screenshot");
    if (args.screenshot && args.screenshot->empty())
        return std::string("--screenshot needs a file name");
    if (args.assets) {
        std::error_code ec;
        if (!std::filesystem::is_directory(*args.assets, ec))
            return "--assets: '" + *args.assets + "' is not a folder";
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (const auto error = parse(argc, argv, args)) return usageError(*error);
    if (args.help) {
        std::cout << kUsage;
        return 0;
    }
    // The order of these branches sets the precedence: help, pack check, driver, screenshot, and
    // the window when no mode was asked for.
    if (args.checkAssets) return dalewick::runAssetCheck(*args.checkAssets, args.json, std::cout);
    if (args.driver) {
        dalewick::DriverOptions options;
        options.assets = args.assets;
        options.seed = args.seed;
        // Has to come before the first use of the standard streams to take effect reliably.
        std::ios::sync_with_stdio(false);
        // A reader that goes away ends the driver through a failed write, not a signal.
        std::signal(SIGPIPE, SIG_IGN);
        return dalewick::runDriver(std::cin, std::cout, options);
    }
    if (args.screenshot) {
        dalewick::DriverOptions options;
        options.assets = args.assets;
        options.seed = args.seed;
        // parse lets --screenshot through only together with --after, so args.after holds a value
        // here.
        const int status =
            dalewick::runScreenshot(options, args.scene, *args.after, *args.screenshot, std::cerr);
        // Status 2 means a bad scene or duration, where the usage helps; a picture that could not
        // be written gives 1 and only its reason.
        if (status == 2) std::cerr << kUsage;
        return status;
    }
    dalewick::PlayerOptions options;
    options.assetFolders = dalewick::assetSearchPath(args.assets);
    options.seed = args.seed;
    options.ads = args.ads;
    options.soundLog = args.soundLog;
    return dalewick::runDesktopPlayer(options);
}
