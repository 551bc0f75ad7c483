#!/usr/bin/env bash
# Without a usable display the program says so on one line and ends with status 1: with no
# display named at all, with an X or Wayland display named that does not exist, and with a
# platform plugin that cannot be loaded.
source "$(dirname "$0")/../support/x-session.sh"
program=$1

# A display number nobody serves: the first from 999 up without a socket or lock file.
number=999
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number + 1))
done

check_case() {
    local name=$1 expected=$2
    shift 2
    set +e
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u DISPLAY "$@" "$program" \
        >"$WORK/out" 2>"$WORK/err"
    local status=$?
    set -e
    [ "$status" = 1 ] || fail "$name: exit status $status, expected 1"
    [ "$(wc -l <"$WORK/err")" = 1 ] ||
        fail "$name: expected one line on stderr, got: $(cat "$WORK/err")"
    grep -qxF "$expected" "$WORK/err" ||
        fail "$name: expected '$expected', got '$(cat "$WORK/err")'"
    [ ! -s "$WORK/out" ] || fail "$name: wrote to stdout: $(cat "$WORK/out")"
    echo "PASS: $name: $(cat "$WORK/err")"
}

name=$(basename "$program")
check_case "no display named" \
    "$name: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"
check_case "a display that does not exist" \
    "$name: no display: cannot open a window (DISPLAY=:$number, WAYLAND_DISPLAY not set)" \
    DISPLAY=":$number"
check_case "a Wayland display that does not exist" \
    "$name: no display: cannot open a window (DISPLAY not set, WAYLAND_DISPLAY=tovel-none); QT_QPA_PLATFORM=wayland" \
    WAYLAND_DISPLAY=tovel-none QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$WORK"
check_case "a platform plugin that does not exist" \
    "$name: no display: neither DISPLAY nor WAYLAND_DISPLAY is set; QT_QPA_PLATFORM=none-such" \
    QT_QPA_PLATFORM=none-such
