#!/usr/bin/env bash
# The keyboard focus seen on OK in the real program, at scale 1 and 2: Tab from TYPE onto OK,
# the default button, changes how OK looks, and Shift+Tab back to TYPE gives OK back its look
# without the focus. (The form's tests check the mark's place and contrast pixel by pixel.)
# Usage: focus-mark.sh PROGRAM
source "$(dirname "$0")/../support/x-session.sh"
program=$1
# Room for the form at twice its size: a part off the screen is not drawn.
export XVFB_SCREEN=${XVFB_SCREEN:-1600x1200x24}
start_desktop

for scale in 1 2; do
    start_program env QT_SCALE_FACTOR="$scale" "$program"
    form=$(wait_window tovel) || fail "the form did not appear at scale $scale"
    wait_until 5 has_focus "$form" || fail "the form did not get the keyboard at scale $scale"
    read -r _ _ width height <<<"$(client_rect "$form")"
    # OK: x 70 to 120 and y 190 to 204 of the form's 187 x 218 dialog units.
    ok_picture() {
        import -window "$form" -crop "$((width * 50 / 187))x$((height * 14 / 218))+$((width * 70 / 187))+$((height * 190 / 218))" "$1"
    }
    keys Tab Tab Tab Tab Tab Tab Tab Tab
    key_read "$form" Tab || fail "the form did not read Tab at scale $scale" # TYPE
    wait_until 5 picture_settled "$WORK/ok-$scale.png" ok_picture || fail "OK never settled"
    key_read "$form" Tab || fail "the form did not read Tab at scale $scale" # OK
    wait_until 5 picture_settled "$WORK/ok-focused-$scale.png" ok_picture ||
        fail "OK never settled with the focus"
    apart=$(pixels_apart "$WORK/ok-$scale.png" "$WORK/ok-focused-$scale.png")
    [ "$apart" -gt 0 ] || fail "Tab onto OK changed no pixel of it at scale $scale"
    key_read "$form" shift+Tab || fail "the form did not read Shift+Tab at scale $scale" # TYPE
    wait_until 5 picture_settled "$WORK/ok-left-$scale.png" ok_picture ||
        fail "OK never settled after the focus left"
    back=$(pixels_apart "$WORK/ok-$scale.png" "$WORK/ok-left-$scale.png")
    [ "$back" = 0 ] || fail "OK did not look as before once the focus left it ($back pixels)"
    echo "PASS: the focus on OK changed $apart pixels of it at scale $scale ($DESKTOP_COLUMN)"
    keys Escape
    status=$(wait_exit) || fail "no exit at scale $scale"
    [ "$status" = 1 ] || fail "exit status $status after Esc at scale $scale, expected 1"
done
