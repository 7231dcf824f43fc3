#!/usr/bin/env bash
# Runs a Windows test program under Wine with the display at DPI dots per inch
# (the LogPixels setting), in a Wine prefix of its own: Wine gives every program
# of a prefix that one setting, so the other tests keep theirs.
#   run-at-dpi.sh DPI PREFIX WINE PROGRAM [ARGUMENTS...]
# The program is a Google Test program: its XML report decides when Wine fails on
# the way out after the tests have run.
set -euo pipefail
[ $# -ge 4 ] || { echo "usage: run-at-dpi.sh DPI PREFIX WINE PROGRAM [ARGUMENTS...]" >&2; exit 2; }
dpi=$1
prefix=$2
wine=$3
shift 3
[ -n "${DISPLAY:-}" ] || { echo "run-at-dpi: no DISPLAY (run the Windows tests with scripts/windows.sh test)" >&2; exit 1; }
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stamp=$prefix/.zarvex-logpixels-$dpi
if [ ! -f "$stamp" ]; then
  rm -rf "$prefix"
  wineboot -i >/dev/null 2>&1 </dev/null
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 </dev/null
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null
  mkdir -p "$prefix/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
  wineserver -w >/dev/null 2>&1 </dev/null || true
  touch "$stamp"
fi
report=$prefix/report.xml
rm -f "$report"
status=0
# The report's name as the Windows program sees it (drive Z:).
"$wine" "$@" --gtest_output="xml:$(winepath -w "$report" 2>/dev/null)" </dev/null || status=$?
wineserver -k >/dev/null 2>&1 </dev/null || true
if [ "$status" -ne 0 ] && [ -f "$report" ] && grep -q '<testsuites tests="[1-9][0-9]*" failures="0" disabled="0" errors="0"' "$report"; then
  echo "run-at-dpi: every test passed; Wine ended with $status on the way out" >&2
  status=0
fi
exit "$status"
