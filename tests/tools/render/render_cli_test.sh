#!/usr/bin/env bash
# zarvex-render as a user runs it: the real program, real files, pipes, signals,
# other users' rights. Checks audio with sox where a second reader matters.
# Usage: render_cli_test.sh GROUP
# Environment: ZARVEX_RENDER (the program), FAKE_MODULE (the fake delay: output =
# input delayed 1024 frames, times 1 - Wet/100, compensated by the program),
# ZARVEX_MODULE (the real module), ZARVEX_BUILD (the build tree, for install),
# SCRATCH (a folder of its own).
set -euo pipefail

group=$1
render=$ZARVEX_RENDER
scratch=${SCRATCH:-$PWD/scratch}/cli-$group
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
need() { # PROGRAM: the group is skipped without it (exit 77)
  command -v "$1" >/dev/null 2>&1 || { echo "SKIP: $1 is not installed"; exit 77; }
}

# run ARGS...: sets rc, out, err.
run() {
  set +e
  "$render" "$@" >out.txt 2>err.txt
  rc=$?
  set -e
  out=$(cat out.txt)
  err=$(cat err.txt)
  rm -f out.txt err.txt
}

# Every file in the folder with its bytes, mode and link target.
snapshot() {
  find . -mindepth 1 -not -name '*.snapshot' -printf '%p %y %m %l\n' | sort
  find . -type f -not -name '*.snapshot' -exec md5sum {} + | sort
}

# 3 s of two-channel 16-bit audio at 8000 Hz (24000 frames).
make_input() { # NAME [CHANNELS] [SECONDS]
  sox -n -r 8000 -c "${2:-2}" -b 16 "$1" synth "${3:-3}" sine 440 sine 660 vol 0.5 2>/dev/null
}

frames() { soxi -s "$1" 2>/dev/null; }
# Samples as 32-bit floats, for comparing what two files hold.
samples_md5() { sox -V1 "$1" -t f32 - | md5sum | cut -d' ' -f1; }

# The WAVE_FORMAT_EXTENSIBLE channel mask of a WAV file ("" when it has none).
channel_mask() {
  local at
  at=$(grep -obUa 'fmt ' "$1" | head -n1 | cut -d: -f1)
  [ -n "$at" ] || return 0
  local tag
  tag=$(od -An -tx2 -j $((at + 8)) -N2 "$1" | tr -d ' ')
  [ "$tag" = fffe ] || return 0
  od -An -tx4 -j $((at + 28)) -N4 "$1" | tr -d ' '
}

case $group in

