#!/usr/bin/env bash
# Without a usable display the program says so on one line and ends with status 1: with no
# display named at all, with an X or Wayland display named that does not exist, and with a
# platform plugin that cannot be loaded and no display to use it with. On a display that works,
# a platform plugin that cannot be loaded is not "no display": the program says it cannot start
# and passes on Qt's own messages, which name the plugin. A platform without a screen (linuxfb
# without a frame buffer) and a scale factor at which the form could never be used end the same
# way. Nothing is written either way, and the runtime folder Qt made is gone again.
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

# A platform that starts but finds no screen: the "cannot start" line, Qt's lines, and a last
# line that says so. Without XDG_RUNTIME_DIR, so that Qt makes its runtime folder first.
mkdir -p "$WORK/tmp"
linuxfb="linuxfb:fb=$WORK/no-frame-buffer"
run_failing_start "a platform without a screen" -u XDG_RUNTIME_DIR TMPDIR="$WORK/tmp" \
    QT_QPA_PLATFORM="$linuxfb"
[ "$(head -n 1 "$WORK/err")" = "$name: cannot start: DISPLAY=$DISPLAY, WAYLAND_DISPLAY not set; QT_QPA_PLATFORM=$linuxfb" ] ||
    fail "a platform without a screen: first line '$(head -n 1 "$WORK/err")'"
[ "$(tail -n 1 "$WORK/err")" = 'The platform "linuxfb" has no screen to show the form on.' ] ||
    fail "a platform without a screen: last line '$(tail -n 1 "$WORK/err")'"
[ -z "$(ls -A "$WORK/tmp")" ] || fail "a platform without a screen left $(ls -A "$WORK/tmp")"
echo "PASS: a platform without a screen: $(head -n 1 "$WORK/err")"

# Scale factors Qt would take and could never show the form at, on a display that works: one
# line naming the variable, status 1, whatever else the environment says.
for factor in 0 -1 -0 nan inf 1e-300 0.09 10.5 1e9; do
    check_case "QT_SCALE_FACTOR=$factor" \
        "$name: cannot start: QT_SCALE_FACTOR=$factor: a scale factor must be a number from 0.1 to 10" \
        DISPLAY="$DISPLAY" QT_SCALE_FACTOR="$factor"
done
for factors in "inf" "1;0.01" "screen-1=2;screen-2=1e9"; do
    check_case "QT_SCREEN_SCALE_FACTORS=$factors" \
        "$name: cannot start: QT_SCREEN_SCALE_FACTORS=$factors: a scale factor must be a number from 0.1 to 10" \
        DISPLAY="$DISPLAY" QT_SCREEN_SCALE_FACTORS="$factors"
done

# The ends of the range, and what Qt ignores itself (a value that is not a number, a screen's
# factor of 0), show the form.
for setting in QT_SCALE_FACTOR=0.1 QT_SCALE_FACTOR=10 "QT_SCALE_FACTOR= 2 " QT_SCALE_FACTOR=big \
    "QT_SCREEN_SCALE_FACTORS=0;-1"; do
    start_program env -u QT_QPA_PLATFORM "$setting" "$program"
    wait_keyboard_window tovel >/dev/null || fail "$setting: the form did not appear"
    keys Escape
    status=$(wait_exit) || fail "$setting: no exit"
    [ "$status" = 1 ] || fail "$setting: exit status $status after Esc, expected 1"
    echo "PASS: $setting shows the form"
done
