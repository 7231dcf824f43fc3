#!/usr/bin/env bash
# Installs what `make bench` needs beyond the build: lilv to host LV2 plug-ins,
# and the two peer flangers it is compared with (MDA ThruZero from mda-lv2,
# Calf Flanger from calf-plugins). make test does not need them.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/install-deps.sh" liblilv-dev mda-lv2 calf-plugins
