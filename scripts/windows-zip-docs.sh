#!/usr/bin/env bash
# Puts the documents of the Windows zip into a folder, laid out as
# `cmake --install` lays out the installed ones, so that the links of the
# README and of the guide resolve inside the zip: README.md; in docs/ the
# guide, its pictures and the JSON schema of QZVIEW; in examples/ the Linux
# board's examples (the guide links to each) and, in examples/windows/, the
# Windows board's door; and EXITCODE.TXT, the exit statuses with the rows
# for signals in Windows' terms. scripts/build-windows.sh packs them beside
# the programs.
#
#   bash scripts/windows-zip-docs.sh STAGE   (STAGE is made when missing)
#   bash scripts/windows-zip-docs.sh --check (into a temporary folder, then
#                                             every link checked: a test)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = --check ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/qz-zip-docs-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  bash scripts/windows-zip-docs.sh "$work"
  bash scripts/check-doc-links.sh "$work" "the Windows zip's documents"
  echo "windows-zip-docs: every link resolves in the zip's documents"
  exit 0
fi
stage=${1:?usage: windows-zip-docs.sh STAGE | --check}
mkdir -p "$stage/docs" "$stage/examples/windows"
cp README.md "$stage/"
cp docs/sysop-guide.md docs/qzview-json.md docs/qzview-index.png docs/qzview-map.png "$stage/docs/"
cp examples/krathmor-door.sh examples/krathmor-nightly.cron examples/krathmor-maint.service \
  examples/krathmor-maint.timer examples/krathmor.logrotate "$stage/examples/"
cp examples/windows/krathmor-door.cmd "$stage/examples/windows/"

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
fi

