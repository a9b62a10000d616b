#!/usr/bin/env bash
# Cross-builds MAINTQZ, QZCONFIG, QZCONV, QZVIEW, QZBACKUP and QZPLAYER for 64-bit Windows into
# build-windows/ (MinGW-w64, cmake/mingw-w64.cmake; each .exe runs on its
# own, no DLL beside it) and packs them, with the README and the table of
# exit statuses, into build-windows/krathmor2-sysop-VERSION-windows-x64.zip.
# The text files get Windows line ends in the zip.
set -euo pipefail
cd "$(dirname "$0")/.."
QZ_WITH_WINDOWS=1 bash scripts/setup.sh
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE="${QZ_BUILD_TYPE:-RelWithDebInfo}" -DQZ_WERROR=ON >/dev/null
programs=(MAINTQZ QZCONFIG QZCONV QZVIEW QZBACKUP QZPLAYER)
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
# tree has it: a status, the programs, then what it means. Windows has no
# signals: its console's events end a run with the same statuses, which the
# rows for signals say in Windows' terms here.
if [ -f docs/exit-status.tsv ]; then
  windows_stops='129 when the console window is closed, 143 at log-off or shut-down, and for QZCONFIG and QZCONV 130 for Ctrl-C or Ctrl-Break (MAINTQZ ignores those keys). Every file is whole. A stopped MAINTQZ has not stamped the day, so its next run does the day'"'"'s maintenance again. A program ended by Task Manager or by taskkill /F writes no report.'
  windows_backup_stop='129 when its console window is closed, 130 for Ctrl-C or Ctrl-Break, 143 at log-off or shut-down. A restore stopped before its change was made changed nothing; one stopped after is finished by the next program that starts.'
  windows_view_stop='130 for Ctrl-C or Ctrl-Break while it browses, 129 when its console window is closed. Nothing was changed.'
  windows_player_stop='130 for Ctrl-C or Ctrl-Break (at the password prompt, say), 129 when its console window is closed, 143 at log-off or shut-down. A change stopped before its transaction was committed changed nothing; one stopped after it is finished by the next program that starts.'
  {
    echo "Exit statuses of MAINTQZ, QZCONFIG, QZCONV, QZVIEW, QZBACKUP and QZPLAYER"
    echo "(IF ERRORLEVEL n in a batch file is true for status n and every higher one.)"
    awk -F'\t' -v stops="$windows_stops" -v viewstop="$windows_view_stop" \
      -v backupstop="$windows_backup_stop" -v playerstop="$windows_player_stop" '
      !/^#/ && NF >= 5 {
        if ($3 == "signal") {
          $1 = "129-143"
          $5 = ($2 == "QZVIEW") ? viewstop : ($2 == "QZBACKUP") ? backupstop : ($2 == "QZPLAYER") ? playerstop : stops
        }
        gsub(",", ", ", $2); printf "%s\t%s\t%s\n", $1, $2, $5
      }' docs/exit-status.tsv |
      while IFS=$'\t' read -r status progs meaning; do
        echo
        printf '%-7s %s\n' "$status" "$progs"
        printf '%s\n' "$meaning" | fold -s -w 70 | sed 's/ *$//; s/^/        /'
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
