#!/usr/bin/env bash
# Renders audio through the Linux module inside Ardour, headless, and leaves the
# results for the checks (ArdourExportTest): the scanner's log and cache entry,
# what the host reported about the plug-in, Ardour's export and our own render
# of the same input with the same program.
#
# Usage: run-ardour.sh --module Zarvex.so --probe ZarvexProbe.so --render zarvex-render
#                      --signal zarvex-host-signal --work DIR [--program N] [--install SCRIPT]
#                      [--sanitized]
# Exit: 0 done, 77 skipped (Ardour cannot be installed and CI is not set, or the
# module is a sanitizer build), 1 failed.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
module="" probe="" render="" signal="" work="" program=3 installer="" sanitized=""
while [ $# -gt 0 ]; do
  case "$1" in
    --module) module="$2"; shift 2 ;;
    --probe) probe="$2"; shift 2 ;;
    --render) render="$2"; shift 2 ;;
    --signal) signal="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --program) program="$2"; shift 2 ;;
    --install) installer="$2"; shift 2 ;;
    --sanitized) sanitized=1; shift ;;
    *) echo "unknown argument: $1" >&2; exit 1 ;;
  esac
done
if [ -z "$module" ] || [ -z "$probe" ] || [ -z "$render" ] || [ -z "$signal" ] || [ -z "$work" ]; then
  echo "usage: run-ardour.sh --module SO --probe SO --render EXE --signal EXE --work DIR [--program N] [--install SCRIPT]" >&2
  exit 1
fi

ardour_lib="${ARDOUR_LIB_DIR:-/usr/lib/ardour7}"
rate=48000
region_start=48000   # one second: transport start-up never touches the region
tail_frames=24000
record_seconds=2.5

fail() { echo "FAILED: $*" >&2; exit 1; }

# Skip (77) only where the host cannot be had; in CI a missing host is a failure.
skip_or_fail() {
  if [ "${CI:-}" = "true" ]; then
    fail "$* (CI is set, so the Ardour test must run)"
  fi
  echo "SKIPPED: $*" >&2
  mkdir -p "$work" && echo "$*" > "$work/skipped"
  exit 77
}

# Stage 1, outside the private namespace: install the host, prepare the folders.
if [ -z "${ZARVEX_ARDOUR_INNER:-}" ]; then
  case "$work" in /|"$HOME") fail "refusing to use $work as the work folder" ;; esac
  rm -rf "$work"
  mkdir -p "$work" || fail "cannot create $work"
  # A sanitized module needs the sanitizer runtime loaded first, and Ardour does
  # not start with it preloaded: the plain build runs this test.
  if [ -n "$sanitized" ]; then
    echo "SKIPPED: sanitizer build; Ardour cannot load an instrumented module (the plain build runs this test)" >&2
    echo "sanitizer build; Ardour cannot load an instrumented module (the plain build runs this test)" >"$work/skipped"
    exit 77
  fi
  have_ardour() { command -v ardour7-lua >/dev/null 2>&1 && [ -x "$ardour_lib/ardour-vst-scanner" ]; }
  if ! have_ardour; then
    if [ -n "$installer" ] && [ -x "$installer" ]; then
      "$installer" || true
    fi
    have_ardour || skip_or_fail "Ardour (Debian package ardour) is not installed and cannot be installed here"
  fi
  [ -f "$module" ] || fail "the module $module has not been built"
  [ -f "$probe" ] || fail "the probe module $probe has not been built"
  [ -x "$render" ] || fail "zarvex-render ($render) has not been built"
  [ -x "$signal" ] || fail "zarvex-host-signal ($signal) has not been built"

  # Ardour loads every LADSPA and LV2 library on the machine at start; in a
  # private mount namespace empty folders hide them, so the test sees only us.
  if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null 2>&1 && unshare -m true 2>/dev/null; then
    export ZARVEX_ARDOUR_INNER=namespace
    exec unshare -m --propagation private "$BASH" "${BASH_SOURCE[0]}" --module "$module" --probe "$probe" --render "$render" \
      --signal "$signal" --work "$work" --program "$program"
  fi
  echo "note: no private mount namespace (needs root); only the empty LV2_PATH and LADSPA_PATH hide this machine's plug-ins"
  export ZARVEX_ARDOUR_INNER=plain
