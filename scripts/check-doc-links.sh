#!/usr/bin/env bash
# Checks that every link of every Markdown document under a tree resolves
# inside that tree: a relative link, never leading out of it, to its file or folder, an anchor to a
# heading of the document it names (as GitHub makes the anchor). Links to the
# web (http, https, mailto) are not followed. Prints one FAIL line a broken
# link and ends with 1 when there is one. The installed documents
# (docs/tests/install_test.sh) and the Windows zip (scripts/build-windows.sh,
# scripts/windows-zip-docs.sh) are checked with it.
#
#   bash scripts/check-doc-links.sh TREE [WHAT]   (WHAT names the tree in the lines)
set -uo pipefail
tree=$(cd "$1" && pwd -P) || exit 1
what=${2:-$1}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

slug() {  # the anchor of a heading, as GitHub makes it
  tr '[:upper:]' '[:lower:]' | sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g'
}
texts=$(cd "$tree" && find . -name '*.md' | sed 's#^\./##' | sort)
[ -n "$texts" ] || fail "$what holds no Markdown document"
for text in $texts; do
  links=$(grep -oE '\]\([^) ]+\)' "$tree/$text" | sed -e 's/^](//' -e 's/)$//')
  for link in $links; do
    case "$link" in http://* | https://* | mailto:*) continue ;; esac
    target=${link%%#*}
    anchor=""
    [[ "$link" == *"#"* ]] && anchor=${link#*#}
    if [ -n "$target" ]; then
      resolved="$(dirname "$tree/$text")/$target"
    else
      resolved="$tree/$text"
    fi
    case "$(realpath -m "$resolved")/" in
      "$tree"/*) ;;
      *)
        fail "$text: the link ($link) leads out of $what"
        continue
        ;;
    esac
    if [ ! -e "$resolved" ]; then
      fail "$text: the link ($link) resolves to nothing in $what"
      continue
    fi
    if [ -n "$anchor" ]; then
      if [ -f "$resolved" ] && grep -E '^#+ ' "$resolved" | sed -E 's/^#+ //' | slug | grep -qxF -- "$anchor"; then
        :
      else
        fail "$text: the link ($link) names no heading of ${target:-itself} in $what"
      fi
    fi
  done
done
[ "$failures" -eq 0 ]
