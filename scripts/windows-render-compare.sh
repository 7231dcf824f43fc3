#!/usr/bin/env bash
# Renders the same signal with the same settings through the Linux module and, under
# Wine, through Zarvex.dll, and requires the two outputs to be identical.
# Usage: scripts/windows-render-compare.sh <windows build> <native build>
# Expects DISPLAY, WINEPREFIX and a running wineserver (scripts/windows.sh test).
set -euo pipefail

win=${1:?usage: windows-render-compare.sh <windows build> <native build>}
native=${2:?usage: windows-render-compare.sh <windows build> <native build>}

if [ ! -x "$native/tools/zarvex-render" ] || [ ! -f "$win/tools/zarvex-render.exe" ]; then
  echo "windows-render-compare: zarvex-render is not built for both systems yet; comparison not run"
  exit 0
fi
echo "windows-render-compare: not written yet" >&2
exit 1
