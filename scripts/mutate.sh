#!/usr/bin/env bash
# Mutation testing of one source file: applies boundary and operator mutants
# to it one at a time (< and <=, > and >=, == and !=, && and ||, + and -, and
# a whole-number literal one higher), builds, runs the tests, and lists the
# mutants the tests let live. A survivor is a line no test pins: write the
# test that fails on it, or say why the mutant behaves the same.
#
#   bash scripts/mutate.sh FILE [--lines A-B] [--max N] [--target T]... [-- TEST COMMAND...]
#
# FILE is a product source (say view/check.cpp). --lines keeps to a range of
# its lines, --max to the first N mutants, --target builds only the given
# targets (the tests the command runs) instead of everything. The test command runs in the
# worktree's root after each build and kills a mutant by failing; without one
# it is ctest over build/, stopping at the first failure. A mutant that does
# not compile counts as stillborn. The file is restored after every mutant
# and on any exit; the build is left as the last mutant made it, so rebuild
# before anything else (the script does, at its end).
set -euo pipefail
cd "$(dirname "$0")/.."

file=${1:?usage: mutate.sh FILE [--lines A-B] [--max N] [-- TEST COMMAND...]}
shift
[ -f "$file" ] || { echo "mutate: $file: no such file" >&2; exit 2; }
lines="" max=0 targets=()
test_cmd=(ctest --test-dir build -j "${QZ_JOBS:-8}" --stop-on-failure --timeout 120)
while [ $# -gt 0 ]; do
  case "$1" in
    --lines) lines=$2; shift 2 ;;
    --max) max=$2; shift 2 ;;
    --target) targets+=(--target "$2"); shift 2 ;;
    --) shift; test_cmd=("$@"); break ;;
    *) echo "mutate: unknown argument $1" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d)
cp "$file" "$work/original"
restore() {
  cp "$work/original" "$file"
  # The restored file gets a new time so the next build remakes it.
  touch "$file"
}
trap 'restore; rm -rf "$work"' EXIT

# The mutants, one per line of $work/mutants: LINE<TAB>COLUMN<TAB>FROM<TAB>TO.
python3 - "$work/original" "$lines" >"$work/mutants" <<'PY'
import re, sys
path, span = sys.argv[1], sys.argv[2]
lo, hi = (int(x) for x in span.split("-")) if span else (1, 10**9)
# Binary operators stand between blanks in this code (clang-format), which
# keeps templates' angle brackets, shifts, ++ and -> out of the way.
swaps = {" <= ": " < ", " < ": " <= ", " >= ": " > ", " > ": " >= ",
         " == ": " != ", " != ": " == ", " && ": " || ", " || ": " && ",
         " + ": " - ", " - ": " + "}
op = re.compile(r" (<=|<|>=|>|==|!=|&&|\|\||\+|-) ")
number = re.compile(r"(?<![\w.$'\"])(\d+)(?![\w.'\"])")
in_comment = False
for n, line in enumerate(open(path, encoding="latin-1"), 1):
    code = line.rstrip("\n")
    stripped = code.strip()
    if in_comment:
        if "*/" in stripped:
            in_comment = False
        continue
    if stripped.startswith("/*"):
        in_comment = "*/" not in stripped
        continue
    if not (lo <= n <= hi) or stripped.startswith(("//", "#")) or not stripped:
        continue
    # Leave string literals and trailing comments alone.
    body = re.sub(r'"(\\.|[^"\\])*"', lambda m: "\0" * len(m.group(0)), code)
    body = body.split("//")[0]
    for m in op.finditer(body):
        frm = m.group(0)
        print(f"{n}\t{m.start()}\t{frm}\t{swaps[frm]}")
    for m in number.finditer(body):
        if "[" in body[:m.start()] and "]" in body[m.end():] and "std::array" in body:
            continue  # array sizes: a different type, not a behaviour
        print(f"{n}\t{m.start()}\t{m.group(1)}\t{int(m.group(1)) + 1}")
PY

total=$(wc -l <"$work/mutants")
[ "$max" -gt 0 ] && [ "$total" -gt "$max" ] && total=$max
echo "mutate: $file: $total mutant(s); tests: ${test_cmd[*]}"
tried=0 killed=0 survived=0 stillborn=0
: >"$work/survivors"
while IFS=$'\t' read -r line col from to; do
  [ "$max" -gt 0 ] && [ "$tried" -ge "$max" ] && break
  tried=$((tried + 1))
  python3 - "$work/original" "$file" "$line" "$col" "$from" "$to" <<'PY'
import sys
src, dst, line, col, frm, to = sys.argv[1:]
line, col = int(line), int(col)
text = open(src, encoding="latin-1").read().split("\n")
row = text[line - 1]
assert row[col:col + len(frm)] == frm, (row, col, frm)
text[line - 1] = row[:col] + to + row[col + len(frm):]
open(dst, "w", encoding="latin-1").write("\n".join(text))
PY
  what="$file:$line: '${from// /}' -> '${to// /}'"
  if ! cmake --build build -j "${QZ_JOBS:-8}" "${targets[@]}" </dev/null >"$work/build.log" 2>&1; then
    stillborn=$((stillborn + 1))
    echo "  [$tried/$total] stillborn  $what"
  elif "${test_cmd[@]}" </dev/null >"$work/test.log" 2>&1; then
    survived=$((survived + 1))
    echo "  [$tried/$total] SURVIVED   $what"
    printf '%s\n    %s\n' "$what" "$(sed -n "${line}p" "$file" | sed 's/^ *//')" >>"$work/survivors"
  else
    killed=$((killed + 1))
    echo "  [$tried/$total] killed     $what"
  fi
  restore
done <"$work/mutants"

cmake --build build -j "${QZ_JOBS:-8}" </dev/null >/dev/null 2>&1 || true
echo "mutate: $file: tried $tried, killed $killed, survived $survived, stillborn $stillborn"
if [ "$survived" -gt 0 ]; then
  echo "survivors:"
  cat "$work/survivors"
  exit 1
fi