fi

if [ "$ZARVEX_ARDOUR_INNER" = "namespace" ]; then
  for d in /usr/lib/ladspa /usr/local/lib/ladspa /usr/lib/x86_64-linux-gnu/ladspa \
           /usr/lib/lv2 /usr/local/lib/lv2 /usr/lib/x86_64-linux-gnu/lv2; do
    if [ -d "$d" ]; then
      mount -t tmpfs -o ro,size=16k zarvex-hidden "$d" || fail "cannot hide $d"
    fi
  done
fi

# Private configuration, cache and home: nothing of the user's Ardour set-up is
# read or changed, and the scanner and the session share one cache. Empty LV2
# and LADSPA search paths keep other plug-ins out where no namespace could be had.
work="$(cd "$work" && pwd)"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export LADSPA_PATH="$work/none" LV2_PATH="$work/none"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/ardour7/export" "$XDG_CACHE_HOME" "$work/none" "$work/vst" "$work/export"

# LXVST_PATH replaces Ardour's search path: only our copy of the module is seen.
# The scanner's cache entry counts as stale unless the module is older than it
# (whole seconds), so the copy is dated back.
cp "$module" "$work/vst/Zarvex.so" || fail "cannot copy the module"
cp "$probe" "$work/vst/ZarvexProbe.so" || fail "cannot copy the probe module"
touch -d '-2 minutes' "$work/vst/Zarvex.so" "$work/vst/ZarvexProbe.so"
export LXVST_PATH="$work/vst"

