#!/usr/bin/env bash
# One fault as a user meets it. The probe (the same session with its messages printed) meets it
# first, which gives the exact message; then the real program under Xvfb, which gives the exit
# status and shows that the message box came up and waited. After each, the target must hold
# what the fault leaves, and no other file in its folder may have changed.
# Usage: fault-case.sh CASE PROGRAM PROBE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
fault_case=$1
program=$(realpath "$2")
probe=$(realpath "$3")

# A genuinely full disk is a small tmpfs, mounted in a mount namespace of this case's own so
# that nothing outside sees it and it goes away with the case; so is a message-queue mount.
case "$fault_case" in disk-full-later-write | disk-full-keeps-old-file | mqueue-name)
    needs_private_mounts=1 ;;
esac
if [ -n "${needs_private_mounts:-}" ] && [ -z "${TOVEL_PRIVATE_MOUNTS:-}" ]; then
    # Inside a chroot whose root is no mount point the namespace cannot be made private, and a
    # tmpfs mounted there could show outside; the case is skipped rather than risk that.
    if ! unshare --mount --propagation private true 2>/dev/null; then
        echo "SKIP: no private mount namespace here (is this a chroot?)"
        exit 77
    fi
    exec unshare --mount --propagation private env TOVEL_PRIVATE_MOUNTS=1 \
        bash "$0" "$@"
fi

source "$here/program-session.sh"
start_desktop

TARGET="$FILES/plan.txt"
WIDTH=""
HEIGHT=""
EXPECT_STATUS=2
EXPECT_MESSAGE=""
PROBE_WRAP=()
PROGRAM_WRAP=()
OLD_CONTENT=$'old content that must survive\n'
HOLDER_PID=""

readonly CANNOT_OPEN="File cannot Open!"
readonly DISK_FULL=$'File cannot Write!\nThe disk is full.'
readonly QUOTA_EXCEEDED=$'File cannot Write!\nThe disk quota is exceeded.'
readonly IO_ERROR=$'File cannot Write!\nAn input/output error occurred.'
readonly TOO_LARGE=$'File cannot Write!\nThe file is too large.'

# Traces every open of the target, so that a check can show it was never opened for writing.
strace_opens() {
    echo strace -f -qq -o "$WORK/opens" -P "$TARGET" -e trace=open,openat,creat
}
never_opened_for_writing() {
    if grep -E 'O_WRONLY|O_RDWR|creat\(' "$WORK/opens" 2>/dev/null; then
        fail "$1: the target was opened for writing"
    fi
}

# Files beside the target that no run may touch.
printf 'a neighbour\n' >"$FILES/neighbour.txt"
mkdir -p "$FILES/maps"
printf 'another map\r\n' >"$FILES/maps/other.txt"

snapshot() {
    local target_path=".${TARGET#"$FILES"}"
    (
        cd "$FILES"
        # A folder's own time changes with the target in it, so only its kind and mode count.
        find . -mindepth 1 ! -path "$target_path" -printf '%p %y %m\n' | sort
        find . -type f ! -path "$target_path" -printf '%p %s %T@\n' | sort
        find . -type f ! -path "$target_path" -exec sha256sum {} + | sort
    )
}

full_content() { expected_content "${WIDTH:-30}" "${HEIGHT:-30}" >"$WORK/expected"; }

target_is_complete() {
    full_content
    cmp -s "$WORK/expected" "$TARGET" || fail "$1: the file is not the complete template"
}

# What reached the file before the failure stays: a proper beginning of the template.
target_is_beginning() {
    local label=$1 want_size=${2:-} size
    full_content
    [ -f "$TARGET" ] || fail "$label: the file is gone"
    size=$(stat -c %s "$TARGET")
    [ "$size" -lt "$(stat -c %s "$WORK/expected")" ] || fail "$label: the file is complete"
    [ -z "$want_size" ] || [ "$size" = "$want_size" ] ||
        fail "$label: $size bytes reached the file, expected $want_size"
    cmp -s -n "$size" "$WORK/expected" "$TARGET" ||
        fail "$label: the $size bytes are not the template's beginning"
    echo "  $label: the first $size bytes stay in the file"
}

target_is_old_file() {
    [ "$(cat "$TARGET")" = "${OLD_CONTENT%$'\n'}" ] || fail "$1: the file's content changed"
}

