#!/usr/bin/env bash
# The browser build (WebAssembly): the phone's path through the code that this machine can run.
#   scripts/web.sh          installs what is missing, builds the libraries once, builds the game
#   scripts/web.sh serve    the same, then serves build/web on 127.0.0.1 and prints the address
#   scripts/web.sh test     the same, then drives the game in headless Chromium (web/test)
# SDL2, Bullet and SQLite come from Debian's source packages, built once into build/web-deps
# (delete that folder to build them again); the game goes to build/web.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/web-deps
prefix=$deps/prefix
out=$root/build/web
jobs=${TETHERED_JOBS:-$(nproc)}
mode=${1:-build}
case "$mode" in
  build | serve | test) ;;
  *)
    echo "usage: scripts/web.sh [build|serve|test]" >&2
    exit 2
    ;;
esac

# ---------------------------------------------------------------- packages
packages=(emscripten chromium dpkg-dev patch xz-utils tcl build-essential cmake ninja-build python3
  libstb-dev nlohmann-json3-dev libtweeny-dev libgl-dev)
# A node of the machine's own (not Debian's) brings its own npm; Debian's would fight it.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  scripts/apt-install.sh "${missing[@]}"
fi
# Debian's emscripten finds its own node modules there even when node is not Debian's.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# ---------------------------------------------------------------- source packages
# deb-src entries made from the machine's own apt sources (same archives, suites and keys), in
# an apt configuration of our own: the system's sources and lists are never touched.
apt_dir=$deps/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=$(id -un)")

make_source_lists() {
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt_dir/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
  done
  if ! grep -qs . "$apt_dir/sources.list" && ! ls "$apt_dir/parts/"*.sources >/dev/null 2>&1; then
    echo "web.sh: the machine's apt sources name no archive to take source packages from" >&2
    exit 1
  fi
  # An archive without sources (a third party's) is a warning, not the end of the build.
  apt-get "${apt_opts[@]}" update -q || echo "web.sh: warning: some source indexes failed" >&2
}

# Unpacks Debian's source package $1 into $deps/src/$1 (checked against the signed index).
fetch_source() {
  local pkg=$1
  [ -d "$deps/src/$pkg" ] && return
  [ -f "$apt_dir/lists.stamp" ] || {
    make_source_lists
    touch "$apt_dir/lists.stamp"
  }
  rm -rf "$deps/dl-$pkg"
  mkdir -p "$deps/dl-$pkg" "$deps/src"
  (cd "$deps/dl-$pkg" && apt-get "${apt_opts[@]}" source -q "$pkg")
  local dir
  dir=$(find "$deps/dl-$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$dir" ] || {
    echo "web.sh: apt-get source $pkg unpacked nothing" >&2
    exit 1
  }
  mv "$dir" "$deps/src/$pkg"
  rm -rf "$deps/dl-$pkg"
}

timed() {
  local what=$1 start=$SECONDS
  shift
  "$@"
  echo "web.sh: $what took $((SECONDS - start)) s"
}

build_sdl2() {
  fetch_source libsdl2
  emcmake cmake -S "$deps/src/libsdl2" -B "$deps/b/sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF >"$deps/sdl2-configure.log"
  ninja -C "$deps/b/sdl2" -j "$jobs" install >"$deps/sdl2-build.log"
}

build_bullet() {
  fetch_source bullet
  emcmake cmake -S "$deps/src/bullet" -B "$deps/b/bullet" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DUSE_GLUT=OFF -DBUILD_ENET=OFF \
    -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON >"$deps/bullet-configure.log"
  ninja -C "$deps/b/bullet" -j "$jobs" BulletDynamics BulletCollision LinearMath \
    >"$deps/bullet-build.log"
  mkdir -p "$prefix/lib" "$prefix/include/bullet"
  find "$deps/b/bullet" -name 'lib*.a' -exec cp {} "$prefix/lib/" \;
  (cd "$deps/src/bullet/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
}

build_sqlite() {
  fetch_source sqlite3
  local b=$deps/b/sqlite
  mkdir -p "$b" "$prefix/lib" "$prefix/include"
  # The amalgamation is generated with the host's compiler and tclsh, then compiled for wasm.
  (cd "$b" && "$deps/src/sqlite3/configure" --disable-tcl >"$deps/sqlite-configure.log" &&
    make sqlite3.c >"$deps/sqlite-build.log")
  emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$b/sqlite3.c" -o "$b/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$prefix/include/"
}

# Header-only libraries the desktop takes from /usr/include, copied so that emscripten's own
# system headers are never mixed with the machine's.
copy_headers() {
  mkdir -p "$prefix/include"
  # Their times kept, so an unchanged header does not rebuild the game.
  cp -rp /usr/include/nlohmann /usr/include/tweeny /usr/include/stb "$prefix/include/"
  # The GL 3.3 names the renderer is written against; the browser's context takes the same
  # calls (its GLES 3 subset) from the same loader.
  mkdir -p "$prefix/include/GL"
  cp -p /usr/include/GL/glcorearb.h "$prefix/include/GL/"
}

for dep in sdl2 bullet sqlite; do
  [ -f "$deps/$dep.stamp" ] && continue
  timed "building $dep" "build_$dep"
  touch "$deps/$dep.stamp"
done
copy_headers

# ---------------------------------------------------------------- the game
start=$SECONDS
# Optimised for size: a phone downloads it (3.2 MB of wasm instead of 3.7 MB; frame times alike).
emcmake cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DTETHERED_WEB_DEPS="$prefix" \
  >"$deps/game-configure.log"
cmake --build "$out" -j "$jobs" --target tethered
echo "web.sh: the game took $((SECONDS - start)) s; the download:"
(cd "$out/app" && ls -l tethered.html tethered.js tethered.wasm tethered.data |
  awk '{ total += $5; printf "  %-15s %9d bytes\n", $9, $5 } END { printf "  %-15s %9d bytes\n", "total", total
    # What a phone on a slow network may be asked to fetch.
    if (total > 8000000) print "web.sh: warning: the download is over its 8 MB budget" }')

case "$mode" in
  serve) exec python3 web/serve.py "$out/app" ;;
  test) exec web/test/run.sh "$out/app" ;;
esac
