#!/usr/bin/env python3
"""How a beginner fares: runs `--autoplay novice` on each level for several seeds, headless and
in parallel, and prints per level the seeds that won and the time left on the clock.

    python3 tools/novice_table.py --game build/release/app/tethered --levels 1-5 --seeds 10
    python3 tools/novice_table.py --input pad ...   # the novice holding a pad instead of keys

Each run is `--headless --level N --seed S --autoplay novice --novice-input I` in a fresh data
directory; the level's first outcome counts: complete (a win), crash, chain or timeout, and the
run is stopped there.
"""

import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def parse_range(text):
    """'1-5' or '1,3,7' or '4'."""
    out = []
    for part in text.split(","):
        if "-" in part:
            lo, hi = part.split("-", 1)
            out.extend(range(int(lo), int(hi) + 1))
        else:
            out.append(int(part))
    return out


def first_outcome(events, level):
    """The level's first outcome in the events file so far, or None."""
    try:
        with open(events) as f:
            for line in f:
                if not line.endswith("\n"):
                    break  # still being written
                e = json.loads(line)
                if e.get("kind") == "outcome" and e.get("level") == level:
                    return e
    except FileNotFoundError:
        pass
    return None


def run_one(game, level, seed, seconds, novice_input):
    """The level's first outcome for this seed: (what, seconds left, game time) or an error."""
    with tempfile.TemporaryDirectory(prefix="novice-") as tmp:
        events = os.path.join(tmp, "events.jsonl")
        args = [game, "--headless", "--level", str(level), "--seed", str(seed),
                "--autoplay", "novice", "--novice-input", novice_input,
                "--seconds", str(seconds),
                "--data-dir", os.path.join(tmp, "data"), "--events", events]
        proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                text=True)
        first = None
        # Once the level's first outcome is written the rest of the run cannot change the row:
        # the game is stopped there (SIGTERM ends it cleanly) instead of running out its seconds.
        while proc.poll() is None:
            first = first_outcome(events, level)
            if first is not None:
                proc.terminate()
                break
            time.sleep(0.2)
        _, stderr = proc.communicate()
        if first is None:
            if proc.returncode != 0:
                return ("error", 0.0, 0.0, stderr.strip().splitlines()[-1:] or ["?"])
            first = first_outcome(events, level)
        if first is None:
            return ("none", 0.0, seconds, [])
        return (first["what"], float(first.get("left", 0)), float(first["t"]), [])


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", default="build/release/app/tethered")
    ap.add_argument("--levels", default="1-5", help="e.g. 1-5, 1-25 or 2,4")
    ap.add_argument("--seeds", type=int, default=10, help="seeds 1..N")
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--seconds", type=float, default=700,
                    help="game seconds per run (more than any level's limit)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--input", choices=["keys", "pad"], default="keys",
                    help="the novice's hands: on/off keys (the on-screen controls) or a pad")
    args = ap.parse_args()
    if not os.access(args.game, os.X_OK):
        sys.exit(f"novice_table: no game at {args.game}; build it first (scripts/build.sh release)")
    levels = parse_range(args.levels)
    seeds = list(range(args.first_seed, args.first_seed + args.seeds))

    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(run_one, args.game, lv, s, args.seconds, args.input): (lv, s)
                   for lv in levels for s in seeds}
        for fut in concurrent.futures.as_completed(futures):
            results[futures[fut]] = fut.result()

    print(f"novice ({args.input}), {len(seeds)} seeds ({seeds[0]}-{seeds[-1]}) per level")
    print(f"{'level':>5}  {'won':>6}  {'left (s) median/min/max':>24}  "
          f"{'losses':<28}  seeds won")
    total_won = 0
    for lv in levels:
        rows = [results[(lv, s)] for s in seeds]
        won = [s for s, r in zip(seeds, rows) if r[0] == "complete"]
        total_won += len(won)
        left = [r[1] for r in rows if r[0] == "complete"]
        losses = {}
        for r in rows:
            if r[0] != "complete":
                losses[r[0]] = losses.get(r[0], 0) + 1
        loss_text = " ".join(f"{k} {v}" for k, v in sorted(losses.items())) or "-"
        left_text = (f"{statistics.median(left):.0f}/{min(left):.0f}/{max(left):.0f}"
                     if left else "-")
        print(f"{lv:>5}  {len(won):>2}/{len(seeds):<3}  {left_text:>24}  {loss_text:<28}  "
              f"{' '.join(map(str, won)) or '-'}")
        for s, r in zip(seeds, rows):
            if r[0] == "error":
                print(f"       seed {s}: the game failed: {r[3][0]}", file=sys.stderr)
    print(f"total  {total_won}/{len(levels) * len(seeds)}")


if __name__ == "__main__":
    main()
