#!/usr/bin/env bash
# The real program as a Wayland client, in the wayland column of desktop-session.sh: it opens its form as a top-level window titled "tovel" with an app id, draws it, and
# is then stopped, since the compositor there has no keyboard to answer it with (the whole
# run, check message and file included, is WaylandSmokeTest). With SCREENSHOT_DIR set, the
# compositor's screen with the form on it is saved there as wayland.png.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
DESKTOP_COLUMN=wayland
start_desktop

start_program env WAYLAND_DEBUG=client "$program"
# The protocol log: the top-level's title and app id, then a buffer committed after the
# compositor's first configure, which is the form on screen.
form_drawn() {
    grep -q 'xdg_surface@[0-9]*\.ack_configure' "$WORK/output" &&
        sed -n '/ack_configure/,$p' "$WORK/output" | grep -q 'wl_surface@[0-9]*\.attach(wl_buffer'
}
# A program that has ended will draw nothing more.
drawn_or_ended() { form_drawn || [ -s "$WORK/status" ]; }
wait_until 10 drawn_or_ended || true
form_drawn || fail "the form was never drawn"
grep -q 'xdg_toplevel@[0-9]*\.set_title("tovel")' "$WORK/output" || fail "no top-level titled tovel"
app_id=$(grep -o 'xdg_toplevel@[0-9]*\.set_app_id("[^"]*")' "$WORK/output" | head -n 1 |
    sed 's/.*("\(.*\)")/\1/')
[ -n "$app_id" ] || fail "the top-level has no app id"
echo "PASS: a top-level titled tovel, app id $app_id, drawn"

if [ -n "${SCREENSHOT_DIR:-}" ]; then
    sleep 0.5
    (cd "$WORK" && weston-screenshooter) || fail "no screenshot"
    cp "$WORK"/wayland-screenshot-*.png "$SCREENSHOT_DIR/wayland.png"
fi

# The program itself, not the shell around it that records its status.
kill -TERM $(pgrep -P "$PROGRAM_PID") 2>/dev/null || fail "the program is not running"
status=$(wait_exit) || fail "the program did not end on SIGTERM"
[ "$status" = 143 ] || fail "exit status $status after SIGTERM, expected 143"
echo "PASS: the program ran until stopped"
