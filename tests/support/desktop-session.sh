#!/usr/bin/env bash
# One column of the desktop matrix: a private X server, the column's window manager and platform
# theme, a runtime folder of its own and no session bus; everything it starts is stopped again.
#
#   bare     Xvfb alone, Qt's own platform theme
#   openbox  Xvfb and openbox, Qt's own platform theme
#   gnome    Xvfb and openbox, Qt's GTK platform theme as a GNOME desktop gives it
#            (QT_QPA_PLATFORMTHEME=gtk3, XDG_CURRENT_DESKTOP=GNOME)
#   kwin     Xvfb and KDE's window manager (X11) with its Breeze frame, compositing as it does
#            by default, on a session bus of its own; Qt's own platform theme for the program
#   wayland  weston's headless compositor and Qt's Wayland platform, no X server at all; the
#            compositor places windows and Qt draws the title bar. Its screen can be saved with
#            weston-screenshooter (into the current folder).
#
# Run:    desktop-session.sh COLUMN COMMAND [ARG...]  runs COMMAND there, exits with its status.
# Source: desktop_session_start COLUMN sets up the caller's own environment (DISPLAY,
#         XDG_RUNTIME_DIR, theme variables); desktop_session_stop undoes what it started.
#
# The session bus address names a socket nobody listens on, as on a machine without a desktop
# session: nothing from a developer's own session takes part, and libdbus does not autolaunch a
# bus that would outlive the run.

DESKTOP_WORK=""
DESKTOP_PIDS=()

source "$(dirname "${BASH_SOURCE[0]}")/../../tools/private-xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/wait-until.sh"

desktop_session_start() {
    local column=$1
    case "$column" in
        bare | openbox | gnome | kwin | wayland) ;;
        *)
            echo "desktop-session: unknown column '$column' (bare, openbox, gnome, kwin, wayland)" >&2
            return 2
            ;;
    esac
    DESKTOP_WORK=$(mktemp -d) || return 1
    if [ "$column" = wayland ]; then
        desktop_start_weston
        return
    fi
    start_private_xvfb "$DESKTOP_WORK" || {
        echo "desktop-session: Xvfb did not start" >&2
        return 1
    }
    DESKTOP_PIDS+=("$XVFB_PID")

    export XDG_RUNTIME_DIR="$DESKTOP_WORK/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$DESKTOP_WORK/no-session-bus"
    export QT_QPA_PLATFORM=xcb
    unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP \
        DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION WAYLAND_DISPLAY

    if [ "$column" = kwin ]; then
        desktop_start_kwin || return 1
    elif [ "$column" != bare ]; then
        desktop_start_openbox || return 1
    fi
    if [ "$column" = gnome ]; then
        export QT_QPA_PLATFORMTHEME=gtk3 XDG_CURRENT_DESKTOP=GNOME
    fi
}

# Starts a server of the session (the window manager, the compositor) with a home of its own,
# so that it reads no user's configuration and writes into none, and waits until the function
# named by READY says it has taken the screen. A scale meant for the program under test is not
# the server's: a window manager built with Qt would draw its frame at that scale.
# Usage: desktop_start_server NAME READY COMMAND...
desktop_start_server() {
    local name=$1 ready=$2 home="$DESKTOP_WORK/wm-home" pid
    shift 2
    mkdir -p "$home"
    env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_ENABLE_HIGHDPI_SCALING \
        HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
        XDG_DATA_HOME="$home/.local/share" "$@" >"$DESKTOP_WORK/$name.log" 2>&1 &
    pid=$!
    DESKTOP_PIDS+=("$pid")
    # A server that has ended will never be ready: no use waiting for it.
    wait_until 10 desktop_server_settled "$ready" "$pid"
    "$ready" && return 0
    echo "desktop-session: $name did not start" >&2
    sed "s/^/  $name: /" "$DESKTOP_WORK/$name.log" >&2
    return 1
}

# Whether the server of process $2 is ready by function $1, or has ended.
desktop_server_settled() { "$1" || ! kill -0 "$2" 2>/dev/null; }

# The window manager has announced itself on the root window.
window_manager_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

desktop_start_openbox() {
    desktop_start_server openbox window_manager_ready openbox --sm-disable
}

# KWin needs a session bus. Its own, on a socket in the work folder, offers no services to
# start: KWin asks for its global-shortcut service, which the bus would otherwise start and
# leave running once KWin has gone. The program under test is not told of this bus.
kwin_bus_ready() {
    [ -S "$DESKTOP_WORK/kwin-bus" ]
}

desktop_start_kwin() {
    local config="$DESKTOP_WORK/wm-home/.config"
    mkdir -p "$config"
    printf '[org.kde.kdecoration2]\nlibrary=org.kde.breeze\n' >"$config/kwinrc"
    cat >"$DESKTOP_WORK/kwin-bus.conf" <<EOF
<busconfig>
  <type>session</type>
  <listen>unix:path=$DESKTOP_WORK/kwin-bus</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    desktop_start_server kwin-bus kwin_bus_ready \
        dbus-daemon --nofork --nopidfile --config-file="$DESKTOP_WORK/kwin-bus.conf" || return 1
    desktop_start_server kwin window_manager_ready \
        env DBUS_SESSION_BUS_ADDRESS="unix:path=$DESKTOP_WORK/kwin-bus" kwin_x11 || return 1
}

# The headless compositor on a socket of its own in a runtime folder of its own. It has no
# seat: no keyboard or pointer reaches a window. Qt 6.4's Wayland text-input support then
# crashes the first time a field draws its cursor, since it asks the missing seat for its text
# input, so the session selects no input method; a desktop with a keyboard is not affected.
# --debug offers the screenshot interface.
WESTON_SOCKET=tovel-wayland
weston_ready() {
    [ -S "$XDG_RUNTIME_DIR/$WESTON_SOCKET" ]
}

desktop_start_weston() {
    export XDG_RUNTIME_DIR="$DESKTOP_WORK/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$DESKTOP_WORK/no-session-bus"
    unset DISPLAY QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP \
        DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION
    desktop_start_server weston weston_ready weston --backend=headless-backend.so --use-pixman \
        --no-config --idle-time=0 --debug --socket="$WESTON_SOCKET" || return 1
    export WAYLAND_DISPLAY="$WESTON_SOCKET" QT_QPA_PLATFORM=wayland QT_IM_MODULE=none
}

desktop_session_stop() {
    local i
    for ((i = ${#DESKTOP_PIDS[@]} - 1; i >= 0; i--)); do
        kill "${DESKTOP_PIDS[i]}" 2>/dev/null || true
        wait "${DESKTOP_PIDS[i]}" 2>/dev/null || true
    done
    DESKTOP_PIDS=()
    [ -z "$DESKTOP_WORK" ] || rm -rf "$DESKTOP_WORK"
    DESKTOP_WORK=""
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    if [ $# -lt 2 ]; then
        echo "usage: $0 bare|openbox|gnome|kwin|wayland COMMAND [ARG...]" >&2
        exit 2
    fi
    command_pid=""
    trap 'desktop_session_stop' EXIT
    # The command runs in the background so that a stop request (a test's timeout) reaches this
    # shell at once and the command goes down with the session.
    trap '[ -z "$command_pid" ] || kill "$command_pid" 2>/dev/null; exit 143' TERM
    trap '[ -z "$command_pid" ] || kill "$command_pid" 2>/dev/null; exit 130' INT
    column=$1
    shift
    desktop_session_start "$column" || exit 1
    "$@" &
    command_pid=$!
    status=0
    wait "$command_pid" || status=$?
    command_pid=""
    exit "$status"
fi
