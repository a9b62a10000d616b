#!/usr/bin/env bash
# Cross-builds MAINTQZ, QZCONFIG, QZCONV, QZVIEW, QZBACKUP and QZPLAYER for 64-bit Windows into
# build-windows/ (MinGW-w64, cmake/mingw-w64.cmake; each .exe runs on its
# own, no DLL beside it) and packs them, with the README, the guide, the
# JSON schema, the examples (the Windows door among them) and the table of
# exit statuses, into build-windows/krathmor2-sysop-VERSION-windows-x64.zip.
# The documents get Windows line ends in the zip, and every link in them
# resolves inside it (scripts/check-doc-links.sh, on the zip unpacked).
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
# The documents, in the places the README's and the guide's links look for
# them (scripts/windows-zip-docs.sh).
bash scripts/windows-zip-docs.sh "$stage"

# The Markdown documents and EXITCODE.TXT get Windows line ends; the Windows
# door has them already, the Linux examples keep their own, the pictures and
# the programs are stored as they are.
(
  cd "$stage"
  find . -type f \( -name '*.md' -o -name '*.TXT' \) | sed 's#^\./##' | sort >../texts
  find . -type f ! -name '*.md' ! -name '*.TXT' | sed 's#^\./##' | sort >../others
  zip -q -X -l "../../$name.zip" -@ <../texts
  zip -q -X "../../$name.zip" -@ <../others
)
# What the zip holds, unpacked afresh: every link of its documents resolves in it.
unpacked=build-windows/package/unpacked
rm -rf "$unpacked"
mkdir -p "$unpacked"
unzip -q "build-windows/$name.zip" -d "$unpacked"
bash scripts/check-doc-links.sh "$unpacked" "the zip"
echo "build-windows: build-windows/$name.zip holds $(cd "$unpacked" && find . -type f | sed 's#^\./##' | sort | tr '\n' ' ')"
