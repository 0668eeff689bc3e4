#!/usr/bin/env bash
# Serves the browser build on 127.0.0.1 and drives it in headless Chromium (browser.mjs).
#   web/test/run.sh [BUILD_DIR]    (default build/web/app; scripts/web.sh test builds it first)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:-"$here/../../build/web/app"}
[ -f "$dir/tethered.html" ] || { echo "run.sh: no browser build in $dir (scripts/web.sh)" >&2; exit 1; }
# puppeteer-core only: it never downloads a browser, and the lock pins what it brings.
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  command -v npm >/dev/null || { echo "run.sh: needs npm (scripts/web.sh installs it)" >&2; exit 1; }
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error) || {
    echo "run.sh: npm could not install puppeteer-core from the npm registry (web/test/package-lock.json)" >&2
    exit 1
  }
fi
log=$(mktemp)
python3 "$here/../serve.py" "$dir" 0 >"$log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 50); do
  grep -q '^http://' "$log" && break
  sleep 0.1
done
url=$(head -n 1 "$log")
[ -n "$url" ] || { echo "run.sh: the server did not start" >&2; exit 1; }
node "$here/browser.mjs" "$url"
