// dalewick_monkey: seeded random streams of driver commands on every screen, each in a child
// process so that a crash, a sanitizer report or a hang is caught like a failed check. A failing
// stream is cut down to the shortest command list that still fails, and printed. With --soak
// it instead runs hours of game time on each screen in this process and checks that memory and
// counts stay flat.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scenes/screens.h"
#include "tools/monkey/monkey.h"
#include "tools/monkey/soak.h"

namespace {

struct Args {
    std::vector<std::string> screens;  // "" is start-up through the main menu
    std::uint64_t firstSeed = 1;
    std::uint64_t seeds = 1;
    std::size_t commands = 2000;
    std::size_t batch = 50;
    unsigned timeout = 600;
    std::optional<std::string> assets;
    // Hours of game time per screen and run; none for the monkey's streams.
    std::optional<double> soakHours;
    double everyMinutes = 60;
    bool soakIdle = true, soakMonkey = true;
};

void usage() {
    std::cerr << "usage: dalewick_monkey [--screen CLASS|start|all]... [--seed N] [--seeds COUNT]\n"
                 "                       [--commands N] [--batch N] [--timeout SECONDS]\n"
                 "                       [--assets DIR]\n"
                 "       dalewick_monkey --soak HOURS [--screen ...]... [--seed N]\n"
                 "                       [--every MINUTES] [--soak-runs idle|monkey|both]\n"
                 "Runs COUNT seeded streams of N driver commands, from seed N, on each screen\n"
                 "(all, the default: start-up and every screen built), checking the state after\n"
                 "every batch. Exit status 1 when a stream failed; its shortest reproduction is\n"
                 "printed as driver input.\n"
                 "--soak runs HOURS of game time (24 for the long run) on each screen, alone and\n"
                 "under the monkey, printing memory and counts every MINUTES of game time (60);\n"
                 "exit status 1 when one did not stay flat after the first sample.\n";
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
            } else if (opt == "--soak") {
                a.soakHours = std::stod(v);
                if (!(*a.soakHours > 0)) return std::nullopt;
            } else if (opt == "--every") {
                a.everyMinutes = std::stod(v);
                if (!(a.everyMinutes > 0)) return std::nullopt;
            } else if (opt == "--soak-runs") {
                if (v != "idle" && v != "monkey" && v != "both") return std::nullopt;
                a.soakIdle = v != "monkey";
                a.soakMonkey = v != "idle";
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

void printCounts(const dalewick::monkey::Counts& c) {
    std::printf("nodes %zu, actions %zu, listeners %zu", c.nodes, c.actions, c.listeners);
}

// glibc keeps up to seven freed chunks of each small size per thread, wherever they lie; after
// each state read those are the soak's own JSON, and the pages under them moved the resident
// figure by up to 24 KiB from one sample to the next on screens that allocate nothing. Its fast
// bins keep every freed small chunk unmerged with its neighbours until a larger request, so
// the game's blocks made after a state read (most of the soak's allocations are its reads)
// land strewn over the pages the read used: under the monkey the heap's resident pages moved
// by up to 60 KiB between samples with the same bytes in use. The soak runs again without
// both (the settings are read only at start), so that its resident memory is the game's.
// Where it cannot, it goes on as it is.
void withoutAllocatorCaches(char** argv) {
    constexpr std::string_view kSetting = "glibc.malloc.tcache_count=0:glibc.malloc.mxfast=0";
    const char* now = std::getenv("GLIBC_TUNABLES");
    if (now != nullptr && std::string_view(now).find(kSetting) != std::string_view::npos) return;
    const std::string tunables = now != nullptr && *now != '\0'
                                     ? std::string(now) + ":" + std::string(kSetting)
                                     : std::string(kSetting);
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
}

int runSoak(const Args& args) {
    namespace m = dalewick::monkey;
    const auto frames = std::uint64_t(*args.soakHours * double(m::kFramesPerHour) + 0.5);
    const auto every = std::max<std::uint64_t>(std::uint64_t(args.everyMinutes * 3600 + 0.5), 1);
    // A buffer of its own for what the runs print: stdio would take one from the heap at the
    // first line, after the first sample, and that page would count as growth.
    static char out[BUFSIZ];
    std::setvbuf(stdout, out, _IOLBF, sizeof out);
    int failures = 0;
    for (const std::string& screen : args.screens) {
        for (const bool monkey : {false, true}) {
            if (!(monkey ? args.soakMonkey : args.soakIdle)) continue;
            const std::string name = std::string(screen.empty() ? "start-up" : screen) +
                                     (monkey ? " under the monkey" : " idle");
            m::SoakOptions o;
            o.screen = screen;
            o.monkey = monkey;
            o.seed = args.firstSeed;
            o.frames = frames;
            o.sampleEvery = every;
            o.sampleOnNewVisit = true;
            o.onSample = [&](const m::SoakSample& s) {
                std::printf(
                    "soak: %s, %.2f h on %.*s: memory %zu KiB (heap in use %zu KiB, held %zu "
                    "KiB, host calls %zu), ",
                    name.c_str(), double(s.frame) / double(m::kFramesPerHour), int(s.screen.size()),
                    s.screen.data(), s.residentKiB, s.heapKiB, s.liveKiB, s.hostCalls);
                printCounts(s.most);
                std::printf("\n");
                std::fflush(stdout);
            };
            // Each run in a process of its own, so that its memory is its own.
            const ChildEnd end = inChild(args.timeout, [&](const auto&) {
                const auto begun = std::chrono::steady_clock::now();
                const m::SoakRun run = m::soak(o);
                const double secs =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
                m::Counts most;
                for (const m::SoakSample& s : run.samples) {
                    most.nodes = std::max(most.nodes, s.most.nodes);
                    most.actions = std::max(most.actions, s.most.actions);
                    most.listeners = std::max(most.listeners, s.most.listeners);
                }
                const std::string fault = m::notFlat(run, 0.01);
                const auto change = [&](std::size_t m::SoakSample::*field) {
                    const std::size_t first = run.samples.empty() ? 0 : run.samples.front().*field;
                    const std::size_t last = run.samples.empty() ? 0 : run.samples.back().*field;
                    std::printf(
                        "%zu KiB at the first sample, %zu KiB at the last (%+.2f %%)", first, last,
                        first > 0 ? 100.0 * (double(last) - double(first)) / double(first) : 0.0);
                };
                std::printf("soak: %s: %s; memory ", name.c_str(),
                            fault.empty() ? "flat" : "NOT FLAT");
                change(&m::SoakSample::residentKiB);
                if (m::liveBytes().counted) {
                    std::printf(", held ");
                    change(&m::SoakSample::liveKiB);
                }
                std::printf("; at most ");
                printCounts(most);
                if (monkey) std::printf("; brought back %zu times", run.returns);
                std::printf("; %.1f s\n", secs);
                std::fflush(stdout);
                return fault;
            });
            if (!end.fault.empty())
                std::printf("soak: %s: NOT FLAT, %s\n", name.c_str(), end.fault.c_str());
            failures += !end.fault.empty();
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Args> args = parse(argc, argv);
    if (!args) {
        usage();
        return 2;
    }
    if (args->soakHours) {
        withoutAllocatorCaches(argv);
        return runSoak(*args);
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
