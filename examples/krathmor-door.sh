#!/bin/sh
# krathmor-door.sh: starts Krathmor II for one caller on a Linux board.
#
# The board runs this as the game's door, as the board's user, with whatever
# arguments the game needs (a node number, a drop file); they are passed on
# to the game. It runs MAINTQZ in the game's directory first and starts the
# game only when MAINTQZ ends with status 0. On any other status the caller
# is shown one line, the status is logged with the date, the game is not
# started, and the script ends with MAINTQZ's status.
#
# Install: copy it next to the board's other doors, make it executable
# (chmod 755), and set the four settings below, here or in the environment
# the board gives the door.

# The game's directory.
KRATHMOR_DIR=${KRATHMOR_DIR:-/srv/bbs/doors/krathmor}
# What starts the game program for the caller, for example a script that
# runs QZII.EXE under dosemu. It is started in the game's directory.
KRATHMOR_GAME=${KRATHMOR_GAME:-/srv/bbs/doors/krathmor/start-game}
# The log of every run that did not let the caller in, and of what MAINTQZ
# wrote to standard error (the cause of a run-time error).
KRATHMOR_LOG=${KRATHMOR_LOG:-/srv/bbs/doors/krathmor/door.log}
# The maintenance program.
MAINTQZ=${MAINTQZ:-/usr/bin/MAINTQZ}
# Seconds the caller has to read the line before the board takes over again.
KRATHMOR_PAUSE=${KRATHMOR_PAUSE:-3}

# Files the board's user makes here stay usable by the sysop's group.
umask 002

log() {
  printf '%s %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$*" >>"$KRATHMOR_LOG"
}

tell_caller() {
  # The caller's terminal expects CR LF.
  printf '\r\n%s\r\n' "$*"
  sleep "$KRATHMOR_PAUSE"
}

if ! cd "$KRATHMOR_DIR"; then
  log "cannot change to the game's directory $KRATHMOR_DIR"
  tell_caller "Krathmor II is not available right now. Please try again later."
  exit 1
fi

# MAINTQZ's screen is for the sysop, not the caller: the last run's output is
# kept in maintqz.out, its standard error goes to the log.
"$MAINTQZ" >maintqz.out 2>>"$KRATHMOR_LOG"
status=$?

if [ "$status" -eq 0 ]; then
  exec "$KRATHMOR_GAME" "$@"
fi

log "MAINTQZ ended with status $status; the game was not started (see man MAINTQZ, EXIT STATUS)"
tell_caller "Krathmor II is closed for maintenance right now. Please try again later."
exit "$status"
