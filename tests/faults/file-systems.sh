#!/usr/bin/env bash
# The writer on the file systems users have, each made on a loop image and mounted in a mount
# namespace of this test's own: btrfs (which clones blocks, mixed block groups as on small
# disks), XFS (which clones blocks too, with an old file that shares its blocks with a clone),
# ext4, ext2 (which cannot allocate ahead, 1 KiB blocks and no reserve) and tmpfs. On each, an
# old file longer than the new content, one shorter, and a sparse one (a hole of 1 MiB, then
# 510 KB of data) are rewritten (on btrfs and XFS also one that shares its blocks with a clone,
# and one its owner may write but not read, which cannot be cloned aside) with the largest template (250 x 250, 63,050 bytes): once with
# room, where the new content must arrive exactly, in the same file; and once with the disk
# filled to its last block but about 24 KiB, where the run must end either with the exact new
# content and status 0, or with "The disk is full.", status 2 and the old content byte for byte;
# and once under a 32 KiB file-size limit, where the old content must stay. Needs root and loop
# devices, as CI has; without them it fails and says why, rather than passing untested.
# Usage: file-systems.sh PROBE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
probe=$(realpath "$1")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ "$(id -u)" = 0 ] || fail "making and mounting file systems on loop images needs root"
if [ -z "${TOVEL_PRIVATE_MOUNTS:-}" ]; then
    unshare --mount --propagation private true 2>/dev/null ||
        fail "no private mount namespace here (is this a chroot?)"
    exec unshare --mount --propagation private env TOVEL_PRIVATE_MOUNTS=1 bash "$0" "$@"
fi
for tool in losetup mkfs.btrfs mkfs.xfs mkfs.ext4 mkfs.ext2; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/packages.sh installs it)"
done
[ -e /dev/loop-control ] || ls /dev/loop[0-9]* >/dev/null 2>&1 ||
    fail "this machine has no loop devices (/dev/loop-control, /dev/loopN)"

source "$here/program-session.sh" # expected_content
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tovel-file-systems.XXXXXX")
chmod 755 "$WORK" # the write-only file's owner reaches it through here
readonly NOBODY=65534
LOOPS=()
cleanup() {
    local mount_point loop
    for mount_point in "$WORK"/mnt-*; do
        umount "$mount_point" 2>/dev/null || true
    done
    for loop in "${LOOPS[@]}"; do
        losetup -d "$loop" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

readonly WIDTH=250 HEIGHT=250
readonly DISK_FULL=$'File cannot Write!\nThe disk is full.'
readonly TOO_LARGE=$'File cannot Write!\nThe file is too large.'
expected_content "$WIDTH" "$HEIGHT" >"$WORK/expected"
[ "$(stat -c %s "$WORK/expected")" = 63050 ] || fail "the expected template is not 63,050 bytes"

# Makes file system $1 (btrfs, xfs, ext4, ext2, tmpfs) and mounts it on $WORK/mnt-$1.
make_file_system() {
    local kind=$1 mount_point="$WORK/mnt-$1" image="$WORK/$1.img" loop size
    mkdir "$mount_point"
    if [ "$kind" = tmpfs ]; then
        mount -t tmpfs -o size=4m tmpfs "$mount_point" || fail "tmpfs: cannot mount"
        return
    fi
    case "$kind" in
        btrfs) size=128M ;;
        xfs) size=300M ;; # the smallest XFS the tools make
        ext4) size=16M ;;
        ext2) size=8M ;;
    esac
    truncate -s "$size" "$image"
    loop=$(losetup -f --show "$image") || fail "$kind: no free loop device (losetup -f)"
    LOOPS+=("$loop")
    case "$kind" in
        btrfs) mkfs.btrfs -q --mixed "$loop" >/dev/null ;;
        xfs) mkfs.xfs -q -m reflink=1 "$loop" >/dev/null ;;
        ext4) mkfs.ext4 -q -b 1024 -m 0 "$loop" >/dev/null ;;
        ext2) mkfs.ext2 -q -b 1024 -m 0 "$loop" >/dev/null ;;
    esac
    mount -t "$kind" "$loop" "$mount_point" || fail "$kind: cannot mount $loop"
}

