#!/usr/bin/env bash
# Makes docs/screenshot.png: the form as it opens, shot under a private Xvfb display.
# Usage: tools/screenshot.sh [path/to/tovel]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$top/build/release/app/tovel}
[ -x "$program" ] || { echo "build the program first (./run.sh builds $program)" >&2; exit 1; }
source "$top/tests/support/x-session.sh"
start_xvfb
start_program "$program"
window=$(wait_window tovel) || fail "the form did not appear"
sleep 0.5
import -window "$window" "$top/docs/screenshot.png"
keys Escape
wait_exit >/dev/null
echo "wrote docs/screenshot.png"
