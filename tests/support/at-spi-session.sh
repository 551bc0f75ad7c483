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
        end_processes "$pid"
        wait "$pid" 2>/dev/null || true
    done
    HELPER_PIDS=()
}

# Whether none of the processes $@ runs any more (one that has ended but is not yet waited for
# counts as ended).
none_running() {
    local pid
    for pid; do
        ps -o stat= -p "$pid" 2>/dev/null | grep -qv '^Z' && return 1
    done
    return 0
}

# Asks the processes $@ to end, and kills those still running after 10 s: a helper caught in a
# call on its way out (Orca waiting on a bus that has gone, say) would otherwise hold the run
# until CTest's timeout.
end_processes() {
    local pid
    for pid; do kill "$pid" 2>/dev/null || true; done
    wait_until 10 none_running "$@" && return 0
    echo "note: still running 10 s after SIGTERM, killed: $*" >&2
    for pid; do kill -KILL "$pid" 2>/dev/null || true; done
}

# A real screen reader, Orca, on the run's buses. Its debug log names every line it would speak
# ("SPEECH OUTPUT: '...'"); written to a pseudo-terminal (script), each line reaches
# $WORK/orca.log as it is spoken, where a file would hold it in a buffer. Speech and braille are
# off: the lines are logged all the same, and no speech server is started. Its preferences,
# caches and GSettings stay in the work folder and in memory, so that it writes nothing into the
# session's home; the accessibility bus, which records that a screen reader runs, must be
# started with GSETTINGS_BACKEND=memory too. Orca refuses to start while another Orca of the user
# runs, and its --replace kills every one of them, other sessions' among them: it waits for any
# other to end instead.
SCREEN_READER_PID=""
no_other_screen_reader() { ! pgrep -u "$(id -u)" -x orca >/dev/null; }
start_screen_reader() {
    CHECK_LEFTOVERS_AT_EXIT=no
    wait_until 60 no_other_screen_reader || fail "another Orca of this user still runs"
    mkdir -p "$WORK/orca"
    env GSETTINGS_BACKEND=memory XDG_CACHE_HOME="$WORK/orca/cache" \
        XDG_CONFIG_HOME="$WORK/orca/config" XDG_DATA_HOME="$WORK/orca/data" script -qfec \
        "exec orca --disable speech,braille --user-prefs '$WORK/orca' --debug-file /dev/tty" \
        "$WORK/orca.log" >/dev/null 2>&1 &
    SCREEN_READER_PID=$!
    HELPER_PIDS+=("$SCREEN_READER_PID")
}

# Ends Orca (a child of script, which then ends too) and waits for both.
stop_screen_reader() {
    local readers
    readers=$(pgrep -P "$SCREEN_READER_PID" | tr '\n' ' ')
    # shellcheck disable=SC2086 # one pid a word
    [ -z "$readers" ] || end_processes $readers
    wait "$SCREEN_READER_PID" 2>/dev/null || true
}

# The lines Orca has spoken so far, one a line.
heard() {
    { tr -d '\r' <"$WORK/orca.log"; } 2>/dev/null |
        sed -n "s/^.* - SPEECH OUTPUT: '\(.*\)'\( voice=[^ {]*\)\? \?{.*}$/\1/p"
}

# Whether Orca has spoken the line $2 since it had spoken $1 lines.
heard_since() { heard | tail -n +$(($1 + 1)) | grep -qxF -- "$2"; }
