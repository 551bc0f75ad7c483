#!/usr/bin/env bash
# F1 shows the help window, "tovel Help", whatever <program>.HLP is: a FIFO (opening it must not
# wait for a writer), a link to an endless device (it must not be read), or a real file. It opens
# beside the form, frame to frame, where the screen has room on the right, else on the left,
# else over it: the form is moved to each edge of the screen and left in its middle.
# Usage: help.sh PROGRAM [laptop]. With "laptop" (on a laptop's screen, XVFB_SCREEN=1366x768x24
# or 1440x900x24) only those three runs are made, and by the form left in the middle the help
# must stand beside it, narrower than its own width if need be, not over it. Without a
# window manager Esc, Ctrl+W and Alt+F4 close the help and the keyboard returns to the form; the
# help goes when the form goes, even while the program still runs, and F1 in the message box
# after the form opens nothing. The mouse's back and forward buttons (8 and 9) anywhere over the
# help, and its Back button, move between the pages a link led through. A page whose images name a FIFO, an
# endless device, a file of the user's and a file in the working folder, with HTML in it, shows
# whole, and strace sees none of those names looked at. F1 opens the help again after another
# program destroyed its window. A copy of the program in a folder whose name is not UTF-8 shows
# the help file beside it, not one in the working folder. SIGTERM that comes as the help file is
# read ends the run once the page is shown. Last, a screen reader's view over AT-SPI (help.py):
# the form's page names every field with what it takes, and F1 in a range message opens that
# message's page.
source "$(dirname "$0")/../support/x-session.sh"
source "$(dirname "$0")/../support/at-spi-session.sh"
program=$1
laptop=${2:-}
checker="$(dirname "$0")/help.py"
start_desktop

mkdir "$WORK/bin"
cp "$program" "$WORK/bin/tovel"
help_file="$WORK/bin/tovel.HLP"

# The window's outer rectangle, its frame included where a window manager drew one: X Y W H.
# From the client window's place on the root window: xdotool's position of a framed window
# counts the frame's offset twice.
outer_geometry() {
    local x y w h left=0 right=0 top=0 bottom=0 extents
    read -r x y w h <<<"$(client_rect "$1")"
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^.* = //p' | tr -d ',')
    [ -z "$extents" ] || read -r left right top bottom <<<"$extents"
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

no_help_window() { has_windows "tovel Help" 0; }

# Whether help window $1 lies beside the form (outer rectangle fx fy fw fh, by the form at
# $form_at) where the screen (sw x sh) has room for it as it stands, on its right first, else
# over it, and on the screen; on a laptop's screen, by the form in the middle, beside it. Sets
# PLACE to what was read and PROBLEM to what is wrong. A window manager that reports the frame
# only once it has mapped the window has the help moved within milliseconds: the caller waits.
help_placed() {
    local hx hy hw hh
    read -r hx hy hw hh <<<"$(outer_geometry "$1")"
    PLACE="help at $hx,$hy ${hw}x$hh, form at $fx,$fy ${fw}x$fh on a screen of ${sw}x$sh"
    PROBLEM=""
    if [ "$hx" -lt 0 ] || [ "$hy" -lt 0 ] || [ $((hx + hw)) -gt "$sw" ] ||
        [ $((hy + hh)) -gt "$sh" ]; then
        PROBLEM="the help is not on the screen"
    elif [ $((fx + fw + hw)) -le "$sw" ]; then
        [ "$hx" = $((fx + fw)) ] || PROBLEM="the help is not right beside the form"
    elif [ $((fx - hw)) -ge 0 ]; then
        [ $((hx + hw)) = "$fx" ] || PROBLEM="the help is not left beside the form"
    elif [ -n "$laptop" ] && [ "$form_at" = middle ]; then
        PROBLEM="on a laptop's screen the help is not beside the form"
    else
        local cx=$((hx + hw / 2)) cy=$((hy + hh / 2))
        if [ "$cx" -lt "$fx" ] || [ "$cx" -gt $((fx + fw)) ] || [ "$cy" -lt "$fy" ] ||
            [ "$cy" -gt $((fy + fh)) ]; then
            PROBLEM="with no room beside the form, the help is not over it"
        fi
    fi
    [ -z "$PROBLEM" ]
}

# Opens the help with F1 with the form at the screen's left or right edge, or where it opened
# (middle); checks that the help lies beside the form where the screen has room, on its right
# first, else over it; closes it with the given keys and checks that the form has the keyboard
# again (Esc then cancels it).
help_case() {
    local name=$1 close_keys=$2 form_at=$3 form help fx fy fw fh sw sh
    start_program "$WORK/bin/tovel"
    form=$(wait_window tovel) || fail "$name: the form did not appear"
    wait_until 5 has_focus "$form" || fail "$name: the form did not get the keyboard"
    read -r sw sh <<<"$(xdotool getdisplaygeometry)"
    read -r fx fy fw fh <<<"$(outer_geometry "$form")"
    case "$form_at" in
        left) xdotool windowmove --sync "$form" 0 "$fy" ;;
        right) xdotool windowmove --sync "$form" $((sw - fw)) "$fy" ;;
    esac
    read -r fx fy fw fh <<<"$(outer_geometry "$form")"
    keys F1
    help=$(wait_keyboard_window "tovel Help") || fail "$name: no help window (the form is blocked?)"
    wait_until 5 help_placed "$help" || fail "$name: $PROBLEM: $PLACE"
    local place=$PLACE
    keys "$close_keys"
    wait_until 5 no_help_window || fail "$name: $close_keys did not close the help"
    wait_until 5 has_focus "$form" || fail "$name: the keyboard did not return to the form"
    keys Escape
    local status
    status=$(wait_exit) || fail "$name: the form did not take Esc after the help closed"
    [ "$status" = 1 ] || fail "$name: exit status $status, expected 1"
    echo "PASS: $name: the help opened by the form at its $form_at ($place), $close_keys closed it"
}

