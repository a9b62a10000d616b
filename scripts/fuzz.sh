#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ and runs each for a fixed
# time on a copy of its seed corpus (fuzz/corpus/<name>/); nothing found is
# merged back into the repository.
#
#   bash scripts/fuzz.sh [SECONDS]      default 20 seconds per target
#
# QZ_FUZZ_TARGETS="records map_loader" runs only those; QZ_FUZZ_DISK=1 runs
# the file-based targets on a real temporary directory instead of the
# in-memory one. Exits non-zero when any target finds a crash, a sanitizer
# report, a broken invariant, a time-out or a memory blow-up; what it found
# is kept in build-fuzz/fuzz-findings/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-20}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: bash scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi

QZ_WITH_FUZZ=1 bash scripts/setup.sh

build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQZ_FUZZ=ON -DQZ_SANITIZE=ON >/dev/null
targets=${QZ_FUZZ_TARGETS:-"parse_whole_number config_load config_checked text_reader key_decoder map_loader records replace_faults convert maint_run view"}
log_build="$build/fuzz-build.log"
: >"$log_build"
unbuilt=()
if ! cmake --build "$build" --target fuzz_all -j "$(nproc)" >>"$log_build" 2>&1; then
  # Code under test that is being changed may not build; the targets that
  # do not need it still run.
  for t in $targets; do
    cmake --build "$build" --target "fuzz_$t" -j "$(nproc)" >>"$log_build" 2>&1 || unbuilt+=("$t")
  done
  grep -E "error:" "$log_build" | sort -u | head -20 >&2 || true
  echo "fuzz: these targets do not build: ${unbuilt[*]:-none} (see $log_build)" >&2
fi
if grep -q "warning:" "$log_build"; then
  grep "warning:" "$log_build" | sort -u >&2
  echo "fuzz: the build gave warnings" >&2
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/qz-fuzz-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"

failed=("${unbuilt[@]}")
printf '%-20s %12s %10s %8s %8s  %s\n' target runs "execs/s" cov ft result
for t in $targets; do
  bin="$build/fuzz/fuzz_$t"
  if [[ " ${unbuilt[*]} " == *" $t "* ]]; then
    printf '%-20s %12s %10s %8s %8s  %s\n' "$t" - - - - "does not build"
    continue
  fi
  if [ ! -x "$bin" ]; then
    echo "fuzz: no target fuzz_$t" >&2
    failed+=("$t")
    continue
  fi
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  if [ -d "fuzz/corpus/$t" ]; then cp -r "fuzz/corpus/$t/." "$work/$t/corpus/"; fi
  log="$work/$t/log"
  status=0
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$t/artifacts/" "$work/$t/corpus" >"$log" 2>&1 || status=$?

  # A target that fails on its first input prints no statistics: the
  # figures are then missing, and the failure is still reported below.
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1) || true
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1) || true
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | awk '{print $2}') || true
  ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | awk '{print $2}') || true
  found=$(find "$work/$t/artifacts" -type f | wc -l)
  if [ "$status" -ne 0 ] || [ "$found" -gt 0 ]; then
    result="FOUND (exit $status, $found input(s)) -> $findings/$t/"
    mkdir -p "$findings/$t"
    cp "$log" "$findings/$t/log"
    if [ "$found" -gt 0 ]; then cp "$work/$t/artifacts/"* "$findings/$t/"; fi
    failed+=("$t")
  else
    result="nothing found"
  fi
  printf '%-20s %12s %10s %8s %8s  %s\n' "$t" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$result"
  if [ "$status" -ne 0 ]; then
    grep -E '==fuzz==|ERROR: |SUMMARY: |runtime error:' "$log" | head -8 | sed 's/^/    /'
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in: ${failed[*]} (inputs and logs in $findings/)" >&2
  exit 1
fi
echo "fuzz: nothing found in $seconds s per target"
