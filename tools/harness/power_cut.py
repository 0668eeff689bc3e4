#!/usr/bin/env python3
"""Cuts the power under the game while it buys and wins, and checks what the disk would keep.

The game runs once per scenario with power_cut_shim (LD_PRELOAD), which logs every change to the
files and directories under a scratch "disk": the bytes of each write, each truncation, sync,
creation, rename and removal, and each flush of the --events file. From that log the harness
rebuilds what the disk would hold had the power gone at any moment:

  - a file keeps what it held at its last fsync/fdatasync; the writes and size changes after it
    are all lost ("lost"), or a random subset of them is kept, applied in any order ("subset"),
    or a random subset of their 512-byte sectors ("torn": a write torn part-way);
  - a directory keeps its names as of its last fsync; the creations, renames and removals after
    it are all lost ("lost"), or kept up to a random point, in order, as a journal keeps them;
  - a file's data does not bring its name along, nor a directory's sync its files' data;
  - SQLite's -shm is whatever the writes left; SQLite rebuilds it after a restart.

It cuts after every logged operation of each run with each of the three models, and at random
moments (the operation under way then may be kept torn). After each cut:

  - the store passes integrity_check (or is absent before it was ever written);
  - its cells are those after some commit no earlier than the last write the game reported done
    (its `pref` events flushed before the cut): so every reported write is there, no commit is
    half there, and no purchase is split (coins taken without the vehicle, or the reverse);
  - the game itself, restarted on what the disk kept, opens the store without a warning and keeps
    every cell of it. Counted apart, not as a failure: a store whose first page was torn while it
    was being made, before it held anything, which the game sets aside before SQLite could roll
    its -journal back.

--ignore-syncs checks the harness itself: on a disk where no sync counts, cuts must find
reported writes missing, and the run succeeds only if they do.

Scenarios: "purchase" (the kill harness's garage visit: buy vehicle 3, earn 200 coins from a
video, buy vehicle 4), "purchase, long -wal" (the same over a -wal of 995 frames, so a
checkpoint and a restart of the -wal fall between the purchases), "level win" (a fresh
installation: the data directory and the store are made, level 1 is driven to a win by
--autoplay and its coins taken), and the move-aside part (--part move-aside): a start on each
store the game cannot use and sets aside (a foreign database with its -wal and -shm, a file that
is not a database beside a -wal, a header SQLite refuses, one it will only read, an earlier
build's half-made move) or copies before mending it (NULL cells), then earns 200 coins. Its cuts
fall at every step of the move: the marker's creation and removal, each rename, each sync of the
folder (and of the copy: the scratch file's writes, its sync, its rename). After each cut:

  - every byte of the original file and of its -wal is in some file (in place, under the
    backup name, or in the copy), and a reported write is in the store as above;
  - a first restart finishes (or redoes) the move or the copy and warns of nothing else; its
    store is ours and holds its writes and every cell the fresh store had; the original lies
    whole under exactly one backup name (a copy: at least one copy; one made again of a store
    whose mending the cut lost is noted); no marker, scratch copy or companion without its file
    is left;
  - a second restart warns of nothing, keeps every cell and changes no name.

A restart that finishes a move a cut interrupted (one of each distinct disk such a cut left) is
itself logged and cut at every change, and checked the same way (--no-cut-again skips it).

  power_cut.py --game build/release/app/tethered \\
      --shim build/release/tools/harness/libtethered_power_cut_shim.so --random 150
"""
import argparse
import collections
import concurrent.futures
import hashlib
import json
import os
import random
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
import kill_harness  # noqa: E402

# Record kinds, as power_cut_shim.c numbers them.
(START, CREATE, WRITE, TRUNCATE, SYNC, RENAME, UNLINK, EVENTS, UNSUPPORTED, SYNC_ALL,
 END) = range(1, 12)
HEADER = struct.Struct("<IIIIQqqQQII")
Op = collections.namedtuple("Op", "kind flags pid ino offset length began ended a b")
# After `position` changes of the run; `under_way`: the index of a change that had begun, at a
# random moment.
Cut = collections.namedtuple("Cut", "position under_way model random")
MODELS = ("lost", "subset", "torn")
SECTOR = 512
STORE = "prefs.sqlite3"
DATA = "tethered"  # the data directory's name on the scratch disk
# With these, the first purchase's commit takes the -wal to 1,000 frames, where SQLite checkpoints
# it: the checkpoint follows that commit and the next write starts the -wal over.
LONG_WAL_FRAMES = 995
# Starts on a store the game must set aside (or, for NULL cells, copy before it mends it), made
# as the kill harness makes them: scenario name -> the kill harness's kind of store.
ASIDE = collections.OrderedDict([
    ("aside: foreign, -wal and -shm", "foreign_wal"),
    ("aside: not a database, a -wal", "not_a_database"),
    ("aside: FF header", "unsupported_format"),
    ("aside: read-only version", "newer_write_version"),
    ("aside: earlier half move", "earlier_half_move"),
    ("copy: NULL cells", "empty_cells"),
])
# After the start on such a store: 200 coins from the video, a write that the defaults would not
# make again.
ASIDE_FLAGS = ["--seconds", "3", "--press", "Play@1.2", "--press", "Store@1.6", "--press",
               "WatchVideo200@2.1", "--press", "StoreClose@2.6"]
MOVING = ".moving"  # the marker of a move aside under way


# --- the log ---------------------------------------------------------------------------------

def read_log(path):
    with open(path, "rb") as f:
        raw = f.read()
    ops, at = [], 0
    while at < len(raw):
        if at + HEADER.size > len(raw):
            raise SystemExit(f"{path}: a record is cut short at byte {at}")
        head = HEADER.unpack_from(raw, at)
        at += HEADER.size
        n1, n2 = head[-2], head[-1]
        a = raw[at:at + n1].decode("utf-8", "surrogateescape")
        at += n1
        b = raw[at:at + n2]
        at += n2
        kind, flags, pid, _, ino, offset, length, began, ended = head[:9]
        ops.append(Op(kind, flags, pid, ino, offset, length, began, ended, a, b))
    return ops


