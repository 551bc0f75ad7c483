#!/usr/bin/env bash
# Makes docs/screenshot.png: the form as it opens, shot under a private Xvfb display and drawn
# at twice its size, as software centres and HiDPI screens show it.
# Usage: tools/screenshot.sh [path/to/tovel]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$top/build/release/app/tovel}
[ -x "$program" ] || { echo "build the program first (./run.sh builds $program)" >&2; exit 1; }
source "$top/tests/support/x-session.sh"
export XVFB_SCREEN=1600x1200x24
start_desktop
export QT_SCALE_FACTOR=2
start_program "$program"
window=$(wait_window tovel) || fail "the form did not appear"
wait_until 5 picture_settled "$WORK/screenshot.png" import -window "$window" ||
    fail "the form never finished drawing"
cp "$WORK/screenshot.png" "$top/docs/screenshot.png"
keys Escape
wait_exit >/dev/null
echo "wrote docs/screenshot.png"
