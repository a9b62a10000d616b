#!/usr/bin/env bash
# Installs the build into temporary places, with DESTDIR and with a plain
# prefix, and checks that every file is in its place and nothing else is
# there, that the installed programs run, that man renders every installed
# page without a warning and every line of a page's examples on a line of its
# own, that the documents speak of every program, and that every link of an
# installed document resolves in the installed tree.
#
#   install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/qz-install-XXXXXX")
trap 'rm -rf "$work"' EXIT

# What should be installed, relative to the prefix: the programs (the
# capital-named executables of build/bin), a page for each docs/man source,
# the README, the copyright statement and the examples, and the guide and the
# JSON schema in docs/ beside them, where the README's links look for them.
expected="$work/expected"
{
  for f in "$build"/bin/*; do
    name=${f##*/}
    if [ -x "$f" ] && [[ "$name" =~ ^[A-Z0-9]+$ ]]; then echo "bin/$name"; fi
  done
  for f in "$source"/docs/man/*.scd; do
    page=${f##*/}
    page=${page%.scd}
    echo "share/man/man${page##*.}/$page"
  done
  for f in README.md docs/sysop-guide.md docs/qzview-json.md docs/qzview-index.png \
    docs/qzview-map.png copyright; do
    echo "share/doc/krathmor2-sysop/$f"
  done
  for f in "$source"/examples/*; do
    name=${f##*/}
    [ -f "$f" ] && [ "$name" != CMakeLists.txt ] && echo "share/doc/krathmor2-sysop/examples/$name"
  done
} | sort >"$expected"

programs=$(sed -n 's#^bin/##p' "$expected")
for p in MAINTQZ QZCONFIG QZCONV; do
  grep -qx "bin/$p" "$expected" || fail "$p is built into build/bin"
done
for p in $programs; do
  grep -qx "share/man/man1/$p.1" "$expected" || fail "$p has a manual page docs/man/$p.1.scd"
done
for page in $(sed -n 's#^share/man/man1/##p' "$expected"); do
  grep -qx "bin/${page%.1}" "$expected" || fail "the page $page documents an installed program"
done

check_tree() {  # check_tree ROOT WHAT
  local root=$1 what=$2 actual="$work/actual"
  (cd "$root" && find . \( -type f -o -type l \) | sed 's#^\./##' | sort) >"$actual"
  if ! diff -u "$expected" "$actual" >"$work/diff"; then
    fail "$what: the installed files differ from what should be there (- missing, + extra):"
    sed -n '3,$p' "$work/diff" | grep '^[-+]' >&2
  fi
  for p in $programs; do
    [ -x "$root/bin/$p" ] || fail "$what: bin/$p is executable"
  done
  for f in "$root"/share/doc/krathmor2-sysop/examples/*; do
    cmp -s "$f" "$source/examples/${f##*/}" || fail "$what: ${f#"$root"/} is the example as written"
  done
  cmp -s "$root/share/doc/krathmor2-sysop/README.md" "$source/README.md" || fail "$what: README.md as written"
  for f in sysop-guide.md qzview-json.md qzview-index.png qzview-map.png; do
    cmp -s "$root/share/doc/krathmor2-sysop/docs/$f" "$source/docs/$f" || fail "$what: docs/$f as written"
  done
}

# 1. DESTDIR and a prefix.
dest="$work/dest"
if DESTDIR="$dest" cmake --install "$build" --prefix /opt/krathmor >"$work/log1" 2>&1; then
  check_tree "$dest/opt/krathmor" "DESTDIR=$dest --prefix /opt/krathmor"
  # Nothing lands outside DESTDIR's prefix.
  others=$(cd "$dest" && find . -mindepth 1 -maxdepth 1 ! -name opt)
  [ -z "$others" ] || fail "DESTDIR install put files outside the prefix: $others"
else
  cat "$work/log1" >&2
  fail "cmake --install with DESTDIR"
fi

# 2. A plain prefix, as a sysop without a package would install.
prefix="$work/prefix"
if cmake --install "$build" --prefix "$prefix" >"$work/log2" 2>&1; then
  check_tree "$prefix" "--prefix $prefix"
else
  cat "$work/log2" >&2
  fail "cmake --install --prefix"
fi

# 3. The installed programs run, from an empty directory, and --version
# answers with the program's name and the project's version.
version=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
for p in $programs; do
  [ -x "$prefix/bin/$p" ] || continue
  empty="$work/empty-$p"
  mkdir "$empty"
  out=$(cd "$empty" && "$prefix/bin/$p" --version </dev/null 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "installed $p --version ends with status 0 (got $status: $out)"
  case "$out" in *"$p"*) ;; *) fail "installed $p --version names the program: $out" ;; esac
  case "$out" in *"$version"*) ;; *) fail "installed $p --version prints the version $version: $out" ;; esac
  [ -z "$(ls -A "$empty")" ] || fail "$p --version left files in the current directory: $(ls -A "$empty")"
done

