#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, the Windows build
# (cross-built, its tests run under wine, its programs compared with the
# Linux ones byte for byte: scripts/test-windows.sh), the Debian package
# (built, checked with lintian, installed into a root of its own, run and
# removed; nothing of the machine's own is installed or removed), the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, a short run of
# every fuzz target, and clang-tidy over the product code (scripts/tidy.sh,
# failing on any finding). QZ_QUICK=1 runs the normal build's tests only.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# The tests that fix the date preload libfaketime, which keeps a semaphore and
# a little shared memory in /dev/shm named after the program's process id and
# leaves them there when the program is killed; the tests remove them as they
# reap each program. Whatever a run still leaves there (a test binary killed
# by its timeout, say) is removed at the end, unless it was already there when
# the run began or the process it is named after still runs.
faketime_entries() {
  local e
  for e in /dev/shm/faketime_shm_* /dev/shm/sem.faketime_sem_*; do
    [ -e "$e" ] && [ -O "$e" ] && echo "${e#/dev/shm/}"
  done
  return 0
}
faketime_entries_at_start=$(faketime_entries)
remove_left_faketime_entries() {
  local name removed=()
  for name in $(faketime_entries); do
    grep -qxF "$name" <<<"$faketime_entries_at_start" && continue
    [ -d "/proc/${name##*_}" ] && continue
    rm -f "/dev/shm/$name" && removed+=("$name")
  done
  if [ ${#removed[@]} -gt 0 ]; then
    echo "test: removed libfaketime entries left in /dev/shm during the run: ${removed[*]}" >&2
  fi
  return 0
}
trap remove_left_faketime_entries EXIT

QZ_WITH_FUZZ=1 bash scripts/setup.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

if [ "${QZ_QUICK:-0}" != 1 ]; then
  echo "== the Windows build: its tests under wine, its programs against the Linux ones"
  bash scripts/test-windows.sh

  echo "== the Debian package"
  deb=$(bash scripts/package.sh)
  bash scripts/check-package.sh "$deb"

  echo "== the tests again under AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON -DQZ_WERROR=ON >/dev/null
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

  echo "== a short run of every fuzz target"
  bash scripts/fuzz.sh "${QZ_FUZZ_SECONDS:-15}"

  echo "== clang-tidy's checks and clang's warnings over the product code"
  bash scripts/tidy.sh
fi
