#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of every
# fuzz target. QZ_QUICK=1 runs the normal build's tests only.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

QZ_WITH_FUZZ=1 bash scripts/setup.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

if [ "${QZ_QUICK:-0}" != 1 ]; then
  echo "== the tests again under AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON -DQZ_WERROR=ON >/dev/null
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

  echo "== a short run of every fuzz target"
  bash scripts/fuzz.sh "${QZ_FUZZ_SECONDS:-15}"
fi