refusals)
  need sox
  make_input in.wav
  cp in.wav other.wav
  ln -s in.wav link-to-input.wav
  ln in.wav hard-link.wav
  mkdir folder folder.wav
  echo earlier >kept.wav
  # exit code | expected message | arguments (IN and OUT files relative to the folder)
  cases=(
    "1|it is the input file|in.wav in.wav"
    "1|it is the input file|in.wav ./in.wav"
    "1|it is the input file|in.wav link-to-input.wav"
    "1|it is the input file|link-to-input.wav in.wav"
    "1|it is the input file|in.wav hard-link.wav"
    "1|it is a folder|in.wav folder"
    "1|it is a folder|in.wav folder.wav"
    "1|cannot tell the format of 'kept.mp3' from its extension '.mp3'|in.wav kept.mp3"
    "1|cannot tell the format of 'out'|in.wav out"
    "1|--screenshot writes PNG|--screenshot editor.jpg"
    "2|--tail wants seconds from 0 to 3600 or auto, not '3601'|--tail 3601 in.wav kept.wav"
    "2|--tail wants seconds from 0 to 3600 or auto, not '1e9'|--tail 1e9 in.wav kept.wav"
    "2|--tail wants seconds from 0 to 3600 or auto, not 'abc'|--tail abc in.wav kept.wav"
    "2|--block wants a whole number of frames from 1 to 65536, not '1e400'|--block 1e400 in.wav kept.wav"
    "2|-b wants 16, 24 or 32 bits, not '8'|-b 8 in.wav kept.wav"
    "2|--list takes no files|--list in.wav kept.wav"
    "1|Rate is 0 to 10 Hz, not 11|--set Rate=11 in.wav kept.wav"
    "1|Delay is 0.1 to 20 ms, not 0.05|--set Delay=0.05ms in.wav kept.wav"
    "1|Delay is in ms, not Hz|--set Delay=7Hz in.wav kept.wav"
    "1|Shape is one of Sin, Tri, not 'Saw'|--set Shape=Saw in.wav kept.wav"
    "1|cannot read 'missing.fxp': no such file|--preset missing.fxp in.wav kept.wav"
    "1|cannot read 'folder': it is a folder|folder kept.wav"
    "1|FLAC holds no floating-point samples|-e float in.wav kept.flac"
    "1|Ogg Vorbis has no sample size|-b 16 in.wav kept.ogg"
  )
  for c in "${cases[@]}"; do
    IFS='|' read -r code message args <<<"$c"
    snapshot >before.snapshot
    # shellcheck disable=SC2086 # the arguments are words
    run --plugin "$ZARVEX_MODULE" $args
    snapshot >after.snapshot
    [ "$rc" = "$code" ] || fail "$args: exit $rc, not $code ($err)"
    case $err in *"$message"*) ;; *) fail "$args: message '$err' lacks '$message'" ;; esac
    [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "$args: more than one line: $err"
    [ -z "$out" ] || fail "$args: wrote to standard output: $out"
    cmp -s before.snapshot after.snapshot || fail "$args: files changed: $(diff before.snapshot after.snapshot | tr '\n' ' ')"
  done
  ;;

rights)
  # As root every file is writable: check as an unprivileged user.
  need sox
  need runuser
  [ "$(id -u)" = 0 ] || { echo "SKIP: needs root to act as another user"; exit 77; }
  id nobody >/dev/null 2>&1 || { echo "SKIP: no user nobody"; exit 77; }
  # Somewhere nobody can reach, whatever the modes of the folders above.
  shared=$(mktemp -d /tmp/zarvex-rights.XXXXXX)
  trap 'rm -rf "$shared"' EXIT
  chmod 0755 "$shared"
  cp "$render" "$shared/zarvex-render"
  cp "$FAKE_MODULE" "$shared/fake.so"
  make_input "$shared/in.wav"
  mkdir -m 0777 "$shared/open" && mkdir -m 0755 "$shared/closed"
  cp "$shared/in.wav" "$shared/open/read-only.wav" && chmod 0444 "$shared/open/read-only.wav"
  cases=(
    "open/read-only.wav|permission denied"
    "closed/new.wav|permission denied in folder"
  )
  for c in "${cases[@]}"; do
    IFS='|' read -r target message <<<"$c"
    before=$(cd "$shared" && snapshot)
    set +e
    err=$(runuser -u nobody -- "$shared/zarvex-render" --plugin "$shared/fake.so" "$shared/in.wav" "$shared/$target" 2>&1 >/dev/null)
    rc=$?
    set -e
    after=$(cd "$shared" && snapshot)
    [ "$rc" = 1 ] || fail "$target: exit $rc ($err)"
    case $err in *"$message"*) ;; *) fail "$target: '$err' lacks '$message'" ;; esac
    [ "$before" = "$after" ] || fail "$target: files changed"
  done
  # A preset nobody may read says so.
  printf 'x' >"$shared/secret.fxp" && chmod 0600 "$shared/secret.fxp"
  set +e
  err=$(runuser -u nobody -- "$shared/zarvex-render" --plugin "$shared/fake.so" --preset "$shared/secret.fxp" --list 2>&1 >/dev/null)
  set -e
  case $err in *"Permission denied"* | *"permission denied"*) ;; *) fail "unreadable preset: '$err'" ;; esac
  ;;

