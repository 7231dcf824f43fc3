#!/bin/bash
# Runs a Windows test program under Wine: wine-run.sh WINE PROGRAM [ARGUMENTS...].
# Under load Wine now and then fails to start a program at all: it ends with an
# error before the program has written a single byte. Only such a start is tried
# again, twice at most; a program that started keeps its output and its status.
wine=$1
shift
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  "$wine" "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$attempt" -eq 3 ]; then
    break
  fi
  echo "wine-run: Wine ended with status $status before the program wrote anything; starting it again" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
