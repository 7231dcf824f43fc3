#!/usr/bin/env bash
# Renders the same signals with the same settings through the Linux module (native
# zarvex-render) and through Zarvex.dll (zarvex-render.exe under Wine), and requires
# the output files to be identical byte for byte: both builds are baseline x86-64
# single precision without fused or reordered arithmetic.
# Usage: scripts/windows-render-compare.sh <windows build> <native build>
# Expects WINEPREFIX (and DISPLAY) set up by scripts/windows.sh test.
set -euo pipefail

win=${1:?usage: windows-render-compare.sh <windows build> <native build>}
native=${2:?usage: windows-render-compare.sh <windows build> <native build>}

say() { echo "windows-render-compare: $*"; }

linux_render=$native/tools/zarvex-render
windows_render=$win/tools/zarvex-render.exe
linux_module=$(find "$native" -name 'Zarvex.so' -not -path '*/CMakeFiles/*' 2>/dev/null | head -1)
windows_module=$(find "$win" -name 'Zarvex.dll' -not -path '*/CMakeFiles/*' 2>/dev/null | head -1)
for f in "$linux_render" "$windows_render" "$linux_module" "$windows_module"; do
  if [ -z "$f" ] || [ ! -f "$f" ]; then
    if [ "${ZARVEX_REQUIRE_RENDER:-0}" = 1 ]; then
      say "ERROR: missing ${f:-a module}" >&2
      exit 1
    fi
    say "zarvex-render or a module is not built for both systems yet (${f:-module}); comparison not run"
    exit 0
  fi
done

work=$win/render-compare
rm -rf "$work"
mkdir -p "$work"

# Six channels of tones, sweeps and noise (16-bit PCM), 2.5 s at 44100 Hz: every
# channel differs, so a channel mix-up shows.
python3 - "$work/six.wav" <<'EOF'
import math, struct, sys, wave
rate, frames, channels = 44100, 110250, 6
seed = 12345
data = bytearray()
for n in range(frames):
    t = n / rate
    for c in range(channels):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = (seed / 0x7FFFFFFF - 0.5) * 0.2
        tone = 0.5 * math.sin(2 * math.pi * (110 * (c + 1) + 40 * t) * t)
        value = max(-1.0, min(1.0, tone + noise * (c % 3)))
        data += struct.pack('<h', int(value * 32767))
with wave.open(sys.argv[1], 'wb') as w:
    w.setnchannels(channels)
    w.setsampwidth(2)
    w.setframerate(rate)
    w.writeframes(bytes(data))
EOF
# Stereo: the first two channels.
python3 - "$work/six.wav" "$work/stereo.wav" <<'EOF'
import sys, wave
with wave.open(sys.argv[1], 'rb') as r:
    frames = r.readframes(r.getnframes())
    rate = r.getframerate()
out = bytearray()
for i in range(0, len(frames), 12):
    out += frames[i:i + 4]
with wave.open(sys.argv[2], 'wb') as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(rate)
    w.writeframes(bytes(out))
EOF

# name | input | options
cases=(
  "program0|stereo.wav|--program 0 --tail 1"
  "program4-block333|stereo.wav|--program 4 --block 333 --tail 0.5"
  "surround-program7|six.wav|--program 7 --layout 5.1 --block 1024 --tail 0.5"
  "settings|six.wav|--program 2 --set LfoShape=1 --set LfoRate=3.5 --set FeedBack=70 --set Delay=7.5 --block 64"
  "raw-latency|stereo.wav|--program 9 --keep-latency --block 4096"
)

status=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name input options <<<"$entry"
  # shellcheck disable=SC2086
  if ! "$linux_render" --plugin "$linux_module" $options "$work/$input" "$work/$name-linux.wav" \
    >"$work/$name-linux.log" 2>&1; then
    say "FAILED: Linux render of $name" >&2
    cat "$work/$name-linux.log" >&2
    status=1
    continue
  fi
  # shellcheck disable=SC2086
  if ! wine "$windows_render" --plugin "Z:$windows_module" $options "Z:$work/$input" "Z:$work/$name-windows.wav" \
    >"$work/$name-windows.log" 2>&1 </dev/null; then
    say "FAILED: Windows render of $name" >&2
    cat "$work/$name-windows.log" >&2
    status=1
    continue
  fi
  if cmp -s "$work/$name-linux.wav" "$work/$name-windows.wav"; then
    say "$name: identical ($(stat -c %s "$work/$name-linux.wav") bytes)"
  else
    say "FAILED: $name differs between Linux and Windows" >&2
    cmp "$work/$name-linux.wav" "$work/$name-windows.wav" | head -3 >&2 || true
    status=1
  fi
done
exit "$status"
