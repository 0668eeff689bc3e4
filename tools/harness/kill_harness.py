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

Then it starts the game on stores it cannot use (a foreign database with its -wal and -shm, a
header SQLite refuses or will only read, a file that is not a database beside a -wal, the
half-made move of an earlier build) and on a store
with damaged cells, and kills it right after each change the game makes to a store file's name
(creating, renaming, removing: every step of setting the store aside, of copying it, of starting
the fresh one), and again at each step of the next start. After a last start:

  - the store is saveable: no "will not be saved", and the store is ours and holds the run's
    writes;
  - the file as it was, with its -wal, lies byte for byte under exactly one backup name (for the
    damaged store: in a copy, and the store itself keeps its other keys);
  - no marker, scratch copy or companion without its file is left.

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


APPLICATION_ID = 1414809668
ASIDE_SECONDS = "0.4"


def copy_live(db_path, dest_dir, name="prefs.sqlite3"):
    """Copies a database and its -wal and -shm while its connection is still open, so the -wal
    keeps frames a close would have moved into the file."""
    os.makedirs(dest_dir, exist_ok=True)
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(db_path + suffix):
            shutil.copyfile(db_path + suffix, os.path.join(dest_dir, name + suffix))


def our_store(path, rows, strict=True):
    db = sqlite3.connect(path)
    db.execute("PRAGMA journal_mode = WAL")
    db.execute("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value %s)"
               % ("NOT NULL" if strict else ""))
    db.execute(f"PRAGMA application_id = {APPLICATION_ID}")
    db.execute("PRAGMA user_version = 1")
    db.executemany("INSERT INTO prefs VALUES (?, ?)", rows)
    db.commit()
    return db


def set_header(path, offset, data):
    with open(path, "r+b") as f:
        f.seek(offset)
        f.write(data)


def aside_templates(root):
    """Data directories the game must set aside (or, for "empty_cells", copy and mend)."""
    made = {}
    rows = [("totalCoins", 4321), ("levelUnlocked", 7), ("vehiclePurchased", "11" + "0" * 28)]
    work = os.path.join(root, "making")
    os.makedirs(work)

    # Another application's database, its newest rows only in its -wal.
    other = os.path.join(work, "other.db")
    db = sqlite3.connect(other)
    db.execute("PRAGMA journal_mode = WAL")
    db.execute("PRAGMA wal_autocheckpoint = 0")
    db.execute("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT)")
    db.executemany("INSERT INTO contacts (name) VALUES (?)", [("someone",), ("else",)])
    db.commit()
    copy_live(other, os.path.join(root, "foreign_wal"))
    db.close()
    made["foreign_wal"] = os.path.join(root, "foreign_wal")

    # Ours, but with a header SQLite refuses (schema format FF FF FF FF), or will only read.
    for name, offset, data in (("unsupported_format", 44, b"\xff" * 4),
                               ("newer_write_version", 18, b"\x03")):
        d = os.path.join(root, name)
        os.makedirs(d)
        our_store(os.path.join(d, "prefs.sqlite3"), rows).close()
        set_header(os.path.join(d, "prefs.sqlite3"), offset, data)
        made[name] = d

    # Not a database at all (another program's text written over it), beside the -wal of the
    # database it replaced.
    d = os.path.join(root, "not_a_database")
    os.makedirs(d)
    with open(os.path.join(d, "prefs.sqlite3"), "wb") as f:
        f.write(b"level=7 coins=4321\n" * 300)
    shutil.copyfile(os.path.join(made["foreign_wal"], "prefs.sqlite3-wal"),
                    os.path.join(d, "prefs.sqlite3-wal"))
    made["not_a_database"] = d

    # What an earlier build left when killed after moving the -wal: the file, a new empty -wal
    # and a -shm that SQLite made on the next start, and the moved -wal under the backup name.
    d = os.path.join(root, "earlier_half_move")
    shutil.copytree(made["foreign_wal"], d)
    os.rename(os.path.join(d, "prefs.sqlite3-wal"),
              os.path.join(d, "prefs.sqlite3.unreadable-20240101-000000-wal"))
    open(os.path.join(d, "prefs.sqlite3-wal"), "wb").close()
    made["earlier_half_move"] = d

    # Ours, with a cell that holds NULL, which only damage leaves (the schema forbids it), and
    # the newest rows in the -wal.
    cells = os.path.join(work, "cells.db")
    db = our_store(cells, rows + [("Rateclick", None)], strict=False)
    db.execute("PRAGMA writable_schema = ON")
    db.execute("UPDATE sqlite_schema SET sql = 'CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL,"
               " value NOT NULL)' WHERE name = 'prefs'")
    db.commit()
    db.close()
    db = sqlite3.connect(cells)
    db.execute("PRAGMA wal_autocheckpoint = 0")
    db.execute("INSERT INTO prefs VALUES ('sessioncount', 41)")
    db.commit()
    copy_live(cells, os.path.join(root, "empty_cells"))
    db.close()
    made["empty_cells"] = os.path.join(root, "empty_cells")
    shutil.rmtree(work)
    return made


