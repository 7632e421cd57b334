#!/usr/bin/env python3
"""Measures the desktop player in a window: time to the first frame, the work of every frame
per screen (the scene-replacing frames included) and the processor time on each screen.

Run under a display, e.g.:  xvfb-run -a -s "-screen 0 1280x800x24" \
    python3 tests/desktop/measure_desktop.py build/dalewick
Needs xdotool. Walks main menu -> loading screen -> map -> each activity (one run per
activity) with real clicks, as a player would.
"""
import os
import subprocess
import sys
import threading
import time

BINARY = sys.argv[1] if len(sys.argv) > 1 else "build/dalewick"
STEADY_SECONDS = 5.0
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


class Player:
    def __init__(self):
        env = dict(os.environ, DALEWICK_SMOKE="1")
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        self.started = time.monotonic()
        self.proc = subprocess.Popen([BINARY, "--ads"], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
        self.lines = []
        self.first_frame = None
        self.scene = None
        self.frames = {}          # scene -> list of microseconds
        self.replacing = []       # (from, to, microseconds)
        self.last_frame = None
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stderr:
            now = time.monotonic()
            line = line.rstrip("\n")
            with self.cond:
                if line.startswith("frame "):
                    _, n, us = line.split()[:3]
                    if self.first_frame is None:
                        self.first_frame = (now - self.started) * 1000.0
                    self.last_frame = int(us)
                    self.frames.setdefault(self.scene, []).append(int(us))
                elif line.startswith("scene "):
                    new = line[6:]
                    if self.scene is not None and self.last_frame is not None:
                        self.replacing.append((self.scene, new, self.last_frame))
                    self.scene = new
                self.lines.append(line)
                self.cond.notify_all()

    def wait_scene(self, name, timeout=30.0):
        with self.cond:
            ok = self.cond.wait_for(lambda: self.scene == name, timeout)
        if not ok:
            raise RuntimeError(f"{name} not reached (at {self.scene})")

    def window(self):
        out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                              str(self.proc.pid)], capture_output=True, text=True).stdout
        return out.split()[0]

    def click(self, design):
        x, y = design
        subprocess.run(["xdotool", "mousemove", "--window", self.win, str(int(x)),
                        str(int(640 - y)), "click", "1"], check=True)

    def cpu_seconds(self):
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK

    def steady_cpu(self, seconds=STEADY_SECONDS):
        c0, t0 = self.cpu_seconds(), time.monotonic()
        time.sleep(seconds)
        return (self.cpu_seconds() - c0) / (time.monotonic() - t0) * 100.0

    def stop(self):
        self.proc.terminate()
        return self.proc.wait(10)


def report(title, values):
    values = sorted(values)
    if not values:
        return
    over = sum(1 for v in values if v > 16700)
    print(f"  {title:<22} frames {len(values):5d}  median {values[len(values)//2]/1000:6.2f} ms"
          f"  p99 {values[int(len(values)*0.99)]/1000:6.2f} ms  max {values[-1]/1000:6.2f} ms"
          f"  over 16.7 ms: {over}")


def main():
    cpu = {}
    all_frames = {}
    replacing = []
    first = []
    for (label, target) in LABELS:
        p = Player()
        try:
            p.wait_scene("MainScene")
            p.win = p.window()
            time.sleep(1.0)
            if "MainScene" not in cpu:
                cpu["MainScene"] = p.steady_cpu()
            p.click((434.37, 377.0))
            p.wait_scene("LoadingScene")
            time.sleep(0.8)
            if "LoadingScene" not in cpu:
                cpu["LoadingScene"] = p.steady_cpu(2.0)
            p.click((900, 580))  # the interstitial's close button
            p.wait_scene("SelectionScene")
            time.sleep(14.0)  # the flood intro locks the labels
            if "SelectionScene" not in cpu:
                cpu["SelectionScene"] = p.steady_cpu(3.0)
            p.click(label)
            try:
                if target == "WaterMelonScene":
                    p.wait_scene("LoadingScene", 5.0)
                    time.sleep(0.8)
                    p.click((900, 580))
                p.wait_scene(target, 5.0)
            except RuntimeError:
                print(f"{target}: not reached (not built yet?)", flush=True)
                continue
            time.sleep(1.0)
            cpu[target] = p.steady_cpu()
        finally:
            status = p.stop()
        first.append(p.first_frame)
        for scene, values in p.frames.items():
            all_frames.setdefault(scene, []).extend(values)
        replacing.extend(p.replacing)
        print(f"{target}: exit {status}, first frame {p.first_frame:.0f} ms", flush=True)

    print("\nfirst frame after start (ms): " + ", ".join(f"{v:.0f}" for v in first))
    print("frame work (events + update + draw + present), per screen:")
    for scene, values in sorted(all_frames.items(), key=lambda kv: str(kv[0])):
        report(str(scene), values)
    print("scene-replacing frames (the frame in which the new screen first shows):")
    worst = {}
    for a, b, us in replacing:
        worst[(a, b)] = max(worst.get((a, b), 0), us)
    for (a, b), us in sorted(worst.items()):
        print(f"  {a} -> {b}: {us/1000:.2f} ms")
    print("processor time at 60 frames a second (% of one core):")
    for scene, value in sorted(cpu.items()):
        print(f"  {scene:<22} {value:5.1f} %")


if __name__ == "__main__":
    main()
