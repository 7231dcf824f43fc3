#!/usr/bin/env bash
# Installs the Debian packages the Linux build, its tests and the demo need.
# Usage: scripts/install-deps.sh [--build-only] [extra package...]
#   --build-only   only what building the module and zarvex-render needs (make install)
# Does nothing when everything is present; as root it installs without questions,
# otherwise it prints the one command to run.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libpng-dev zlib1g-dev libexpat1-dev libsndfile1-dev libcli11-dev
  libx11-dev libxtst-dev
  libfreetype-dev fonts-dejavu-core
)
if [ "${1:-}" = "--build-only" ]; then
  shift
else
  # The tests, the benchmarks, the demo's spectrogram, the package test and the
  # format check.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth sox dpkg-dev zip clang-format)
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
