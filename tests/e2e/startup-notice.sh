#!/usr/bin/env bash
# A launcher that starts tovel from its desktop entry (StartupNotify=true) hands it a startup id
# in DESKTOP_STARTUP_ID and shows a busy cursor until the program completes that startup: the
# program sends "remove: ID=<id>" on the root window once, when its form appears, and the form's
# window carries the id as it was handed over (_NET_STARTUP_ID), by which a window manager ties
# the window to the launch. An id with a space, a double quote or a backslash goes out quoted,
# as the startup-notification messages quote such a value.
# Usage: startup-notice.sh PROGRAM DESKTOP-ENTRY LISTENER
source "$(dirname "$0")/../support/x-session.sh"
program=$1
entry=$2
listener=$3
# A launcher hands over a startup id only for an entry that asks for it.
grep -qx "StartupNotify=true" "$entry" || fail "$entry does not ask for startup notification"
start_desktop

"$listener" >"$WORK/startup-info" 2>&1 &
HELPER_PIDS+=($!)
wait_until 10 grep -qx listening "$WORK/startup-info" || fail "the listener did not start"

# Starts the program with startup id $1, and checks that the root window sees message $2 once,
# and that the form's window carries the id as xprop prints it, $3.
# Usage: check_startup ID MESSAGE PROPERTY
check_startup() {
    local id=$1 message=$2 property=$3 form count
    completed() { grep -qxF "$message" "$WORK/startup-info"; }
    start_program env DESKTOP_STARTUP_ID="$id" "$program"
    form=$(wait_window tovel) || fail "the form did not appear"
    wait_until 10 completed ||
        fail "the startup $id was not completed; the root window saw: $(tr '\n' '|' <"$WORK/startup-info")"
    [ "$(xprop -id "$form" _NET_STARTUP_ID)" = "_NET_STARTUP_ID(UTF8_STRING) = $property" ] ||
        fail "the form carries $(xprop -id "$form" _NET_STARTUP_ID), expected $property"
    echo "PASS: the program completed the startup $id when its form appeared: $message"

    keys Escape
    status=$(wait_exit) || fail "no exit"
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    count=$(grep -cxF "$message" "$WORK/startup-info")
    [ "$count" = 1 ] || fail "the startup $id was completed $count times"
    echo "PASS: completed once"
}

plain="tovel-launch-$$_TIME4242"
check_startup "$plain" "remove: ID=$plain" "\"$plain\""
# xprop, like the message, puts a backslash before a double quote and a backslash.
odd='tovel launch "'$$'" back\slash_TIME4243'
quoted='"tovel launch \"'$$'\" back\\slash_TIME4243"'
check_startup "$odd" "remove: ID=$quoted" "$quoted"
