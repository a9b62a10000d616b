#!/usr/bin/env bash
# Runs the examples against a sample game, with a stand-in for the game
# program that records that it was started.
#
#   examples_test.sh CASE BUILD_DIR EXAMPLES_DIR
#
# Cases: door_starts_game, door_refuses_on_halt, door_fails_itself,
# door_hang_up, nightly_cron, nightly_systemd, logrotate.
# Exit status 0 passed, 1 failed, 77 skipped (a tool the case needs is missing).
set -uo pipefail
case_name=$1
build=$(cd "$2" && pwd)
examples=$(cd "$3" && pwd)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  "$@" || fail "$what"
}
contains() { grep -qF -- "$2" "$1"; }
count_of() { grep -cF -- "$2" "$1" 2>/dev/null || true; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qz-examples-XXXXXX")
trap 'rm -rf "$work"' EXIT

maintqz="$build/bin/MAINTQZ"
qzview="$build/bin/QZVIEW"
www="$work/www/krathmor"
bulletins="$work/bulletins"
mkdir -p "$work/www" "$bulletins"
sample=""
for s in "$build/tools/qz-sample-game" "$build/bin/qz-sample-game"; do
  if [ -x "$s" ]; then sample=$s; break; fi
done
[ -x "$maintqz" ] || { echo "no $maintqz: build first" >&2; exit 1; }
[ -n "$sample" ] || { echo "no qz-sample-game in $build: build first" >&2; exit 1; }

# A fixed date without the faketime wrapper: libfaketime preloaded directly.
faketime_lib() {
  local f
  for f in /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 /usr/lib/*/faketime/libfaketime.so.1 \
           /usr/lib/faketime/libfaketime.so.1; do
    if [ -e "$f" ]; then echo "$f"; return 0; fi
  done
  return 1
}
# libfaketime keeps a semaphore and shared memory in /dev/shm, named after the
# process it was first loaded into (its children share them), and leaves
# them when that process ends by exec, as a shell running its last command
# does; they are removed once the process has ended.
at_date() {  # at_date "YYYY-MM-DD HH:MM:SS" COMMAND...  (the clock runs on from there)
  local when=$1 lib pid status
  shift
  lib=$(faketime_lib) || { echo "libfaketime is not installed (scripts/setup.sh installs it)" >&2; exit 77; }
  env -u FAKETIME_SHARED LD_PRELOAD="$lib" FAKETIME="@$when" FAKETIME_DONT_FAKE_MONOTONIC=1 "$@" &
  pid=$!
  wait "$pid"
  status=$?
  rm -f "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"
  return "$status"
}

# MAINTQZ's pauses are no part of what the door's cases test: where
# libfaketime is installed, the clock of the door and of what it starts runs
# a hundred times as fast (the monotonic one too, which the pauses follow);
# without it, at the real pace.
unpaced() {  # unpaced COMMAND...
  local lib pid status
  lib=$(faketime_lib) || { "$@"; return; }
  env -u FAKETIME_SHARED LD_PRELOAD="$lib" FAKETIME="+0 x100" "$@" &
  pid=$!
  wait "$pid"
  status=$?
  rm -f "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"
  return "$status"
}

game="$work/game"
mkdir "$work/tmp"
"$sample" "$game" 6 >/dev/null || { echo "qz-sample-game failed" >&2; exit 1; }

# The stand-in game: records its directory and its arguments, one a line.
record="$work/game-started"
stand_in="$work/start-game"
cat >"$stand_in" <<EOF
#!/bin/sh
{ pwd; for a in "\$@"; do echo "\$a"; done; } >"$record"
echo "stand-in game running"
EOF
chmod 755 "$stand_in"

# Every file of the game directory with its checksum (the logs the
# examples write aside).
snapshot() {
  (cd "$game" && find . -type f ! -name maintqz.out ! -name '*.log' -print0 | sort -z | xargs -0 sha256sum)
}

run_door() {  # run_door [at DATE] ARGS... ; sets door_status, output in $work/caller
  local prefix=(unpaced)
  if [ "$1" = at ]; then prefix=(at_date "$2"); shift 2; fi
  KRATHMOR_DIR=${KRATHMOR_DIR:-$game} KRATHMOR_GAME=${KRATHMOR_GAME:-$stand_in} KRATHMOR_LOG="$work/door.log" \
    MAINTQZ=${MAINTQZ:-$maintqz} KRATHMOR_PAUSE=0 TMPDIR="$work/tmp" \
    "${prefix[@]}" sh "$examples/krathmor-door.sh" "$@" >"$work/caller" 2>"$work/caller-stderr" </dev/null
  door_status=$?
}

# The cron example's one command line, with the board's paths made this
# test's, in $cron_cmd.
cron_command() {
  local line m h dom mon dow user
  line=$(grep -v '^[[:space:]]*#' "$examples/krathmor-nightly.cron" | grep -v '^[[:space:]]*$')
  [ "$(printf '%s\n' "$line" | wc -l)" -eq 1 ] || { fail "the cron file holds exactly one entry"; return 1; }
  # m h dom mon dow user command: five time fields, a user, then the command.
  read -r m h dom mon dow user cron_cmd <<<"$line"
  check "the cron entry runs at 00:05 every day" [ "$m $h $dom $mon $dow" = "5 0 * * *" ]
  check "the cron entry names the board's user" [ -n "$user" ]
  case "$cron_cmd" in
    *"/usr/bin/MAINTQZ "*|*"/usr/bin/MAINTQZ") ;;
    *) fail "the cron entry runs /usr/bin/MAINTQZ" ;;
  esac
  case "$cron_cmd" in
    *"MAINTQZ "[!\>]*) fail "the cron entry gives MAINTQZ no argument: $cron_cmd" ;;
  esac
  cron_cmd=${cron_cmd//\/srv\/bbs\/doors\/krathmor/$game}
  cron_cmd=${cron_cmd//\/usr\/bin\/MAINTQZ/$maintqz}
  cron_cmd=$(board_paths "$cron_cmd")
}

# The web folder and the bulletins' folder of the examples, made this test's.
board_paths() {
  local text=$1
  text=${text//\/usr\/bin\/QZVIEW/$qzview}
  text=${text//\/var\/www\/krathmor/$www}
  text=${text//\/srv\/bbs\/bulletins/$bulletins}
  printf '%s' "$text"
}

# What the nightly run wrote for the board: the site and both bulletins, of
# the day it ran ($1, "2027-03-05").
check_published() {
  check "the nightly run wrote the web site" contains "$www/index.html" "$1"
  check "the web site holds the five maps" [ -f "$www/map5.html" ]
  check "the nightly run wrote the ANSI bulletin" contains "$bulletins/KRATHMOR.ANS" "$1"
  check "the nightly run wrote the plain bulletin" contains "$bulletins/KRATHMOR.ASC" "$1"
  check "nothing is left beside the web site" [ "$(ls -A "$work/www")" = krathmor ]
}

# The exit statuses the programs end with, from the one table
# (docs/exit-status.tsv), one a line; 128+N stands for 129 to 192.
table="$examples/../docs/exit-status.tsv"
program_statuses() {
  local s n
  for s in $(awk -F'\t' '!/^#/ && NF >= 3 { print $1 }' "$table" | sort -u); do
    if [ "$s" = "128+N" ]; then
      for n in $(seq 1 64); do echo $((128 + n)); done
    else
      echo "$s"
    fi
  done
}
# MAINTQZ's status when another node's run holds the game, from the table.
busy_status=$(awk -F'\t' '$2 ~ /MAINTQZ/ && $3 == "halt" && $4 ~ /Multinode/ { print $1 }' "$table")
# A setting of the door example: NAME=VALUE at the start of a line.
door_setting() { sed -n "s/^$1=//p" "$examples/krathmor-door.sh"; }
# Every line of the door's log begins with the date and time.
stamped='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} '
check_log_stamped() {
  check "every line of the door's log begins with the date and time" \
    test "$(grep -cvE "$stamped" "$work/door.log")" -eq 0
}

# What a daily run shows in its output: its heading.
daily="[[ Daily Maintenance for "

# A unit file's value for KEY.
unit_value() { sed -n "s/^$2=//p" "$1" | tail -n 1; }

case "$case_name" in
  door_starts_game)
    run_door node 3
    check "the door ends with status 0 after a complete MAINTQZ run (got $door_status)" [ "$door_status" -eq 0 ]
    check "the stand-in game was started" [ -f "$record" ]
    if [ -f "$record" ]; then
      check "the game was started in the game's directory with the caller's arguments" \
        [ "$(cat "$record")" = "$(printf '%s\nnode\n3' "$(cd "$game" && pwd -P)")" ]
    fi
    check "the caller sees the game" contains "$work/caller" "stand-in game running"
    check "the caller does not see MAINTQZ's screen" test "$(count_of "$work/caller" "Normal Exit")" -eq 0
    check "MAINTQZ's output is kept in maintqz.out" contains "$game/maintqz.out" "Normal Exit"
    check "the first run of the sample game did the day's maintenance" \
      contains "$game/FRONTIER.QZ" "BEGINNING DAILY MAINTENANCE"
    check "a complete run logs nothing" test ! -s "$work/door.log"
    ;;

  door_refuses_on_halt)
    # A halt: the clock says 1989 (halt 6); the log line carries that date.
    before=$(snapshot)
    run_door at "1989-12-31 23:00:00" node 3
    check "the door ends with MAINTQZ's status 6 (got $door_status)" [ "$door_status" -eq 6 ]
    check "the game was not started on halt 6" [ ! -f "$record" ]
    check "the caller is told the game is closed" contains "$work/caller" "Krathmor II is closed for maintenance"
    check "the caller's line ends with CR LF" grep -q $'maintenance right now. Please try again later.\r$' "$work/caller"
    check "the status is logged with the date" \
      grep -qE '^1989-12-31 23:00:[0-9]{2} MAINTQZ ended with status 6;' "$work/door.log"
    check "a halt changes no file of the game" [ "$(snapshot)" = "$before" ]

    # Another node's lock (halt 26, as the table has it): the game is not
    # started, the lock stays, and the caller is asked to try again soon.
    check "the table gives the busy halt a status ($busy_status)" [ -n "$busy_status" ]
    check "the door's HALT_BUSY is the table's ($(door_setting HALT_BUSY))" [ "$(door_setting HALT_BUSY)" = "$busy_status" ]
    sed -i '9s/^N/Y/' "$game/QZCONFIG.DAT"
    printf 'Krathmor is locking the door.\r\n' >"$game/QZNODE.DAT"
    run_door node 4
    check "the door ends with status $busy_status while another node holds the lock (got $door_status)" \
      [ "$door_status" = "$busy_status" ]
    check "the game was not started on halt 26" [ ! -f "$record" ]
    check "the other node's lock is left in place" [ -f "$game/QZNODE.DAT" ]
    check "the caller is told to try again in a minute" \
      grep -q $'Krathmor II is busy on another node. Please try again in a minute.\r$' "$work/caller"
    check "the caller is not told the game is closed for maintenance" \
      test "$(count_of "$work/caller" "closed for maintenance")" -eq 0
    check "halt 26 is logged" grep -qE "${stamped}MAINTQZ ended with status $busy_status: another node" "$work/door.log"
    check "MAINTQZ's word on the lock reaches the log" \
      grep -qF "says another node is running the game (halt 26); when no node is running it, delete QZNODE.DAT" \
      "$work/door.log"
    rm -f "$game/QZNODE.DAT"
    sed -i '9s/^Y/N/' "$game/QZCONFIG.DAT"

    # A run-time error (the player file is missing): logged with its status.
    mv "$game/USERFILE.QZ" "$work/USERFILE.QZ"
    run_door node 5
    check "the door ends with run-time error 2 when USERFILE.QZ is missing (got $door_status)" [ "$door_status" -eq 2 ]
    check "the game was not started on a run-time error" [ ! -f "$record" ]
    check "run-time error 2 is logged" grep -qF "MAINTQZ ended with status 2;" "$work/door.log"
    check "MAINTQZ's line naming the missing file reaches the log" \
      grep -qF "MAINTQZ: USERFILE.QZ: cannot open for reading and writing: No such file or directory (run-time error 2 at" \
      "$work/door.log"
    mv "$work/USERFILE.QZ" "$game/USERFILE.QZ"

    # And once the game is whole again, the next caller gets in.
    run_door node 6
    check "after the halts, a complete run starts the game (got $door_status)" [ "$door_status" -eq 0 ]
    check "the stand-in game was started after the halts" [ -f "$record" ]
    check_log_stamped
    check "the door leaves no temporary file" test -z "$(ls -A "$work/tmp")"
    ;;

  door_fails_itself)
    # The door's own failure has a status that no program ends with.
    failed=$(door_setting DOOR_FAILED)
    check "the door example sets DOOR_FAILED to a number (got '$failed')" grep -qxE '[0-9]+' <<<"$failed"
    check "DOOR_FAILED ($failed) is a status that no program ends with (docs/exit-status.tsv)" \
      test "$(program_statuses | grep -cxF -- "$failed")" -eq 0
    check "DOOR_FAILED ($failed) is an exit status (1 to 255) the shell does not use for itself (126, 127)" \
      test "$failed" -ge 1 -a "$failed" -le 255 -a "$failed" -ne 126 -a "$failed" -ne 127
    before=$(snapshot)
    # Each way the door cannot run: the game's directory, MAINTQZ (by its
    # path, or by a name not on PATH), the game.
    for what in directory maintqz maintqz-name game; do
      : >"$work/door.log"
      case $what in
        directory) KRATHMOR_DIR="$work/no-such-directory" run_door node 1 ;;
        maintqz) MAINTQZ="$work/no-such-maintqz" run_door node 1 ;;
        maintqz-name) MAINTQZ="no-such-maintqz" run_door node 1 ;;
        game) KRATHMOR_GAME="$work/no-such-game" run_door node 1 ;;
      esac
      check "$what: the door ends with DOOR_FAILED ($failed; got $door_status)" [ "$door_status" = "$failed" ]
      check "$what: the game was not started" [ ! -f "$record" ]
      check "$what: the caller is told the game is not available" \
        grep -q $'Krathmor II is not available right now. Please try again later.\r$' "$work/caller"
      check "$what: the caller sees nothing else" test ! -s "$work/caller-stderr"
      check "$what: the cause is logged" grep -qE "${stamped}cannot .*no-such-.*; the game was not started" "$work/door.log"
      check_log_stamped
    done
    check "a door that cannot run changes no file of the game" [ "$(snapshot)" = "$before" ]
    check "nor leaves maintqz.out" [ ! -e "$game/maintqz.out" ]
    # A program given by its name is looked for on PATH (here a stand-in
    # that ends with 0).
    MAINTQZ=true run_door node 1
    check "a MAINTQZ named without a path is found on PATH (got $door_status)" [ "$door_status" -eq 0 ]
    check "and the game is started after it" [ -f "$record" ]
    ;;

  door_hang_up)
    # A stand-in MAINTQZ that says when it is running, then waits to be let
    # go: the hang-up comes while MAINTQZ runs. The door runs in a session
    # of its own, as under a board's terminal.
    mkfifo "$work/running" "$work/go"
    {
      echo '#!/bin/sh'
      echo 'echo "MAINTQZ: the stand-in'"'"'s line on standard error" >&2'
      echo "echo running >'$work/running'"
      echo "read -r line <'$work/go'"
      echo 'exit 0'
    } >"$work/maintqz"
    chmod 755 "$work/maintqz"
    hang_up() {  # hang_up WHOM: the door's whole session (a hang-up) or the door alone
      local pid line
      # Both pipes held open here, so that no open of them waits, and a door
      # that never starts MAINTQZ is a failure, not a test that hangs.
      exec 3<>"$work/running" 4<>"$work/go"
      KRATHMOR_DIR="$game" KRATHMOR_GAME="$stand_in" KRATHMOR_LOG="$work/door.log" MAINTQZ="$work/maintqz" \
        KRATHMOR_PAUSE=0 TMPDIR="$work/tmp" setsid sh "$examples/krathmor-door.sh" node 2 \
        >"$work/caller" 2>"$work/caller-stderr" </dev/null 3<&- 4<&- &
      pid=$!
      # The sign: the stand-in's line, or the door gone without it.
      line=""
      for _ in $(seq 300); do
        read -t 0.2 -r line <&3 && break
        kill -0 "$pid" 2>/dev/null || break
      done
      if [ "$line" != running ]; then
        fail "$1: the stand-in MAINTQZ never said that it runs"
        kill -KILL -- "-$pid" 2>/dev/null
      elif [ "$1" = session ]; then
        kill -HUP -- "-$pid"   # the stand-in ends by the signal too
      else
        kill -HUP "$pid"
        echo go >&4            # MAINTQZ finishes its run
      fi
      wait "$pid"
      door_status=$?
      exec 3<&- 4<&-
    }
    : >"$work/door.log"
    hang_up session
    check "a hang-up of the session: the door ends with 129 (got $door_status)" [ "$door_status" -eq 129 ]
    check "a hang-up of the session: the game was not started" [ ! -f "$record" ]
    check "a hang-up of the session: MAINTQZ's status (129, ended by the signal) is logged" \
      grep -qE "${stamped}SIGHUP before the game started .*MAINTQZ ended with status 129; the game was not started" \
      "$work/door.log"
    check "a hang-up of the session: MAINTQZ's standard error is logged" \
      grep -qE "${stamped}MAINTQZ: the stand-in's line on standard error" "$work/door.log"
    check "a hang-up of the session: nothing is shown to the gone caller" test ! -s "$work/caller"
    check_log_stamped
    : >"$work/door.log"
    hang_up door
    check "a hang-up of the door alone: the door ends with 129 (got $door_status)" [ "$door_status" -eq 129 ]
    check "a hang-up of the door alone: the game is not started after MAINTQZ's status 0" [ ! -f "$record" ]
    check "a hang-up of the door alone: MAINTQZ's status 0 is logged" \
      grep -qE "${stamped}SIGHUP before the game started .*MAINTQZ ended with status 0;" "$work/door.log"
    check_log_stamped
    check "the door leaves no temporary file" test -z "$(ls -A "$work/tmp")"
    ;;

  nightly_cron)
    cron_command || exit 1
    # The nightly entry twice on one day, then a caller's run: the day's
    # maintenance is done once. MAINTQZ's output of each entry's run goes to
    # nightly.log; a daily run shows the daily heading there.
    at_date "2027-03-05 00:05:00" sh -c "$cron_cmd"
    check "the nightly entry's run completes (status $?)" [ $? -eq 0 ]
    check "the nightly entry logs MAINTQZ's output to nightly.log" contains "$game/nightly.log" "Normal Exit"
    check "the nightly run did the day's maintenance" [ "$(count_of "$game/nightly.log" "$daily")" -eq 1 ]
    check_published 2027-03-05
    at_date "2027-03-05 00:06:00" sh -c "$cron_cmd"
    check "a second run of the entry on the same day completes" [ "$(count_of "$game/nightly.log" "Normal Exit")" -eq 2 ]
    check "a second run of the entry on the same day does not do it again" \
      [ "$(count_of "$game/nightly.log" "$daily")" -eq 1 ]
    (cd "$game" && at_date "2027-03-05 08:00:00" "$maintqz" >"$work/caller-run" 2>&1)
    check "the first caller's run after it completes" contains "$work/caller-run" "Normal Exit"
    check "the first caller's run after it does not do it again" [ "$(count_of "$work/caller-run" "$daily")" -eq 0 ]
    # What the comment warns of: with a forced argument it is done twice.
    forced=${cron_cmd/$maintqz/$maintqz X}
    at_date "2027-03-05 08:10:00" sh -c "$forced"
    check "a forced run would do the day's maintenance a second time" \
      [ "$(count_of "$game/nightly.log" "$daily")" -eq 2 ]
    # The next night does the next day's.
    at_date "2027-03-06 00:05:00" sh -c "$cron_cmd"
    check "the next night's run does the next day's maintenance" \
      contains "$game/nightly.log" "Daily Maintenance for Saturday, March 6"
    check_published 2027-03-06
    ;;

  nightly_systemd)
    service="$work/krathmor-maint.service"
    timer="$work/krathmor-maint.timer"
    sed -e "s#/srv/bbs/doors/krathmor#$game#g" -e "s#/usr/bin/MAINTQZ#$maintqz#g" \
      -e "s#/usr/bin/QZVIEW#$qzview#g" -e "s#/var/www/krathmor#$www#g" \
      -e "s#/srv/bbs/bulletins#$bulletins#g" "$examples/krathmor-maint.service" >"$service"
    cp "$examples/krathmor-maint.timer" "$timer"
    check "the service runs /usr/bin/MAINTQZ with no argument" \
      [ "$(unit_value "$examples/krathmor-maint.service" ExecStart)" = "/usr/bin/MAINTQZ" ]
    check "the timer starts at 00:05 every day" [ "$(unit_value "$timer" OnCalendar)" = "*-*-* 00:05:00" ]
    verify_skipped=0
    if command -v systemd-analyze >/dev/null 2>&1; then
      # The manual page named by Documentation= is checked where it is
      # installed (the package test); here it need not be.
      if ! systemd-analyze verify --man=no "$service" "$timer" >"$work/verify" 2>&1; then
        cat "$work/verify" >&2
        fail "systemd-analyze verify accepts the service and the timer"
      fi
    else
      echo "systemd-analyze is not on this machine: the units are not verified" >&2
      verify_skipped=1
    fi
    # What the service runs: ExecStart in WorkingDirectory, with its umask.
    dir=$(unit_value "$service" WorkingDirectory)
    read -r -a exec_start <<<"$(unit_value "$service" ExecStart)"
    (cd "$dir" && umask "$(unit_value "$service" UMask)" &&
      at_date "2027-03-05 00:05:00" "${exec_start[@]}" >"$work/run1" 2>&1)
    check "the service's command completes (status $?)" [ $? -eq 0 ]
    check "the service's run did the day's maintenance" [ "$(count_of "$work/run1" "$daily")" -eq 1 ]
    read -r -a exec_post <<<"$(unit_value "$service" ExecStartPost)"
    (cd "$dir" && umask "$(unit_value "$service" UMask)" &&
      at_date "2027-03-05 00:05:30" "${exec_post[@]}" >>"$work/run1" 2>&1)
    check "the service's ExecStartPost completes (status $?)" [ $? -eq 0 ]
    check_published 2027-03-05
    (cd "$dir" && at_date "2027-03-05 00:06:00" "${exec_start[@]}" >"$work/run2" 2>&1)
    check "a second start of the service on the same day completes" contains "$work/run2" "Normal Exit"
    check "a second start of the service on the same day does not do it again" \
      [ "$(count_of "$work/run2" "$daily")" -eq 0 ]
    if [ "$failures" -eq 0 ] && [ "$verify_skipped" = 1 ]; then exit 77; fi
    ;;

  logrotate)
    command -v logrotate >/dev/null 2>&1 ||
      { echo "logrotate is not on this machine (scripts/setup.sh installs it)" >&2; exit 77; }
    # The example with this test's game directory, and this test's user in
    # place of the board's. The directory is as the guide sets it up (group
    # writable, set-group-ID, a group of the board's), in which logrotate
    # rotates only as the su user.
    chmod 2775 "$game"
    [ "$(id -u)" -ne 0 ] || chgrp 65534 "$game"
    user=$(id -un)
    group=$(id -gn)
    conf="$work/krathmor.logrotate"
    sed -e "s#/srv/bbs/doors/krathmor#$game#g" -e "s/\bbbs bbs\b/$user $group/" \
      "$examples/krathmor.logrotate" >"$conf"
    check "the example names the board's user for su and create" \
      test "$(grep -cE '^\s*(su|create [0-7]+) bbs bbs$' "$examples/krathmor.logrotate")" -eq 2
    # The logs as the examples write them: the door's on a halt, the nightly
    # event's.
    door_log="$game/door.log"
    cron_command || exit 1
    sed -i '9s/^N/Y/' "$game/QZCONFIG.DAT"
    printf 'lock\r\n' >"$game/QZNODE.DAT"
    KRATHMOR_DIR="$game" KRATHMOR_GAME="$stand_in" KRATHMOR_LOG="$door_log" MAINTQZ="$maintqz" KRATHMOR_PAUSE=0 \
      TMPDIR="$work/tmp" sh "$examples/krathmor-door.sh" >/dev/null 2>&1 </dev/null
    sh -c "$cron_cmd"
    check "the door wrote its log" test -s "$door_log"
    check "the nightly event wrote its log" test -s "$game/nightly.log"
    first_door_log=$(cat "$door_log")

    # logrotate's dry run reads the example without a complaint.
    if ! logrotate -d -s "$work/state" "$conf" >"$work/dry-run" 2>&1 || grep -qi 'error' "$work/dry-run"; then
      cat "$work/dry-run" >&2
      fail "logrotate -d accepts the example"
    fi
    check "logrotate -d considers the door's log" grep -qF "considering log $door_log" "$work/dry-run"
    check "logrotate -d considers the nightly log" grep -qF "considering log $game/nightly.log" "$work/dry-run"

    # A rotation (forced: a week need not pass): the old log kept whole, a new
    # empty one in its place, with the mode of the example and the user's
    # owner; then the door writes to the new one.
    if ! logrotate -f -s "$work/state" "$conf" >"$work/rotate" 2>&1; then
      cat "$work/rotate" >&2
      fail "logrotate -f rotates the example's logs"
    fi
    check "the door's old log is door.log.1, whole" [ "$(cat "$door_log.1" 2>/dev/null)" = "$first_door_log" ]
    check "the nightly log is rotated too" test -s "$game/nightly.log.1"
    check "a new empty door.log is made" test -f "$door_log" -a ! -s "$door_log"
    check "the new door.log has mode 0664 and the user's owner" \
      [ "$(stat -c '%a %U %G' "$door_log" 2>/dev/null)" = "664 $user $group" ]
    KRATHMOR_DIR="$game" KRATHMOR_GAME="$stand_in" KRATHMOR_LOG="$door_log" MAINTQZ="$maintqz" KRATHMOR_PAUSE=0 \
      TMPDIR="$work/tmp" sh "$examples/krathmor-door.sh" >/dev/null 2>&1 </dev/null
    check "the door writes its next lines to the new log" grep -qF "MAINTQZ ended with status" "$door_log"
    check "and leaves the old one as it was" [ "$(cat "$door_log.1")" = "$first_door_log" ]
    # The next rotation compresses the one before.
    logrotate -f -s "$work/state" "$conf" >"$work/rotate" 2>&1 || { cat "$work/rotate" >&2; fail "a second rotation"; }
    check "the rotation before is compressed" [ "$(gzip -dc "$door_log.2.gz" 2>/dev/null)" = "$first_door_log" ]
    rm -f "$game/QZNODE.DAT"
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 1
    ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$case_name: $failures check(s) failed" >&2
  exit 1
fi
echo "$case_name: passed"
