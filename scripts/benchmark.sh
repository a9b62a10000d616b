#!/usr/bin/env bash
# Times the maintenance program and its news-log trim; every figure over
# several runs, shown as min / median / max.
#
# MAINTQZ on a 100-player sample game: a daily run (argument X) on a fresh
# copy of the game, then a per-play run (no argument) on the day it stamped.
# For each run: the wall time, the pauses the program prescribed in that
# same run (a library preloaded into it adds up every pause it asks for; the
# dice differ from run to run, so another run's count would not do), their
# ratio, the CPU time and peak memory of the process (the kernel's own
# accounting, in microseconds and KiB). The output goes to a log file, not a
# terminal.
#
# The trim: the daily run's cut of FRONTIER.QZ alone (qz-sample-game --trim),
# on logs of 1,000,000 and 10,000,000 lines, beside `wc -l`, `tail -n 100`
# and `rm` of the same file (the sum of the three), each on a fresh copy that
# has been synced to the disk, so both start from the same page cache.
#
# The flushes to disk and the renames of a first daily, a daily and a
# per-play run, and of QZCONFIG's new game, counted with strace when it is
# installed.
#
# A snapshot of a full game (the 100-player game after a daily run, its log
# trimmed, five maps), as the daily run takes it: wall time and bytes.
#
# QZVIEW: the CPU time of --json on the same game, and of --html (alone, and
# with both bulletins) on a full game, with the bytes the site takes.
#
#   scripts/benchmark.sh                      (build directory: build/)
#   QZ_BUILD_DIR=build-x scripts/benchmark.sh
#   QZ_BENCH_RUNS=5 QZ_BENCH_TRIM_LINES="1000000 10000000" scripts/benchmark.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${QZ_BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
runs="${QZ_BENCH_RUNS:-5}"
trim_lines="${QZ_BENCH_TRIM_LINES:-1000000 10000000}"

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target MAINTQZ QZCONFIG qz-sample-game >/dev/null

# The programs in build/bin/, the developer tool wherever the build puts it.
maint="$build/bin/MAINTQZ"
tool=""
for dir in "$build/tools" "$build/bin"; do
  if [ -x "$dir/qz-sample-game" ]; then tool="$dir/qz-sample-game"; break; fi
done
if [ -z "$tool" ]; then
  tool=$(find "$build" -type f -name qz-sample-game -perm -u+x | head -n 1)
fi
if [ -z "$tool" ]; then
  echo "benchmark: qz-sample-game was not built under $build" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qz-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cc="${CC:-cc}"
"$cc" -O2 -Wall -Wextra -Werror -o "$work/run_timed" scripts/bench/run_timed.c
"$cc" -O2 -Wall -Wextra -Werror -shared -fPIC -o "$work/pause_log.so" scripts/bench/pause_log.c

# min / median / max of the numbers on standard input, in the given format.
spread() {
  sort -g | awk -v f="$1" '{ v[NR] = $1 }
    END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf f " / " f " / " f, v[1], m, v[NR] }'
}

# One timed run of MAINTQZ in $work/run; appends its figures to $work/$label.
# Fields: wall (s), pauses (s), wall / pauses, pause count, CPU (ms), max RSS (KiB).
timed_maint() {
  local label=$1; shift
  local status=0
  (cd "$work/run" && QZ_PAUSE_LOG_FD=3 "$work/run_timed" "$work/t" --preload "$work/pause_log.so" \
      "$maint" "$@" </dev/null >"$work/$label.log" 2>&1 3>"$work/pauses") || status=$?
  if [ "$status" -ne 0 ]; then
    echo "benchmark: the $label run ended with status $status:" >&2
    cat "$work/$label.log" >&2
    exit 1
  fi
  read -r count pause_ms <"$work/pauses"
  read -r wall_ns user_us sys_us rss_kib _ <"$work/t"
  awk -v w="$wall_ns" -v p="$pause_ms" -v c="$count" -v u="$user_us" -v s="$sys_us" -v r="$rss_kib" \
    'BEGIN { printf "%.6f %.3f %.6f %d %.3f %d\n", w / 1e9, p / 1000, (w / 1e6) / p, c, (u + s) / 1000, r }' \
    >>"$work/$label"
}

"$tool" "$work/game" 100
: >"$work/per-play"
: >"$work/daily"
for ((i = 1; i <= runs; i++)); do
  rm -rf "$work/run"
  cp -a "$work/game" "$work/run"
  timed_maint daily X
  timed_maint per-play
done

