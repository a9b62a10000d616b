#!/usr/bin/env bash
# Cross-builds MAINTQZ, QZCONFIG and QZCONV for 64-bit Windows into
# build-windows/ (MinGW-w64, cmake/mingw-w64.cmake; each .exe runs on its
# own, no DLL beside it) and packs them, with the README and the table of
# exit statuses, into build-windows/krathmor2-sysop-VERSION-windows-x64.zip.
# The text files get Windows line ends in the zip.
set -euo pipefail
cd "$(dirname "$0")/.."
QZ_WITH_WINDOWS=1 bash scripts/setup.sh
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE="${QZ_BUILD_TYPE:-RelWithDebInfo}" -DQZ_WERROR=ON >/dev/null
programs=(MAINTQZ QZCONFIG QZCONV)
cmake --build build-windows -j "$(nproc)" --target "${programs[@]}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
name=krathmor2-sysop-$version-windows-x64
stage=build-windows/package/$name
rm -rf "$stage" "build-windows/$name.zip"
mkdir -p "$stage"
for p in "${programs[@]}"; do
  # Without the debugging information the build keeps.
  x86_64-w64-mingw32-strip -o "$stage/$p.EXE" "build-windows/bin/$p.exe"
done
texts=(README.md)
cp README.md "$stage/"

# The exit statuses, from the table the documentation is made from, when the
# tree has it: a status, the programs, then what it means.
if [ -f docs/exit-status.tsv ]; then
  {
    echo "Exit statuses of MAINTQZ, QZCONFIG and QZCONV"
    echo "(IF ERRORLEVEL n in a batch file is true for status n and every higher one.)"
    awk -F'\t' '!/^#/ && NF >= 5 { gsub(",", ", ", $2); printf "%s\t%s\t%s\n", $1, $2, $5 }' \
      docs/exit-status.tsv |
      while IFS=$'\t' read -r status progs meaning; do
        echo
        printf '%-6s %s\n' "$status" "$progs"
        printf '%s\n' "$meaning" | fold -s -w 70 | sed 's/ *$//; s/^/       /'
      done
  } >"$stage/EXITCODE.TXT"
  texts+=(EXITCODE.TXT)
fi

(
  cd "$stage"
  zip -q -X -l "../../$name.zip" "${texts[@]}"
  zip -q -X "../../$name.zip" "${programs[@]/%/.EXE}"
)
echo "build-windows: build-windows/$name.zip holds ${programs[*]/%/.EXE} ${texts[*]}"
