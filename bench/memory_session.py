#!/usr/bin/env python3
"""Resident memory of a long windowed session, sampled from /proc/PID/smaps and sorted by kind.

    bench/memory_session.py [--build DIR] [--minutes M] [--mode monkey|autoplay|both] [--seed N]
                            [--cores LIST] [--display N] [--quality Q] [--out DIR]

Runs the game in its own Xvfb for M minutes of wall clock, driven by the seeded monkey (every
page, at random), the built-in player (level after level) or both at once (the player takes each
level on, the monkey's presses wander the pages between), and samples every mapping's
resident size once a second. Kinds, by what a mapping holds:

  heap      the main malloc arena ([heap]): the game's objects, meshes, sounds, fonts, physics
  anon      anonymous mappings: malloc's large blocks and other threads' arenas, and llvmpipe's
            textures, buffers and compiled shaders
  llvm      libLLVM (llvmpipe's shader compiler)
  gl        the GL driver and its loaders (swrast/gallium dri, libGL, libGLX, libEGL)
  game      the game's own executable
  libs      every other shared library (SDL2, OpenAL, Bullet, SQLite, libstdc++, ...)
  files     other mapped files (fonts, locale data)
  stack     thread stacks

Writes samples.csv (seconds, total and each kind in MB, the scene then), scenes.csv (when each
scene loaded, from the game's --events) and, where matplotlib is installed (apt-get install
python3-matplotlib; run the tool with /usr/bin/python3 where another python3 comes first on the
PATH), memory.png: the total and the kinds over time with scene loads marked.
Prints the peak of each kind and the main arena at each scene load, so growth across loads
shows. LP_NUM_THREADS follows the number of cores given.
"""
import argparse
import csv
import json
import os
import subprocess
import sys
import tempfile
import time

KINDS = ["heap", "anon", "llvm", "gl", "game", "libs", "files", "stack"]
PAGES = set()  # the pages the session showed, from the --events file
GL_NAMES = ("_dri.so", "libgallium", "libGL.so", "libGLX", "libEGL", "libglapi", "libGLdispatch")


def kind_of(path):
    if path == "[heap]":
        return "heap"
    if path == "" or path.startswith("[anon"):
        return "anon"
    if path.startswith("[stack"):
        return "stack"
    if path.startswith("["):
        return "libs"  # vdso, vvar: small
    base = os.path.basename(path)
    if "libLLVM" in base:
        return "llvm"
    if any(n in base for n in GL_NAMES):
        return "gl"
    if base == "tethered":
        return "game"
    if ".so" in base:
        return "libs"
    return "files"


def sample(pid):
    """Resident kB by kind; None once the process is gone."""
    sizes = dict.fromkeys(KINDS, 0)
    try:
        with open(f"/proc/{pid}/smaps") as f:
            current = "anon"
            for line in f:
                first = line.split(None, 1)[0]
                if first.endswith(":"):
                    if first == "Rss:":
                        sizes[current] += int(line.split()[1])
                    continue
                # A mapping's header: address perms offset dev inode [path]
                parts = line.split(None, 5)
                current = kind_of(parts[5].strip() if len(parts) > 5 else "")
    except (FileNotFoundError, ProcessLookupError):
        return None
    return sizes


