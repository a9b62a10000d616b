#!/usr/bin/env bash
# Cross-builds the programs and their tests for Windows into build-windows/
# (MinGW-w64, cmake/mingw-w64.cmake) and runs the tests under wine, as an
# ordinary user when run as root, beside one persistent wine server
# (scripts/wine-session.sh). Then, unless only some tests or targets were
# asked for, runs the Windows programs beside the Linux ones on the same
# games and compares what they write (tests/windows/same_as_linux.sh), and
# checks the Windows door example (examples/windows/tests/door_test.sh).
# Arguments go to ctest (for example -R Files); QZ_WINDOWS_TARGETS="a b"
# builds only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

QZ_WITH_WINDOWS=1 bash scripts/setup.sh
emulator=$(bash scripts/wine-session.sh --emulator)
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE="${QZ_BUILD_TYPE:-RelWithDebInfo}" -DQZ_WERROR=ON \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$emulator" >/dev/null
if [ -n "${QZ_WINDOWS_TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build build-windows -j "$jobs" --target $QZ_WINDOWS_TARGETS
else
  cmake --build build-windows -j "$jobs"
fi

# With the whole build and no ctest arguments, the Windows programs' files and
# output are then compared with the Linux programs' own for the same runs
# (tests/windows/same_as_linux.sh); the Linux programs are built for that.
compare=no
if [ -z "${QZ_WINDOWS_TARGETS:-}" ] && [ $# -eq 0 ]; then
  compare=yes
  bash scripts/build.sh MAINTQZ QZCONFIG QZCONV QZVIEW QZPLAYER qz-sample-game
fi
# shellcheck disable=SC2016  # expanded by the inner shell
bash scripts/wine-session.sh bash -c '
  bash scripts/windows-ctest.sh "$1" "${@:3}" || exit
  if [ "$2" = yes ]; then
    echo "== the Windows programs against the Linux programs"
    bash tests/windows/same_as_linux.sh build build-windows || exit
    echo "== the Windows door example"
    bash examples/windows/tests/door_test.sh
  fi' test-windows "$jobs" "$compare" "$@"
