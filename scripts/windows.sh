#!/usr/bin/env bash
# Cross-builds the 64-bit Windows plug-in (Zarvex.dll) and runs the Windows tests
# under Wine.
#   scripts/windows.sh build   toolchain, static libraries, Zarvex.dll and its checks
#   scripts/windows.sh test    build, then every Windows test under Wine (headless)
# Without mingw-w64 or Wine the Windows part is skipped (exit 0), except when CI=true.
# Environment:
#   ZARVEX_NATIVE_BUILD  native build whose tools the cross build runs (default: build)
#   JOBS                 parallel jobs (default: nproc)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=$root/.cache/windows
deps=$cache/deps
build=$root/build-windows
native=${ZARVEX_NATIVE_BUILD:-$root/build}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${JOBS:-$(nproc)}
mingw=x86_64-w64-mingw32
# Bump when the way the libraries are built changes, so caches are rebuilt.
deps_stamp=$deps/.zarvex-deps-2

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine64 wine fonts-wine
  dpkg-dev cmake xvfb xauth python3
)

say() { echo "windows: $*"; }

# Skips the Windows part, unless CI demands it.
give_up() {
  if [ "${CI:-}" = "true" ]; then
    say "ERROR: $*" >&2
    exit 1
  fi
  say "$* - skipping the Windows build and tests." >&2
  exit 0
}

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$p"
    fi
  done
}

apt_install() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$@" </dev/null
}

install_packages() {
  command -v dpkg-query >/dev/null || give_up "not a Debian system"
  local missing
  missing=$(missing_packages | tr '\n' ' ')
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    give_up "missing packages ($missing) and not root to install them"
  fi
  say "installing $missing"
  # shellcheck disable=SC2086
  if ! { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq && apt_install $missing; }; then
    give_up "could not install $missing"
  fi
}

# A deb-src copy of every Debian apt source, so apt-get source works.
add_source_entries() {
  local list=/etc/apt/sources.list.d/zarvex-deb-src.sources
  [ -f "$list" ] && return 0
  local found=0 f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -q 'debian' "$f" || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f" >>"$list"
    echo >>"$list"
    found=1
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    grep '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' >/etc/apt/sources.list.d/zarvex-deb-src.list
    found=1
  fi
  [ "$found" = 1 ] || give_up "no Debian apt source to derive a deb-src entry from"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq || give_up "apt-get update failed"
}

cross_cmake() {
  # $1 source, $2 build dir, then extra arguments
  local src=$1 dir=$2
  shift 2
  cmake -S "$src" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZARVEX_WINDOWS_DEPS="$deps" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_SHARED_LIBS=OFF "$@" >"$dir.log" 2>&1 ||
    { tail -30 "$dir.log" >&2; return 1; }
}

cross_build() {
  # $1 build dir, then cmake --build arguments
  local dir=$1
  shift
  cmake --build "$dir" -j"$jobs" "$@" >>"$dir.log" 2>&1 || { tail -40 "$dir.log" >&2; return 1; }
}

