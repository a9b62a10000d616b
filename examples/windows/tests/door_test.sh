#!/usr/bin/env bash
# Runs the Windows door example under wine against a stand-in MAINTQZ that
# ends with the status it is told, and a stand-in game that notes its start:
# the game starts on status 0 only, with the door's arguments; on any other
# status (a halt, a run-time error, a crash) the caller gets one line (halt 26
# its own), the status is logged, and the door ends with that status; when the
# door cannot run (no game directory, no MAINTQZ) it ends with its own status,
# one no program ends with. Every line of the log begins with the date and
# time.
#
#   bash scripts/wine-session.sh bash examples/windows/tests/door_test.sh
#
# Needs the MinGW-w64 compiler and wine (QZ_WITH_WINDOWS=1 scripts/setup.sh);
# QZ_WINE, which wine-session.sh sets, is how a Windows program is run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${QZ_WINE:?run it through scripts/wine-session.sh}"
read -r -a wine <<<"$QZ_WINE"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0777 "$work"  # the programs under wine may run as the ordinary user
game=$work/game
mkdir "$game"
chmod 0777 "$game"

cat >"$work/fake_maintqz.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
int main(void) {
  const char* s = getenv("FAKE_STATUS");
  unsigned long status = s ? strtoul(s, NULL, 0) : 0;
  puts("the maintenance screen");
  if (status != 0) fputs("the cause of the failure\n", stderr);
  return (int)status;
}
C
x86_64-w64-mingw32-gcc-posix -O2 -static -o "$game/MAINTQZ.EXE" "$work/fake_maintqz.c"
printf '@echo off\r\n>>GAME.LOG echo started with %%*\r\n' >"$game/START-GAME.CMD"
sed 's/\r*$/\r/' "$here/../krathmor-door.cmd" >"$work/door.cmd"

windows_path() { echo "Z:${1//\//\\}"; }

# The door's numbers: its own failure the Linux door's (which the examples'
# test checks against the table of exit statuses), the busy halt the table's.
table="$here/../../../docs/exit-status.tsv"
cmd_setting() { sed -n "s/^set \"$1=\([0-9]*\)\"\r*$/\1/p" "$here/../krathmor-door.cmd"; }
door_failed=$(cmd_setting DOOR_FAILED)
busy=$(cmd_setting HALT_BUSY)

failures=0
check() {
  if ! eval "$2"; then
    echo "FAIL: $1: $2" >&2
    failures=$((failures + 1))
  fi
}

# Every line of the door's log begins with %DATE% %TIME%: a time (H:MM, in
# the system's format) before the line's first other colon.
stamped='^[^:]*[0-9]:[0-9][0-9]'
run_door() {  # run_door [ENV=VALUE...]: sets rc, out
  set +e
  out=$(env FAKE_STATUS="${FAKE_STATUS:-0}" KRATHMOR_DIR="$(windows_path "$game")" KRATHMOR_PAUSE=0 "$@" \
        "${wine[@]}" cmd /c "$(windows_path "$work/door.cmd")" 7 DOOR.SYS </dev/null 2>&1)
  rc=$?
  set -e
}

# The status MAINTQZ ends with, the status the door's caller sees (wine
# gives a Linux caller the low byte), the status the log names, and whether
# the game starts.

run_case() {
  local status=$1 want=$2 logged=$3 starts=$4 rc out
  rm -f "$game/GAME.LOG" "$game/DOOR.LOG" "$game/MAINTQZ.OUT"
  FAKE_STATUS=$status run_door
  check "status $status: the door's status" "[ $rc -eq $want ]"
  check "status $status: MAINTQZ ran in the game's directory" "grep -q 'maintenance screen' '$game/MAINTQZ.OUT'"
  if [ "$starts" = yes ]; then
    check "status $status: the game started with the door's arguments" "grep -q 'started with 7 DOOR.SYS' '$game/GAME.LOG'"
    check "status $status: no line for the caller" "! grep -q 'closed' <<<'$out'"
    check "status $status: nothing logged" "[ ! -s '$game/DOOR.LOG' ]"
  else
    check "status $status: the game did not start" "[ ! -e '$game/GAME.LOG' ]"
    if [ "$status" = "$busy" ]; then
      check "status $status: the busy line for the caller" "grep -q 'busy on another node. Please try again in a minute' <<<'$out'"
      check "status $status: not the closed line" "! grep -q 'closed' <<<'$out'"
      check "status $status: the status logged" "grep -q 'MAINTQZ ended with status $logged: another node' '$game/DOOR.LOG'"
    else
      check "status $status: one line for the caller" "grep -q 'closed for maintenance' <<<'$out'"
      check "status $status: the status logged" "grep -q 'MAINTQZ ended with status $logged;' '$game/DOOR.LOG'"
    fi
    check "status $status: MAINTQZ's error output logged" "grep -q '$stamped.* the cause of the failure' '$game/DOOR.LOG'"
    check "status $status: every line of the log stamped" "! grep -qv '$stamped' '$game/DOOR.LOG'"
  fi
}

# The door that cannot run: its own status, one line for the caller, the
# cause logged with the date and time.
failed_case() {  # failed_case WHAT ENV=VALUE...
  local what=$1 rc out
  shift
  rm -f "$game/GAME.LOG" "$work/DOOR.LOG"
  run_door KRATHMOR_LOG="$(windows_path "$work/DOOR.LOG")" "$@"
  check "$what: the door's own status $door_failed" "[ $rc -eq $door_failed ]"
  check "$what: the game did not start" "[ ! -e '$game/GAME.LOG' ]"
  check "$what: one line for the caller" "grep -q 'not available right now' <<<'$out'"
  check "$what: the cause logged" "grep -q '${stamped}.* cannot .*; the game was not started' '$work/DOOR.LOG'"
}

linux_failed=$(sed -n 's/^DOOR_FAILED=//p' "$here/../../krathmor-door.sh")
check "the door's own status is the Linux door's ($door_failed, $linux_failed)" \
  "[ -n '$door_failed' ] && [ '$door_failed' = '$linux_failed' ]"
table_busy=$(awk -F'\t' '$2 ~ /MAINTQZ/ && $3 == "halt" && $4 ~ /Multinode/ { print $1 }' "$table")
check "the door's busy halt is the table's ($busy, $table_busy)" "[ -n '$busy' ] && [ '$busy' = '$table_busy' ]"

run_case 0 0 0 yes
run_case 1 1 1 no          # a halt: QZCONFIG.DAT missing
run_case "$busy" "$busy" "$busy" no   # another node's run holds the game
run_case 101 101 101 no    # disk full
run_case 0xC0000005 5 -1073741819 no  # a crash: a negative status
failed_case "no game directory" KRATHMOR_DIR="$(windows_path "$work/NO-SUCH-DIR")"
failed_case "no MAINTQZ" MAINTQZ="$(windows_path "$work/NO-SUCH.EXE")"

if [ "$failures" -gt 0 ]; then
  echo "door_test: $failures checks failed" >&2
  exit 1
fi
echo "door_test: every check passed"