strace_fault() { # SYSCALL ERRNO WHEN: fail that call on the target, counted on the target only
    echo strace -f -qq -o /dev/null -P "$TARGET" -e "trace=$1" -e "inject=$1:error=$2:when=$3"
}

# Whether another process holds the lock on file $1.
locked_by_another() { ! flock -n -x "$1" true 2>/dev/null; }

hold_lock() {
    printf '%s' "$OLD_CONTENT" >"$TARGET"
    # The lock belongs to the descriptor the holder keeps open; it becomes a plain sleep, so
    # ending that one process releases the file.
    (
        exec 9<"$TARGET"
        flock -x 9
        exec sleep 600
    ) &
    HOLDER_PID=$!
    wait_until 5 locked_by_another "$TARGET" || fail "the other process did not get its lock"
}

release_holder() {
    [ -n "$HOLDER_PID" ] || return 0
    kill "$HOLDER_PID" 2>/dev/null || true
    wait "$HOLDER_PID" 2>/dev/null || true
    HOLDER_PID=""
}

# A 32 KiB disk of eight 4 KiB blocks, which the largest template (about 62 KiB) does not fit.
mount_small_disk() {
    mkdir "$FILES/small"
    mount -t tmpfs -o size=32k tmpfs "$FILES/small" || fail "cannot mount a small tmpfs"
    unmount_small_disk() { umount "$FILES/small" 2>/dev/null; }
    SESSION_CLEANUP=unmount_small_disk
    TARGET="$FILES/small/plan.txt"
}

# An old file of BYTES letters z, or OLD_CONTENT for 0, with a copy and its inode number kept.
make_old_file() {
    if [ "$1" -gt 0 ]; then
        head -c "$1" /dev/zero | tr '\0' z >"$TARGET"
    else
        printf '%s' "$OLD_CONTENT" >"$TARGET"
    fi
    cp "$TARGET" "$WORK/old-copy"
    OLD_INODE=$(stat -c %i "$TARGET")
}

target_is_same_old_file() {
    [ "$(stat -c %i "$TARGET")" = "$OLD_INODE" ] || fail "$1: another file took the name"
    cmp -s "$WORK/old-copy" "$TARGET" || fail "$1: the old file changed"
}

