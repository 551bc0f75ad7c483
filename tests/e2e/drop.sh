#!/usr/bin/env bash
# Addresses dropped on FILE NAME by another program over the X drag-and-drop protocol, with the
# bytes a hostile or careless source may offer as text/uri-list. A plain local file address
# gives its path: the source hears the drop taken as a copy, and OK writes that file. An address
# that is no plain absolute local path (one relative to the working folder, one whose name holds
# an escaped "/" that would climb out of its folder, one with a query and a fragment, one on
# another machine) is refused while the drag is over the field, and nothing is written anywhere.
# Usage: drop.sh PROGRAM XDND-SOURCE
source "$(dirname "$0")/../support/x-session.sh"
program=$1
xdnd_source=$2
start_desktop

folder="$WORK/deep/w"
mkdir -p "$folder"
# The working folder, which a relative address would be taken from.
cd "$folder"

# Starts the form and drops $1 on FILE NAME; the source's answer goes to $answer.
drop_on_file_name() {
    start_program "$program"
    form=$(wait_window tovel) || fail "the form did not appear"
    wait_until 5 has_focus "$form" || fail "the form did not get the keyboard"
    local x y width height
    read -r x y width height <<<"$(client_rect "$form")"
    # Inside FILE NAME, which lies from x 60 to 135 and y 10 to 23 of the 187 x 218 dialog units.
    answer=$("$xdnd_source" "$form" "$((x + width * 70 / 187))" "$((y + height * 16 / 218))" \
        "$1") || fail "the drag of '$1' got no answer"
}

files_written() { (cd "$WORK/deep" && find . -type f | sort); }

# A plain local file address, a space escaped in it: the path, written by OK.
drop_on_file_name "file://$folder/drop%20me.txt"
[ "$answer" = "accepted copy" ] || fail "a plain file address was answered '$answer'"
keys Return
status=$(wait_exit) || fail "no exit after OK"
[ "$status" = 0 ] || fail "status $status after OK on a dropped path"
[ -s "$folder/drop me.txt" ] || fail "the dropped path was not written: $(files_written)"
echo "PASS: file://.../drop%20me.txt: taken as a copy, and OK wrote 'drop me.txt'"
rm "$folder/drop me.txt"

for address in "file:relative.txt" \
    "file://$folder/%2F..%2F..%2Fvictim.txt" \
    "file://$folder/x.txt?q=1#frag" \
    "file://elsewhere.example$folder/remote.txt"; do
    drop_on_file_name "$address"
    [ "$answer" = refused ] || fail "'$address' was answered '$answer', not refused"
    # OK with FILE NAME as it was, empty: the form goes, and "File cannot Open!" follows.
    keys Return
    wait_until 10 window_gone "$form" || fail "the form did not close on OK"
    wait_keyboard_window tovel >/dev/null || fail "no 'File cannot Open!' box after '$address'"
    keys Return
    status=$(wait_exit) || fail "no exit after '$address'"
    [ "$status" = 2 ] || fail "status $status after '$address', expected 2 (nothing to write to)"
    [ -z "$(files_written)" ] || fail "'$address' wrote $(files_written)"
    echo "PASS: $address: refused, FILE NAME left empty, nothing written"
done
