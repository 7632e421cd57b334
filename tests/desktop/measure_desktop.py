#!/usr/bin/env python3
"""Measures the desktop player in a window beside a plain SDL program drawing the same pictures,
in the same run: time to the first frame, the work of every frame per screen (the
scene-replacing frames included), the processor time and the memory on each screen, and the
memory over rounds through the navigation screens.

Run under a display, e.g.:  xvfb-run -a -s "-screen 0 1280x800x24" \
    python3 tests/desktop/measure_desktop.py build/dalewick [--rounds N] [--only SCENE]
Needs xdotool. Walks main menu -> loading screen -> map -> each activity (one run per
activity) with real clicks, as a player would; the player writes what it drew on each screen
(DALEWICK_DRAW_LOG) and build/bench/dalewick_sdl_reference then draws exactly that, on SDL's
software renderer, paced the same way. The machine may be shared: the two are measured one
right after the other, and the figures are only as quiet as the machine is. Every frame over
8 ms is listed, those of the rounds too.
"""
import argparse
import os
import subprocess
import tempfile
import threading
import time

STEADY_SECONDS = 5.0
MENU_PLAY = (434.37, 377.0)
INTERSTITIAL_CLOSE = (900, 580)
MAP_HOME = (55.77, 466.0)
FLOOD_INTRO_SECONDS = 14.0  # the flood intro locks the labels
INTRO = "SelectionScene intro"
# Name labels on the map (design space, y up) and the screen each leads to.
LABELS = [
    ((138.59, 302.0), "GrapesScene"),
    ((329.58, 170.0), "MarketScene"),
    ((444.51, 248.0), "WaterMelonScene"),
    ((600.00, 182.0), "GarageScene"),
    ((740.28, 332.0), "HomeRepairingScene"),
    ((569.58, 410.0), "RoomCleaningScene"),
    ((440.68, 381.0), "LakeScene"),
    ((322.82, 406.0), "PlantScene"),
    ((432.68, 491.0), "AnimalScene"),
]
TICK = os.sysconf("SC_CLK_TCK")


class Process:
    """A program writing "frame <n> <us> ..." and "scene <class>" lines to standard error."""

    def __init__(self, argv, env=None):
        self.started = time.monotonic()
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
        self.first_frame = None
        # The first frame is traced before the first screen is named.
        self.scene = "(first frame)"
        self.frames = {}          # scene -> list of microseconds
        self.replacing = []       # (from, to, microseconds)
        self.last_frame = None
        # (scene, [total, events, update, draw, present]) of every frame over the budget
        self.long = []
        self.textures = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stderr:
            now = time.monotonic()
            line = line.rstrip("\n")
            with self.cond:
                if line.startswith("textures "):
                    self.textures.append((self.scene, line))
                elif line.startswith("frame "):
                    us = int(line.split()[2])
                    if self.first_frame is None:
                        self.first_frame = (now - self.started) * 1000.0
                    self.last_frame = us
                    self.frames.setdefault(self.scene, []).append(us)
                    if us > 8000:
                        self.long.append((self.scene, [int(v) for v in line.split()[2:7]]))
                elif line.startswith("scene "):
                    new = line[6:]
                    if self.last_frame is not None and self.scene != "(first frame)":
                        self.replacing.append((self.scene, new, self.last_frame))
                    self.scene = new
                self.cond.notify_all()

    def wait_first_frame(self, timeout=30.0):
        with self.cond:
            if not self.cond.wait_for(lambda: self.first_frame is not None, timeout):
                raise RuntimeError("no first frame")

    def cpu_seconds(self):
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK

    def steady_cpu(self, seconds=STEADY_SECONDS):
        c0, t0 = self.cpu_seconds(), time.monotonic()
        time.sleep(seconds)
        return (self.cpu_seconds() - c0) / (time.monotonic() - t0) * 100.0

    def memory(self):
        """(resident now, peak resident) in MiB."""
        values = {}
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("VmRSS", "VmHWM"):
                    values[key] = int(rest.split()[0]) / 1024.0
        return values["VmRSS"], values["VmHWM"]

    def stop(self):
        self.proc.terminate()
        return self.proc.wait(10)


