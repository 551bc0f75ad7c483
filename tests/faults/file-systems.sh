#!/usr/bin/env bash
# The writer on the file systems users have, each made on a loop image and mounted in a mount
# namespace of this test's own, rewriting an old file with the largest template (250 x 250,
# 63,050 bytes). Each row of the table below is a file system, an old file and a situation,
# with the one outcome it must give: "new", the new content exactly and status 0 with no
# message; "full", "The disk is full.", status 2 and the old content byte for byte; "too-large",
# "The file is too large.", status 2 and the old content; "cannot-open", "File cannot Open!",
# status 2 and the old content (the open itself found no room). Every row also checks that the name
# still stands for the same file (on overlayfs: that the lower layer's file is untouched) and
# that nothing was left beside it.
# File systems: btrfs (which clones blocks, mixed block groups as on small disks), XFS (which
# clones too), ext4, ext2 (which cannot allocate ahead, 1 KiB blocks and no reserve), tmpfs;
# bindfs (FUSE) over btrfs, which hides the cloning below it; overlayfs over btrfs, the old file
# in its lower layer.
# Old files: longer (102,000 bytes), shorter (1,000), sparse (a hole of 1 MiB, then 510 KB of
# data), shared (its blocks shared with a clone), write-only (its owner, not the superuser, may
# write it but not read it, in a folder of that owner's), closed-folder (its owner's own file in
# a folder the owner may not write, run as that owner).
# Situations: room; full-N (the disk filled to its last block, then about N KiB given back);
# limit (a 32 KiB file-size limit). XFS is filled to its last block: what it keeps back while it
# is being filled comes free again, about 44 KiB, so a few KiB more would let a new content of 16
# blocks fit or not by chance.
# Needs root and loop devices, as CI has; without them it fails and says why, rather than
# passing untested. Usage: file-systems.sh PROBE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
probe_built=$(realpath "$1")

# file system | old file | situation | outcome
readonly TABLE="
btrfs   longer        room     new
btrfs   longer        full-24  full
btrfs   longer        limit    too-large
btrfs   shorter       room     new
btrfs   shorter       full-24  full
btrfs   sparse        room     new
btrfs   sparse        full-24  full
btrfs   write-only    room     new
btrfs   write-only    full-24  full
btrfs   write-only    limit    too-large
btrfs   closed-folder room     new
btrfs   closed-folder full-24  full
btrfs   closed-folder full-64  full
btrfs   closed-folder full-160 full
btrfs   closed-folder limit    too-large
xfs     longer        room     new
xfs     longer        full-0   full
xfs     longer        limit    too-large
xfs     shorter       full-0   full
xfs     sparse        full-0   full
xfs     shared        room     new
xfs     shared        full-0   full
xfs     write-only    room     new
xfs     write-only    full-0   full
xfs     closed-folder room     new
xfs     closed-folder full-24  full
ext4    longer        room     new
ext4    longer        full-24  new
ext4    longer        full-0   new
ext4    longer        limit    too-large
ext4    shorter       room     new
ext4    shorter       full-24  full
ext4    sparse        room     new
ext4    sparse        full-24  full
ext2    longer        room     new
ext2    longer        full-24  new
ext2    longer        limit    too-large
ext2    shorter       full-24  full
ext2    sparse        room     new
ext2    sparse        full-24  full
tmpfs   longer        room     new
tmpfs   longer        full-24  new
tmpfs   shorter       full-24  full
tmpfs   sparse        full-24  full
bindfs  longer        room     new
bindfs  longer        full-24  full
bindfs  longer        limit    too-large
bindfs  shorter       full-24  full
bindfs  sparse        room     new
bindfs  sparse        full-24  full
bindfs  closed-folder room     new
bindfs  closed-folder full-64  full
overlay longer        room     new
overlay longer        full-24  cannot-open
overlay shorter       room     new
overlay sparse        full-24  cannot-open
"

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
for tool in losetup mkfs.btrfs mkfs.xfs mkfs.ext4 mkfs.ext2 bindfs setpriv; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/packages.sh installs it)"
done
[ -e /dev/loop-control ] || ls /dev/loop[0-9]* >/dev/null 2>&1 ||
    fail "this machine has no loop devices (/dev/loop-control, /dev/loopN)"