# --- the disk model --------------------------------------------------------------------------

class Node:
    """A file or directory: what its last sync made durable, and the changes since."""

    def __init__(self, is_dir, content=None):
        self.is_dir = is_dir
        if is_dir:
            self.durable = dict(content or {})  # name -> Node
            self.current = dict(self.durable)
        else:
            self.durable = bytearray(content or b"")
        self.pending = []

    def sync(self):
        if self.is_dir:
            self.durable = dict(self.current)
        else:
            for change in self.pending:
                apply_change(self.durable, change)
        self.pending = []


def apply_change(data, change):
    if change[0] == "w":
        _, offset, payload = change
        if len(data) < offset:
            data.extend(bytes(offset - len(data)))
        data[offset:offset + len(payload)] = payload
    else:
        size = change[1]
        if size < len(data):
            del data[size:]
        else:
            data.extend(bytes(size - len(data)))


def apply_entry(entries, change):
    if change[0] == "link":
        entries[change[1]] = change[2]
    elif change[0] == "unlink":
        entries.pop(change[1], None)
    else:  # rename within one directory
        _, old, new = change
        if old in entries:
            entries[new] = entries.pop(old)


class Disk:
    def __init__(self, snapshot):
        self.by_ino = {}
        self.root = self._load(snapshot)

    def _load(self, item):
        ino, is_dir, content = item
        if is_dir:
            node = Node(True, {name: self._load(child) for name, child in content.items()})
        else:
            node = Node(False, content)
        self.by_ino[ino] = node
        return node

    def resolve(self, rel):
        node = self.root
        for part in [p for p in rel.split("/") if p]:
            node = node.current[part]
        return node

    def parent(self, rel):
        head, _, name = rel.rpartition("/")
        return self.resolve(head), name

    def change_entry(self, directory, change):
        directory.pending.append(change)
        apply_entry(directory.current, change)

    def apply(self, op):
        if op.kind == CREATE:
            directory, name = self.parent(op.a)
            node = Node(bool(op.flags & 1))
            self.by_ino[op.ino] = node  # a reused inode number is a new file
            self.change_entry(directory, ("link", name, node))
        elif op.kind == WRITE:
            self.by_ino[op.ino].pending.append(("w", op.offset, op.b))
        elif op.kind == TRUNCATE:
            self.by_ino[op.ino].pending.append(("t", op.length))
        elif op.kind == SYNC:
            self.by_ino[op.ino].sync()
        elif op.kind == SYNC_ALL:
            for node in self.by_ino.values():
                node.sync()
        elif op.kind == RENAME:
            (src, a) = self.parent(op.a)
            (dst, b) = self.parent(op.b.decode("utf-8", "surrogateescape"))
            if src is dst:
                self.change_entry(src, ("rename", a, b))
            else:
                node = src.current[a]
                self.change_entry(src, ("unlink", a))
                self.change_entry(dst, ("link", b, node))
        elif op.kind == UNLINK:
            directory, name = self.parent(op.a)
            self.change_entry(directory, ("unlink", name))

    def power_cut(self, model, rng, torn_last=None):
        """The tree the disk holds after the power goes: {path: bytes or None for a directory}."""
        out = {}
        chosen = {}

        def content(node):
            if id(node) in chosen:
                return chosen[id(node)]
            if node.is_dir:
                entries = dict(node.durable)
                if model != "lost":
                    for change in node.pending[:rng.randint(0, len(node.pending))]:
                        apply_entry(entries, change)
                value = entries
            else:
                data = bytearray(node.durable)
                changes = [] if model == "lost" else list(node.pending)
                if model == "torn":
                    changes = [piece for c in changes for piece in sectors(c)]
                kept = [c for c in changes if rng.random() < 0.5]
                if torn_last is not None and torn_last[0] is node and model != "lost":
                    # The write under way when the power went: some of its sectors, or none.
                    kept += [piece for piece in sectors(torn_last[1]) if rng.random() < 0.5]
                rng.shuffle(kept)
                for c in kept:
                    apply_change(data, c)
                value = bytes(data)
            chosen[id(node)] = value
            return value

        def walk(node, path):
            entries = content(node)
            for name in sorted(entries):
                child = entries[name]
                sub = f"{path}/{name}" if path else name
                if child.is_dir:
                    out[sub] = None
                    walk(child, sub)
                else:
                    out[sub] = content(child)

        walk(self.root, "")
        return out