class Player(Process):
    def __init__(self, binary, draw_log):
        env = dict(os.environ, DALEWICK_SMOKE="1", DALEWICK_DRAW_LOG=draw_log)
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        super().__init__([binary, "--ads"], env)

    def wait_scene(self, name, timeout=30.0):
        with self.cond:
            ok = self.cond.wait_for(lambda: self.scene == name, timeout)
        if not ok:
            raise RuntimeError(f"{name} not reached (at {self.scene})")

    def window(self):
        out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                              str(self.proc.pid)], capture_output=True, text=True).stdout
        self.win = out.split()[0]

    def click(self, design):
        x, y = design
        subprocess.run(["xdotool", "mousemove", "--window", self.win, str(int(x)),
                        str(int(640 - y)), "click", "1"], check=True)

    def to_map(self):
        self.click(MENU_PLAY)
        self.wait_scene("LoadingScene")
        time.sleep(0.8)
        self.click(INTERSTITIAL_CLOSE)
        self.wait_scene("SelectionScene")
        time.sleep(FLOOD_INTRO_SECONDS)


class Screen:
    def __init__(self):
        self.cpu = None
        self.rss = None
        self.peak = None
        self.frames = []
        self.ref = None  # the reference's Screen


def frame_summary(values):
    values = sorted(values)
    if not values:
        return "no frames"
    over = sum(1 for v in values if v > 8000)
    return (f"median {values[len(values)//2]/1000:5.2f} ms  p99 "
            f"{values[int(len(values)*0.99)]/1000:5.2f} ms  max {values[-1]/1000:5.2f} ms  "
            f"over 8 ms: {over}/{len(values)}")


def walk(binary, label, target, screens, draw_log):
    """One run: menu, loading screen, map, then the activity; returns the run's figures."""
    p = Player(binary, draw_log)
    reached = True
    try:
        p.wait_scene("MainScene")
        p.window()
        time.sleep(1.0)
        steps = [("MainScene", STEADY_SECONDS, None), ("LoadingScene", 2.0, None),
                 ("SelectionScene", 3.0, None), (target, STEADY_SECONDS, label)]
        for name, seconds, click in steps:
            if name == "LoadingScene":
                p.click(MENU_PLAY)
                p.wait_scene("LoadingScene")
                time.sleep(0.8)
            elif name == "SelectionScene":
                p.click(INTERSTITIAL_CLOSE)
                p.wait_scene("SelectionScene")
                intro = screens.setdefault(INTRO, Screen())
                if intro.cpu is None:
                    intro.cpu = p.steady_cpu(FLOOD_INTRO_SECONDS)
                    intro.rss, intro.peak = p.memory()
                else:
                    time.sleep(FLOOD_INTRO_SECONDS)
            elif click:
                p.click(click)
                try:
                    if target == "WaterMelonScene":
                        p.wait_scene("LoadingScene", 5.0)
                        time.sleep(0.8)
                        p.click(INTERSTITIAL_CLOSE)
                    p.wait_scene(target, 5.0)
                except RuntimeError:
                    print(f"{target}: not reached (not built yet?)", flush=True)
                    reached = False
                    break
                time.sleep(1.0)
            s = screens.setdefault(name, Screen())
            if s.cpu is None or name == target:
                s.cpu = p.steady_cpu(seconds)
                s.rss, s.peak = p.memory()
    finally:
        status = p.stop()
    for scene, values in p.frames.items():
        screens.setdefault(scene, Screen()).frames.extend(values)
    return p, status, reached


def rounds(binary, count, draw_log):
    """Memory at the main menu after each round through loading screen, map and back, and the
    frames over 8 ms on the way."""
    p = Player(binary, draw_log)
    figures = []
    try:
        p.wait_scene("MainScene")
        p.window()
        time.sleep(1.0)
        for _ in range(count):
            p.to_map()
            p.click(MAP_HOME)
            p.wait_scene("MainScene")
            time.sleep(1.5)
            with p.cond:
                held = p.textures[-1][1].split()[1:] if p.textures else ["?", "?"]
            figures.append(p.memory() + (held[0].rstrip(","), held[1]))
    finally:
        p.stop()
    return figures, p.long


def reference(binary, draw_log, scene, assets):
    r = Process([binary, draw_log, scene, assets])
    try:
        r.wait_first_frame()
        time.sleep(1.0)
        s = Screen()
        s.cpu = r.steady_cpu()
        s.rss, s.peak = r.memory()
    finally:
        r.stop()
    s.frames = [v for values in r.frames.values() for v in values]
    return r.first_frame, s


