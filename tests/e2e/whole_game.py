#!/usr/bin/env python3
"""The whole game played through the driver as a child plays it: the main menu, the loading
screen, the map and every activity to its end, back to the map each time; then the map shows
all nine played, and a new game from the main menu shows them fresh again.

    python3 tests/e2e/whole_game.py build/dalewick

Touch points come from the nodes' boxes in the driver's state, so any picture sizes will do.
Exits non-zero with the failing step and the driver's last answer.
"""
import json
import subprocess
import sys

# Name labels on the map (design space) and the screen each one leads to, in label order.
LABELS = [
    ((138.59, 302.0), "GrapesScene", "vineyard.png", "GrapesScene::GrapesPlayed"),
    ((329.58, 170.0), "MarketScene", "market.png", "MarketScene::MarketPlayed"),
    ((444.51, 248.0), "WaterMelonScene", "watermelon-field.png", "WaterMelonScene::waterMelonPlayed"),
    ((600.00, 182.0), "GarageScene", "garage.png", "GarageScene::GaragePlayed"),
    ((740.28, 332.0), "HomeRepairingScene", "home.png", "HomeRepairingScene::HomePlayed"),
    ((569.58, 410.0), "RoomCleaningScene", "cabin.png", "RoomCleaningScene::RoomPlayed"),
    ((440.68, 381.0), "LakeScene", "lake.png", "LakeScene::LakePlayed"),
    ((322.82, 406.0), "PlantScene", "flower-field.png", "PlantScene::FlowerPlayed"),
    ((432.68, 491.0), "AnimalScene", "animals.png", "AnimalScene::AnimalPlayed"),
]
PLAYED_ITEMS = "selection scene/1/items/"
UNPLAYED_ITEMS = "selection scene/2/"


class Failed(Exception):
    pass


