#!/usr/bin/env bash
# A run on a bare X session with no session bus leaves nothing behind: no process (a bus
# daemon autolaunched for it) and nothing in the home folder.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
start_xvfb
isolate_session

start_program "$program"
wait_window tovel >/dev/null || fail "the form did not appear"
sleep 0.5
keys Escape
status=$(wait_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status, expected 1"

sleep 0.5 # an autolaunched bus daemon detaches; give it the time to show up
left=$(leftover_processes)
if [ -n "$left" ]; then
    # Ends them, so that one failing run does not leave them to the next.
    awk '{print $1}' <<<"$left" | xargs -r kill 2>/dev/null || true
    fail "processes outlived the run: $left"
fi
echo "PASS: no process outlived the run"
written=$(home_changes)
[ -z "$written" ] || fail "the run wrote into the home folder: $written"
echo "PASS: the home folder is unchanged"
