#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh built: its fields and
# contents (dpkg-deb), lintian (no error, no warning), its dependencies
# against this machine's packages, then installs it with dpkg into a root of
# its own (dpkg --root: a temporary file tree with its own package database),
# runs the installed programs, reads the installed pages, verifies the example
# units there, and purges it again. It never installs, replaces or removes
# anything of this machine's.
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
trap 'rm -rf "$work"' EXIT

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
# The programs: what the package puts in /usr/bin, each with its page in
# section 1, and a program for each such page.
programs=$(sed -n 's#^/usr/bin/##p' "$work/paths")
pages=$(for f in docs/man/*.1.scd; do f=${f##*/}; echo "${f%.1.scd}"; done)
[ "$programs" = "$pages" ] || fail "the programs in /usr/bin ($(echo $programs)) are those with a page in section 1 ($(echo $pages))"
{
  for p in $programs; do echo "/usr/bin/$p"; done
  for f in docs/man/*.scd; do
    page=${f##*/}
    page=${page%.scd}
    echo "/usr/share/man/man${page##*.}/$page.gz"
  done
  for f in README.md docs/sysop-guide.md docs/qzview-json.md docs/qzview-index.png \
    docs/qzview-map.png copyright changelog.gz; do
    echo "/usr/share/doc/$name/$f"
  done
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

# The description speaks of every program.
description=$(field Description)
for p in $programs; do
  grep -qw -- "$p" <<<"$description" || fail "the package's description names $p"
done

# 3. lintian: nothing but information and the documented overrides.
lintian --display-info --show-overrides "$deb" >"$work/lintian" 2>&1
echo "-- lintian:"
grep -v "running with root privileges" "$work/lintian" || echo "(nothing)"
grep -E '^[EW]: ' "$work/lintian" >/dev/null && fail "lintian reports errors or warnings"

# 4. Installed with dpkg into a root of its own (its own file tree and its own
# package database): the programs run, the pages are found, the example units
# verify. Nothing on this machine is installed, replaced or removed; a
# krathmor2-sysop installed here stays as it is (checked at the end).
machine_state() {
  dpkg-query -W -f='${Status} ${Version}\n' "$name" 2>/dev/null
  for p in $programs; do
    [ -e "/usr/bin/$p" ] && stat -c '%n %s %Y %i' "/usr/bin/$p"
  done
  [ -e "/usr/share/doc/$name" ] && find "/usr/share/doc/$name" -printf '%p %s %T@\n' | sort
  return 0
}
machine_before=$(machine_state)
inst="$work/root"
mkdir -p "$inst/var/lib/dpkg/info" "$inst/var/lib/dpkg/updates" "$inst/var/lib/dpkg/triggers"
touch "$inst/var/lib/dpkg/status" "$inst/var/lib/dpkg/available"
# The root's package database is empty, so dpkg cannot see the dependencies;
# they are checked against this machine's packages instead.
as_user=()
[ "$(id -u)" -eq 0 ] || as_user=(--force-not-root)
dpkg_root() { dpkg --root="$inst" "${as_user[@]}" "$@" >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out" >&2; return 1; }; }
for clause in $(echo "$depends" | tr -d ' ' | tr ',' ' '); do
  dep=${clause%%(*}
  have=$(dpkg-query -W -f='${Version}' "$dep" 2>/dev/null)
  if [ -z "$have" ]; then
    fail "the dependency $clause is a package of this machine"
  elif [[ "$clause" == *"("* ]]; then
    relation=${clause#*(}
    relation=${relation%)}
    op=$(sed 's/[^<>=].*//' <<<"$relation")
    want=${relation#"$op"}
    case "$op" in '>=') op=ge ;; '<=') op=le ;; '>>') op=gt ;; '<<') op=lt ;; '=') op=eq ;; esac
    dpkg --compare-versions "$have" "$op" "$want" ||
      fail "this machine's $dep $have satisfies the dependency $clause"
  fi