class Driver:
    def __init__(self, binary):
        self.proc = subprocess.Popen([binary, "--driver"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def cmd(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline()
        if not answer:
            raise Failed(f"the driver ended at: {line}")
        reply = json.loads(answer)
        if not reply.get("ok"):
            raise Failed(f"{line}: {reply}")
        return reply

    def close(self):
        try:
            self.cmd("quit")
        except Exception:
            pass
        self.proc.wait(timeout=30)

    # --- reading the state ----------------------------------------------------------------

    def state(self):
        return self.cmd("state")["state"]

    def nodes(self):
        return self.state()["nodes"]

    def find(self, texture, nth=0, kind=None):
        found = [n for n in self.nodes()
                 if n.get("texture") == texture and (kind is None or n["type"] == kind)]
        if len(found) <= nth:
            raise Failed(f"no node #{nth} showing {texture!r}")
        return found[nth]

    def zone(self, w, h):
        found = [n for n in self.nodes() if n["type"] == "sprite" and n.get("texture") is None
                 and n["w"] == w and n["h"] == h]
        if not found:
            raise Failed(f"no {w} by {h} target zone")
        return found[0]

    @staticmethod
    def centre(node):
        b = node["box"]
        return ((b[0] + b[2]) / 2, (b[1] + b[3]) / 2)

    # --- touching -------------------------------------------------------------------------

    def tap(self, p):
        self.cmd(f"down {p[0]:.2f} {p[1]:.2f}")
        self.cmd(f"up {p[0]:.2f} {p[1]:.2f}")

    def press(self, texture):
        self.tap(self.centre(self.find(texture, kind="button")))

    def glide(self, a, b, steps=20, frame_each=False):
        for i in range(1, steps + 1):
            self.cmd(f"move {a[0] + (b[0] - a[0]) * i / steps:.2f} "
                     f"{a[1] + (b[1] - a[1]) * i / steps:.2f}")
            if frame_each:
                self.cmd("frames 1")

    def drag(self, a, b, steps=20, hold_frames=0, frame_each=False):
        self.cmd(f"down {a[0]:.2f} {a[1]:.2f}")
        self.glide(a, b, steps, frame_each)
        if hold_frames:
            self.cmd(f"frames {hold_frames}")
        self.cmd(f"up {b[0]:.2f} {b[1]:.2f}")

    def scrub(self, p, n):
        for i in range(n):
            self.cmd(f"move {p[0] + (0.5 if i % 2 == 0 else -0.5):.2f} {p[1]:.2f}")

    def rub_over(self, at, spots, n, steps=20):
        """A tool taken at `at`, glided to each spot in turn and rubbed n moves there; let go
        over the last."""
        self.cmd(f"down {at[0]:.2f} {at[1]:.2f}")
        for spot in spots:
            self.glide(at, spot, steps)
            self.scrub(spot, n)
            at = spot
        self.cmd(f"up {at[0]:.2f} {at[1]:.2f}")

    def visit(self, at, spots, frames, travel=None):
        """A tool taken at `at` and held over each spot in turn for that many frames (none: 0);
        let go over the last. `travel(a, b)` moves it (a glide unless given)."""
        self.cmd(f"down {at[0]:.2f} {at[1]:.2f}")
        for spot in spots:
            (travel or self.glide)(at, spot)
            if frames:
                self.cmd(f"frames {frames}")
            at = spot
        self.cmd(f"up {at[0]:.2f} {at[1]:.2f}")

    def wait_for(self, scene, seconds):
        for _ in range(int(seconds * 10)):
            state = self.state()
            if state["scene"] == scene and state["transition"] is None:
                return
            self.cmd("wait 0.1")
        raise Failed(f"still on {self.state()['scene']} after {seconds} s, not {scene}")


# --- the activities, each from its first frame to its next button -------------------------

def play_grapes(d):
    bunch = "vineyard field scene/grapes/grapes.png"
    target = d.centre(d.zone(70, 50))
    ids = [n["id"] for n in d.nodes() if n.get("texture") == bunch]
    for i in ids:
        nodes = {n["id"]: n for n in d.nodes()}
        b = nodes[i]["box"]
        others = [nodes[j]["box"] for j in ids if j != i and nodes[j]["parent"] == nodes[i]["parent"]]
        # A point of this bunch that no other bunch still on the vine covers.
        point = next(((b[0] + (b[2] - b[0]) * fx, b[1] + (b[3] - b[1]) * fy)
                      for fy in (0.5, 0.2, 0.8, 0.35, 0.65) for fx in (0.5, 0.2, 0.8, 0.35, 0.65)
                      if not any(o[0] <= b[0] + (b[2] - b[0]) * fx <= o[2]
                                 and o[1] <= b[1] + (b[3] - b[1]) * fy <= o[3] for o in others)),
                     None)
        if point is None:
            raise Failed("a bunch is covered by the others")
        d.drag(point, target, frame_each=True)
    d.cmd("wait 4.2")
    d.tap(d.centre(d.find("market scene/truck/lock.png")))
    d.cmd("wait 2")
    d.drag(d.centre(d.find("market scene/baskit/1.png")), d.centre(d.zone(100, 100)), frame_each=True)
    d.cmd("wait 5.5")
    d.press("watermelon scene/BUTTONS/2.png")
    d.cmd("wait 1.1")
    d.drag(d.centre(d.find("watermelon scene/shovel/shovel.png")), d.centre(d.zone(50, 50)),
           hold_frames=30, frame_each=True)
    d.cmd("wait 3.1")
    d.press("watermelon scene/BUTTONS/3.png")
    d.cmd("wait 1.1")
    d.drag(d.centre(d.find("watermelon scene/shovel/seed-2.png")), d.centre(d.zone(50, 50)),
           frame_each=True)
    d.cmd("wait 7.2")
    d.press("watermelon scene/BUTTONS/4.png")
    d.cmd("wait 1.1")
    d.drag(d.centre(d.find("watermelon scene/rotten watermelon/water-cane.png")),
           d.centre(d.zone(50, 50)), hold_frames=320, frame_each=True)


def play_market(d):
    d.tap(d.centre(d.find("market scene/truck/lock.png")))
    d.cmd("frames 130")
    basket = d.find("market scene/baskit/1.png")
    into = (basket["wx"], basket["wy"])
    for f in ["apple", "banana", "garlic", "orange", "pumpkin", "tomato"]:
        d.drag(d.centre(d.find(f"market scene/rotten fruits and vegs/{f}.png")), into)
        d.cmd("frames 20")
    d.cmd("frames 260")
    zones = [n for n in d.nodes() if n["type"] == "sprite" and n["texture"] is None]
    for i, f in enumerate(["apple", "banana", "chilli-2", "garlic", "orange", "pumpkin", "tomato"]):
        d.drag(d.centre(d.find(f"market scene/fruits and vegetables/{f}.png")), d.centre(zones[i]))
        d.cmd("frames 10")


def play_garage(d):
    d.press("garage scene/buttons/tyre-button.png")
    d.cmd("wait 1.1")
    d.rub_over(d.centre(d.find("garage scene/tool/tyre-brush.png")),
               [d.centre(d.find(f"garage scene/tyre dirt/{k}.png")) for k in (1, 2)], 100)
    d.cmd("wait 2.5")
    d.press("garage scene/buttons/water-shower-button.png")
    d.cmd("frames 2")
    # The finger holds the pipe 100 right of and 300 above its centre.
    pipe = d.find("garage scene/tool/ater pipe.png")
    at = ((pipe["box"][0] + pipe["box"][2]) / 2, max(pipe["box"][1], 0) + 5)
    muds = [d.centre(d.find(f"mud/{k}.png")) for k in range(1, 5)]
    d.rub_over(at, [(m[0] + 100, m[1] + 300) for m in muds], 60)
    d.cmd("wait 1")
    d.press("garage scene/buttons/dent-button.png")
    d.cmd("wait 1.1")
    for k in range(1, 4):
        d.drag(d.centre(d.find("garage scene/tool/hamer.png")),
               d.centre(d.find(f"garage scene/dent/{k}.png")))
        d.cmd("wait 4")
    d.press("garage scene/buttons/air-pump-button.png")
    d.cmd("wait 5")


def play_home(d):
    for f in ["roof-color-button", "wall-color-button", "fence-color-button"]:
        d.press(f"home repairing/house/buttons/{f}.png")
    d.press("home repairing/house/buttons/pipe-button.png")
    d.cmd("wait 0.6")
    markers = {2: (474.93, 430), 3: (339.72, 420), 4: (402.25, 390), 5: (625.35, 458),
               6: (486.76, 292)}
    for k, marker in markers.items():
        piece = [n for n in d.nodes()
                 if n.get("texture") == f"home repairing/pipe/{k}.png" and n["visible"]][0]
        d.drag(d.centre(piece), marker)
        d.cmd("wait 0.6")
    d.cmd("wait 1.5")
    d.press("home repairing/house/buttons/scissor-button.png")
    d.cmd("wait 1.1")
    d.drag(d.centre(d.find("home repairing/house/scissor/2.png")),
           d.centre(d.find("home repairing/small-tree.png")))
    d.cmd("wait 7.2")


def play_room(d):
    d.tap(d.centre(d.find("room/lamp.png")))
    d.cmd("frames 20")
    basket = d.centre(d.find("room/wood baskit/baskit.png"))
    for k in range(1, 5):
        d.drag(d.centre(d.find(f"room/wood baskit/{k}.png")), basket, steps=40)
        d.cmd("frames 20")
    d.press("room/buttons/4.png")
    d.cmd("frames 61")
    spider = d.centre(d.find("room/spider.png"))
    d.rub_over(d.centre(d.find("room/tools/brush-for-spider.png")),
               [(spider[0], min(spider[1], 630))], 50, steps=40)
    d.press("room/buttons/3.png")
    d.cmd("frames 61")
    d.rub_over(d.centre(d.find("room/tools/brush.png")), [d.centre(d.find("room/dirt.png"))], 50,
               steps=40)
    d.press("room/buttons/2.png")
    d.press("room/buttons/2.png")
    d.cmd("frames 130")
    d.press("room/buttons/1.png")
    d.cmd("frames 61")
    d.rub_over(d.centre(d.find("room/tools/sponge.png")),
               [d.centre(d.find(f"room/dirt/{k}.png")) for k in range(1, 4)], 50, steps=40)
    d.cmd("frames 130")


def play_lake(d):
    d.press("lake scene/buttons/dirt-button.png")
    d.cmd("wait 13")
    d.press("lake scene/buttons/scissor-button.png")
    d.cmd("wait 1")
    scissors = d.centre(d.find("home repairing/house/scissor/2.png"))
    d.drag(scissors, d.centre(d.find("lake scene/net/3.png")), steps=40)
    d.cmd("wait 8")
    d.press("lake scene/buttons/waste-button.png")
    d.cmd("wait 2")
    for k in range(1, 8):
        d.drag(d.centre(d.find(f"lake scene/waste/waste/{k}.png")),
               d.centre(d.find("lake scene/waste/boat.png")), steps=40)
    d.cmd("wait 4")


def play_plant(d):
    holes = [(325.77, 186.0), (245.07, 186.0), (160.99, 184.0), (325.77, 118.0), (245.07, 118.0),
             (160.99, 118.0)]
    d.press("watermelon scene/BUTTONS/2.png")
    d.cmd("wait 1.1")
    d.visit(d.centre(d.find("watermelon scene/shovel/shovel.png")), holes, 51,
            travel=lambda a, b: d.cmd(f"move {b[0]} {b[1]}"))
    d.cmd("wait 3")
    d.press("watermelon scene/BUTTONS/3.png")
    d.cmd("wait 1.1")
    for h in holes:
        d.drag(d.centre(d.find("watermelon scene/shovel/seed-2.png")), h, steps=40)
        d.cmd("frames 306")
    d.cmd("wait 2")
    d.press("watermelon scene/BUTTONS/4.png")
    d.cmd("wait 1.1")
    for h in holes:
        d.visit(d.centre(d.find("watermelon scene/rotten watermelon/water-cane.png")), [h], 34,
                travel=lambda a, b: d.cmd(f"move {b[0]} {b[1]}"))
    d.cmd("wait 3")


def play_animal(d):
    d.press("animal scene/buttons/1.png")
    grass = d.centre(d.find("animal scene/eating animation/grass/1.png"))
    d.drag(grass, d.centre(d.zone(40, 40)))
    d.cmd("wait 2.5")
    d.press("animal scene/buttons/2.png")
    d.cmd("wait 1.1")
    d.rub_over(d.centre(d.find("animal scene/dirt/sponge.png")),
               [d.centre(d.find("animal scene/dirt/1.png", k)) for k in (0, 1)], 100)
    d.cmd("wait 2.5")
    d.press("animal scene/buttons/3.png")


def play_water_melon(d):
    def carry(a, b):
        # Over the fence, so the tool passes no other hole on its way.
        d.glide(a, (a[0], 350))
        d.glide((a[0], 350), (b[0], 350))
        d.glide((b[0], 350), b)

    bin_zone = (817.07, 86)
    for melon in [n for n in d.nodes()
                  if n.get("texture") == "watermelon scene/rotten watermelon/water-melon.png"]:
        d.drag(d.centre(melon), bin_zone)
        d.cmd("frames 60")
    d.press("watermelon scene/BUTTONS/1.png")
    d.cmd("frames 70")
    d.rub_over(d.centre(d.find("watermelon scene/BRUSH.png")),
               [d.centre(d.find("watermelon scene/rotten watermelon/leaf.png"))], 90)
    d.cmd("frames 130")
    holes = [(750, 86), (480, 86), (210, 86)]
    d.press("watermelon scene/BUTTONS/2.png")
    d.cmd("frames 70")
    d.visit(d.centre(d.find("watermelon scene/shovel/shovel.png")), holes, 35, travel=carry)
    d.cmd("frames 130")
    d.press("watermelon scene/BUTTONS/3.png")
    d.cmd("frames 70")
    for hole in holes:
        d.visit(d.centre(d.find("watermelon scene/shovel/seed-2.png")), [hole], 0, travel=carry)
        d.cmd("frames 320")
    d.cmd("frames 130")
    d.press("watermelon scene/BUTTONS/4.png")
    d.cmd("frames 70")
    d.visit(d.centre(d.find("watermelon scene/rotten watermelon/water-cane.png")), holes, 40,
            travel=carry)
    d.cmd("frames 130")


PLAYS = {
    "GrapesScene": play_grapes,
    "MarketScene": play_market,
    "WaterMelonScene": play_water_melon,
    "GarageScene": play_garage,
    "HomeRepairingScene": play_home,
    "RoomCleaningScene": play_room,
    "LakeScene": play_lake,
    "PlantScene": play_plant,
    "AnimalScene": play_animal,
}


def map_items(d):
    """The nine items' pictures by item file name."""
    pictures = {}
    for n in d.nodes():
        t = n.get("texture") or ""
        for _, _, item, _ in LABELS:
            if t.endswith("/" + item) and (t.startswith(PLAYED_ITEMS) or t.startswith(UNPLAYED_ITEMS)):
                pictures[item] = t
    return pictures


def new_game(d):
    """From the main menu: play, the loading screen, the map with its flood intro over."""
    d.wait_for("MainScene", 5)
    d.tap(d.centre(d.find("main/play-button.png")))
    d.wait_for("LoadingScene", 5)
    d.wait_for("SelectionScene", 30)
    d.cmd("wait 14")  # the flood intro locks the labels for 13 s


def main(binary):
    d = Driver(binary)
    step = "start"
    try:
        d.cmd("start")
        d.cmd("host interstitial-closed on")
        step = "the first new game"
        new_game(d)
        for point, screen, item, flag in LABELS:
            step = screen
            d.tap(point)
            d.wait_for(screen, 30)
            d.cmd("frames 30")
            PLAYS[screen](d)
            d.press("next.png")
            d.wait_for("SelectionScene", 5)
            state = d.state()
            if not state["flags"][flag]:
                raise Failed(f"{flag} not set after the next button")
            if state["flags"]["MainScene::gameStart"]:
                raise Failed("MainScene::gameStart still set on the way back")
        step = "the map after all nine"
        items = map_items(d)
        if len(items) != 9 or not all(t.startswith(PLAYED_ITEMS) for t in items.values()):
            raise Failed(f"not every item shows played: {items}")
        step = "home and a second new game"
        d.tap(d.centre(d.find("home.png")))
        new_game(d)
        state = d.state()
        played = [flag for _, _, _, flag in LABELS if state["flags"][flag]]
        if played:
            raise Failed(f"still played after a new game: {played}")
        items = map_items(d)
        if len(items) != 9 or not all(t.startswith(UNPLAYED_ITEMS) for t in items.values()):
            raise Failed(f"not every item fresh after a new game: {items}")
    except Failed as e:
        print(f"whole game: failed at {step}: {e}", file=sys.stderr)
        d.close()
        return 1
    d.close()
    print("whole game: nine activities played, the map marked them, a new game cleared them")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "build/dalewick"))
