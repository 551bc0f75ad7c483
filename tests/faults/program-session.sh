# Shared by the fault and memcheck scripts: on top of the X session, a folder of files the
# program may touch and a home of the program's own, and one whole run of the program driven
# from outside its process. Source it; it cleans up on exit.

source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"

FILES="$WORK/files"
PROGRAM_HOME="$WORK/home"
mkdir -p "$FILES" "$PROGRAM_HOME"

# Commands the program runs under (strace, valgrind, ...); empty for none.
WRAP=()
# Seconds allowed for the form to appear, and for the program to end after Return.
FORM_TIMEOUT=${FORM_TIMEOUT:-20}
FINISH_TIMEOUT=${FINISH_TIMEOUT:-20}

# The visible top-level windows titled exactly "tovel": the form, or a message box.
program_windows() {
    windows_titled tovel
}

# Runs the program (under "${WRAP[@]}") in $FILES with a home of its own and no session bus
# (as on a machine without a desktop session, and so that nothing from a developer's session
# takes part), waits for the form,
# runs the function named by AFTER_FORM_APPEARS if set, types NAME into FILE NAME (which has the
# focus at start) and, when given, WIDTH and HEIGHT, and presses Return. Then every message
# box that comes up is counted and dismissed with Return until the program ends.
# Sets EXIT_STATUS and BOXES. Usage: run_program PROGRAM NAME [WIDTH HEIGHT]
run_program() {
    local program=$1 name=$2 width=${3:-} height=${4:-}
    rm -f "$WORK/status" "$WORK/output"
    (
        cd "$FILES"
        set +e
        # timeout signals the whole process group, so a program under strace ends too.
        env HOME="$PROGRAM_HOME" XDG_CONFIG_HOME="$PROGRAM_HOME/.config" \
            XDG_CACHE_HOME="$PROGRAM_HOME/.cache" XDG_DATA_HOME="$PROGRAM_HOME/.local/share" \
            XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=xcb \
            DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-session-bus" \
            timeout -k 5 $((FORM_TIMEOUT + FINISH_TIMEOUT + 30)) \
            "${WRAP[@]}" "$program" >"$WORK/output" 2>&1
        echo $? >"$WORK/status"
    ) &
    local runner=$!
    mkdir -p -m 700 "$WORK/runtime"

    local form
    form=$(wait_keyboard_window tovel "$FORM_TIMEOUT") ||
        fail "the form did not appear within $FORM_TIMEOUT s"
    PROGRAM_PID=$(xdotool getwindowpid "$form" 2>/dev/null || true)
    if [ -n "${AFTER_FORM_APPEARS:-}" ]; then
        "$AFTER_FORM_APPEARS"
    fi

    xdotool type --delay 15 -- "$name"
    if [ -n "$width" ]; then
        # FILE NAME, Brows..., NAME, DESIGN, LEVEL, LIMIT, WIDTH: six tabs reach WIDTH, whose
        # text the tab selects, so typing replaces it; one more reaches HEIGHT.
        xdotool key --delay 30 Tab Tab Tab Tab Tab Tab
        xdotool type --delay 15 -- "$width"
        xdotool key --delay 30 Tab
        xdotool type --delay 15 -- "$height"
    fi
    xdotool key --delay 30 Return

    BOXES=0
    local seen=" $form " window deadline=$((SECONDS + FINISH_TIMEOUT))
    while [ ! -s "$WORK/status" ]; do
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "the program neither ended nor showed a message within $FINISH_TIMEOUT s"
        for window in $(program_windows); do
            case "$seen" in *" $window "*) continue ;; esac
            seen="$seen$window "
            BOXES=$((BOXES + 1))
            # The form is gone: the message stands alone, and the program waits for it.
            case " $(program_windows) " in
                *" $form "*) fail "the form is still on screen behind the message" ;;
            esac
            # The message waits for its key: it has the keyboard, and once it has read a key it
            # ignores (F2), the program is still running with it on screen.
            xdotool windowfocus "$window" 2>/dev/null || true
            wait_until 5 has_focus "$window" || fail "the message did not get the keyboard"
            key_read "$window" F2 || fail "the message did not read a key"
            [ ! -s "$WORK/status" ] || fail "the program ended while its message was on screen"
            xdotool key --delay 30 Return
        done
        sleep 0.1
    done
    wait "$runner" || true
    EXIT_STATUS=$(cat "$WORK/status")
    PROGRAM_PID=""
    case "$EXIT_STATUS" in
        124 | 137) fail "the program hung and was stopped" ;;
    esac
    if [ "$EXIT_STATUS" -gt 128 ]; then
        fail "the program died of signal $((EXIT_STATUS - 128))"
    fi
    # The tool keeps nothing from one run to the next: nothing but caches in its home.
    local kept
    kept=$(cd "$PROGRAM_HOME" && find . -type f ! -path './.cache/*')
    [ -z "$kept" ] || fail "the program left files in its home: $kept"
}

# A run held at a chosen point: run it under strace -f -o TRACE with a SIGSTOP injected at the
# system call before that point, and it stops itself there. Waits until TRACE shows the stop and
# prints the pid to let go again with SIGCONT. Usage: held_run_pid TRACE
held_run_pid() {
    wait_until 10 grep -qs -- '--- stopped by SIGSTOP ---' "$1" || return 1
    awk '/--- stopped by SIGSTOP ---/ { print $1; exit }' "$1"
}

# The bytes of a complete file for the form's defaults with the given WIDTH and HEIGHT.
expected_content() {
    local width=$1 height=$2 row i
    printf 'map\r\ntest course\r\nVARNE\r\n3\r\n3000\r\n%d\r\n%d\r\n3\r\n0\r\n' "$width" "$height"
    row=$(printf '%*s' "$width" '' | tr ' ' b)
    for ((i = 0; i < height; i++)); do
        printf '%s\r\n' "$row"
    done
}
