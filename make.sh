#!/bin/sh
# ./make.sh TARGET...: make, on a machine that may not have it yet. A fresh
# Debian 12 has no make; as root this installs it, then hands over to the
# Makefile, which installs everything else it needs.
set -eu
cd "$(dirname "$0")"
if ! command -v make >/dev/null 2>&1; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "make.sh: make is missing. Run as root: apt-get update && apt-get install -y make" >&2
    exit 1
  fi
  echo "make.sh: installing make"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends make </dev/null
fi
exec make "$@"