# 4. man finds every page by its name and section, and renders it without a
# warning, and at 80 columns within 80 columns.
man_root="$prefix/share/man"
for f in "$man_root"/man*/*; do
  page=${f##*/}
  section=${page##*.}
  name=${page%.*}
  found=$(man -M "$man_root" -w "$section" "$name" 2>&1)
  [ "$found" = "$f" ] || fail "man -M ... $section $name finds $f (found: $found)"
  for width in 80 64; do
    if ! LC_ALL=C.UTF-8 MANWIDTH=$width man --warnings -l "$f" >"$work/page" 2>"$work/warnings"; then
      fail "man -l $page failed"
    fi
    # No word is broken by a hyphen of man's own (U+2010 in UTF-8): a path or
    # a command so broken cannot be copied.
    if grep -q $'\xe2\x80\x90$' "$work/page"; then
      fail "$page at width $width breaks words with a hyphen: $(grep $'\xe2\x80\x90$' "$work/page" | head -n 3 | tr -s ' ')"
    fi
    # At 80 columns no rendered line is wider: man cannot wrap a literal
    # block or a table, and a terminal would fold or cut what is wider.
    if [ "$width" = 80 ] && LC_ALL=C.UTF-8 grep -qE '^.{81,}' "$work/page"; then
      fail "$page at width 80 has lines wider than 80 columns: $(LC_ALL=C.UTF-8 grep -E '^.{81,}' "$work/page" | head -n 3 | tr -s ' ')"
    fi
    if [ -s "$work/warnings" ]; then
      fail "man --warnings -l $page at width $width warns:"
      head -n 20 "$work/warnings" >&2
    fi
    for section_name in NAME DESCRIPTION "SEE ALSO"; do
      grep -q "^$section_name" "$work/page" || fail "$page has a $section_name section"
    done
  done
  # A program of the exit-status table has the whole set of sections.
  if [ "$section" = 1 ] && cut -f2 "$source/docs/exit-status.tsv" | grep -v '^#' | tr ',' '\n' | grep -qx "$name"; then
    MANWIDTH=80 man -l "$f" 2>/dev/null >"$work/page"
    for section_name in SYNOPSIS FILES "EXIT STATUS" EXAMPLES "WHAT IT NEVER DOES"; do
      grep -q "^$section_name" "$work/page" || fail "$page has a $section_name section"
    done
    # The exit-status table made from docs/exit-status.tsv is in the page.
    grep -q "What it means, what to do" "$work/page" || fail "$page shows the exit-status table"
  fi
done

# 5. Every line of a page's examples stands on a line of its own once
# rendered: the lines of its literal blocks (```), and of an indented
# paragraph that starts after a blank line (which man would run together).
example_lines() {  # example_lines SCDOC_SOURCE: one line each, scdoc's escapes undone
  awk '
    /^```/ { literal = !literal; next }
    literal { print; next }
    /^\t/ && (prev == "" || indented) { indented = 1; sub(/^\t+/, ""); print; prev = $0; next }
    { indented = 0; prev = $0 }
  ' "$1" | sed -e 's/\\\(.\)/\1/g' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' | grep -v '^$'
}
for f in "$source"/docs/man/*.scd; do
  page=${f##*/}
  page=${page%.scd}
  installed="$man_root/man${page##*.}/$page"
  [ -f "$installed" ] || continue
  MANWIDTH=80 man -l "$installed" 2>/dev/null | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' >"$work/rendered"
  while IFS= read -r line; do
    grep -qxF -- "$line" "$work/rendered" || fail "$page: the example line \"$line\" is not a line of its own in man's rendering"
  done < <(example_lines "$f")
done

# 6. The documents speak of every program: the README and the guide name each
# (and its page), so does the package's description, every page's SEE ALSO
# names every other program's page, and the number of programs they give in
# words is the number there is.
doc="$prefix/share/doc/krathmor2-sysop"
count=$(echo "$programs" | wc -w)
words=(zero one two three four five six seven eight nine ten eleven twelve)
for text in "$doc/README.md" "$doc/docs/sysop-guide.md"; do
  what=${text#"$doc"/}
  for p in $programs; do
    grep -qF -- "\`$p\`" "$text" || fail "$what names \`$p\`"
    grep -qF -- "$p(1)" "$text" || fail "$what names the page $p(1)"
  done
  while read -r said; do
    n=${said%% *}
    n=${n,,}
    [ "$n" = "${words[$count]}" ] ||
      fail "$what says \"$said\", and there are $count programs ($(echo $programs))"
  done < <(grep -oiE '\b(two|three|four|five|six|seven|eight|nine|ten|eleven|twelve) (console )?programs\b' "$text")
done
# The Debian package's description (scripts/check-package.sh checks the built
# package's too).
sed -n '/^Description:/,/^EOF$/p' "$source/scripts/package.sh" >"$work/description"
for p in $programs; do
  grep -qw -- "$p" "$work/description" || fail "the package's description (scripts/package.sh) names $p"
done
for f in "$man_root"/man*/*; do
  page=${f##*/}
  MANWIDTH=80 man -l "$f" 2>/dev/null | sed -n '/^SEE ALSO/,/^[A-Z]/p' | tr -s ' \n' ' ' >"$work/see-also"
  for p in $programs; do
    [ "$page" = "$p.1" ] && continue
    grep -qF -- "$p(1)" "$work/see-also" || fail "$page's SEE ALSO names $p(1)"
  done
done

# 7. Every link of an installed document resolves in the installed tree: a
# relative link to its file or folder, an anchor to a heading of the document
# it names; and every place under /usr/share/doc/krathmor2-sysop/ that a
# document or a page names is there.
bash "$source/scripts/check-doc-links.sh" "$doc" "the installed tree" || fail "a link of an installed document does not resolve (above)"
for f in "$doc"/README.md "$doc"/docs/*.md "$man_root"/man*/*; do
  case "$f" in *.md) cat "$f" ;; *) MANWIDTH=200 man -l "$f" 2>/dev/null ;; esac |
    grep -oE '/usr/share/doc/krathmor2-sysop/[A-Za-z0-9._/-]*' | sed 's/[.,]*$//' | sort -u >"$work/places"
  while IFS= read -r place; do
    [ -e "$prefix/share/doc/krathmor2-sysop/${place#/usr/share/doc/krathmor2-sysop/}" ] ||
      fail "${f##*/} names $place, which is not installed"
  done <"$work/places"
done

if [ "$failures" -gt 0 ]; then
  echo "install_test: $failures check(s) failed" >&2
  exit 1
fi
echo "install_test: passed"
