#!/usr/bin/env bash
# Writes the archives of a release into dist/:
#   zarvex-VERSION-linux-x86_64.tar.gz   module, zarvex-render, README, licence, editor picture
#   zarvex_VERSION_ARCH.deb              module in /usr/lib/vst, zarvex-render in /usr/bin
#   zarvex-VERSION-windows-x64.zip       Zarvex.dll, zarvex-render.exe (with the Windows build)
# Every entry is owned by 0/0 and dated from the last commit, so two runs on the
# same commit give the same bytes.
# Usage: scripts/package.sh [LINUX_BUILD] [WINDOWS_BUILD]   (default build, build-windows)
# Environment: DIST, the folder to write (default dist/, emptied first).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
linux=${1:-build}
windows=${2:-build-windows}
version=$(grep -o 'Zarvex VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
export SOURCE_DATE_EPOCH=$epoch TZ=UTC LC_ALL=C
dist=${DIST:-$root/dist}
stage=$dist/.stage
say() { echo "package: $*"; }

for f in "$linux/plugin/Zarvex.so" "$linux/tools/zarvex-render"; do
  [ -f "$f" ] || { echo "package: $f is missing (make build)" >&2; exit 1; }
done
rm -rf "$dist"
mkdir -p "$stage"

# Modes and times independent of the umask and of when the files were built.
normalise() { # FOLDER
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -exec chmod 0644 {} +
  find "$1" -type f \( -name zarvex-render -o -name '*.exe' \) -exec chmod 0755 {} +
  find "$1" -exec touch -h -d "@$epoch" {} +
}
docs() { # FOLDER
  cp docs/README-package.md "$1/README.md"
  cp LICENSE "$1/LICENSE"
  cp docs/editor.png "$1/editor.png"
}
tarball() { # FOLDER-IN-STAGE ARCHIVE
  tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
    --format=gnu -cf - "$1" | gzip -9 -n >"$2"
}

# Linux archive.
name=zarvex-$version-linux-x86_64
mkdir -p "$stage/$name"
cp "$linux/plugin/Zarvex.so" "$linux/tools/zarvex-render" "$stage/$name/"
docs "$stage/$name"
normalise "$stage/$name"
tarball "$name" "$dist/$name.tar.gz"

# Debian package.
arch=$(dpkg --print-architecture)
deb=$stage/deb
mkdir -p "$deb/DEBIAN" "$deb/usr/bin" "$deb/usr/lib/vst" "$deb/usr/share/doc/zarvex"
cp "$linux/tools/zarvex-render" "$deb/usr/bin/"
cp "$linux/plugin/Zarvex.so" "$deb/usr/lib/vst/"
docs "$deb/usr/share/doc/zarvex"
mv "$deb/usr/share/doc/zarvex/LICENSE" "$deb/usr/share/doc/zarvex/copyright"
# dpkg-shlibdeps reads the package's name from debian/control in its working folder.
shlib=$stage/shlibdeps
mkdir -p "$shlib/debian"
printf 'Source: zarvex\n\nPackage: zarvex\nArchitecture: any\n' >"$shlib/debian/control"
depends=$(cd "$shlib" && dpkg-shlibdeps -O -e"$deb/usr/bin/zarvex-render" -e"$deb/usr/lib/vst/Zarvex.so" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --exclude=DEBIAN "$deb" | cut -f1)
cat >"$deb/DEBIAN/control" <<EOF
Package: zarvex
Version: $version
Architecture: $arch
Maintainer: Zarvex developers <zarvex@localhost>
Installed-Size: $size
Depends: $depends
Section: sound
Priority: optional
Description: flanger plug-in (VST 2.4) for up to six channels, and zarvex-render
 Zarvex is a flanger for VST 2.4 hosts (Ardour, REAPER, Bitwig Studio, Carla):
 a swept short delay with feedback, sine or triangle, ten programs, an editor.
 The module is installed in /usr/lib/vst. zarvex-render renders audio files
 through it from the command line, as sox does.
EOF
normalise "$deb"
dpkg-deb --root-owner-group -Zxz --build "$deb" "$dist/zarvex_${version}_$arch.deb" >/dev/null

# Windows archive.
if [ -f "$windows/plugin/Zarvex.dll" ] && [ -f "$windows/tools/zarvex-render.exe" ]; then
  name=zarvex-$version-windows-x64
  mkdir -p "$stage/$name"
  cp "$windows/plugin/Zarvex.dll" "$windows/tools/zarvex-render.exe" "$stage/$name/"
  docs "$stage/$name"
  normalise "$stage/$name"
  # -X: no owner or extra time fields; the sorted list keeps the order fixed.
  (cd "$stage" && find "$name" -print | sort | zip -q -X -D "$dist/$name.zip" -@)
else
  say "no Windows build in $windows (make windows): no .zip"
fi

rm -rf "$stage"
ls -l "$dist"
