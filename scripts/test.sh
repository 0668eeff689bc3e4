#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   scripts/test.sh             optimised build
#   scripts/test.sh --sanitize  AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
preset=release
[ "${1:-}" = "--sanitize" ] && preset=sanitize
scripts/install-deps.sh
scripts/build.sh "$preset"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
run=(ctest --preset "$preset" -j "$(nproc)")
# Rendering tests need a display; give them a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  run=(xvfb-run -a -s "-screen 0 1920x1080x24" "${run[@]}")
fi
"${run[@]}"

if [ "$preset" = sanitize ]; then
  # The window path under the sanitizers too: a short real run that opens the garage and quits
  # on its own, checked for a clean exit. Mesa's software driver is loaded up front so that it is
  # never unloaded, and its own leaks are named (and passed over) instead of showing as unknown.
  echo "windowed run under the sanitizers:"
  data=$(mktemp -d)
  swrast=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)
  status=0
  LD_PRELOAD="${swrast}" LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-third-party.supp" \
    ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0" \
    xvfb-run -a -s "-screen 0 1280x720x24" build/sanitize/app/tethered --seconds 4 \
    --data-dir "$data" --press Play@1.5 --press NextCar@2.5 || status=$?
  rm -rf "$data"
  echo "windowed run exit status: $status"
  [ "$status" -eq 0 ]
fi