replace)
  need sox
  make_input in.wav
  # A replaced output keeps its mode; a link stays a link and its target is replaced.
  echo earlier >mode.wav && chmod 0640 mode.wav
  run --plugin "$FAKE_MODULE" in.wav mode.wav
  [ "$rc" = 0 ] || fail "mode: exit $rc ($err)"
  [ "$(stat -c %a mode.wav)" = 640 ] || fail "mode: $(stat -c %a mode.wav), not 640"
  [ "$(frames mode.wav)" = 24000 ] || fail "mode: not the render"
  mkdir real && echo earlier >real/target.wav
  ln -s real/target.wav link.wav
  run --plugin "$FAKE_MODULE" in.wav link.wav
  [ "$rc" = 0 ] || fail "link: exit $rc ($err)"
  [ -L link.wav ] && [ "$(readlink link.wav)" = real/target.wav ] || fail "link: no longer the same link"
  [ "$(frames real/target.wav)" = 24000 ] || fail "link: target not rendered"
  [ -z "$(find . -name '*.partial')" ] || fail "a partial file is left"
  ;;

signals)
  need sox
  sox -n -r 48000 -c 1 -b 16 in.wav synth 0.1 sine 440 2>/dev/null
  # signal | exit code
  for c in INT:130 TERM:143 HUP:129; do
    signal=${c%%:*}
    code=${c##*:}
    rm -f out.wav
    "$render" --plugin "$FAKE_MODULE" --tail 3600 in.wav out.wav 2>/dev/null &
    pid=$!
    for _ in $(seq 200); do
      [ -e out.wav.partial ] && break
      sleep 0.05
    done
    [ -e out.wav.partial ] || fail "$signal: no partial file while rendering"
    kill -s "$signal" "$pid"
    set +e
    wait "$pid"
    rc=$?
    set -e
    [ "$rc" = "$code" ] || fail "$signal: exit $rc, not $code"
    [ ! -e out.wav.partial ] && [ ! -e out.wav ] || fail "$signal: left $(ls)"
  done
  ;;

pipes)
  need sox
  make_input in.wav
  # A streamed header: lengths of 0 and of 0xFFFFFFFF; the data runs 3 s (24000 frames).
  for length in '\x00\x00\x00\x00' '\xff\xff\xff\xff'; do
    { head -c 4 in.wav; printf "$length"; head -c 40 in.wav | tail -c 32; printf "$length"; tail -c +45 in.wav; } >streamed.wav
    set +e
    cat streamed.wav | "$render" --plugin "$FAKE_MODULE" --set Wet=0 - out.wav 2>err.txt
    rc=$?
    set -e
    [ "$rc" = 0 ] || fail "stdin $length: exit $rc ($(cat err.txt))"
    [ "$(frames out.wav)" = 24000 ] || fail "stdin $length: $(frames out.wav) frames, not 24000"
    [ "$(samples_md5 out.wav)" = "$(samples_md5 in.wav)" ] || fail "stdin $length: other samples than the input"
  done
  # To standard output: a WAV stream sox reads from a pipe, the same samples as the file.
  run --plugin "$ZARVEX_MODULE" in.wav file.wav
  set +e
  "$render" --plugin "$ZARVEX_MODULE" -v in.wav - 2>err.txt | sox -V1 - piped.wav
  codes="${PIPESTATUS[*]}"
  set -e
  [ "$codes" = "0 0" ] || fail "stdout: exits $codes ($(cat err.txt))"
  grep -q 'layout stereo, program 0' err.txt || fail "stdout: -v said '$(cat err.txt)' on standard error"
  [ ! -e ./- ] || fail "stdout: a file named - appeared"
  [ "$(samples_md5 piped.wav)" = "$(samples_md5 file.wav)" ] || fail "stdout: other samples than the file"
  # 16-bit through the pipe reads back like the 16-bit file.
  run --plugin "$ZARVEX_MODULE" -b 16 in.wav file16.wav
  "$render" --plugin "$ZARVEX_MODULE" -b 16 in.wav - 2>/dev/null >stream16.wav
  [ "$(head -c 4 stream16.wav)" = RIFF ] || fail "stdout: no RIFF"
  sox -V1 - piped16.wav <stream16.wav
  [ "$(samples_md5 piped16.wav)" = "$(samples_md5 file16.wav)" ] || fail "stdout 16-bit: other samples than the file"
  # 6 channels on the pipe carry the 5.1 mask.
  make_input six.wav 6 1
  "$render" --plugin "$ZARVEX_MODULE" six.wav - 2>/dev/null >six-stream.wav
  [ "$(channel_mask six-stream.wav)" = 0000003f ] || fail "stdout 6 channels: mask '$(channel_mask six-stream.wav)'"
  ;;

