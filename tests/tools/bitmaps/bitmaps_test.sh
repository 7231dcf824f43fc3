#!/usr/bin/env bash
# zarvex-bitmaps draws exactly the committed bitmaps at every scale, each of
# round(size x scale) pixels: the module's larger drawings come from the same
# shapes as the 100 % ones and nobody edited or resampled a file by hand.
#   bitmaps_test.sh ZARVEX-BITMAPS RESOURCES-FOLDER
set -euo pipefail
tool=$1
resources=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$tool" "$out"

# width and height of a PNG from its header
size_of() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%d %d", $3 * 256 + $4, $7 * 256 + $8 }'; }

status=0
# name, width and height at 100 % (the knob: one frame of 91)
for entry in "background 189 250 1" "knob 49 49 91" "field 42 12 1"; do
  read -r name width height frames <<<"$entry"
  for percent in 100 125 150 175 200; do
    file=$name.png
    [ "$percent" = 100 ] || file=$name-$percent.png
    if ! cmp -s "$out/$file" "$resources/$file"; then
      echo "FAIL: $file differs from what zarvex-bitmaps draws" >&2
      status=1
    fi
    expected=$(awk -v w="$width" -v h="$height" -v f="$frames" -v p="$percent" \
      'function r(x) { return int(x + 0.5) } BEGIN { printf "%d %d", r(w * p / 100), r(h * p / 100) * f }')
    actual=$(size_of "$out/$file")
    if [ "$actual" != "$expected" ]; then
      echo "FAIL: $file is $actual pixels, not $expected" >&2
      status=1
    fi
  done
done
exit "$status"
