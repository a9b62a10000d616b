#!/usr/bin/env bash
# The Windows programs under wine write what the Linux programs write: for
# the same game and the same input, every file of the game directory, the
# output and the exit status are the same, byte for byte. Both sides run on
# the same frozen date and time (libfaketime preloaded into the program,
# and into wine's own process for a Windows one), so their dice, which
# reseed from the time of day, draw the same numbers.
#
#   bash tests/windows/same_as_linux.sh LINUX_BUILD WINDOWS_BUILD
#
# LINUX_BUILD holds bin/ (the programs) and tools/qz-sample-game; WINDOWS_BUILD
# holds bin/*.exe. Run beside a wine server (scripts/wine-session.sh, as
# scripts/test-windows.sh does). Run as root, both sides run as the ordinary
# user 65534. Ends with 0 when every run matched, 1 otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)

faketime=$(dpkg -L "libfaketime:$(dpkg --print-architecture)" 2>/dev/null |
           grep '/faketime/libfaketime.so.1$' | head -n 1 || true)
if [ -z "$faketime" ] || [ ! -r "$faketime" ]; then
  echo "same_as_linux: libfaketime is not installed (bash scripts/setup.sh installs it)" >&2
  exit 1
fi

# How a Windows program runs here: the wine session's command, as a list.
IFS=';' read -r -a emulator <<<"$(bash "$root/scripts/wine-session.sh" --command)"
wine64=${emulator[${#emulator[@]}-1]}
unset 'emulator[${#emulator[@]}-1]'
# The Linux programs as the same user, with the same right to read the
# build wherever it lies (scripts/wine-session.sh says why).
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups
           --inh-caps=+dac_read_search --ambient-caps=+dac_read_search)
fi

# libfaketime makes a little shared memory for each program it loads into,
# named after its process id, and removes it when that program ends the C
# library's way; wine's processes end without that. What the runs here leave
# is removed after each run, once no process of that id runs.
faketime_entries() {
  local e
  for e in /dev/shm/faketime_shm_* /dev/shm/sem.faketime_sem_*; do
    [ -e "$e" ] && echo "$e"
  done
  return 0
}
entries_at_start=$(faketime_entries)
remove_left_faketime_entries() {
  local e
  for e in $(faketime_entries); do
    grep -qxF "$e" <<<"$entries_at_start" && continue
    [ -d "/proc/${e##*_}" ] && continue
    rm -f "$e"
  done
  return 0
}

work=$(mktemp -d "${TMPDIR:-/tmp}/qz-same-as-linux.XXXXXX")
if [ -n "${QZ_KEEP_WORK:-}" ]; then
  echo "same_as_linux: the runs are kept in $work"
  trap remove_left_faketime_entries EXIT
else
  trap 'rm -rf "$work"; remove_left_faketime_entries' EXIT
fi
chmod 0755 "$work"
[ ${#as_user[@]} -gt 0 ] && chown 65534:65534 "$work"
failures=0

# run SIDE DIR WHEN KEYS PROGRAM [ARGUMENTS...]: runs one program in DIR on
# the frozen date WHEN, its input KEYS from a pipe (none: an empty input),
# its standard output and error into DIR.out, its status into DIR.status.
run() {
  local side=$1 dir=$2 when=$3 keys=$4 program=$5
  shift 5
  local clock=(/usr/bin/env TZ=UTC "LD_PRELOAD=$faketime" "FAKETIME=$when"
               FAKETIME_DONT_FAKE_MONOTONIC=1)
  local cmd
  if [ "$side" = linux ]; then
    cmd=("${as_user[@]}" "${clock[@]}" "$linux/bin/$program" "$@")
  else
    cmd=("${emulator[@]}" "${clock[@]:1}" "$wine64" "$windows/bin/$program.exe" "$@")
  fi
  local status tries=0 started ended
  while :; do
    started=$(date +%s%N)
    set +e
    (cd "$dir" && printf '%b' "$keys" | "${cmd[@]}" >"$dir.out" 2>&1)
    status=$?
    set -e
    ended=$(date +%s%N)
    # Wine now and then fails to start a program at all: it ends at once
    # with status 1, having written nothing (scripts/wine-run.sh). Every
    # program here writes something, so that is started once more, and said.
    if [ "$side" = windows ] && [ "$status" -eq 1 ] && [ ! -s "$dir.out" ] &&
       [ $(( (ended - started) / 1000000 )) -lt 2000 ] && [ "$tries" -lt 2 ]; then
      tries=$((tries + 1))
      echo "same_as_linux: wine did not start $program (status 1, no output); starting it again" >&2
      continue
    fi
    break
  done
  echo "$status" >"$dir.status"
  remove_left_faketime_entries
}

# compare WHAT: the two sides' directories, outputs and statuses.
compare() {
  local what=$1 l=$work/linux w=$work/windows problems=()
  cmp -s "$l.status" "$w.status" ||
    problems+=("exit status $(cat "$l.status") on Linux, $(cat "$w.status") on Windows")
  cmp -s "$l.out" "$w.out" || problems+=("the output differs: $(cmp "$l.out" "$w.out" 2>&1 || true)")
  # Every file, those in folders (the snapshots) included.
  local names
  names=$( (cd "$l" && find . -type f -printf '%P\n'; cd "$w" && find . -type f -printf '%P\n') | sort -u)
  local name count=0
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    count=$((count + 1))
    if [ ! -e "$l/$name" ] || [ ! -e "$w/$name" ]; then
      problems+=("$name is on one side only")
    elif ! cmp -s "$l/$name" "$w/$name"; then
      problems+=("$name differs: $(cmp "$l/$name" "$w/$name" 2>&1 || true)")
    fi
  done <<<"$names"
  if [ ${#problems[@]} -eq 0 ]; then
    echo "same: $what (status $(cat "$l.status"), $(wc -c <"$l.out") bytes of output, $count files)"
  else
    echo "DIFFERENT: $what" >&2
    printf '  %s\n' "${problems[@]}" >&2
    failures=$((failures + 1))
  fi
}

# fresh MAKER: both sides' game directories made anew, the same: MAKER DIR
# fills the Linux one, which is then copied.
fresh() {
  rm -rf "$work/linux" "$work/windows"
  mkdir "$work/linux"
  "$@" "$work/linux"
  cp -a "$work/linux" "$work/windows"
  [ ${#as_user[@]} -gt 0 ] && chown -R 65534:65534 "$work/linux" "$work/windows"
  return 0
}
both() {
  run linux "$work/linux" "$@"
  run windows "$work/windows" "$@"
}

# The sample game's players last played in the days before the date it is
# made on: the same frozen date as the runs'.
sample_game() {
  TZ=UTC LD_PRELOAD="$faketime" FAKETIME="1995-03-05 07:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$linux/tools/qz-sample-game" "$1" 8 >/dev/null
}
maps_only() {
  local m
  sample_game "$work/maps"
  for m in ZAVERUS.MP1 ZAVERUS.MP2 ZAVERUS.MP3 ZAVERUS.MP4 ZAVERUS.MP5 PRISON.MAP; do
    cp "$work/maps/$m" "$1/"
  done
  rm -rf "$work/maps"
}
game996() { "$linux/tools/qz-sample-game" --v996 "$1" >/dev/null; }
nothing() { :; }

# Every program's usage and version.
fresh nothing
for program in MAINTQZ QZCONFIG QZCONV QZVIEW QZPLAYER; do
  for flag in --help --version; do
    both "1995-03-05 07:30:00" "" "$program" "$flag"
    compare "$program $flag"
  done
done

# MAINTQZ: a first daily run of a sample game, a per-play run the same
# evening, the next day's run (daily, by the date), and a halt.
fresh sample_game
both "1995-03-05 08:00:00" "" MAINTQZ X
compare "MAINTQZ X, the first daily run of a sample game"
both "1995-03-05 20:00:00" "" MAINTQZ
compare "MAINTQZ, a per-play run after it"
both "1995-03-06 08:00:00" "" MAINTQZ
compare "MAINTQZ, the next day's run"
fresh nothing
both "1995-03-05 08:00:00" "" MAINTQZ
compare "MAINTQZ in an empty directory (halt 1)"

# QZCONFIG driven from a pipe: the first save beside the maps (every data
# file made), then a reset of that game.
save='\e[A\rYpw\rpw\r'
fresh maps_only
both "1995-03-05 09:00:00" "$save" QZCONFIG
compare "QZCONFIG, the first save of a new game"
reset='\e[B\e[B\e[B\e[B\e[B\e[B\e[B\e[B\e[B\r\e\rYpw\rpw\r'
both "1995-03-06 09:00:00" "$reset" QZCONFIG
compare "QZCONFIG, a reset of that game"

# QZCONV on a game of version .996, then again on the converted game.
fresh game996
both "1995-03-05 10:00:00" "" QZCONV
compare "QZCONV on a .996 game"
both "1995-03-05 10:05:00" "" QZCONV
compare "QZCONV on the converted game"

# QZVIEW's plain text, JSON and check of a game after a daily run.
fresh sample_game
both "1995-03-05 08:00:00" "" MAINTQZ X
for args in "" "--json" "--check"; do
  # shellcheck disable=SC2086  # the arguments are words
  both "1995-03-05 12:00:00" "" QZVIEW $args
  compare "QZVIEW $args"
done

# QZPLAYER's edits of a sample game one after the other (the change lines'
# time stamps included), a refusal, and the player shown after them.
fresh sample_game
both "1995-03-05 13:00:00" "" QZPLAYER set 2 BankBalance 50000 Weapon1 z-tempest
compare "QZPLAYER set"
both "1995-03-05 13:01:00" "sesame\n" QZPLAYER password 2 --stdin
compare "QZPLAYER password --stdin"
both "1995-03-05 13:02:00" "" QZPLAYER delete 3
compare "QZPLAYER delete"
both "1995-03-05 13:03:00" "" QZPLAYER cleanup --absent 3
compare "QZPLAYER cleanup"
both "1995-03-05 13:04:00" "" QZPLAYER set 2 Level 256
compare "QZPLAYER set, refused"
for args in "show 2" "show 2 --json"; do
  # shellcheck disable=SC2086  # the arguments are words
  both "1995-03-05 13:05:00" "" QZPLAYER $args
  compare "QZPLAYER $args"
done

if [ "$failures" -gt 0 ]; then
  echo "same_as_linux: $failures of the runs above differ between Linux and Windows" >&2
  exit 1
fi
