#!/usr/bin/env bash
# Sets up and builds the programs and their manual pages (all that
# `cmake --install build` installs), makes a sample game in sample-game/, and
# runs a whole daily maintenance there with the debug lines on.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh programs man qz-sample-game
rm -rf sample-game
build/tools/qz-sample-game sample-game 6
cd sample-game
set +e
../build/bin/MAINTQZ X DEBUG
status=$?
set -e
echo
echo "MAINTQZ ended with status $status (0: the game may be played)."
echo "The news log of the run is sample-game/FRONTIER.QZ:"
tr -d '\r' < FRONTIER.QZ | tail -n 30
exit $status