source "$here/program-session.sh" # expected_content
source "$here/../support/reachable-copy.sh"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tovel-file-systems.XXXXXX")
chmod 755 "$WORK" # the other user's files and the probe's copy are reached through here
readonly NOBODY=65534
# The probe as the other user runs it, wherever this clone lies.
probe=$(reachable_copy "$probe_built" "$WORK/bin")
LOOPS=()
MOUNTS=() # in the order they were made; undone the other way round
cleanup() {
    local i
    for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do
        umount "${MOUNTS[i]}" 2>/dev/null || umount -l "${MOUNTS[i]}" 2>/dev/null || true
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
readonly CANNOT_OPEN='File cannot Open!'
expected_content "$WIDTH" "$HEIGHT" >"$WORK/expected"
[ "$(stat -c %s "$WORK/expected")" = 63050 ] || fail "the expected template is not 63,050 bytes"

# Makes a file system of kind $1 (btrfs, xfs, ext4, ext2) on a loop image and mounts it on $2.
mount_image() {
    local kind=$1 mount_point=$2 image="$2.img" loop size
    case "$kind" in
        btrfs) size=128M ;;
        xfs) size=300M ;; # the smallest XFS the tools make
        ext4) size=16M ;;
        ext2) size=8M ;;
    esac
    mkdir -p "$mount_point"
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
    MOUNTS+=("$mount_point")
}

# Makes file system $1 and mounts it where the rows write: $WORK/mnt-$1. bindfs passes a folder
# of a btrfs through FUSE; overlayfs is mounted afresh for each row (see reset_folder).
make_file_system() {
    local kind=$1 mount_point="$WORK/mnt-$1"
    case "$kind" in
        tmpfs)
            mkdir "$mount_point"
            mount -t tmpfs -o size=4m tmpfs "$mount_point" || fail "tmpfs: cannot mount"
            MOUNTS+=("$mount_point")
            ;;
        bindfs)
            mount_image btrfs "$WORK/under-bindfs"
            mkdir "$mount_point"
            bindfs "$WORK/under-bindfs" "$mount_point" || fail "bindfs: cannot mount"
            MOUNTS+=("$mount_point")
            ;;
        overlay)
            mount_image btrfs "$WORK/under-overlay"
            mkdir "$mount_point"
            ;;
        *) mount_image "$kind" "$mount_point" ;;
    esac
}

# The old file $2 of kind $1 (see the head of this script). On XFS a shared one's blocks are
# shared with a clone beside it.
make_old_file() {
    local kind=$1 target=$2 folder
    folder=$(dirname "$target")
    case "$kind" in
        longer | closed-folder) head -c 102000 /dev/zero | tr '\0' z >"$target" ;;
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
    [ "$kind" != closed-folder ] || chown "$NOBODY:$NOBODY" "$target"
    sync -f "$target"
}

