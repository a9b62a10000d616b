#!/usr/bin/env bash
# Runs a command beside one persistent wine server, so that the Windows
# programs and tests it starts under wine share that server instead of each
# starting and stopping one of its own (about 3 s each), and stops the server
# afterwards, whatever the command's end. Gives the command's exit status.
#
#   bash scripts/wine-session.sh COMMAND [ARGUMENTS...]
#   bash scripts/wine-session.sh --emulator
#   bash scripts/wine-session.sh --command
#
# --command prints the command that runs one Windows program here, as a
# CMake list: the programs then run as this session's user with this
# session's wine prefix. --emulator prints, for CMAKE_CROSSCOMPILING_EMULATOR,
# scripts/wine-run.sh, which runs a program that way and starts it once more
# when wine failed to start it.
#
# Run as root, the Windows programs run as the ordinary user 65534 (as the
# tests' BecomeOrdinaryUser does on Linux), since wine run by root ignores
# read-only files; that user may read, but not write, outside its own files.
# The wine prefix and the server's logs are kept in QZ_WINE_DIR
# (build-windows/wine unless set); the prefix is made on the first run
# (several seconds) and used again by later ones.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
wine_dir=${QZ_WINE_DIR:-$root/build-windows/wine}

# Debian installs wine64 and wineserver in wine's library folder, not on PATH.
find_wine_program() {
  local name=$1 dir
  for dir in /usr/lib/wine /usr/lib64/wine /usr/lib/x86_64-linux-gnu/wine /opt/wine-stable/bin; do
    [ -x "$dir/$name" ] && { echo "$dir/$name"; return 0; }
  done
  command -v "$name" || { echo "wine-session: $name not found (QZ_WITH_WINDOWS=1 bash scripts/setup.sh installs it)" >&2; return 1; }
}
wine64=$(find_wine_program wine64)
wineserver=$(find_wine_program wineserver)

# The user keeps one right of root's: to read and look into any folder
# (CAP_DAC_READ_SEARCH, never to write), so that a build inside a folder only
# root may enter (a clone in a 0700 temporary directory) still runs. A
# read-only file still refuses to be written.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups
           --inh-caps=+dac_read_search --ambient-caps=+dac_read_search)
fi
# No Mono and no Gecko (wine would offer to fetch them), no debug output.
# Fontconfig's cache goes outside the build: fontconfig asks access() whether
# a folder is writable, which does not use that right, so inside a 0700 clone
# it finds none and says so on every program's standard error.
cache_dir=${TMPDIR:-/tmp}/qz-wine-cache-$(id -u)
wine_env=(/usr/bin/env "WINEPREFIX=$wine_dir/prefix" "HOME=$wine_dir" WINEDEBUG=-all
          "XDG_CACHE_HOME=$cache_dir" "WINEDLLOVERRIDES=mscoree,mshtml=")
as_wine=("${as_user[@]}" "${wine_env[@]}")

if [ "${1:-}" = --command ]; then
  (IFS=';'; echo "${as_wine[*]};$wine64")
  exit 0
fi
if [ "${1:-}" = --emulator ]; then
  echo "/bin/bash;$root/scripts/wine-run.sh"
  exit 0
fi
if [ $# -eq 0 ]; then
  echo "usage: bash scripts/wine-session.sh COMMAND [ARGUMENTS...] | --emulator | --command" >&2
  exit 2
fi

mkdir -p "$wine_dir"
mkdir -p "$cache_dir"
[ ${#as_user[@]} -gt 0 ] && chown 65534:65534 "$wine_dir" "$cache_dir"

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# shellcheck disable=SC2317  # run by the EXIT trap
stop_server() {
  local rc=$?
  "${as_wine[@]}" "$wineserver" -k >/dev/null 2>&1 || true
  "${as_wine[@]}" "$wineserver" -w >/dev/null 2>&1 || true
  exit "$rc"
}

# The server needs the prefix's folder; wineboot fills it on the first run.
first=no
[ -f "$wine_dir/prefix/system.reg" ] || first=yes
"${as_user[@]}" mkdir -p "$wine_dir/prefix"
t0=$(now)
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# The server and the programs wineboot leaves running write to the log, not
# to this script's output: a program that holds a pipe of ctest's open keeps
# ctest waiting for its end.
"${as_wine[@]}" "$wineserver" -p </dev/null >>"$wine_dir/server.log" 2>&1
t1=$(now)
"${as_wine[@]}" "$wine64" wineboot --init </dev/null >>"$wine_dir/server.log" 2>&1
t2=$(now)
# One program start, which must also give its exit status back.
set +e
"${as_wine[@]}" "$wine64" cmd /c exit 7 </dev/null >>"$wine_dir/server.log" 2>&1
status=$?
set -e
t3=$(now)
if [ "$status" -ne 7 ]; then
  echo "wine-session: a program under wine ended with $status instead of 7; see $wine_dir/server.log" >&2
  exit 1
fi
echo "wine: server $(seconds "$t0" "$t1") s, wineboot $(seconds "$t1" "$t2") s" \
     "(prefix made: $first), one program $(seconds "$t2" "$t3") s"

export QZ_WINE="${as_wine[*]} $wine64"
set +e
"$@"
rc=$?
set -e
exit "$rc"
