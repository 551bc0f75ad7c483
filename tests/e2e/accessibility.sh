#!/usr/bin/env bash
# The form as a screen reader meets it: the real program under Xvfb with a session bus and the
# accessibility bus of its own, read over AT-SPI (accessibility.py). Every field is named by its
# label and says what it accepts, OK is the default button, "Brows..." is read as "Browse", and
# a failed check's message box is read with its text. Afterwards no process of the session is
# left, neither bus nor registry.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
checker="$(dirname "$0")/accessibility.py"
CHECK_LEFTOVERS_AT_EXIT=no # the buses share the home folder; checked once they have gone
start_desktop

# Stops the buses in the order they came, and waits for each, so that what they launched has
# gone too before the check for leftovers.
stop_buses() {
    local pid
    for pid in "${HELPER_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    HELPER_PIDS=()
}

# The session bus on a socket in the work folder, never the developer's own.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$WORK/session-bus" \
    >"$WORK/dbus.log" 2>&1 &
HELPER_PIDS+=("$!")
for _ in $(seq 1 50); do
    [ -S "$WORK/session-bus" ] && break
    sleep 0.1
done
[ -S "$WORK/session-bus" ] || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/session-bus"
# The launcher starts the accessibility bus and its registry at once rather than on demand.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/at-spi.log" 2>&1 &
HELPER_PIDS+=("$!")

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
start_program "$program"
wait_window tovel >/dev/null || fail "the form did not appear"
/usr/bin/python3 "$checker" form || fail "the form as read over AT-SPI"

# LEVEL is the fifth stop: FILE NAME, Brows..., NAME, DESIGN, LEVEL.
keys Tab Tab Tab Tab
type_text abc
keys Return
/usr/bin/python3 "$checker" message || fail "the message box as read over AT-SPI"
keys Return
sleep 0.3
keys Escape
status=$(wait_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status after Cancel, expected 1"

stop_buses
# The accessibility bus and its registry end on their own once the launcher has gone.
check_nothing_left
echo "PASS: the program, the buses and the registry have all ended"
