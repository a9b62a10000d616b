#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh built: its fields and
# contents (dpkg-deb), lintian (no error, no warning), then installs it with
# dpkg -i, runs the installed programs and reads the installed pages and
# units, and removes it again. Needs root, as dpkg -i does.
#
#   bash scripts/check-package.sh [PACKAGE.deb]
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
name=krathmor2-sysop
version=$(sed -n 's/^project([^ ]* VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
deb=${1:-$root/build/${name}_${version}_$(dpkg --print-architecture).deb}
[ -f "$deb" ] || { echo "check-package: no $deb: run bash scripts/package.sh first" >&2; exit 1; }

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/qz-package-XXXXXX")
installed_here=0
cleanup() {
  if [ "$installed_here" = 1 ]; then dpkg_locked --purge "$name" >/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

# dpkg refuses at once while another dpkg or apt holds its lock: wait for it.
dpkg_locked() {
  local i
  for i in $(seq 600); do
    if dpkg "$@" >"$work/dpkg.out" 2>&1; then return 0; fi
    grep -qi "lock" "$work/dpkg.out" || { cat "$work/dpkg.out" >&2; return 1; }
    sleep 1
  done
  cat "$work/dpkg.out" >&2
  return 1
}

echo "== $deb ($(stat -c %s "$deb") bytes)"

# 1. The control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = "$name" ] || fail "Package is $name"
[ "$(field Version)" = "$version" ] || fail "Version is the project's version $version (got $(field Version))"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is this machine's"
depends=$(field Depends)
for lib in libc6 libstdc++6; do
  case "$depends" in *"$lib ("*) ;; *) fail "Depends names $lib with a version (got: $depends)" ;; esac
done

# 2. The contents: what should be there, owned by root, and nothing else.
dpkg-deb --contents "$deb" >"$work/contents"
awk '{ print $6 }' "$work/contents" | sed 's#^\./#/#; s#/$##' | grep -v '^$' | sort >"$work/paths"
# The programs: one for each page in section 1.
programs=$(for f in docs/man/*.1.scd; do f=${f##*/}; echo "${f%.1.scd}"; done)
{
  for p in $programs; do echo "/usr/bin/$p"; done
  for f in docs/man/*.scd; do
    page=${f##*/}
    page=${page%.scd}
    echo "/usr/share/man/man${page##*.}/$page.gz"
  done
  for f in README.md sysop-guide.md copyright changelog.gz; do echo "/usr/share/doc/$name/$f"; done
  for f in examples/*; do
    [ -f "$f" ] && [ "${f##*/}" != CMakeLists.txt ] && echo "/usr/share/doc/$name/examples/${f##*/}"
  done
  echo "/usr/share/lintian/overrides/$name"
} | sort >"$work/expected-files"
grep -v -x -f <(awk '$1 ~ /^d/ { print $6 }' "$work/contents" | sed 's#^\./#/#; s#/$##') "$work/paths" \
  >"$work/files"
if ! diff -u "$work/expected-files" "$work/files" >"$work/diff"; then
  fail "the package's files differ from what it should hold (- missing, + extra):"
  sed -n '3,$p' "$work/diff" | grep '^[-+]' >&2
fi
awk '$2 != "root/root" { print }' "$work/contents" | grep . >&2 && fail "every file is owned by root/root"
awk '$6 ~ /^\.\/usr\/bin\/./ && $1 != "-rwxr-xr-x" { print }' "$work/contents" | grep . >&2 &&
  fail "the programs are mode 0755"

# 3. lintian: nothing but information and the documented overrides.
lintian --display-info --show-overrides "$deb" >"$work/lintian" 2>&1
echo "-- lintian:"
grep -v "running with root privileges" "$work/lintian" || echo "(nothing)"
grep -E '^[EW]: ' "$work/lintian" >/dev/null && fail "lintian reports errors or warnings"

# 4. Installed with dpkg -i: the programs in /usr/bin run, the pages are found.
# Checks of other work trees on this machine install the same package: one
# at a time, from here to its removal.
exec 9>"${TMPDIR:-/tmp}/$name-package-check.lock"
flock 9
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
  echo "note: $name was installed before this check; it is replaced, and removed at the end" >&2
fi
if dpkg_locked -i "$deb"; then
  installed_here=1
  for p in $programs; do
    [ -x "/usr/bin/$p" ] || fail "/usr/bin/$p is installed"
  done
  empty="$work/empty"
  mkdir "$empty"
  out=$(cd "$empty" && /usr/bin/MAINTQZ --version </dev/null 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "/usr/bin/MAINTQZ --version ends with status 0 (got $status: $out)"
  case "$out" in *MAINTQZ*"$version"*) ;; *) fail "MAINTQZ --version prints MAINTQZ and $version: $out" ;; esac
  [ -z "$(ls -A "$empty")" ] || fail "MAINTQZ --version left files in the current directory"
  echo "-- /usr/bin/MAINTQZ --version: $out"
  for f in docs/man/*.scd; do
    page=${f##*/}
    page=${page%.scd}
    section=${page##*.}
    title=${page%.*}
    found=$(man -w "$section" "$title" 2>/dev/null)
    [ "$found" = "/usr/share/man/man$section/$page.gz" ] ||
      fail "man -w $section $title finds the installed page (got: $found)"
    warnings=$(MANWIDTH=80 man --warnings "$section" "$title" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings $section $title warns: $warnings"
  done
  # The example units as installed, with their man: link to the installed page.
  if command -v systemd-analyze >/dev/null 2>&1; then
    examples="/usr/share/doc/$name/examples"
    if ! systemd-analyze verify "$examples/krathmor-maint.service" "$examples/krathmor-maint.timer" \
      >"$work/verify" 2>&1; then
      cat "$work/verify" >&2
      fail "systemd-analyze verify accepts the installed example units"
    fi
  fi
else
  fail "dpkg -i $deb"
fi

# 5. Removed again: nothing of it is left.
if [ "$installed_here" = 1 ]; then
  if dpkg_locked --purge "$name"; then
    installed_here=0
    for p in $programs; do
      [ ! -e "/usr/bin/$p" ] || fail "/usr/bin/$p is removed with the package"
    done
    [ ! -e "/usr/share/doc/$name" ] || fail "/usr/share/doc/$name is removed with the package"
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" &&
      fail "dpkg no longer lists $name as installed"
  else
    fail "dpkg --purge $name"
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "check-package: $failures check(s) failed" >&2
  exit 1
fi
echo "check-package: $name $version: contents, lintian, install, run and removal passed"
