#!/usr/bin/python3
"""Plays level 1 in a real window by keyboard, the way a person at a desk does: it looks at the
screen about ten times a second, acts on what it saw a reaction time (0.25 s) ago, and holds and
taps the arrow keys with xdotool in real time. Menus, RETRY and RETRY LEVEL 1 go by mouse.

    apt-get install xvfb xdotool python3-pil python3-numpy
    /usr/bin/python3 tools/keyboard_player.py --game build/release/app/tethered --tries 4 --out /tmp/kb

What it reads off each frame, and nothing else:
  - its own car (the first garage vehicle's teal) and, on a row through the car, the grass's edges
    either side of the road: where the car sits across the road (0 left edge .. 1 right edge);
  - how fast that changes (its heading against the road, as a driver feels the car slide);
  - where the road's middle lies further up the screen against its middle at the car (a bend);
  - how far the chain gauge's bar is filled;
  - the speedometer's word: SAME SPEED (a green face), SPEED UP or SLOW DOWN (by the word's width).
It steers as a driver aiming at its lane a little ahead does (the gains are in radians of aim,
as the novice's), taps the arrow key for a small aim and holds it for a large one, and eases
towards the computer vehicle when the gauge climbs. The events file tells it only which page is
up and how a run ended; on the pre-fail popup it presses the green Continue. Pictures of every
50th look and a log of what it saw and pressed go to --out.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image, ImageGrab

W, H = 1280, 720  # the layout below is for this window size


def grass(px):
    r, g, b = px[..., 0], px[..., 1], px[..., 2]
    # Bright enough that a dark green vehicle beside the car does not pass for it.
    return (g > r + 50) & (g > b + 50) & (g > 140)


def yellow(px):
    return (px[..., 0] > 200) & (px[..., 1] > 150) & (px[..., 2] < 110)


def speed_word(a):
    face = a[625:705, 425:615]
    if ((face[..., 1] > 150) & (face[..., 0] < 110) & (face[..., 2] < 130)).mean() > 0.4:
        return "same"
    # The road's centre line shows through the face: leave out its columns.
    line = np.where(yellow(a[596:611, 400:640]).any(axis=0))[0] + 400
    cols = np.where(yellow(a[676:698, 400:640]).sum(axis=0) >= 2)[0] + 400
    cols = [c for c in cols if not any(abs(c - x) <= 8 for x in line)]
    if not cols:
        return "?"
    width = max(cols) - min(cols)
    return "slow" if width > 108 else "up" if width > 60 else "?"


def road_edges(a, y, x):
    """The grass's edges either side of the road on row y, looking outwards from x on the road
    (the kerbs count as road). A side hidden by a panel or beyond the screen is placed by the
    road's width at that row on a straight."""
    row = grass(a[y])
    lo = 232 if 215 <= y <= 420 else 0  # the map panel
    hi = 900 if 355 <= y <= 485 else 1275  # the gear panel
    x = int(np.clip(x, lo + 8, hi - 8))
    if row[x]:
        return None

    def run(xs):  # the first of six grass pixels in a row, going along xs
        n = 0
        for i in xs:
            n = n + 1 if row[i] else 0
            if n == 6:
                return i
        return None

    left, right = run(range(x, lo, -1)), run(range(x, hi))
    left, right = left and left + 5, right and right - 5
    width = 1.52 * (y - 104)
    if left is not None and right is not None:
        return left, right
    if left is not None:
        return left, left + width
    if right is not None:
        return right - width, right
    return None


def gauge(a):
    """How far the chain gauge's bar is filled, 0 to 1."""
    bar = a[652, 665:856].sum(axis=1) > 120
    cols = np.where(bar)[0]
    return (cols.max() + 1) / len(bar) if len(cols) else 0.0