formats)
  need sox
  make_input in.wav
  # name | options | soxi type | soxi encoding | bits
  cases=(
    "out.wav||wav|Floating Point PCM|32"
    "out.WAV||wav|Floating Point PCM|32"
    "out.w64||w64|Floating Point PCM|32"
    "out.aif||aifc|Floating Point PCM|32"
    "out.aiff||aifc|Floating Point PCM|32"
    "out.caf||caf|Floating Point PCM|32"
    "out.flac||flac|FLAC|24"
    "out.ogg||vorbis|Vorbis|0"
    "s16.wav|-b 16|wav|Signed Integer PCM|16"
    "s24.wav|-b 24|wav|Signed Integer PCM|24"
    "s32.wav|-b 32 -e signed|wav|Signed Integer PCM|32"
    "s24.aiff|-e signed|aiff|Signed Integer PCM|24"
    "s16.flac|--bits 16|flac|FLAC|16"
    "f32.caf|--encoding float|caf|Floating Point PCM|32"
  )
  for c in "${cases[@]}"; do
    IFS='|' read -r name options type encoding bits <<<"$c"
    # shellcheck disable=SC2086
    run --plugin "$FAKE_MODULE" --tail 0 $options in.wav "$name"
    [ "$rc" = 0 ] || { fail "$name: exit $rc ($err)"; continue; }
    [ "$(soxi -t "$name" 2>/dev/null)" = "$type" ] || fail "$name: type $(soxi -t "$name" 2>/dev/null), not $type"
    [ "$(soxi -e "$name" 2>/dev/null)" = "$encoding" ] || fail "$name: encoding $(soxi -e "$name" 2>/dev/null)"
    [ "$(soxi -b "$name" 2>/dev/null)" = "$bits" ] || fail "$name: $(soxi -b "$name" 2>/dev/null) bits, not $bits"
    [ "$(frames "$name")" = 24000 ] || fail "$name: $(frames "$name") frames"
  done
  run --plugin "$FAKE_MODULE" in.wav out.rf64
  [ "$(head -c 4 out.rf64)" = RF64 ] || fail ".rf64 is not RF64"
  # Equal renders give equal files, also a second later (no time stamps; Vorbis
  # streams carry a random serial number and are left out).
  for e in wav rf64 w64 aiff flac caf; do run --plugin "$FAKE_MODULE" in.wav "first.$e"; done
  sleep 1.1
  for e in wav rf64 w64 aiff flac caf; do
    run --plugin "$FAKE_MODULE" in.wav "second.$e"
    cmp -s "first.$e" "second.$e" || fail ".$e: two renders differ: $(cmp "first.$e" "second.$e")"
  done
  # A small .wav is plain RIFF.
  [ "$(head -c 4 out.wav)" = RIFF ] || fail "small .wav is not RIFF"
  # Channel masks: 6 channels are 5.1, a stereo file named stereo.
  make_input six.wav 6 1
  run --plugin "$ZARVEX_MODULE" six.wav six-out.wav
  [ "$(channel_mask six-out.wav)" = 0000003f ] || fail "6 channels: mask '$(channel_mask six-out.wav)'"
  run --plugin "$ZARVEX_MODULE" --layout stereo in.wav stereo-out.wav
  [ "$(channel_mask stereo-out.wav)" = 00000003 ] || fail "stereo: mask '$(channel_mask stereo-out.wav)'"
  # --layout auto reads the input's mask back: the 5.1 output sends 5.1 again.
  run --plugin "$ZARVEX_MODULE" -v six-out.wav again.wav
  case $err in *"layout 5.1"*) ;; *) fail "auto layout from the mask: $err" ;; esac
  run --plugin "$ZARVEX_MODULE" -v --layout none six-out.wav again.wav
  case $err in *"layout none"*) ;; *) fail "--layout none: $err" ;; esac
  ;;