column_of() { awk -v k="$2" '{ print $k }' "$work/$1"; }
row() {  # label, field, format
  printf '%-30s %-30s %-30s\n' "$1" "$(column_of per-play "$2" | spread "$3")" "$(column_of daily "$2" | spread "$3")"
}
echo "MAINTQZ on a 100-player game, $runs runs each (min / median / max)"
printf '%-30s %-30s %-30s\n' "" "per-play" "daily (X)"
row "wall time (s)" 1 "%.3f"
row "prescribed pauses (s)" 2 "%.3f"
row "wall / pauses" 3 "%.4f"
row "pauses asked for" 4 "%d"
row "CPU time, user + sys (ms)" 5 "%.1f"
row "peak memory, max RSS (KiB)" 6 "%d"
echo

# A news log of n lines as the game writes them: CR LF, up to 80 characters.
make_log() {
  awk -v n="$1" 'BEGIN {
    split("RUSTY VANCE,KIRA DOLAN,OX MERRICK,TESS HALVER,JAX TORRENT,LENA QUILL,BRICK MOSS", who, ",")
    split("found a thumper on level,was robbed by the Hydrites of,walked into a cyclone on level,was kidnapped by the Hydrites from level", did, ",")
    for (i = 1; i <= n; i++)
      printf "     %s %s %d\r\n", who[i % 7 + 1], did[int(i / 7) % 4 + 1], i % 5000
  }' >"$2"
}

time_of() { read -r wall_ns _ <"$work/t"; echo "$wall_ns"; }

echo "News-log trim, $runs runs each (min / median / max)"
printf '%-11s %-9s %-30s %-30s %s\n' "lines" "MB" "trim (ms)" "wc -l + tail -n 100 + rm (ms)" "trim / coreutils"
mkdir -p "$work/trim"
for n in $trim_lines; do
  make_log "$n" "$work/log"
  : >"$work/trim-$n"
  for ((i = 1; i <= runs; i++)); do
    cp "$work/log" "$work/trim/FRONTIER.QZ"
    sync "$work/trim/FRONTIER.QZ"
    "$work/run_timed" "$work/t" "$tool" --trim "$work/trim" >"$work/trim.out"
    ours=$(time_of)
    read -r found _ <"$work/trim.out"
    if [ "$found" != "$n" ]; then
      echo "benchmark: the trim found $found lines in a log of $n" >&2
      exit 1
    fi

    cp "$work/log" "$work/copy.log"
    sync "$work/copy.log"
    "$work/run_timed" "$work/t" wc -l "$work/copy.log" >/dev/null
    theirs=$(time_of)
    "$work/run_timed" "$work/t" tail -n 100 "$work/copy.log" >"$work/tail.out"
    theirs=$((theirs + $(time_of)))
    "$work/run_timed" "$work/t" rm "$work/copy.log"
    theirs=$((theirs + $(time_of)))
    # With lines of at most 80 characters, the trim keeps what tail keeps.
    if ! cmp -s "$work/trim/FRONTIER.QZ" "$work/tail.out"; then
      echo "benchmark: the trimmed log differs from tail -n 100 of the same log" >&2
      exit 1
    fi
    echo "$ours $theirs" >>"$work/trim-$n"
  done
  printf '%-11s %-9s %-30s %-30s %s\n' "$n" "$(du -m --apparent-size "$work/log" | cut -f1)" \
    "$(awk '{ print $1 / 1e6 }' "$work/trim-$n" | spread "%.1f")" \
    "$(awk '{ print $2 / 1e6 }' "$work/trim-$n" | spread "%.1f")" \
    "$(awk '{ print $1 / $2 }' "$work/trim-$n" | spread "%.2f")"
  rm -f "$work/log"
done