# libpng, zlib, expat and libsndfile (for zarvex-render.exe) from Debian's sources,
# googletest from /usr/src, all static, and CLI11's headers into .cache/windows/deps. Done once; later runs reuse the cache.
build_deps() {
  [ -f "$deps_stamp" ] && return 0
  say "building static zlib, libpng, expat, libsndfile and googletest for Windows (cached in .cache/windows)"
  rm -rf "$cache"
  mkdir -p "$cache/src" "$cache/obj" "$deps/lib" "$deps/include"
  if [ "$(id -u)" -eq 0 ]; then
    add_source_entries
  fi
  # The main suite by name: without it apt picks security versions it cannot serve.
  (cd "$cache/src" && apt-get source -qq libpng1.6/bookworm expat/bookworm zlib/bookworm libsndfile/bookworm >"$cache/src/fetch.log" 2>&1) ||
    { tail -20 "$cache/src/fetch.log" >&2; give_up "apt-get source failed"; }
  local zlib_src png_src expat_src sndfile_src
  zlib_src=$(find "$cache/src" -maxdepth 1 -type d -name 'zlib-*' | head -1)
  png_src=$(find "$cache/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)
  expat_src=$(find "$cache/src" -maxdepth 1 -type d -name 'expat-*' | head -1)
  sndfile_src=$(find "$cache/src" -maxdepth 1 -type d -name 'libsndfile-*' | head -1)
  [ -n "$zlib_src" ] && [ -n "$png_src" ] && [ -n "$expat_src" ] && [ -n "$sndfile_src" ] ||
    give_up "source packages not unpacked"

  # zlib: the static library only (Debian's source lacks the DLL's resource script).
  cross_cmake "$zlib_src" "$cache/obj/zlib"
  cross_build "$cache/obj/zlib" --target zlibstatic
  cp "$cache/obj/zlib/libzlibstatic.a" "$deps/lib/libz.a"
  cp "$zlib_src/zlib.h" "$cache/obj/zlib/zconf.h" "$deps/include/"

  cross_cmake "$png_src" "$cache/obj/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON \
    -DZLIB_LIBRARY="$deps/lib/libz.a" -DZLIB_INCLUDE_DIR="$deps/include"
  cross_build "$cache/obj/libpng" --target install

  local expat_dir=$expat_src
  [ -f "$expat_dir/CMakeLists.txt" ] || expat_dir=$expat_src/expat
  cross_cmake "$expat_dir" "$cache/obj/expat" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF \
    -DEXPAT_BUILD_PKGCONFIG=OFF -DEXPAT_DTD=ON
  # Debian's security patch tests XML_DTD == 1; the generated header defines it empty.
  sed -i -e 's/^#define XML_DTD *$/#define XML_DTD 1/' "$cache/obj/expat/expat_config.h"
  cross_build "$cache/obj/expat" --target install

  # WAV is all the tools write: no codec libraries.
  cross_cmake "$sndfile_src" "$cache/obj/libsndfile" -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF \
    -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF
  cross_build "$cache/obj/libsndfile" --target install

  # CLI11 is headers only: Debian's copy serves.
  if [ -d /usr/include/CLI ] && [ -d /usr/share/cmake/CLI11 ]; then
    cp -r /usr/include/CLI "$deps/include/"
    mkdir -p "$deps/share/cmake"
    cp -r /usr/share/cmake/CLI11 "$deps/share/cmake/"
  fi

  cross_cmake /usr/src/googletest "$cache/obj/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  cross_build "$cache/obj/googletest" --target install

  touch "$deps_stamp"
}

# The build-time tools (description enciphering and the like) come from a native build.
build_native() {
  # The native build needs the Linux packages (make windows does not run make deps).
  "$root/scripts/install-deps.sh"
  if [ ! -f "$native/CMakeCache.txt" ]; then
    say "configuring the native build in $native"
    cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release >"$native.log" 2>&1 || { tail -30 "$native.log" >&2; exit 1; }
  fi
  say "building the native tools in $native"
  cmake --build "$native" -j"$jobs" >>"$native.log" 2>&1 || { tail -40 "$native.log" >&2; exit 1; }
}

build_windows() {
  say "cross-building into $build"
  # A changed toolchain file only takes effect in a fresh cache.
  local sum
  sum=$(sha1sum "$toolchain" | cut -d' ' -f1)
  if [ -f "$build/CMakeCache.txt" ] && [ "$(cat "$build/.toolchain-sum" 2>/dev/null)" != "$sum" ]; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  fi
  mkdir -p "$build"
  echo "$sum" >"$build/.toolchain-sum"
  # Tests are found when ctest runs (under Wine), not when they are linked.
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZARVEX_WINDOWS_DEPS="$deps" \
    -DCMAKE_BUILD_TYPE=Release -DZARVEX_HOST_TOOLS_DIR="$native/tools" -DZARVEX_BUILD_BENCH=OFF \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >"$build.log" 2>&1 || { tail -40 "$build.log" >&2; exit 1; }
  # Keep going past a broken target, so that everything else still builds and runs;
  # the run fails at the end.
  if ! MAKEFLAGS="${MAKEFLAGS:-} -k" cmake --build "$build" -j"$jobs" >>"$build.log" 2>&1; then
    say "ERROR: the Windows build failed (log: $build.log):" >&2
    grep -E 'error:|Error [0-9]|undefined reference' "$build.log" | sort -u | head -40 >&2
    build_failed=1
  fi
}

# Zarvex.dll must export both entry points and import nothing but the system's DLLs.
check_dll() {
  local dll
  dll=$(find "$build" -name Zarvex.dll -not -path '*/CMakeFiles/*' | head -1)
  if [ -z "$dll" ]; then
    if [ "${ZARVEX_REQUIRE_DLL:-1}" = 1 ] && [ -d "$root/plugin" ] && [ -f "$root/plugin/CMakeLists.txt" ]; then
      say "ERROR: the build made no Zarvex.dll" >&2
      exit 1
    fi
    say "no Zarvex.dll target in the tree yet"
    return 0
  fi
  "$root/scripts/windows-check-dll.sh" "$dll"
  say "built $dll"
  # The command-line host must run on a bare Windows too.
  if [ -f "$build/tools/zarvex-render.exe" ]; then
    "$root/scripts/windows-check-dll.sh" --program "$build/tools/zarvex-render.exe"
  fi
}

# Xvfb, a fresh Wine prefix in the build folder, Wine's fonts, no window manager
# waits. Leaves DISPLAY and WINEPREFIX exported.
start_wine() {
  local display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  local i
  for i in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  [ -s "$display_file" ] || { say "ERROR: Xvfb did not start" >&2; exit 1; }
  DISPLAY=:$(head -1 "$display_file")
  rm -f "$display_file"
  export DISPLAY
  export WINEPREFIX=$build/wineprefix
  export WINEDEBUG=-all
  # No Mono or Gecko installers during the prefix set-up.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine's first start in a prefix has failed, rarely and without a word, where
  # the same set-up then worked: each failure is shown, and a second fresh prefix
  # is tried before giving up.
  local attempt
  for attempt in 1 2; do
    if make_prefix; then
      return 0
    fi
    say "setting up the Wine prefix failed (attempt $attempt): $prefix_step; its output:" >&2
    tail -20 "$build/wineboot.log" >&2
    wineserver -k >/dev/null 2>&1 </dev/null || true
  done
  say "ERROR: Wine could not be set up" >&2
  exit 1
}

# A fresh prefix at WINEPREFIX, with Wine's output in wineboot.log; false, with
# prefix_step naming the step, when a step fails.
make_prefix() {
  local log=$build/wineboot.log
  # A server left from an earlier run would outlive its removed prefix.
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 </dev/null || true
  fi
  rm -rf "$WINEPREFIX"
  : >"$log"
  # The first wine processes start helpers that keep inherited output open.
  prefix_step="wineboot -i"
  wineboot -i >>"$log" 2>&1 </dev/null || return 1
  prefix_step="wine reg add"
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$log" 2>&1 </dev/null || return 1
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  # Let the set-up's server end, then keep one server for the whole run: each test
  # then starts in well under a second.
  wineserver -w >/dev/null 2>&1 </dev/null || true
  prefix_step="wineserver -p"
  wineserver -p >>"$log" 2>&1 </dev/null || return 1
  prefix_step="wine cmd /c exit"
  wine cmd /c exit >>"$log" 2>&1 </dev/null || return 1
}

stop_wine() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}

run_tests() {
  trap stop_wine EXIT
  start_wine
  say "running the Windows tests under Wine (display $DISPLAY)"
  local status=0
  ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300 </dev/null || status=1
  "$root/scripts/windows-render-compare.sh" "$build" "$native" || status=1
  stop_wine
  trap - EXIT
  if [ "$status" -ne 0 ]; then
    say "FAILED: Windows tests failed" >&2
    exit 1
  fi
  say "all Windows tests that built passed"
}

main() {
  local command=${1:-build}
  case "$command" in
    build | test) ;;
    *)
      echo "usage: scripts/windows.sh build|test" >&2
      exit 2
      ;;
  esac
  install_packages
  command -v "$mingw-g++-posix" >/dev/null || give_up "mingw-w64 (posix) is not available"
  command -v wine >/dev/null || give_up "Wine is not available"
  build_deps
  build_native
  build_failed=0
  build_windows
  check_dll
  if [ "$command" = test ]; then
    run_tests
  fi
  if [ "$build_failed" -ne 0 ]; then
    say "FAILED: parts of the Windows build did not build (see above)" >&2
    exit 1
  fi
}

main "$@"