mkfifo "$help_file"
help_case "a FIFO as help file" Escape left
rm "$help_file"

ln -s /dev/zero "$help_file"
help_case "a link to /dev/zero as help file" ctrl+w right
rm "$help_file"

printf '<!-- topic 0x20066 -->\n# How to fill in the form\n' >"$help_file"
help_case "a help file" alt+F4 middle
rm "$help_file"
[ -z "$laptop" ] || exit 0

# The form closes after OK with a file name that cannot be opened; its message box then shows
# with the program still running, and the help must be gone with the form.
start_program "$WORK/bin/tovel"
form=$(wait_window tovel) || fail "the form did not appear"
wait_until 5 has_focus "$form" || fail "the form did not get the keyboard"
type_text "$WORK/no-such-folder/map.txt"
keys F1
# The help takes the keyboard as it shows, and its program asks the window manager for that once
# more when it sees the help mapped, which on a busy machine comes after the page is laid out.
# Once the help has read a key, sent after its mapping, that request is on its way; the keyboard
# is then asked back for the form through the window manager too, which takes requests in order
# (without one, the program sets the keyboard itself, and that is done once the key is read).
help=$(wait_keyboard_window "tovel Help") || fail "no help window"
key_read "$help" shift || fail "the help did not read a key"
xdotool windowactivate "$form" 2>/dev/null || xdotool windowfocus "$form"
wait_until 5 has_focus "$form" || fail "the form did not get the keyboard back"
keys Return
wait_until 5 no_help_window || fail "the help stayed on screen after the form closed"
box=$(wait_window tovel) || fail "no message box after the form"
[ "$box" != "$form" ] || fail "the form is still on screen"
[ ! -s "$WORK/status" ] ||
    fail "the program ended (status $(cat "$WORK/status")) before its message was dismissed"
wait_until 5 has_focus "$box" || fail "the message box did not get the keyboard"

help_made() { [ -n "$(search_windows --name '^tovel Help$')" ]; }
# Once the box has read F2, a key it ignores, everything F1 led to has reached the X server, a
# help window among them, mapped or not.
if ! key_read "$box" F1 || ! key_read "$box" F2; then
    # A help window that took the keyboard would have read F2 instead.
    help_made && fail "F1 opened help after the form had gone"
    fail "the message box did not read F1 and F2"
fi
! help_made || fail "F1 opened help after the form had gone"
keys Return
status=$(wait_exit) || fail "no exit"
[ "$status" = 2 ] || fail "exit status $status, expected 2"
echo "PASS: the help closed with the form, and F1 after it opened nothing"

# The help page as text, from outside: all of it selected and copied with the keyboard.
clipboard() { xclip -o -selection clipboard 2>/dev/null; }
clipboard_has() { clipboard | grep -qF -- "$1"; }
copy_help_page() {
    xclip -selection clipboard </dev/null # nothing of an earlier run
    keys ctrl+a ctrl+c
    wait_until 5 clipboard_has "$1" || fail "the help page does not show \"$1\": $(clipboard)"
}

# Opens the help with F1 in the form; prints the help window.
open_help() {
    local form
    form=$(wait_window tovel) || fail "$1: the form did not appear"
    wait_until 5 has_focus "$form" || fail "$1: the form did not get the keyboard"
    keys F1
    wait_keyboard_window "tovel Help" || fail "$1: no help window"
}

# Closes the help with Esc and the form with another; the run ends with status 1.
close_help_and_form() {
    local status
    keys Escape
    wait_until 5 no_help_window || fail "$1: Esc did not close the help"
    keys Escape
    status=$(wait_exit) || fail "$1: the form did not take Esc"
    [ "$status" = 1 ] || fail "$1: exit status $status, expected 1"
}

