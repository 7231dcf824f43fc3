#!/usr/bin/env bash
# Installs Debian's Ardour (7.x), the real host the Linux module is tested in.
# Usage: scripts/install-ardour.sh
# Exits 0 when Ardour's headless tools are present afterwards, 1 otherwise; as root
# it installs without questions, otherwise it prints the one command to run.
set -euo pipefail

have_ardour() {
  command -v ardour7-lua >/dev/null 2>&1 && [ -x /usr/lib/ardour7/ardour-vst-scanner ]
}

if have_ardour; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Ardour is missing. Run as root:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends ardour" >&2
  exit 1
fi

if ! command -v apt-get >/dev/null 2>&1; then
  echo "Ardour is missing and this system has no apt-get." >&2
  exit 1
fi

echo "Installing: ardour"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq || true
if ! apt-get install -y -qq --no-install-recommends ardour </dev/null; then
  echo "The ardour package cannot be installed." >&2
  exit 1
fi
have_ardour
