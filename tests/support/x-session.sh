# Sourced by every script that runs the real program: a work folder of its own, a private X
# display, helpers that drive the program with key events from outside its process, and a
# clean-up that stops every process the script started and removes the work folder.
#
# The program's output goes to $WORK/output and its exit status to $WORK/status. A script may
# add the pids of processes it starts to HELPER_PIDS, and may name a function in SESSION_CLEANUP
# that undoes what it set up beyond the work folder (a mount); both run on exit.

set -euo pipefail

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tovel-session.XXXXXX")
XVFB_PID=""
PROGRAM_PID=""
HELPER_PIDS=()
SESSION_CLEANUP=""

session_cleanup() {
    [ -z "$SESSION_CLEANUP" ] || "$SESSION_CLEANUP" || true
    local pid
    for pid in "${HELPER_PIDS[@]}" $PROGRAM_PID $XVFB_PID; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$WORK" 2>/dev/null || true
}
trap session_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$WORK/output" ]; then
        sed 's/^/  program: /' "$WORK/output" | tail -n 30 >&2
    fi
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../../tools/private-xvfb.sh"

# A private display with a runtime folder of its own, for Qt's xcb platform.
start_xvfb() {
    start_private_xvfb "$WORK" || fail "Xvfb did not start"
    unset QT_QPA_PLATFORM
    export XDG_RUNTIME_DIR="$WORK/runtime"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
}

# Starts the program in the background; its exit status lands in $WORK/status.
start_program() {
    rm -f "$WORK/status" "$WORK/output"
    ( set +e; "$@" >"$WORK/output" 2>&1; echo $? >"$WORK/status" ) &
    PROGRAM_PID=$!
}

# Waits for a visible window whose title is exactly $1 and prints its id.
wait_window() {
    timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1
}

# Waits until the program has ended and prints its exit status.
wait_exit() {
    local i
    for i in $(seq 1 100); do
        if [ -s "$WORK/status" ]; then
            cat "$WORK/status"
            PROGRAM_PID=""
            return 0
        fi
        sleep 0.1
    done
    echo "the program did not end" >&2
    return 1
}

# The visible top-level windows titled exactly $1, one id a line.
windows_titled() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}

# Counts the visible top-level windows titled exactly $1.
count_windows() {
    windows_titled "$1" | wc -l
}

keys() { xdotool key --delay 30 "$@"; }
type_text() { xdotool type --delay 20 -- "$1"; }

# A home folder of its own and no session bus, as on a bare X session or CI: whatever a run
# would start or write because of it shows up in leftover_processes and home_changes.
isolate_session() {
    export HOME="$WORK/home"
    mkdir -p "$HOME"
    unset DBUS_SESSION_BUS_ADDRESS XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
}

# Lists the processes, other than the program itself, that carry this session's home folder
# in their environment: helpers the run started (a bus daemon, say) that outlive it.
leftover_processes() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" = "$$" ] && continue
        [ -n "$PROGRAM_PID" ] && [ "$pid" = "$PROGRAM_PID" ] && continue
        # Processes that are gone or not readable are not this session's.
        if { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qxF "HOME=$HOME"; then
            echo "$pid $({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)"
        fi
    done
}

# Lists what exists in the session's home folder (empty when nothing was written there).
home_changes() {
    (cd "$HOME" && find . -mindepth 1 | sort)
}
