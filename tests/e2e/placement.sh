#!/usr/bin/env bash
# Where the form stands and how it looks while a message is open over it. At every scale Qt is
# given, its outer rectangle, frame and title bar as the window manager reports them
# (_NET_FRAME_EXTENTS) included, is centred on the work area to the pixel by the placement rule,
# in the server's own pixels; at 3 the form is taller than the screen and keeps its top edge on
# the work area's. And a message box over it leaves it looking exactly as before, nothing greyed
# out, while it takes no input.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
# Odd extents: the centre truncates, and at 2 and 3 Qt's logical screen is not a whole number
# of device pixels, so the work area is read in the server's pixels or the form misses by one.
export XVFB_SCREEN=${XVFB_SCREEN:-1919x1079x24}
start_desktop

# Prints the numbers of a CARDINAL property, or nothing when it is not set.
cardinals() {
    xprop "$@" 2>/dev/null | sed -n 's/^[^=]*= *//p' | tr -d ',' | head -n 1
}

# The window manager, where one runs, has framed the form: put it into its frame and said how
# wide that frame is. Without one the form stands as mapped.
framed() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || return 0
    [ -n "$(cardinals -id "$1" _NET_FRAME_EXTENTS)" ] &&
        ! xwininfo -children -id "$1" | grep -q '^ *Parent window id: .*(the root window)'
}

# The rule: the centres meet, each division truncated; then kept inside the area.
place() {
    local low=$1 extent=$2 size=$3 start
    start=$(((low + low + extent) / 2 - size / 2))
    if [ "$start" -lt "$low" ]; then
        start=$low
    elif [ $((start + size)) -gt $((low + extent)) ]; then
        start=$((low + extent - size))
    fi
    echo "$start"
}

# Whether window $1's outer rectangle stands where the rule puts it; sets WHERE to what was read
# and, for the form's own pixels further on, width and height to its client area's.
centred() {
    local x y left right top bottom ax ay aw ah outer_x outer_y outer_w outer_h want_x want_y
    read -r x y width height <<<"$(client_rect "$1")"
    read -r left right top bottom _ <<<"$(cardinals -id "$1" _NET_FRAME_EXTENTS)"
    left=${left:-0} right=${right:-0} top=${top:-0} bottom=${bottom:-0}
    read -r ax ay aw ah _ <<<"$(cardinals -root _NET_WORKAREA)"
    if [ -z "${ax:-}" ]; then
        ax=0 ay=0
        read -r aw ah <<<"$(xwininfo -root | sed -n 's/^ *\(Width\|Height\): *//p' | tr '\n' ' ')"
    fi
    outer_x=$((x - left)) outer_y=$((y - top))
    outer_w=$((width + left + right)) outer_h=$((height + top + bottom))
    want_x=$(place "$ax" "$aw" "$outer_w") want_y=$(place "$ay" "$ah" "$outer_h")
    WHERE="outer ${outer_w}x${outer_h}+${outer_x}+${outer_y} (frame $left $right $top $bottom)"
    WHERE+=" in area ${aw}x${ah}+${ax}+${ay}; the rule says +$want_x+$want_y"
    [ "$outer_x" = "$want_x" ] && [ "$outer_y" = "$want_y" ]
}

# Opaque: under a window manager that reports the frame only once it has mapped the form, the
# form is transparent until it has been moved to where it belongs, and only until then.
opaque() {
    local opacity
    opacity=$(cardinals -id "$1" _NET_WM_WINDOW_OPACITY)
    [ -z "$opacity" ] || [ "$opacity" = 4294967295 ]
}

# A window manager that reports the frame only once it has mapped the form has it moved within
# milliseconds, before the form draws; the check waits for where it comes to stand.
for scale in 1 1.25 1.5 2 3; do
    start_program env QT_SCALE_FACTOR="$scale" "$program"
    form=$(wait_window tovel) || fail "the form did not appear at scale $scale"
    wait_until 5 framed "$form" || fail "the window manager did not frame the form at scale $scale"
    wait_until 5 centred "$form" || fail "not centred at scale $scale: $WHERE"
    echo "PASS: centred to the pixel at scale $scale ($DESKTOP_COLUMN): $WHERE"
    wait_until 5 opaque "$form" || fail "the form stayed transparent at scale $scale"
    wait_until 5 has_focus "$form" || fail "the form did not get the keyboard at scale $scale"
    keys Escape
    status=$(wait_exit) || fail "no exit at scale $scale"
    [ "$status" = 1 ] || fail "exit status $status after Esc at scale $scale, expected 1"
done

start_program "$program"
form=$(wait_window tovel) || fail "the form did not appear"
wait_until 5 framed "$form" || fail "the window manager did not frame the form"
wait_until 5 centred "$form" || fail "not centred: $WHERE"

# The labels' column in the form's top rows, where no caret blinks, as the form's own window
# holds it: a compositing window manager draws over the form what is not the program's (the
# shadow of a box it places there, a dimming of the window behind a dialog).
strip() {
    import -window "$form" -crop "$((width / 4))x$((height / 6))+0+0" "$1"
}
wait_until 5 picture_settled "$WORK/before.png" strip || fail "the form never finished drawing"
keys Tab Tab Tab Tab # LEVEL
type_text abc
keys Return
box=$(wait_until 5 other_window tovel "$form") || fail "no message box"
# The box has the keyboard: the program has shown it and done whatever it does to the form then.
wait_until 5 has_focus "$box" || fail "the message box did not get the keyboard"
# Whatever the box's arrival made the form draw has been drawn.
wait_until 5 picture_settled "$WORK/during.png" strip || fail "the form never settled behind the box"
differing=$(pixels_apart "$WORK/before.png" "$WORK/during.png")
[ "$differing" = 0 ] || fail "the form changed its look behind the message box ($differing pixels)"
echo "PASS: the form looks unchanged behind the message box"

# Its close box is held back meanwhile: a close request to the form changes nothing.
xdotool windowactivate --sync "$form" 2>/dev/null || true
keys Escape # reaches the box, the active modal window, whichever window the manager activated
wait_until 5 window_gone "$box" || fail "the message box did not close"
# The form has the keyboard back: the program is past the box, and the form is still there.
wait_until 5 has_focus "$form" || fail "the form did not get the keyboard back"
wait_until 5 has_windows tovel 1 || fail "the form closed with the message box"
keys Escape
status=$(wait_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status after Esc, expected 1"
