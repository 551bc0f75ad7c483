#!/usr/bin/env bash
# Without a usable display the program says so on one line and ends with status 1: with no
# display named at all, with an X or Wayland display named that does not exist, and with a
# platform plugin that cannot be loaded and no display to use it with. On a display that works,
# a platform plugin that cannot be loaded is not "no display": the program says it cannot start
# and passes on Qt's own messages, which name the plugin. Nothing is written either way.
source "$(dirname "$0")/../support/x-session.sh"
program=$(realpath "$1")

# A display number nobody serves: the first from 999 up without a socket or lock file.
number=999
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number + 1))
done

# Runs the program in an empty folder with the variables given to env; it must end with status
# 1, having written nothing there nor to standard output. Usage: run_failing_start NAME ENV...
run_failing_start() {
    local name=$1
    shift
    rm -rf "$WORK/cwd" && mkdir "$WORK/cwd"
    set +e
    (cd "$WORK/cwd" && env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$@" "$program") \
        >"$WORK/out" 2>"$WORK/err"
    local status=$?
    set -e
    [ "$status" = 1 ] || fail "$name: exit status $status, expected 1: $(cat "$WORK/err")"
    [ -z "$(ls -A "$WORK/cwd")" ] || fail "$name: wrote $(ls -A "$WORK/cwd")"
}

check_case() {
    local name=$1 expected=$2
    shift 2
    run_failing_start "$name" -u DISPLAY "$@"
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

# On a working display: the first line says the program cannot start and names the variables
# that chose the window system; Qt's own lines follow and name the plugin.
start_desktop
mkdir -p "$WORK/plugins/platforms"
printf 'not a plugin\n' >"$WORK/plugins/platforms/libqbroken.so"
check_cannot_start() {
    local name=$1 plugin=$2
    shift 2
    run_failing_start "$name" "$@" QT_QPA_PLATFORM="$plugin"
    local first
    first=$(head -n 1 "$WORK/err")
    [ "$first" = "$(basename "$program"): cannot start: DISPLAY=$DISPLAY, WAYLAND_DISPLAY not set; QT_QPA_PLATFORM=$plugin" ] ||
        fail "$name: first line '$first'"
    grep -q "no display" "$WORK/err" && fail "$name: said 'no display' on a working display"
    tail -n +2 "$WORK/err" | grep -qF "platform plugin \"$plugin\"" ||
        fail "$name: Qt's own diagnosis is missing: $(cat "$WORK/err")"
    echo "PASS: $name: $(head -n 2 "$WORK/err" | tr '\n' ' ')"
}
check_cannot_start "a platform plugin that does not exist, on a working display" none-such
check_cannot_start "a platform plugin that cannot be loaded, on a working display" broken \
    QT_QPA_PLATFORM_PLUGIN_PATH="$WORK/plugins/platforms"
