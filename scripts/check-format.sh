#!/usr/bin/env bash
# Checks that every C++ file of the project is formatted as .clang-format says.
#   scripts/check-format.sh        lists the files that differ; fails when one does
#   scripts/check-format.sh --fix  formats them in place
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.inl')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One clang-format a file, side by side; each prints the name of a file that differs.
mapfile -t differ < <(printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -n 8 sh -c 'for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh | sort)
if [ ${#differ[@]} -ne 0 ]; then
  echo "check-format: these files differ from .clang-format (scripts/check-format.sh --fix formats them):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
