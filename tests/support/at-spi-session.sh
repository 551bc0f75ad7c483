# A session bus and an accessibility bus of the run's own, for the scripts that read the real
# program over AT-SPI. Source it after x-session.sh. The buses share the session's home folder,
# so once one has started, runs are no longer checked for leftovers as they end: the script
# checks once stop_buses has run.

# The session bus on a socket in the work folder, never the developer's own; sets BUS_ADDRESS.
start_named_bus() {
    CHECK_LEFTOVERS_AT_EXIT=no
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$WORK/session-bus" \
        >"$WORK/dbus.log" 2>&1 &
    HELPER_PIDS+=("$!")
    wait_until 5 test -S "$WORK/session-bus" || fail "the session bus did not start"
    BUS_ADDRESS="unix:path=$WORK/session-bus"
}

# The launcher starts the accessibility bus and its registry at once rather than on demand,
# told the session bus at BUS_ADDRESS whichever way the program has to find it; the program's
# accessibility is switched on for good.
start_accessibility_bus() {
    CHECK_LEFTOVERS_AT_EXIT=no
    env DBUS_SESSION_BUS_ADDRESS="$BUS_ADDRESS" /usr/libexec/at-spi-bus-launcher \
        --launch-immediately >"$WORK/at-spi.log" 2>&1 &
    HELPER_PIDS+=("$!")
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
}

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