def sectors(change):
    """A write split at the disk's sector boundaries; other changes whole."""
    if change[0] != "w":
        return [change]
    _, offset, payload = change
    pieces, at = [], 0
    while at < len(payload):
        end = min(len(payload), (offset + at) // SECTOR * SECTOR + SECTOR - offset)
        pieces.append(("w", offset + at, payload[at:end]))
        at = end
    return pieces


def snapshot(path):
    st = os.lstat(path)
    if os.path.isdir(path):
        return (st.st_ino, True, {name: snapshot(os.path.join(path, name))
                                  for name in sorted(os.listdir(path))})
    with open(path, "rb") as f:
        return (st.st_ino, False, f.read())


def tree_digest(tree, salt=""):
    digest = hashlib.sha256(salt.encode())
    for path in sorted(tree):
        digest.update(repr((path, None if tree[path] is None else len(tree[path]))).encode())
        digest.update(tree[path] or b"")
    return digest.hexdigest()


def write_tree(tree, root):
    os.makedirs(root, exist_ok=True)
    for path in sorted(tree, key=lambda p: p.count("/")):
        full = os.path.join(root, path)
        if tree[path] is None:
            os.makedirs(full, exist_ok=True)
        else:
            with open(full, "wb") as f:
                f.write(tree[path])


# --- the store and the events ----------------------------------------------------------------

def store_cells(data_dir):
    """("absent" | "ok" | what integrity_check said, {key: value}) of the store in data_dir,
    read from a copy so the files stay as they were."""
    src = os.path.join(data_dir, STORE)
    if not os.path.isfile(src) or os.path.getsize(src) == 0:
        return "absent", {}
    with tempfile.TemporaryDirectory() as tmp:
        # A -journal left hot by the cut is rolled back on open, as the game's SQLite does.
        for suffix in ("", "-wal", "-journal"):
            if os.path.exists(src + suffix):
                shutil.copyfile(src + suffix, os.path.join(tmp, STORE + suffix))
        try:
            db = sqlite3.connect(os.path.join(tmp, STORE))
        except sqlite3.Error as e:
            return f"cannot open: {e}", {}
        db.text_factory = lambda b: b.decode("utf-8", "surrogateescape")
        try:
            check = [row[0] for row in db.execute("PRAGMA integrity_check").fetchall()]
            if check != ["ok"]:
                return "; ".join(check[:3]), {}
            if not db.execute("SELECT 1 FROM sqlite_schema WHERE name = 'prefs'").fetchall():
                return "ok", {}
            return "ok", dict(db.execute("SELECT key, value FROM prefs").fetchall())
        except sqlite3.Error as e:
            return f"cannot read: {e}", {}
        finally:
            db.close()


class Original:
    """A store that a start must set aside (or copy, for NULL cells), as it lay before the start:
    its file and the -wal holding its newest frames (for an earlier build's half move, the -wal
    already under its backup name), and the cells a mended store keeps. Its -shm is SQLite's to
    rebuild and an empty -wal holds nothing, so neither counts."""

    def __init__(self, data, copied):
        files = files_in(data)
        self.copied = copied
        self.prefix = STORE + (".damaged-" if copied else ".unreadable-")
        self.main = files[STORE]
        wal = next((n for n in [STORE + "-wal"] + sorted(files)
                    if files.get(n) and n.endswith("-wal") and
                    (n == STORE + "-wal" or n.startswith(self.prefix))), None)
        self.wal = files[wal] if wal else None
        self.layout = {STORE: self.main, **({wal: self.wal} if wal else {})}
        self.names = set(files)
        # What a mended store holds before the game writes anything: every cell but the empty.
        self.cells = {k: v for k, v in raw_cells(data).items() if v is not None} \
            if self.copied else {}

    def in_place(self, files):
        """Whether the store still lies where it lay. A moved store's file may match a fresh
        one's (an empty database in WAL mode, its rows all in the -wal): once a backup holds it
        whole, the file in its place is the fresh store's."""
        if not all(files.get(name) == data for name, data in self.layout.items()):
            return False
        return self.copied or not self.holders(files)

    def kept(self, files):
        """Whether each of its bytes is in some file: a move cut short leaves the -wal under its
        backup name and the file in place."""
        ours = [data for name, data in files.items() if name == STORE or
                name.startswith(self.prefix)]
        return self.main in ours and (self.wal is None or self.wal in [
            data for name, data in files.items() if name.endswith("-wal")])

    def interrupted(self, files):
        """Whether a restart on these files has a move (or a copy) to finish, not merely to
        begin again."""
        if any(n.endswith(MOVING) for n in files):
            return True
        if self.in_place(files):
            # A companion already moved (or a copy begun) beside the file in place.
            return any(n.startswith(self.prefix) and n not in self.names for n in files)
        return not self.holders(files)

    def holders(self, files):
        """The backup (or copy) names that hold the store whole."""
        return sorted(n for n in files if n.startswith(self.prefix) and not n.endswith(
            ("-wal", "-shm", "-journal", MOVING)) and files[n] == self.main
            and (self.wal is None or files.get(n + "-wal") == self.wal))


def files_in(data):
    """{name: bytes} of the files in a data directory on the real disk."""
    out = {}
    for name in sorted(os.listdir(data)) if os.path.isdir(data) else []:
        full = os.path.join(data, name)
        if os.path.isfile(full) and not os.path.islink(full):
            with open(full, "rb") as f:
                out[name] = f.read()
    return out


def tree_files(tree):
    """{name: bytes} of the files in the data directory of a tree that power_cut gave."""
    prefix = DATA + "/"
    return {p[len(prefix):]: v for p, v in tree.items()
            if p.startswith(prefix) and "/" not in p[len(prefix):] and v is not None}


def raw_cells(data):
    """The prefs table's rows as they lie, NULL cells included, whatever integrity_check says."""
    with tempfile.TemporaryDirectory() as tmp:
        for suffix in ("", "-wal"):
            if os.path.exists(os.path.join(data, STORE + suffix)):
                shutil.copyfile(os.path.join(data, STORE + suffix),
                                os.path.join(tmp, STORE + suffix))
        try:
            db = sqlite3.connect(os.path.join(tmp, STORE))
            try:
                db.text_factory = lambda b: b.decode("utf-8", "surrogateescape")
                return dict(db.execute("SELECT key, value FROM prefs").fetchall())
            finally:
                db.close()
        except sqlite3.Error:
            return {}


def application_id(data):
    try:
        db = sqlite3.connect(f"file:{os.path.join(data, STORE)}?mode=ro", uri=True)
        try:
            return db.execute("PRAGMA application_id").fetchone()[0]
        finally:
            db.close()
    except sqlite3.Error:
        return None


def pref_lines(events_bytes):
    """(key, value, where its line ends) of each pref event."""
    at = 0
    for line in events_bytes.split(b"\n"):
        at += len(line) + 1
        try:
            event = json.loads(line)
        except (json.JSONDecodeError, UnicodeDecodeError):
            continue
        if event.get("kind") == "pref":
            yield event["key"], event["value"], at


def pref_line_ends(events_bytes):
    return [end for _, _, end in pref_lines(events_bytes)]


class Run:
    """One logged run of the game: its log, its reported writes and the states it went through."""

    def __init__(self, name, snapshot_, ops, events_bytes, initial_cells):
        self.name = name
        self.original = None  # for a start on a store to be set aside: what must be kept
        self.snapshot = snapshot_
        self.ops = ops
        self.start = ops[0].began if ops and ops[0].kind == START else 0
        self.end = max(op.ended for op in ops)
        # A flush of the events file is a boundary only when it completes a pref line.
        ends = sorted(end for end in pref_line_ends(events_bytes))
        self.data_ops, last = [], 0
        for op in ops:
            if op.kind in (START, END):
                continue
            if op.kind == EVENTS:
                if not any(last < end <= op.length for end in ends):
                    continue
                last = op.length
            self.data_ops.append(op)
        # The events file's size as each flush left it, by position in data_ops.
        self.flushed = []
        size = 0
        for op in self.data_ops:
            if op.kind == EVENTS:
                size = op.length
            self.flushed.append(size)
        # Every pref event, with where its line ends and the group (commit) it belongs to.
        self.writes = list(pref_lines(events_bytes))
        self.groups = self._group()
        self.states = [dict(initial_cells)]
        for g in range(1, max(self.groups, default=0) + 1):
            state = dict(self.states[-1])
            for (key, value, _), group in zip(self.writes, self.groups):
                if group == g:
                    state[key] = value
            self.states.append(state)

    def _group(self):
        """Writes reported with nothing written to the store's files between them came from one
        commit (SetAll): every commit writes before it returns."""
        marks = []
        for _, _, end in self.writes:
            marks.append(next(i for i, size in enumerate(self.flushed) if size >= end))
        groups, g, last = [], 0, None
        for mark in marks:
            if last is None or any(op.kind in (WRITE, TRUNCATE) and not op.a.endswith("-shm")
                                   for op in self.data_ops[last + 1:mark + 1]):
                g += 1
            groups.append(g)
            last = mark
        return groups

    def reported(self, position):
        """How many writes the game had reported done once data_ops[:position] had happened."""
        size = self.flushed[position - 1] if position else 0
        return sum(1 for _, _, end in self.writes if end <= size)


def label(op):
    if op is None:
        return "before the first change"
    if op.kind == EVENTS:
        return "after a write was reported"
    if op.kind == RENAME:
        to = op.b.decode("utf-8", "surrogateescape").rsplit("/", 1)[-1]
        return f"after a rename ({file_kind(op.a.rsplit('/', 1)[-1], False)} to " \
               f"{file_kind(to, False)})"
    if op.kind in (UNLINK, CREATE):
        verb = {UNLINK: "a removal", CREATE: "a creation"}[op.kind]
        name = op.a.rsplit("/", 1)[-1]
        return f"after {verb} ({file_kind(name, op.flags & 1)})"
    if op.kind == SYNC_ALL:
        return "after a sync of everything"
    verb = {WRITE: "a write", TRUNCATE: "a size change", SYNC: "a sync"}[op.kind]
    return f"after {verb} ({file_kind(op.a.rsplit('/', 1)[-1], op.flags & 1)})"


def file_kind(name, is_dir):
    if is_dir or name in ("", DATA):
        return "directory"
    if name.endswith(MOVING):
        return "marker"
    if ".copying" in name:
        return "scratch copy"
    suffix = next((s for s in ("-wal", "-shm", "-journal") if name.endswith(s)), "")
    stem = name[:len(name) - len(suffix)]
    if stem == STORE:
        return suffix or "store"
    for part, what in ((".unreadable-", "backup"), (".damaged-", "copy")):
        if stem.startswith(STORE + part):
            return f"{what} {suffix}" if suffix else what
    return "other"


# --- running ---------------------------------------------------------------------------------

def scenario_setups(args):
    """name -> (function making the data directory or None for a fresh installation, command)."""
    purchase = ["--seconds", str(kill_harness.SECONDS)]
    for p in kill_harness.PRESSES:
        purchase += ["--press", p]
    setups = {
        "purchase": (make_purchase_store, purchase),
        "purchase, long -wal": (make_long_wal_store, purchase),
        "level win": (None, ["--autoplay", "--seconds", "137"]),
    }
    for name, kind in ASIDE.items():
        setups[name] = (make_aside_store(kind), ASIDE_FLAGS)
    return setups


def make_aside_store(kind):
    def make(args, dest):
        with tempfile.TemporaryDirectory(dir=args.scratch) as tmp:
            shutil.copytree(kill_harness.aside_templates(tmp)[kind], dest)
    return make


def make_purchase_store(args, dest):
    with tempfile.TemporaryDirectory(dir=args.scratch) as tmp:
        shutil.copytree(kill_harness.make_template(args.game, tmp), dest)


def make_long_wal_store(args, dest):
    """The purchase store with LONG_WAL_FRAMES commits in its -wal that no checkpoint has
    copied back, as a run killed after many writes leaves it."""
    make_purchase_store(args, dest)
    db = sqlite3.connect(os.path.join(dest, STORE), isolation_level=None)
    db.execute("PRAGMA wal_autocheckpoint = 0")
    db.execute("PRAGMA synchronous = OFF")  # a scratch file: no need to wait for the disk
    for i in range(LONG_WAL_FRAMES):
        db.execute("INSERT INTO prefs (key, value) VALUES ('padding', ?) ON CONFLICT (key) DO "
                   "UPDATE SET value = excluded.value", (i,))
    # Copied while the connection is open: closing it would checkpoint the -wal away.
    with tempfile.TemporaryDirectory(dir=args.scratch) as tmp:
        for suffix in ("", "-wal"):
            shutil.copyfile(os.path.join(dest, STORE + suffix), os.path.join(tmp, STORE + suffix))
        db.close()
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(os.path.join(dest, STORE + suffix)):
                os.remove(os.path.join(dest, STORE + suffix))
        for suffix in ("", "-wal"):
            shutil.copyfile(os.path.join(tmp, STORE + suffix), os.path.join(dest, STORE + suffix))
    frames = (os.path.getsize(os.path.join(dest, STORE + "-wal")) - 32) // (24 + 4096)
    if frames < LONG_WAL_FRAMES:
        raise SystemExit(f"the long -wal has {frames} frames, expected {LONG_WAL_FRAMES}")


def record_run(args, name, make, flags, work, resumed=None):
    """`resumed`: the Original of a start that a cut interrupted, whose restart this run is."""
    disk = os.path.realpath(os.path.join(work, "disk"))
    os.makedirs(disk)
    data = os.path.join(disk, DATA)
    if make:
        make(args, data)
    original = None
    if resumed is not None:
        original = resumed
        status, cells = store_cells(data)
        # The restart starts from the fresh (or mended) store the cut left, or makes one.
        initial = cells if status == "ok" and not original.in_place(files_in(data)) \
            else original.cells
    elif name in ASIDE:
        original = Original(data, copied=ASIDE[name] == "empty_cells")
        initial = original.cells
    else:
        initial = store_cells(data)[1] if make else {}
    before = snapshot(disk)
    log = os.path.join(work, "ops.log")
    events = os.path.realpath(os.path.join(work, "events.jsonl"))
    env = common.sanitizer_env({"LD_PRELOAD": args.shim, "TETHERED_POWERCUT_ROOT": disk,
                                "TETHERED_POWERCUT_LOG": log, "TETHERED_POWERCUT_EVENTS": events})
    cmd = [args.game, "--headless", "--data-dir", data, "--events", events] + flags
    proc = subprocess.run(cmd, env=env, capture_output=True, text=True, errors="replace",
                          timeout=600)
    if proc.returncode != 0 or common.crashed(proc.returncode, proc.stderr):
        raise SystemExit(f"{name}: the logged run failed (status {proc.returncode}): "
                         f"{proc.stderr[-800:]}")
    ops = read_log(log)
    pids = {op.pid for op in ops if op.kind not in (START, END)}
    if len(pids) > 1:
        raise SystemExit(f"{name}: more than one process changed the disk ({sorted(pids)})")
    pid = pids.pop() if pids else None
    ops = [op for op in ops if op.pid == pid or pid is None]
    odd = [op.a for op in ops if op.kind == UNSUPPORTED]
    if odd:
        raise SystemExit(f"{name}: the game did what the model cannot replay: {odd[:3]}")
    with open(events, "rb") as f:
        run = Run(name, before, ops, f.read(), initial)
    run.original = original
    if original is not None and resumed is None:
        original.scenario = name
        original.logged = {k for k, _, _ in run.writes}
    # The model, replayed in full with nothing lost, must give what the run left on the disk.
    disk_model = Disk(before)
    for op in run.data_ops:
        disk_model.apply(op)
    for node in disk_model.by_ino.values():
        node.sync()
    replayed = disk_model.power_cut("lost", random.Random(0))
    actual = {}
    for top, dirs, files in os.walk(disk):
        rel = os.path.relpath(top, disk)
        for d in dirs:
            actual[os.path.normpath(os.path.join(rel, d))] = None
        for fname in files:
            with open(os.path.join(top, fname), "rb") as f:
                actual[os.path.normpath(os.path.join(rel, fname))] = f.read()
    differ = sorted(p for p in set(replayed) | set(actual)
                    if not p.endswith("-shm") and replayed.get(p, "gone") != actual.get(p, "gone"))
    if differ:
        raise SystemExit(f"{name}: replaying the log does not give the disk the run left: {differ}")
    if not run.writes:
        raise SystemExit(f"{name}: the run reported no writes")
    if make is make_long_wal_store and not restarts_wal_between_writes(run):
        raise SystemExit(f"{name}: the -wal was not checkpointed and started over between two "
                         f"reported writes; LONG_WAL_FRAMES needs changing")
    return run


def restarts_wal_between_writes(run):
    """Whether the store was written back and the -wal written from its start again, both after
    the first reported write and before the last one."""
    first = next(i for i, op in enumerate(run.data_ops) if op.kind == EVENTS)
    last = max(i for i, op in enumerate(run.data_ops) if op.kind == EVENTS)
    between = run.data_ops[first:last]
    return any(op.kind == WRITE and op.a.endswith(STORE) for op in between) and \
        any(op.kind == WRITE and op.a.endswith("-wal") and op.offset == 0 for op in between)


def plan_cuts(args, run, rng, random_cuts=None):
    last = len(run.data_ops)
    if args.move_only and run.original is not None:
        # Up to the first reported write: the move and the making of the fresh store.
        last = next((i + 1 for i, op in enumerate(run.data_ops) if op.kind == EVENTS), last)
    cuts = [Cut(position, None, model, False)
            for position in range(last + 1) for model in MODELS]
    for _ in range(args.random if random_cuts is None else random_cuts):
        moment = rng.uniform(run.start, run.end)
        position = sum(1 for op in run.data_ops if op.ended <= moment)
        under_way = next((i for i, op in enumerate(run.data_ops)
                          if op.began <= moment < op.ended), None)
        cuts.append(Cut(position, under_way, rng.choice(MODELS), True))
    return cuts


class Restarts:
    """The game restarted on each distinct disk a cut left, once."""

    def __init__(self, args):
        self.args = args
        self.done = {}
        self.lock = threading.Lock()

    @property
    def count(self):
        return len(self.done)

    def check(self, tree, work, aside=None):
        """Problems and notes of restarting on tree; `aside`: the run whose start set a store
        aside, which the restarts must finish and keep."""
        key = tree_digest(tree, aside.original.scenario if aside else "")
        with self.lock:
            first = key not in self.done
            if first:
                self.done[key] = concurrent.futures.Future()
            result = self.done[key]
        if first:
            result.set_result(self._run_aside(tree, work, aside) if aside else
                              self._run(tree, work))
        return result.result()

    def _start(self, data, events):
        return subprocess.run([self.args.game, "--headless", "--seconds", "0.5", "--data-dir",
                               data, "--events", events], env=common.sanitizer_env(),
                              capture_output=True, text=True, errors="replace", timeout=300)

    def _run_aside(self, tree, work, run):
        """Two starts on what the cut left of a start that sets a store aside. The first must
        finish or redo the move (or the copy) and leave a store it saves to, the original whole
        under exactly one name and no marker, scratch copy or companion without its file; the
        second must warn of nothing and change no name."""
        disk = os.path.join(work, "restart")
        write_tree(tree, disk)
        data = os.path.join(disk, DATA)
        original = run.original
        problems, notes = [], []
        status, before = store_cells(data)
        in_place = original.in_place(files_in(data))
        # A fresh (or mended) store's cells, which the restarts must keep.
        before = before if not in_place and status == "ok" else {}
        names = None
        for attempt in ("first", "second"):
            events = os.path.join(work, f"restart-{attempt}.jsonl")
            proc = self._start(data, events)
            if proc.returncode != 0 or common.crashed(proc.returncode, proc.stderr):
                problems.append(f"the {attempt} restart failed (status {proc.returncode}): "
                                f"{proc.stderr[-400:]}")
                break
            warned = [l for l in proc.stderr.splitlines() if "prefs:" in l]
            for w in warned:
                what = aside_warning(w, attempt, in_place, before)
                if what is None:
                    problems.append(f"the {attempt} restart warned: {w}")
                else:
                    notes.append(what)
            written = {}
            for e in common.events(events):
                if e.get("kind") == "pref":
                    written[e["key"]] = e["value"]
            after_status, after = store_cells(data)
            if after_status != "ok" or application_id(data) != kill_harness.APPLICATION_ID:
                problems.append(f"after the {attempt} restart the store is {after_status}, "
                                f"application id {application_id(data)}")
                break
            unsaved = sorted(k for k, v in written.items() if after.get(k) != v)
            if unsaved or not written:
                problems.append(f"the {attempt} restart did not save its writes {unsaved[:5]}")
            lost = sorted(k for k, v in before.items() if k not in written and after.get(k) != v)
            if lost:
                problems.append(f"the {attempt} restart lost {lost[:5]}: "
                                f"{[(before[k], after.get(k)) for k in lost[:3]]}")
            if attempt == "first" and original.copied:
                # The mended store keeps every cell but the empty ones, as they were.
                logged = original.logged | {k for k, _, _ in run.writes}
                changed = sorted(k for k, v in original.cells.items()
                                 if k not in logged and k not in written and after.get(k) != v)
                if changed:
                    problems.append(f"the mended store lost {changed[:5]}")
            files = files_in(data)
            holders = original.holders(files)
            others = sorted(n for n in files if n.startswith(original.prefix) and n not in holders
                            and not n.endswith(("-wal", "-shm", "-journal", MOVING)))
            if not holders:
                problems.append(f"after the {attempt} restart no file holds the original whole: "
                                f"{sorted(files)}")
            elif len(holders) > 1 and not original.copied:
                problems.append(f"after the {attempt} restart the original lies under "
                                f"{len(holders)} names: {holders}")
            if len(holders) > 1 and original.copied and attempt == "first":
                notes.append("two whole copies of the damaged store (the copy was made again "
                             "when the mending had not reached the disk)")
            for n in others:
                if original.copied and files[n] == original.main:
                    # Copied again as it lay, with what a torn mending left in its -wal.
                    if attempt == "first":
                        notes.append("a second copy of the damaged store, made again as it then "
                                     "lay (the mending torn)")
                elif not any("torn while it was made" in w for w in notes):
                    # Only a fresh store torn before it held anything may be set aside beside it.
                    problems.append(f"after the {attempt} restart {n} lies beside the backup")
            for n in files:
                if n.endswith(MOVING) or ".copying" in n:
                    problems.append(f"after the {attempt} restart {n} was left behind")
                for suffix in ("-wal", "-shm", "-journal"):
                    if n.startswith(STORE + ".") and n.endswith(suffix) and \
                            n[:-len(suffix)] not in files:
                        problems.append(f"after the {attempt} restart {n} lies without its file")
            companions = {STORE + "-wal", STORE + "-shm"}
            if names is not None and set(files) - companions != names:
                problems.append(f"the second restart changed the names {sorted(names)} to "
                                f"{sorted(set(files) - companions)}")
            names = set(files) - companions
            before = after
            if problems:
                break
        shutil.rmtree(disk, ignore_errors=True)
        return problems, notes

    def _run(self, tree, work):
        disk = os.path.join(work, "restart")
        write_tree(tree, disk)
        data = os.path.join(disk, DATA)
        status, before = store_cells(data)
        events = os.path.join(work, "restart-events.jsonl")
        proc = subprocess.run([self.args.game, "--headless", "--seconds", "0.5", "--data-dir", data,
                               "--events", events], env=common.sanitizer_env(),
                              capture_output=True, text=True, errors="replace", timeout=300)
        problems, notes = [], []
        if proc.returncode != 0 or common.crashed(proc.returncode, proc.stderr):
            problems.append(f"the restarted game failed (status {proc.returncode}): "
                            f"{proc.stderr[-400:]}")
        warned = [l for l in proc.stderr.splitlines() if "prefs:" in l]
        if warned and not before and "is not a usable preferences file" in warned[0] \
                and "moved it to" in warned[0]:
            # The first page of a store not yet holding anything, torn while it was made: the
            # game sets those bytes aside and starts afresh, which loses nothing.
            notes.append("set aside a store torn while it was made, before it held anything")
        elif warned:
            problems.append(f"the restarted game warned: {warned[0]}")
        written = {e["key"] for e in common.events(events) if e.get("kind") == "pref"}
        after_status, after = store_cells(data)
        if after_status != "ok":
            problems.append(f"after the restart the store is {after_status}")
        else:
            lost = sorted(k for k, v in before.items() if k not in written and after.get(k) != v)
            if lost:
                problems.append(f"the restarted game lost {lost[:5]}")
        shutil.rmtree(disk, ignore_errors=True)
        return problems, notes


def aside_warning(line, attempt, in_place, before):
    """What a restart's warning says of a store set aside, or None when it must not be said."""
    if attempt != "first" or "will not be saved" in line or "kept in memory" in line:
        return None
    if "finished moving it to" in line:
        return "the first restart finished the move the cut had interrupted"
    if "is not a usable preferences file" in line and "moved it to" in line:
        if in_place:
            return "the first restart set the store aside, none of the move having reached the disk"
        if not before:
            return "the first restart set aside a fresh store torn while it was made"
        return None
    if "is damaged:" in line and "kept a copy of it" in line:
        return "the first restart copied and mended the store, the mending not having reached the disk"
    return None


def recover(args, run, cut):
    """The tree the disk holds after the cut."""
    rng = random.Random(f"{args.seed}:{run.name}:{cut.position}:{cut.under_way}:{cut.model}")
    disk = Disk(run.snapshot)
    for op in run.data_ops[:cut.position]:
        if not (args.ignore_syncs and op.kind in (SYNC, SYNC_ALL)):
            disk.apply(op)
    torn_last = None
    if cut.under_way is not None:
        op = run.data_ops[cut.under_way]
        if op.kind == WRITE:
            torn_last = (disk.by_ino[op.ino], ("w", op.offset, op.b))
        elif op.kind in (CREATE, RENAME, UNLINK, TRUNCATE):
            disk.apply(op)  # pending like the changes before it: kept or not by the model
    return disk.power_cut(cut.model, rng, torn_last), torn_last is not None


def check_cut(args, run, cut, restarts, work):
    position, model = cut.position, cut.model
    tree, torn = recover(args, run, cut)
    reported = run.reported(position)
    group = run.groups[reported - 1] if reported else 0
    problems, notes = [], []
    with tempfile.TemporaryDirectory(dir=work) as tmp:
        write_tree(tree, tmp)
        status, cells = store_cells(os.path.join(tmp, DATA))
    found = 0
    resume = None
    if run.original is not None:
        files = tree_files(tree)
        if run.original.interrupted(files):
            resume = tree
        if not run.original.kept(files):
            problems.append(f"the original store's bytes are in no file: {sorted(files)}")
        # Before the first reported write the store may still be the original, or a fresh one
        # not yet whole: the restarts judge those.
        if reported and status != "ok":
            problems.append(f"{reported} writes reported, and the store is {status}")
        elif reported:
            found = writes_found(run, reported, group, cells, problems)
        if not problems:
            problems, notes = restarts.check(tree, work, run)
    elif status not in ("ok", "absent"):
        problems.append(f"integrity_check: {status}")
    elif status == "absent" and group > 0:
        problems.append("the store is gone")
    else:
        found = writes_found(run, reported, group, cells, problems)
        if not problems and status == "ok":
            problems, notes = restarts.check(tree, work)
    where = "at a random moment" if cut.random else \
        label(run.data_ops[position - 1] if position else None)
    what = f"{run.name}, cut after {position} changes ({model}{', one torn' if torn else ''}"
    what += f", {run.data_ops[position - 1].ended - run.start} ns in)" if position else ")"
    if problems and args.keep:
        kept = os.path.join(args.keep, f"{run.name.replace(' ', '_').replace(',', '')}-{position}-"
                                       f"{model}-{cut.under_way}")
        shutil.rmtree(kept, ignore_errors=True)
        write_tree(tree, kept)
        what += f" [kept in {kept}]"
    return where, reported, found, [f"{what}: {p}" for p in problems], notes, resume


def writes_found(run, reported, group, cells, problems):
    """How many of the reported writes the cells hold (or a later value of); a problem unless the
    cells are the state after one commit no earlier than the last reported write."""
    found = 0
    for i, (key, value, _) in enumerate(run.writes[:reported]):
        later = [v for k, v, _ in run.writes[i + 1:] if k == key]
        found += cells.get(key) == value or cells.get(key) in later
    if not any(cells == state for state in run.states[group:]):
        problems.append(describe_mismatch(run, group, cells))
    return found


def describe_mismatch(run, group, cells):
    """Why the store is in none of the states the run's commits went through since `group`."""
    owned, coins = cells.get("vehiclePurchased"), cells.get("totalCoins")
    owned_at = {g for g, s in enumerate(run.states) if s.get("vehiclePurchased") == owned}
    coins_at = {g for g, s in enumerate(run.states) if s.get("totalCoins") == coins}
    if owned_at and coins_at and not owned_at & coins_at:
        return f"a split purchase: {coins} coins with {owned} owned"
    last = run.states[group]
    differ = {k: (last.get(k), cells.get(k)) for k in set(last) | set(cells)
              if last.get(k) != cells.get(k)}
    shown = ", ".join(f"{k}: reported {a!r}, stored {b!r}"
                      for k, (a, b) in sorted(differ.items())[:4])
    return f"the store holds no state since the last reported write ({shown})"


def show_changes(run):
    print(f"{run.name}: {len(run.data_ops)} changes")
    for i, op in enumerate(run.data_ops, 1):
        what = label(op)[len("after "):]
        if op.kind == WRITE:
            what += f" of {len(op.b)} bytes at {op.offset}"
        elif op.kind == TRUNCATE:
            what += f" to {op.length} bytes"
        elif op.kind == RENAME:
            what += f" {op.a} -> {op.b.decode('utf-8', 'replace')}"
        elif op.kind == EVENTS:
            before = run.flushed[i - 2] if i > 1 else 0
            what += ": " + ", ".join(f"{k}={v!r}" for k, v, end in run.writes
                                     if before < end <= op.length)
        print(f"  {i:4} {(op.ended - run.start) / 1e6:9.3f} ms  {what}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--shim", required=True, help="libtethered_power_cut_shim.so")
    ap.add_argument("--random", type=int, default=150, help="cuts at random moments per scenario")
    ap.add_argument("--scenario", action="append", help="only these (repeatable)")
    ap.add_argument("--part", choices=("all", "writes", "move-aside"), default="all",
                    help="the purchases and the level win, the starts on stores to be set "
                         "aside, or both")
    ap.add_argument("--no-cut-again", dest="cut_again", action="store_false",
                    help="do not cut the restarts that finish a move a cut interrupted")
    ap.add_argument("--move-only", action="store_true",
                    help="in the move-aside part, cut only until the first reported write (a "
                         "short run: the writes after it are the other part's)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--scratch", default=None, help="where the scratch disks live")
    ap.add_argument("--keep", default=None, help="write the disk of each failing cut here")
    ap.add_argument("--ignore-syncs", action="store_true",
                    help="a check of the harness: a disk that ignores every sync must lose "
                         "reported writes, and the run succeeds only if the cuts find that")
    ap.add_argument("--show-changes", action="store_true",
                    help="list each run's changes, numbered as the cuts count them")
    args = ap.parse_args()
    args.game = os.path.abspath(args.game)
    args.shim = os.path.abspath(args.shim)
    if args.keep:
        args.keep = os.path.abspath(args.keep)
        os.makedirs(args.keep, exist_ok=True)
    started = time.monotonic()
    setups = scenario_setups(args)
    names = args.scenario or [n for n in setups if args.part == "all" or
                               (n in ASIDE) == (args.part == "move-aside")]
    unknown = [n for n in names if n not in setups]
    if unknown:
        ap.error(f"unknown scenario {unknown[0]!r}; there are: {', '.join(setups)}")
    rows = collections.OrderedDict()
    by_model = collections.Counter()
    failures, runs, restarts, notes = [], [], Restarts(args), collections.Counter()
    lossy = 0
    resumed_runs = collections.Counter()
    with tempfile.TemporaryDirectory(dir=args.scratch) as root:

        def cut_run(run, row_name, cuts):
            """Cuts run at each of cuts and counts them under row_name; returns the distinct
            disks that a cut left with a move to finish."""
            nonlocal lossy, failures

            def one(cut):
                slot = tempfile.mkdtemp(prefix="cut-", dir=root)
                try:
                    return cut, check_cut(args, run, cut, restarts, slot)
                finally:
                    shutil.rmtree(slot, ignore_errors=True)

            resume = {}
            with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
                for cut, (where, reported, found, problems, noted, tree) in pool.map(one, cuts):
                    notes.update(noted)
                    row = rows.setdefault((row_name, where), [0, 0, 0, 0])
                    row[0] += 1
                    row[1] += reported
                    row[2] += found
                    row[3] += 1 if problems else 0
                    lossy += found < reported
                    by_model[cut.model] += 1
                    failures += problems
                    if tree is not None and not problems:
                        resume.setdefault(tree_digest(tree), tree)
            return [resume[k] for k in sorted(resume)]

        for n, name in enumerate(names):
            work = os.path.join(root, f"run{n}")
            os.makedirs(work)
            make, flags = setups[name]
            run = record_run(args, name, make, flags, work)
            rng = random.Random(f"{args.seed}:{name}")
            if args.show_changes:
                show_changes(run)
            cuts = plan_cuts(args, run, rng)
            runs.append((run, len(cuts)))
            interrupted = cut_run(run, name, cuts)
            if run.original is None or not args.cut_again:
                continue
            # The restart that finishes an interrupted move, itself cut at every change.
            for k, tree in enumerate(interrupted):
                again = f"{name}, again {k + 1}"
                work = os.path.join(root, f"run{n}-again{k + 1}")
                os.makedirs(work)
                restart = record_run(args, again,
                                     lambda _, data, tree=tree: write_tree(tree, os.path.dirname(data)),
                                     ["--seconds", "0.5"], work, resumed=run.original)
                resumed_runs[name] += 1
                resumed_runs["changes"] += len(restart.data_ops)
                cut_run(restart, f"{name}, cut again", plan_cuts(args, restart, rng, 0))
    total = sum(r[0] for r in rows.values())
    shape = "; ".join(f"{r.name}: {len(r.data_ops)} changes, {len(r.writes)} writes"
                      for r, _ in runs)
    if resumed_runs:
        shape += f"; {sum(v for k, v in resumed_runs.items() if k != 'changes')} restarts " \
                 f"finishing a move, cut again ({resumed_runs['changes']} changes)"
    models = ", ".join(f"{by_model[m]} {m}" for m in MODELS)
    print(f"power cut harness: {total} cuts over {len(runs)} runs ({shape}; {models}), "
          f"{restarts.count} restarts on distinct disks, {len(failures)} failures, "
          f"{time.monotonic() - started:.1f} s")
    width = max(len(f"{s}  {w}") for s, w in rows) + 2
    print(f"  {'scenario, boundary':<{width}}{'cuts':>6}{'reported':>10}{'found':>8}"
          f"{'failures':>10}")
    for (scenario, where), (cuts, reported, found, failed) in rows.items():
        print(f"  {scenario + ', ' + where:<{width}}{cuts:>6}{reported:>10}{found:>8}{failed:>10}")
    totals = collections.OrderedDict()
    for (scenario, _), row in rows.items():
        total_row = totals.setdefault(scenario, [0, 0, 0, 0])
        for i, value in enumerate(row):
            total_row[i] += value
    print(f"  {'scenario, all boundaries':<{width}}{'cuts':>6}{'reported':>10}{'found':>8}"
          f"{'failures':>10}")
    for scenario, (cuts, reported, found, failed) in totals.items():
        print(f"  {scenario:<{width}}{cuts:>6}{reported:>10}{found:>8}{failed:>10}")
    for note, count in notes.items():
        print(f"  not counted as a failure, {count} times: {note}")
    for f in failures[:20]:
        print("  " + f)
    if args.ignore_syncs:
        print(f"with every sync ignored, {lossy} of {total} cuts lost a reported write: the "
              f"harness {'sees' if lossy else 'does NOT see'} writes that never reached the disk")
        return 0 if lossy else 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
