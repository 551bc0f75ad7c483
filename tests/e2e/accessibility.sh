#!/usr/bin/env bash
# The form as a screen reader meets it: the real program under Xvfb with a session bus and the
# accessibility bus of its own, read over AT-SPI (accessibility.py). Every field is named by its
# label and says what it accepts, OK is the default button, "Brows..." is read as "Browse", and
# a failed check's message box is read with its text. Afterwards no process of the session is
# left, neither bus nor registry.
#   accessibility.sh PROGRAM            the session bus named by DBUS_SESSION_BUS_ADDRESS
#   accessibility.sh PROGRAM autolaunch the session bus published only through the X display,
#                                       as libdbus's autolaunch leaves it: the program starts
#                                       with no bus address and must find that bus, not hide it
source "$(dirname "$0")/../support/x-session.sh"
source "$(dirname "$0")/../support/at-spi-session.sh"
program=$1
bus_kind=${2:-named}
checker="$(dirname "$0")/accessibility.py"
start_desktop

# A bus as libdbus's autolaunch starts one: dbus-launch owns a selection on the X display that
# names the bus, and the bus lives as long as the display. It keeps a note of the address in its
# own home, not in the session's, which the program must leave as it found it.
start_autolaunched_bus() {
    local bus_home="$WORK/bus-home"
    mkdir -p "$bus_home"
    env HOME="$bus_home" dbus-launch --autolaunch="$(dbus-uuidgen --get)" --sh-syntax \
        >"$WORK/dbus-launch.out" 2>"$WORK/dbus.log" || fail "dbus-launch did not start a bus"
    HELPER_PIDS+=($(processes_with_home "$bus_home"))
    BUS_ADDRESS=$(sed -n "s/^DBUS_SESSION_BUS_ADDRESS='\(.*\)';\$/\1/p" "$WORK/dbus-launch.out")
    [ -n "$BUS_ADDRESS" ] || fail "dbus-launch named no bus: $(cat "$WORK/dbus-launch.out")"
    unset DBUS_SESSION_BUS_ADDRESS
}

case "$bus_kind" in
    named)
        start_named_bus
        export DBUS_SESSION_BUS_ADDRESS="$BUS_ADDRESS"
        ;;
    autolaunch) start_autolaunched_bus ;;
    *) fail "unknown bus kind $bus_kind" ;;
esac
start_accessibility_bus
# The screen reader is told the bus address, whichever way the program has to find it.
reader() { env DBUS_SESSION_BUS_ADDRESS="$BUS_ADDRESS" /usr/bin/python3 "$checker" "$@"; }

start_program "$program"
form=$(wait_window tovel) || fail "the form did not appear"
reader form || fail "the form as read over AT-SPI"

# LEVEL is the fifth stop: FILE NAME, Brows..., NAME, DESIGN, LEVEL.
keys Tab Tab Tab Tab
type_text abc
keys Return
reader message || fail "the message box as read over AT-SPI"
keys Return
wait_until 5 has_focus "$form" || fail "the form did not get the keyboard back"
keys Escape
status=$(wait_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status after Cancel, expected 1"

stop_buses
# The accessibility bus and its registry end on their own once the launcher has gone.
check_nothing_left
echo "PASS: the program, the buses and the registry have all ended"
