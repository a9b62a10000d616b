#!/usr/bin/env bash
# Builds the Debian package krathmor2-sysop into build/: the programs, their
# manual pages, the README, the sysop's guide, the JSON schema and the examples, with the
# project's version, its dependencies computed by dpkg-shlibdeps, and the
# programs built with Debian's hardening flags. Prints the package's path.
#
#   bash scripts/package.sh
#
# The programs are built in build-deb/; the package's tree is laid out in
# build-deb/pkg/debian/krathmor2-sysop/ and packed with dpkg-deb. QZ_MAINTAINER="Name <address>"
# sets the Maintainer field (the last commit's author by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
umask 022

QZ_WITH_PACKAGE=1 bash scripts/setup.sh >&2

name=krathmor2-sysop
version=$(sed -n 's/^project([^ ]* VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no project version in CMakeLists.txt" >&2; exit 1; }
arch=$(dpkg --print-architecture)
maintainer=${QZ_MAINTAINER:-$(git log -1 --format='%an <%ae>' 2>/dev/null || true)}
[ -n "$maintainer" ] || { echo "package: set QZ_MAINTAINER=\"Name <address>\"" >&2; exit 1; }
epoch=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH=$epoch

build="$root/build-deb"
stage="$build/pkg/debian/$name"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
if ! cmake --build "$build" -j "$(nproc)" --target programs man >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  exit 1
fi

rm -rf "$build/pkg"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
doc="$stage/usr/share/doc/$name"
# Stripped as Debian strips: the debugging symbols and the compiler's notes.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$stage"/usr/bin/*
# The game's own texts that lintian takes for misspellings are kept as the
# game has them.
mkdir -p "$stage/usr/share/lintian/overrides"
cat >"$stage/usr/share/lintian/overrides/$name" <<EOF
# "Run Time Error Occured" and "Error in Map file has occured" are the
# maintenance program's fixed report lines, and "Enviromental Suit" is an item
# of the game, spelt as the game and the board's scripts have them.
$name: spelling-error-in-binary Enviromental Environmental [usr/bin/MAINTQZ]
$name: spelling-error-in-binary Occured Occurred [usr/bin/MAINTQZ]
$name: typo-in-manual-page occured occurred [usr/share/man/man1/MAINTQZ.1.gz:*]
EOF

# Debian keeps manual pages and changelogs compressed, without time stamps.
find "$stage/usr/share/man" -type f -exec gzip -9n {} +
# The programs by name, as installed: "A, B and C".
programs=$(cd "$stage/usr/bin" && LC_ALL=C ls | sed -e ':a' -e 'N' -e '$!ba' -e 's/\n\([^\n]*\)$/ and \1/' -e 's/\n/, /g')
entry=$(echo "Version $version of the Krathmor II sysop utilities: $programs, their manual pages," \
  "the sysop's guide and the examples." | fmt -w 72 | sed -e '1s/^/  * /' -e '1!s/^/    /')
cat >"$build/changelog" <<EOF
$name ($version) unstable; urgency=medium

$entry

 -- $maintainer  $(date -R -u -d "@$epoch")
EOF
gzip -9n -c "$build/changelog" >"$doc/changelog.gz"
find "$stage" -type d -exec chmod 0755 {} +

# The dependencies of the programs, from the shared libraries they use.
# dpkg-shlibdeps reads the package's names from a debian/control beside the
# package's tree, and takes the directory holding DEBIAN/ for the package's.
mkdir -p "$stage/DEBIAN"
cat >"$build/pkg/debian/control" <<EOF
Source: $name

Package: $name
Architecture: any
EOF
depends=$(cd "$build/pkg" && dpkg-shlibdeps -O debian/"$name"/usr/bin/* | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
cat >"$stage/DEBIAN/control" <<EOF
Package: $name
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Section: utils
Priority: optional
Description: sysop's utilities for the Krathmor II door game
 The console programs a bulletin board's sysop runs beside the Krathmor II
 door game, to prepare, maintain, upgrade, inspect and edit its binary data
 files: MAINTQZ runs before every caller's game and does the daily
 maintenance, QZCONFIG edits the settings and makes the data files of a new
 game, QZCONV upgrades a game of version .996 to .997, QZVIEW shows the game
 (a browser, plain pages, JSON for scripts, a web site) and checks it,
 changing nothing, QZBACKUP lists, verifies and restores the snapshots the
 other programs keep of the game before they change it, and QZPLAYER shows
 and edits the players (passwords, prisoners, deletions, the long absent,
 their money, weapons and items).
 .
 The package holds the programs, their manual pages, a sysop's guide, the
 description of QZVIEW's JSON, and examples of a door launch script, of a
 nightly event and of the rotation of their logs.
EOF
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb="$root/build/${name}_${version}_${arch}.deb"
mkdir -p "$root/build"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
