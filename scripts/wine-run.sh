#!/usr/bin/env bash
# Runs one Windows program under wine, as scripts/wine-session.sh --command
# says, beside that session's server; ctest runs every Windows test this way
# (CMAKE_CROSSCOMPILING_EMULATOR).
#
#   bash scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]
#
# Now and then (about one run of the whole suite in seven, on a loaded
# machine) wine fails to start a program at all: it ends within milliseconds
# with status 1, having written nothing, not even a test program's first
# line. Such a start, and only such a start, is tried again, at most twice,
# and a line on standard error says so. The program's output is passed on
# once it has ended, standard error with standard output, in their order.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
IFS=';' read -r -a command <<<"$(bash "$here/wine-session.sh" --command)"

out=$(mktemp "${TMPDIR:-/tmp}/qz-wine-run.XXXXXX")
child=0
# shellcheck disable=SC2317  # run by the traps
stop() {
  [ "$child" -gt 0 ] && kill "$child" 2>/dev/null
  cat "$out"
  rm -f "$out"
  exit "$1"
}
trap 'stop 143' TERM
trap 'stop 130' INT

# The program's input is this script's, kept on descriptor 3: a command
# started in the background would otherwise read from /dev/null.
exec 3<&0
tries=0
while :; do
  started=$(date +%s%N)
  "${command[@]}" "$@" <&3 >"$out" 2>&1 &
  child=$!
  wait "$child"
  status=$?
  child=0
  elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
  if [ "$status" -eq 1 ] && [ ! -s "$out" ] && [ "$elapsed_ms" -lt 2000 ] && [ "$tries" -lt 2 ]; then
    tries=$((tries + 1))
    echo "wine-run: wine did not start $(basename "$1") (status 1 after $elapsed_ms ms, no output); starting it again" >&2
    continue
  fi
  break
done
cat "$out"
rm -f "$out"
exit "$status"
