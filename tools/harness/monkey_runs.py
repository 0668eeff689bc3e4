#!/usr/bin/env python3
"""Runs the game's --monkey mode over many seeds and reports the first broken rule of each.

Half the seeds start from a fresh installation, half from a store holding coins, so the garage
gets bought from. The first seed also runs twice, and both runs must give the same events and the
same store.

  monkey_runs.py --game build/sanitize/app/tethered --seeds 300 --frames 36000
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402


def run(args, seed, work, tag):
    data = os.path.join(work, "data-" + tag)
    events = os.path.join(work, "events-" + tag)
    if seed % 2:
        # A store with coins, as after a few levels.
        subprocess.run([args.game, "--headless", "--seconds", "1.2", "--data-dir", data],
                       env=common.sanitizer_env(), check=True, capture_output=True)
        db = sqlite3.connect(os.path.join(data, "prefs.sqlite3"))
        db.execute("UPDATE prefs SET value = ? WHERE key = 'totalCoins'",
                   (random.Random(seed).randint(200, 20000),))
        db.commit()
        db.close()
    cmd = [args.game, "--headless", "--monkey", str(seed), "--seconds", f"{args.frames / 60:.6f}",
           "--data-dir", data, "--events", events]
    proc = subprocess.run(cmd, env=common.sanitizer_env(), capture_output=True, text=True,
                          errors="replace", timeout=3600)
    return proc, data, events


def one_seed(args, seed):
    work = tempfile.mkdtemp(prefix="monkey-", dir=args.scratch)
    try:
        proc, data, events = run(args, seed, work, "a")
        problems = []
        if proc.returncode != 0 or common.crashed(proc.returncode, proc.stderr):
            tail = [l for l in proc.stderr.splitlines() if "warning" not in l][-3:]
            problems.append(f"status {proc.returncode}: {' | '.join(tail)}")
        frames = 0
        for line in proc.stdout.splitlines():
            if line.startswith(f"monkey {seed}: "):
                frames = int(line.split()[2])
        if seed == args.first and not problems:
            again, data2, events2 = run(args, seed, work, "b")
            with open(events, "rb") as a, open(events2, "rb") as b:
                same_events = a.read() == b.read()
            same_store = common.read_store(data)[1] == common.read_store(data2)[1]
            if not (same_events and same_store):
                problems.append("two runs with the same seed differ")
        return seed, frames, [f"seed {seed}: {p}" for p in problems]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--first", type=int, default=1)
    ap.add_argument("--frames", type=int, default=3600)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--scratch", default=None)
    args = ap.parse_args()
    args.game = os.path.abspath(args.game)
    started = time.monotonic()
    seeds = range(args.first, args.first + args.seeds)
    failures, frames = [], 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for seed, n, found in pool.map(lambda s: one_seed(args, s), seeds):
            frames += n
            failures += found
    print(f"monkey: seeds {seeds.start} to {seeds.stop - 1}, {frames} frames, "
          f"{len(failures)} failures, {time.monotonic() - started:.1f} s")
    for f in failures[:20]:
        print("  " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
