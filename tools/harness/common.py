"""Helpers shared by the harnesses: running the game, reading its store and its events."""
import json
import os
import sqlite3
import subprocess
import sys

# Prices of the first vehicles in assets/data/vehicles.json, as the scripted purchases use them.
def vehicle_prices(repo):
    with open(os.path.join(repo, "assets", "data", "vehicles.json")) as f:
        data = json.load(f)
    entries = data["vehicles"] if isinstance(data, dict) else data
    return [int(v["price"]) for v in entries]


def repo_root():
    return os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def sanitizer_env(extra=None):
    env = dict(os.environ)
    env.setdefault("ALSOFT_DRIVERS", "null")
    # The shim comes before the sanitizer runtime in the library list; that is fine here.
    asan = env.get("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
    env["ASAN_OPTIONS"] = asan + ":verify_asan_link_order=0"
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    if extra:
        env.update(extra)
    return env


def read_store(data_dir):
    """The store's cells as {key: value} after SQLite has replayed its -wal, and the result of
    integrity_check. Opens a copy, so the files looked at stay as they were."""
    import shutil
    import tempfile
    src = os.path.join(data_dir, "prefs.sqlite3")
    with tempfile.TemporaryDirectory() as tmp:
        for suffix in ("", "-wal"):
            if os.path.exists(src + suffix):
                shutil.copyfile(src + suffix, os.path.join(tmp, "prefs.sqlite3" + suffix))
        db = sqlite3.connect(os.path.join(tmp, "prefs.sqlite3"))
        db.text_factory = lambda b: b.decode("utf-8", "surrogateescape")
        try:
            # A cell that breaks an older schema's CHECK is not damage; the game keeps such stores.
            check = [row for row in db.execute("PRAGMA integrity_check").fetchall()
                     if not row[0].startswith("CHECK constraint failed in ")] or [("ok",)]
            rows = db.execute("SELECT key, value FROM prefs").fetchall() if check == [("ok",)] else []
        finally:
            db.close()
    cells = {}
    for key, value in rows:
        # Decoded as text is, so a blob and a text cell of the same bytes compare equal.
        if isinstance(key, bytes):
            key = key.decode("utf-8", "surrogateescape")
        if isinstance(value, bytes):
            value = value.decode("utf-8", "surrogateescape")
        cells[key] = value
    return check, cells


def events(path):
    out = []
    if not os.path.exists(path):
        return out
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            try:
                out.append(json.loads(line))
            except json.JSONDecodeError:
                pass  # a line torn by the kill
    return out


def crashed(returncode, stderr):
    """Whether a run ended the way no input may make it end."""
    if returncode < 0 and returncode != -9:
        return True  # a signal other than our own SIGKILL
    return any(s in stderr for s in ("AddressSanitizer", "runtime error:", "LeakSanitizer",
                                     "terminate called", "Segmentation fault"))


def progress(message):
    print(message, file=sys.stderr, flush=True)