# Empties the folder the rows of file system $1 write in and makes old file $2 there; for
# overlayfs, in its lower layer, and mounts it afresh over an empty upper layer.
reset_folder() {
    local fs=$1 old=$2 folder="$WORK/mnt-$1" under="$WORK/under-$1"
    if [ "$fs" = overlay ]; then
        ! mountpoint -q "$folder" || umount "$folder"
        rm -rf "${under:?}"/*
        mkdir "$under/lower" "$under/upper" "$under/work"
        make_old_file "$old" "$under/lower/plan.txt"
        mount -t overlay overlay \
            -o "lowerdir=$under/lower,upperdir=$under/upper,workdir=$under/work" "$folder" ||
            fail "overlay: cannot mount"
        MOUNTS+=("$folder")
        return
    fi
    rm -rf "${folder:?}"/*
    chown root:root "$folder"
    chmod 755 "$folder"
    sync -f "$folder"
    make_old_file "$old" "$folder/plan.txt"
}

# Fills the file system under folder $1 to its last block, then gives back about $2 KiB: pads
# of 8 KiB, twice as many as that needs, the rest filled (in 64 KiB blocks, then 4 KiB ones,
# then 1 KiB ones), every other pad removed.
fill_but() {
    local folder=$1 i pads=$(($2 / 4))
    for ((i = 1; i <= pads; i++)); do
        head -c 8192 /dev/zero >"$folder/pad$i"
    done
    for block in 64k 4k 1k; do
        dd if=/dev/zero of="$folder/fill-$block" bs="$block" status=none 2>/dev/null || true
    done
    sync -f "$folder"
    for ((i = 1; i <= pads; i += 2)); do
        rm "$folder/pad$i"
    done
    sync -f "$folder"
}

ROWS=0
# One row: file system $1, old file kind $2, situation $3, outcome $4.
rewrite() {
    local fs=$1 old=$2 situation=$3 outcome=$4 folder="$WORK/mnt-$1" target status shown
    local row="$fs, old file $old, $situation"
    target="$folder/plan.txt"
    reset_folder "$fs" "$old"
    cp --sparse=always "$target" "$WORK/old-copy"
    local identity
    identity=$(stat -c %d:%i "$target")
    local wrap=()
    case "$situation" in
        full-*) fill_but "$folder" "${situation#full-}" ;;
        limit) wrap=(prlimit --fsize=32768) ;;
    esac
    case "$old" in
        write-only | closed-folder)
            wrap=(setpriv --reuid="$NOBODY" --regid="$NOBODY" --clear-groups "${wrap[@]}") ;;
    esac
    set +e
    shown=$(cd "$folder" && timeout -k 5 60 "${wrap[@]}" "$probe" "$target" "$WIDTH" "$HEIGHT")
    status=$?
    set -e
    # overlayfs gives the file a new inode in its upper layer when it first copies it up; the
    # lower layer's file must stay as it was.
    if [ "$fs" = overlay ]; then
        cmp -s "$WORK/old-copy" "$WORK/under-overlay/lower/plan.txt" ||
            fail "$row: the lower layer's file changed"
    else
        [ "$(stat -c %d:%i "$target" 2>/dev/null)" = "$identity" ] ||
            fail "$row: another file took the name"
    fi
    local others
    others=$(ls -A "$folder" | grep -Ev '^(plan\.txt|original|pad[0-9]+|fill-(64k|4k|1k))$' || true)
    [ -z "$others" ] || fail "$row: a file was left beside it: $others"
    local got
    if [ "$status" = 0 ] && [ -z "$shown" ] && cmp -s "$WORK/expected" "$target"; then
        got=new
    elif [ "$status" = 2 ] && [ "$shown" = "$DISK_FULL" ] && cmp -s "$WORK/old-copy" "$target"; then
        got=full
    elif [ "$status" = 2 ] && [ "$shown" = "$TOO_LARGE" ] && cmp -s "$WORK/old-copy" "$target"; then
        got=too-large
    elif [ "$status" = 2 ] && [ "$shown" = "$CANNOT_OPEN" ] && cmp -s "$WORK/old-copy" "$target"; then
        got=cannot-open
    else
        fail "$row: status $status, message '$shown', and the file is neither the new content" \
            "nor the old one ($(stat -c %s "$target") bytes; $(cmp "$WORK/expected" "$target" 2>&1 | head -1))"
    fi
    [ "$got" = "$outcome" ] ||
        fail "$row: the outcome was '$got' (status $status, '$shown'), expected '$outcome'"
    echo "  $row: $outcome (status $status)"
    ROWS=$((ROWS + 1))
}

made=" "
while read -r fs old situation outcome; do
    [ -n "$fs" ] || continue
    if [[ "$made" != *" $fs "* ]]; then
        make_file_system "$fs"
        made+="$fs "
    fi
    rewrite "$fs" "$old" "$situation" "$outcome"
done <<<"$TABLE"
echo "PASS: $ROWS rows on btrfs, XFS, ext4, ext2, tmpfs, and bindfs and overlayfs over btrfs"
