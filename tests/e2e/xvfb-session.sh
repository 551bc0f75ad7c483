# Shared by the end-to-end scripts: a private Xvfb display and helpers to drive the real program
# with key events from outside the process. Source it; it cleans up on exit.

set -euo pipefail

E2E_WORK=$(mktemp -d)
XVFB_PID=""
PROGRAM_PID=""

e2e_cleanup() {
    [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../../tools/private-xvfb.sh"

# A private display with a runtime folder of its own, for Qt's xcb platform.
start_xvfb() {
    start_private_xvfb "$E2E_WORK" || fail "Xvfb did not start"
    unset QT_QPA_PLATFORM
    export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
}

# Starts the program in the background; its exit status lands in $E2E_WORK/status.
start_program() {
    rm -f "$E2E_WORK/status" # a status left by an earlier run in the same script
    ( set +e; "$@" >"$E2E_WORK/output" 2>&1; echo $? >"$E2E_WORK/status" ) &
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
        if [ -s "$E2E_WORK/status" ]; then
            cat "$E2E_WORK/status"
            PROGRAM_PID=""
            return 0
        fi
        sleep 0.1
    done
    echo "the program did not end" >&2
    return 1
}

# Counts the visible top-level windows titled exactly $1.
count_windows() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l
}

keys() { xdotool key --delay 30 "$@"; }
type_text() { xdotool type --delay 20 -- "$1"; }

fail() {
    echo "FAIL: $*" >&2
    [ -f "$E2E_WORK/output" ] && sed 's/^/  program: /' "$E2E_WORK/output" >&2
    exit 1
}

# A home folder of its own and no session bus, as on a bare X session or CI: whatever a run
# would start or write because of it shows up in leftover_processes and home_changes.
isolate_session() {
    export HOME="$E2E_WORK/home"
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