done
if dpkg_root --force-depends -i "$deb"; then
  installed_here=1
  for p in $programs; do
    [ -x "$inst/usr/bin/$p" ] || fail "/usr/bin/$p is installed"
  done
  empty="$work/empty"
  mkdir "$empty"
  out=$(cd "$empty" && "$inst/usr/bin/MAINTQZ" --version </dev/null 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "the installed MAINTQZ --version ends with status 0 (got $status: $out)"
  case "$out" in *MAINTQZ*"$version"*) ;; *) fail "MAINTQZ --version prints MAINTQZ and $version: $out" ;; esac
  [ -z "$(ls -A "$empty")" ] || fail "MAINTQZ --version left files in the current directory"
  echo "-- the installed MAINTQZ --version: $out"
  man_dir="$inst/usr/share/man"
  for f in docs/man/*.scd; do
    page=${f##*/}
    page=${page%.scd}
    section=${page##*.}
    title=${page%.*}
    found=$(man -M "$man_dir" -w "$section" "$title" 2>/dev/null)
    [ "$found" = "$man_dir/man$section/$page.gz" ] ||
      fail "man -w $section $title finds the installed page (got: $found)"
    warnings=$(MANWIDTH=80 man -M "$man_dir" --warnings "$section" "$title" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings $section $title warns: $warnings"
  done
  # The example units as a sysop installs them, in the root's
  # /etc/systemd/system: their ExecStart is the root's /usr/bin/MAINTQZ, their
  # man: link the root's page. The units they are ordered after (sysinit.target,
  # timers.target) are this machine's, copied in.
  if command -v systemd-analyze >/dev/null 2>&1; then
    examples="$inst/usr/share/doc/$name/examples"
    mkdir -p "$inst/etc/systemd/system" "$inst/usr/lib/systemd"
    cp "$examples/krathmor-maint.service" "$examples/krathmor-maint.timer" "$inst/etc/systemd/system/"
    for d in /usr/lib/systemd/system /lib/systemd/system; do
      if [ -d "$d" ]; then cp -a "$d" "$inst/usr/lib/systemd/"; break; fi
    done
    if ! MANPATH="$man_dir" systemd-analyze verify --root="$inst" krathmor-maint.service krathmor-maint.timer \
      >"$work/verify" 2>&1; then
      cat "$work/verify" >&2
      fail "systemd-analyze verify accepts the installed example units"
    fi
    rm -rf "$inst/etc/systemd" "$inst/usr/lib/systemd"
  else
    echo "note: systemd-analyze is not on this machine: the example units are not verified" >&2
  fi
else
  fail "dpkg --root=$inst -i $deb"
fi

# 5. Removed again: nothing of it is left in the root.
if [ "$installed_here" = 1 ]; then
  if dpkg_root --purge "$name"; then
    installed_here=0
    for p in $programs; do
      [ ! -e "$inst/usr/bin/$p" ] || fail "/usr/bin/$p is removed with the package"
    done
    [ ! -e "$inst/usr/share/doc/$name" ] || fail "/usr/share/doc/$name is removed with the package"
    left=$(cd "$inst" && find usr -type f 2>/dev/null)
    [ -z "$left" ] || fail "files are left after the purge: $left"
    dpkg-query --admindir="$inst/var/lib/dpkg" -W -f='${Status}' "$name" 2>/dev/null |
      grep -q "install ok installed" && fail "dpkg no longer lists $name as installed"
  else
    fail "dpkg --root=$inst --purge $name"
  fi
fi

[ "$(machine_state)" = "$machine_before" ] ||
  fail "this machine's own $name (its package state and installed files) is as it was before the check"

if [ "$failures" -gt 0 ]; then
  echo "check-package: $failures check(s) failed" >&2
  exit 1
fi
echo "check-package: $name $version: contents, lintian, install, run and removal passed"