def files_of(data):
    out = {}
    for name in os.listdir(data):
        full = os.path.join(data, name)
        if os.path.isfile(full) and not os.path.islink(full):
            with open(full, "rb") as f:
                out[name] = f.read()
    return out


def kept_original(template):
    """The bytes that must survive: the file and, when it has one with frames, its -wal (for the
    half-made move, the -wal already under its backup name)."""
    files = files_of(template)
    wal = files.get("prefs.sqlite3-wal") or next(
        (v for k, v in files.items() if k.startswith("prefs.sqlite3.unreadable-")), b"")
    return files["prefs.sqlite3"], wal or None


def run_game(args, data, kill=None, log=None):
    env = {}
    if kill is not None:
        env = {"LD_PRELOAD": args.shim, "TETHERED_KILL": f"fs:{kill}"}
    if log:
        env.update({"LD_PRELOAD": args.shim, "TETHERED_STEP_LOG": log})
    proc = subprocess.run([args.game, "--headless", "--seconds", ASIDE_SECONDS, "--data-dir", data],
                          env=common.sanitizer_env(env), stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, errors="replace", timeout=300)
    return proc.returncode, proc.stderr


def check_aside(kind, template, data, label, returncode, err):
    problems = []
    if returncode != 0 or common.crashed(returncode, err):
        problems.append(f"the last start ended with {returncode}: {err[-300:]}")
    if "will not be saved" in err or "kept in memory" in err:
        problems.append(f"left unsaveable: {err.strip()[-300:]}")
    path = os.path.join(data, "prefs.sqlite3")
    try:
        db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
        try:
            app_id = db.execute("PRAGMA application_id").fetchone()[0]
            check = db.execute("PRAGMA integrity_check").fetchall()
            cells = dict(db.execute("SELECT key, value FROM prefs").fetchall())
        finally:
            db.close()
        if app_id != APPLICATION_ID or check != [("ok",)] or not cells.get("sessioncount"):
            problems.append(f"the store is not ours and saved: id {app_id}, {check[:2]}, {cells}")
    except sqlite3.Error as e:
        problems.append(f"the store cannot be read: {e}")
        cells = {}
    main, wal = kept_original(template)
    files = files_of(data)
    names = set(os.listdir(data))
    prefix = "prefs.sqlite3.damaged-" if kind == "empty_cells" else "prefs.sqlite3.unreadable-"
    stems = [n for n in names if n.startswith(prefix)
             and not n.endswith(("-wal", "-shm", "-journal", ".moving"))]
    whole = [s for s in stems if files.get(s) == main and (wal is None or files.get(s + "-wal") == wal)]
    if kind == "empty_cells":
        if not whole:
            problems.append(f"no whole copy of the damaged store among {sorted(names)}")
        if cells.get("totalCoins") != 4321 or cells.get("vehiclePurchased") != "11" + "0" * 28:
            problems.append(f"the mended store lost keys: {cells}")
    elif len(whole) != 1 or len(stems) != 1:
        problems.append(f"the file is not under exactly one backup name: {sorted(names)}")
    for n in names:
        if n.endswith((".moving", ".copying")) or ".copying" in n:
            problems.append(f"{n} was left behind")
        for suffix in ("-wal", "-shm", "-journal"):
            if n.startswith("prefs.sqlite3.") and n.endswith(suffix) and n[:-len(suffix)] not in names:
                problems.append(f"{n} lies without its file")
    return [f"{kind} {label}: {p}" for p in problems]


