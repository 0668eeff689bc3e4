#!/usr/bin/env python3
"""Kills the game with SIGKILL while it buys, earns and counts, and checks what is left.

Each run starts from the same store (1300 coins) and plays a scripted visit to the garage: buy
vehicle 3, earn 200 coins from the video in the coin store, buy vehicle 4. Runs are killed at a
random moment, or through step_shim (LD_PRELOAD) right after the Nth committed write, right
before the Nth write statement, or half-way through the Nth write to the -wal. After each kill:

  - integrity_check is ok;
  - no purchase is half done: coins + prices of the vehicles owned is 1300, or 1500 once the
    video's coins are in;
  - every write that the events file reported is in the store, or was replaced by a later write
    that the step log shows was under way.

  kill_harness.py --game build/release/app/tethered --shim build/release/tools/harness/libtethered_step_shim.so --kills 2000
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

START_COINS = 1300
PRESSES = ["Play@1.5", "NextCar@2", "NextCar@2.8", "NextCar@3.6", "CarBuy@4.5", "CarBuy@4.6",
           "Store@5.5", "WatchVideo200@6.5", "StoreClose@7.5", "NextCar@8.5", "CarBuy@9.5",
           "CarBuy@9.7"]
SECONDS = 11
WRITE = re.compile(r"VALUES \('((?:[^']|'')*)',(.*?)\) ON CONFLICT", re.S)


def parse_value(text):
    text = text.strip()
    if text.startswith("'"):
        return text[1:-1].replace("''", "'")
    try:
        return int(text)
    except ValueError:
        return text


def attempts(log_path):
    """(key, value) of every write statement the shim saw, in order."""
    out = []
    if not os.path.exists(log_path):
        return out
    with open(log_path, encoding="utf-8", errors="replace") as f:
        for m in WRITE.finditer(f.read()):
            out.append((m.group(1).replace("''", "'"), parse_value(m.group(2))))
    return out


def make_template(game, root):
    template = os.path.join(root, "template")
    subprocess.run([game, "--headless", "--seconds", "1.2", "--data-dir", template],
                   env=common.sanitizer_env(), check=True, capture_output=True)
    db = sqlite3.connect(os.path.join(template, "prefs.sqlite3"))
    db.execute("UPDATE prefs SET value = ? WHERE key = 'totalCoins'", (START_COINS,))
    db.commit()
    db.close()
    return template


def one_run(args, template, prices, index, mode, n, delay):
    work = tempfile.mkdtemp(prefix="kill-", dir=args.scratch)
    try:
        data = os.path.join(work, "data")
        shutil.copytree(template, data)
        log = os.path.join(work, "steps.log")
        env = {"TETHERED_STEP_LOG": log}
        if mode != "random":
            env["TETHERED_KILL"] = f"{mode}:{n}"
        env["LD_PRELOAD"] = args.shim
        cmd = [args.game, "--headless", "--seconds", str(SECONDS), "--data-dir", data,
               "--events", os.path.join(work, "events.jsonl")]
        for p in PRESSES:
            cmd += ["--press", p]
        proc = subprocess.Popen(cmd, env=common.sanitizer_env(env), stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True, errors="replace")
        if mode == "random":
            try:
                proc.wait(timeout=delay)
            except subprocess.TimeoutExpired:
                proc.send_signal(signal.SIGKILL)
        _, err = proc.communicate()
        killed = proc.returncode == -signal.SIGKILL
        return killed, check(args, data, work, prices, proc.returncode, err, f"{mode}:{n}" if mode != "random" else f"random:{delay:.3f}s")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check(args, data, work, prices, returncode, err, label):
    problems = []
    if common.crashed(returncode, err):
        problems.append(f"the game crashed (status {returncode}): {err[-400:]}")
    integrity, cells = common.read_store(data)
    if integrity != [("ok",)]:
        return [f"{label}: integrity_check says {integrity[:3]}"]
    owned = cells.get("vehiclePurchased", "")
    coins = cells.get("totalCoins", 0)
    if isinstance(owned, str) and isinstance(coins, int):
        spent = sum(prices[i] for i in range(2, min(len(owned), len(prices))) if owned[i] == "1")
        if coins + spent not in (START_COINS, START_COINS + 200):
            problems.append(f"half a purchase: {coins} coins with {owned} owned")
    reported = {}
    for e in common.events(os.path.join(work, "events.jsonl")):
        if e.get("kind") == "pref":
            reported[e["key"]] = e["value"]
    tried = attempts(os.path.join(work, "steps.log"))
    for key, value in reported.items():
        stored = cells.get(key)
        if stored == value:
            continue
        # Replaced by a write that was under way when the kill came?
        last = max((i for i, (k, v) in enumerate(tried) if k == key and v == value), default=-1)
        later = [v for k, v in tried[last + 1:] if k == key]
        if stored not in later:
            problems.append(f"{key}={value!r} was reported written, the store holds {stored!r}")
    return [f"{label}: {p}" for p in problems]


def count_boundaries(args, template):
    """Commits, write statements and -wal writes of one whole run, to aim the kills."""
    work = tempfile.mkdtemp(prefix="kill-full-", dir=args.scratch)
    try:
        data = os.path.join(work, "data")
        shutil.copytree(template, data)
        log = os.path.join(work, "steps.log")
        cmd = [args.game, "--headless", "--seconds", str(SECONDS), "--data-dir", data]
        for p in PRESSES:
            cmd += ["--press", p]
        start = time.monotonic()
        subprocess.run(cmd, env=common.sanitizer_env({"LD_PRELOAD": args.shim,
                                                      "TETHERED_STEP_LOG": log}),
                       check=True, capture_output=True)
        took = time.monotonic() - start
        with open(log) as f:
            lines = f.read().splitlines()
        steps = sum(1 for l in lines if l.startswith("step "))
        _, cells = common.read_store(data)
        if cells.get("totalCoins") != START_COINS + 200 - 500 - 800:
            raise SystemExit(f"the scripted visit did not buy both vehicles: {cells}")
        return steps, took
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--shim", required=True)
    ap.add_argument("--kills", type=int, default=300)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--scratch", default=None, help="where the stores live (a real disk is best)")
    args = ap.parse_args()
    args.game = os.path.abspath(args.game)
    args.shim = os.path.abspath(args.shim)
    started = time.monotonic()
    prices = common.vehicle_prices(common.repo_root())
    with tempfile.TemporaryDirectory(dir=args.scratch) as root:
        template = make_template(args.game, root)
        steps, full = count_boundaries(args, template)
        rng = random.Random(args.seed)
        plan = []
        # Every boundary once, then the rest at random boundaries and random moments.
        for n in range(1, steps + 1):
            plan += [("commit", n, 0), ("step", n, 0)]
        for n in range(1, steps + 1):
            plan.append(("wal", n, 0))
        plan = plan[:args.kills // 2] if len(plan) > args.kills // 2 else plan
        while len(plan) < args.kills:
            if rng.random() < 0.5:
                plan.append(("random", 0, rng.uniform(0, full * 1.1)))
            else:
                plan.append((rng.choice(["commit", "step", "wal"]), rng.randint(1, steps), 0))
        failures = []
        killed = 0
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            runs = [pool.submit(one_run, args, template, prices, i, *p) for i, p in enumerate(plan)]
            for r in concurrent.futures.as_completed(runs):
                died, found = r.result()
                killed += died
                failures += found
    kinds = {k: sum(1 for p in plan if p[0] == k) for k in ("random", "commit", "step", "wal")}
    print(f"kill harness: {len(plan)} runs, {killed} of them killed ({kinds['random']} at random moments, "
          f"{kinds['commit']} after a commit, {kinds['step']} before a write, {kinds['wal']} "
          f"mid -wal write; {steps} write statements in a whole run), {len(failures)} failures, "
          f"{time.monotonic() - started:.1f} s")
    for f in failures[:20]:
        print("  " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