# Flushes to the disk and renames, counted apart from the timings above
# (strace slows a run down): how many fsync and fdatasync calls a run makes,
# the time they take, and how many renames, on a fresh copy of the game: its
# first daily run (which makes SHIP.QZ), a daily run of a game that has one
# (argument X), a per-play run, and QZCONFIG's new game (a first save in an
# empty directory, which makes every data file). Skipped when strace is not
# installed.
if command -v strace >/dev/null 2>&1; then
  cp -a "$work/game" "$work/flush"
  mkdir -p "$work/newgame"
  counted() {
    local label=$1 dir=$2 input=$3; shift 3
    if ! (cd "$dir" && strace -f -T -e trace=fsync,fdatasync,rename,renameat,renameat2 \
            -o "$work/$label.strace" "$@" <"$input" >"$work/$label.flush.log" 2>&1); then
      echo "benchmark: the $label run under strace failed:" >&2
      cat "$work/$label.flush.log" >&2
      exit 1
    fi
    awk '/ f(data)?sync\(/ { n++; t = $NF; gsub(/[<>]/, "", t); s += t }
         / rename(at2?)?\(/ { r++ }
         END { printf "%12d %12.4f %12d", n, s, r }' "$work/$label.strace"
  }
  printf '\x1b[A\rYSECRET\rSECRET\r' >"$work/newgame.keys"
  flush_first=$(counted first-daily "$work/flush" /dev/null "$maint" X)
  flush_daily=$(counted daily "$work/flush" /dev/null "$maint" X)
  flush_play=$(counted per-play "$work/flush" /dev/null "$maint")
  flush_new=$(counted new-game "$work/newgame" "$work/newgame.keys" "$build/bin/QZCONFIG")
  printf '\n%-34s %12s %12s %12s\n' "flushes to disk, renames" "flushes" "time (s)" "renames"
  printf '%-34s %s\n' "MAINTQZ first daily run" "$flush_first"
  printf '%-34s %s\n' "MAINTQZ daily run (X)" "$flush_daily"
  printf '%-34s %s\n' "MAINTQZ per-play run" "$flush_play"
  printf '%-34s %s\n' "QZCONFIG new game (first save)" "$flush_new"
else
  echo "benchmark: strace is not installed; the flushes to disk are not counted" >&2
fi

# QZVIEW --json on the same 100-player sample game: the CPU time of the
# process (the goal is under 10 ms) and the size of the document.
cmake --build "$build" --target QZVIEW >/dev/null
: >"$work/view"
for ((i = 1; i <= runs * 4; i++)); do
  (cd "$work/game" && "$work/run_timed" "$work/t" "$build/bin/QZVIEW" --json >"$work/view.json")
  read -r _ user_us sys_us _ <"$work/t"
  awk -v u="$user_us" -v s="$sys_us" 'BEGIN { printf "%.3f\n", (u + s) / 1000 }' >>"$work/view"
done
printf '\n%-30s %s\n' "QZVIEW --json, 100 players" "$((runs * 4)) runs (min / median / max)"
printf '%-30s %s\n' "CPU time, user + sys (ms)" "$(spread "%.2f" <"$work/view")"
printf '%-30s %s\n' "output (bytes)" "$(wc -c <"$work/view.json")"

# QZVIEW --html and --bulletin on a full game: the 100-player sample after a
# daily run (so the cyclones stand on the maps) with a news log of 120 lines
# (the site shows the last 100). The CPU time of the process for the whole
# site (the goal is under 20 ms) and the bytes it writes (under 1 MB), then
# the same for the site and both bulletins in one run.
cp -a "$work/game" "$work/full"
(cd "$work/full" && "$maint" X </dev/null >/dev/null 2>&1)
make_log 120 "$work/full/FRONTIER.QZ"
: >"$work/html"
: >"$work/publish"
for ((i = 1; i <= runs * 4; i++)); do
  (cd "$work/full" && "$work/run_timed" "$work/t" "$build/bin/QZVIEW" --html "$work/site")
  read -r _ user_us sys_us _ <"$work/t"
  awk -v u="$user_us" -v s="$sys_us" 'BEGIN { printf "%.3f\n", (u + s) / 1000 }' >>"$work/html"
  (cd "$work/full" && "$work/run_timed" "$work/t" "$build/bin/QZVIEW" --html "$work/site" \
    --bulletin "$work/KRATH.ANS" --bulletin "$work/KRATH.ASC")
  read -r _ user_us sys_us _ <"$work/t"
  awk -v u="$user_us" -v s="$sys_us" 'BEGIN { printf "%.3f\n", (u + s) / 1000 }' >>"$work/publish"
done
site_bytes=$(find "$work/site" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
printf '\n%-30s %s\n' "QZVIEW --html, full game" "$((runs * 4)) runs (min / median / max)"
printf '%-30s %s\n' "CPU time, user + sys (ms)" "$(spread "%.2f" <"$work/html")"
printf '%-30s %s in %s files\n' "site (bytes)" "$site_bytes" "$(find "$work/site" -type f | wc -l)"
printf '%-30s %s\n' "with both bulletins (ms)" "$(spread "%.2f" <"$work/publish")"
printf '%-30s %s + %s\n' "bulletins .ANS + .ASC (bytes)" "$(wc -c <"$work/KRATH.ANS")" "$(wc -c <"$work/KRATH.ASC")"

# A snapshot of the full game as a daily run takes it (qz-sample-game
# --snapshot): the bytes it holds and its wall time, each on a fresh copy.
: >"$work/snap"
for ((i = 1; i <= runs; i++)); do
  rm -rf "$work/snaprun"
  cp -a "$work/full" "$work/snaprun"
  rm -rf "$work/snaprun/SNAPSHOTS"
  "$tool" --snapshot "$work/snaprun" >>"$work/snap"
done
printf '\n%-30s %s\n' "snapshot, full game" "$runs runs (min / median / max)"
printf '%-30s %s in %s files\n' "bytes" "$(awk '{ print $1 }' "$work/snap" | head -n 1)" "$(awk '{ print $2 }' "$work/snap" | head -n 1)"
printf '%-30s %s\n' "wall time (ms)" "$(awk '{ print $3 / 1000 }' "$work/snap" | spread "%.2f")"
