#!/usr/bin/env bash
# Without a usable display the program says so on one line and ends with status 1: with no
# display named at all, with an X or Wayland display named that does not exist, and with a
# platform plugin that cannot be loaded and no display to use it with. On a display that works,
# a platform plugin that cannot be loaded is not "no display": the program says it cannot start
# and passes on Qt's own messages, which name the plugin. A platform without a screen (linuxfb
# without a frame buffer), a platform that shows windows to no one (offscreen, minimal), a scale
# factor that gives Qt no screen, and a scale, however it is set, at which the form's text would
# be too small to read or its window too large end the same way. Nothing is written either way, and the
# runtime folder Qt made is gone again. Qt's own lines while it starts keep their category.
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
    (cd "$WORK/cwd" && timeout -k 5 60 env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$@" "$program") \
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

# Platforms that draw the form for no one to see: it would wait for ever.
for platform in offscreen minimal; do
    run_failing_start "the $platform platform" QT_QPA_PLATFORM="$platform"
    [ "$(head -n 1 "$WORK/err")" = "$name: cannot start: DISPLAY=$DISPLAY, WAYLAND_DISPLAY not set; QT_QPA_PLATFORM=$platform" ] ||
        fail "the $platform platform: first line '$(head -n 1 "$WORK/err")'"
    [ "$(tail -n 1 "$WORK/err")" = "The platform \"$platform\" shows the form to no one." ] ||
        fail "the $platform platform: last line '$(tail -n 1 "$WORK/err")'"
    echo "PASS: the $platform platform: $(tail -n 1 "$WORK/err")"
done

# Scale factors Qt would take and that give it no screen to draw on, in every spelling Qt reads,
# on a display that works: one line naming the variable, status 1, whatever else the
# environment says.
for factor in 0 -1 -0 nan NaN NAN inf Inf INF " INF " -inf; do
    check_case "QT_SCALE_FACTOR=$factor" \
        "$name: cannot start: QT_SCALE_FACTOR=$factor: a scale factor must be a finite number above 0" \
        DISPLAY="$DISPLAY" QT_SCALE_FACTOR="$factor"
done
for factors in "inf" "INF" "screen-1=2;screen-2=Inf"; do
    check_case "QT_SCREEN_SCALE_FACTORS=$factors" \
        "$name: cannot start: QT_SCREEN_SCALE_FACTORS=$factors: a scale factor must be a finite number above 0" \
        DISPLAY="$DISPLAY" QT_SCREEN_SCALE_FACTORS="$factors"
done

# Settings at which the form could not be used, alone or together: its text under 6 pixels high
# (QT_FONT_DPI below 5 leaves the scale at 1 and shrinks the fonts), or its window more than
# 16 Mi pixels. One line naming the scale and what set it. The desktop's DPI setting is read from
# the server's resources.
check_unusable() {
    local label=$1 pattern=$2 settings=$3
    shift 3
    run_failing_start "$label" "$@"
    [ "$(wc -l <"$WORK/err")" = 1 ] || fail "$label: expected one line, got: $(cat "$WORK/err")"
    grep -qxE "$name: cannot start: $pattern \($settings\)" "$WORK/err" ||
        fail "$label: got '$(cat "$WORK/err")'"
    echo "PASS: $label: $(cat "$WORK/err")"
}
too_small() { # SCALE: the line's words before the settings
    echo "at scale $1 the form's text would be [0-9.e+-]+ pixels high, less than 6"
}
too_large() { # SCALE
    echo "at scale $1 the form would be [0-9.e+]+ x [0-9.e+]+ pixels, more than 16777216"
}
for dpi in 1 2 3 4 " 4" 0x4; do
    check_unusable "QT_FONT_DPI=$dpi" "$(too_small 1)" "QT_FONT_DPI=$dpi" QT_FONT_DPI="$dpi"
done
for factor in 1e-300 0.09 0.3; do
    check_unusable "QT_SCALE_FACTOR=$factor" "$(too_small "$factor")" \
        "QT_SCALE_FACTOR=$factor" QT_SCALE_FACTOR="$factor"
done
check_unusable "QT_SCREEN_SCALE_FACTORS=0.01" "$(too_small 0.01)" "QT_SCREEN_SCALE_FACTORS=0.01" \
    QT_SCREEN_SCALE_FACTORS=0.01
check_unusable "QT_SCALE_FACTOR=12" "$(too_large 12)" "QT_SCALE_FACTOR=12" \
    QT_SCALE_FACTOR=12
check_unusable "QT_SCALE_FACTOR=1e9" "$(too_large '1e\+09')" "QT_SCALE_FACTOR=1e9" QT_SCALE_FACTOR=1e9
check_unusable "QT_SCALE_FACTOR=10 with QT_SCREEN_SCALE_FACTORS=10" "$(too_large 100)" \
    "QT_SCALE_FACTOR=10, QT_SCREEN_SCALE_FACTORS=10" QT_SCALE_FACTOR=10 QT_SCREEN_SCALE_FACTORS=10
check_unusable "QT_FONT_DPI=9600" "$(too_large 100)" "QT_FONT_DPI=9600" QT_FONT_DPI=9600
check_unusable "QT_SCALE_FACTOR=5 with QT_FONT_DPI=480" "$(too_large 25)" \
    "QT_SCALE_FACTOR=5, QT_FONT_DPI=480" QT_SCALE_FACTOR=5 QT_FONT_DPI=480
printf 'Xft.dpi: 9600\n' | xrdb -merge
check_unusable "Xft.dpi: 9600" "$(too_large 100)" "the desktop's DPI setting"
xrdb -remove

# A combination below the bound (scale 8) shows the form.
start_program env -u QT_QPA_PLATFORM QT_SCALE_FACTOR=2 QT_SCREEN_SCALE_FACTORS=2 QT_FONT_DPI=192 \
    "$program"
wait_window tovel >/dev/null || fail "scale 8: the form did not appear"
keys Escape
status=$(wait_exit) || fail "scale 8: no exit"
[ "$status" = 1 ] || fail "scale 8: exit status $status after Esc, expected 1"
echo "PASS: QT_SCALE_FACTOR=2, QT_SCREEN_SCALE_FACTORS=2 and QT_FONT_DPI=192 show the form"

# A line Qt writes while it starts without a category of its own (its warning that the runtime
# folder cannot be made) shows none, rather than a bare ": ".
start_program env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$WORK/none/runtime" "$program"
wait_window tovel >/dev/null || fail "runtime folder in a missing one: the form did not appear"
keys Escape
wait_exit >/dev/null || fail "runtime folder in a missing one: no exit"
grep -qx "QStandardPaths: error creating runtime directory '$WORK/none/runtime' (No such file or directory)" \
    "$WORK/output" || fail "runtime folder in a missing one: Qt's line is missing or changed"
! grep -q '^: ' "$WORK/output" || fail "a line starts with a bare ': '"
echo "PASS: Qt's start-up line without a category: $(head -n 1 "$WORK/output")"

# Near the bounds, and what Qt ignores itself (a value that is not a number, a screen's factor of
# 0, a factor for a screen there is not), show the form.
for setting in QT_SCALE_FACTOR=0.5 QT_SCALE_FACTOR=10 "QT_SCALE_FACTOR= 2 " QT_SCALE_FACTOR=big \
    QT_SCALE_FACTOR=1e400 "QT_SCREEN_SCALE_FACTORS=0;-1" "QT_SCREEN_SCALE_FACTORS=1;0.01" \
    QT_FONT_DPI=48; do
    start_program env -u QT_QPA_PLATFORM "$setting" "$program"
    wait_keyboard_window tovel >/dev/null || fail "$setting: the form did not appear"
    keys Escape
    status=$(wait_exit) || fail "$setting: no exit"
    [ "$status" = 1 ] || fail "$setting: exit status $status after Esc, expected 1"
    echo "PASS: $setting shows the form"
done
