#!/usr/bin/env bash
# Opens the Linux module's editor in Ardour's graphical interface, in an X server
# of the test's own, and lets zarvex-ardour-size-menu change its size from the
# editor's size menu and judge the windows that result.
#
# Usage: run-ardour-editor.sh --module Zarvex.so --driver zarvex-ardour-size-menu --work DIR
#                             [--install SCRIPT] [--sanitized]
# Exit: 0 passed, 77 skipped (no Ardour or no Xvfb, and CI is not set; or a
# sanitizer build), 1 failed.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
module="" driver="" work="" installer="" sanitized=""
while [ $# -gt 0 ]; do
  case "$1" in
    --module) module="$2"; shift 2 ;;
    --driver) driver="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --install) installer="$2"; shift 2 ;;
    --sanitized) sanitized=1; shift ;;
    *) echo "unknown argument: $1" >&2; exit 1 ;;
  esac
done
if [ -z "$module" ] || [ -z "$driver" ] || [ -z "$work" ]; then
  echo "usage: run-ardour-editor.sh --module SO --driver EXE --work DIR [--install SCRIPT] [--sanitized]" >&2
  exit 1
fi

ardour_lib="${ARDOUR_LIB_DIR:-/usr/lib/ardour7}"
ardour_data="${ARDOUR_DATA_DIR:-/usr/share/ardour7}"
ardour_etc="${ARDOUR_CONFIG_DIR:-/etc/ardour7}"

fail() { echo "FAILED: $*" >&2; exit 1; }
skip_or_fail() {
  if [ "${CI:-}" = "true" ]; then
    fail "$* (CI is set, so the Ardour editor test must run)"
  fi
  echo "SKIPPED: $*" >&2
  exit 77
}

case "$work" in /|"$HOME") fail "refusing to use $work as the work folder" ;; esac
if [ -n "$sanitized" ]; then
  echo "SKIPPED: sanitizer build; Ardour cannot load an instrumented module (the plain build runs this test)" >&2
  exit 77
fi
gui=""
for f in "$ardour_lib"/ardour-[0-9]*; do
  [ -x "$f" ] && gui="$f" && break
done
have_ardour() {
  command -v ardour7-lua >/dev/null 2>&1 && [ -x "$ardour_lib/ardour-vst-scanner" ] &&
    [ -f "$ardour_lib/backends/libdummy_audiobackend.so" ]
}
if ! have_ardour || [ -z "$gui" ]; then
  if [ -n "$installer" ] && [ -x "$installer" ]; then
    "$installer" || true
  fi
  for f in "$ardour_lib"/ardour-[0-9]*; do
    [ -x "$f" ] && gui="$f" && break
  done
  have_ardour && [ -n "$gui" ] || skip_or_fail "Ardour (Debian package ardour) is not installed and cannot be installed here"
fi
command -v Xvfb >/dev/null 2>&1 || skip_or_fail "Xvfb is not installed"
[ -f "$module" ] || fail "the module $module has not been built"
[ -x "$driver" ] || fail "the driver $driver has not been built"

rm -rf "$work"
mkdir -p "$work" || fail "cannot create $work"
work="$(cd "$work" && pwd)"

ardour_pid="" xvfb_pid=""
cleanup() {
  # Only the processes this script started, by their ids.
  if [ -n "$ardour_pid" ] && kill -0 "$ardour_pid" 2>/dev/null; then
    kill -TERM "$ardour_pid" 2>/dev/null
    for _ in $(seq 1 50); do
      kill -0 "$ardour_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$ardour_pid" 2>/dev/null
    wait "$ardour_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill -TERM "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT

# Private configuration, cache and home; empty LV2 and LADSPA paths keep this
# machine's other plug-ins out, LXVST_PATH shows only our copy of the module.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export LADSPA_PATH="$work/none" LV2_PATH="$work/none" LXVST_PATH="$work/vst"
config="$XDG_CONFIG_HOME/ardour7"
mkdir -p "$HOME" "$config" "$XDG_CACHE_HOME" "$work/none" "$work/vst"
cp "$module" "$work/vst/Zarvex.so" || fail "cannot copy the module"
# The scanner's cache entry counts as stale unless the module is older than it.
touch -d '-2 minutes' "$work/vst/Zarvex.so"
LD_LIBRARY_PATH="$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" timeout 60 \
  "$ardour_lib/ardour-vst-scanner" -f -v "$work/vst/Zarvex.so" >"$work/scan.log" 2>&1
grep -q "Found Plugin" "$work/scan.log" || { cat "$work/scan.log"; fail "ardour-vst-scanner did not accept the module"; }

# 1. The session: a track with Zarvex on it, made headless.
session="$work/zarvex"
timeout 120 ardour7-lua "$here/ardour-editor.lua" "$session" zarvex >"$work/session.log" 2>&1
grep -q "^saved" "$work/session.log" || { cat "$work/session.log"; fail "creating the session failed"; }
route=$(sed -n 's/^route //p' "$work/session.log")
processor=$(sed -n 's/^processor //p' "$work/session.log")
[ -n "$route" ] && [ -n "$processor" ] || fail "the session named no route or processor id"

# 2. The interface reopens the plug-in windows a session was saved with: the
#    session says the plug-in's window is open.
statefile="$session/zarvex.ardour"
grep -q "<Extra>" "$statefile" && fail "the session already holds interface state"
sed -i "s|</Session>|<Extra><UI><Window name=\"P-$route-$processor\" visible=\"1\" x-off=\"40\" y-off=\"40\"/></UI></Extra></Session>|" \
  "$statefile" || fail "cannot mark the plug-in's window open"

# 3. Ardour starts straight into the session: no first-run wizard (the file of a
#    user who has been here), the dummy back end shown and started without the
#    audio set-up dialog (the only back end in a library folder of the test's own).
touch "$config/.a7"
cat >"$config/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="discover-vst-on-start" value="0"/>
  </Config>
</Ardour>
EOF
dll="$work/lib"
mkdir -p "$dll/backends"
for f in "$ardour_lib"/*; do
  [ "$(basename "$f")" = backends ] || ln -s "$f" "$dll/"
done
ln -s "$ardour_lib/backends/libdummy_audiobackend.so" "$dll/backends/"

# 4. An X server of the test's own: the test's clicks reach no other window test.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || skip_or_fail "Xvfb did not start ($(tail -n 1 "$work/xvfb.log"))"
export DISPLAY=":$(head -n 1 "$work/display")"

# 5. Ardour's own launcher, with the library folder above.
(
  export GTK_PATH="$ardour_etc:$ardour_lib" LD_LIBRARY_PATH="$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  export ARDOUR_DATA_PATH="$ardour_data" ARDOUR_CONFIG_PATH="$ardour_etc" ARDOUR_DLL_PATH="$dll"
  export VAMP_PATH="$ardour_lib/vamp" UBUNTU_MENUPROXY="" ARDOUR_TRY_AUTOSTART_ENGINE=1
  exec "$gui" --no-announcements --no-splash "$statefile"
) >"$work/ardour.log" 2>&1 &
ardour_pid=$!

# 6. The user's part, judged by what the X server shows. Whatever Ardour does
#    once the driver is done (it is stopped here, and may crash on the way) does
#    not count.
"$driver" --pid "$ardour_pid" --timeout 180 | tee "$work/driver.log"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "--- Ardour's output (last lines)"
  tail -n 40 "$work/ardour.log"
  fail "the size menu did not resize the editor in Ardour (see $work/driver.log)"
fi
echo "Ardour resized the Zarvex editor from its size menu"
