#!/usr/bin/env bash
# Times the maintenance program on a 100-player sample game: a per-play run
# (no arguments, after a daily run has stamped the day) and a daily run
# (argument X). Shows, side by side, the wall time, the sum of the pauses the
# program prescribes for that run (measured by running the same scenario
# in-process on a virtual clock), their ratio, the CPU time and the peak
# memory. The program's output goes to log files, not to a terminal.
#
#   scripts/benchmark.sh            (build directory: build/)
#   QZ_BUILD_DIR=build-x scripts/benchmark.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${QZ_BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

if [ ! -x /usr/bin/time ]; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null
  else
    echo "benchmark: /usr/bin/time is missing; install Debian's 'time' package" >&2
    exit 1
  fi
fi

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target MAINTQZ qz-sample-game >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/qz-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/tools/qz-sample-game" "$work/game" 100
cp -a "$work/game" "$work/run"

# One timed run in $work/run; fills the wall, cpu and rss variables.
timed() {
  local label=$1; shift
  local status=0
  (cd "$work/run" && /usr/bin/time -v -o "$work/$label.time" "$build/bin/MAINTQZ" "$@" \
      </dev/null >"$work/$label.log" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "benchmark: the $label run ended with status $status:" >&2
    cat "$work/$label.log" >&2
    exit 1
  fi
  local t="$work/$label.time"
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
           n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; printf "%.3f", s }' "$t")
  cpu=$(awk -F': ' '/User time/ {u = $2} /System time/ {s = $2} END {printf "%.3f", u + s}' "$t")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$t")
}

# The daily run first (the sample game has no SHIP.QZ), then a per-play run
# on the day it stamped.
pauses_daily=$("$build/tools/qz-sample-game" --pauses "$work/run" X)
timed daily X
wall_daily=$wall cpu_daily=$cpu rss_daily=$rss

pauses_play=$("$build/tools/qz-sample-game" --pauses "$work/run")
timed per-play
wall_play=$wall cpu_play=$cpu rss_play=$rss

ratio() { awk -v w="$1" -v p="$2" 'BEGIN { if (p > 0) printf "%.3f", w / (p / 1000); else print "-" }'; }
secs() { awk -v ms="$1" 'BEGIN { printf "%.3f", ms / 1000 }'; }

printf '%-34s %12s %12s\n' "MAINTQZ, 100 players" "per-play" "daily (X)"
printf '%-34s %12s %12s\n' "wall time (s)" "$wall_play" "$wall_daily"
printf '%-34s %12s %12s\n' "prescribed pauses (s)" "$(secs "$pauses_play")" "$(secs "$pauses_daily")"
printf '%-34s %12s %12s\n' "wall / pauses" "$(ratio "$wall_play" "$pauses_play")" "$(ratio "$wall_daily" "$pauses_daily")"
printf '%-34s %12s %12s\n' "CPU time, user + sys (s)" "$cpu_play" "$cpu_daily"
printf '%-34s %12s %12s\n' "peak memory, max RSS (KiB)" "$rss_play" "$rss_daily"