dither)
  need sox
  # A level of 0.3 of a 16-bit step: rounding alone gives silence, TPDF dither
  # a spread of steps whose mean is the level.
  sox -n -r 8000 -c 1 -e float -b 32 dc.wav synth 1 sine 0 dcshift 0.0000091553 2>/dev/null
  run --plugin "$FAKE_MODULE" --set Wet=0 --tail 0 -b 16 dc.wav out16.wav
  [ "$rc" = 0 ] || fail "exit $rc ($err)"
  values=$(sox -V1 out16.wav -t s16 - | od -An -td2 -v | tr -s ' ' '\n' | grep -v '^$')
  distinct=$(printf '%s\n' "$values" | sort -u | wc -l)
  mean=$(printf '%s\n' "$values" | awk '{ s += $1 } END { printf "%.3f", s / NR }')
  [ "$distinct" -ge 3 ] || fail "16-bit: $distinct distinct values: no dither"
  awk -v m="$mean" 'BEGIN { exit !(m > 0.2 && m < 0.4) }' || fail "16-bit: mean $mean steps, not about 0.3"
  # Floats are not dithered.
  run --plugin "$FAKE_MODULE" --set Wet=0 --tail 0 dc.wav out32.wav
  [ "$(samples_md5 out32.wav)" = "$(samples_md5 dc.wav)" ] || fail "float output changed the samples"
  ;;

input)
  need sox
  make_input in.wav
  # A file cut short renders what is there and says so.
  head -c 30044 in.wav >cut.wav
  run --plugin "$FAKE_MODULE" --tail 0 cut.wav out.wav
  [ "$rc" = 0 ] || fail "cut: exit $rc ($err)"
  case $err in *"input ends early: 7500 of 24000 frames"*) ;; *) fail "cut: '$err'" ;; esac
  [ "$(frames out.wav)" = 7500 ] || fail "cut: $(frames out.wav) frames"
  # --tail auto keeps the flanger's decay, and ends once it has died away.
  run --plugin "$ZARVEX_MODULE" in.wav auto.wav
  n=$(frames auto.wav)
  [ "$n" -gt 24000 ] && [ "$n" -lt $((24000 + 60 * 8000)) ] || fail "auto tail: $n frames"
  run --plugin "$ZARVEX_MODULE" --tail 0 in.wav none.wav
  [ "$(frames none.wav)" = 24000 ] || fail "--tail 0: $(frames none.wav) frames"
  run --plugin "$ZARVEX_MODULE" --tail 0.5 in.wav half.wav
  [ "$(frames half.wav)" = 28000 ] || fail "--tail 0.5: $(frames half.wav) frames"
  ;;

options)
  run --version
  [ "$rc" = 0 ] && [[ $out =~ ^zarvex-render\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version: '$out'"
  # The last of a repeated option counts.
  run --plugin "$FAKE_MODULE" --program first --program third --layout stereo --layout none -v --list
  case $err in *"layout none, program 2 (third)"*) ;; *) fail "repeated options: '$err'" ;; esac
  # --list: range, unit, step, default; each program's values in full.
  run --plugin "$ZARVEX_MODULE" --list
  for want in "0 to 10 Hz" "step 0.01" "default 0.15 Hz" "0.1 to 20 ms" "step 0.5" "Sin | Tri" "default 79.5 %" \
    "classic flanger   Shape=Sin  Rate=0.15  Depth=70  Wet=68  Feedback=79.5  Delay=3.1"; do
    case $out in *"$want"*) ;; *) fail "--list lacks '$want'" ;; esac
  done
  # Choices by name and units after the number reach the plug-in.
  for set in "Shape=tri|Shape Tri" "Delay=7ms|Delay 7 ms" "Delay=7 ms|Delay 7 ms" "Rate=0.5Hz|Rate 0.5 Hz" \
    "Wet=40%|Wet 40 %" "Feedback=12,5|Feedback 12.5 %"; do
    IFS='|' read -r value said <<<"$set"
    run --plugin "$ZARVEX_MODULE" -v --set "$value" --list
    case $err in *"$said"*) ;; *) fail "--set $value: '$err'" ;; esac
  done
  ;;

