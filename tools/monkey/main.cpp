// dalewick_monkey: seeded random streams of driver commands on every screen, each in a child
// process so that a crash, a sanitizer report or a hang is caught like a failed check. A failing
// stream is cut down to the shortest command list that still fails, and printed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "scenes/screens.h"
#include "tools/monkey/monkey.h"

namespace {

struct Args {
    std::vector<std::string> screens;  // "" is start-up through the main menu
    std::uint64_t firstSeed = 1;
    std::uint64_t seeds = 1;
    std::size_t commands = 2000;
    std::size_t batch = 50;
    unsigned timeout = 600;
    std::optional<std::string> assets;
};

void usage() {
    std::cerr << "usage: dalewick_monkey [--screen CLASS|start|all]... [--seed N] [--seeds COUNT]\n"
                 "                       [--commands N] [--batch N] [--timeout SECONDS]\n"
                 "                       [--assets DIR]\n"
                 "Runs COUNT seeded streams of N driver commands, from seed N, on each screen\n"
                 "(all, the default: start-up and every screen built), checking the state after\n"
                 "every batch. Exit status 1 when a stream failed; its shortest reproduction is\n"
                 "printed as driver input.\n";
}

std::optional<Args> parse(int argc, char** argv) {
    Args a;
    bool all = true;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        const std::string v = argv[++i];
        try {
            if (opt == "--screen") {
                if (v != "all") {
                    all = false;
                    a.screens.push_back(v == "start" ? "" : v);
                }
            } else if (opt == "--seed") {
                a.firstSeed = std::stoull(v);
            } else if (opt == "--seeds") {
                a.seeds = std::stoull(v);
            } else if (opt == "--commands") {
                a.commands = std::stoull(v);
            } else if (opt == "--batch") {
                a.batch = std::stoull(v);
            } else if (opt == "--timeout") {
                a.timeout = unsigned(std::stoul(v));
            } else if (opt == "--assets") {
                a.assets = v;
            } else {
                return std::nullopt;
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (all) {
        a.screens.push_back("");
        for (const dalewick::ScreenEntry& s : dalewick::screens())
            if (s.createScene) a.screens.emplace_back(s.className);
    }
    for (const std::string& s : a.screens) {
        const dalewick::ScreenEntry* e = dalewick::findScreen(s);
        if (!s.empty() && (!e || !e->createScene)) {
            std::cerr << "dalewick_monkey: no screen " << s << " is built\n";
            return std::nullopt;
        }
    }
    return a;
}

struct ChildEnd {
    // What the child wrote, one line each.
    std::vector<std::string> lines;
    // Empty when it ended well; otherwise its fault, or how it ended.
    std::string fault;
};

// Runs body in a child process; body writes lines through the function it is given and
// returns its fault. A crash, a sanitizer's exit status or the timeout become the fault.
ChildEnd inChild(
    unsigned timeout,
    const std::function<std::string(const std::function<void(const std::string&)>&)>& body) {
    ChildEnd end;
    int fds[2];
    if (pipe(fds) != 0) return {{}, "cannot make a pipe"};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return {{}, "cannot fork"};
    if (pid == 0) {
        close(fds[0]);
        alarm(timeout);
        const auto say = [&](const std::string& line) {
            const std::string text = line + "\n";
            const ssize_t n = write(fds[1], text.data(), text.size());
            (void)n;
        };
        const std::string fault = body(say);
        if (!fault.empty()) say("!" + fault);
        close(fds[1]);
        std::fflush(nullptr);
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
        std::string line = text.substr(at, nl - at);
        if (!line.empty() && line[0] == '!') {
            end.fault = line.substr(1);
        } else {
            end.lines.push_back(std::move(line));
        }
    }
    if (!end.fault.empty()) return end;
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        end.fault = sig == SIGALRM ? "hang: no end within " + std::to_string(timeout) + " s"
                                   : "crash: signal " + std::to_string(sig);
    } else if (WEXITSTATUS(status) != 0) {
        end.fault =
            "ended with status " + std::to_string(WEXITSTATUS(status)) + " (a sanitizer report?)";
    }
    return end;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Args> args = parse(argc, argv);
    if (!args) {
        usage();
        return 2;
    }
    std::size_t streams = 0;
    std::size_t sent = 0;
    std::size_t failures = 0;
    const auto begun = std::chrono::steady_clock::now();
    for (const std::string& screen : args->screens) {
        for (std::uint64_t seed = args->firstSeed; seed < args->firstSeed + args->seeds; ++seed) {
            dalewick::monkey::StreamOptions o;
            o.screen = screen;
            o.seed = seed;
            o.commands = args->commands;
            o.batch = args->batch;
            o.assets = args->assets;
            ++streams;
            const ChildEnd run = inChild(args->timeout, [&](const auto& say) {
                o.onCommand = say;
                return dalewick::monkey::runStream(o).verdict.fault;
            });
            sent += run.lines.size();
            if (run.fault.empty()) continue;
            ++failures;
            std::cout << "monkey: seed " << seed << " on " << (screen.empty() ? "start-up" : screen)
                      << ", after " << run.lines.size() << " commands: " << run.fault << std::endl;
            const auto replayed = [&](const std::vector<std::string>& list) {
                return inChild(args->timeout,
                               [&](const auto&) {
                                   return dalewick::monkey::replay(list, seed, args->assets).fault;
                               })
                    .fault;
            };
            if (replayed(run.lines).empty()) {
                std::cout << "monkey: the failure did not come back on a replay" << std::endl;
                continue;
            }
            const std::vector<std::string> shortest = dalewick::monkey::shrink(
                run.lines, [&](const auto& list) { return !replayed(list).empty(); });
            std::cout << "monkey: shortest reproduction, " << shortest.size()
                      << " commands: " << replayed(shortest) << "\n"
                      << dalewick::monkey::reproducer(shortest, seed) << std::flush;
        }
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    std::cout << "monkey: " << streams << " streams, " << sent << " commands, " << failures
              << " failing, " << secs << " s" << std::endl;
    return failures == 0 ? 0 : 1;
}
