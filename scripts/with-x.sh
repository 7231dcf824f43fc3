#!/usr/bin/env bash
# Runs a command with one X server for all its window tests: the one DISPLAY names,
# else a private Xvfb for the whole run (servers started side by side race for
# display numbers). Without xvfb-run the tests start their own servers.
set -euo pipefail
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  # -noreset: the server would otherwise reset, refusing connections, each time its
  # last client leaves.
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$@"
fi
exec "$@"