install)
  # cmake --install puts exactly the module and zarvex-render in place.
  DESTDIR=$scratch/root cmake --install "$ZARVEX_BUILD" --prefix /usr >/dev/null
  found=$(cd root && find . -type f -o -type l | sort | tr '\n' ' ')
  [ "$found" = "./usr/bin/zarvex-render ./usr/lib/vst/Zarvex.so " ] || fail "installed: $found"
  # The installed program finds the module in ../lib/vst, with nothing else around.
  set +e
  out=$(env -u ZARVEX_PLUGIN -u VST_PATH HOME=/nonexistent "$scratch/root/usr/bin/zarvex-render" --list 2>&1)
  set -e
  case $out in *"classic flanger"*) ;; *) fail "installed program without the module: $out" ;; esac
  # Alone in a folder, it finds the module along VST_PATH.
  mkdir -p alone modules
  cp "$scratch/root/usr/bin/zarvex-render" alone/
  cp "$scratch/root/usr/lib/vst/Zarvex.so" modules/
  set +e
  out=$(env -u ZARVEX_PLUGIN HOME=/nonexistent VST_PATH="$scratch/none:$scratch/modules" alone/zarvex-render -v --list 2>&1)
  set -e
  case $out in *"classic flanger"*) ;; *) fail "VST_PATH: $out" ;; esac
  ;;

package)
  # Two runs give the same archives; entries are owned by 0/0, dated from the last
  # commit, and the Debian package puts the two files where they belong.
  need dpkg-shlibdeps
  need git
  source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
  git -C "$source" rev-parse HEAD >/dev/null 2>&1 || { echo "SKIP: not a git checkout"; exit 77; }
  epoch=$(git -C "$source" log -1 --format=%ct)
  for n in 1 2; do
    DIST=$scratch/dist$n "$source/scripts/package.sh" "$ZARVEX_BUILD" "$scratch/no-windows-build" >/dev/null
  done
  for f in dist1/*; do
    cmp -s "$f" "dist2/${f#dist1/}" || fail "$(basename "$f") differs between two runs"
  done
  tarball=$(ls dist1/*.tar.gz)
  listing=$(tar -tvzf "$tarball" --numeric-owner)
  [ -z "$(printf '%s\n' "$listing" | awk '$2 != "0/0"')" ] || fail "tar entries not owned by 0/0"
  for want in README.md LICENSE editor.png Zarvex.so zarvex-render; do
    case $listing in *"/$want"*) ;; *) fail "the archive lacks $want" ;; esac
  done
  stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M')
  [ -z "$(printf '%s\n' "$listing" | grep -v "$stamp")" ] || fail "tar entries not dated $stamp"
  deb=$(ls dist1/*.deb)
  contents=$(dpkg-deb -c "$deb")
  [ -z "$(printf '%s\n' "$contents" | awk '$2 != "root/root"')" ] || fail "deb entries not owned by root"
  for want in ./usr/bin/zarvex-render ./usr/lib/vst/Zarvex.so ./usr/share/doc/zarvex/copyright; do
    case $contents in *" $want"*) ;; *) fail "the package lacks $want" ;; esac
  done
  case $(dpkg-deb -f "$deb" Depends) in *libsndfile1*) ;; *) fail "Depends: $(dpkg-deb -f "$deb" Depends)" ;; esac
  ;;

rf64)
  # Over 4 GiB a .wav is RF64 with the full length.
  need sox
  free=$(df -Pk . | awk 'NR == 2 { print $4 }')
  [ "$free" -gt $((9 * 1024 * 1024)) ] || { echo "SKIP: less than 9 GiB free"; exit 77; }
  sox -n -r 300000 -c 1 -b 16 in.wav synth 0.1 sine 440 2>/dev/null
  run --plugin "$FAKE_MODULE" --tail 3600 in.wav big.wav
  [ "$rc" = 0 ] || fail "exit $rc ($err)"
  [ "$(head -c 4 big.wav)" = RF64 ] || fail "not RF64: $(head -c 4 big.wav)"
  [ "$(frames big.wav)" = $((300000 * 36001 / 10)) ] || fail "$(frames big.wav) frames"
  rm -f big.wav
  ;;

*)
  echo "unknown group $group" >&2
  exit 2
  ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$group: $failures failures" >&2
  exit 1
fi
rm -rf "$scratch"
echo "$group: passed"
