#!/usr/bin/env python3
"""Generates broken preferences stores and runs the game on each.

Every store is made from a good one by a seeded recipe: truncated, bytes flipped, a page
overwritten or zeroed, noise, text, a foreign or older database, odd cells (text, real, blob,
64-bit, negative, out-of-range, letters, 10 MB), a stray or foreign -wal, a directory or a
dangling link in the store's place. For each:

  - --print-prefs exits without a crash and leaves the data directory byte for byte as it was;
  - a short headless run exits 0 without a crash or a sanitizer report;
  - nothing stored is lost: the original bytes are still there (in place or in the one backup
    or copy the game made), or the store was kept and every progress value it held that SQLite
    could read with its key's type is still there;
  - in a store that was kept, every cell of a key the game did not write (its events say which)
    is as it was, an odd one included, bytes and type (a blob read as text counts as the same).

  broken_stores.py --game build/release/app/tethered --stores 2000
  broken_stores.py --game build/release/app/tethered --store 1195 --store 2192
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

PROGRESS = {"totalCoins": int, "levelUnlocked": int, "vehiclePurchased": str, "isShareDone": str}


def good_store(path, rng):
    db = sqlite3.connect(path)
    db.execute("PRAGMA journal_mode = WAL")
    db.execute("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)")
    db.execute("PRAGMA application_id = 1414809668")
    db.execute("PRAGMA user_version = 1")
    owned = "1" + "".join(rng.choice("01") for _ in range(29))
    rows = [("totalCoins", rng.randint(0, 100000)), ("levelUnlocked", rng.randint(1, 25)),
            ("vehiclePurchased", owned), ("isShareDone", rng.choice(["true", "false"])),
            ("sessioncount", rng.randint(0, 500)), ("Rateclick", 0)]
    for i in range(rng.choice([0, 0, 20, 400])):
        rows.append((f"extra{i}", "v" * rng.randint(0, 300)))
    db.executemany("INSERT INTO prefs VALUES (?, ?)", rows)
    db.commit()
    db.close()


def blob_store(path, rng):
    db = sqlite3.connect(path)
    db.execute("PRAGMA journal_mode = WAL")
    db.execute("CREATE TABLE prefs (key BLOB PRIMARY KEY NOT NULL, value NOT NULL CHECK "
               "((typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647) OR "
               "typeof(value) = 'blob'))")
    db.execute("PRAGMA application_id = 1414809668")
    db.executemany("INSERT INTO prefs VALUES (?, ?)",
                   [(b"totalCoins", rng.randint(0, 9999)), (b"levelUnlocked", rng.randint(1, 25)),
                    (b"vehiclePurchased", b"11" + b"0" * 28), (b"isShareDone", b"true")])
    if rng.random() < 0.5:
        db.execute("INSERT OR REPLACE INTO prefs VALUES ('levelUnlocked', 25)")
    db.commit()
    db.close()


def odd_cells(path, rng):
    good_store(path, rng)
    db = sqlite3.connect(path)
    edits = [
        ("totalCoins", "5000"), ("totalCoins", 2.5), ("totalCoins", -5), ("totalCoins", 2**40),
        ("totalCoins", b"\x00\x01"), ("levelUnlocked", 0), ("levelUnlocked", 99),
        ("levelUnlocked", -7), ("levelUnlocked", "5"), ("vehiclePurchased", "1xyz"),
        ("vehiclePurchased", "0" * 30), ("vehiclePurchased", ""), ("vehiclePurchased", 7),
        ("vehiclePurchased", "1" * (10 << 20)), ("isShareDone", 1), ("isShareDone", "TRUE"),
        ("HELP", 3.25), ("\x00weird\nkey", "x"),
    ]
    for key, value in rng.sample(edits, rng.randint(1, 4)):
        db.execute("INSERT OR REPLACE INTO prefs VALUES (?, ?)", (key, value))
    # Drawn after the edits above, so the stores made before these were added stay as they were.
    more = [("totalCoins", 5000.0), ("levelUnlocked", -1), ("levelUnlocked", -2**31),
            ("levelUnlocked", 2**32 + 1), ("levelUnlocked", "three"), ("levelUnlocked", 30.0),
            ("vehiclePurchased", b"1" * 30), ("isShareDone", b"true"), ("sessioncount", 7.5)]
    if rng.random() < 0.5:
        key, value = rng.choice(more)
        db.execute("INSERT OR REPLACE INTO prefs VALUES (?, ?)", (key, value))
    db.commit()
    db.close()


def mutate_bytes(path, rng, kind):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if kind == "truncate":
        data = data[:rng.randint(0, len(data))]
    elif kind == "flip":
        for _ in range(rng.randint(1, 20)):
            i = rng.randrange(len(data))
            data[i] ^= 1 << rng.randrange(8)
    elif kind == "header":
        for _ in range(rng.randint(1, 4)):
            data[rng.randrange(min(100, len(data)))] = rng.randrange(256)
        # Fields SQLite refuses or reads only; drawn last, so earlier stores keep their bytes.
        pick = rng.random()
        if pick < 0.2:
            data[44:48] = b"\xff\xff\xff\xff"  # schema format: "unsupported file format"
        elif pick < 0.4:
            data[18] = rng.randrange(3, 256)  # write version: SQLite will only read it
    elif kind in ("noise_page", "zero_page"):
        page = 4096
        n = max(1, len(data) // page)
        p = rng.randrange(n)
        fill = bytes(rng.randrange(256) for _ in range(page)) if kind == "noise_page" else bytes(page)
        data[p * page:(p + 1) * page] = fill
    with open(path, "wb") as f:
        f.write(bytes(data))


def make(data_dir, rng, index):
    os.makedirs(data_dir)
    path = os.path.join(data_dir, "prefs.sqlite3")
    recipes = ["truncate", "flip", "header", "noise_page", "zero_page", "noise", "text",
               "odd", "blob", "blob_flip", "foreign", "other_shape", "stray_wal", "foreign_wal",
               "directory", "dangling_link", "future_version", "empty"]
    recipe = recipes[index % len(recipes)] if index < len(recipes) else rng.choice(recipes)
    if recipe in ("truncate", "flip", "header", "noise_page", "zero_page"):
        good_store(path, rng)
        mutate_bytes(path, rng, recipe)
    elif recipe == "noise":
        with open(path, "wb") as f:
            f.write(bytes(rng.randrange(256) for _ in range(rng.choice([1, 15, 100, 4096, 9000]))))
    elif recipe == "text":
        with open(path, "w") as f:
            f.write("totalCoins=99999\nlevelUnlocked=25\n")
    elif recipe == "odd":
        odd_cells(path, rng)
    elif recipe == "blob":
        blob_store(path, rng)
    elif recipe == "blob_flip":
        blob_store(path, rng)
        mutate_bytes(path, rng, "flip")
    elif recipe == "foreign":
        db = sqlite3.connect(path)
        db.execute("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT)")
        db.execute("INSERT INTO contacts (name) VALUES ('someone')")
        db.commit()
        db.close()
    elif recipe == "other_shape":
        db = sqlite3.connect(path)
        db.execute("CREATE TABLE prefs (name TEXT, score REAL)")
        db.commit()
        db.close()
    elif recipe == "stray_wal":
        good_store(path, rng)
        with open(path + "-wal", "wb") as f:
            f.write(bytes(rng.randrange(256) for _ in range(rng.choice([32, 4128, 20000]))))
    elif recipe == "foreign_wal":
        good_store(path, rng)
        other = os.path.join(data_dir, "other.db")
        db = sqlite3.connect(other)
        db.execute("PRAGMA journal_mode = WAL")
        db.execute("CREATE TABLE t (x)")
        db.execute("INSERT INTO t VALUES (1)")
        db.commit()
        shutil.copyfile(other + "-wal", path + "-wal") if os.path.exists(other + "-wal") else None
        db.close()
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(other + suffix):
                os.remove(other + suffix)
    elif recipe == "directory":
        os.makedirs(path)
        with open(os.path.join(path, "inside"), "w") as f:
            f.write("kept")
    elif recipe == "dangling_link":
        os.symlink(os.path.join(data_dir, "nowhere", "prefs"), path)
    elif recipe == "future_version":
        good_store(path, rng)
        db = sqlite3.connect(path)
        db.execute("PRAGMA user_version = 99")
        db.commit()
        db.close()
    elif recipe == "empty":
        open(path, "wb").close()
    return recipe


def snapshot(data_dir):
    files = {}
    for root, dirs, names in os.walk(data_dir):
        for name in names + dirs:
            full = os.path.join(root, name)
            rel = os.path.relpath(full, data_dir)
            if os.path.islink(full):
                files[rel] = ("link", os.readlink(full))
            elif os.path.isfile(full):
                with open(full, "rb") as f:
                    files[rel] = ("file", f.read())
            else:
                files[rel] = ("dir", None)
    return files


def readable_progress(data_dir):
    """The progress values SQLite can read with their key's type, or None when it cannot read
    the store at all."""
    path = os.path.join(data_dir, "prefs.sqlite3")
    if not os.path.isfile(path) or os.path.islink(path):
        return None
    try:
        check, cells = common.read_store(data_dir)
    except (sqlite3.Error, ValueError):
        return None
    if check != [("ok",)]:
        return None
    kept = {}
    for key, kind in PROGRESS.items():
        value = cells.get(key)
        if isinstance(value, kind) and not isinstance(value, bool):
            if kind is int and not -2**31 <= value < 2**31:
                continue
            kept[key] = value
    return kept


def raw_cells(data_dir):
    """Every cell as {key bytes: (kind, value)}, text and blob both as ("bytes", their bytes), or
    None when SQLite cannot read the rows. Rows in their order, so of two that spell one key the
    later wins, as in the game's conversion of blob keys."""
    import tempfile as tf
    src = os.path.join(data_dir, "prefs.sqlite3")
    if not os.path.isfile(src) or os.path.islink(src):
        return None
    with tf.TemporaryDirectory() as tmp:
        for suffix in ("", "-wal"):
            if os.path.isfile(src + suffix):
                shutil.copyfile(src + suffix, os.path.join(tmp, "prefs.sqlite3" + suffix))
        try:
            db = sqlite3.connect(os.path.join(tmp, "prefs.sqlite3"))
            db.text_factory = bytes
            try:
                rows = db.execute("SELECT CAST(key AS BLOB), typeof(value), CAST(value AS BLOB), value"
                                  " FROM prefs ORDER BY rowid").fetchall()
            finally:
                db.close()
        except (sqlite3.Error, ValueError):  # a message with bytes that are not UTF-8, too
            return None
    cells = {}
    for key, kind, as_bytes, value in rows:
        kind = kind.decode()
        if kind in ("text", "blob"):
            cells[key] = ("bytes", as_bytes)
        else:
            cells[key] = (kind, value)
    return cells


