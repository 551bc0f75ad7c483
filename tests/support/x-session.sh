# Sourced by every script that runs the real program: a work folder of its own, a private
# desktop of the column named by TOVEL_DESKTOP_COLUMN (bare, the default, openbox, gnome or
# wayland; see desktop-session.sh) with a home folder of its own, helpers that drive the
# program with key events from outside its process, and a clean-up that stops every process
# the script started and removes the work folder.
#
# The program's output goes to $WORK/output and its exit status to $WORK/status. Every run that
# wait_exit sees end is checked to leave no process and nothing in the home folder behind. A
# script may add the pids of processes it starts to HELPER_PIDS, and may name a function in
# SESSION_CLEANUP that undoes what it set up beyond the work folder (a mount); both run on exit.

set -euo pipefail

# English, whatever the developer's own session speaks: the checks read Qt's texts, which follow
# the language. A script about languages sets one for the program it starts.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tovel-session.XXXXXX")
XVFB_PID=""
PROGRAM_PID=""
HELPER_PIDS=()
SESSION_CLEANUP=""
DESKTOP_COLUMN=${TOVEL_DESKTOP_COLUMN:-bare}
# Scripts whose own helpers (a session bus, say) share the home folder check for leftovers
# themselves once those helpers have gone.
CHECK_LEFTOVERS_AT_EXIT=yes

session_cleanup() {
    [ -z "$SESSION_CLEANUP" ] || "$SESSION_CLEANUP" || true
    local pid
    for pid in "${HELPER_PIDS[@]}" $PROGRAM_PID; do
        kill "$pid" 2>/dev/null || true
    done
    desktop_session_stop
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

source "$(dirname "${BASH_SOURCE[0]}")/desktop-session.sh"

# The column's desktop: a private X server, its window manager and platform theme, a runtime
# folder of its own; then a home folder of the session's own and no session bus, as on a bare X
# session or CI, so that whatever a run starts or writes because of them shows up.
start_desktop() {
    desktop_session_start "$DESKTOP_COLUMN" || fail "the $DESKTOP_COLUMN desktop did not start"
    isolate_session
}

# Starts the program in the background; its exit status lands in $WORK/status.
start_program() {
    rm -f "$WORK/status" "$WORK/output"
    ( set +e; "$@" >"$WORK/output" 2>&1; echo $? >"$WORK/status" ) &
    PROGRAM_PID=$!
}

# One reading of the windows `xdotool search OPTION...` finds, one id a line. xdotool walks the
# window tree, and a window destroyed meanwhile (a menu, a tooltip, one of the windows KWin makes
# and drops of its own) ends it with X's BadWindow and nothing found, as if there were no match:
# such a reading fails, where a search that walked the whole tree succeeds, with no ids if none
# matched. xdotool's own --sync stops at the first such error.
search_windows_once() {
    local found
    found=$(xdotool search "$@" 2>&1) || true
    ! grep -qvE '^[0-9]+$' <<<"$found" || [ -z "$found" ] || return 1
    [ -z "$found" ] || echo "$found"
}

# The windows `xdotool search OPTION...` finds, from the first reading that walked the whole
# tree; fails if none did within 30 s.
search_windows() { wait_until 30 search_windows_once "$@"; }

# The first visible window titled exactly $1, if a whole reading finds one.
first_window_titled() {
    local ids
    ids=$(search_windows_once --onlyvisible --name "^$1\$") && [ -n "$ids" ] || return 1
    head -n 1 <<<"$ids"
}

# Waits for a visible window whose title is exactly $1 and prints its id; $2 is the deadline in
# seconds, 30 by default, for a loaded machine.
wait_window() { wait_until "${2:-30}" first_window_titled "$1"; }

# The same for a window that takes the keyboard as it appears (the form, a message box, the
# help): waits until it has it too, so that the keys sent next reach it. A window is mapped
# before it is given the keyboard, and keys sent in between go elsewhere.
wait_keyboard_window() {
    local id
    id=$(wait_window "$1" "${2:-30}") && wait_until 10 has_focus "$id" || return 1
    echo "$id"
}

# Waits until the program has ended and prints its exit status.
wait_exit() {
    if ! wait_until 10 test -s "$WORK/status"; then
        echo "the program did not end" >&2
        return 1
    fi
    PROGRAM_PID=""
    [ "$CHECK_LEFTOVERS_AT_EXIT" != yes ] || check_nothing_left
    cat "$WORK/status"
}

# The visible top-level windows titled exactly $1, one id a line.
# One reading can come up short while the program is closing a window of its own (the chooser's
# leftovers, say), so checks that a window is still there wait for the count instead of reading
# it once.
windows_titled() { search_windows --onlyvisible --name "^$1\$"; }

# Prints a visible top-level window titled exactly $1 other than window $2 (a message box over
# the form, say); fails when there is none.
other_window() {
    local id
    for id in $(windows_titled "$1"); do
        [ "$id" != "$2" ] && echo "$id" && return 0
    done
    return 1
}

# Prints the program's visible top-level window (of class tovel) whose title is not $1, such as
# the chooser over the form, whatever its title says; fails when there is none.
program_window_not_titled() {
    local id name
    for id in $(search_windows --onlyvisible --class tovel); do
        # One that has gone since the search is not the one sought.
        name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
        [ "$name" != "$1" ] && echo "$id" && return 0
    done
    return 1
}

# Counts the visible top-level windows titled exactly $1.
count_windows() {
    local ids
    ids=$(windows_titled "$1") || return 1
    [ -z "$ids" ] && echo 0 || wc -l <<<"$ids"
}

# Whether exactly COUNT visible top-level windows are titled exactly TITLE.
# Usage: has_windows TITLE COUNT
has_windows() {
    local count
    count=$(count_windows "$1") && [ "$count" = "$2" ]
}

# Whether window $1 has the keyboard: the next key goes to it.
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# Window $1's client area on the root window, its frame left out: X Y WIDTH HEIGHT.
client_rect() {
    xwininfo -id "$1" | sed -n 's/^ *\(Absolute upper-left [XY]\|Width\|Height\): *//p' |
        tr '\n' ' '
}

# Whether window $1 no longer exists.
window_gone() { ! xdotool getwindowname "$1" >/dev/null 2>&1; }

# Every name below TMPDIR, sorted: taken before and after a run to show what it left there.
tmpdir_listing() { (cd "$TMPDIR" && find . | sort); }

# Points TMPDIR, for the script and every run it starts, at a folder of the session's own, with
# the folders named (if any) inside, and keeps what it holds for check_tmpdir_unchanged.
# Usage: use_private_tmpdir [FOLDER...]
use_private_tmpdir() {
    export TMPDIR="$WORK/tmp"
    mkdir -p "$TMPDIR"
    local folder
    for folder in "$@"; do mkdir -p "$TMPDIR/$folder"; done
    TMPDIR_BEFORE=$(tmpdir_listing)
}

# Fails when the temporary folder holds other than it did; PREFIX ("case: ") leads the message.
# Usage: check_tmpdir_unchanged [PREFIX]
check_tmpdir_unchanged() {
    [ "$(tmpdir_listing)" = "$TMPDIR_BEFORE" ] ||
        fail "${1:-}the temporary folder changed: $(tmpdir_listing)"
}

# How many pixels two pictures differ in.
pixels_apart() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# Takes picture $1 anew with COMMAND, which writes the file named after its arguments, and keeps
# it; succeeds when it agrees with the picture $1 held before: what it shows has finished
# drawing. Usage: wait_until SECONDS picture_settled FILE COMMAND [ARG...]
picture_settled() {
    local file=$1 next="${1%.png}-next.png" apart=none
    shift
    "$@" "$next"
    [ ! -f "$file" ] || apart=$(pixels_apart "$file" "$next")
    mv "$next" "$file"
    [ "$apart" = 0 ]
}

# Qt stamps a window with the time of each key it reads (_NET_WM_USER_TIME, on the window
# itself unless the window manager asks for a separate time window, which neither openbox nor a
# bare server does). Sends key $2 and waits until window $1 has read it: once it has, everything
# the keys before it led to has reached the X server. Usage: key_read WINDOW KEY
user_time() { xprop -id "$1" _NET_WM_USER_TIME 2>/dev/null | sed -n 's/.* = //p'; }
user_time_is_not() { [ "$(user_time "$1")" != "$2" ]; }
key_read() {
    local before
    before=$(user_time "$1")
    keys "$2"
    wait_until 5 user_time_is_not "$1" "$before"
}

keys() { xdotool key --delay 30 "$@"; }
type_text() { xdotool type --delay 20 -- "$1"; }

# The session's own home folder, once isolate_session has made it; the leftover checks look
# only for processes that carry it, never for anything that runs with another home.
SESSION_HOME=""

isolate_session() {
    SESSION_HOME="$WORK/home"
    export HOME="$SESSION_HOME"
    mkdir -p "$HOME"
    unset DBUS_SESSION_BUS_ADDRESS XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
}

# Lists the processes, other than the program itself and the script's helpers, that carry this
# session's home folder in their environment: what a run started (a bus daemon, say) that
# outlived it. Nothing before isolate_session.
leftover_processes() {
    [ -n "$SESSION_HOME" ] || return 0
    local pid
    for pid in $(processes_with_home "$SESSION_HOME"); do
        [ "$pid" = "$$" ] && continue
        [ -n "$PROGRAM_PID" ] && [ "$pid" = "$PROGRAM_PID" ] && continue
        case " ${HELPER_PIDS[*]} " in *" $pid "*) continue ;; esac
        echo "$pid $({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)"
    done
}

