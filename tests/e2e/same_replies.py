#!/usr/bin/env python3
"""The same driver commands with the same seed answer byte for byte the same from two builds
of the game (say GCC with libstdc++ and clang with libc++, or the native game and the browser
build's driver under Node), so a replay recorded on one replays on the other.

    python3 tests/e2e/same_replies.py build/dalewick build-clang/dalewick
    python3 tests/e2e/same_replies.py build/dalewick "node build-web/dalewick_driver.js" \
        --broken-art build/assets

Either side is a program or a command line. Every screen is started under several seeds and
played with a seeded stream of touches, keys and frames, reading the whole state and the events
as it goes; then the whole game is played on the first side, every activity to its end, and its
commands are replayed on the second. With --broken-art PACK, the same again from a folder of
broken copies of the pack's files (pictures cut short, emptied, with damaged compressed data;
particle files with malformed XML, a zero byte inside, damaged embedded pictures), so both
builds show the same stand-ins and write the same log lines. The first reply that differs is
printed with the command that produced it.
"""
import base64
import gzip
import json
import os
import random
import re
import shlex
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_game  # noqa: E402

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


def replies(side, seed, lines, assets=None):
    extra = ["--assets", assets] if assets else []
    run = subprocess.run([*shlex.split(side), "--driver", "--seed", str(seed), *extra],
                         input="\n".join(lines) + "\n", capture_output=True, text=True,
                         timeout=600)
    return run.stdout.splitlines()


# The pack's folder of each screen's own pictures.
FOLDERS = {"MainScene": "main", "LoadingScene": "loading scene",
           "SelectionScene": "selection scene", "AnimalScene": "animal scene",
           "GarageScene": "garage scene", "GrapesScene": "vineyard field scene",
           "HomeRepairingScene": "home repairing", "LakeScene": "lake scene",
           "MarketScene": "market scene", "PlantScene": "plant scene",
           "RoomCleaningScene": "room", "WaterMelonScene": "watermelon scene"}