def look(a):
    r, g, b = a[..., 0], a[..., 1], a[..., 2]
    car = (g > 140) & (b > 140) & (r < 90)
    car[:, :232] = car[:, 900:] = False  # the map and the pedals
    car[560:, :] = car[:240, :] = False
    ys, xs = np.where(car)
    if len(ys) < 200:
        return None
    y0, y1 = np.percentile(ys, 2), np.percentile(ys, 98)
    # Where the car sits across the road, on a row through its body above the steering buttons.
    row = int(min(y0 + 0.4 * (y1 - y0), 495))
    band = xs[abs(ys - row) <= 8]
    if len(band) < 20:
        return None
    cx = (band.min() + band.max()) / 2
    e = road_edges(a, row, cx)
    if e is None:
        return None
    near_mid, width = (e[0] + e[1]) / 2, e[1] - e[0]
    # Where the road goes: follow its middle up the screen, 20 rows at a time, to 100 rows above
    # the car, and compare it with its middle at the car.
    mid, y = near_mid, row
    while y > max(row - 100, 250):
        y -= 20
        far = road_edges(a, y, mid)
        if far is None:
            break
        mid = (far[0] + far[1]) / 2
    bend = float(np.clip((mid - near_mid) / width, -0.15, 0.15)) if y < row else None
    return {"f": (cx - e[0]) / width, "bend": bend, "word": speed_word(a), "chain": gauge(a)}


def controls_up(a):
    gas = a[490:600, 1130:1200]
    return ((gas[..., 1] > 200) & (gas[..., 0] < 150)).mean() > 0.05


def green_button(a, x0, y0, x1, y1):
    p = a[y0:y1, x0:x1]
    ys, xs = np.where((p[..., 1] > 160) & (p[..., 0] < 100) & (p[..., 2] < 120))
    return (int(np.median(xs)) + x0, int(np.median(ys)) + y0) if len(ys) >= 500 else None