# The processes that carry the home folder $1 in their environment, one pid a line. Processes
# that are gone or not readable are not counted.
processes_with_home() {
    local environ
    # One grep reads them all, where a reader started for each process takes seconds on a busy
    # machine, and the end of every run is checked. It runs without HOME, or it would find itself.
    for environ in $(env -u HOME grep -lzxF "HOME=$1" /proc/[0-9]*/environ 2>/dev/null); do
        environ=${environ#/proc/}
        echo "${environ%/environ}"
    done
}

# Lists what exists in the session's home folder (empty when nothing was written there).
home_changes() {
    [ -n "$SESSION_HOME" ] || return 0
    (cd "$SESSION_HOME" && find . -mindepth 1 | sort)
}

# Whether no process of the run is left.
no_leftover_processes() { [ -z "$(leftover_processes)" ]; }

# Fails when a process outlived the run (it is ended, so that it does not reach the next run) or
# the run wrote into the home folder. A process that has just ended may take a moment to go.
check_nothing_left() {
    local left written
    wait_until 3 no_leftover_processes || true
    left=$(leftover_processes)
    if [ -n "$left" ]; then
        awk '{print $1}' <<<"$left" | xargs -r kill 2>/dev/null || true
        fail "processes outlived the run: $left"
    fi
    written=$(home_changes)
    [ -z "$written" ] || fail "the run wrote into the home folder: $written"
}