# prepare, check_target and the wrappers per case.
prepare() { :; }
check_target() { :; }
case "$fault_case" in
    written)
        EXPECT_STATUS=0
        check_target() { target_is_complete "$1"; }
        ;;
    disk-full-first-write)
        EXPECT_MESSAGE=$DISK_FULL
        read -r -a PROBE_WRAP <<<"$(strace_fault pwrite64 ENOSPC 1)"
        PROGRAM_WRAP=("${PROBE_WRAP[@]}")
        check_target() {
            [ -f "$TARGET" ] && [ ! -s "$TARGET" ] || fail "$1: the file is not there and empty"
        }
        ;;
    disk-full-later-write)
        # No room for the new file: it is made, and stays empty.
        EXPECT_MESSAGE=$DISK_FULL
        mount_small_disk
        WIDTH=250
        HEIGHT=250
        check_target() { target_is_beginning "$1" 0; }
        ;;
    disk-full-keeps-old-file)
        # No room for the new content beside the old one: the old file stays, byte for byte.
        EXPECT_MESSAGE=$DISK_FULL
        mount_small_disk
        WIDTH=250
        HEIGHT=250
        prepare() { make_old_file 0; }
        check_target() { target_is_same_old_file "$1"; }
        ;;
    io-error-at-close)
        # Once flushed to its device the file is complete: an error the close reports after
        # that changes nothing of it, and the run says it was written.
        EXPECT_MESSAGE=""
        EXPECT_STATUS=0
        read -r -a PROBE_WRAP <<<"$(strace_fault close EIO 1)"
        PROGRAM_WRAP=("${PROBE_WRAP[@]}")
        check_target() { target_is_complete "$1"; }
        ;;
    file-size-limit)
        EXPECT_MESSAGE=$TOO_LARGE
        PROBE_WRAP=(prlimit --fsize=500)
        # The limit is set once the form is up, so that nothing of the program's start-up (a
        # font cache, say) meets it first.
        limit_file_size() { prlimit --pid "$PROGRAM_PID" --fsize=500:500; }
        AFTER_FORM_APPEARS=limit_file_size
        # The limit and the length are known before the first byte: a new file stays empty.
        check_target() { target_is_beginning "$1" 0; }
        ;;
    file-size-limit-keeps-old-file)
        # A 102,000-byte old file under a 32 KiB limit, for a 63,050-byte template: it stays.
        EXPECT_MESSAGE=$TOO_LARGE
        WIDTH=250
        HEIGHT=250
        PROBE_WRAP=(prlimit --fsize=32768)
        limit_file_size() { prlimit --pid "$PROGRAM_PID" --fsize=32768:32768; }
        AFTER_FORM_APPEARS=limit_file_size
        prepare() { make_old_file 102000; }
        check_target() { target_is_same_old_file "$1"; }
        ;;
    locked-by-another-process)
        EXPECT_MESSAGE=$CANNOT_OPEN
        prepare() { hold_lock; }
        check_target() { target_is_old_file "$1"; }
        ;;
    read-only-file)
        # As root too: a file without any write permission is not written.
        EXPECT_MESSAGE=$CANNOT_OPEN
        prepare() {
            printf '%s' "$OLD_CONTENT" >"$TARGET"
            chmod 444 "$TARGET"
        }
        check_target() {
            target_is_old_file "$1"
            [ "$(stat -c %a "$TARGET")" = 444 ] || fail "$1: the file's permissions changed"
        }
        ;;
    fifo-without-reader | fifo-with-reader)
        EXPECT_MESSAGE=$CANNOT_OPEN
        prepare() {
            mkfifo "$TARGET"
            if [ "$fault_case" = fifo-with-reader ]; then
                sleep 600 <>"$TARGET" &
                HOLDER_PID=$!
            fi
        }
        check_target() {
            [ -p "$TARGET" ] || fail "$1: the FIFO is gone"
            if [ -n "$HOLDER_PID" ]; then
                local received
                received=$(timeout 1 cat "$TARGET" || true)
                [ -z "$received" ] || fail "$1: the reader received data"
            fi
        }
        ;;
    io-error-at-sync)
        # The data reached the page cache but not the device: not written, and the new file
        # goes back to what it was, empty.
        EXPECT_MESSAGE=$IO_ERROR
        read -r -a PROBE_WRAP <<<"$(strace_fault fsync EIO 1)"
        PROGRAM_WRAP=("${PROBE_WRAP[@]}")
        check_target() { target_is_beginning "$1" 0; }
        ;;
    held-open-appending)
        # A log another program appends to every 20 ms, without any lock.
        EXPECT_MESSAGE=$CANNOT_OPEN
        prepare() {
            printf '%s' "$OLD_CONTENT" >"$TARGET"
            (
                exec 9>>"$TARGET"
                while printf 'log line\n' >&9; do sleep 0.02; done
            ) &
            HOLDER_PID=$!
        }
        check_target() {
            local size
            size=$(stat -c %s "$TARGET")
            [ "$size" -gt "${#OLD_CONTENT}" ] || fail "$1: the log stopped growing"
            [ "$(head -c "${#OLD_CONTENT}" "$TARGET")" = "${OLD_CONTENT%$'\n'}" ] ||
                fail "$1: the log's beginning changed"
            ! grep -q $'^map\r$' "$TARGET" || fail "$1: the map went into the log"
        }
        ;;
    held-open-read-only)
        EXPECT_MESSAGE=$CANNOT_OPEN
        prepare() {
            printf '%s' "$OLD_CONTENT" >"$TARGET"
            sleep 600 <"$TARGET" &
            HOLDER_PID=$!
        }
        check_target() { target_is_old_file "$1"; }
        ;;
    pseudo-terminal)
        # A terminal's device, from /dev/ptmx: it is looked at, never opened.
        EXPECT_MESSAGE=$CANNOT_OPEN
        prepare() {
            rm -f "$WORK/pty-name"
            setsid script -qfc "tty >'$WORK/pty-name.new' && mv '$WORK/pty-name.new' \
'$WORK/pty-name' && exec sleep 600" /dev/null </dev/null >/dev/null 2>&1 &
            HOLDER_PID=$!
            wait_until 5 test -s "$WORK/pty-name" || fail "no pseudo-terminal came up"
            TARGET=$(cat "$WORK/pty-name")
            case "$TARGET" in /dev/pts/*) ;; *) fail "not a pseudo-terminal: $TARGET" ;; esac
            read -r -a PROBE_WRAP <<<"$(strace_opens)"
            PROGRAM_WRAP=("${PROBE_WRAP[@]}")
        }
        check_target() {
            never_opened_for_writing "$1"
            [ -c "$TARGET" ] || fail "$1: the terminal is gone"
        }
        ;;
    fifo-reader-waiting)
        # A reader blocked in its open would be woken by any writer's open and then see the
        # end of the file; it must still be waiting afterwards.
        EXPECT_MESSAGE=$CANNOT_OPEN
        read -r -a PROBE_WRAP <<<"$(strace_opens)"
        PROGRAM_WRAP=("${PROBE_WRAP[@]}")
        prepare() {
            mkfifo "$TARGET"
            cat "$TARGET" >"$WORK/fifo-received" &
            HOLDER_PID=$!
        }
        check_target() {
            never_opened_for_writing "$1"
            kill -0 "$HOLDER_PID" 2>/dev/null || fail "$1: the reader saw the end of the file"
        }
        ;;
    mqueue-name)
        # A new name on a message-queue mount would be a queue, made before any check of the
        # file it opened: the folder is refused, and nothing appears in it.
        EXPECT_MESSAGE=$CANNOT_OPEN
        mkdir "$FILES/queues"
        if ! mount -t mqueue none "$FILES/queues" 2>/dev/null; then
            echo "SKIP: no message-queue file system can be mounted here"
            exit 77
        fi
        unmount_queues() { umount "$FILES/queues" 2>/dev/null; }
        SESSION_CLEANUP=unmount_queues
        TARGET="$FILES/queues/plan"
        check_target() {
            [ -z "$(ls -A "$FILES/queues")" ] || fail "$1: made $(ls -A "$FILES/queues")"
        }
        ;;
    proc-file)
        # Writing there would only rename the program's process: status 0 and no file.
        EXPECT_MESSAGE=$CANNOT_OPEN
        TARGET=/proc/self/comm
        ;;
    folder)
        EXPECT_MESSAGE=$CANNOT_OPEN
        prepare() {
            mkdir "$TARGET"
            printf 'inside\n' >"$TARGET/inside.txt"
        }
        check_target() { [ -d "$TARGET" ] || fail "$1: the folder is gone"; }
        ;;
    *)
        fail "unknown case $fault_case"
        ;;
esac

reset_target() {
    release_holder
    # Targets outside the folder (a terminal, a kernel file) belong to the system.
    case "$TARGET" in "$FILES"/*) ;; *) return 0 ;; esac
    if [ -e "$TARGET" ] || [ -L "$TARGET" ]; then
        chmod -R u+w "$TARGET" 2>/dev/null || true
        rm -rf "$TARGET"
    fi
}

run_probe() {
    set +e
    (cd "$FILES" && timeout -k 5 60 "${PROBE_WRAP[@]}" "$probe" "$TARGET" $WIDTH $HEIGHT) \
        >"$WORK/probe-output" 2>"$WORK/probe-errors"
    EXIT_STATUS=$?
    set -e
    case "$EXIT_STATUS" in
        124 | 137) fail "probe: it hung and was stopped" ;;
    esac
    [ "$EXIT_STATUS" -le 128 ] || fail "probe: it died of signal $((EXIT_STATUS - 128))"
    local shown
    shown=$(cat "$WORK/probe-output")
    [ "$shown" = "$EXPECT_MESSAGE" ] ||
        fail "probe: the message was '$shown', expected '$EXPECT_MESSAGE'"
}

for writer in probe program; do
    reset_target
    prepare
    before=$(snapshot)
    if [ "$writer" = probe ]; then
        run_probe
    else
        WRAP=("${PROGRAM_WRAP[@]}")
        run_program "$program" "$TARGET" $WIDTH $HEIGHT
        want_boxes=1
        [ -n "$EXPECT_MESSAGE" ] || want_boxes=0
        [ "$BOXES" = "$want_boxes" ] ||
            fail "program: $BOXES message boxes came up, expected $want_boxes"
    fi
    [ "$EXIT_STATUS" = "$EXPECT_STATUS" ] ||
        fail "$writer: exit status $EXIT_STATUS, expected $EXPECT_STATUS"
    check_target "$writer"
    [ "$(snapshot)" = "$before" ] || fail "$writer: a file other than the target changed"
    release_holder
    if [ "$writer" = probe ]; then
        newline=$'\n'
        shown="message \"${EXPECT_MESSAGE//$newline/\\n}\""
        [ -n "$EXPECT_MESSAGE" ] || shown="no message"
        echo "  probe: exit status $EXIT_STATUS, $shown"
    else
        echo "  program: exit status $EXIT_STATUS, $BOXES message box(es) shown and dismissed"
    fi
done

# Beyond the 64 KiB output buffer the writer writes more than once: the third write failing
# after two buffers reached the new file, it goes back to what it was, empty.
if [ "$fault_case" = disk-full-later-write ]; then
    umount "$FILES/small"
    SESSION_CLEANUP=""
    TARGET="$FILES/big.txt"
    WIDTH=1000
    HEIGHT=1000
    read -r -a PROBE_WRAP <<<"$(strace_fault pwrite64 ENOSPC 3)"
    reset_target
    before=$(snapshot)
    run_probe
    [ "$EXIT_STATUS" = 2 ] || fail "probe, third write: exit status $EXIT_STATUS, expected 2"
    target_is_beginning "probe, third write" 0
    [ "$(snapshot)" = "$before" ] || fail "probe, third write: another file changed"
fi
# New contents that fit are still written over the old file in place, longer or shorter than
# it; one that fits only in the blocks the old file already has, too. Then the same where the
# file system cannot allocate ahead (fallocate fails with EOPNOTSUPP) and its free space is
# compared instead; and a quota met by the reservation.
# Usage: rewrite_old_file LABEL OLD_BYTES WIDTH HEIGHT fits|MESSAGE [WRAP...]
rewrite_old_file() {
    local label=$1 old_bytes=$2 outcome=$5
    WIDTH=$3
    HEIGHT=$4
    shift 5
    PROBE_WRAP=("$@")
    EXPECT_MESSAGE=""
    [ "$outcome" = fits ] || EXPECT_MESSAGE=$outcome
    reset_target
    make_old_file "$old_bytes"
    run_probe
    if [ "$outcome" = fits ]; then
        [ "$EXIT_STATUS" = 0 ] || fail "$label: exit status $EXIT_STATUS, expected 0"
        [ "$(stat -c %i "$TARGET")" = "$OLD_INODE" ] || fail "$label: another file took the name"
        target_is_complete "$label"
        echo "  $label: rewritten in place"
    else
        [ "$EXIT_STATUS" = 2 ] || fail "$label: exit status $EXIT_STATUS, expected 2"
        target_is_same_old_file "$label"
        echo "  $label: no room, the old file stays"
    fi
}
if [ "$fault_case" = disk-full-keeps-old-file ]; then
    read -r -a no_fallocate <<<"$(strace_fault fallocate EOPNOTSUPP 1+)"
    rewrite_old_file "longer than the old file" 0 30 30 fits
    rewrite_old_file "shorter than the old file" 20000 30 30 fits
    # 24 KiB old, 8 KiB free, about 10 KiB new: it fits only where the old content was.
    rewrite_old_file "in the old file's own blocks" 24576 100 100 fits
    rewrite_old_file "no allocation ahead, too large" 0 250 250 "$DISK_FULL" "${no_fallocate[@]}"
    rewrite_old_file "no allocation ahead, in the old file's blocks" 24576 100 100 fits \
        "${no_fallocate[@]}"
    read -r -a over_quota <<<"$(strace_fault fallocate EDQUOT 1)"
    rewrite_old_file "over the quota" 0 30 30 "$QUOTA_EXCEEDED" "${over_quota[@]}"
    # A write that stops after the first 64 KiB went over the old content: the old bytes it
    # covered are written back (where the file system clones, the new content never reached it).
    umount "$FILES/small"
    SESSION_CLEANUP=""
    TARGET="$FILES/big.txt"
    read -r -a second_write_fails <<<"$(strace_fault pwrite64 ENOSPC 2)"
    rewrite_old_file "stopped halfway" 200000 1000 1000 "$DISK_FULL" "${second_write_fails[@]}"
fi
echo "PASS: $fault_case"
