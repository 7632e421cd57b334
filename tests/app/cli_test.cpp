// The dalewick program itself: its command line, the driver over pipes, and replays.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the built program through the shell and checks what a caller sees: exit status, standard
// output and standard error. Each test goes through run, which feeds the input from a file, waits
// for the program to end and returns its results as an Outcome. The status stays -1 unless the
// command exited normally, and no test here expects that value. The tests then compare whole
// replies, or look for the wording of an error.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with args (already quoted for the shell), input from a file.
Outcome run(const std::string& args, const std::string& input = "") {
    // The process id keeps test processes running side by side apart, and the counter separates
    // calls within one process: the first call uses 0.in, 0.out and 0.err, the second 1.in and so
    // on.
    static int counter = 0;
    const fs::path dir = fs::temp_directory_path() / ("dalewick-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string stem = (dir / std::to_string(counter++)).string();
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the shell opens it for reading.
    std::ofstream(stem + ".in") << input;
    // The file paths are quoted, but args goes in raw so that the shell splits it into words. A
    // caller must therefore quote any argument that contains a space.
    const std::string cmd = std::string("'") + DALEWICK_BINARY + "' " + args + " <'" + stem +
                            ".in' >'" + stem + ".out' 2>'" + stem + ".err'";
    Outcome r;
    const int raw = std::system(cmd.c_str());
    // std::system returns a wait status rather than an exit code, so it has to be unpacked first.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    auto slurp = [](const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        // The empty braces become a default istreambuf_iterator, which marks the end of the
        // stream. A file that cannot be opened reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    r.out = slurp(stem + ".out");
    r.err = slurp(stem + ".err");
    return r;
}

TEST(CommandLineTest, BadArgumentsPrintUsageAndExitWithTwo) {
    // The cases cover unknown words, missing or malformed values, repeated options and options
    // that do not go together. 4294967296 is one more than the largest unsigned 32-bit value.
    const char* bad[] = {
        "--bogus",
        "extra",
        "--seed",
        "--seed -1",
        "--seed 4294967296",
        "--seed 12abc",
        "--driver --driver",
        "--driver --screenshot a.png --after 1",
        "--screenshot a.png",
        "--after 1",
        "--scene MainScene",
        "--driver --assets /no/such/folder/anywhere",
        "--screenshot /tmp/x.png --after -1",
        "--screenshot /tmp/x.png --after soon",
        "--screenshot /tmp/x.png --after 1 --scene NoSuchScene",
        "--assets",
        "--ads --ads",
        "--driver --ads",
        "--screenshot /tmp/x.png --after 1 --sound-log",
    };
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        // The input is empty, so a --driver line accepted by mistake would meet end of input at
        // once instead of waiting for commands.
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(CommandLineTest, DriverAnswersEachLineAndEndsAtEndOfInputOrQuit) {
    // Six lines give three replies: the blank line and the note are skipped, and state comes after
    // quit. Two frames of 1/60 second make the time 0.0333.
    const Outcome r = run("--driver --seed 7", "start\n\n# note\nframes 2\nquit\nstate\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "{\"ok\":true,\"scene\":\"MainScene\"}\n{\"ok\":true,\"time\":0.03333333333333333}\n"
              "{\"ok\":true}\n");
    EXPECT_NE(r.err.find("main: "), std::string::npos) << "diagnostics go to standard error";
    // The last line has no newline and still needs its answer; running out of input without quit
    // also exits with 0.
    const Outcome eof = run("--driver", "start");
    EXPECT_EQ(eof.status, 0);
    EXPECT_EQ(eof.out, "{\"ok\":true,\"scene\":\"MainScene\"}\n");
}

// The same seed and the same commands give the same replies, state and events included.
TEST(CommandLineTest, SameSeedAndCommandsReplayExactly) {
    const std::string script =
        "set LoadingScene::currentTime 0.5\nhost interstitial-closed off\nstart\nframes 30\n"
        "down 434 377\nup 434 377\nframes 45\nkey 6\nwait 2.5\nstate\nevents\nbackground\n"
        "frames 10\nforeground\nframes 100\nstate\nevents\n";
    const Outcome a = run("--driver --seed 42", script);
    const Outcome b = run("--driver --seed 42", script);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out, b.out);
    // Two empty outputs would be equal too, so the size shows that the script really produced
    // replies.
    EXPECT_GT(a.out.size(), 1000u);
}

TEST(CommandLineTest, ScreenshotRunsHeadlessAndWritesAPng) {
    // The spaces in the name check that a quoted path arrives as one argument.
    const fs::path out = fs::temp_directory_path() / "dalewick cli shot.png";
    // A picture left by an earlier run would otherwise satisfy the check below.
    fs::remove(out);
    const Outcome r =
        run("--screenshot '" + out.string() + "' --after 0.5 --scene MainScene --seed 3");
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream png(out, std::ios::binary);
    std::array<char, 4> magic{};
    png.read(magic.data(), 4);
    // A PNG file begins with the byte 0x89 and then the letters PNG, hence the offset of one. The
    // array starts zeroed, so a missing or short file fails to match.
    EXPECT_EQ(std::string(magic.data() + 1, 3), "PNG");
    fs::remove(out);

    // The command line itself is valid here, so failing to write the file exits with 1, not the 2
    // used for bad arguments.
    const Outcome unwritable = run("--screenshot /no/such/folder/x.png --after 0");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("dalewick: --screenshot: cannot write /no/such/folder/x.png"),
              std::string::npos)
        << unwritable.err;
}

// Each error names the option that is wrong, in the command line's words, never the driver's.
TEST(CommandLineTest, ScreenshotErrorsSpeakOfTheOptionsAndListTheScreens) {
    // clang-format off
    const struct { const char* args; const char* says; } cases[] = {
        {"--after 1 --scene Nowhere", "dalewick: --scene: no screen named 'Nowhere'; the screens are: MainScene LoadingScene SelectionScene"},
        {"--after -1", "dalewick: --after takes a number of seconds from 0 to 166666, not '-1'"},
        {"--after soon", "dalewick: --after takes a number of seconds from 0 to 166666, not 'soon'"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(std::string("--screenshot /tmp/never.png ") + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // "wait" is the driver's command for passing time, so finding it would mean a driver
        // message had come through in place of one about --after.
        EXPECT_EQ(r.err.find("wait"), std::string::npos) << r.err;
    }
}

}  // namespace
