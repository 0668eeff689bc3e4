#!/usr/bin/env bash
# Frame times and peak memory of the game's window beside an empty SDL2 + GL window of the same
# size, measured in the same X server, run by hand (not in CI):
#
#   bench/window_bench.sh [BUILD_DIR] [RUNS] [SECONDS] [QUALITY]
#
# Each run measures, one after another: the empty window, the main menu (start-up included), and
# the levels driven by the built-in player; each line carries the load average taken just before
# it. The summary gives the min and median of each figure over the runs and the game's ratio to
# the empty window. The machine may be shared: prefer quiet moments, and read the load column.
#
# From the environment:
#   WINDOW_BENCH_CORES=0-1    a phone's budget: the X server, the empty window and the game on
#                             those cores only (taskset), llvmpipe with as many threads as cores
#   WINDOW_BENCH_LEVELS="1 13 22 25"   the levels driven (default: 1)
#   WINDOW_BENCH_DISPLAY=171  the X display number (default: the first free one)
#   WINDOW_BENCH_PASSES=1     after the runs, one more of each with --pass-times: where the
#                             frame goes, pass by pass
#   WINDOW_BENCH_SIZE=WxH     the window's size (default 1280x720)
set -euo pipefail
build=${1:-build/release}
runs=${2:-3}
seconds=${3:-20}
quality=${4:-auto}
size=${WINDOW_BENCH_SIZE:-1280x720}
game=$build/app/tethered
empty=$build/bench/empty_window
[[ -x $game && -x $empty ]] || { echo "build $game and $empty first" >&2; exit 1; }

levels=${WINDOW_BENCH_LEVELS:-1}
cores=${WINDOW_BENCH_CORES:-}
if [[ -z ${WINDOW_BENCH_INSIDE:-} ]]; then
  server=(-a)
  [[ -n ${WINDOW_BENCH_DISPLAY:-} ]] && server=(-n "$WINDOW_BENCH_DISPLAY")
  pin=()
  if [[ -n $cores ]]; then
    pin=(taskset -c "$cores")
    # llvmpipe's rasteriser threads: one per core it may use.
    n=$(taskset -c "$cores" nproc)
    export LP_NUM_THREADS=${LP_NUM_THREADS:-$n}
  fi
  exec env WINDOW_BENCH_INSIDE=1 "${pin[@]}" xvfb-run "${server[@]}" -s "-screen 0 ${size}x24" \
    "$0" "$@"
fi

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
w=${size%x*} h=${size#*x}
results=$data/results
: >"$results"
figures() {  # "frame time over N frames: p50 A ms, p90 B ms, p99 C ms; peak resident memory D MB"
  sed -n 's/.*p50 \([0-9.]*\) ms, p90 \([0-9.]*\) ms, p99 \([0-9.]*\) ms; peak resident memory \([0-9.]*\) MB.*/\1 \2 \3 \4/p'
}
for ((r = 1; r <= runs; r++)); do
  load=$(cut -d' ' -f1 /proc/loadavg)
  line=$("$empty" --seconds "$seconds" --width "$w" --height "$h" | figures)
  echo "empty $r $load $line" | tee -a "$results"
  load=$(cut -d' ' -f1 /proc/loadavg)
  line=$("$game" --data-dir "$data/menu$r" --quality "$quality" --seconds "$seconds" --stats \
           2>/dev/null | figures)
  echo "menu $r $load $line" | tee -a "$results"
  for level in $levels; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    line=$("$game" --data-dir "$data/level$level-$r" --quality "$quality" --level "$level" \
             --autoplay --seconds "$seconds" --stats 2>/dev/null | figures)
    echo "level$level $r $load $line" | tee -a "$results"
  done
done
echo
echo "over $runs runs of $seconds s at $size, quality $quality${cores:+, cores $cores (LP_NUM_THREADS=$LP_NUM_THREADS)}"
echo "(min / median; ratio to empty):"
awk '
  { n[$1]++; k = $1 SUBSEP n[$1]; load[k] = $3; p50[k] = $4; p90[k] = $5; p99[k] = $6; rss[k] = $7 }
  function sortv(arr, what, out,   i, m, j, t) {
    m = 0
    for (i = 1; i <= n[what]; i++) out[++m] = arr[what SUBSEP i]
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (out[j] + 0 < out[i] + 0) { t = out[i]; out[i] = out[j]; out[j] = t }
    return m
  }
  function stat(arr, what, which,   v, m) {
    m = sortv(arr, what, v)
    return which == "min" ? v[1] : v[int((m + 1) / 2)]
  }
  END {
    nk = split("empty menu " kinds_list, kinds, " ")
    for (i = 1; i <= nk; i++) {
      w = kinds[i]
      if (!n[w]) continue
      printf "%-7s load %s..%s", w, stat(load, w, "min"), stat(load, w, "med")
      split("p50 p90 p99", names, " ")
      printf "  p50 %s / %s ms", stat(p50, w, "min"), stat(p50, w, "med")
      printf "  p90 %s / %s ms", stat(p90, w, "min"), stat(p90, w, "med")
      printf "  p99 %s / %s ms", stat(p99, w, "min"), stat(p99, w, "med")
      printf "  rss %s / %s MB", stat(rss, w, "min"), stat(rss, w, "med")
      if (w != "empty" && n["empty"])
        printf "  (p99 x%.2f, rss x%.2f of empty)", stat(p99, w, "med") / stat(p99, "empty", "med"),
               stat(rss, w, "med") / stat(rss, "empty", "med")
      printf "\n"
    }
  }' kinds_list="$(for l in $levels; do printf 'level%s ' "$l"; done)" "$results"

if [[ -n ${WINDOW_BENCH_PASSES:-} ]]; then
  echo
  passes() {
    echo "$1 (load $(cut -d' ' -f1 /proc/loadavg)):"
    shift
    "$game" --quality "$quality" --seconds "$seconds" --pass-times "$@" 2>/dev/null |
      sed -n '/^frame time/p;/^quality tier/p;/^per pass/,$p'
  }
  passes menu --data-dir "$data/pass-menu"
  for level in $levels; do
    passes "level $level" --data-dir "$data/pass-level$level" --level "$level" --autoplay
  done
fi