class Player:
    def __init__(self, display, events, out, o):
        self.display, self.events, self.out, self.o = display, events, out, o
        self.env = dict(os.environ, DISPLAY=display)
        self.held, self.changed, self.seen = {}, {}, 0
        self.log = open(os.path.join(out, "drive.log"), "a")

    def say(self, *words):
        print(*words, file=self.log, flush=True)

    def xdo(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=False)

    def click(self, x, y):
        self.xdo("mousemove", str(x), str(y), "click", "1")

    def grab(self):
        return np.asarray(ImageGrab.grab(xdisplay=self.display).convert("RGB")).astype(np.int16)

    def key(self, name, down, now, at_most_every=0.1):
        if self.held.get(name, False) == down or now - self.changed.get(name, 0) < at_most_every:
            return
        self.xdo("keydown" if down else "keyup", name)
        self.held[name], self.changed[name] = down, now

    def let_go(self):
        for k in ("Up", "Down", "Left", "Right"):
            if self.held.get(k):
                self.xdo("keyup", k)
                self.held[k] = False

    def new_events(self):
        try:
            with open(self.events) as f:
                lines = f.readlines()
        except OSError:
            return []
        fresh = []
        for line in lines[self.seen:]:
            try:
                fresh.append(json.loads(line))
            except ValueError:
                break
            self.seen += 1
        return fresh

    def steer(self, lb, past, now):
        o = self.o
        recent = [h for h in past if h[1] and h[0] >= past[-1][0] - 0.3]
        drift = 0.0
        if len(recent) >= 2 and recent[-1][0] > recent[0][0]:
            drift = (recent[-1][1]["f"] - recent[0][1]["f"]) / (recent[-1][0] - recent[0][0])
        # > 0: right of its lane, or sliding right, or the road turns left: steer left.
        u = o.kp * (lb["f"] - o.lane) + o.kd * drift
        if lb["bend"] is not None:
            u -= o.kb * (lb["bend"] - o.bend0)
        # A chain pulled towards taut: ease towards the computer vehicle, on the right.
        u -= o.kc * max(0.0, lb["chain"] - o.chain0)
        for k, want in (("Left", u > o.dead), ("Right", u < -o.dead)):
            if want and abs(u) < o.hold:  # a small error gets a tap, a large one a held key
                if self.held.get(k):
                    want = now - self.changed.get(k, 0) < o.tap_on
                else:
                    want = now - self.changed.get(k, 0) >= o.tap_off
            self.key(k, want, now)
        return u, drift

    def drive(self, tag):
        looks, n, outcome, start = [], 0, None, time.time()
        while True:
            now = time.time()
            for e in self.new_events():
                if e.get("kind") == "outcome":
                    outcome = e
                    self.say(tag, "outcome", json.dumps(e))
                if e.get("kind") != "page":
                    continue
                name = e.get("name")
                if name in ("levelFailPage", "levelCompletePage"):
                    self.let_go()
                    return name, outcome
                if name == "preLevelFailPage":
                    self.let_go()
                    time.sleep(1.5)
                    a = self.grab()
                    Image.fromarray(a.astype(np.uint8)).save(os.path.join(self.out, f"{tag}-prefail.png"))
                    button = green_button(a, 250, 250, 1030, 700)
                    self.say(tag, "continue at", button)
                    if button:
                        self.click(*button)
                    looks.clear()
            a = self.grab()
            if n % 50 == 0:
                Image.fromarray(a.astype(np.uint8)).save(os.path.join(self.out, f"{tag}-{n:05d}.png"))
            n += 1
            if not controls_up(a):
                self.let_go()
                looks.clear()
                time.sleep(0.1)
                continue
            looks.append((now, look(a)))
            looks = looks[-40:]
            past = [h for h in looks if h[0] <= now - self.o.reaction]
            if len(past) < 2 or past[-1][1] is None:
                for k in ("Left", "Right", "Up"):
                    self.key(k, False, now)
                time.sleep(0.1)
                continue
            lb = past[-1][1]
            u, drift = self.steer(lb, past, now)
            word = lb["word"]
            self.key("Up", word == "up" or (word == "same" and int(now / 0.2) % 2 == 0), now)
            if n % 5 == 0:
                self.say(tag, "t=%.1f f=%.3f drift=%.2f bend=%s chain=%.2f u=%.2f %s keys=%s" % (
                    now - start, lb["f"], drift, lb["bend"] and round(lb["bend"], 3),
                    lb["chain"], u, word,
                    "".join(k[0] for k, v in self.held.items() if v)))
            time.sleep(max(0.0, 0.1 - (time.time() - now)))

    def play(self, tries):
        time.sleep(3)
        self.new_events()
        self.click(640, 565)  # PLAY
        time.sleep(2)
        self.click(640, 620)  # SELECT
        time.sleep(2)
        self.click(640, 550)  # START
        time.sleep(3)
        for attempt in range(1, tries + 1):
            tag = f"try{attempt}"
            self.click(640, 555)  # LET'S GO (the first time only; after Retry it lands on nothing)
            self.say(tag, "start", time.strftime("%H:%M:%S"))
            page, outcome = self.drive(tag)
            self.say(tag, "ended", page, json.dumps(outcome))
            time.sleep(2.5)
            Image.fromarray(self.grab().astype(np.uint8)).save(os.path.join(self.out, f"{tag}-end.png"))
            if page == "levelCompletePage":
                self.say("won on try", attempt)
                return attempt
            self.click(473, 547)  # RETRY
            time.sleep(2.5)
            self.click(640, 527)  # RETRY LEVEL 1
            time.sleep(3)
        return None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--tries", type=int, default=4)
    ap.add_argument("--display", type=int, default=56)
    ap.add_argument("--reaction", type=float, default=0.25)
    ap.add_argument("--kp", type=float, default=0.6, help="aim per road width off the lane")
    ap.add_argument("--kd", type=float, default=0.8, help="aim per road width a second of sliding")
    ap.add_argument("--kb", type=float, default=0.8, help="aim per road width the road ahead bends")
    ap.add_argument("--kc", type=float, default=0.3, help="aim per unit of the chain gauge past chain0")
    ap.add_argument("--lane", type=float, default=0.27, help="where its lane lies across the road")
    ap.add_argument("--bend0", type=float, default=0.01)
    ap.add_argument("--chain0", type=float, default=0.6)
    ap.add_argument("--dead", type=float, default=0.035, help="aim let be")
    ap.add_argument("--hold", type=float, default=0.5, help="aim from which the key is held")
    ap.add_argument("--tap-on", type=float, default=0.1)
    ap.add_argument("--tap-off", type=float, default=0.2)
    o = ap.parse_args()
    os.makedirs(o.out, exist_ok=True)
    display = f":{o.display}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", f"{W}x{H}x24"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    data = tempfile.mkdtemp(prefix="keyboard-player-")
    events = os.path.join(o.out, "events.jsonl")
    game = subprocess.Popen([o.game, "--data-dir", data, "--events", events],
                            env=dict(os.environ, DISPLAY=display, ALSOFT_DRIVERS="null"),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        won = Player(display, events, o.out, o).play(o.tries)
        print(f"won on try {won}" if won else f"not won in {o.tries} tries")
        return 0 if won else 1
    finally:
        game.terminate()
        xvfb.terminate()


if __name__ == "__main__":
    sys.exit(main())