def one_aside_run(args, kind, template, first, second):
    work = tempfile.mkdtemp(prefix="aside-", dir=args.scratch)
    try:
        data = os.path.join(work, "data")
        shutil.copytree(template, data)
        killed = 0
        for n in (first, second):
            if n is None:
                continue
            rc, err = run_game(args, data, kill=n)
            if common.crashed(rc, err):
                return killed, [f"{kind} fs:{first},{second}: the game crashed ({rc}): {err[-300:]}"]
            killed += rc == -signal.SIGKILL
        rc, err = run_game(args, data)
        label = f"fs:{first}" + (f",{second}" if second is not None else "")
        return killed, check_aside(kind, template, data, label, rc, err)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def aside_changes(args, template):
    """The store-name changes of one whole start, as the shim logs them."""
    work = tempfile.mkdtemp(prefix="aside-count-", dir=args.scratch)
    try:
        data = os.path.join(work, "data")
        shutil.copytree(template, data)
        log = os.path.join(work, "steps.log")
        rc, err = run_game(args, data, log=log)
        if rc != 0:
            raise SystemExit(f"a start on {template} ended with {rc}: {err[-300:]}")
        with open(log, encoding="utf-8", errors="replace") as f:
            return [l for l in f.read().splitlines() if l.startswith("fs ")]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def move_aside_part(args):
    """Kills at every step of setting a store aside (and of the start after); returns the
    summary line and the failures."""
    started = time.monotonic()
    with tempfile.TemporaryDirectory(dir=args.scratch) as root:
        templates = aside_templates(root)
        plan = []
        steps = {}
        for kind, template in templates.items():
            changes = aside_changes(args, template)
            total = len(changes)
            # The steps that set the file aside or copy it, as opposed to opening the fresh one.
            aside = [i + 1 for i, l in enumerate(changes)
                     if any(t in l for t in (".unreadable-", ".damaged-", ".copying", ".moving"))]
            steps[kind] = (total, len(aside))
            for n in range(1, total + 1):
                plan.append((kind, template, n, None))
            # A second kill at every step of the start after a kill in the middle of the move.
            for n in range(1, (max(aside) if aside else 0) + 1):
                for m in range(1, total + 1):
                    plan.append((kind, template, n, m))
        failures = []
        killed = 0
        unsaveable = 0
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            runs = [pool.submit(one_aside_run, args, *p) for p in plan]
            for r in concurrent.futures.as_completed(runs):
                died, found = r.result()
                killed += died
                failures += found
                unsaveable += any("left unsaveable" in f for f in found)
    per_kind = ", ".join(f"{k} {t} ({a} of them setting it aside)" for k, (t, a) in steps.items())
    line = (f"move-aside kills: {len(plan)} starts on unusable or damaged stores, {killed} kills "
            f"(changes to the store's names in one start: {per_kind}), {unsaveable} stores left "
            f"unsaveable, {len(failures)} failures, {time.monotonic() - started:.1f} s")
    return line, failures


def purchases_part(args):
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


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--shim", required=True)
    ap.add_argument("--kills", type=int, default=300)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--scratch", default=None, help="where the stores live (a real disk is best)")
    ap.add_argument("--part", choices=("all", "purchases", "move-aside"), default="all",
                    help="the kills during purchases, the kills while a store is set aside, or both")
    args = ap.parse_args()
    args.game = os.path.abspath(args.game)
    args.shim = os.path.abspath(args.shim)
    status = 0
    if args.part in ("all", "purchases"):
        status |= purchases_part(args)
    if args.part in ("all", "move-aside"):
        line, failures = move_aside_part(args)
        print(line)
        for f in failures[:20]:
            print("  " + f)
        status |= 1 if failures else 0
    return status


if __name__ == "__main__":
    sys.exit(main())