def written_keys(events_path):
    return {e["key"].encode("utf-8", "surrogateescape") for e in common.events(events_path)
            if e.get("kind") == "pref"}


def one_store(args, index):
    rng = random.Random(args.seed * 1000003 + index)
    work = tempfile.mkdtemp(prefix="store-", dir=args.scratch)
    try:
        data = os.path.join(work, "data")
        recipe = make(data, rng, index)
        before = snapshot(data)
        original = before.get("prefs.sqlite3")
        progress = readable_progress(data)
        cells_before = raw_cells(data)
        problems = []
        env = common.sanitizer_env()
        printed = subprocess.run([args.game, "--print-prefs", "--data-dir", data], env=env,
                                 capture_output=True, text=True, errors="replace", timeout=300)
        if common.crashed(printed.returncode, printed.stderr):
            problems.append(f"--print-prefs crashed: {printed.stderr[-300:]}")
        if snapshot(data) != before:
            problems.append("--print-prefs changed the data directory")
        events = os.path.join(work, "events.jsonl")
        ran = subprocess.run([args.game, "--headless", "--seconds", "1.5", "--data-dir", data,
                              "--events", events],
                             env=env, capture_output=True, text=True, errors="replace", timeout=300)
        if ran.returncode != 0 or common.crashed(ran.returncode, ran.stderr):
            problems.append(f"the run ended with {ran.returncode}: {ran.stderr[-300:]}")
        after = snapshot(data)
        set_aside = any(k.startswith("prefs.sqlite3.unreadable-") for k in after)
        if original == ("file", b""):
            pass  # an empty file holds nothing to lose; the game starts its store in it
        elif original is not None and original[0] == "file":
            copies = [v for k, v in after.items()
                      if k == "prefs.sqlite3" or k.startswith(("prefs.sqlite3.unreadable-",
                                                               "prefs.sqlite3.damaged-"))]
            if original not in copies:
                if progress is None:
                    problems.append("the original store's bytes are gone")
                else:
                    now = readable_progress(data) or {}
                    lost = {k: v for k, v in progress.items() if now.get(k) != v}
                    if lost:
                        problems.append(f"progress lost: had {lost}, now {now}")
        elif original is not None and after.get("prefs.sqlite3") != original:
            problems.append("the directory or link in the store's place was changed")
        if cells_before is not None and not set_aside:
            now = raw_cells(data) or {}
            wrote = written_keys(events)
            for key, cell in cells_before.items():
                # A NULL is damage, not a value: the game removes it after keeping a copy.
                if key in wrote or cell[0] == "null":
                    continue
                if now.get(key) != cell:
                    shown = key.decode("utf-8", "backslashreplace")
                    problems.append(f"key {shown!r} was not written, but its cell went from "
                                    f"{str(cell)[:80]} to {str(now.get(key))[:80]}")
                    break
        return recipe, [f"store {index} ({recipe}): {p}" for p in problems]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--stores", type=int, default=300)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--scratch", default=None)
    ap.add_argument("--store", type=int, action="append", default=[],
                    help="run only this store (by number; may be given again)")
    args = ap.parse_args()
    args.game = os.path.abspath(args.game)
    started = time.monotonic()
    failures = []
    recipes = {}
    numbers = args.store or range(args.stores)
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for recipe, found in pool.map(lambda i: one_store(args, i), numbers):
            recipes[recipe] = recipes.get(recipe, 0) + 1
            failures += found
    print(f"broken stores: {len(numbers)} stores of {len(recipes)} kinds, {len(failures)} failures, "
          f"{time.monotonic() - started:.1f} s")
    for f in failures[:20]:
        print("  " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
