# A program that a test runs as another user must lie where that user can reach it: the build
# tree of a clone in a folder only its owner may enter (made by mktemp -d, or a home of mode
# 0700) is not, and the run would fail with "Permission denied" before it starts. Source this.

# Copies program $1 into folder $2 (made if missing; it and the copy open to everyone, so the
# folder must lie in one others may enter) and prints the copy's path.
reachable_copy() {
    local program=$1 folder=$2 copy
    mkdir -p "$folder"
    chmod 755 "$folder"
    copy="$folder/$(basename "$program")"
    cp "$program" "$copy"
    chmod 755 "$copy"
    echo "$copy"
}
