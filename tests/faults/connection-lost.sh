#!/usr/bin/env bash
# The display goes away while "File cannot Write!" is on screen: the window system kills the
# program's client connection (as a window manager's "kill" does), and the toolkit ends the
# program from inside the message. The file has been touched by then, so the status must
# still be 2, not 1 ("nothing written"). The write fails through an
# injected error at the flush.
# Usage: connection-lost.sh PROGRAM
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program=$(realpath "$1")
source "$here/program-session.sh"
start_desktop

TARGET="$FILES/plan.txt"
(
    cd "$FILES"
    set +e
    env HOME="$PROGRAM_HOME" XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=xcb \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-session-bus" \
        timeout -k 5 60 strace -f -qq -o /dev/null -P "$TARGET" -e trace=fsync \
        -e inject=fsync:error=EIO:when=1 "$program" >"$WORK/output" 2>&1
    echo $? >"$WORK/status"
) &
runner=$!
mkdir -p -m 700 "$WORK/runtime"

form=$(wait_keyboard_window tovel "$FORM_TIMEOUT") || fail "the form did not appear within $FORM_TIMEOUT s"
xdotool type --delay 15 -- "$TARGET"
xdotool key --delay 30 Return

box=$(wait_until 20 other_window tovel "$form") ||
    fail "no message came up$([ ! -s "$WORK/status" ] || echo ", status $(cat "$WORK/status")")"
# The message is up and waiting: it has the keyboard.
wait_until 5 has_focus "$box" || fail "the message did not get the keyboard"
xdotool windowkill "$box"
wait "$runner" || true
status=$(cat "$WORK/status")
echo "  program: exit status $status after its connection was killed during the message"
[ "$status" = 2 ] || fail "exit status $status, expected 2"
[ -f "$TARGET" ] || fail "the file is gone"
echo "PASS: connection-lost"
