#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the product code: every
# source of the programs' libraries and mains and of the tools of the tests
# in build/compile_commands.json (not the tests, the testing libraries, the
# fuzz targets or the docs tools), with the headers they include, and with
# them clang's warnings at -Wall -Wextra -Wpedantic -Wconversion (signedness
# included). Prints the findings and fails when there is any. With --fix,
# applies the fixes clang-tidy offers (then run clang-format on what changed,
# and read the diff).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${QZ_BUILD_TYPE:-RelWithDebInfo}" -DQZ_WERROR=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# Generated sources (the version, the tables) must exist before they are read.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake --build build -j "${QZ_JOBS:-8}" >"$log" 2>&1 || { cat "$log"; exit 1; }
mapfile -t files < <(python3 - <<'PY'
import json, os
root = os.getcwd() + "/"
skip = ("tests/", "testing/", "fuzz/", "docs/", "scripts/", "examples/", "build")
for f in sorted({c["file"] for c in json.load(open("build/compile_commands.json"))}):
    r = f[len(root):] if f.startswith(root) else None
    if r is None or r.startswith(skip) or "/tests/" in r or "/testing/" in r:
        continue
    print(r)
PY
)
fix=()
[ "${1:-}" = "--fix" ] && fix=(-fix)
out=$(mktemp)
trap 'rm -f "$log" "$out"' EXIT
warnings=()
for w in -Wall -Wextra -Wpedantic -Wconversion -Wno-error; do warnings+=(-extra-arg="$w"); done
run-clang-tidy -p build -j "${QZ_JOBS:-8}" -quiet "${warnings[@]}" "${fix[@]}" "${files[@]/#/$PWD/}" >"$out" 2>/dev/null || true
# Each finding once (a header's finding comes once for every source that includes it).
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$out" | grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' | sort -u || true)
if [ -n "$findings" ]; then
  echo "$findings"
  echo "tidy: $(wc -l <<<"$findings") finding(s) in ${#files[@]} sources" >&2
  exit 1
fi
echo "tidy: no findings in ${#files[@]} sources"
