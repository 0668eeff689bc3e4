#!/usr/bin/env python3
"""What the built-in players earn: runs `--autoplay` (the expert, once) and `--autoplay novice`
(several seeds) on each level, headless and in parallel, and prints per level the stars won and
what they were judged on: the share of the clock left, crashes, and how long the chain gauge
read red. The level-complete page's "stars" event is the source; see docs/stars.md.

    python3 tools/stars_table.py --game build/release/app/tethered --levels 1-25 --seeds 6
"""

import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile

from novice_table import parse_range


def run_one(game, level, driver, seed, seconds):
    """The level's first outcome and, on a win, its stars event (a dict) or None."""
    with tempfile.TemporaryDirectory(prefix="stars-") as tmp:
        events = os.path.join(tmp, "events.jsonl")
        args = [game, "--headless", "--level", str(level), "--seed", str(seed), "--autoplay"]
        if driver == "novice":
            args.append("novice")
        args += ["--seconds", str(seconds), "--data-dir", os.path.join(tmp, "data"),
                 "--events", events]
        proc = subprocess.run(args, capture_output=True, text=True)
        if proc.returncode != 0:
            return {"what": "error", "detail": proc.stderr.strip().splitlines()[-1:]}
        first, stars = None, None
        with open(events) as f:
            for line in f:
                e = json.loads(line)
                if e.get("level") != level:
                    continue
                if e.get("kind") == "outcome" and first is None:
                    first = e
                if e.get("kind") == "stars" and stars is None:
                    stars = e
        out = {"what": first["what"] if first else "none"}
        if first and first["what"] == "complete" and stars:
            out.update(stars)
        return out


def share(r):
    return r["left"] / r["limit"] if r.get("limit") else 0.0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", default="build/release/app/tethered")
    ap.add_argument("--levels", default="1-25")
    ap.add_argument("--seeds", type=int, default=6, help="novice seeds 1..N")
    ap.add_argument("--seconds", type=float, default=700)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--json", help="also write every run's result to this file")
    args = ap.parse_args()
    if not os.access(args.game, os.X_OK):
        sys.exit(f"stars_table: no game at {args.game}; build it first (scripts/build.sh release)")
    levels = parse_range(args.levels)
    runs = [(lv, "expert", 1) for lv in levels]
    runs += [(lv, "novice", s) for lv in levels for s in range(1, args.seeds + 1)]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(run_one, args.game, lv, d, s, args.seconds): (lv, d, s)
                   for lv, d, s in runs}
        for fut in concurrent.futures.as_completed(futures):
            results[futures[fut]] = fut.result()
    if args.json:
        with open(args.json, "w") as f:
            json.dump({f"{lv}/{d}/{s}": r for (lv, d, s), r in results.items()}, f, indent=1)

    print(f"expert once, novice {args.seeds} seeds per level; left = share of the clock")
    print(f"{'level':>5}  {'limit':>5}  {'expert':>22}  {'novice won':>10}  "
          f"{'left min/median':>15}  {'red s median':>12}  stars 1/2/3")
    for lv in levels:
        e = results[(lv, "expert", 1)]
        if e["what"] == "complete":
            ex = f"{e['stars']}* {share(e):4.0%} red {e['redSeconds']:4.1f}s"
            limit = f"{e['limit']:5.0f}"
        else:
            ex, limit = e["what"], "    ?"
        nov = [results[(lv, "novice", s)] for s in range(1, args.seeds + 1)]
        won = [r for r in nov if r["what"] == "complete" and "stars" in r]
        counts = [sum(1 for r in won if r["stars"] == k) for k in (1, 2, 3)]
        if won:
            shares = [share(r) for r in won]
            left = f"{min(shares):4.0%} / {statistics.median(shares):4.0%}"
            red = f"{statistics.median(r['redSeconds'] for r in won):12.1f}"
        else:
            left, red = f"{'-':>15}", f"{'-':>12}"
        print(f"{lv:>5}  {limit}  {ex:>22}  {len(won):>4} of {len(nov):<3}  {left:>15}  {red}  "
              f"{counts[0]}/{counts[1]}/{counts[2]}")


if __name__ == "__main__":
    main()