# The old file $2 of kind $1: longer (102,000 bytes), shorter (1,000), or sparse (a hole of
# 1 MiB, then 510 KB of data). On XFS a longer one shares its blocks with a clone beside it.
make_old_file() {
    local kind=$1 target=$2 folder
    folder=$(dirname "$target")
    case "$kind" in
        longer) head -c 102000 /dev/zero | tr '\0' z >"$target" ;;
        shorter) head -c 1000 /dev/zero | tr '\0' z >"$target" ;;
        sparse)
            head -c 510000 /dev/zero | tr '\0' y >"$folder/data"
            dd if="$folder/data" of="$target" bs=64k seek=16 status=none
            rm "$folder/data"
            ;;
        shared)
            head -c 102000 /dev/zero | tr '\0' x >"$folder/original"
            cp --reflink=always "$folder/original" "$target" || fail "$target: no reflink copy"
            ;;
        write-only)
            head -c 102000 /dev/zero | tr '\0' w >"$target"
            chown "$NOBODY:$NOBODY" "$target" "$folder"
            chmod 0200 "$target"
            ;;
    esac
    sync -f "$target"
}

# Fills the file system under $1 to its last block, then gives back about 24 KiB: six files
# of 8 KiB, the rest filled (in 64 KiB blocks, then 4 KiB ones, then 1 KiB ones), three of
# the six removed.
fill_but_24k() {
    local folder=$1 i n=0
    for i in 1 2 3 4 5 6; do
        head -c 8192 /dev/zero >"$folder/pad$i"
    done
    for block in 64k 4k 1k; do
        n=$((n + 1))
        dd if=/dev/zero of="$folder/fill-$block" bs="$block" status=none 2>/dev/null || true
    done
    sync -f "$folder"
    rm "$folder/pad1" "$folder/pad3" "$folder/pad5"
    sync -f "$folder"
}

ROWS=0
# One rewrite: file system $1, old file kind $2, situation $3 (room, full or limit).
rewrite() {
    local fs=$1 old=$2 situation=$3 folder="$WORK/mnt-$1" target status shown inode
    target="$folder/plan.txt"
    rm -rf "${folder:?}"/*
    chown root:root "$folder"
    sync -f "$folder"
    make_old_file "$old" "$target"
    cp --sparse=always "$target" "$WORK/old-copy"
    inode=$(stat -c %i "$target")
    local wrap=()
    case "$situation" in
        full) fill_but_24k "$folder" ;;
        limit) wrap=(prlimit --fsize=32768) ;;
    esac
    # The owner of a file it may write but not read, who is not the superuser.
    [ "$old" != write-only ] ||
        wrap=(setpriv --reuid="$NOBODY" --regid="$NOBODY" --clear-groups "${wrap[@]}")
    set +e
    shown=$(cd "$folder" && timeout -k 5 60 "${wrap[@]}" "$probe" "$target" "$WIDTH" "$HEIGHT")
    status=$?
    set -e
    local row="$fs, old file $old, $situation"
    [ "$(stat -c %i "$target" 2>/dev/null)" = "$inode" ] || fail "$row: another file took the name"
    local others
    others=$(ls -A "$folder" | grep -Ev '^(plan\.txt|original|pad[246]|fill-(64k|4k|1k))$' || true)
    [ -z "$others" ] || fail "$row: a file was left beside it: $others"
    if [ "$status" = 0 ] && [ -z "$shown" ] && cmp -s "$WORK/expected" "$target"; then
        [ "$situation" != limit ] || fail "$row: written past the file-size limit"
        echo "  $row: status 0, the new content exactly"
    elif [ "$status" = 2 ] && cmp -s "$WORK/old-copy" "$target"; then
        [ "$situation" != room ] || fail "$row: not written although there was room ($shown)"
        local want=$DISK_FULL
        [ "$situation" != limit ] || want=$TOO_LARGE
        [ "$shown" = "$want" ] || fail "$row: the message was '$shown', expected '$want'"
        echo "  $row: status 2, \"${shown//$'\n'/ / }\", the old content byte for byte"
    else
        fail "$row: status $status, message '$shown', and the file is neither the new content" \
            "nor the old one ($(stat -c %s "$target") bytes; $(cmp "$WORK/expected" "$target" 2>&1 | head -1))"
    fi
    ROWS=$((ROWS + 1))
}

for fs in btrfs xfs ext4 ext2 tmpfs; do
    make_file_system "$fs"
    olds=(longer shorter sparse)
    [ "$fs" != xfs ] || olds+=(shared)
    [ "$fs" != btrfs ] && [ "$fs" != xfs ] || olds+=(write-only)
    for old in "${olds[@]}"; do
        for situation in room full limit; do
            rewrite "$fs" "$old" "$situation"
        done
    done
done
echo "PASS: $ROWS rewrites on btrfs, XFS, ext4, ext2 and tmpfs"
