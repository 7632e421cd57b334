// The player in a real window (under Xvfb in CI): it draws, takes a click on the play button,
// reaches the loading screen and closes cleanly through the exit dialogue.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool haveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::uint32_t be32(const std::string& d, std::size_t at) {
    return std::uint32_t(std::uint8_t(d[at])) << 24 | std::uint32_t(std::uint8_t(d[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(d[at + 2])) << 8 | std::uint32_t(std::uint8_t(d[at + 3]));
}

// Distinct colours in an XWD dump of a true-colour window (32 bits per pixel); 0 if unreadable.
std::size_t distinctColours(const std::string& xwd) {
    if (xwd.size() < 100) return 0;
    const std::uint32_t headerSize = be32(xwd, 0), width = be32(xwd, 16), height = be32(xwd, 20);
    const std::uint32_t bitsPerPixel = be32(xwd, 44), bytesPerLine = be32(xwd, 48);
    const std::uint32_t colours = be32(xwd, 76);
    if (bitsPerPixel != 32) return 0;
    const std::size_t start = std::size_t(headerSize) + std::size_t(colours) * 12;
    if (xwd.size() < start + std::size_t(bytesPerLine) * height) return 0;
    std::set<std::uint32_t> seen;
    for (std::uint32_t y = 0; y < height; y += 2) {
        for (std::uint32_t x = 0; x < width; x += 2) {
            seen.insert(be32(xwd, start + y * bytesPerLine + x * 4) & 0xffffffu);
        }
    }
    return seen.size();
}

// Under the leak checker: SDL unloads the GL driver at quit, and what the driver keeps then
// shows without a library name. Keeping the driver loaded lets the suppressions (system
// libraries only) name it.
std::vector<std::string> sanitizerEnvironment() {
#if defined(__SANITIZE_ADDRESS__)
    std::string runtime;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto at = line.find('/');
        if (at != std::string::npos && line.find("libasan.so", at) != std::string::npos) {
            runtime = line.substr(at);
            break;
        }
    }
    std::string preload = runtime + " libGL.so.1 libGLX_mesa.so.0";
    for (const char* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        if (access(driver, R_OK) == 0) preload += std::string(" ") + driver;
    }
    std::string lsan = "LSAN_OPTIONS=suppressions=" DALEWICK_SOURCE_DIR "/tests/desktop/lsan.supp";
    if (const char* given = std::getenv("LSAN_OPTIONS")) lsan += std::string(":") + given;
    return {"LD_PRELOAD=" + preload, lsan};
#else
    return {};
#endif
}

class Player {
  public:
    Player() {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string_view kv(*e);
            if (kv.rfind("LD_PRELOAD=", 0) != 0 && kv.rfind("LSAN_OPTIONS=", 0) != 0)
                env.emplace_back(kv);
        }
        env.emplace_back("DALEWICK_SMOKE=1");
        for (auto& extra : sanitizerEnvironment()) env.push_back(std::move(extra));
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // With the stand-in ads, so the interstitial's handshake is played through too.
        char ads[] = "--ads";
        char* argv[] = {const_cast<char*>(DALEWICK_BINARY), ads, nullptr};
        if (posix_spawn(&pid_, DALEWICK_BINARY, &actions, nullptr, argv, envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        fd_ = fds[0];
    }
    ~Player() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    pid_t pid() const { return pid_; }

    // What the player last said, for a failure's message: its last lines but the frame trace,
    // and the last frame traced.
    std::string said() const {
        std::string out = "the player's last lines:\n";
        for (const std::string& l : said_) out += "  " + l + "\n";
        return out + "last frame: " + (lastFrame_.empty() ? "none" : lastFrame_) + "\n";
    }

    // Reads standard error until a line equal to (or starting with) line appears.
    bool waitFor(const std::string& line, std::chrono::milliseconds timeout, bool prefix = false) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            for (std::size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (l.rfind("frame ", 0) == 0) {
                    lastFrame_ = l;
                } else {
                    said_.push_back(l);
                    if (said_.size() > 40) said_.erase(said_.begin());
                }
                if (l == line || (prefix && l.rfind(line, 0) == 0)) return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) return false;
            char buf[4096];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return false;
            buffer_.append(buf, std::size_t(n));
        }
    }

    // Waits for the process to end; its exit status, or -1 on a timeout or a signal.
    int waitExit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            // Keep the pipe drained so the player never blocks on a full pipe.
            waitFor("\x01", 20ms);
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
    bool exited_ = false;
    std::string buffer_;
    std::vector<std::string> said_;
    std::string lastFrame_;
};

TEST(DesktopSmoke, DrawsTakesAClickReachesTheLoadingScreenAndCloses) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run the tests under xvfb-run -a";
    if (!haveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed (apt-get install xdotool)";
    if (access(DALEWICK_BINARY, X_OK) != 0) GTEST_SKIP() << DALEWICK_BINARY << " is not built";

    Player player;
    ASSERT_GT(player.pid(), 0);
    ASSERT_TRUE(player.waitFor("scene MainScene", 20s)) << player.said();
    ASSERT_TRUE(player.waitFor("frame 30", 20s, true)) << player.said();

    const std::string found = run("xdotool search --sync --onlyvisible --pid " +
                                  std::to_string(player.pid()) + " 2>/dev/null | head -n 1");
    const std::string window = found.substr(0, found.find('\n'));
    ASSERT_FALSE(window.empty()) << "no window of the player's process";

    if (haveTool("xwd")) {
        const std::size_t colours = distinctColours(run("xwd -silent -id " + window));
        EXPECT_GT(colours, 1u) << "the window shows a single colour";
    }

    // The play button at (434.37, 377) in design space; the window is 960 by 640, y down.
    run("xdotool mousemove --window " + window + " 434 263 click 1");
    ASSERT_TRUE(player.waitFor("scene LoadingScene", 10s)) << player.said();

    // The loading screen shows the interstitial; its close button leads on to the map.
    std::this_thread::sleep_for(700ms);
    run("xdotool mousemove --window " + window + " 900 60 click 1");
    ASSERT_TRUE(player.waitFor("scene SelectionScene", 15s)) << player.said();

    // Back asks for the exit dialogue, whose leave button ends the game.
    run("xdotool windowfocus --sync " + window + " 2>/dev/null; xdotool key Escape");
    std::this_thread::sleep_for(300ms);
    run("xdotool mousemove --window " + window + " 600 320 click 1");
    EXPECT_EQ(player.waitExit(10s), 0) << player.said();
}

}  // namespace
