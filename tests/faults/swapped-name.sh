#!/usr/bin/env bash
# The name is swapped for a FIFO while the writer looks it up: the writer's first open of the
# name is held back by strace, a FIFO with a reader waiting in its open takes the name meanwhile,
# and the open goes on. What the writer checked must be what it opens, so the FIFO is never
# opened for writing: no write-open of the name in the trace, and the reader still waits (any
# writer's open would have released it, and its close given it the end of the file). Then,
# without /proc, where the checked file cannot be reopened through its descriptor, an existing
# file is refused untouched and a new one is still written.
# Usage: swapped-name.sh PROBE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
probe=$(realpath "$1")
source "$here/program-session.sh"

readonly CANNOT_OPEN="File cannot Open!"
TARGET="$FILES/plan.txt"
SWAP="$FILES/swap"

# True while process $1 waits inside openat (x86-64 and arm64 numbers) on the path $2, as the
# call names it.
in_open_of() {
    local pid=$1 path=$2 fields name
    read -r -a fields <"/proc/$pid/syscall" 2>/dev/null || return 1
    case "$(uname -m):${fields[0]}" in x86_64:257 | aarch64:56) ;; *) return 1 ;; esac
    name=$(dd if="/proc/$pid/mem" bs=$((${#path} + 1)) count=1 skip=$((fields[2])) \
        iflag=skip_bytes status=none 2>/dev/null | tr '\0' '\n' | head -n 1)
    [ "$name" = "$path" ]
}

# The FIFO and its waiting reader are ready before the probe starts, so that only the swap
# itself has to happen while the probe is held.
mkfifo "$SWAP"
cat "$SWAP" >"$WORK/received" &
reader=$!
HELPER_PIDS+=("$reader")
wait_until 10 in_open_of "$reader" "$SWAP" || fail "the reader is not waiting in its open"

printf 'old content\n' >"$TARGET"
# The writer looks the folder up once and the name within it (openat on the folder's
# descriptor, which -P traces by the folder's path): the first such open is the folder's own, the
# second the name's.
strace -f -qq -o "$WORK/opens" -P "$FILES" -e trace=open,openat,creat \
    -e inject=openat:delay_enter=2000000:when=2 "$probe" "$TARGET" >"$WORK/output" 2>&1 &
tracer=$!
HELPER_PIDS+=("$tracer")
wait_until 10 pgrep -P "$tracer" >/dev/null || fail "the probe did not start"
pid=$(pgrep -P "$tracer")
wait_until 10 in_open_of "$pid" "$(basename "$TARGET")" || fail "the probe was not held in its open"
mv -f "$SWAP" "$TARGET"

status=0
wait "$tracer" || status=$? # strace ends with the probe's own status
[ "$status" = 2 ] || fail "probe: exit status $status, expected 2"
[ "$(cat "$WORK/output")" = "$CANNOT_OPEN" ] || fail "probe said '$(cat "$WORK/output")'"
if grep -E 'O_WRONLY|O_RDWR|creat\(' "$WORK/opens"; then
    fail "the FIFO was opened for writing"
fi
kill -0 "$reader" 2>/dev/null || fail "the FIFO's reader was released: it saw the end of the file"
[ -p "$TARGET" ] || fail "the FIFO is gone"
echo "PASS: the FIFO swapped in during the look was refused without being opened"

# Without /proc, in a mount namespace of this script's own.
if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "SKIP: no private mount namespace here for the run without /proc"
    exit 0
fi
rm -f "$TARGET"
printf 'old content\n' >"$TARGET"
without_proc() {
    unshare --mount --propagation private sh -c 'umount -l /proc && exec "$@"' sh "$@"
}
set +e
without_proc "$probe" "$TARGET" >"$WORK/output" 2>&1
status=$?
set -e
[ "$status" = 2 ] || fail "without /proc, existing file: exit status $status, expected 2"
[ "$(cat "$WORK/output")" = "$CANNOT_OPEN" ] || fail "without /proc: '$(cat "$WORK/output")'"
[ "$(cat "$TARGET")" = "old content" ] || fail "without /proc the existing file changed"
without_proc "$probe" "$FILES/new.txt" >"$WORK/output" 2>&1 ||
    fail "without /proc a new file was not written: $(cat "$WORK/output")"
expected_content 30 30 | cmp -s - "$FILES/new.txt" || fail "without /proc: the new file is wrong"
echo "PASS: without /proc an existing file is refused untouched, a new one is written"
