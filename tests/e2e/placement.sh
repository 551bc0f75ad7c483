#!/usr/bin/env bash
# Where the form stands and how it looks while a message is open over it. Its outer rectangle,
# frame and title bar as the window manager reports them (_NET_FRAME_EXTENTS) included, is
# centred on the work area to the pixel by the placement rule; and a message box over it leaves
# it looking exactly as before, nothing greyed out, while it takes no input.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
start_desktop

# Prints the numbers of a CARDINAL property, or nothing when it is not set.
cardinals() {
    xprop "$@" 2>/dev/null | sed -n 's/^[^=]*= *//p' | tr -d ',' | head -n 1
}

start_program "$program"
form=$(wait_window tovel) || fail "the form did not appear"
sleep 0.5 # the window manager has framed and placed it
read -r x y width height <<<"$(xwininfo -id "$form" |
    sed -n 's/^ *\(Absolute upper-left [XY]\|Width\|Height\): *//p' | tr '\n' ' ')"
read -r left right top bottom _ <<<"$(cardinals -id "$form" _NET_FRAME_EXTENTS)"
left=${left:-0} right=${right:-0} top=${top:-0} bottom=${bottom:-0}
read -r ax ay aw ah _ <<<"$(cardinals -root _NET_WORKAREA)"
if [ -z "${ax:-}" ]; then
    ax=0 ay=0
    read -r aw ah <<<"$(xwininfo -root | sed -n 's/^ *\(Width\|Height\): *//p' | tr '\n' ' ')"
fi

outer_x=$((x - left)) outer_y=$((y - top))
outer_w=$((width + left + right)) outer_h=$((height + top + bottom))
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
want_x=$(place "$ax" "$aw" "$outer_w") want_y=$(place "$ay" "$ah" "$outer_h")
where="outer ${outer_w}x${outer_h}+${outer_x}+${outer_y} (frame $left $right $top $bottom) in area ${aw}x${ah}+${ax}+${ay}"
[ "$outer_x" = "$want_x" ] && [ "$outer_y" = "$want_y" ] ||
    fail "not centred: $where; expected +$want_x+$want_y"
echo "PASS: centred to the pixel ($DESKTOP_COLUMN): $where"

# The labels' column in the form's top rows, where a message box centred over the form does not
# reach and no caret blinks.
strip() {
    import -window root -crop "$((width / 4))x$((height / 6))+${x}+${y}" "$1"
}
strip "$WORK/before.png"
keys Tab Tab Tab Tab # LEVEL
type_text abc
keys Return
wait_until 5 other_window tovel "$form" >/dev/null || fail "no message box"
sleep 0.5
strip "$WORK/during.png"
differing=$(compare -metric AE "$WORK/before.png" "$WORK/during.png" /dev/null 2>&1 || true)
[ "$differing" = 0 ] || fail "the form changed its look behind the message box ($differing pixels)"
echo "PASS: the form looks unchanged behind the message box"

# Its close box is held back meanwhile: a close request to the form changes nothing.
xdotool windowactivate --sync "$form" 2>/dev/null || true
keys Escape # reaches the box, the active modal window, whichever window the manager activated
sleep 0.5
[ "$(count_windows tovel)" = 1 ] || fail "the message box did not close"
keys Escape
status=$(wait_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status after Esc, expected 1"
