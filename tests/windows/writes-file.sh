#!/usr/bin/env bash
# tovel.exe under Wine: a path typed and Enter write the defaults' file, byte for byte the file
# the Linux program writes; Esc writes nothing and ends with 1; and a folder and a NAME with
# letters beyond ASCII (pasted: xdotool types ASCII only) give the same UTF-8 bytes as on Linux.
# Usage: writes-file.sh TOVEL_EXE
source "$(dirname "$0")/wine-session.sh"
program=$1
start_desktop

# The defaults: nine header lines, then 30 rows of 30 letters "b", every line ending in CR LF.
defaults_file() {
    printf 'map\r\n%s\r\nVARNE\r\n3\r\n3000\r\n30\r\n30\r\n3\r\n0\r\n' "$1"
    for _ in $(seq 30); do printf 'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\r\n'; done
}

mkdir -p "$WORK/maps"
start_exe "$program"
wait_keyboard_window tovel >/dev/null || fail "the form did not appear"
type_text "$(windows_path "$WORK/maps/plan.txt")"
keys Return
status=$(wait_exe_exit) || fail "no exit"
[ "$status" = 0 ] || fail "exit status $status, expected 0"
defaults_file "test course" >"$WORK/expected"
cmp "$WORK/expected" "$WORK/maps/plan.txt" || fail "the file's bytes differ"
echo "PASS: a path and Enter wrote the defaults' $(stat -c %s "$WORK/maps/plan.txt") bytes, status 0"

start_exe "$program"
wait_keyboard_window tovel >/dev/null || fail "the form did not appear again"
type_text "$(windows_path "$WORK/cancelled.txt")"
keys Escape
status=$(wait_exe_exit) || fail "no exit after Esc"
[ "$status" = 1 ] || fail "exit status $status after Esc, expected 1"
[ ! -e "$WORK/cancelled.txt" ] || fail "Esc wrote a file"
echo "PASS: Esc wrote nothing and ended with 1"

# A folder named in French and Japanese, and a NAME that is too: the path and the name reach the
# file system and the file as their UTF-8 bytes.
folder="$WORK/cartes é 日本"
name='café 日本'
mkdir -p "$folder"
start_exe "$program"
form=$(wait_keyboard_window tovel) || fail "the form did not appear a third time"
paste_text "$(windows_path "$folder/plan.txt")"
keys Tab Tab
paste_text "$name"
# The pasted text replaced NAME's, which Tab had selected.
keys Return
status=$(wait_exe_exit) || fail "no exit from the non-ASCII folder"
[ "$status" = 0 ] || fail "exit status $status writing into '$folder', expected 0"
defaults_file "$name" >"$WORK/expected"
cmp "$WORK/expected" "$folder/plan.txt" || fail "the file in '$folder' differs"
echo "PASS: a folder and a NAME beyond ASCII gave their UTF-8 bytes"