def png_chunks(data):
    """A PNG's chunks as (type, data) pairs, or None when it is not one."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    chunks, at = [], 8
    while at + 12 <= len(data):
        n = int.from_bytes(data[at:at + 4], "big")
        chunks.append((data[at + 4:at + 8], data[at + 8:at + 8 + n]))
        at += 12 + n
    return chunks


def png_of(chunks):
    out = b"\x89PNG\r\n\x1a\n"
    for kind, body in chunks:
        out += len(body).to_bytes(4, "big") + kind + body
        out += zlib.crc32(kind + body).to_bytes(4, "big")
    return out


def with_image_data(data, change):
    """The PNG with its image data changed by change and every check value made good again,
    so that only the inflating finds the fault."""
    chunks = png_chunks(data)
    if chunks is None:
        return data[: len(data) // 2]
    stream = b"".join(body for kind, body in chunks if kind == b"IDAT")
    kept = [c for c in chunks if c[0] not in (b"IDAT", b"IEND")]
    return png_of(kept + [(b"IDAT", change(stream)), (b"IEND", b"")])


def flip_middle(b):
    mid = len(b) // 2
    return b[:mid] + bytes(x ^ 0x55 for x in b[mid:mid + 3]) + b[mid + 3:]


# Ways a picture breaks, in turn.
PICTURE_BREAKS = [
    lambda d: d[: len(d) // 2],
    lambda d: b"",
    lambda d: with_image_data(d, flip_middle),
    lambda d: with_image_data(d, lambda z: z[: len(z) // 2]),
    lambda d: with_image_data(d, lambda z: z[:-4] + bytes(x ^ 1 for x in z[-4:])),
    lambda d: b"not a picture at all\n",
]


def with_embedded_picture(text, change):
    """A particle file with its embedded picture's gzip data changed by change."""
    m = re.search(r"(<key>textureImageData</key>\s*<string>)(.*?)(</string>)", text, re.S)
    if not m:
        return text[: len(text) // 2]
    packed = change(base64.b64decode(m.group(2)))
    return text[:m.start(2)] + base64.b64encode(packed).decode() + text[m.end(2):]


# Ways a particle file breaks, in turn: its XML, or the picture it carries where it has one.
XML_BREAKS = [
    lambda t: t[: len(t) // 2],
    lambda t: t.replace("<!DOCTYPE plist", "<!DOCTYPE pl\0ist", 1),
    lambda t: t + "<",
]
EMBEDDED_BREAKS = [
    lambda t: with_embedded_picture(t, flip_middle),
    lambda t: with_embedded_picture(t, lambda g: g[: len(g) // 2]),
    lambda t: with_embedded_picture(t, lambda g: gzip.compress(b"\x89PNG\r\n\x1a\n" + b"x" * 40)),
    lambda t: re.sub(r"(<key>textureImageData</key>\s*<string>).*?(</string>)", r"\1@@@@\2", t,
                     count=1, flags=re.S),
]
TURNS = 4


def broken_art(pack, folder, turn):
    """Broken copies of some of the pack's files in folder: three pictures of each screen, the
    buttons every activity shows and every particle file; turn picks how each breaks."""
    rng = random.Random(f"broken art/{turn}")
    pictures = ["next.png", "home.png"]
    for screen in SCREENS:
        own = sorted(f for f in os.listdir(os.path.join(pack, FOLDERS[screen]))
                     if f.endswith(".png"))
        pictures += [f"{FOLDERS[screen]}/{f}" for f in rng.sample(own, min(3, len(own)))]
    particles = sorted(os.path.relpath(os.path.join(d, f), pack)
                       for d, _, files in os.walk(pack) for f in files if f.endswith(".plist"))
    for i, name in enumerate(pictures):
        with open(os.path.join(pack, name), "rb") as f:
            data = PICTURE_BREAKS[(i + turn) % len(PICTURE_BREAKS)](f.read())
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    for i, name in enumerate(particles):
        with open(os.path.join(pack, name), encoding="utf-8") as f:
            text = f.read()
        breaks = EMBEDDED_BREAKS if "<key>textureImageData</key>" in text else XML_BREAKS
        text = breaks[(i + turn) % len(breaks)](text)
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)
    return pictures + particles


class Recorded:
    """A stream that keeps each line written to it or read from it."""

    def __init__(self, stream):
        self.stream, self.lines = stream, []

    def write(self, text):
        self.lines.extend(text.splitlines())
        return self.stream.write(text)

    def readline(self):
        line = self.stream.readline()
        self.lines.append(line.rstrip("\n"))
        return line

    def __getattr__(self, name):
        return getattr(self.stream, name)


class RecordingDriver(whole_game.Driver):
    """The whole-game player's driver, keeping its commands and the replies to them."""
    last = None

    def __init__(self, side):
        self.proc = subprocess.Popen([*shlex.split(side), "--driver"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.proc.stdin, self.proc.stdout = Recorded(self.proc.stdin), Recorded(self.proc.stdout)
        RecordingDriver.last = self


def whole_game_run(side):
    """The whole game played on side: its commands and the replies (seed 1)."""
    whole_game.Driver = RecordingDriver
    if whole_game.main(side) != 0:
        return None, None
    d = RecordingDriver.last
    return d.proc.stdin.lines, d.proc.stdout.lines


def differs(name, commands, first, a, second, b):
    """Says where replies a and b part, or returns False when they agree; the first side must
    answer every command."""
    if len(a) != len(commands):
        print(f"same replies: {name}: {first} answered {len(a)} of {len(commands)} commands",
              file=sys.stderr)
        return True
    if a == b:
        return False
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            print(f"same replies: {name}: reply {i + 1} to {commands[i]!r} differs:\n"
                  f"  {first}: {x[:400]}\n  {second}: {y[:400]}", file=sys.stderr)
            return True
    print(f"same replies: {name}: {len(a)} replies against {len(b)}", file=sys.stderr)
    return True


def unplaced(reply):
    """The reply without the folders a missing file was looked for in: each build has its own
    pack where it was built."""
    return re.sub(r"\(searched [^)]*\)", "(searched ...)", reply)


def logged(replies_):
    """The log lines among the events in replies."""
    lines = []
    for reply in replies_:
        if '"events"' in reply:
            lines += [e["text"] for e in json.loads(reply).get("events", []) if e["type"] == "log"]
    return lines


def main(first, second, pack=None):
    runs = compared = 0
    for screen in [None] + SCREENS:
        for seed in (1, 2, 77):
            lines = script(screen, seed)
            a, b = replies(first, seed, lines), replies(second, seed, lines)
            runs += 1
            compared += len(a)
            if differs(f"{screen or 'start'} seed {seed}", lines, first, a, second, b):
                return 1
    commands, a = whole_game_run(first)
    if commands is None:
        print(f"same replies: the whole game did not play through on {first}", file=sys.stderr)
        return 1
    b = replies(second, 1, commands)
    runs += 1
    compared += len(a)
    if differs("the whole game", commands, first, a, second, b):
        return 1
    broken_note = ""
    if pack:
        named = set()
        broken = 0
        for turn in range(TURNS):
            with tempfile.TemporaryDirectory() as folder:
                names = broken_art(pack, folder, turn)
                broken += len(names)
                plays = [(s, script(s, 1)) for s in SCREENS] + [("the whole game", commands)]
                for what, lines in plays:
                    a = [unplaced(r) for r in replies(first, 1, lines, folder)]
                    b = [unplaced(r) for r in replies(second, 1, lines, folder)]
                    runs += 1
                    compared += len(a)
                    if differs(f"{what} with broken art (turn {turn})", lines, first, a, second, b):
                        return 1
                    text = "\n".join(logged(a))
                    named |= {(turn, n) for n in names if n in text}
        # Broken files no screen reads would make the comparison say nothing: every turn must
        # have a broken picture and a broken particle file read.
        for turn in range(TURNS):
            for kind in (".png", ".plist"):
                if not any(t == turn and n.endswith(kind) for t, n in named):
                    print(f"same replies: no broken {kind} file of turn {turn} was named in a "
                          f"log line on {first}", file=sys.stderr)
                    return 1
        broken_note = f", {len(named)} of {broken} broken files named in the same log lines"
    print(f"same replies: {runs} runs ({compared} replies, the whole game among them"
          f"{broken_note}) answered byte for byte the same")
    return 0


if __name__ == "__main__":
    args = sys.argv[1:]
    pack = None
    if len(args) == 4 and args[2] == "--broken-art":
        pack = args[3]
        args = args[:2]
    if len(args) != 2:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    sys.exit(main(args[0], args[1], pack))
