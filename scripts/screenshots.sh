#!/usr/bin/env bash
# Makes the guide's pictures of QZVIEW's web site (docs/qzview-index.png and
# docs/qzview-map.png) with the browser the tests use: a sample game of 100
# players after one maintenance run, its site written by QZVIEW --html, and
# headless chromium's screenshots of the index and of map level 3.
#   bash scripts/screenshots.sh [BUILD_DIR]   (build/ by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
chromium=/usr/bin/chromium
[ -x "$chromium" ] || { echo "screenshots: $chromium is missing (bash scripts/setup.sh)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/qz-screenshots-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/tools/qz-sample-game" "$work/game" 100 >/dev/null
(cd "$work/game" && "$build/bin/MAINTQZ" >/dev/null && "$build/bin/QZVIEW" --html "$work/site")
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --hide-scrollbars "--host-resolver-rules=MAP * ~NOTFOUND")
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
shoot() {  # shoot PAGE WIDTH,HEIGHT OUT
  "$chromium" "${flags[@]}" "--user-data-dir=$work/profile-$3" "--window-size=$2" \
    "--screenshot=$PWD/docs/$3" "file://$work/site/$1" >/dev/null 2>&1
  echo "screenshots: docs/$3"
}
shoot index.html 1000,640 qzview-index.png
shoot map3.html 1000,900 qzview-map.png
