#!/usr/bin/env bash
# A line copied with its line break, served by a real X clipboard owner, pasted with Ctrl+V into
# NAME of the real program: the file gets the line without its break, so its header is exactly
# nine lines followed by the rows.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
start_desktop

target="$WORK/plan.txt"
# -quiet keeps xclip in the foreground, serving the selection until it is killed.
printf 'Big Course\n' | xclip -selection clipboard -quiet >/dev/null 2>&1 &
HELPER_PIDS+=($!)
clipboard_holds_line() { xclip -selection clipboard -o 2>/dev/null | cmp -s - <(printf 'Big Course\n'); }
wait_until 5 clipboard_holds_line || fail "the clipboard does not hold the line with its break"

start_program "$program"
wait_keyboard_window tovel >/dev/null || fail "the form did not appear"
type_text "$target"
# FILE NAME, Brows..., NAME: the tab selects NAME's text, so the paste replaces it.
keys Tab Tab ctrl+v Return
status=$(wait_exit) || fail "no exit"
[ "$status" = 0 ] || fail "exit status $status, expected 0"

expected="$WORK/expected"
{
    printf 'map\r\nBig Course\r\nVARNE\r\n3\r\n3000\r\n30\r\n30\r\n3\r\n0\r\n'
    for _ in $(seq 1 30); do printf 'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\r\n'; done
} >"$expected"
cmp "$expected" "$target" || fail "the file's bytes differ: $(head -c 120 "$target" | od -An -c)"
echo "PASS: the pasted line reached the file without its break ($(wc -l <"$target") lines)"