def scenes_so_far(events_path, offset, scenes):
    """Reads new lines of the --events file; appends (game time, scene name)."""
    try:
        with open(events_path) as f:
            f.seek(offset)
            while True:
                line = f.readline()
                if not line or not line.endswith("\n"):
                    break
                offset = f.tell()
                try:
                    e = json.loads(line)
                except ValueError:
                    continue
                if e.get("kind") == "scene":
                    scenes.append((e.get("t", 0.0), e.get("name", "?")))
                elif e.get("kind") == "page":
                    PAGES.add(e.get("name", "?"))
    except FileNotFoundError:
        pass
    return offset


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--minutes", type=float, default=30)
    ap.add_argument("--mode", choices=["monkey", "autoplay", "both"], default="autoplay")
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--cores", default="")
    ap.add_argument("--display", type=int, default=179)
    ap.add_argument("--quality", default="auto")
    ap.add_argument("--size", default="1280x720")
    ap.add_argument("--out", default="")
    a = ap.parse_args()

    game = os.path.join(a.build, "app", "tethered")
    if not os.access(game, os.X_OK):
        sys.exit(f"build {game} first")
    out = a.out or tempfile.mkdtemp(prefix="memory_session.")
    os.makedirs(out, exist_ok=True)
    data = tempfile.mkdtemp(prefix="memory_session_data.")
    events = os.path.join(out, "events.jsonl")
    env = dict(os.environ, DISPLAY=f":{a.display}")
    pin = []
    if a.cores:
        pin = ["taskset", "-c", a.cores]
        cores = subprocess.run(pin + ["nproc"], capture_output=True, text=True).stdout.strip()
        env.setdefault("LP_NUM_THREADS", cores)
    xvfb = subprocess.Popen(pin + ["Xvfb", f":{a.display}", "-screen", "0", f"{a.size}x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    if xvfb.poll() is not None:
        sys.exit(f"Xvfb :{a.display} did not start (display taken?)")
    drive = {"monkey": ["--monkey", str(a.seed)],
             "autoplay": ["--autoplay", "--seed", str(a.seed)],
             "both": ["--monkey", str(a.seed), "--autoplay", "--seed", str(a.seed)]}[a.mode]
    cmd = pin + [game, "--data-dir", data, "--quality", a.quality, "--events", events, "--stats"] + drive
    log = open(os.path.join(out, "game.log"), "w")
    proc = subprocess.Popen(cmd, env=env, stdout=log, stderr=subprocess.STDOUT)
    start = time.monotonic()
    rows, scenes, offset = [], [], 0
    try:
        while proc.poll() is None and time.monotonic() - start < a.minutes * 60:
            s = sample(proc.pid)
            if s is None:
                break
            offset = scenes_so_far(events, offset, scenes)
            scene = scenes[-1][1] if scenes else ""
            rows.append((time.monotonic() - start, s, scene))
            time.sleep(1)
    finally:
        if proc.poll() is None:
            proc.terminate()  # the game takes SIGTERM as a quit and prints its stats
            try:
                proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                proc.kill()
        xvfb.terminate()
        xvfb.wait()
        log.close()
    scenes_so_far(events, offset, scenes)
    if not rows:
        sys.exit("no sample taken: see " + os.path.join(out, "game.log"))

    mb = lambda kb: kb / 1024.0
    with open(os.path.join(out, "samples.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["seconds", "total"] + KINDS + ["scene"])
        for t, s, scene in rows:
            w.writerow([f"{t:.1f}", f"{mb(sum(s.values())):.1f}"] + [f"{mb(s[k]):.1f}" for k in KINDS] + [scene])
    with open(os.path.join(out, "scenes.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["game_seconds", "scene"])
        w.writerows(scenes)

    totals = [sum(s.values()) for _, s, _ in rows]
    peak = max(range(len(rows)), key=lambda i: totals[i])
    print(f"{a.mode} session, {rows[-1][0] / 60:.1f} min, {len(rows)} samples, quality {a.quality}"
          f"{', cores ' + a.cores if a.cores else ''}; {sum(1 for _, n in scenes if n == 'InGame')} level loads,"
          f" {len(scenes)} scene loads")
    print(f"pages shown ({len(PAGES)}): {', '.join(sorted(PAGES))}")
    print(f"peak total {mb(totals[peak]):.1f} MB at {rows[peak][0]:.0f} s ({rows[peak][2]}); by kind then: " +
          ", ".join(f"{k} {mb(rows[peak][1][k]):.1f}" for k in KINDS))
    print("peak of each kind (MB): " + ", ".join(f"{k} {mb(max(s[k] for _, s, _ in rows)):.1f}" for k in KINDS))
    # The main arena just after each scene change: growth here is what the loads leave behind.
    print("main arena after scene loads (MB):", end="")
    last = None
    for t, s, scene in rows:
        if scene != last:
            print(f" {mb(s['heap']):.0f}", end="")
            last = scene
    print()
    stats = [l.strip() for l in open(os.path.join(out, "game.log")) if l.startswith(("frame time", "quality"))]
    for l in stats:
        print(l)

    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("no matplotlib (apt-get install python3-matplotlib): samples.csv only")
    else:
        xs = [t / 60 for t, _, _ in rows]
        fig, ax = plt.subplots(figsize=(11, 5.5))
        ax.stackplot(xs, *[[mb(s[k]) for _, s, _ in rows] for k in KINDS], labels=KINDS, alpha=0.85)
        ax.plot(xs, [mb(v) for v in totals], color="black", linewidth=1, label="total")
        last = None
        for x, (_, _, scene) in zip(xs, rows):
            if scene != last and scene == "InGame":
                ax.axvline(x, color="grey", linewidth=0.4, alpha=0.6)
            last = scene
        ax.axhline(150, color="red", linestyle="--", linewidth=1, label="150 MB")
        ax.annotate(f"peak {mb(totals[peak]):.1f} MB", (xs[peak], mb(totals[peak])),
                    xytext=(0, 8), textcoords="offset points", ha="center")
        ax.set_xlabel("minutes (grey lines: a level loads)")
        ax.set_ylabel("resident MB")
        ax.set_title(f"Resident memory by kind: {a.mode}, quality {a.quality}"
                     f"{', cores ' + a.cores if a.cores else ''}")
        ax.legend(loc="lower right", ncol=5, fontsize=8)
        ax.set_ylim(0, max(160, mb(totals[peak]) * 1.1))
        fig.tight_layout()
        fig.savefig(os.path.join(out, "memory.png"), dpi=90)
        print("plot:", os.path.join(out, "memory.png"))
    print("samples:", os.path.join(out, "samples.csv"))


if __name__ == "__main__":
    main()
