#!/usr/bin/env bash
# Cross-builds the programs and their tests for Windows into build-windows/
# (MinGW-w64, cmake/mingw-w64.cmake) and runs the tests under wine, as an
# ordinary user when run as root, beside one persistent wine server
# (scripts/wine-session.sh). Arguments go to ctest (for example -R Files).
# QZ_WINDOWS_TARGETS="a b" builds only those targets.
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
bash scripts/wine-session.sh ctest --test-dir build-windows --output-on-failure -j "$jobs" --timeout 300 "$@"
