#!/usr/bin/env python3
"""Times the desktop player's first frame over many starts, alternating with the plain SDL
program drawing the main menu's first logged frame, and breaks the player's start-up down by
stage: the process started, its stages ("start <stage> <ms>" on standard error with
DALEWICK_SMOKE=1, counted from when the window loop's set-up began) and the first frame.

Run under a display, pinned to the cores to measure on, e.g.:
  taskset -c 6,7 xvfb-run -a -s "-screen 0 1280x800x24" \
      python3 tests/desktop/measure_start.py build/dalewick [--runs N] [--against OTHER]
--against OTHER: another build of the player (an earlier commit's), started in turn with the
two others, so that a change is measured against the same machine's moods.
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import threading
import time


def start(argv, env, stages=None):
    """Milliseconds from the start of the process to its first "frame" line; stages, when
    given, gets the arrival time of each "start <stage>" line."""
    began = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True)
    first = None
    done = threading.Event()

    def read():
        nonlocal first
        for line in proc.stderr:
            now = (time.monotonic() - began) * 1000.0
            if line.startswith("start ") and stages is not None and first is None:
                parts = line.split()
                stages.setdefault(parts[1], []).append((now, float(parts[2])))
            elif line.startswith("frame ") and first is None:
                first = now
                done.set()
        done.set()

    threading.Thread(target=read, daemon=True).start()
    done.wait(30.0)
    proc.terminate()
    proc.wait(10)
    if first is None:
        raise RuntimeError(f"{argv[0]}: no first frame")
    return first


def draw_log(binary, env, path):
    """The player's draws of the main menu, for the plain program to draw the same."""
    proc = subprocess.Popen([binary, "--ads"], env=dict(env, DALEWICK_DRAW_LOG=path),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(300):
            time.sleep(0.05)
            if os.path.exists(path) and "end" in open(path).read().split():
                return
        raise RuntimeError("the player logged no frame of the main menu")
    finally:
        proc.terminate()
        proc.wait(10)


def summary(values):
    values = sorted(values)
    over = sum(1 for v in values if v > 100.0)
    return (f"min {values[0]:.0f}  median {statistics.median(values):.0f}  max {values[-1]:.0f}"
            f" ms  over 100 ms: {over}/{len(values)}  ({', '.join(f'{v:.0f}' for v in values)})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/dalewick")
    parser.add_argument("--reference", help="default: bench/dalewick_sdl_reference beside it")
    parser.add_argument("--assets", help="the placeholder pack, default: assets/ beside it")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--against", help="another player binary, measured in turn")
    args = parser.parse_args()
    build = os.path.dirname(os.path.abspath(args.binary))
    ref_binary = args.reference or os.path.join(build, "bench", "dalewick_sdl_reference")
    assets = args.assets or os.path.join(build, "assets")
    env = dict(os.environ, DALEWICK_SMOKE="1")
    env.setdefault("SDL_AUDIODRIVER", "dummy")

    log = os.path.join(tempfile.mkdtemp(prefix="dalewick-start-"), "draws.log")
    draw_log(args.binary, env, log)
    player, ref, other, stages, other_stages = [], [], [], {}, {}
    for _ in range(args.runs):
        player.append(start([args.binary, "--ads"], env, stages))
        ref.append(start([ref_binary, log, "MainScene", assets], env))
        if args.against:
            other.append(start([args.against, "--ads"], env, other_stages))

    print(f"first frame after start, {args.runs} runs each")
    print("  player:    " + summary(player))
    print("  reference: " + summary(ref))
    if other:
        print("  against:   " + summary(other) + f"  ({args.against})")
    ratios = sorted(p / r for p, r in zip(player, ref))
    print(f"  player / reference, run by run: median {statistics.median(ratios):.2f}x"
          f"  max {ratios[-1]:.2f}x;  of the medians "
          f"{statistics.median(player) / statistics.median(ref):.2f}x")
    for title, table, firsts in (("player", stages, player), ("against", other_stages, other)):
        if not firsts:
            continue
        print(f"{title}'s stages (ms after the process started, median [min-max]; in brackets"
              " its own count from the window loop's set-up):")
        for name, values in table.items():
            seen = sorted(v for v, _ in values)
            own = statistics.median(o for _, o in values)
            print(f"  {name:<10} {statistics.median(seen):6.1f} [{seen[0]:.1f}-{seen[-1]:.1f}]"
                  f"  ({own:.1f})")
        print(f"  {'frame':<10} {statistics.median(firsts):6.1f} [{min(firsts):.1f}-"
              f"{max(firsts):.1f}]")


if __name__ == "__main__":
    main()