# Images are never loaded, whatever they name, and HTML shows as written, the rest of the page
# with it. The program runs in the folder that holds the files, for the relative name.
hostile="$WORK/hostile"
mkdir "$hostile"
mkfifo "$hostile/fifo"
# A run that opened the FIFO, the fault this looks for, would wait in that open for ever, deaf
# to SIGTERM and past the script's end: should the case fail, it is killed.
hostile_run=""
kill_hostile_run() { [ -z "$hostile_run" ] || kill -KILL "$hostile_run" 2>/dev/null || true; }
SESSION_CLEANUP=kill_hostile_run
echo "not a picture" >"$hostile/secret.txt"
echo "not a picture" >"$hostile/rel.txt"
cat >"$help_file" <<EOF
<!-- topic 0x20066 -->
# A hostile page

![fifo picture](file://$hostile/fifo) ![fifo by path]($hostile/fifo) ![zeros](file:///dev/zero)
![secret picture](file://$hostile/secret.txt) ![relative picture](rel.txt)

| one<br>two | x |
|---|---|
| <img src="$hostile/secret.txt"> | y |

The end of the page.
EOF
start_program env -C "$hostile" strace -f -qq -e trace=%file -o "$WORK/trace" "$WORK/bin/tovel"
hostile_run=$(xdotool getwindowpid "$(wait_window tovel)") || fail "a hostile page: no form"
open_help "a hostile page" >/dev/null
copy_help_page "The end of the page."
for shown in "fifo picture" "fifo by path" zeros "secret picture" "relative picture" \
    "one<br>two" '<img src='; do
    clipboard_has "$shown" || fail "the hostile page does not show \"$shown\""
done
close_help_and_form "a hostile page"
hostile_run=""
grep -q 'tovel.HLP' "$WORK/trace" || fail "strace saw no file calls: $(head -n 5 "$WORK/trace")"
looked=$(grep -E "$hostile/|\"rel\.txt|/dev/zero|@2x" "$WORK/trace" || true)
[ -z "$looked" ] || fail "the help page made the program look at files it names: $looked"
rm "$help_file"
echo "PASS: a page with images of a FIFO, a device and files, and HTML, shows whole; none looked at"

# Links lead from page to page: the mouse's back and forward buttons (X buttons 8 and 9) over
# the help's page, and its Back button, move between them, whatever has the keyboard.
on_page() {
    copy_help_page "$1"
    ! clipboard_has "$2" || fail "back and forward: the help shows \"$2\", not only \"$1\""
}
start_program "$WORK/bin/tovel"
help=$(open_help "back and forward")
keys Tab Return
on_page "Not a whole number" "Making a map template"
read -r _ _ hw hh <<<"$(outer_geometry "$help")"
xdotool mousemove --window "$help" $((hw / 2)) $((hh / 2)) click 8
on_page "Making a map template" "Not a whole number"
xdotool click 9
on_page "Not a whole number" "Making a map template"
# Back is the first button, in the window's top left corner.
xdotool mousemove --window "$help" 24 16 click 1
on_page "Making a map template" "Not a whole number"
close_help_and_form "back and forward"
echo "PASS: the mouse's back and forward buttons and the Back button moved between the pages"

# Another program destroys the help window: F1 opens a new one.
printf '<!-- topic 0x20066 -->\n# How to fill in the form\n' >"$help_file"
start_program "$WORK/bin/tovel"
help=$(open_help "destroyed help")
form=$(wait_window tovel)
xdotool windowclose "$help"
wait_until 5 window_gone "$help" || fail "the help window was not destroyed"
wait_until 5 has_focus "$form" || fail "the keyboard did not return to the form"
keys F1
wait_keyboard_window "tovel Help" >/dev/null ||
    fail "F1 opened no help after the help window was destroyed"
copy_help_page "How to fill in the form"
close_help_and_form "destroyed help"
rm "$help_file"
echo "PASS: F1 opened the help again after another program destroyed its window"

# The executable's path is bytes: in a folder named with byte 0xE9, which is not UTF-8, the help
# file beside the program is shown, never one in the working folder.
odd="$WORK/bin"$'\xe9'
mkdir "$odd" "$WORK/cwd"
cp "$program" "$odd/tovel"
printf '<!-- topic 0x20066 -->\n# Beside the program\n' >"$odd/tovel.HLP"
printf '# From the working folder\n' | tee "$WORK/cwd/.HLP" >"$WORK/cwd/tovel.HLP"
start_program env -C "$WORK/cwd" "$odd/tovel"
open_help "a folder name that is not UTF-8" >/dev/null
copy_help_page "Beside the program"
! clipboard_has "working folder" || fail "the help came from the working folder"
close_help_and_form "a folder name that is not UTF-8"
echo "PASS: in a folder whose name is not UTF-8 the help file beside the program was shown"

# SIGTERM that comes as the help file is read (the run held there by strace) ends the run once
# the page, a costly one within the budget, has been shown.
{
    printf '<!-- topic 0x20066 -->\n# Costly\n\n'
    for ((i = 0; i < 700; i++)); do printf '*a* '; done
    echo
} >"$help_file"
start_program strace -f -qq -o "$WORK/held" -P "$help_file" -e trace=openat \
    -e inject=openat:signal=SIGSTOP:when=1 "$WORK/bin/tovel"
form=$(wait_window tovel) || fail "SIGTERM while rendering: the form did not appear"
wait_until 5 has_focus "$form" || fail "SIGTERM while rendering: the form did not get the keyboard"
keys F1
wait_until 10 grep -qs -- '--- stopped by SIGSTOP ---' "$WORK/held" ||
    fail "SIGTERM while rendering: the run did not stop at the help file"
held=$(awk '/--- stopped by SIGSTOP ---/ { print $1; exit }' "$WORK/held")
kill -TERM "$held"
kill -CONT "$held"
status=$(wait_exit) || fail "SIGTERM while rendering: the program did not end"
[ "$status" = 143 ] || fail "SIGTERM while rendering: exit status $status, expected 143"
rm "$help_file"
echo "PASS: SIGTERM as the help file was read ended the run (status 143)"

# F1 held down over the form (40 presses 15 ms apart) on a costly page within the budget, a code
# block of 64 KB, "x" lines with blank lines between: the page is read and laid out once, and
# every repeat only raises the help window. strace counts the opens of the help file: those of
# one showing of the page (Esc closes it, so the next F1 shows it anew), and the held F1 adds
# one showing more. A file changed within the file system's time step (2 s on FAT) before it was
# read is read again on the next F1, so the file is first left to settle.
{
    printf '<!-- topic 0x20066 -->\n# Held\n\n```\n'
    for ((i = 0; i < 21000; i++)); do printf 'x\n\n'; done
    printf '```\n'
} >"$help_file"
help_file_settled() { [ $(($(date +%s) - $(stat -c %Z "$help_file"))) -ge 3 ]; }
wait_until 10 help_file_settled || fail "F1 held: the help file's time did not settle"
opens() { grep -c 'openat(' "$WORK/opens" || true; }
start_program strace -f -qq --seccomp-bpf -o "$WORK/opens" -P "$help_file" -e trace=openat \
    "$WORK/bin/tovel"
open_help "F1 held" >/dev/null
once=$(opens)
[ "$once" -ge 1 ] || fail "F1 held: strace saw no open of the help file"
keys Escape
wait_until 5 no_help_window || fail "F1 held: Esc did not close the help"
form=$(wait_window tovel) || fail "F1 held: the form is gone"
wait_until 5 has_focus "$form" || fail "F1 held: the form did not get the keyboard back"
xdotool key --delay 15 --repeat 40 F1
wait_keyboard_window "tovel Help" >/dev/null || fail "F1 held: no help window"
wait_until 10 has_windows "tovel Help" 1 || fail "F1 held: not one help window"
close_help_and_form "F1 held"
[ "$(opens)" = $((2 * once)) ] ||
    fail "F1 held: the help file was opened $(opens) times, $once for each showing of the page"
rm "$help_file"
echo "PASS: F1 held down read and laid the page out once, and only raised the help after"

# A screen reader's view, with a session bus and the accessibility bus of the run's own.
start_named_bus
export DBUS_SESSION_BUS_ADDRESS="$BUS_ADDRESS"
start_accessibility_bus

start_program "$WORK/bin/tovel"
form=$(wait_window tovel) || fail "the form did not appear"
wait_until 5 has_focus "$form" || fail "the form did not get the keyboard"
keys F1
/usr/bin/python3 "$checker" form || fail "the form's help page as read over AT-SPI"
keys Escape
wait_until 5 no_help_window || fail "Esc did not close the help"
wait_until 5 has_focus "$form" || fail "the keyboard did not return to the form"
# LEVEL is the fifth stop: FILE NAME, Brows..., NAME, DESIGN, LEVEL.
keys Tab Tab Tab Tab
type_text 9
keys Return
box=$(wait_until 5 other_window tovel "$form") || fail "no range message"
wait_until 5 has_focus "$box" || fail "the box did not get the keyboard"
keys F1
/usr/bin/python3 "$checker" range || fail "the range message's help page as read over AT-SPI"
keys Escape
wait_until 5 no_help_window || fail "Esc did not close the help over the message"
keys Return
wait_until 5 has_focus "$form" || fail "the keyboard did not return to the form"
keys Escape
status=$(wait_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status after Cancel, expected 1"

stop_buses
check_nothing_left
echo "PASS: the help window over AT-SPI, on the form's page and on the range message's"
