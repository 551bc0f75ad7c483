#!/usr/bin/env bash
# A whole run keeps nothing: the real program, with a home of its own (.config, .local, .cache)
# and a TMPDIR, opens the chooser, types a bare name over an existing .txt, declines and then
# confirms the replacement, and writes the file after OK. Afterwards the home and the TMPDIR are
# exactly as before (names, sizes, modes, times, contents), nothing appeared at / and, traced,
# the program created, changed or removed nothing but the chosen file. Each case runs with a
# usable TMPDIR and with one naming a folder that does not exist, as root and as nobody (when
# started as root; otherwise as the current user only).
source "$(dirname "$0")/../support/x-session.sh"
source "$(dirname "$0")/../support/reachable-copy.sh"
program=$(realpath "$1")
start_desktop

# The calls that create, change or remove a name (successful ones only are traced).
CHANGING_CALLS=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,rmdir
CHANGING_CALLS+=,link,linkat,symlink,symlinkat,truncate,chmod,fchmodat,chown,lchown,fchownat
CHANGING_CALLS+=,utimensat,utimes,mknod,mknodat

chmod 755 "$WORK" # the other user reaches its own case folder through it

# Every entry below the folders given, with type, size, mode, owner and modification time (a
# folder's changes when something is made in it and removed again), then every file's checksum.
snapshot() {
    local dir
    for dir in "$@"; do
        (cd "$dir" && find . -printf '%p %y %s %m %u %T@\n' | LC_ALL=C sort &&
            find . -type f -exec sha256sum {} + | LC_ALL=C sort) | sed "s|^|$dir |"
    done
}

wait_count() { wait_until 10 has_windows "$@"; } # title count

# Gives window $1 the keyboard; fails while it does not have it yet (a window just mapped, in a
# slow traced run, may not take it at once). Usage: wait_until SECONDS take_keyboard WINDOW
take_keyboard() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    has_focus "$1"
}

# Declines, then accepts, the replacement of the existing file the chooser asks about.
answer_prompt() { # key
    wait_count "Save As" 2 || fail "no question before replacing a.txt"
    wait_until 10 take_keyboard "$(windows_titled "Save As" | tail -n 1)" ||
        fail "the question did not take the keyboard"
    keys "$1"
}

run_case() { # user tmpdir-kind
    local user=$1 kind=$2
    CASE="$user, $kind TMPDIR, theme ${QT_QPA_PLATFORMTHEME:-default}"
    echo "case: $CASE"
    CASE_DIR="$WORK/$user-$kind"
    local home="$CASE_DIR/home" tmproot="$CASE_DIR/tmp" files="$CASE_DIR/files"
    mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$tmproot" "$files"
    mkdir -m 700 "$CASE_DIR/runtime"
    printf 'existing\n' >"$files/a.txt"
    local tmpdir="$tmproot"
    [ "$kind" = usable ] || tmpdir="$tmproot/no-such-folder"
    local as_user=() run="$program"
    if [ "$user" != "$(id -un)" ]; then
        chown -R "$user" "$CASE_DIR"
        as_user=(setpriv --reuid="$user" --regid="$(id -gn "$user")" --clear-groups)
        chmod 755 "$WORK"
        run=$(reachable_copy "$program" "$WORK/bin")
    fi

    snapshot "$home" "$tmproot" >"$WORK/before"
    local root_before
    root_before=$(compgen -G '/tovel-*' || true)

    rm -f "$WORK/status" "$WORK/output"
    (
        cd "$files"
        set +e
        env -i PATH=/usr/bin:/bin HOME="$home" TMPDIR="$tmpdir" USER="$user" LOGNAME="$user" \
            DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$CASE_DIR/runtime" QT_QPA_PLATFORM=xcb \
            ${QT_QPA_PLATFORMTHEME:+QT_QPA_PLATFORMTHEME="$QT_QPA_PLATFORMTHEME"} \
            ${XDG_CURRENT_DESKTOP:+XDG_CURRENT_DESKTOP="$XDG_CURRENT_DESKTOP"} \
            strace -ff -qq -z -o "$WORK/trace" -e trace="$CHANGING_CALLS" \
            timeout -k 5 60 "${as_user[@]}" "$run" >"$WORK/output" 2>&1
        echo $? >"$WORK/status"
    ) &
    PROGRAM_PID=$!

    local form
    form=$(wait_window tovel) || fail "the form did not appear"
    xdotool windowfocus --sync "$form" 2>/dev/null || true
    wait_until 10 has_focus "$form" || fail "the form did not get the keyboard"
    keys Tab space
    wait_count "Save As" 1 || fail "no chooser titled \"Save As\""
    wait_until 10 take_keyboard "$(windows_titled "Save As")" ||
        fail "the chooser did not take the keyboard"
    # The chooser opens in the program's working folder, the case's files: a bare name, one key,
    # leaves the name box's completion list no time to race a long typed path for the keyboard
    # (a slow traced run lost the keys typed while that list was coming up).
    xdotool type --delay 15 -- "a"
    keys Return
    answer_prompt n
    wait_count "Save As" 1 || fail "declining closed the chooser"
    wait_until 10 take_keyboard "$(windows_titled "Save As")" ||
        fail "the chooser did not take the keyboard back"
    keys Return
    answer_prompt y
    wait_count "Save As" 0 || fail "the chooser stayed open after the replacement was confirmed"
    [ "$(cat "$files/a.txt")" = existing ] || fail "a.txt changed before the form's OK"
    wait_until 10 take_keyboard "$form" || fail "the form did not take the keyboard back"
    # The focus is back on "Brows...": Tab moves on to NAME, where Enter confirms.
    keys Tab Return
    wait_until 10 test -s "$WORK/status" || fail "the program did not end"
    wait "$PROGRAM_PID" || true
    PROGRAM_PID=""
    [ "$(cat "$WORK/status")" = 0 ] || fail "exit status $(cat "$WORK/status"), expected 0"
    head -c 5 "$files/a.txt" | cmp -s - <(printf 'map\r\n') || fail "a.txt was not rewritten"

    snapshot "$home" "$tmproot" >"$WORK/after"
    diff -u "$WORK/before" "$WORK/after" >&2 || fail "the run changed its home or TMPDIR"
    [ "$(compgen -G '/tovel-*' || true)" = "$root_before" ] || fail "something appeared at /"
    # Everything the program created, wrote, renamed or removed, successfully, outside /dev and
    # /proc: only the chosen file may be there.
    local changed
    changed=$(cat "$WORK"/trace.* | grep -vE '^(---|[+]{3}) ' | grep -vE '^(open|openat)\(.*O_RDONLY[|)]' |
        grep -vE '"/dev/|"/proc/' | grep -vF "\"$files/a.txt\"" || true)
    rm -f "$WORK"/trace.*
    [ -z "$changed" ] || fail "the program changed files besides the chosen one:
$changed"
    echo "PASS [$CASE]: asked twice, wrote a.txt, left home and TMPDIR as they were"
}

users=("$(id -un)")
[ "$(id -u)" != 0 ] || users+=(nobody)
for user in "${users[@]}"; do
    for kind in usable missing; do
        run_case "$user" "$kind"
    done
done
