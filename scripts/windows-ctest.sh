#!/usr/bin/env bash
# Runs the Windows tests under wine (from scripts/test-windows.sh, inside
# scripts/wine-session.sh): ctest over build-windows/ with the given job count
# and arguments. Wine's own exit code sometimes dies on glibc's assertion
# "Inconsistency detected by ld.so" after a test program has passed (seen
# about once in a thousand runs on a loaded machine); a failed test whose log
# shows that is run once more. Every other failure stands as it is.
#
#   bash scripts/windows-ctest.sh JOBS [CTEST ARGUMENTS...]
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${1:?usage: windows-ctest.sh JOBS [CTEST ARGUMENTS...]}
shift
ctest --test-dir build-windows --output-on-failure -j "$jobs" --timeout 300 "$@" && exit 0
status=$?
temporary=build-windows/Testing/Temporary
[ -s "$temporary/LastTestsFailed.log" ] || exit "$status"
mapfile -t failed < <(sed -n 's/^[0-9]*:\(.*\)$/\1/p' "$temporary/LastTestsFailed.log")
crashed=$(awk '/^ *[0-9]+\/[0-9]+ Testing: /{name=$3} /Inconsistency detected by ld\.so/{print name}' \
  "$temporary/LastTest.log" | sort -u)
for name in "${failed[@]}"; do
  grep -qxF "$name" <<<"$crashed" || exit "$status"
done
echo "windows-ctest: wine's loader died at the exit of ${failed[*]}; running them once more" >&2
ctest --test-dir build-windows --output-on-failure --timeout 300 --rerun-failed