# ardour7-lua never scans: Ardour's own scanner indexes the module first. It
# exits 0 even when it rejects a module, so its output is what counts.
scan() {
  LD_LIBRARY_PATH="$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" timeout 60 \
    "$ardour_lib/ardour-vst-scanner" -f -v "$1" >"$2" 2>&1
  cat "$2"
  grep -q "Found Plugin" "$2" || fail "ardour-vst-scanner did not accept $1 (see $2)"
}
scan "$work/vst/ZarvexProbe.so" "$work/scan-probe.log"
scan "$work/vst/Zarvex.so" "$work/scan.log"
entry=$(grep -l 'name="Zarvex"' "$XDG_CACHE_HOME"/ardour7/vst/*.v2i 2>/dev/null | head -n 1)
[ -n "$entry" ] || fail "the scanner wrote no cache entry for Zarvex"
cp "$entry" "$work/scan-cache.xml"

# 1. A session with a stereo take recorded from the dummy back end.
session="$work/zarvex"
timeout 120 ardour7-lua "$here/ardour-record.lua" "$session" zarvex "$rate" "$record_seconds" \
  >"$work/record.log" 2>&1
grep -q "^recorded" "$work/record.log" || { cat "$work/record.log"; fail "recording the take failed"; }

# 2. The take's files, as the session names them, get our signal at the take's
#    length and the session's rate; dry.wav is the input as the session plays it.
read -r _ _ take_frames take_start < <(grep -m 1 '^take ' "$work/record.log")
left=$(sed -n 's/^source 0 //p' "$work/record.log" | head -n 1)
right=$(sed -n 's/^source 1 //p' "$work/record.log" | head -n 1)
[ -n "$left" ] && [ -n "$right" ] && [ -f "$left" ] && [ -f "$right" ] ||
  { cat "$work/record.log"; fail "the recording names no stereo take files"; }
[ "${take_start:-}" = 0 ] || fail "the take starts at frame ${take_start:-?} of its files, not at their start"
"$signal" takes "$left" "$right" "$work/dry.wav" "$region_start" "$take_frames" "$rate" ||
  fail "cannot write the test signal"

# 3. A float export preset: the stock WAV preset is 16-bit with dither.
format_id="5e0c7a41-93b2-4d6f-8a17-2c4b9e6d1f30"
preset_id="b71d2e58-0a4c-4f93-9e26-7d5a3c1b8e04"
sed -e "s|@FORMAT_ID@|$format_id|" "$here/zarvex-float.format.in" \
  >"$XDG_CONFIG_HOME/ardour7/export/zarvex-float.format"
sed -e "s|@FORMAT_ID@|$format_id|" -e "s|@PRESET_ID@|$preset_id|" -e "s|@FOLDER@|$work/export|" \
  "$here/zarvex-float.preset.in" >"$XDG_CONFIG_HOME/ardour7/export/zarvex-float.preset"

# 4. The plug-in on the track, the program chosen through the host, the export.
ZARVEX_PROBE_LOG="$work/probe.txt" timeout 180 ardour7-lua "$here/ardour-render.lua" "$session" zarvex "$region_start" "$program" \
  "$tail_frames" "$work/export" "$preset_id" "$work/report.txt" >"$work/render.log" 2>&1
status=$?
cat "$work/report.txt" 2>/dev/null
export_file="$work/export/zarvex-ardour.wav"
if ! grep -q "^done" "$work/report.txt" 2>/dev/null; then
  # Ardour 7.3 itself may die of a corrupted heap while it tears the export and
  # the session down (a double free in its export channels, seen without any
  # plug-in too). The export is what this test is about: a death by a signal
  # once the export has begun passes here only if the export is complete, and the
  # checks then judge it like any other. Anything else is a failure.
  cat "$work/render.log"
  [ "$status" -gt 128 ] && [ "$status" -ne 124 ] || fail "rendering in Ardour failed (status $status)"
  grep -q "^export_range " "$work/report.txt" 2>/dev/null || fail "Ardour died (status $status) before the export began"
  echo "note: Ardour died (status $status) after the export began; judging the export file"
  echo "$status" >"$work/host-died"
fi
[ -f "$export_file" ] || fail "Ardour wrote no export"
read -r _ export_start export_end < <(grep -m 1 '^export_range ' "$work/report.txt")
"$signal" complete "$export_file" 2 "$((export_end - export_start))" ||
  fail "the export is not complete"

# 5. Where the session's start reached Zarvex in the host's stream: the probe
#    before it saw the first sound at that point plus the region start. Zarvex's
#    sweep runs on from its first processed frame, so our render hears the same
#    amount of silence first.
first_signal=$(sed -n 's/^first_signal //p' "$work/probe.txt" 2>/dev/null)
[ -n "$first_signal" ] && [ "$first_signal" -ge 0 ] || fail "the probe saw no signal (probe.txt)"
offset=$((first_signal - region_start))
[ "$offset" -ge 0 ] || fail "the probe saw sound before the region started (offset $offset)"
echo "$offset" >"$work/stream-offset"
"$signal" pad "$work/dry.wav" "$work/dry-stream.wav" "$offset" || fail "cannot pad the input"

# 6. Our own render of the same stream: same program, no speaker layout (Ardour
#    sends none), the raw output with its latency, one second of tail.
"$render" --plugin "$work/vst/Zarvex.so" --program "$program" --layout none --keep-latency --tail 1 \
  "$work/dry-stream.wav" "$work/expected.wav" >"$work/zarvex-render.log" 2>&1 \
  || { cat "$work/zarvex-render.log"; fail "zarvex-render failed"; }
"$render" --plugin "$work/vst/Zarvex.so" --list >"$work/zarvex-list.txt" 2>&1 || true

echo "$program" >"$work/program"
touch "$work/complete"
echo "Ardour rendered program $program through the module"
