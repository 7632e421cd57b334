#!/usr/bin/env python3
"""The same driver commands with the same seed answer byte for byte the same from two builds
of the game (say GCC with libstdc++ and clang with libc++), so a replay recorded on one replays
on the other.

    python3 tests/e2e/same_replies.py build/dalewick build-clang/dalewick

Every screen is started under several seeds and played with a seeded stream of touches, keys
and frames, reading the whole state and the events as it goes. The first reply that differs
is printed with the command that produced it.
"""
import random
import subprocess
import sys

SCREENS = ["MainScene", "LoadingScene", "SelectionScene", "AnimalScene", "GarageScene",
           "GrapesScene", "HomeRepairingScene", "LakeScene", "MarketScene", "PlantScene",
           "RoomCleaningScene", "WaterMelonScene"]


def script(screen, seed):
    """A seeded command list: the screen, then touches, frames and reads."""
    rng = random.Random(f"{screen}/{seed}")
    lines = [f"start {screen}" if screen else "start", "frames 30", "state"]
    for _ in range(120):
        roll = rng.random()
        x, y = rng.uniform(-20, 980), rng.uniform(-20, 660)
        if roll < 0.35:
            lines += [f"down {x:.2f} {y:.2f}"]
            for _ in range(rng.randrange(1, 12)):
                x += rng.uniform(-40, 40)
                y += rng.uniform(-40, 40)
                lines.append(f"move {x:.2f} {y:.2f}")
            lines.append(f"up {x:.2f} {y:.2f}")
        elif roll < 0.6:
            lines.append(f"frames {rng.randrange(1, 240)}")
        elif roll < 0.7:
            lines.append(f"wait {rng.uniform(0, 3):.3f}")
        elif roll < 0.75:
            lines.append("key 6")
        elif roll < 0.9:
            lines.append("state")
        else:
            lines.append("events")
    lines += ["frames 600", "state", "events", "quit"]
    return lines


def replies(binary, seed, lines):
    run = subprocess.run([binary, "--driver", "--seed", str(seed)], input="\n".join(lines) + "\n",
                         capture_output=True, text=True, timeout=300)
    return run.stdout.splitlines()


def main(first, second):
    runs = 0
    for screen in [None] + SCREENS:
        for seed in (1, 2, 77):
            lines = [l for l in script(screen, seed)]
            a, b = replies(first, seed, lines), replies(second, seed, lines)
            runs += 1
            if a == b:
                continue
            commands = [l for l in lines if l.strip() and not l.startswith("#")]
            for i, (x, y) in enumerate(zip(a, b)):
                if x != y:
                    print(f"same replies: {screen or 'start'} seed {seed}: reply {i + 1} to "
                          f"{commands[i]!r} differs:\n  {first}: {x[:400]}\n  {second}: {y[:400]}",
                          file=sys.stderr)
                    return 1
            print(f"same replies: {screen or 'start'} seed {seed}: {len(a)} replies against "
                  f"{len(b)}", file=sys.stderr)
            return 1
    print(f"same replies: {runs} runs answered byte for byte the same")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
