#!/bin/sh
# krathmor-door.sh: starts Krathmor II for one caller on a Linux board.
#
# The board runs this as the game's door, as the board's user, with whatever
# arguments the game needs (a node number, a drop file); they are passed on
# to the game. It runs MAINTQZ in the game's directory first and starts the
# game only when MAINTQZ ends with status 0. On any other status the caller
# is shown one line (halt 26, another node's run holding the game, gets its
# own: try again in a minute), the status is logged, the game is not
# started, and the script ends with MAINTQZ's status.
#
# Its own statuses: 0 or the game's when the game was started; MAINTQZ's;
# 129 (or 143) when the caller hung up (or the board stopped the door) before
# the game started; and DOOR_FAILED below when the door itself cannot run
# (the game's directory, MAINTQZ or the game cannot be found, no temporary
# file), a number that none of the programs ends with. Every line of the log
# begins with the date and time.
#
# Install: copy it next to the board's other doors, make it executable
# (chmod 755), and set the settings below, here or in the environment the
# board gives the door. krathmor.logrotate rotates its log.

# The game's directory.
KRATHMOR_DIR=${KRATHMOR_DIR:-/srv/bbs/doors/krathmor}
# What starts the game program for the caller, for example a script that
# runs QZII.EXE under dosemu. It is started in the game's directory.
KRATHMOR_GAME=${KRATHMOR_GAME:-/srv/bbs/doors/krathmor/start-game}
# The log of every run that did not let the caller in, and of what MAINTQZ
# wrote to standard error (the cause of a halt or a run-time error).
KRATHMOR_LOG=${KRATHMOR_LOG:-/srv/bbs/doors/krathmor/door.log}
# The maintenance program.
MAINTQZ=${MAINTQZ:-/usr/bin/MAINTQZ}
# Seconds the caller has to read the line before the board takes over again.
KRATHMOR_PAUSE=${KRATHMOR_PAUSE:-3}

# The door's status when it cannot run at all: no program ends with it (see
# the EXIT STATUS section of MAINTQZ(1)).
DOOR_FAILED=250
# MAINTQZ's halt when another node's run holds the game (QZNODE.DAT).
HALT_BUSY=26

# Files the board's user makes here stay usable by the sysop's group.
umask 002

log() {
  printf '%s %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$*" >>"$KRATHMOR_LOG"
}

tell_caller() {
  # No one is left to read it after a hang-up.
  [ -z "$signal" ] || return 0
  # The caller's terminal expects CR LF.
  printf '\r\n%s\r\n' "$*"
  sleep "$KRATHMOR_PAUSE"
}

# A path to an executable file, or a command's name found on PATH.
runnable() {
  case $1 in
    */*) [ -f "$1" ] && [ -x "$1" ] ;;
    *) command -v "$1" >/dev/null 2>&1 ;;
  esac
}

door_failed() {
  log "$*; the game was not started"
  tell_caller "Krathmor II is not available right now. Please try again later."
  exit "$DOOR_FAILED"
}

# A hang-up (SIGHUP, to the whole session) or the board stopping the door
# (SIGTERM) is noted, and acted on once MAINTQZ, which gets the signal too
# and ends at its next safe point, has ended: its status is logged and the
# game is not started.
signal=""
trap 'signal=SIGHUP' HUP
trap 'signal=SIGTERM' TERM

cd "$KRATHMOR_DIR" 2>/dev/null || door_failed "cannot change to the game's directory $KRATHMOR_DIR"
runnable "$MAINTQZ" || door_failed "cannot run MAINTQZ: $MAINTQZ is not an executable file"
runnable "$KRATHMOR_GAME" || door_failed "cannot start the game: $KRATHMOR_GAME is not an executable file"
errors=$(mktemp "${TMPDIR:-/tmp}/krathmor-door.XXXXXX") ||
  door_failed "cannot make a temporary file in ${TMPDIR:-/tmp}"

# MAINTQZ's screen is for the sysop, not the caller: the last run's output is
# kept in maintqz.out; its standard error goes to the log, a time stamp
# before each line.
"$MAINTQZ" >maintqz.out 2>"$errors"
status=$?
while IFS= read -r line || [ -n "$line" ]; do
  log "$line"
done <"$errors"
rm -f "$errors"

if [ -n "$signal" ]; then
  log "$signal before the game started (the caller hung up, or the board stopped the door);" \
    "MAINTQZ ended with status $status; the game was not started"
  [ "$signal" = SIGHUP ] && exit 129
  exit 143
fi

if [ "$status" -eq 0 ]; then
  exec "$KRATHMOR_GAME" "$@"
fi

if [ "$status" -eq "$HALT_BUSY" ]; then
  log "MAINTQZ ended with status $status: another node's run holds the game; the game was not started"
  tell_caller "Krathmor II is busy on another node. Please try again in a minute."
  exit "$status"
fi

log "MAINTQZ ended with status $status; the game was not started (see man MAINTQZ, EXIT STATUS)"
tell_caller "Krathmor II is closed for maintenance right now. Please try again later."
exit "$status"
