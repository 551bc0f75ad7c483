#!/usr/bin/env bash
# A launcher that starts tovel from its desktop entry (StartupNotify=true) hands it a startup id
# in DESKTOP_STARTUP_ID and shows a busy cursor until the program completes that startup: the
# program sends "remove: ID=<id>" on the root window once, when its form appears.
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

id="tovel-launch-$$_TIME4242"
removed() { grep -qxF "remove: ID=$id" "$WORK/startup-info"; }
start_program env DESKTOP_STARTUP_ID="$id" "$program"
wait_window tovel >/dev/null || fail "the form did not appear"
wait_until 10 removed ||
    fail "the startup was not completed; the root window saw: $(tr '\n' '|' <"$WORK/startup-info")"
echo "PASS: the program completed the startup $id when its form appeared"

keys Escape
status=$(wait_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status, expected 1"
count=$(grep -cxF "remove: ID=$id" "$WORK/startup-info")
[ "$count" = 1 ] || fail "the startup was completed $count times"
echo "PASS: completed once"