def merged_log(paths, out):
    """The first logged frame of every screen, from all runs, into one file."""
    seen = set()
    with open(out, "w") as o:
        for path in paths:
            if not os.path.exists(path):
                continue
            keep = False
            with open(path) as f:
                for line in f:
                    if line.startswith("screen "):
                        name = line.split()[1]
                        keep = name not in seen
                        seen.add(name)
                    if keep:
                        o.write(line)
    return seen


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/dalewick")
    parser.add_argument("--reference", help="default: bench/dalewick_sdl_reference beside it")
    parser.add_argument("--assets", help="the placeholder pack, default: assets/ beside it")
    parser.add_argument("--rounds", type=int, default=10,
                        help="rounds menu -> loading -> map -> menu for the memory (0: none)")
    parser.add_argument("--only", help="walk to this activity only")
    args = parser.parse_args()
    build = os.path.dirname(os.path.abspath(args.binary))
    ref_binary = args.reference or os.path.join(build, "bench", "dalewick_sdl_reference")
    assets = args.assets or os.path.join(build, "assets")
    tmp = tempfile.mkdtemp(prefix="dalewick-measure-")

    screens = {}
    replacing = []
    long_frames = []
    first = []
    peaks = []
    logs = []
    for (label, target) in LABELS:
        if args.only and target != args.only:
            continue
        log = os.path.join(tmp, f"draws-{target}.log")
        logs.append(log)
        p, status, reached = walk(args.binary, label, target, screens, log)
        first.append(p.first_frame)
        replacing.extend(p.replacing)
        long_frames.extend(p.long)
        if reached:
            peaks.append((target, screens[target].peak))
        print(f"{target}: exit {status}, first frame {p.first_frame:.0f} ms", flush=True)
    round_figures, round_long = ([], [])
    if args.rounds > 0:
        round_figures, round_long = rounds(args.binary, args.rounds,
                                           os.path.join(tmp, "rounds.log"))

    merged = os.path.join(tmp, "draws.log")
    logged = merged_log(logs + [os.path.join(tmp, "rounds.log")], merged)
    ref_first = []
    for scene in sorted(logged):
        if scene not in screens:
            continue
        first_ms, s = reference(ref_binary, merged, scene, assets)
        screens[scene].ref = s
        if scene == "SelectionScene" and INTRO in screens:
            screens[INTRO].ref = s  # its logged frame is one of the intro's
        if scene == "MainScene":
            ref_first.append(first_ms)
    # The reference's first frame a few more times: the player's is taken once a run.
    for _ in range(4 if "MainScene" in logged else 0):
        ref_first.append(reference(ref_binary, merged, "MainScene", assets)[0])

    print("\nfirst frame after start (ms)")
    print("  player:    " + ", ".join(f"{v:.0f}" for v in first))
    print("  reference: " + ", ".join(f"{v:.0f}" for v in ref_first))
    print("processor time at 60 frames a second (% of one core), player / reference:")
    for scene, s in sorted(screens.items(), key=lambda kv: str(kv[0])):
        if s.cpu is None:
            continue
        ref = f"{s.ref.cpu:5.1f} %  ({s.cpu / s.ref.cpu:4.2f}x)" if s.ref and s.ref.cpu else "-"
        print(f"  {scene:<22} {s.cpu:5.1f} %  /  {ref}")
    print("frame work (events + update + draw + present), per screen:")
    for scene, s in sorted(screens.items(), key=lambda kv: str(kv[0])):
        print(f"  {str(scene):<22} player    {frame_summary(s.frames)}")
        if s.ref:
            print(f"  {'':<22} reference {frame_summary(s.ref.frames)}")
    print("scene-replacing frames (the frame in which the new screen first shows):")
    worst = {}
    for a, b, us in replacing:
        worst[(a, b)] = max(worst.get((a, b), 0), us)
    for (a, b), us in sorted(worst.items()):
        print(f"  {a} -> {b}: {us/1000:.2f} ms")
    print("the player's frames over 8 ms (ms: total = events + update + draw + present):")
    long_frames += [(f"{scene} (rounds)", parts) for scene, parts in round_long]
    for scene, parts in long_frames:
        total, *rest = (v / 1000 for v in parts)
        print(f"  {scene:<22} {total:5.2f} = " + " + ".join(f"{v:.2f}" for v in rest))
    print("memory (MiB): resident on the screen, peak of the run so far; reference's peak:")
    for scene, s in sorted(screens.items(), key=lambda kv: str(kv[0])):
        if s.rss is None:
            continue
        ref = f"{s.ref.peak:6.1f}" if s.ref else "-"
        print(f"  {scene:<22} {s.rss:6.1f}  peak {s.peak:6.1f}  /  reference {ref}")
    if round_figures:
        rss = [r for r, *_ in round_figures]
        print(f"memory at the main menu after each of {len(rss)} rounds (MiB): " +
              ", ".join(f"{v:.1f}" for v in rss) +
              f"  (spread after the first: {max(rss[1:] or rss) - min(rss[1:] or rss):.1f}, "
              f"peak {max(h for _, h, *_ in round_figures):.1f})")
        print("  textures held then (count, bytes): " +
              ", ".join(f"{n} {int(b) / 2**20:.1f} MiB" for _, _, n, b in round_figures))


if __name__ == "__main__":
    main()
