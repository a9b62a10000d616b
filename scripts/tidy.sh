#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the product code: every
# source of the programs' libraries and mains and of the tools of the tests
# in build/compile_commands.json (not the tests, the testing libraries, the
# fuzz targets or the docs tools), with the headers they include, and with
# them clang's warnings at -Wall -Wextra -Wpedantic -Wconversion (signedness
# included). Then the same over the sources the Windows build compiles
# differently (the Windows backend, and every portable source with a _WIN32
# branch), as the MinGW-w64 cross build compiles them; without the cross
# compiler that part is left out, saying so. Prints the findings and fails
# when there is any. With --fix, applies the fixes clang-tidy offers (then run
# clang-format on what changed, and read the diff). QZ_JOBS sets the number
# of jobs (the machine's processors, at most 8, by default).
set -euo pipefail
cd "$(dirname "$0")/.."
QZ_WITH_TIDY=1 bash scripts/setup.sh
jobs=${QZ_JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}
log=$(mktemp)
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$log" "$out" "$err"' EXIT
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${QZ_BUILD_TYPE:-RelWithDebInfo}" -DQZ_WERROR=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# Generated sources (the version, the tables) must exist before they are read.
cmake --build build -j "$jobs" >"$log" 2>&1 || { cat "$log"; exit 1; }

# The product sources of a compilation database, one a line, with their full
# paths; with "windows", only those the Windows build compiles differently.
product_sources() {
  python3 - "$@" <<'PY'
import json, os, sys
root = os.getcwd() + "/"
skip = ("tests/", "testing/", "fuzz/", "docs/", "scripts/", "examples/", "build")
for f in sorted({c["file"] for c in json.load(open(sys.argv[1]))}):
    r = f[len(root):] if f.startswith(root) else None
    if r is None or r.startswith(skip) or "/tests/" in r or "/testing/" in r:
        continue
    if len(sys.argv) > 2 and "/windows/" not in r and "_WIN32" not in open(f).read():
        continue
    print(f)
PY
}

fix=()
[ "${1:-}" = "--fix" ] && fix=(-fix)
warnings=()
for w in -Wall -Wextra -Wpedantic -Wconversion -Wno-error; do warnings+=(-extra-arg="$w"); done
mapfile -t files < <(product_sources build/compile_commands.json)
# run-clang-tidy's status: 0 when every clang-tidy ended well.
status=0
run-clang-tidy -p build -j "$jobs" -quiet "${warnings[@]}" "${fix[@]}" "${files[@]}" >"$out" 2>"$err" ||
  status=$?
count=${#files[@]}

mingw=x86_64-w64-mingw32-g++-posix
if command -v "$mingw" >/dev/null && [ -f /usr/src/googletest/CMakeLists.txt ]; then
  cmake -S . -B build-windows-tidy -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE="${QZ_BUILD_TYPE:-RelWithDebInfo}" -DQZ_WERROR=ON \
    -DCMAKE_CROSSCOMPILING_EMULATOR=false -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$log" 2>&1 ||
    { cat "$log"; exit 1; }
  # Clang is told the target, and takes the C++ headers MinGW-w64's compiler uses.
  cross=(-extra-arg-before=--target=x86_64-w64-mingw32)
  for d in $(echo | "$mingw" -xc++ -E -v - 2>&1 | sed -n '/<\.\.\.> search starts/,/^End of/p' | grep '/c++'); do
    cross+=(-extra-arg=-isystem"$d")
  done
  mapfile -t windows < <(product_sources build-windows-tidy/compile_commands.json windows)
  run-clang-tidy -p build-windows-tidy -j "$jobs" -quiet "${cross[@]}" "${warnings[@]}" "${fix[@]}" \
    "${windows[@]}" >>"$out" 2>>"$err" || status=$?
  count="$count + ${#windows[@]} (Windows)"
else
  echo "tidy: no MinGW-w64 cross compiler (QZ_WITH_WINDOWS=1 bash scripts/setup.sh installs it): the Windows sources are left out" >&2
fi

# Each finding once (a header's finding comes once for every source that includes it).
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$out" | grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' | sort -u || true)
if [ -n "$findings" ]; then
  echo "$findings"
  echo "tidy: $(wc -l <<<"$findings") finding(s) in $count sources" >&2
  exit 1
fi
# No finding, and yet a clang-tidy failed (or run-clang-tidy could not run one).
if [ "$status" != 0 ]; then
  grep -v ' warnings\? generated\.$' "$err" | tail -n 20 >&2
  echo "tidy: clang-tidy failed (status $status) with no finding to show" >&2
  exit 1
fi
echo "tidy: no findings in $count sources"
